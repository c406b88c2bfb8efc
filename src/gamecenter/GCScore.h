#pragma once
#include "gamecenter/GCPlayer.h"
#include "platform/native/NativeValue.h"

#include <cstdint>
#include <optional>
#include <string>

// One score on a Game Center leaderboard.
class GCScore {
public:
    std::string category;
    std::int32_t value = 0;
    std::string formattedValue;
    // When it was made, in milliseconds since 1970-01-01 UTC (the game's form of a date).
    double date = 0;
    std::optional<GCPlayer> player;
    std::int32_t rank = 0;

    // None when the value is not a well-formed record.
    static std::optional<GCScore> fromValue(const platform::native::NativeValue& VALUE);
    bool operator==(const GCScore&) const = default;
};
