/*
 * The factory and its monitors share one list of started monitors, which a report walks when the
 * main-thread queue runs it. The monitors co-own the list, so they can outlive the factory.
 */
#include "platform/net/FakeReachability.h"

#include "platform/MainThreadQueue.h"

#include <algorithm>

namespace platform::net {

struct FakeReachability::Shared {
    std::vector<Monitor*> started;
};

class FakeReachability::Monitor : public ReachabilityMonitor {
public:
    explicit Monitor(std::shared_ptr<Shared> SHARED) : _shared(std::move(SHARED)) {}
    // Leaving the list on destruction keeps its raw pointers from dangling.
    ~Monitor() override { stop(); }
    void start() override {
        // A second start must not add a second entry, or one report would be delivered twice.
        if (std::find(_shared->started.begin(), _shared->started.end(), this) == _shared->started.end())
            _shared->started.push_back(this);
    }
    void stop() override { std::erase(_shared->started, this); }
    bool available() const override { return _available; }

    void deliver(bool AVAILABLE) {
        // Set before the dispatch, since listeners read available() for the news.
        _available = AVAILABLE;
        signalStatus.dispatch();
    }

private:
    std::shared_ptr<Shared> _shared;
    bool _available = true;
};

FakeReachability::FakeReachability() : _shared(std::make_shared<Shared>()) {}

FakeReachability::~FakeReachability() = default;

std::unique_ptr<ReachabilityMonitor> FakeReachability::createMonitor(const std::string& URL) {
    _urls.push_back(URL);
    return std::make_unique<Monitor>(_shared);
}

void FakeReachability::report(bool AVAILABLE) {
    std::weak_ptr<Shared> shared = _shared;
    MainThreadQueue::instance().post([shared, AVAILABLE] {
        // The lock keeps the list alive during the walk even if a listener destroys its owners.
        // The walk uses a copy because listeners may start or stop monitors; one started meanwhile
        // misses this report.
        auto alive = shared.lock();
        if (!alive) return;
        // A monitor stopped by an earlier listener hears nothing more.
        for (Monitor* monitor : std::vector<Monitor*>(alive->started))
            if (std::find(alive->started.begin(), alive->started.end(), monitor) != alive->started.end())
                monitor->deliver(AVAILABLE);
    });
}

} // namespace platform::net
