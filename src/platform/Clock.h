#pragma once
// The game's one monotonic clock: milliseconds since the application started. Tests and the fake runtime
// replace its source with a virtual clock.
#include <cstdint>
#include <functional>

namespace platform {

class Clock {
public:
    // Returns milliseconds on any monotonic scale; the clock counts from the source's first reading.
    using Source = std::function<double()>;

    // Milliseconds since start, with fractions.
    static double nowMs();
    // Whole milliseconds since start (the log's stamp).
    static std::int64_t getTimer();
    // An empty source puts the real steady clock back.
    static void setSource(Source SOURCE);
    // Test hook: the real clock, started anew.
    static void reset();
};

// A virtual clock for tests: installed while it lives, starts at 0, moves only when told.
class ManualClock {
public:
    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(double MS) { _now += MS; }
    void set(double MS) { _now = MS; }
    double now() const { return _now; }

private:
    double _now = 0;
};

} // namespace platform
