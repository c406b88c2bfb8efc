#pragma once

// Which period's scores a leaderboard load or screen shows.
class GCLeaderboardTimeScope {
public:
    static constexpr int today = 0;
    static constexpr int week = 1;
    static constexpr int allTime = 2;
};
