/*
 * Passes the game's requests to the native bridge and turns its sign-in reports into
 * signalAuthenticated. Two flags steer this: _enabled gates the requests, and _authenticating
 * marks an attempt under way, during which authenticated() is false and achievements are dropped.
 * authenticate() sets the second flag, and the completed or failed report clears it and
 * dispatches. destroy() releases the bridge, so the methods check the pointer as well as the flag.
 */
#include "model/dataservice/gamecenter/GoogleGameLib.h"

#include "debug.h"
#include "googlegame/GoogleGame.h"
#include "model/Model.h"

namespace {

// Only the ASCII letters a to z change: "crash_0" becomes "CRASH_0". The keys of
// Model::ACHIEVEMENTS have to be in upper case to be found this way.
std::string upperCase(std::string TEXT) {
    for (char& c : TEXT)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return TEXT;
}

} // namespace

GoogleGameLib::GoogleGameLib() : _bridge(std::make_unique<GoogleGame>()) {
    if (!_bridge->isSupported()) _enabled = false;
    // Disabled from the start means disabled for good: no report is ever listened to.
    if (!_enabled) return;
    // The listeners go in before init(), so a report made during it is already heard.
    _bridge->addEventListener(GoogleGameEvent::SIGN_IN_COMPLETED, {this, &GoogleGameLib::onSignInCompleted});
    _bridge->addEventListener(GoogleGameEvent::SIGN_IN_FAILED, {this, &GoogleGameLib::onSignInFailed});
    _bridge->addEventListener(GoogleGameEvent::LEADERBOARD_RANK, {this, &GoogleGameLib::onLeaderboardRank});
    _bridge->init();
}

GoogleGameLib::~GoogleGameLib() {
    destroy();
}

void GoogleGameLib::destroy() {
    if (_bridge) {
        // The listeners hold a raw pointer to this object, so they go before the bridge does. A
        // second call finds no bridge and only clears the signal again.
        _bridge->removeEventListener(GoogleGameEvent::SIGN_IN_COMPLETED,
                                     {this, &GoogleGameLib::onSignInCompleted});
        _bridge->removeEventListener(GoogleGameEvent::SIGN_IN_FAILED, {this, &GoogleGameLib::onSignInFailed});
        _bridge->removeEventListener(GoogleGameEvent::LEADERBOARD_RANK,
                                     {this, &GoogleGameLib::onLeaderboardRank});
        _bridge.reset();
    }
    GameLib::destroy();
}

bool GoogleGameLib::authenticated() const {
    if (!_enabled || _authenticating || !_bridge) return false;
    return _bridge->isSignedIn();
}

void GoogleGameLib::authenticate(bool /*FORCE*/, Signal<>::Listener CALLBACK) {
    if (CALLBACK) signalAuthenticated.addOnce(std::move(CALLBACK));
    // The callback waits for the attempt under way.
    if (_authenticating) return;
    if (!_enabled || !_bridge) {
        signalAuthenticated.dispatch();
        return;
    }
    // Set before signIn(): a report arriving inside that call clears the flag, and setting it
    // afterwards would leave the attempt open for good.
    _authenticating = true;
    _bridge->signIn();
}

void GoogleGameLib::showLeaderboards(const std::optional<std::string>& /*LEADERBOARD*/) {
    if (_enabled && _bridge) _bridge->showLeaderboard();
}

void GoogleGameLib::getLeaderboardRank(const std::optional<std::string>& LEADERBOARD) {
    debug("getLeaderboardRank");
    if (_enabled && _bridge) _bridge->getLeaderboardRank(LEADERBOARD);
}

void GoogleGameLib::addScore(const std::string& LEADERBOARD, double TIME) {
    if (_enabled && _bridge) _bridge->addScore(LEADERBOARD, TIME);
}

void GoogleGameLib::showAchievements() {
    if (_enabled && _bridge) _bridge->showAchievements();
}

void GoogleGameLib::setAchievement(const std::string& ID, int VAL) {
    if (!_enabled || !_bridge) return;
    auto entry = Model::ACHIEVEMENTS.find(upperCase(ID));
    if (entry == Model::ACHIEVEMENTS.end()) return;
    // Not kept for later: the sign-in may still fail.
    if (_authenticating) return;
    _bridge->setAchievement(entry->second, VAL);
}

void GoogleGameLib::onSignInCompleted(const GoogleGameEvent& /*EVENT*/) {
    // Both flags are settled before the dispatch, because listeners read enabled() and
    // authenticated() from inside it.
    _enabled = true;
    _authenticating = false;
    signalAuthenticated.dispatch();
}

void GoogleGameLib::onSignInFailed(const GoogleGameEvent& EVENT) {
    // "true": the service stays usable after the failure.
    _enabled = EVENT.data == "true";
    _authenticating = false;
    signalAuthenticated.dispatch();
}

void GoogleGameLib::onLeaderboardRank(const GoogleGameEvent& /*EVENT*/) {
    // Heard, but no screen shows the rank.
}
