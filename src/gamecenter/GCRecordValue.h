#pragma once
// Reading the records that the Game Center side hands back. A record is an object; each field it carries
// must be of its kind (a text, a number, a Boolean, a record, a list), while a missing or null field takes
// its empty value. Anything else makes the whole answer malformed, so it counts as none.
#include "platform/native/NativeValue.h"

#include <cstdint>
#include <optional>
#include <string>

class GCRecordValue {
public:
    explicit GCRecordValue(const platform::native::NativeValue& VALUE) : _value(VALUE) {
        if (!VALUE.isObject()) _ok = false;
    }

    std::string text(const std::string& NAME);
    // Cut toward zero and wrapped at 32 bits, as every whole-number field.
    std::int32_t integer(const std::string& NAME);
    double number(const std::string& NAME);
    bool boolean(const std::string& NAME);
    // The field when it is present, else null; marks the record malformed when it is of another kind.
    const platform::native::NativeValue& field(const std::string& NAME,
                                               bool (*IS_KIND)(const platform::native::NativeValue&));
    void fail() { _ok = false; }
    bool ok() const { return _ok; }

private:
    const platform::native::NativeValue& _value;
    bool _ok = true;
};
