#pragma once
// The games service as the game sees it: sign-in, scores, achievements by name and the service's own
// screens. This base does nothing and is never signed in; GoogleGameLib is the one used at run time.
#include "utils/Signal.h"

#include <optional>
#include <string>

class GameLib {
public:
    GameLib();
    virtual ~GameLib();
    GameLib(const GameLib&) = delete;
    GameLib& operator=(const GameLib&) = delete;

    // A sign-in attempt ended, or a sign-in was asked for while the service cannot be used. It carries no
    // result: listeners read enabled() and authenticated() afterwards.
    Signal<> signalAuthenticated;

    virtual bool enabled() const { return _enabled; }
    virtual bool authenticated() const { return false; }
    // CALLBACK runs once, at the next dispatch of signalAuthenticated. FORCE has no effect.
    virtual void authenticate(bool FORCE, Signal<>::Listener CALLBACK = {});
    // Opens the list of all leaderboards; LEADERBOARD is not passed on.
    virtual void showLeaderboards(const std::optional<std::string>& LEADERBOARD = std::nullopt);
    virtual void getLeaderboardRank(const std::optional<std::string>& LEADERBOARD);
    // A score in whole milliseconds, smaller being better.
    virtual void addScore(const std::string& LEADERBOARD, double TIME);
    virtual void showAchievements();
    // ID is the achievement's name in the configuration ("CRASH_0"), in any case.
    virtual void setAchievement(const std::string& ID, int VAL = -1);
    virtual void destroy();

protected:
    // The service may be used; starts as the configuration says.
    bool _enabled;
};
