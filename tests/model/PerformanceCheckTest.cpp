// The in-race watch over a manual clock: 8-second windows at chosen frame rates, the level after each.
#include "model/PerformanceCheck.h"

#include "Engine.h"
#include "debug.h"
#include "model/Model.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives PerformanceCheck with made-up frame times and checks how it moves the quality level held
// in Engine's static fields. A test sets the start level and its ceiling with begin(), then feeds
// whole 8-second windows to the watch through window(), reading Engine::QUALITY and the captured
// log in between. Because that state is static, SetUp and TearDown put it back, and tests that run
// several scenarios call them by hand. A fresh or stopped watch also needs open set to false
// before the next window.
class PerformanceCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.clear();
        Model::DEBUG = true;
        // The callback holds this fixture's address, so it must not stay installed once the
        // fixture is gone.
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        PerformanceCheck::enabled = true;
    }
    void TearDown() override {
        engine.reset();
        Engine::QUALITY = 3;
        Engine::QUALITY_MAX = 3;
        Engine::QUALITY_FPS = 1;
        Engine::QUALITY_WEATHER = false;
        Engine::QUALITY_ANIMATIONS = true;
        PerformanceCheck::enabled = true;
        resetDebug();
        Model::resetSettings();
    }
    void begin(int LEVEL, int MAX) {
        engine = std::make_unique<Engine>();
        Engine::QUALITY_MAX = MAX;
        engine->setQuality(LEVEL);
    }
    // One race window of 8 s at FPS steps per second, the last step on its 8-second mark. A new window's
    // first step opens it, so it counts too.
    void window(double FPS) {
        // Rates in eighths give whole counts: 57.5 makes 460 steps, 43 makes 344.
        const int steps = static_cast<int>(std::lround(FPS * 8));
        const double start = clock.now();
        const bool opening = !open;
        // Both kinds of window make the same number of steps. At 43 an opening one runs k from 0
        // to 343, spaced 8000/343 ms, and a later one from 1 to 344, spaced 8000/344 ms. An
        // opening window needs at least two steps, or the spacing divides by zero.
        for (int k = opening ? 0 : 1; k <= steps - (opening ? 1 : 0); ++k) {
            // Each time is worked out from start, so rounding does not add up and the last step
            // lands on the 8000 ms mark.
            clock.set(start + k * 8000.0 / (opening ? steps - 1 : steps));
            watch.step();
        }
        open = true;
    }
    bool logged(const std::string& TEXT) const {
        for (const auto& line : log)
            if (line.find(TEXT) != std::string::npos) return true;
        return false;
    }

    platform::ManualClock clock;
    std::unique_ptr<Engine> engine;
    PerformanceCheck watch;
    std::vector<std::string> log;
    // Must follow the watch: true once its first window has been opened by a step.
    bool open = false;
};

TEST_F(PerformanceCheckTest, LevelAfterEachWindow) {
    struct Case {
        const char* name;
        int level, max;
        std::vector<double> rates;
        std::vector<int> levels; // after each window
    };
    // With eight windows at 51 the run starts over after the first lowering, so the second comes
    // on the eighth.
    const std::vector<Case> cases = {
        {"four slow windows lower on the fourth", 3, 3, {51, 51, 51, 51}, {3, 3, 3, 2}},
        {"one window under 44 lowers at once", 3, 3, {43}, {2}},
        {"a window at 52 breaks the run", 3, 3, {51, 51, 52, 51}, {3, 3, 3, 3}},
        {"eight slow windows lower twice", 3, 3, {51, 51, 51, 51, 51, 51, 51, 51}, {3, 3, 3, 2, 2, 2, 2, 1}},
        {"a table rate of 2 racing fast is raised to the highest and stays", 2, 3, {58, 58, 58}, {3, 3, 3}},
        {"raises go one level per window", 0, 3, {60, 60, 60, 60}, {1, 2, 3, 3}},
        {"a start at 4 above the highest is lowered, never raised back", 4, 3, {43, 60, 60}, {3, 3, 3}},
        {"once lowered never raised", 2, 3, {43, 60, 60}, {1, 1, 1}},
        {"the table's highest is never passed", 3, 3, {60, 60}, {3, 3}},
        {"at level 0 a slow race changes nothing", 0, 3, {30, 30, 30, 30, 30}, {0, 0, 0, 0, 0}},
        {"56 is not fast enough to raise", 2, 3, {56, 56}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest runs these once per test, not per case, so each case resets the static state
        // and log itself.
        TearDown();
        SetUp();
        watch = PerformanceCheck();
        open = false;
        begin(c.level, c.max);
        std::vector<int> levels;
        for (double rate : c.rates) {
            window(rate);
            levels.push_back(Engine::QUALITY);
        }
        EXPECT_EQ(levels, c.levels);
    }
}

TEST_F(PerformanceCheckTest, LogLinesAndTheFlagsOfTheNewLevel) {
    begin(3, 3);
    window(60);
    window(43);
    EXPECT_TRUE(logged("FPS: 43, LOWERING QUALITY"));
    EXPECT_EQ(Engine::QUALITY, 2);
    EXPECT_FALSE(Engine::QUALITY_ANIMATIONS);
    EXPECT_EQ(watch.lastChange(), -1);

    TearDown();
    SetUp();
    watch = PerformanceCheck();
    open = false;
    begin(1, 3);
    // Two raises in a row: 60 takes level 1 to 2, then 57.5 takes it to 3.
    window(60);
    window(57.5);
    EXPECT_TRUE(logged("FPS: 57.5, RAISING QUALITY"));
    EXPECT_EQ(Engine::QUALITY, 3);
    EXPECT_EQ(Engine::QUALITY_FPS, 1);
    EXPECT_EQ(watch.lastChange(), 1);
}

TEST_F(PerformanceCheckTest, StopDropsTheWindowButSlowWindowsCountAcrossRaces) {
    begin(3, 3);
    window(51);
    window(51);
    window(51);
    EXPECT_EQ(watch.failedInRow(), 3);
    // Half a window, then the race ends: its steps are not judged.
    for (int k = 1; k <= 100; ++k) {
        // 100 steps of 40 ms are 4 seconds at 25 per second, slow enough to lower at once if they
        // were judged.
        clock.advance(40);
        watch.step();
    }
    watch.stop();
    open = false;
    EXPECT_EQ(Engine::QUALITY, 3);
    window(51);
    EXPECT_EQ(Engine::QUALITY, 2) << "the fourth slow window, in the next race";
}

TEST_F(PerformanceCheckTest, NothingCountsWhileDeactivatedOrDisabled) {
    begin(3, 3);
    watch.deactivate();
    // A single counted window at 30 would already lower the level.
    window(30);
    window(30);
    EXPECT_EQ(Engine::QUALITY, 3);
    watch.activate();
    // The watch starts afresh here, so the next window must bring its own opening step.
    open = false;
    window(43);
    EXPECT_EQ(Engine::QUALITY, 2);

    PerformanceCheck::enabled = false;
    window(30);
    EXPECT_EQ(Engine::QUALITY, 2);
}

} // namespace
