/*
 * Converts numbers to text and back, independent of the locale because both directions rest on
 * to_chars and from_chars. numberToText writes the shortest digits that read back as the same
 * double, while toFixed rounds to a set count of decimals and leaves NaN and the infinities to
 * numberToText. textToNumber also takes the words written for those, and answers NaN when the text
 * is not a number as a whole.
 */
#include "utils/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

std::string numberToText(double VALUE) {
    if (std::isnan(VALUE)) return "NaN";
    if (std::isinf(VALUE)) return VALUE > 0 ? "Infinity" : "-Infinity";
    // Also catches negative zero, which would otherwise come out as "-0".
    if (VALUE == 0) return "0";
    // The shortest digits come from to_chars; where the point goes is ours, so large whole numbers read
    // "123456789012345680000" rather than their exact binary expansion.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, VALUE, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    // Splits the text into bare digits and an exponent: 1234.5 arrives as "1.2345e+03" and leaves
    // "12345" and 3.
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exponent = 0;
    // from_chars rejects a leading '+', so it is stepped over; a '-' is left in for it to read.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1; // the point sits after n digits
    // Whole numbers below 1e21 are padded with zeros: 1200 has the digits "12" and n = 4, so two
    // are added.
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: "12345" with n = 4 gives "1234.5".
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // Small fractions down to 0.000001: 0.00012 has n = -3, so three zeros go between the
        // point and "12".
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        // Everything larger or smaller takes an exponent without padding, such as "1e+21" or
        // "1.5e-7".
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += n - 1 >= 0 ? "e+" : "e-";
        out += std::to_string(n - 1 >= 0 ? n - 1 : 1 - n);
    }
    return out;
}

std::string numberToText(std::int64_t VALUE) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, VALUE);
    return std::string(buf, res.ptr);
}

std::string numberToText(std::uint64_t VALUE) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, VALUE);
    return std::string(buf, res.ptr);
}

std::string toFixed(double VALUE, int DECIMALS) {
    if (!std::isfinite(VALUE)) return numberToText(VALUE);
    if (DECIMALS < 0) DECIMALS = 0;
    if (DECIMALS > 20) DECIMALS = 20;
    // The exact decimal expansion of a double ends within 1074 decimals; rounding it by hand lets halves go
    // toward +infinity as everywhere in the game (to_chars would round them to even).
    static thread_local char buf[1500];
    const bool negative = VALUE < 0;
    // With 1080 decimals nothing is rounded yet, and the longest result, 309 whole digits, the
    // point and the decimals, fits in buf.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(VALUE), std::chars_format::fixed, 1080);
    std::string exact(buf, res.ptr);
    const std::size_t point = exact.find('.');
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, static_cast<std::size_t>(DECIMALS));
    const std::string rest = exact.substr(point + 1 + static_cast<std::size_t>(DECIMALS));
    bool up = false;
    if (!rest.empty() && rest[0] >= '5') {
        // Only an exact half is a tie: with no decimals 2.5 gives "3" but -2.5 gives "-2". 1.005
        // to two decimals gives "1.00", since the stored double lies just below the half.
        bool tie = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos;
        up = !tie || !negative;
    }
    if (up) {
        // Carries through trailing nines; if all were nines, a new leading 1 is needed. 9.996 to
        // two decimals goes from "999" to "1000", then "10.00".
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    // Counted after the carry, which may have added a digit.
    const std::size_t whole = digits.size() - static_cast<std::size_t>(DECIMALS);
    std::string text = digits.substr(0, whole);
    if (DECIMALS > 0) text += "." + digits.substr(whole);
    // A negative that rounds to nothing reads without its sign.
    if (negative && text.find_first_not_of("0.") != std::string::npos) text.insert(text.begin(), '-');
    return text;
}

double textToNumber(const std::string& TEXT) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t begin = 0, end = TEXT.size();
    while (begin < end && isSpace(TEXT[begin]))
        ++begin;
    while (end > begin && isSpace(TEXT[end - 1]))
        --end;
    // Blank text is no number, not 0.
    if (begin == end) return nan;
    std::string_view body(TEXT.data() + begin, end - begin);
    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        // The sign is taken off here and applied at the end, so a second one, as in "+-5", ends in
        // NaN.
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body == "Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (body == "NaN") return nan;
    // from_chars takes neither a '+' nor the words, and reads "inf"/"nan" we do not want.
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body.front())) || body.front() == '.'))
        return nan;
    double value = 0;
    auto res = std::from_chars(body.data(), body.data() + body.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, like any number parser.
        bool huge =
            body.find_first_of("eE") == std::string_view::npos || body[body.find_first_of("eE") + 1] != '-';
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        // Leftover characters spoil the whole text: "12px" gives NaN, not 12.
        return nan;
    }
    return negative ? -value : value;
}
