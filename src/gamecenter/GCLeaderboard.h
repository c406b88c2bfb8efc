#pragma once
#include "gamecenter/GCScore.h"
#include "platform/native/NativeValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A loaded range of a Game Center leaderboard, with the local player's own score when there is one.
class GCLeaderboard {
public:
    // GCLeaderboardTimeScope and GCLeaderboardPlayerScope values.
    std::int32_t timeScope = 0;
    std::int32_t playerScope = 0;
    std::string category;
    std::string title;
    std::int32_t rangeStart = 0;
    std::int32_t rangeLength = 0;
    std::vector<GCScore> scores;
    std::optional<GCScore> localPlayerScore;
    std::int32_t rangeMax = 0;

    // None when the value is not a well-formed record.
    static std::optional<GCLeaderboard> fromValue(const platform::native::NativeValue& VALUE);
    bool operator==(const GCLeaderboard&) const = default;
};
