/*
 * Tests CSV parsing and small text helpers with literal inputs and results. Several rows fix rules
 * that are easy to break by tidying up, such as when the last CSV row is dropped or which
 * spellings count as no text.
 */
#include "utils/UtilsString.h"

#include <gtest/gtest.h>

using Rows = std::vector<std::vector<std::string>>;

TEST(UtilsString, CSVtoArray) {
    // The last row is dropped only when it has fewer cells than the first. After "a,b\nc,d\n" the
    // leftover row has one empty cell against two and goes; with one column it has as many as the
    // first and stays.
    const struct {
        const char* name;
        std::string csv;
        Rows rows;
    } cases[] = {
        {"trailing line feed dropped", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"carriage return line feeds", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"quoted comma, line feed and doubled quote", "\"x,\ny\"\"z\",2\n", {{"x,\ny\"z", "2"}}},
        {"mixed quoted cells", "\"a,\"\"b\"\"\nc\",d\r\ne,f\n", {{"a,\"b\"\nc", "d"}, {"e", "f"}}},
        {"one column keeps its trailing empty row", "a\nb\n", {{"a"}, {"b"}, {""}}},
        {"empty text", "", {{""}}},
        {"empty quoted cell", "\"\",x", {{"", "x"}}},
        {"quote mid cell flips quoting", "ab\"c,d\"e,f", {{"abc,de", "f"}}},
        {"tabs dropped outside quotes, kept inside", "a\tb,\"c\td\"", {{"ab", "c\td"}}},
        {"spaces kept, rows not padded", " a , b \nc\nd,e,f", {{" a ", " b "}, {"c"}, {"d", "e", "f"}}},
        {"only the last row is compared", "a,b\nc\n\n", {{"a", "b"}, {"c"}, {""}}},
        {"last row kept when as long as the first", "a,b\nc,", {{"a", "b"}, {"c", ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UtilsString::CSVtoArray(c.csv), c.rows) << c.name;
}

TEST(UtilsString, TrimAndLineEnds) {
    EXPECT_EQ(UtilsString::trimWhitespaces(" \t\n\r\f\v"), "");
    EXPECT_EQ(UtilsString::trimWhitespaces("\t a  b \r\n"), "a  b");
    // A pair of different line end characters is one break, in either order, so "\r\r\n" is two
    // breaks.
    const struct {
        std::string in, out;
    } lineEnds[] = {
        {"a\n\r\nb", "a\n\nb"}, {"a\r\nb", "a\nb"}, {"a\rb\r", "a\nb\n"},
        {"a\n\rb", "a\nb"},     {"\r\r\n", "\n\n"}, {"a\n\nb", "a\n\nb"},
    };
    for (const auto& c : lineEnds)
        EXPECT_EQ(UtilsString::fixNewLines(c.in), c.out);
}

TEST(UtilsString, SmallTextHelpers) {
    EXPECT_EQ(UtilsString::trimQuotes("\"'abc'\"\""), "abc");
    EXPECT_EQ(UtilsString::sanitzeString("  <b>hi</b> \n"), "&lt;b&gt;hi&lt;/b&gt;");
    // Only first letters change, unlike Utils::capitalize, which also lowers the rest.
    EXPECT_EQ(UtilsString::capitalizeFirstLetters("skid lOOP  race"), "Skid LOOP  Race");
    // The word null in any case counts as no text, like the empty string.
    EXPECT_EQ(UtilsString::getString("NuLl"), std::nullopt);
    EXPECT_EQ(UtilsString::getString(""), std::nullopt);
    EXPECT_EQ(UtilsString::getString("x"), "x");
    EXPECT_FALSE(UtilsString::isValidLength(std::nullopt));
    // Length is counted in characters: these three take six bytes in UTF-8.
    EXPECT_TRUE(UtilsString::isValidLength("ŠŠŠ", 3, 3));
    EXPECT_FALSE(UtilsString::isValidLength("abcd", 0, 3));
    // A negative bound means no limit.
    EXPECT_TRUE(UtilsString::isValidLength("abcd", -1, -1));
    EXPECT_TRUE(UtilsString::toBoolean("TRUE"));
    EXPECT_FALSE(UtilsString::toBoolean("1"));
    EXPECT_EQ(UtilsString::toString(nullptr), std::nullopt);
    EXPECT_EQ(UtilsString::toString(2.5), "2.5");
    // The ending after the last dot decides several rows: one letter is too short, six are too
    // many.
    const struct {
        const char* text;
        bool valid;
    } emails[] = {{"a.b+c@skid-loop.co.uk", true}, {"A@B.COM", true},   {"a@b.c", false},
                  {"a@b.museum", false},           {"a b@c.de", false}, {"@c.de", false}};
    for (const auto& e : emails)
        EXPECT_EQ(UtilsString::isValidEmail(e.text), e.valid) << e.text;
}
