/*
 * Turns times, colours, numbers and JSON values into text, reads some of them back, and tidies
 * strings. The functions are static and mostly independent; the ones that show dates share the
 * local-time helpers, which take milliseconds since the epoch as a double and use the C library's
 * time zone. Colours travel as packed 32-bit values with blue in the lowest byte, which the RGB,
 * HSB and hex functions take apart and rebuild. The only changeable state kept between calls is
 * the letter table of replaceDiacratics, which resetCache drops.
 */
#include "utils/Utils.h"

#include "utils/NumberText.h"
#include "utils/Rounding.h"
#include "utils/UtilsString.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <utility>

namespace {

// V must not be negative, or the sign would land behind the padding zero; callers pass magnitudes
// or clock fields. Numbers of more digits stay whole.
std::string twoDigits(std::int64_t V) {
    return (V < 10 ? "0" : "") + numberToText(V);
}

std::string threeDigits(std::int64_t V) {
    return (V < 100 ? (V < 10 ? "00" : "0") : "") + numberToText(V);
}

double systemNowMs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::tm localTime(double MS) {
    // floor, not a plain cast: -1 ms belongs to the second before the epoch, while a cast would
    // cut it to second 0.
    std::time_t seconds = static_cast<std::time_t>(std::floor(MS / 1000));
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return tm;
}

// Milliseconds of the local midnight that starts the day of MS.
double localMidnightMs(double MS) {
    std::tm tm = localTime(MS);
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    // Lets mktime work out whether daylight saving holds at midnight; the flag copied from MS may
    // differ on the day the clocks change.
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm)) * 1000;
}

// Indexed by tm_wday and tm_mon, which count from 0 with Sunday and January first, so the order
// must stay.
const char* const WEEKDAYS[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

// Fills from the right, four bits a digit. Leading places keep their '0', and bits beyond DIGITS
// digits are dropped.
std::string hexDigits(std::uint32_t VALUE, int DIGITS) {
    static const char* const hex = "0123456789abcdef";
    std::string out(static_cast<std::size_t>(DIGITS), '0');
    for (int i = DIGITS - 1; i >= 0; --i, VALUE >>= 4)
        out[static_cast<std::size_t>(i)] = hex[VALUE & 0xF];
    return out;
}

// Two parallel lists, built on first use and kept for the life of the process.
struct Diacratics {
    std::vector<std::string> patterns;
    std::vector<std::string> replacements;
};
// Empty until replaceDiacratics first needs it and again after resetCache.
std::optional<Diacratics> diacratics;

} // namespace

// Splits the magnitude into fields and cuts, rather than rounds, what is not shown: 3725042 ms
// gives "1:02:05.042" with both flags, "1:02:05" without SHOW_MS. SHOW_MS has no effect without
// SHOW_S.
std::string Utils::toTime(std::int32_t MS, bool SHOW_S, bool SHOW_MS) {
    // 64 bits: the magnitude of the smallest 32-bit value does not fit in 32.
    std::int64_t value = MS;
    // The sign is taken before the split, so -500 ms without milliseconds reads "-0:00".
    std::string text = value < 0 ? "-" : "";
    if (value < 0) value = -value;
    const std::int64_t ms = value % 1000;
    const std::int64_t s = value / 1000 % 60;
    const std::int64_t m = value / 60000 % 60;
    const std::int64_t h = value / 3600000;
    if (h > 0) text += numberToText(h) + ":";
    text += h > 0 ? twoDigits(m) : numberToText(m);
    if (SHOW_S) {
        text += ":" + twoDigits(s);
        if (SHOW_MS) text += "." + threeDigits(ms);
    }
    return text;
}

std::string Utils::trimWhitespaces(const std::string& TEXT) {
    return UtilsString::trimWhitespaces(TEXT);
}

std::string Utils::deepdebug(const nlohmann::ordered_json& OBJ, int LEVEL) {
    std::string out;
    // Ends the recursion: the calls below are made for plain values too, and those add nothing.
    if (!OBJ.is_structured()) return out;
    const std::string indent(static_cast<std::size_t>(std::max(LEVEL, 0)), '\t');
    // The short form shown on a member's own line; the contents of objects and arrays follow from
    // the recursive call.
    auto valueText = [](const nlohmann::ordered_json& V) -> std::string {
        if (V.is_string()) return V.get<std::string>();
        if (V.is_object()) return "[object Object]";
        if (V.is_array()) {
            std::string joined;
            for (std::size_t i = 0; i < V.size(); ++i) {
                if (i) joined += ',';
                // Strings go in without quotes, and nested containers only as a marker, since the
                // deeper lines spell them out.
                joined += V[i].is_string()       ? V[i].get<std::string>()
                          : V[i].is_structured() ? "[object]"
                                                 : V[i].dump();
            }
            return joined;
        }
        if (V.is_number_float()) return numberToText(V.get<double>());
        // Integers, booleans and null are left, and their JSON text is used as it is.
        return V.dump();
    };
    if (OBJ.is_object()) {
        for (auto it = OBJ.begin(); it != OBJ.end(); ++it)
            out += indent + "[" + it.key() + "] -> " + valueText(it.value()) + "\n" +
                   deepdebug(it.value(), LEVEL + 1);
    } else {
        for (std::size_t i = 0; i < OBJ.size(); ++i)
            out += indent + "[" + numberToText(i) + "] -> " + valueText(OBJ[i]) + "\n" +
                   deepdebug(OBJ[i], LEVEL + 1);
    }
    return out;
}

std::uint32_t Utils::interpolateColor(std::uint32_t FROM_COLOR, std::uint32_t TO_COLOR, double PROGRESS) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double from = (FROM_COLOR >> shift) & 0xFF;
        const double to = (TO_COLOR >> shift) & 0xFF;
        // From 0 to 255 at PROGRESS 0.5 gives 127.5, cut to 127. A PROGRESS outside 0 to 1 runs
        // past the end colours, and the clamp below then keeps each channel from spilling into its
        // neighbour.
        const double mixed = std::trunc(from * (1 - PROGRESS) + to * PROGRESS);
        out |= (static_cast<std::uint32_t>(std::clamp(mixed, 0.0, 255.0)) & 0xFF) << shift;
    }
    return out;
}

double Utils::toInt(const std::optional<std::string>& OBJ) {
    if (!OBJ || OBJ->empty()) return std::nan("");
    // Like a parseInt: leading white space, a sign, then decimal digits; the rest is ignored.
    const std::string& t = *OBJ;
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    // A double, so a long row of digits loses precision instead of overflowing an integer.
    double value = 0;
    std::size_t digits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits)
        value = value * 10 + (t[i] - '0');
    // The count tells "0", which is a number, from "-" or "abc", which hold no digit.
    if (digits == 0) return std::nan("");
    return negative ? -value : value;
}

std::string Utils::getOrdinal(std::int64_t VAL) {
    // The remainder is negated, not VAL, because the smallest 64-bit value has no positive
    // counterpart. -21 leaves -1, so 1 and "st".
    switch ((VAL < 0 ? -(VAL % 10) : VAL % 10)) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

bool Utils::toBoolean(const std::string& VAL) {
    return VAL == "1" || VAL == "true" || textToNumber(VAL) > 0;
}

std::string Utils::colorToHex(std::uint32_t COLOR) {
    // The mask drops alpha: 0xFF00AB12 gives "#00ab12".
    return "#" + hexDigits(COLOR & 0xFFFFFF, 6);
}

Utils::RGB Utils::color2rgb(std::uint32_t COLOR) {
    // Each cast keeps the lowest eight bits after the shift, so alpha does not leak into red.
    return RGB{static_cast<std::uint8_t>(COLOR >> 16), static_cast<std::uint8_t>(COLOR >> 8),
               static_cast<std::uint8_t>(COLOR)};
}

std::uint32_t Utils::rgb2color(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
    return (static_cast<std::uint32_t>(R) << 16) | (static_cast<std::uint32_t>(G) << 8) | B;
}

// Brightness is the largest channel, saturation the spread relative to it, and hue the position
// between the two strongest channels. 0x6699CC has 0.4, 0.6 and 0.8: b is 0.8, s is 0.4 / 0.8 =
// 0.5, and h is (4 - 0.5) * 60 = 210.
Utils::HSB Utils::color2hsb(std::uint32_t RGB, double ALPHA) {
    const auto c = color2rgb(RGB);
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    HSB out;
    out.alpha = ALPHA;
    out.b = max;
    out.s = max > 0 ? delta / max : 0;
    // Greys have no spread; skipping them avoids a division by zero and leaves the hue at 0.
    if (delta > 0) {
        double h;
        if (max == r)
            h = (g - b) / delta;
        else if (max == g)
            h = 2 + (b - r) / delta;
        else
            h = 4 + (r - g) / delta;
        h *= 60;
        // Only the red case can go below 0, when blue exceeds green; a full turn brings it back
        // into range.
        out.h = h < 0 ? h + 360 : h;
    }
    return out;
}

std::uint32_t Utils::hsb2color(double H, double S, double B) {
    H = std::fmod(H, 360);
    // fmod keeps the sign of H, so -30 has to become 330 before a sector is chosen.
    if (H < 0) H += 360;
    // c is the spread between the strongest and weakest channel, x the middle channel's share of
    // it, and m the amount added to all three. For 210, 0.5, 0.8 these are 0.4, 0.2 and 0.4;
    // sector 3 then gives 0.4, 0.6, 0.8, which is 0x6699CC.
    const double c = B * S;
    const double x = c * (1 - std::fabs(std::fmod(H / 60, 2) - 1));
    const double m = B - c;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(H / 60)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        // Sector 5, and also an H that rounded up to exactly 360 after the addition above: x is 0
        // there, so the result is the same as for 0.
        r = c, b = x;
        break;
    }
    auto channel = [m](double V) {
        return static_cast<std::uint8_t>(std::clamp(roundHalfUp((V + m) * 255), 0.0, 255.0));
    };
    return rgb2color(channel(r), channel(g), channel(b));
}

std::uint32_t Utils::getColor(const std::string& COLOR, bool ALPHA) {
    std::string hex = UtilsString::trimWhitespaces(COLOR);
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    // strtoull would accept a sign or an "0x" prefix and stop quietly at a bad character, so the
    // text is checked first.
    if (hex.empty() || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return 0;
    const unsigned long long limit = ALPHA ? 0xFFFFFFFFull : 0xFFFFFFull;
    // More digits than 64 bits hold is still a value too large, not text that is not hex.
    const std::size_t first = hex.find_first_not_of('0');
    if (first != std::string::npos && hex.size() - first > 16) return static_cast<std::uint32_t>(limit);
    const unsigned long long value = std::strtoull(hex.c_str(), nullptr, 16);
    // Too large a value is clamped, not masked: "#FF112233" without ALPHA gives 0xFFFFFF, not
    // 0x112233. Short forms are not widened either, so "#fff" is 0x000FFF.
    return static_cast<std::uint32_t>(std::min(value, limit));
}

Utils::ColorComponents Utils::getColorComponents(const std::string& COLOR, bool ALPHA) {
    ColorComponents out;
    out.color = getColor(COLOR, ALPHA);
    // Built from the parsed number, so the text comes out in lower case, at full width and already
    // clamped.
    out.hex = "#" + hexDigits(out.color, ALPHA ? 8 : 6);
    // Without ALPHA the top byte of color is 0, yet the colour counts as opaque.
    out.a = ALPHA ? static_cast<std::uint8_t>(out.color >> 24) : 0xFF;
    out.r = static_cast<std::uint8_t>(out.color >> 16);
    out.g = static_cast<std::uint8_t>(out.color >> 8);
    out.b = static_cast<std::uint8_t>(out.color);
    return out;
}

double Utils::getPercent(double VALUE, double MIN, double MAX) {
    // Guards the division. A range that runs downward still works: 3 between 10 and 0 is -7 / -10
    // = 0.7.
    if (MAX == MIN) return 0;
    return std::clamp((VALUE - MIN) / (MAX - MIN), 0.0, 1.0);
}

std::string Utils::toByteSize(double BYTES) {
    const double KB = 1024, MB = KB * 1024, GB = MB * 1024;
    // The limits belong to the smaller unit: 1024 gives "1024 B", 1536 gives "1.5 KB".
    if (BYTES <= KB) return numberToText(BYTES) + " B";
    if (BYTES <= MB) return toFixed(BYTES / KB, 1) + " KB";
    if (BYTES <= GB) return toFixed(BYTES / MB, 2) + " MB";
    return toFixed(BYTES / GB, 2) + " GB";
}

double Utils::round(double NUMBER, int DECIMALS) {
    const double factor = std::pow(10.0, DECIMALS);
    // Scales, rounds and scales back: -2.5 with no decimals becomes -2. A negative DECIMALS rounds
    // to tens or hundreds.
    return roundHalfUp(NUMBER * factor) / factor;
}

Utils::Rect Utils::getAspectRectangle(const Rect& RECT, double ASPECT, bool CENTER_HORIZONTAL,
                                      bool CENTER_VERTICAL) {
    // Starts as a copy and shrinks one side: a 200 by 100 RECT with ASPECT 1 is too wide, so the
    // width becomes 100 and centring moves x by 50. Without centring the result stays at the top
    // left corner of RECT's coordinates.
    Rect out{RECT.x, RECT.y, RECT.width, RECT.height};
    if (RECT.height > 0 && RECT.width / RECT.height > ASPECT)
        out.width = RECT.height * ASPECT;
    else
        out.height = RECT.width / ASPECT;
    if (CENTER_HORIZONTAL) out.x += (RECT.width - out.width) / 2;
    if (CENTER_VERTICAL) out.y += (RECT.height - out.height) / 2;
    return out;
}

std::string Utils::replaceDiacratics(const std::string& TEXT) {
    if (!diacratics)
        diacratics =
            Diacratics{{"Š", "š", "Č", "č", "Ž", "ž", "Ć", "ć"}, {"S", "s", "C", "c", "Z", "z", "C", "c"}};
    std::string out = TEXT;
    for (std::size_t k = 0; k < diacratics->patterns.size(); ++k) {
        // The lists are paired by index. Patterns are strings, not chars, because these letters
        // take more than one byte in UTF-8.
        const std::string& from = diacratics->patterns[k];
        const std::string& to = diacratics->replacements[k];
        // The search resumes behind the inserted text, so a replacement is not scanned again.
        for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
            out.replace(at, from.size(), to);
    }
    return out;
}

void Utils::resetCache() {
    diacratics.reset();
}

std::optional<std::time_t> Utils::timestamp2date(const std::string& STR) {
    // Static, so the pattern is compiled once. It checks the shape only, not the range of the
    // fields.
    static const std::regex form(R"(^\s*(\d+)-(\d+)-(\d+)\s+(\d+):(\d+):(\d+)\s*$)");
    std::smatch m;
    if (!std::regex_match(STR, m, form)) return std::nullopt;
    std::tm tm{};
    // tm counts years from 1900 and months from 0. mktime carries fields that are too large: 30
    // February 2024 becomes 1 March.
    tm.tm_year = std::stoi(m[1]) - 1900;
    tm.tm_mon = std::stoi(m[2]) - 1;
    tm.tm_mday = std::stoi(m[3]);
    tm.tm_hour = std::stoi(m[4]);
    tm.tm_min = std::stoi(m[5]);
    tm.tm_sec = std::stoi(m[6]);
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

std::vector<std::uint8_t> Utils::stringToByteArray(const std::string& STR) {
    return {STR.begin(), STR.end()};
}

bool Utils::isEmail(const std::string& STRING) {
    return UtilsString::isValidEmail(STRING);
}

std::string Utils::toDate(double MS) {
    const std::tm tm = localTime(MS);
    return numberToText(tm.tm_mday) + "." + numberToText(tm.tm_mon + 1) + "." +
           numberToText(tm.tm_year + 1900);
}

std::string Utils::toTimestamp(double MS, bool HOURS, bool MINUTES) {
    // The sign and the fraction of a second are dropped here, so 59900 ms gives "59".
    const std::int64_t total = static_cast<std::int64_t>(std::fabs(MS) / 1000);
    const std::int64_t h = total / 3600, m = total / 60 % 60, s = total % 60;
    std::string text;
    if (HOURS || h > 0) text += twoDigits(h) + ":";
    // Tests total rather than m, so 3605 seconds keep their empty minutes: "01:00:05". HOURS
    // brings the minutes along, since hours next to seconds would misread.
    if (HOURS || MINUTES || total >= 60) text += twoDigits(m) + ":";
    return text + twoDigits(s);
}

double Utils::toMs(const std::string& TIME) {
    const auto comma = TIME.find(',');
    const std::string clock = TIME.substr(0, comma);
    // The part behind the comma is a count of milliseconds, not a decimal fraction: "1:02,5" is
    // 62005.
    double ms = comma == std::string::npos ? 0 : textToNumber(TIME.substr(comma + 1));
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        auto colon = clock.find(':', start);
        // Without a further colon the count is huge and substr takes the rest of the text.
        fields.push_back(clock.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    static const double unit[] = {1000, 60000, 3600000};
    // Runs from the last field, so seconds match unit[0] however many fields lead. "1:02:03,450"
    // adds 3000, 120000 and 3600000 to 450, giving 3723450.
    for (std::size_t i = 0; i < fields.size() && i < 3; ++i)
        ms += textToNumber(fields[fields.size() - 1 - i]) * unit[i];
    return fields.size() > 3 ? std::nan("") : ms;
}

std::string Utils::toDateTime(double MS, std::optional<double> NOW_MS) {
    const double now = NOW_MS.value_or(systemNowMs());
    const double today = localMidnightMs(now);
    const std::tm tm = localTime(MS);
    const std::string at = " at " + twoDigits(tm.tm_hour) + ":" + twoDigits(tm.tm_min);
    const double day = 24 * 3600 * 1000.0;
    if (MS >= today) return "Today" + at;
    // Yesterday's own midnight: a day with a clock change is not 24 hours long.
    if (MS >= localMidnightMs(today - 1)) return "Yesterday" + at;
    // Less than six days before today's midnight; six days exactly is a date.
    if (MS > today - 6 * day) return WEEKDAYS[tm.tm_wday] + at;
    return numberToText(tm.tm_mday) + " " + MONTHS[tm.tm_mon] + " " + numberToText(tm.tm_year + 1900);
}

std::string Utils::toFuzzyTime(double MS, std::optional<double> NOW_MS) {
    const double seconds = (NOW_MS.value_or(systemNowMs()) - MS) / 1000;
    const double minute = 60, hour = 3600, day = 86400, week = 7 * day;
    auto about = [](double N, const std::string& ONE, const std::string& MANY) {
        // Cuts to whole units: 119 minutes are 1.98 hours and read "About an hour ago".
        const auto n = static_cast<std::int64_t>(N);
        return "About " + (n <= 1 ? ONE : numberToText(n) + " " + MANY) + " ago";
    };
    // The tests run from short to long, each relying on the ones before it. A moment after the
    // present gives negative seconds and ends here.
    if (seconds < minute) return "Less than a minute ago";
    if (seconds < hour) return about(seconds / minute, "a minute", "minutes");
    if (seconds < day) return about(seconds / hour, "an hour", "hours");
    if (seconds < week) return about(seconds / day, "a day", "days");
    if (seconds < 2 * week) return "About a week ago";
    return toDate(MS);
}

std::string Utils::trimQuotes(const std::string& TEXT) {
    return UtilsString::trimQuotes(TEXT);
}

std::string Utils::addEndSlash(const std::string& STR) {
    // The empty text stays empty, as a lone "/" would name the root directory.
    return STR.empty() || STR.back() == '/' ? STR : STR + "/";
}

std::string Utils::trim(const std::string& STR) {
    return trimBack(trimFront(STR));
}

std::string Utils::trimFront(const std::string& STR) {
    const auto first = STR.find_first_not_of(' ');
    // A text of spaces alone has no first character to keep, and substr would throw for npos.
    return first == std::string::npos ? std::string() : STR.substr(first);
}

std::string Utils::trimBack(const std::string& STR) {
    const auto last = STR.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : STR.substr(0, last + 1);
}

std::string Utils::capitalize(const std::string& STR) {
    std::string out = STR;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        // Looking back into out is sound although it is being changed, because changing case
        // neither adds nor removes a space.
        const bool first = i == 0 || out[i - 1] == ' ';
        // Only ASCII letters change; bytes of multi-byte UTF-8 letters lie outside both ranges.
        // "hELLO wORLD" becomes "Hello World".
        if (first && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
        if (!first && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}
