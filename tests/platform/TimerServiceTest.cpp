/*
 * Checks the replaceable clock and the timer service built on it. A ManualClock stands in for the
 * time source during its lifetime, so the timer tests move time by hand and each service call
 * fires a known set of callbacks. Starting a timer or advancing the clock runs nothing by itself.
 */
#include "platform/TimerService.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Clock, ManualClockReplacesTheSourceWhileItLives) {
    {
        platform::ManualClock clock;
        EXPECT_EQ(platform::Clock::nowMs(), 0);
        // getTimer cuts the fraction off: 1234.7 reads as 1234.
        clock.advance(1234.7);
        EXPECT_EQ(platform::Clock::getTimer(), 1234);
    }
    double a = platform::Clock::nowMs();
    double b = platform::Clock::nowMs();
    EXPECT_GE(b, a);
    EXPECT_LT(a, 1000) << "the real clock starts anew";
}

// Timers fire from service() only, earliest first, equal times in start order; cancelled ones never.
TEST(TimerService, FiresDueTimersInOrderAndNeverInsideStart) {
    platform::ManualClock clock;
    platform::TimerService timers;
    std::vector<std::string> fired;
    timers.start(100, [&] { fired.push_back("b100"); });
    timers.start(50, [&] { fired.push_back("a50"); });
    timers.start(100, [&] { fired.push_back("c100"); });
    auto cancelled = timers.start(60, [&] { fired.push_back("cancelled"); });
    timers.start(0, [&] { fired.push_back("zero"); });
    timers.start(-5, [&] { fired.push_back("negative"); });
    EXPECT_TRUE(fired.empty());
    // The delay of -5 counts as 0: the earliest due time is 0, not -5, and "zero" fires before
    // "negative" because it was started first.
    EXPECT_EQ(timers.nextDueMs(), 0.0);
    EXPECT_TRUE(timers.cancel(cancelled));
    EXPECT_FALSE(timers.cancel(cancelled));

    EXPECT_EQ(timers.service(), 2u);
    // At 99.9 a50 alone is due: the timer at 60 was cancelled and the two at 100 are still a
    // fraction away.
    clock.advance(99.9);
    EXPECT_EQ(timers.service(), 1u);
    EXPECT_EQ(timers.nextDueMs(), 100.0);
    clock.advance(0.1);
    EXPECT_EQ(timers.service(), 2u);
    EXPECT_EQ(fired, (std::vector<std::string>{"zero", "negative", "a50", "b100", "c100"}));
    EXPECT_EQ(timers.pendingCount(), 0u);
    EXPECT_FALSE(timers.nextDueMs().has_value());
}

// A callback that restarts itself with no delay waits for the next service, so one call cannot spin.
TEST(TimerService, TimersStartedByACallbackWaitForTheNextService) {
    platform::ManualClock clock;
    platform::TimerService timers;
    int runs = 0;
    // A named std::function, so the lambda can refer to itself by reference and start itself
    // again.
    std::function<void()> again = [&] {
        ++runs;
        timers.start(0, again);
    };
    timers.start(0, again);
    EXPECT_EQ(timers.service(), 1u);
    EXPECT_EQ(timers.service(), 1u);
    EXPECT_EQ(runs, 2);
    // The second run has started a third timer that is already due; clear drops it, so the last
    // service finds nothing.
    timers.clear();
    EXPECT_EQ(timers.service(), 0u);
}
