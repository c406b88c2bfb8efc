/*
 * Bridges the game to a Google games extension: requests go out through call(), and status reports
 * come back through onStatus() as events for listeners registered by type. The first object made
 * claims the static instance and opens the shared context; its destructor closes it. Requests do
 * nothing unless the constructor found a supported processor and got a context.
 */
#include "googlegame/GoogleGame.h"

#include "debug.h"
#include "platform/Platform.h"
#include "platform/native/ExtensionHost.h"

using platform::native::NativeList;
using platform::native::NativeValue;

bool GoogleGame::DEBUG = false;
GoogleGame* GoogleGame::instance = nullptr;
std::shared_ptr<platform::native::ExtensionContext> GoogleGame::_context;

namespace {

// ASCII only: the levels are protocol words, and other bytes must pass unchanged whatever the locale.
std::string lowerCase(std::string TEXT) {
    for (char& c : TEXT)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return TEXT;
}

} // namespace

GoogleGame::GoogleGame() {
    trace("GoogleGame: starting");
    // A second object stops here, leaving the instance and the shared context to the first.
    if (instance) {
        trace("GoogleGame: already instantiated, this one stays unsupported");
        return;
    }
    instance = this;
    platform::Platform* p = platform::Platform::instance();
    // Without a platform the processor is unknown, which counts as unsupported.
    _supported = p && p->runtime().deviceInfo().cpuArchitecture != "x86";
    if (!_supported) {
        trace("GoogleGame: not supported on this processor");
        return;
    }
    platform::native::ExtensionHost* host = platform::native::currentExtensionHost();
    platform::native::ExtensionHost::Created created;
    // With no host, created stays empty and ends in the same branch as a context that could not be
    // made.
    if (host) created = host->createContext(EXTENSION_ID, CONTEXT_TYPE);
    _context = created.context;
    if (!_context) {
        _supported = false;
        trace(created.error.empty() ? "GoogleGame: no context" : "GoogleGame Error: " + created.error);
        return;
    }
    _context->signalStatus.add(this, &GoogleGame::onStatus);
    trace("GoogleGame: context ready");
}

GoogleGame::~GoogleGame() {
    _listeners.clear();
    // Only the object that claimed the instance may close the context; another one going away must
    // not cut it off.
    if (instance != this) return;
    if (_context) {
        // Unsubscribed before disposal, so a report sent while the context closes cannot reach
        // this half-destroyed object.
        _context->signalStatus.remove(this, &GoogleGame::onStatus);
        _context->dispose();
        _context.reset();
    }
    // Nothing may reach a bridge that is gone.
    instance = nullptr;
}

void GoogleGame::addEventListener(const std::string& TYPE, Listener LISTENER) {
    _listeners[TYPE].add(std::move(LISTENER));
}

void GoogleGame::removeEventListener(const std::string& TYPE, Listener LISTENER) {
    auto it = _listeners.find(TYPE);
    // Looked up with find, since indexing would add an empty entry for a type nobody listens to.
    if (it != _listeners.end()) it->second.remove(std::move(LISTENER));
}

bool GoogleGame::hasEventListener(const std::string& TYPE) const {
    auto it = _listeners.find(TYPE);
    return it != _listeners.end() && it->second.numListeners() > 0;
}

void GoogleGame::dispatchEvent(const GoogleGameEvent& EVENT) {
    auto it = _listeners.find(EVENT.type);
    if (it != _listeners.end()) it->second.dispatch(EVENT);
}

NativeValue GoogleGame::call(const std::string& FUNCTION, const NativeList& ARGUMENTS) {
    // Traced before the context check, so the log also shows calls that go nowhere.
    if (DEBUG) trace("GoogleGame." + FUNCTION + NativeValue(ARGUMENTS).toString());
    if (!_context) return {};
    try {
        return _context->call(FUNCTION, ARGUMENTS);
    } catch (...) {
        // A host must not throw; should one do so, the call simply gave no answer.
        return {};
    }
}

void GoogleGame::init() {
    if (!_supported) return;
    call("init");
}

bool GoogleGame::isSignedIn() {
    if (!_supported) return false;
    // No answer, or one that is not a Boolean, reads as not signed in.
    return call("gameIsSignedIn").asBool(false);
}

void GoogleGame::setAchievement(const std::optional<std::string>& ID, int VAL) {
    // An achievement without an ID is dropped here, since there is nothing to name to the native
    // side.
    if (!_supported || !ID) return;
    call("gameSetAchievement", {*ID, VAL});
}

void GoogleGame::showAchievements() {
    if (!_supported) return;
    call("gameShowAchievements");
}

void GoogleGame::signIn() {
    if (!_supported) return;
    call("gameSignIn");
}

void GoogleGame::addScore(const std::string& LEADERBOARD, double TIME) {
    if (!_supported) return;
    call("gameAddScore", {LEADERBOARD, TIME});
}

void GoogleGame::showLeaderboard() {
    if (!_supported) return;
    call("gameShowLeaderboard");
}

void GoogleGame::getLeaderboardRank(const std::optional<std::string>& LEADERBOARD) {
    if (!_supported || !LEADERBOARD) return;
    call("gameGetLeaderboardRank", {*LEADERBOARD});
}

// The code is matched exactly, while the level is passed on in lower case, so "RANK_A" reaches
// listeners as "rank_a". The trace shows it as received. Completed sign-ins carry no level, and
// other codes are ignored.
void GoogleGame::onStatus(const platform::native::StatusEvent& EVENT) {
    if (DEBUG) trace("GoogleGame.onStatus: " + EVENT.code + " " + EVENT.level);
    const std::string level = lowerCase(EVENT.level);
    if (EVENT.code == "signInCompleted") {
        dispatchEvent(GoogleGameEvent(GoogleGameEvent::SIGN_IN_COMPLETED));
    } else if (EVENT.code == "signInFailed") {
        dispatchEvent(GoogleGameEvent(GoogleGameEvent::SIGN_IN_FAILED, level));
    } else if (EVENT.code == "leaderboardRank") {
        dispatchEvent(GoogleGameEvent(GoogleGameEvent::LEADERBOARD_RANK, level));
    }
}
