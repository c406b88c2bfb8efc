#pragma once
#include "utils/Signal.h"

namespace platform::net {

// Watches whether one web address can be reached and reports changes on the game thread.
class ReachabilityMonitor {
public:
    ReachabilityMonitor() = default;
    virtual ~ReachabilityMonitor() = default;
    ReachabilityMonitor(const ReachabilityMonitor&) = delete;
    ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

    virtual void start() = 0;
    virtual void stop() = 0;
    // The availability as last probed; true before the first probe.
    virtual bool available() const = 0;

    // A report: read available() for the news.
    Signal<> signalStatus;
};

} // namespace platform::net
