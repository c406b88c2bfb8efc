/*
 * Covers the general helpers for time, numbers, colours, text, lists and dates, mostly as direct
 * calls with literal results. Similar helpers differ on purpose in these expectations, for example
 * in how minutes overflow or which characters are trimmed, so one can't simply replace another.
 * The date test changes the time zone of the whole process and puts it back at its end.
 */
#include "utils/Utils.h"
#include "utils/UtilsNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {
// Durations in milliseconds, so H is 3600000.
constexpr std::int32_t S = 1000, M = 60 * S, H = 60 * M;
}

TEST(Utils, ToTime) {
    // Hours appear only from one hour on, and then minutes get two digits. Hiding the seconds
    // hides the milliseconds too, whatever showMs says. The last row is the smallest int32, whose
    // positive counterpart doesn't fit the type, so negating it in 32 bits would overflow.
    const struct {
        std::int32_t ms;
        bool showS, showMs;
        const char* text;
    } cases[] = {
        {M + 23456, true, true, "1:23.456"}, {H + 2 * M + 3004, true, true, "1:02:03.004"},
        {0, true, true, "0:00.000"},         {-1500, true, true, "-0:01.500"},
        {10 * M, true, true, "10:00.000"},   {59999, true, true, "0:59.999"},
        {H, true, true, "1:00:00.000"},      {H + 12 * M, true, true, "1:12:00.000"},
        {M + 23456, true, false, "1:23"},    {M + 23456, false, true, "1"},
        {H + 2 * M, false, false, "1:02"},   {-2147483647 - 1, true, true, "-596:31:23.648"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utils::toTime(c.ms, c.showS, c.showMs), c.text) << c.ms;
    // By default seconds are shown and milliseconds are not.
    EXPECT_EQ(Utils::toTime(M + 23456), "1:23");
}

TEST(UtilsNumber, ToTimeStringWrapsMinutesAtHundred) {
    // There is no hours field: minutes are taken modulo 100, so 123 minutes show as 23.
    const struct {
        std::int32_t ms;
        const char* text;
    } cases[] = {
        {M + 23456, "01:23.456"}, {99 * M + 59999, "99:59.999"},
        {100 * M, "00:00.000"},   {123 * M + 4005, "23:04.005"},
        {0, "00:00.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UtilsNumber::toTimeString(c.ms), c.text) << c.ms;
}

TEST(UtilsNumber, NumberFormatting) {
    // si picks a point for thousands and a comma for decimals; without it they swap. force keeps
    // trailing zeros. Halves go toward plus infinity, so -1234.5 becomes -1,234.
    const struct {
        double n;
        int decimals;
        bool force, si;
        const char* text;
    } cases[] = {
        {1234567.891, 2, false, true, "1.234.567,89"},
        {1234567.891, 2, false, false, "1,234,567.89"},
        {1000, 2, false, true, "1.000"},
        {1000, 2, true, true, "1.000,00"},
        {0.125, 2, false, false, "0.13"},
        {-1234.5, 0, false, false, "-1,234"},
        {-0.001, 2, false, true, "0"},
        {12.5, 3, true, false, "12.500"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UtilsNumber::numberToString(c.n, c.decimals, c.force, c.si), c.text) << c.n;
    EXPECT_EQ(UtilsNumber::addLeadingZero(5), "05");
    // The width of 3 counts whole digits only; the sign and decimals come on top.
    EXPECT_EQ(UtilsNumber::addLeadingZero(-5.5, 3, 2), "-005.50");
    EXPECT_EQ(UtilsNumber::addLeadingZero(123, 2), "123");
    // The number at the start of the text is used; the second argument is returned only when there
    // is none.
    EXPECT_EQ(UtilsNumber::ifFloatNaN("3.5kg", 1), 3.5);
    EXPECT_EQ(UtilsNumber::ifFloatNaN("kg", 1), 1);
    EXPECT_EQ(UtilsNumber::ifFloatNaN(" -2e3x", 1), -2000);
}

TEST(Utils, ColoursAndNumbers) {
    EXPECT_EQ(Utils::colorToHex(0x0A0B0C), "#0a0b0c");
    // Each channel is mixed on its own and the fraction cut: halfway between 0 and 255 is 127.5,
    // stored as 0x7F.
    EXPECT_EQ(Utils::interpolateColor(0xFF000000, 0x00FF00FF, 0.5), 0x7F7F007Fu);
    EXPECT_EQ(Utils::argb2rgb(0x80123456), 0x123456u);
    EXPECT_DOUBLE_EQ(Utils::argb2a(0xFF000000), 1.0);
    EXPECT_EQ(Utils::color2rgb(0x123456), (Utils::RGB{0x12, 0x34, 0x56}));
    EXPECT_EQ(Utils::rgb2color(0x12, 0x34, 0x56), 0x123456u);
    // The round trip must be exact to the last bit. Greys, black and white have no hue of their
    // own, so brightness alone has to restore them.
    for (std::uint32_t c : {0xFF0000u, 0x00FF00u, 0x336699u, 0xFFFFFFu, 0u, 0x808080u}) {
        auto hsb = Utils::color2hsb(c);
        EXPECT_EQ(Utils::hsb2color(hsb.h, hsb.s, hsb.b), c) << std::hex << c;
    }
    EXPECT_DOUBLE_EQ(Utils::color2hsb(0x00FF00).h, 120);
    EXPECT_EQ(Utils::getColor("#FF8800"), 0xFF8800u);
    // Without the alpha flag the limit is 24 bits, and a larger value is clamped to white instead
    // of losing its top byte.
    EXPECT_EQ(Utils::getColor("#FFFF8800"), 0xFFFFFFu);
    EXPECT_EQ(Utils::getColor("#80FF8800", true), 0x80FF8800u);
    EXPECT_EQ(Utils::getColor("green"), 0u);
    EXPECT_EQ(Utils::getColor("#1FFFFFFFFFFFFFFFF", true), 0xFFFFFFFFu);
    // The value decides and not the number of digits, so leading zeros do no harm.
    EXPECT_EQ(Utils::getColor("#00000000000000000000FF8800"), 0xFF8800u);
    auto parts = Utils::getColorComponents("#80FF8800", true);
    EXPECT_EQ(parts.hex, "#80ff8800");
    EXPECT_EQ(parts.a, 0x80);
    EXPECT_EQ(parts.g, 0x88);
    EXPECT_EQ(Utils::getPercent(5, 0, 10), 0.5);
    EXPECT_EQ(Utils::getPercent(15, 0, 10), 1);
    // An empty range gives 0 instead of a division by zero.
    EXPECT_EQ(Utils::getPercent(5, 3, 3), 0);
    EXPECT_EQ(Utils::round(1.25, 1), 1.3);
    // Scaled to -22.5, which rounds up to -22.
    EXPECT_EQ(Utils::round(-2.25, 1), -2.2);
    EXPECT_EQ(Utils::round(2.345), 2.35);
    // The unit changes only above 1024, so exactly 1024 is still shown in bytes.
    const struct {
        double bytes;
        const char* text;
    } sizes[] = {{1024, "1024 B"},
                 {1536, "1.5 KB"},
                 {1024 * 1024 * 2.5, "2.50 MB"},
                 {1024.0 * 1024 * 1024 * 3, "3.00 GB"}};
    for (const auto& c : sizes)
        EXPECT_EQ(Utils::toByteSize(c.bytes), c.text);
    // The result is a floating-point type, so that NaN can stand for no number.
    EXPECT_TRUE(std::isnan(Utils::toInt(std::string())));
    EXPECT_TRUE(std::isnan(Utils::toInt(std::nullopt)));
    EXPECT_EQ(Utils::toInt(" 42px"), 42);
    EXPECT_EQ(Utils::getOrdinal(22), "nd");
    EXPECT_EQ(Utils::getOrdinal(11), "st");
    EXPECT_TRUE(Utils::toBoolean(std::string("true")));
    EXPECT_TRUE(Utils::toBoolean(std::string("3")));
    EXPECT_FALSE(Utils::toBoolean(std::string("yes")));
    // A type of its own shows that matrix2string only needs members with these names. The first
    // four get eight decimals, the offsets four.
    struct Matrix {
        double a, b, c, d, tx, ty;
    } m{1, 0, 0, 1, 10.5, -2};
    EXPECT_EQ(Utils::matrix2string(m), "matrix(1.00000000,0.00000000,0.00000000,1.00000000,10.5000,-2.0000)");
}

TEST(Utils, TextsAndLists) {
    EXPECT_EQ(Utils::trimWhitespaces("\n\t x \v"), "x");
    // trim removes spaces only, so the tab stays; trimWhitespaces above also takes tabs and line
    // feeds.
    EXPECT_EQ(Utils::trim("  a b \t "), "a b \t");
    EXPECT_EQ(Utils::trimFront("  a "), "a ");
    EXPECT_EQ(Utils::trimBack("  a "), "  a");
    EXPECT_EQ(Utils::capitalize("sKID loop"), "Skid Loop");
    EXPECT_EQ(Utils::addEndSlash("a"), "a/");
    EXPECT_EQ(Utils::addEndSlash("a/"), "a/");
    EXPECT_EQ(Utils::addEndSlash(""), "");
    EXPECT_EQ(Utils::replaceDiacratics("Šuma Čačak Žiće ćup"), "Suma Cacak Zice cup");
    EXPECT_EQ(Utils::trimQuotes("'\"x\"'"), "x");
    EXPECT_EQ(Utils::ifEmptyString(std::string(), "-"), "-");
    // Only a missing text is replaced here, while ifEmptyString also replaces an empty one.
    EXPECT_EQ(Utils::ifNullString(std::string(), "-"), "");
    EXPECT_EQ(Utils::stringToByteArray("Š").size(), 2u);
    EXPECT_EQ(Utils::getClassName(Utils::Rect{}), "Rect");
    EXPECT_EQ(Utils::toTimestamp(65000), "01:05");
    // The sign is dropped: 3661 seconds are 1 h, 1 min and 1 s.
    EXPECT_EQ(Utils::toTimestamp(-3661000), "01:01:01");
    EXPECT_EQ(Utils::toTimestamp(5000, false, true), "00:05");
    EXPECT_EQ(Utils::toTimestamp(5000, true), "00:00:05");
    // 3600000 + 120000 + 3000 + 456. Fields count from the right, so a single one means seconds.
    EXPECT_EQ(Utils::toMs("1:02:03,456"), 3723456);
    EXPECT_EQ(Utils::toMs("03"), 3000);

    const std::vector<int> list{3, 7, 1, 7};
    EXPECT_EQ(Utils::getArrayMaxIds(list), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(Utils::getArrayItemIndex(list, 1), 2);
    EXPECT_EQ(Utils::getArrayItemIndex(list, 9), -1);
    EXPECT_TRUE(Utils::arrayContains(list, 7));
    EXPECT_TRUE(Utils::arrayContainsOnly(Utils::getArray(3, 5), 5));
    // An empty list answers false, although no item in it differs.
    EXPECT_FALSE(Utils::arrayContainsOnly(std::vector<int>{}, 5));
    // A fixed seed makes every run draw the same numbers.
    std::mt19937 random(1);
    EXPECT_FALSE(Utils::getArrayRandom(std::vector<int>{}, random).has_value());
    EXPECT_TRUE(Utils::arrayContains(list, *Utils::getArrayRandom(list, random)));
    std::vector<int> shuffled{1, 2, 3, 4, 5, 6};
    Utils::shuffleArray(shuffled, random);
    // Sorting back shows that the shuffle lost or doubled nothing; the shuffled order itself isn't
    // checked.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // The height limits the size: 100 * 2 = 200 wide, centred at (400 - 200) / 2 = 100. With both
    // flags false, as below, the result stays at the origin.
    EXPECT_EQ(Utils::getAspectRectangle({0, 0, 400, 100}, 2), (Utils::Rect{100, 0, 200, 100}));
    EXPECT_EQ(Utils::getAspectRectangle({0, 0, 100, 400}, 0.5, false, false), (Utils::Rect{0, 0, 100, 200}));
    // ordered_json keeps the keys in the order of the text, which the expected lines depend on.
    EXPECT_EQ(Utils::deepdebug(nlohmann::ordered_json::parse(R"({"a":1,"b":{"c":"x"},"d":[1,2]})")),
              "[a] -> 1\n[b] -> [object Object]\n\t[c] -> x\n[d] -> 1,2\n\t[0] -> 1\n\t[1] -> 2\n");
}

TEST(Utils, DatesInLocalTime) {
    const char* oldTz = std::getenv("TZ");
    // Copied because setenv may invalidate the text that getenv returned. Later oldTz is only
    // tested for null, which tells an unset variable from an empty one.
    std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const double day = 86400000.0;
    const double now = 1798372800000.0; // 2026-12-27 12:00 UTC, a Sunday
    EXPECT_EQ(Utils::toDate(now), "27.12.2026");
    EXPECT_EQ(Utils::toDateTime(now - 3600000, now), "Today at 11:00");
    EXPECT_EQ(Utils::toDateTime(now - day, now), "Yesterday at 12:00");
    EXPECT_EQ(Utils::toDateTime(now - 3 * day, now), "Thursday at 12:00");
    EXPECT_EQ(Utils::toDateTime(now - 30 * day, now), "27 November 2026");
    // Start of the current day. Weekday names reach back to less than six days before it: one
    // minute inside gives Monday, the exact limit gives the full date.
    const double midnight = now - day / 2;
    EXPECT_EQ(Utils::toDateTime(midnight - 6 * day + 60000, now), "Monday at 00:01");
    EXPECT_EQ(Utils::toDateTime(midnight - 6 * day, now), "21 December 2026");
    const struct {
        double ago;
        const char* text;
    } fuzzy[] = {{30e3, "Less than a minute ago"},  {90e3, "About a minute ago"},
                 {5 * 60e3, "About 5 minutes ago"}, {3600e3, "About an hour ago"},
                 {3 * 3600e3, "About 3 hours ago"}, {day, "About a day ago"},
                 {3 * day, "About 3 days ago"},     {8 * day, "About a week ago"},
                 {30 * day, "27.11.2026"}};
    for (const auto& f : fuzzy)
        EXPECT_EQ(Utils::toFuzzyTime(now - f.ago, now), f.text);
    // Accepts two spaces between date and time. The result is in seconds, hence the factor 1000
    // below.
    auto t = Utils::timestamp2date("2026-12-27  12:00:00");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(static_cast<double>(*t) * 1000, now);
    EXPECT_FALSE(Utils::timestamp2date("27.12.2026").has_value());
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library takes over the restored zone here, so later tests see the original local time.
    tzset();
}
