/*
 * Keeps the internet flag up to date from the platform's reachability monitor; without a monitor
 * the flag stays true.
 */
#include "model/dataservice/skidlooplib/SLLib.h"

#include "platform/net/Reachability.h"

std::string SLLib::REACHABILITY_URL = "https://www.google.com/";

SLLib::SLLib() {
    if (platform::net::Reachability* reachability = platform::net::currentReachability())
        _reachability = reachability->createMonitor(REACHABILITY_URL);
    if (!_reachability) return;
    // Connected before start(), so the first report is not missed.
    _reachability->signalStatus.add(this, &SLLib::onReachability);
    _reachability->start();
}

SLLib::~SLLib() {
    if (!_reachability) return;
    // Disconnected before stop(), so stopping cannot call back into this object.
    _reachability->signalStatus.remove(this, &SLLib::onReachability);
    _reachability->stop();
}

void SLLib::onReachability() {
    _isInternet = _reachability->available();
}
