#pragma once
#include "platform/net/ReachabilityMonitor.h"

#include <memory>
#include <string>

namespace platform::net {

// Makes reachability monitors; found in the platform's net slot:
//   platform.net.fill<net::Reachability>(std::make_unique<net::DesktopReachability>());
class Reachability {
public:
    Reachability() = default;
    virtual ~Reachability() = default;
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    virtual std::unique_ptr<ReachabilityMonitor> createMonitor(const std::string& URL) = 0;
};

// The piece in the current platform's net slot, or null.
Reachability* currentReachability();

} // namespace platform::net
