/*
 * Checks when a DelayCall runs its function, using a manual clock so that no test waits in real
 * time. The fixture collects debug lines in a vector. runFor moves the clock and then services the
 * shared timer service, which runs what has come due.
 */
#include "utils/DelayCall.h"
#include "debug.h"
#include "model/Model.h"
#include "platform/Clock.h"
#include "platform/TimerService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class DelayCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        Model::DEBUG = true;
        // Keeps only the text after the first colon and two spaces, so tests compare bare
        // messages.
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE.substr(LINE.find(":  ") + 3)); });
    }
    void TearDown() override {
        // The service is shared by the whole process, so timers left over here would reach the
        // next test.
        platform::TimerService::instance().clear();
        resetDebug();
        Model::resetSettings();
    }
    void runFor(double MS) {
        clock.advance(MS);
        platform::TimerService::instance().service();
    }
    platform::ManualClock clock;
    std::vector<std::string> log;
};

} // namespace

TEST_F(DelayCallTest, ZeroCallsInsideTheConstructor) {
    std::vector<int> calls;
    DelayCall now(
        0, [&](int A, int B) { calls.push_back(A + B); }, 2, 3);
    EXPECT_EQ(calls, std::vector<int>{5});
    EXPECT_FALSE(now.isPending());
}

TEST_F(DelayCallTest, IllegalCallsOnlyLog) {
    int calls = 0;
    DelayCall negative(-1, [&] { ++calls; });
    DelayCall nan(std::nan(""), [&] { ++calls; });
    // The delay is valid here; the empty function alone makes the call illegal.
    DelayCall none(0.5, std::function<void()>());
    runFor(1000);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log, (std::vector<std::string>(3, "Illegeal DelayCall")));
    EXPECT_EQ(platform::TimerService::instance().pendingCount(), 0u);
}

// Wall-clock seconds, with the arguments given; destroy() (or going away) before the time means never.
TEST_F(DelayCallTest, FiresAfterItsTimeUnlessDestroyed) {
    std::vector<std::string> calls;
    DelayCall fast(
        0.1, [&](const std::string& WHAT) { calls.push_back(WHAT); }, std::string("sim"));
    DelayCall cancelled(0.05, [&] { calls.push_back("cancelled"); });
    auto dropped = std::make_unique<DelayCall>(0.05, [&] { calls.push_back("dropped"); });
    cancelled.destroy();
    dropped.reset();
    // At 99 ms both 50 ms calls are past due, while the 0.1 s call still lacks 1 ms.
    runFor(99);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(fast.isPending());
    runFor(1);
    EXPECT_EQ(calls, std::vector<std::string>{"sim"});
    EXPECT_FALSE(fast.isPending());
    runFor(1000);
    EXPECT_EQ(calls.size(), 1u);
    fast.destroy(); // after the call: harmless
}

// The called function may destroy its own DelayCall.
TEST_F(DelayCallTest, FunctionMayDestroyItsDelayCall) {
    std::unique_ptr<DelayCall> self;
    int calls = 0;
    // The reset deletes the DelayCall while its function is still running, so the firing code must
    // not touch the object afterwards.
    self = std::make_unique<DelayCall>(0.1, [&] {
        ++calls;
        self.reset();
    });
    runFor(100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(self, nullptr);
}
