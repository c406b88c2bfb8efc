#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::native {

// One value crossing to or from a native extension: null, a Boolean, a number, a text, a list or an object
// (named fields in order). Null and the empty text are different values on the wire.
class NativeValue {
public:
    using List = std::vector<NativeValue>;
    using Object = std::vector<std::pair<std::string, NativeValue>>;

    NativeValue() = default;
    NativeValue(std::nullptr_t) {}
    NativeValue(bool VALUE) : _value(VALUE) {}
    NativeValue(int VALUE) : _value(static_cast<double>(VALUE)) {}
    NativeValue(long VALUE) : _value(static_cast<double>(VALUE)) {}
    NativeValue(long long VALUE) : _value(static_cast<double>(VALUE)) {}
    NativeValue(double VALUE) : _value(VALUE) {}
    NativeValue(const char* VALUE);
    NativeValue(std::string VALUE) : _value(std::move(VALUE)) {}
    // An absent text is null.
    NativeValue(const std::optional<std::string>& VALUE);
    NativeValue(List VALUE) : _value(std::move(VALUE)) {}
    static NativeValue object(Object FIELDS);

    bool isNull() const { return _value.index() == 0; }
    bool isBool() const { return std::holds_alternative<bool>(_value); }
    bool isNumber() const { return std::holds_alternative<double>(_value); }
    bool isText() const { return std::holds_alternative<std::string>(_value); }
    bool isList() const { return std::holds_alternative<List>(_value); }
    bool isObject() const { return std::holds_alternative<ObjectBox>(_value); }

    // The value when it is of that kind, else the fallback (false, 0, "", empty).
    bool asBool(bool FALLBACK = false) const;
    double asNumber(double FALLBACK = 0) const;
    std::string asText(const std::string& FALLBACK = "") const;
    const List& asList() const;
    const Object& asObject() const;
    // An object's field; null when the value is no object or lacks the field.
    const NativeValue& get(const std::string& NAME) const;

    bool operator==(const NativeValue& OTHER) const { return _value == OTHER._value; }

    // A JSON-like form for logs and test messages: null, true, 12, "text", [..], {"a":..}.
    std::string toString() const;

private:
    // Wrapped so that an object and a list of pairs stay different kinds.
    struct ObjectBox {
        Object fields;
        // Out of line: clang instantiates the pairs here, before NativeValue is complete.
        bool operator==(const ObjectBox& OTHER) const;
    };
    std::variant<std::monostate, bool, double, std::string, List, ObjectBox> _value;
};

using NativeList = NativeValue::List;

inline std::ostream& operator<<(std::ostream& OUT, const NativeValue& VALUE) {
    return OUT << VALUE.toString();
}

} // namespace platform::native
