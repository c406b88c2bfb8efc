/*
 * Reads the signed-in player from a native record, giving none if either field has the wrong kind.
 */
#include "gamecenter/GCLocalPlayer.h"

#include "gamecenter/GCRecordValue.h"

std::optional<GCLocalPlayer> GCLocalPlayer::fromValue(const platform::native::NativeValue& VALUE) {
    GCRecordValue record(VALUE);
    GCLocalPlayer player{record.text("id"), record.text("alias")};
    if (!record.ok()) return std::nullopt;
    return player;
}
