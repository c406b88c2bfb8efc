/*
 * Keeps one-shot timers in a map ordered by due time and id, with a second map from id to due time
 * so that cancel() can rebuild the key. start() fills both maps, and service() removes a timer
 * from both before running its callback.
 */
#include "platform/TimerService.h"

#include "platform/Clock.h"

#include <cmath>

namespace platform {

TimerService& TimerService::instance() {
    static TimerService service;
    return service;
}

TimerService::TimerId TimerService::start(double DELAY_MS, Callback CALLBACK) {
    // Written as a negation so that NaN also becomes 0; a NaN key would break the map's ordering.
    if (!(DELAY_MS > 0)) DELAY_MS = 0;
    TimerId id = _nextId++;
    double due = Clock::nowMs() + DELAY_MS;
    _timers.emplace(std::make_pair(due, id), std::move(CALLBACK));
    _dueById.emplace(id, due);
    return id;
}

bool TimerService::cancel(TimerId ID) {
    auto it = _dueById.find(ID);
    if (it == _dueById.end()) return false;
    _timers.erase(std::make_pair(it->second, ID));
    _dueById.erase(it);
    return true;
}

bool TimerService::isPending(TimerId ID) const {
    return _dueById.count(ID) != 0;
}

std::size_t TimerService::service() {
    double now = Clock::nowMs();
    TimerId firstLate = _nextId;
    std::size_t fired = 0;
    for (;;) {
        // Each round searches from the beginning because the last callback may have started or
        // cancelled timers. With firstLate at 5, a timer started meanwhile has id 5 or more and is
        // passed over.
        auto it = _timers.begin();
        // Timers started during this call are skipped; the map stays ordered, so look past them.
        while (it != _timers.end() && it->first.first <= now && it->first.second >= firstLate)
            ++it;
        if (it == _timers.end() || it->first.first > now) break;
        // The callback is moved out because its map entry is erased before it runs.
        Callback callback = std::move(it->second);
        _dueById.erase(it->first.second);
        _timers.erase(it);
        ++fired;
        if (callback) callback();
    }
    return fired;
}

std::optional<double> TimerService::nextDueMs() const {
    if (_timers.empty()) return std::nullopt;
    return _timers.begin()->first.first;
}

} // namespace platform
