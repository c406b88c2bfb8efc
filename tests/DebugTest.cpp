/*
 * Checks what a debug() call writes as a line and hands to the forwarder, also when a forwarder or
 * a value's text form throws. The fixture collects the lines in a vector. The output, the
 * forwarder and Model's settings are shared beyond one test, so they are reset after each.
 */
#include "debug.h"
#include "model/Model.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Point {
    double x, y;
    // Point{1.5, -2} reads "(1.5|-2)"; the bar differs from the comma that joins arguments.
    std::string toString() const { return "(" + numberToText(x) + "|" + numberToText(y) + ")"; }
};

struct Broken {
    std::string toString() const { throw std::runtime_error("no text"); }
};

class DebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDebugOutput([this](const std::string& LINE) { lines.push_back(LINE); });
    }
    void TearDown() override {
        // The output lambda captures this fixture, so it must not outlive it.
        resetDebug();
        Model::resetSettings();
    }
    std::vector<std::string> lines;
};

} // namespace

TEST_F(DebugTest, SwitchOffWritesAndForwardsNothing) {
    bool forwarded = false;
    setDebugForwarder([&](const std::vector<std::string>&) { forwarded = true; });
    Model::DEBUG = false;
    debug("quiet", 1);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(forwarded);
}

// "<ms> :  " and the arguments' text forms joined with ","; the forwarder gets the same arguments.
TEST_F(DebugTest, LineCarriesStampAndArgumentTexts) {
    platform::ManualClock clock;
    // The stamp drops the fraction instead of rounding: 1500.6 reads 1500.
    clock.advance(1500.6);
    std::vector<std::vector<std::string>> forwarded;
    setDebugForwarder([&](const std::vector<std::string>& ARGS) { forwarded.push_back(ARGS); });
    Model::DEBUG = true;
    const char* none = nullptr;
    Point* nowhere = nullptr;
    Point p{1.5, -2};
    debug("Lap", 3, 0.1, true, none, std::optional<int>(), &p, nowhere, std::vector<int>{1, 2}, u"Š");
    debug();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1500 :  Lap,3,0.1,true,null,null,(1.5|-2),null,1,2,Š");
    EXPECT_EQ(lines[1], "1500 :  ");
    ASSERT_EQ(forwarded.size(), 2u);
    // The vector stays one entry, "1,2": ten arguments give ten entries, though the joined line
    // has eleven comma-separated parts.
    EXPECT_EQ(forwarded[0], (std::vector<std::string>{"Lap", "3", "0.1", "true", "null", "null", "(1.5|-2)",
                                                      "null", "1,2", "Š"}));
}

// A forwarder that logs in turn or throws must not take the caller down.
TEST_F(DebugTest, ForwarderMayLogOrFail) {
    Model::DEBUG = true;
    int depth = 0;
    setDebugForwarder([&](const std::vector<std::string>&) {
        // Only the first call logs again, so the nesting ends even if the inner line is forwarded
        // too.
        if (depth++ == 0) debug("from forwarder");
        throw std::runtime_error("native side gone");
    });
    EXPECT_NO_THROW(debug("x"));
    EXPECT_EQ(lines.size(), 2u);
}

// So must a value whose text form fails.
TEST_F(DebugTest, ValueWhoseTextFormThrowsReadsAsObject) {
    Model::DEBUG = true;
    EXPECT_NO_THROW(debug("before", Broken{}, "after"));
    ASSERT_EQ(lines.size(), 1u);
    // Searched, not compared whole, because no manual clock fixes the stamp here.
    EXPECT_NE(lines[0].find(" :  before,[object],after"), std::string::npos) << lines[0];
}
