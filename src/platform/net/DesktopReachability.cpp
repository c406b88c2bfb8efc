#include "platform/net/DesktopReachability.h"

namespace platform::net {

namespace {
class SilentMonitor : public ReachabilityMonitor {
public:
    void start() override {}
    void stop() override {}
    bool available() const override { return true; }
};
} // namespace

std::unique_ptr<ReachabilityMonitor> DesktopReachability::createMonitor(const std::string& /*URL*/) {
    return std::make_unique<SilentMonitor>();
}

} // namespace platform::net
