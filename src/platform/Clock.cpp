#include "platform/Clock.h"

#include <chrono>
#include <mutex>

namespace platform {

namespace {

double steadyMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct ClockState {
    std::mutex mutex;
    Clock::Source source;
    double origin = steadyMs();
};

ClockState& state() {
    static ClockState s;
    return s;
}

// "Since start" means since the program started, not since the first reading: the first log line may come
// long after the process began.
[[maybe_unused]] const bool started = (state(), true);

} // namespace

double Clock::nowMs() {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    return (s.source ? s.source() : steadyMs()) - s.origin;
}

std::int64_t Clock::getTimer() {
    // Sums of frame times (1000/60 each) land a hair below a whole millisecond; that hair is no time.
    return static_cast<std::int64_t>(nowMs() + 1e-6);
}

void Clock::setSource(Source SOURCE) {
    ClockState& s = state();
    std::lock_guard lock(s.mutex);
    s.source = std::move(SOURCE);
    s.origin = s.source ? s.source() : steadyMs();
}

void Clock::reset() {
    setSource(nullptr);
}

ManualClock::ManualClock() {
    Clock::setSource([this] { return _now; });
}
ManualClock::~ManualClock() {
    Clock::reset();
}

} // namespace platform
