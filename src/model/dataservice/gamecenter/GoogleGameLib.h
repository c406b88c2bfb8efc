#pragma once
// The games service through Google Play games services, over the native bridge GoogleGame. Unusable (no
// extension, an "x86" processor, the configuration's switch off) it stays disabled for the whole process and
// answers sign-ins at once, so callers never wait.
#include "model/dataservice/gamecenter/GameLib.h"

#include <memory>

class GoogleGame;
class GoogleGameEvent;

class GoogleGameLib : public GameLib {
public:
    GoogleGameLib();
    ~GoogleGameLib() override;

    // False while disabled or signing in; otherwise asks the service each time.
    bool authenticated() const override;
    void authenticate(bool FORCE, Signal<>::Listener CALLBACK = {}) override;
    void showLeaderboards(const std::optional<std::string>& LEADERBOARD = std::nullopt) override;
    void getLeaderboardRank(const std::optional<std::string>& LEADERBOARD) override;
    void addScore(const std::string& LEADERBOARD, double TIME) override;
    void showAchievements() override;
    // Names the configuration does not map, and reports made while signing in, are dropped.
    void setAchievement(const std::string& ID, int VAL = -1) override;
    void destroy() override;

private:
    void onSignInCompleted(const GoogleGameEvent& EVENT);
    void onSignInFailed(const GoogleGameEvent& EVENT);
    void onLeaderboardRank(const GoogleGameEvent& EVENT);

    std::unique_ptr<GoogleGame> _bridge;
    bool _authenticating = false;
};
