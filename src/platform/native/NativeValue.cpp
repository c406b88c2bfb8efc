/*
 * Builds, reads and prints values held in one variant. The typed readers check the kind first and
 * do not convert: a number read as text gives the fallback. Readers that return references fall
 * back to shared empty constants, so lookups can be chained without checks. Printing walks lists
 * and objects recursively.
 */
#include "platform/native/NativeValue.h"

#include "utils/NumberText.h"

namespace platform::native {

namespace {
// These have static lifetime because asList, asObject and get return references to them when
// nothing matches.
const NativeValue NONE;
const NativeValue::List EMPTY_LIST;
const NativeValue::Object EMPTY_OBJECT;

std::string quoted(const std::string& TEXT) {
    std::string out = "\"";
    for (char c : TEXT) {
        // The text a"b comes out as "a\"b"; a newline becomes a backslash and the letter n.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}
} // namespace

bool NativeValue::ObjectBox::operator==(const ObjectBox& OTHER) const {
    return fields == OTHER.fields;
}

NativeValue::NativeValue(const char* VALUE) {
    // A null pointer leaves the variant at its first alternative, which is null; "" becomes an
    // empty text.
    if (VALUE) _value = std::string(VALUE);
}

NativeValue::NativeValue(const std::optional<std::string>& VALUE) {
    if (VALUE) _value = *VALUE;
}

NativeValue NativeValue::object(Object FIELDS) {
    NativeValue value;
    value._value = ObjectBox{std::move(FIELDS)};
    return value;
}

bool NativeValue::asBool(bool FALLBACK) const {
    return isBool() ? std::get<bool>(_value) : FALLBACK;
}

double NativeValue::asNumber(double FALLBACK) const {
    return isNumber() ? std::get<double>(_value) : FALLBACK;
}

std::string NativeValue::asText(const std::string& FALLBACK) const {
    return isText() ? std::get<std::string>(_value) : FALLBACK;
}

const NativeValue::List& NativeValue::asList() const {
    // The reference points into this value, so it must not be kept beyond it.
    return isList() ? std::get<List>(_value) : EMPTY_LIST;
}

const NativeValue::Object& NativeValue::asObject() const {
    return isObject() ? std::get<ObjectBox>(_value).fields : EMPTY_OBJECT;
}

const NativeValue& NativeValue::get(const std::string& NAME) const {
    // The fields are scanned in order, so with duplicate names the first one wins.
    for (const auto& [name, value] : asObject())
        if (name == NAME) return value;
    return NONE;
}

std::string NativeValue::toString() const {
    if (isNull()) return "null";
    if (isBool()) return asBool() ? "true" : "false";
    if (isNumber()) return numberToText(asNumber());
    if (isText()) return quoted(asText());
    std::string out;
    if (isList()) {
        out = "[";
        for (std::size_t i = 0; i < asList().size(); ++i)
            out += (i ? "," : "") + asList()[i].toString();
        return out + "]";
    }
    out = "{";
    // Fields keep their stored order: a = true and b = null give {"a":true,"b":null}, and no
    // fields give {}.
    for (std::size_t i = 0; i < asObject().size(); ++i)
        out += (i ? "," : "") + quoted(asObject()[i].first) + ":" + asObject()[i].second.toString();
    return out + "}";
}

} // namespace platform::native
