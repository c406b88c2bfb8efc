#pragma once
// General text, time, colour and list functions. Texts are UTF-8; the race's time text and the white-space
// trim are the ones the game calls, the rest is kept small and exact for tools and later screens.
#include "utils/TextForm.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <cxxabi.h>
#include <optional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

class Utils {
public:
    Utils() = delete;

    // Race time text: [-][h:]m[:ss[.mmm]]; minutes get a leading zero only behind hours.
    static std::string toTime(std::int32_t MS, bool SHOW_S = true, bool SHOW_MS = false);
    // Without leading and trailing space, tab, line feed, carriage return, form feed and vertical tab.
    static std::string trimWhitespaces(const std::string& TEXT);

    // One line per member, "[key] -> value", each followed by the member's own members one tab deeper.
    static std::string deepdebug(const nlohmann::ordered_json& OBJ, int LEVEL = 0);
    // ARGB colours blended channel by channel, fractions cut.
    static std::uint32_t interpolateColor(std::uint32_t FROM_COLOR, std::uint32_t TO_COLOR, double PROGRESS);
    // NaN for none or the empty text, else the leading integer of the text (NaN when there is none).
    static double toInt(const std::optional<std::string>& OBJ);
    // From the last decimal digit only: 1 "st", 2 "nd", 3 "rd", else "th".
    static std::string getOrdinal(std::int64_t VAL);
    static bool toBoolean(bool VAL) { return VAL; }
    static bool toBoolean(double VAL) { return VAL > 0; }
    // "1", "true", or a number above 0.
    static bool toBoolean(const std::string& VAL);
    static std::uint32_t argb2rgb(std::uint32_t ARGB) { return ARGB & 0xFFFFFF; }
    static double argb2a(std::uint32_t ARGB) { return static_cast<double>(ARGB >> 24) / 255.0; }
    // "#" and six lower-case hexadecimal digits.
    static std::string colorToHex(std::uint32_t COLOR);

    struct RGB {
        std::uint8_t r = 0, g = 0, b = 0;
        bool operator==(const RGB&) const = default;
    };
    static RGB color2rgb(std::uint32_t COLOR);
    static std::uint32_t rgb2color(std::uint8_t R, std::uint8_t G, std::uint8_t B);

    struct HSB {
        double h = 0; // degrees
        double s = 0; // 0 to 1
        double b = 0; // 0 to 1
        double alpha = 1;
    };
    static HSB color2hsb(std::uint32_t RGB, double ALPHA = 1);
    // Channels rounded.
    static std::uint32_t hsb2color(double H, double S, double B);

    // From "#rrggbb" (or "#aarrggbb" with ALPHA), clamped to 24 bits (32 with ALPHA); 0 for no hex text.
    static std::uint32_t getColor(const std::string& COLOR, bool ALPHA = false);
    struct ColorComponents {
        std::string hex;
        std::uint32_t color = 0;
        std::uint8_t a = 0, r = 0, g = 0, b = 0;
    };
    static ColorComponents getColorComponents(const std::string& COLOR, bool ALPHA = false);

    // (VALUE - MIN) / (MAX - MIN) within 0 to 1; 0 when MAX equals MIN.
    static double getPercent(double VALUE, double MIN, double MAX);
    // "n B" up to 1024 bytes, then " KB" with one decimal, " MB" and " GB" with two.
    static std::string toByteSize(double BYTES);
    // To DECIMALS decimals, halves toward +infinity.
    static double round(double NUMBER, int DECIMALS = 2);

    // Indices of every largest element.
    template <typename T> static std::vector<std::size_t> getArrayMaxIds(const std::vector<T>& LIST);
    template <typename T, typename Random>
    static std::optional<T> getArrayRandom(const std::vector<T>& LIST, Random& RANDOM);
    // True for a non-empty list holding nothing but ITEM.
    template <typename T> static bool arrayContainsOnly(const std::vector<T>& LIST, const T& ITEM);
    template <typename T> static std::vector<T> getArray(std::size_t COUNT, const T& ITEM) {
        return std::vector<T>(COUNT, ITEM);
    }
    template <typename T> static int getArrayItemIndex(const std::vector<T>& LIST, const T& ITEM);
    template <typename T, typename Random> static void shuffleArray(std::vector<T>& LIST, Random& RANDOM);
    template <typename T> static bool arrayContains(const std::vector<T>& LIST, const T& ITEM) {
        return getArrayItemIndex(LIST, ITEM) >= 0;
    }

    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };
    // The largest rectangle of aspect ratio ASPECT (width / height) inside RECT.
    static Rect getAspectRectangle(const Rect& RECT, double ASPECT = 1.3333, bool CENTER_HORIZONTAL = true,
                                   bool CENTER_VERTICAL = true);

    // Š š Č č Ž ž Ć ć as S s C c Z z C c.
    static std::string replaceDiacratics(const std::string& TEXT);
    // Test hook for the cache replaceDiacratics builds.
    static void resetCache();

    // Local time of "yyyy-mm-dd hh:mm:ss" (any white space between), as seconds since the epoch; none when
    // the text does not read so.
    static std::optional<std::time_t> timestamp2date(const std::string& STR);
    // "matrix(a,b,c,d,tx,ty)", a to d with 8 decimals, tx and ty with 4.
    template <typename M> static std::string matrix2string(const M& MATRIX);
    // The text's UTF-8 bytes.
    static std::vector<std::uint8_t> stringToByteArray(const std::string& STR);
    static bool isEmail(const std::string& STRING);
    static bool isEmptyString(const std::optional<std::string>& STRING) { return !STRING || STRING->empty(); }
    static std::string ifEmptyString(const std::optional<std::string>& STRING, const std::string& FALLBACK) {
        return isEmptyString(STRING) ? FALLBACK : *STRING;
    }
    static std::string ifNullString(const std::optional<std::string>& STRING, const std::string& FALLBACK) {
        return STRING ? *STRING : FALLBACK;
    }

    // Local date "d.m.yyyy" of milliseconds since the epoch.
    static std::string toDate(double MS);
    // |MS| as [HH:][MM:]SS.
    static std::string toTimestamp(double MS, bool HOURS = false, bool MINUTES = false);
    // "h:m:s,ms" (leading fields may be left out) to milliseconds; NaN when a field is not a number.
    static double toMs(const std::string& TIME);
    // "Today at 14:05", "Yesterday at ...", a weekday within six days, else "27 December 2026". NOW_MS lets
    // tests fix the present; by default it is the system time.
    static std::string toDateTime(double MS, std::optional<double> NOW_MS = std::nullopt);
    // "About 3 hours ago" and the like; older than two weeks as "d.m.yyyy".
    static std::string toFuzzyTime(double MS, std::optional<double> NOW_MS = std::nullopt);

    static std::string trimQuotes(const std::string& TEXT);
    // Appends "/" unless the text is empty or already ends with one.
    static std::string addEndSlash(const std::string& STR);
    // These three remove the space character only.
    static std::string trim(const std::string& STR);
    static std::string trimFront(const std::string& STR);
    static std::string trimBack(const std::string& STR);
    // Every space-separated word as "Word".
    static std::string capitalize(const std::string& STR);
    // The (dynamic) class name without namespaces.
    template <typename T> static std::string getClassName(const T& OBJ);
};

template <typename T> std::vector<std::size_t> Utils::getArrayMaxIds(const std::vector<T>& LIST) {
    std::vector<std::size_t> ids;
    for (std::size_t i = 0; i < LIST.size(); ++i) {
        if (ids.empty() || LIST[ids.front()] < LIST[i]) {
            ids.assign(1, i);
        } else if (!(LIST[i] < LIST[ids.front()])) {
            ids.push_back(i);
        }
    }
    return ids;
}

template <typename T, typename Random>
std::optional<T> Utils::getArrayRandom(const std::vector<T>& LIST, Random& RANDOM) {
    if (LIST.empty()) return std::nullopt;
    std::uniform_int_distribution<std::size_t> pick(0, LIST.size() - 1);
    return LIST[pick(RANDOM)];
}

template <typename T> bool Utils::arrayContainsOnly(const std::vector<T>& LIST, const T& ITEM) {
    return !LIST.empty() && std::all_of(LIST.begin(), LIST.end(), [&](const T& E) { return E == ITEM; });
}

template <typename T> int Utils::getArrayItemIndex(const std::vector<T>& LIST, const T& ITEM) {
    for (std::size_t i = 0; i < LIST.size(); ++i)
        if (LIST[i] == ITEM) return static_cast<int>(i);
    return -1;
}

template <typename T, typename Random> void Utils::shuffleArray(std::vector<T>& LIST, Random& RANDOM) {
    // Our own Fisher-Yates over the given source, so a seeded source shuffles alike everywhere.
    for (std::size_t i = LIST.size(); i > 1; --i) {
        std::uniform_int_distribution<std::size_t> pick(0, i - 1);
        std::swap(LIST[i - 1], LIST[pick(RANDOM)]);
    }
}

template <typename M> std::string Utils::matrix2string(const M& MATRIX) {
    return "matrix(" + toFixed(MATRIX.a, 8) + "," + toFixed(MATRIX.b, 8) + "," + toFixed(MATRIX.c, 8) + "," +
           toFixed(MATRIX.d, 8) + "," + toFixed(MATRIX.tx, 4) + "," + toFixed(MATRIX.ty, 4) + ")";
}

template <typename T> std::string Utils::getClassName(const T& OBJ) {
    int status = 0;
    const char* mangled = typeid(OBJ).name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    auto colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}
