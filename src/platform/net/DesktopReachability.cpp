/*
 * Fills the net slot with a factory whose monitors do nothing on start or stop and report every
 * address as available.
 */
#include "platform/net/DesktopReachability.h"

#include "platform/Platform.h"

namespace platform::net {

namespace {
class SilentMonitor : public ReachabilityMonitor {
public:
    void start() override {}
    void stop() override {}
    bool available() const override { return true; }
};
} // namespace

DesktopReachability& DesktopReachability::install(Platform& PLATFORM) {
    auto reachability = std::make_unique<DesktopReachability>();
    // The reference is taken before the move, because the local pointer cannot be used to reach
    // the object afterwards.
    DesktopReachability& installed = *reachability;
    PLATFORM.net.fill<Reachability>(std::move(reachability));
    return installed;
}

std::unique_ptr<ReachabilityMonitor> DesktopReachability::createMonitor(const std::string& /*URL*/) {
    return std::make_unique<SilentMonitor>();
}

} // namespace platform::net
