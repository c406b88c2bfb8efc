/*
 * Reads a stored value as whichever type the caller asks for and reports no failure: what cannot
 * be converted comes back as 0, an empty text or an empty blob. Each reader tests the alternatives
 * of the variant in turn, and asInt falls back on asNumber for text that is not a plain integer.
 * The engine's errors are also put into words here.
 */
#include "platform/sql/SQLValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {

std::int64_t realToInt(double VALUE) {
    if (!std::isfinite(VALUE)) return 0;
    // As a double this literal rounds up to 2^63, one above the largest int64, so equality must
    // clamp too; casting an out-of-range double is undefined.
    if (VALUE >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (VALUE <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(VALUE);
}

std::string shortest(double VALUE) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, VALUE);
    return std::string(buf, res.ptr);
}

} // namespace

std::int64_t SQLValue::asInt() const {
    if (auto v = std::get_if<std::int64_t>(&_value)) return *v;
    if (auto v = std::get_if<double>(&_value)) return realToInt(*v);
    if (auto v = std::get_if<std::string>(&_value)) {
        std::int64_t out = 0;
        auto res = std::from_chars(v->data(), v->data() + v->size(), out);
        // "12" returns here; "12.7" stops at the dot, so it is read as a real and cut to 12.
        if (res.ec == std::errc() && res.ptr == v->data() + v->size()) return out;
        return realToInt(asNumber());
    }
    return 0;
}

double SQLValue::asNumber() const {
    if (auto v = std::get_if<std::int64_t>(&_value)) return static_cast<double>(*v);
    if (auto v = std::get_if<double>(&_value)) return *v;
    if (auto v = std::get_if<std::string>(&_value)) {
        double out = 0;
        auto res = std::from_chars(v->data(), v->data() + v->size(), out);
        // Trailing characters are tolerated, so "3.5kg" gives 3.5, but a leading space or plus
        // sign gives 0.
        return res.ec == std::errc() ? out : 0.0;
    }
    return 0.0;
}

std::string SQLValue::asText() const {
    if (auto v = std::get_if<std::string>(&_value)) return *v;
    if (auto v = std::get_if<std::int64_t>(&_value)) return std::to_string(*v);
    if (auto v = std::get_if<double>(&_value)) return shortest(*v);
    if (auto v = std::get_if<Blob>(&_value)) return std::string(v->begin(), v->end());
    return "";
}

const SQLValue::Blob& SQLValue::asBlob() const {
    // Static, because the caller receives a reference that must outlive this call.
    static const Blob empty;
    if (auto v = std::get_if<Blob>(&_value)) return *v;
    return empty;
}

std::string SQLError::toString() const {
    return "SQLError: '" + message + "' (code " + std::to_string(code) + "), operation: '" + operation + "'";
}

} // namespace platform
