#pragma once
// One-shot wall-clock timers on the platform clock. The runtime calls service() from its pump, also while the
// frame pump is stopped (inactive or paused), so these keep running when the game's frame count does not.
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace platform {

class TimerService {
public:
    using TimerId = std::uint64_t; // 0 is never a timer
    using Callback = std::function<void()>;

    // The service the runtime pumps.
    static TimerService& instance();

    // Fires CALLBACK once, from a later service(), when DELAY_MS have passed. It never fires inside this
    // call, not even for a delay of 0; negative and NaN delays count as 0.
    TimerId start(double DELAY_MS, Callback CALLBACK);
    // Returns whether a pending timer was stopped.
    bool cancel(TimerId ID);
    bool isPending(TimerId ID) const;
    // Fires every timer due now, earliest first (equal times in start order). Timers started by a callback
    // wait for the next call even when already due, so a zero-delay restart cannot spin forever.
    // Returns how many fired.
    std::size_t service();
    // When the next timer is due (platform clock ms), for a runtime that sleeps between events.
    std::optional<double> nextDueMs() const;
    std::size_t pendingCount() const { return _timers.size(); }
    // Drops every timer without firing it (test hook, shutdown).
    void clear() { _timers.clear(); }

private:
    // Ordered by (due, start order).
    std::map<std::pair<double, TimerId>, Callback> _timers;
    std::map<TimerId, double> _dueById;
    TimerId _nextId = 1;
};

} // namespace platform
