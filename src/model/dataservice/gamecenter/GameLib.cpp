/*
 * Accepts the games service's requests and drops them; only the configuration's switch and the
 * listener list have an effect here.
 */
#include "model/dataservice/gamecenter/GameLib.h"

#include "model/Model.h"

GameLib::GameLib() : _enabled(Model::ENABLE_GAME_SERVICE) {}

GameLib::~GameLib() = default;

void GameLib::authenticate(bool /*FORCE*/, Signal<>::Listener /*CALLBACK*/) {}

void GameLib::showLeaderboards(const std::optional<std::string>& /*LEADERBOARD*/) {}

void GameLib::getLeaderboardRank(const std::optional<std::string>& /*LEADERBOARD*/) {}

void GameLib::addScore(const std::string& /*LEADERBOARD*/, double /*TIME*/) {}

void GameLib::showAchievements() {}

void GameLib::setAchievement(const std::string& /*ID*/, int /*VAL*/) {}

void GameLib::destroy() {
    // One-time callbacks still waiting are dropped too, without being run.
    signalAuthenticated.removeAll();
}
