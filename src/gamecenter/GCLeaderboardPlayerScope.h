#pragma once

// Whose scores a leaderboard load takes.
class GCLeaderboardPlayerScope {
public:
    static constexpr int global = 0;
    static constexpr int friends = 1;
};
