/*
 * Reads one player or a list of them from native values, where a single malformed player rejects
 * the whole list.
 */
#include "gamecenter/GCPlayer.h"

#include "gamecenter/GCRecordValue.h"

std::optional<GCPlayer> GCPlayer::fromValue(const platform::native::NativeValue& VALUE) {
    GCRecordValue record(VALUE);
    GCPlayer player{record.text("id"), record.text("alias"), record.boolean("isFriend")};
    // A missing isFriend reads as false and passes; a text or number in its place does not.
    if (!record.ok()) return std::nullopt;
    return player;
}

std::optional<std::vector<GCPlayer>> GCPlayer::listFromValue(const platform::native::NativeValue& VALUE) {
    if (!VALUE.isList()) return std::nullopt;
    std::vector<GCPlayer> players;
    for (const platform::native::NativeValue& item : VALUE.asList()) {
        std::optional<GCPlayer> player = fromValue(item);
        if (!player) return std::nullopt;
        players.push_back(*player);
    }
    return players;
}
