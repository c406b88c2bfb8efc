/*
 * Turns numbers and times into display text and reads a number back out of text. The decimal
 * writers take their digits from toFixed or numberToText, split them at the point, pad or group
 * the two sides separately and put the sign back last, so that no zero or separator lands in front
 * of a minus. The reader works out where the numeric prefix ends and hands just that piece to
 * textToNumber. Nothing is kept between calls.
 */
#include "utils/UtilsNumber.h"

#include "utils/NumberText.h"

#include <cmath>
#include <cstdlib>

namespace {

// Pads on the left and never cuts: 7 with two digits gives "07", 123 stays "123".
std::string padded(std::int64_t VALUE, std::size_t DIGITS) {
    std::string text = numberToText(VALUE);
    return text.size() < DIGITS ? std::string(DIGITS - text.size(), '0') + text : text;
}

} // namespace

std::string UtilsNumber::toTimeString(std::int32_t MS) {
    // Only ever given completed pack times; a negative one keeps its sign in front rather than in each field.
    std::int64_t value = MS;
    const std::string sign = value < 0 ? "-" : "";
    // Negated in 64 bits, since the lowest 32-bit value has no positive counterpart in its own
    // type.
    if (value < 0) value = -value;
    // 61234 gives 1 minute, 61 % 60 = 1 second and 234 thousandths: "01:01.234".
    return sign + padded(value / 60000 % 100, 2) + ":" + padded(value / 1000 % 60, 2) + "." +
           padded(value % 1000, 3);
}

double UtilsNumber::ifFloatNaN(const std::string& VALUE, double DEFAULT) {
    // The longest leading part that reads as a number, like a parseFloat.
    std::size_t begin = VALUE.find_first_not_of(" \t\n\r\f\v");
    // Without this exit the scan would start at npos, and compare() below throws for a start past
    // the end.
    if (begin == std::string::npos) return DEFAULT;
    std::size_t end = begin;
    if (end < VALUE.size() && (VALUE[end] == '+' || VALUE[end] == '-')) ++end;
    if (VALUE.compare(end, 8, "Infinity") == 0) return textToNumber(VALUE.substr(begin, end + 8 - begin));
    std::size_t digits = 0;
    while (end < VALUE.size() && std::isdigit(static_cast<unsigned char>(VALUE[end])))
        ++end, ++digits;
    if (end < VALUE.size() && VALUE[end] == '.') {
        ++end;
        while (end < VALUE.size() && std::isdigit(static_cast<unsigned char>(VALUE[end])))
            ++end, ++digits;
    }
    // Digits on either side of the point will do: ".5" goes on, "-." gives DEFAULT.
    if (digits == 0) return DEFAULT;
    if (end < VALUE.size() && (VALUE[end] == 'e' || VALUE[end] == 'E')) {
        // The exponent is tried with an index of its own and taken only when a digit follows:
        // "2e3x" is cut to "2e3", "2e+x" to "2".
        std::size_t e = end + 1;
        if (e < VALUE.size() && (VALUE[e] == '+' || VALUE[e] == '-')) ++e;
        if (e < VALUE.size() && std::isdigit(static_cast<unsigned char>(VALUE[e]))) {
            while (e < VALUE.size() && std::isdigit(static_cast<unsigned char>(VALUE[e])))
                ++e;
            end = e;
        }
    }
    const double value = textToNumber(VALUE.substr(begin, end - begin));
    return std::isnan(value) ? DEFAULT : value;
}

std::string UtilsNumber::numberToString(double number, int maxDecimals, bool forceDecimals, bool siStyle) {
    if (!std::isfinite(number)) return numberToText(number);
    if (maxDecimals < 0) maxDecimals = 0;
    std::string fixed = toFixed(number, maxDecimals);
    std::string sign;
    if (fixed.front() == '-') {
        sign = "-";
        fixed.erase(0, 1);
    }
    const auto point = fixed.find('.');
    std::string whole = fixed.substr(0, point);
    std::string decimals = point == std::string::npos ? "" : fixed.substr(point + 1);
    if (!forceDecimals)
        while (!decimals.empty() && decimals.back() == '0')
            decimals.pop_back();
    const char group = siStyle ? '.' : ',';
    const char mark = siStyle ? ',' : '.';
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A separator goes in wherever a multiple of three digits is left: in 1234567 before the 2
        // and before the 5.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += group;
        grouped += whole[i];
    }
    // A small negative that rounds to nothing, such as -0.001 at two decimals, must not show a
    // minus.
    if (sign == "-" && grouped.find_first_not_of("0.,") == std::string::npos &&
        decimals.find_first_not_of('0') == std::string::npos)
        sign.clear();
    return sign + grouped + (decimals.empty() ? "" : std::string(1, mark) + decimals);
}

std::string UtilsNumber::addLeadingZero(double VALUE, int DIGITS, int DECIMALS) {
    std::string text = numberToText(std::fabs(VALUE));
    const auto point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string decimals = point == std::string::npos ? "" : text.substr(point + 1);
    if (DIGITS > 0 && whole.size() < static_cast<std::size_t>(DIGITS))
        whole.insert(0, static_cast<std::size_t>(DIGITS) - whole.size(), '0');
    // Fills up but never shortens: with 2 and 2, -3.5 gives "-03.50" and -3.125 gives "-03.125".
    if (DECIMALS != -1 && DECIMALS > 0 && decimals.size() < static_cast<std::size_t>(DECIMALS))
        decimals.append(static_cast<std::size_t>(DECIMALS) - decimals.size(), '0');
    return (VALUE < 0 ? "-" : "") + whole + (decimals.empty() ? "" : "." + decimals);
}
