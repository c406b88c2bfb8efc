/*
 * Tests the rounding and number-to-text helpers through tables of inputs and expected results.
 * Most rows sit where a simple implementation goes wrong: exact halves, values beyond 32 bits, NaN
 * and the infinities. The same half-up rule returns in roundToInt32 and toFixed, so changing it
 * affects several tests.
 */
#include "utils/Rounding.h"
#include "utils/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Rounding, RoundHalfUpSendsHalvesTowardPlusInfinity) {
    // The largest double below 0.5. Adding 0.5 to it gives exactly 1.0 in double arithmetic, so
    // floor(x + 0.5) would answer 1 instead of 0. The row with 4503599627370497 (2^52 + 1) catches
    // the same shortcut, which would return ...498.
    const double nextBelowHalf = std::nextafter(0.5, 0.0);
    const struct {
        double in, out;
    } cases[] = {
        {2.5, 3},    {-2.5, -2},    {-0.5, 0},          {0.5, 1},
        {1.4999, 1}, {-1.5001, -2}, {nextBelowHalf, 0}, {4503599627370497.0, 4503599627370497.0},
        {-7, -7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfUp(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(roundHalfUp(std::nan(""))));
}

TEST(Rounding, ToInt32CutsTowardZeroAndWraps) {
    // The fraction is cut first, then the value is taken modulo 2^32 into the signed range:
    // 2147483648 - 4294967296 = -2147483648. 1e300 is a multiple of 2^32, hence 0.
    const struct {
        double in;
        int32_t out;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {2147483647.0, 2147483647},
        {2147483648.0, -2147483648},
        {4294967296.0 + 5, 5},
        {-2147483649.0, 2147483647},
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {1e300, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toInt32(c.in), c.out) << c.in;
    EXPECT_EQ(toInt32(int64_t{4294967297}), 1);
    EXPECT_EQ(roundToInt32(-2.5), -2);
    // Frames to milliseconds, as lap times are stored.
    EXPECT_EQ(roundToInt32(25 * 1000.0 / 60), 417);
}

TEST(NumberText, ShortestRoundTripFormIndependentOfLocale) {
    // Plain digits are used from 1e-6 up to below 1e21, an exponent outside that range. Negative
    // zero loses its sign.
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {10, "10"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1.0 / 3, "0.3333333333333333"},
        {100000000, "100000000"},
        {1e21, "1e+21"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e-6, "0.000001"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-0.0, "0"},
        {123456789012345680000.0, "123456789012345680000"},
        {std::nan(""), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberToText(c.in), c.out);
    EXPECT_EQ(numberToText(-42), "-42");
    // No double holds this value, so its digits must come from the integer itself.
    EXPECT_EQ(numberToText(uint64_t{18446744073709551615u}), "18446744073709551615");
}

TEST(NumberText, TextToNumberReadsWholeTextsOnly) {
    const struct {
        const char* in;
        double out; // NaN: not a number
    } cases[] = {
        {"12", 12},
        {" -3.5 ", -3.5},
        {"+7", 7},
        {"1e3", 1000},
        {".5", 0.5},
        {"Infinity", INFINITY},
        {"-Infinity", -INFINITY},
        {"1e999", INFINITY},
        {"", NAN},
        {"  ", NAN},
        {"12px", NAN},
        {"inf", NAN},
        {"nan", NAN},
        {"1,5", NAN},
        {"--1", NAN},
    };
    for (const auto& c : cases) {
        double got = textToNumber(c.in);
        // NaN never equals itself, so these rows need isnan.
        if (std::isnan(c.out))
            EXPECT_TRUE(std::isnan(got)) << c.in;
        else
            EXPECT_EQ(got, c.out) << c.in;
    }
}

TEST(NumberText, ToFixed) {
    // Unlike numberToText, 1e21 is written out in full, and a negative that rounds to zero has no
    // minus.
    const struct {
        double in;
        int decimals;
        const char* out;
    } cases[] = {
        // 1.005 is stored just below; exact halves go toward +infinity.
        {1.005, 2, "1.00"},       {2.5, 0, "3"},
        {-2.5, 0, "-2"},          {0.125, 2, "0.13"},
        {-0.125, 2, "-0.12"},     {-0.001, 2, "0.00"},
        {9.999, 2, "10.00"},      {1234.5678, 1, "1234.6"},
        {3, 3, "3.000"},          {1e21, 0, "1000000000000000000000"},
        {std::nan(""), 2, "NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toFixed(c.in, c.decimals), c.out) << c.in;
}
