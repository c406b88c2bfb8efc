#pragma once
#include "platform/net/Reachability.h"

namespace platform {
class Platform;
}

namespace platform::net {

// The desktop build probes nothing: its monitors never report, so the game keeps its "reachable until told"
// default and makes no request to a third-party address.
class DesktopReachability : public Reachability {
public:
    // Puts the desktop reachability into the platform's net slot, where game code finds it.
    static DesktopReachability& install(Platform& PLATFORM);

    std::unique_ptr<ReachabilityMonitor> createMonitor(const std::string& URL) override;
};

} // namespace platform::net
