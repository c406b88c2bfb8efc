/*
 * Typed field reads that all go through field(), which records a wrong kind in a flag instead of
 * stopping. Callers read everything, then test ok() once.
 */
#include "gamecenter/GCRecordValue.h"

#include "utils/Rounding.h"

using platform::native::NativeValue;

namespace {
// Lives as long as the program because field() returns it by reference.
const NativeValue NONE;
}

const NativeValue& GCRecordValue::field(const std::string& NAME, bool (*IS_KIND)(const NativeValue&)) {
    const NativeValue& value = _value.get(NAME);
    if (value.isNull()) return NONE;
    if (!IS_KIND(value)) {
        _ok = false;
        return NONE;
    }
    return value;
}

std::string GCRecordValue::text(const std::string& NAME) {
    return field(NAME, [](const NativeValue& V) { return V.isText(); }).asText();
}

std::int32_t GCRecordValue::integer(const std::string& NAME) {
    // For example -2.7 gives -2, and 4294967297 wraps to 1.
    return toInt32(number(NAME));
}

double GCRecordValue::number(const std::string& NAME) {
    return field(NAME, [](const NativeValue& V) { return V.isNumber(); }).asNumber();
}

bool GCRecordValue::boolean(const std::string& NAME) {
    return field(NAME, [](const NativeValue& V) { return V.isBool(); }).asBool();
}
