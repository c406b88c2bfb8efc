/*
 * Sends Game Center requests through call() and turns the status reports that answer them into
 * signals. A request returns at once; for loads, the later report carries a key with which
 * onStatus() fetches the stored result and parses it before dispatching. init() must have found a
 * context first, and most requests also wait for a positive authentication result and a readable
 * local player. The authentication state is static and shared by the requests and the status
 * handler.
 */
#include "gamecenter/GameCenter.h"

#include "debug.h"
#include "platform/Platform.h"
#include "skidlooplib/SkidLoopLib.h"

using platform::native::NativeList;
using platform::native::NativeValue;

void GameCenter::init() {
    // Returns before initialised is set, so init() can be tried again once SkidLoopLib exists. A
    // missing context, by contrast, counts as done, and later calls do nothing until dispose().
    if (!SkidLoopLib::instance) {
        trace("Instantiate SkidLoopLib first!");
        return;
    }
    if (initialised) return;
    initialised = true;
    _context = SkidLoopLib::instance->extensionContext();
    _enabled = _context != nullptr;
    if (_enabled) _context->signalStatus.add(&GameCenter::onStatus);
}

// Only this class's share of the context is released, and the context itself is not closed, since
// SkidLoopLib opened it. The stored authentication and support answers survive; reset() clears
// those as well.
void GameCenter::dispose() {
    if (_context) {
        _context->signalStatus.remove(&GameCenter::onStatus);
        _context.reset();
    }
    _enabled = false;
    // Only signals without a payload fit this pointer type, so the four that carry data are
    // cleared one by one below. A new signal has to be added to one of the two groups.
    for (Signal<>* signal :
         {&localPlayerAuthenticated, &localPlayerNotAuthenticated, &localPlayerFriendsLoadFailed,
          &leaderboardLoadFailed, &localPlayerScoreLoadFailed, &localPlayerScoreReported,
          &localPlayerScoreReportFailed, &localPlayerAchievementReported, &localPlayerAchievementReportFailed,
          &achievementsLoadFailed, &gameCenterViewRemoved})
        signal->removeAll();
    localPlayerFriendsLoadComplete.removeAll();
    leaderboardLoadComplete.removeAll();
    localPlayerScoreLoadComplete.removeAll();
    achievementsLoadComplete.removeAll();
    initialised = false;
}

void GameCenter::reset() {
    dispose();
    isAuthenticating = false;
    _supportAsked = false;
    _supported = false;
    _resultCame = false;
    _resultPositive = false;
    _localPlayerFetched = false;
    _localPlayer.reset();
}

// Gives a null value when disabled or when the host throws. The list and record parsers reject
// null, so a failed fetch in onStatus() ends in the matching failure signal.
NativeValue GameCenter::call(const std::string& FUNCTION, const NativeList& ARGUMENTS) {
    if (!_enabled || !_context) return {};
    try {
        return _context->call(FUNCTION, ARGUMENTS);
    } catch (...) {
        // A host must not throw; should one do so, the call simply gave no answer.
        return {};
    }
}

bool GameCenter::isSupported() {
    if (!_enabled) return false;
    if (!_supportAsked) {
        // Set before asking, so a call that gives no answer is remembered as unsupported and not
        // repeated.
        _supportAsked = true;
        _supported = call("GC_isSupported").asBool(false);
    }
    return _supported;
}

void GameCenter::authenticateLocalPlayer() {
    if (!isSupported()) return;
    // Set before the call, so that a result reported while the call is still running can clear it
    // again.
    isAuthenticating = true;
    call("GC_authenticateLocalPlayer");
}

bool GameCenter::isAuthenticated() {
    return _resultCame && _resultPositive;
}

std::optional<GCLocalPlayer> GameCenter::localPlayer() {
    if (!_resultCame) return std::nullopt;
    if (_resultPositive && !_localPlayerFetched) {
        // Marked as fetched even if the record turns out malformed. The player is then none, and
        // the native side is not asked again until the next positive result.
        _localPlayerFetched = true;
        _localPlayer = GCLocalPlayer::fromValue(call("GC_getLocalPlayer"));
    }
    // After a negative result the record fetched last stays.
    return _localPlayer;
}

bool GameCenter::authenticated() {
    // The first check after a positive result may itself call the native side, through
    // localPlayer(). The order matters: without a positive result that fetch is not attempted.
    return _enabled && isAuthenticated() && localPlayer().has_value();
}

void GameCenter::reportScore(const std::string& CATEGORY, int VALUE) {
    if (!authenticated()) return;
    call("GC_reportScore", {CATEGORY, VALUE});
}

void GameCenter::reportAchievement(const std::string& CATEGORY, double VALUE, bool BANNER) {
    if (!authenticated()) return;
    call("GC_reportAchievement", {CATEGORY, VALUE, BANNER});
}

void GameCenter::showStandardLeaderboard(const std::string& CATEGORY, int TIME_SCOPE) {
    if (!authenticated()) return;
    // Each combination of given choices has its own native function. An empty CATEGORY with
    // TIME_SCOPE 2, for instance, calls the WithTimescope one with just 2.
    const bool category = !CATEGORY.empty();
    const bool timeScope = TIME_SCOPE != -1;
    if (category && timeScope)
        call("GC_showStandardLeaderboardWithCategoryAndTimescope", {CATEGORY, TIME_SCOPE});
    else if (category)
        call("GC_showStandardLeaderboardWithCategory", {CATEGORY});
    else if (timeScope)
        call("GC_showStandardLeaderboardWithTimescope", {TIME_SCOPE});
    else
        call("GC_showStandardLeaderboard");
}

void GameCenter::showStandardAchievements() {
    if (!authenticated()) return;
    call("GC_showStandardAchievements");
}

void GameCenter::getLocalPlayerFriends() {
    if (!authenticated()) return;
    call("GC_getLocalPlayerFriends");
}

void GameCenter::getLocalPlayerScore(const std::string& CATEGORY, int PLAYER_SCOPE, int TIME_SCOPE) {
    if (!authenticated()) return;
    call("GC_getLocalPlayerScore", {CATEGORY, PLAYER_SCOPE, TIME_SCOPE});
}

void GameCenter::getLeaderboard(const std::string& CATEGORY, int PLAYER_SCOPE, int TIME_SCOPE,
                                int RANGE_START, int RANGE_LENGTH) {
    if (!authenticated()) return;
    call("GC_getLeaderboard", {CATEGORY, PLAYER_SCOPE, TIME_SCOPE, RANGE_START, RANGE_LENGTH});
}

void GameCenter::getAchievements() {
    if (!authenticated()) return;
    call("GC_getAchievements");
}

// All state is updated before the dispatch, so a listener that calls localPlayer() or sends a
// request already sees the new result. Clearing the fetched flag makes the next positive lookup
// read the player afresh, as another one may have signed in.
void GameCenter::authenticationResult(bool POSITIVE) {
    isAuthenticating = false;
    _resultCame = true;
    _resultPositive = POSITIVE;
    _localPlayerFetched = false;
    (POSITIVE ? localPlayerAuthenticated : localPlayerNotAuthenticated).dispatch();
}

// The context also carries reports that are not about Game Center, so an unknown code is passed
// over silently. The level matters only for the load-complete codes, where it is the key of the
// stored result.
void GameCenter::onStatus(const platform::native::StatusEvent& EVENT) {
    const std::string& code = EVENT.code;
    const std::string& key = EVENT.level;
    if (code == "LocalPlayerAuthenticated") {
        authenticationResult(true);
    } else if (code == "LocalPlayerNotAuthenticated") {
        authenticationResult(false);
    } else if (code == "NotAuthenticated") {
        // Reported as an uncaught error rather than a signal, and the stored authentication result
        // stays as it was.
        if (platform::Platform* p = platform::Platform::instance())
            p->runtime().reportUncaughtError("The local player is not authenticated on Game Kit.");
    } else if (code == "ScoreReported") {
        localPlayerScoreReported.dispatch();
    } else if (code == "ScoreNotReported") {
        localPlayerScoreReportFailed.dispatch();
    } else if (code == "AchievementReported") {
        localPlayerAchievementReported.dispatch();
    } else if (code == "AchievementNotReported") {
        localPlayerAchievementReportFailed.dispatch();
    } else if (code == "LoadFriendsComplete") {
        // A complete report does not yet mean success: if the stored players are missing or
        // malformed, listeners get the failure signal instead. The other load-complete branches
        // work the same way.
        if (auto players = GCPlayer::listFromValue(call("GC_getStoredPlayers", {key})))
            localPlayerFriendsLoadComplete.dispatch(*players);
        else
            localPlayerFriendsLoadFailed.dispatch();
    } else if (code == "LoadFriendsFailed") {
        localPlayerFriendsLoadFailed.dispatch();
    } else if (code == "LoadLocalPlayerScoreComplete") {
        if (auto board = GCLeaderboard::fromValue(call("GC_getStoredLocalPlayerScore", {key})))
            localPlayerScoreLoadComplete.dispatch(*board);
        else
            localPlayerScoreLoadFailed.dispatch();
    } else if (code == "LoadLocalPlayerScoreFailed") {
        localPlayerScoreLoadFailed.dispatch();
    } else if (code == "GameCenterViewRemoved") {
        gameCenterViewRemoved.dispatch();
    } else if (code == "LoadLeaderboardComplete") {
        if (auto board = GCLeaderboard::fromValue(call("GC_getStoredLeaderboard", {key})))
            leaderboardLoadComplete.dispatch(*board);
        else
            leaderboardLoadFailed.dispatch();
    } else if (code == "LoadLeaderboardFailed") {
        leaderboardLoadFailed.dispatch();
    } else if (code == "LoadAchievementsComplete") {
        if (auto achievements = GCAchievement::listFromValue(call("GC_getStoredAchievements", {key})))
            achievementsLoadComplete.dispatch(*achievements);
        else
            achievementsLoadFailed.dispatch();
    } else if (code == "LoadAchievementsFailed") {
        achievementsLoadFailed.dispatch();
    }
}
