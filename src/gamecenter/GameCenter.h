#pragma once
// Game Center over the default context of the game's own native extension, which SkidLoopLib has opened:
// the "GC_" functions go out on it, and the Game Center codes among its status reports come back as the
// signals below. One bridge per process, so everything is static. Without that context it stays disabled
// and does nothing.
#include "gamecenter/GCAchievement.h"
#include "gamecenter/GCLeaderboard.h"
#include "gamecenter/GCLocalPlayer.h"
#include "gamecenter/GCPlayer.h"
#include "platform/native/ExtensionContext.h"
#include "utils/Signal.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class GameCenter {
public:
    GameCenter() = delete;

    static inline Signal<> localPlayerAuthenticated;
    static inline Signal<> localPlayerNotAuthenticated;
    static inline Signal<std::vector<GCPlayer>> localPlayerFriendsLoadComplete;
    static inline Signal<> localPlayerFriendsLoadFailed;
    static inline Signal<GCLeaderboard> leaderboardLoadComplete;
    static inline Signal<> leaderboardLoadFailed;
    static inline Signal<GCLeaderboard> localPlayerScoreLoadComplete;
    static inline Signal<> localPlayerScoreLoadFailed;
    static inline Signal<> localPlayerScoreReported;
    static inline Signal<> localPlayerScoreReportFailed;
    static inline Signal<> localPlayerAchievementReported;
    static inline Signal<> localPlayerAchievementReportFailed;
    static inline Signal<std::vector<GCAchievement>> achievementsLoadComplete;
    static inline Signal<> achievementsLoadFailed;
    static inline Signal<> gameCenterViewRemoved;

    // An authentication was asked for and its result has not come yet.
    static inline bool isAuthenticating = false;
    // init() has taken the extension bridge's context (whether or not there was one).
    static inline bool initialised = false;

    // Needs SkidLoopLib made first; only the first call after start or dispose() does anything.
    static void init();
    // Asked of the native side once; false while disabled.
    static bool isSupported();
    static void authenticateLocalPlayer();
    // The last authentication result; false before any.
    static bool isAuthenticated();
    // Fetched once after each positive result; before any result, none.
    static std::optional<GCLocalPlayer> localPlayer();

    // These need a positive authentication result and a local player; otherwise they do nothing.
    static void reportScore(const std::string& CATEGORY, int VALUE);
    static void reportAchievement(const std::string& CATEGORY, double VALUE, bool BANNER = false);
    // An empty CATEGORY or a TIME_SCOPE of -1 leaves that choice to the screen.
    static void showStandardLeaderboard(const std::string& CATEGORY = "", int TIME_SCOPE = -1);
    static void showStandardAchievements();
    static void getLocalPlayerFriends();
    static void getLocalPlayerScore(const std::string& CATEGORY, int PLAYER_SCOPE = 0, int TIME_SCOPE = 2);
    static void getLeaderboard(const std::string& CATEGORY, int PLAYER_SCOPE = 0, int TIME_SCOPE = 2,
                               int RANGE_START = 1, int RANGE_LENGTH = 25);
    static void getAchievements();

    // Stops listening, drops the context and every listener of the signals; init() may run again.
    static void dispose();
    // Test hook: dispose() and every stored answer forgotten.
    static void reset();

private:
    static platform::native::NativeValue call(const std::string& FUNCTION,
                                              const platform::native::NativeList& ARGUMENTS = {});
    // A positive result has come and the local player is there.
    static bool authenticated();
    static void authenticationResult(bool POSITIVE);
    static void onStatus(const platform::native::StatusEvent& EVENT);

    static inline std::shared_ptr<platform::native::ExtensionContext> _context;
    static inline bool _enabled = false;
    static inline bool _supportAsked = false;
    static inline bool _supported = false;
    static inline bool _resultCame = false;
    static inline bool _resultPositive = false;
    static inline bool _localPlayerFetched = false;
    static inline std::optional<GCLocalPlayer> _localPlayer;
};
