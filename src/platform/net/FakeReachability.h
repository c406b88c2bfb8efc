#pragma once
#include "platform/net/Reachability.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::net {

// Monitors for tests: report(AVAILABLE) reaches every started monitor through the main-thread queue.
class FakeReachability : public Reachability {
public:
    FakeReachability();
    ~FakeReachability() override;

    std::unique_ptr<ReachabilityMonitor> createMonitor(const std::string& URL) override;

    void report(bool AVAILABLE);
    // The addresses monitors were made for, in order.
    const std::vector<std::string>& urls() const { return _urls; }

private:
    struct Shared;
    class Monitor;
    std::shared_ptr<Shared> _shared;
    std::vector<std::string> _urls;
};

} // namespace platform::net
