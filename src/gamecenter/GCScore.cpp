/*
 * Builds a score from a native record, with its owner read by GCPlayer when there is one.
 */
#include "gamecenter/GCScore.h"

#include "gamecenter/GCRecordValue.h"

using platform::native::NativeValue;

std::optional<GCScore> GCScore::fromValue(const NativeValue& VALUE) {
    GCRecordValue record(VALUE);
    GCScore score;
    score.category = record.text("category");
    score.value = record.integer("value");
    score.formattedValue = record.text("formattedValue");
    score.date = record.number("date");
    const NativeValue& player = record.field("player", [](const NativeValue& V) { return V.isObject(); });
    // An absent player leaves the field none and the score valid, whereas a malformed player makes
    // the whole score none.
    if (!player.isNull()) {
        score.player = GCPlayer::fromValue(player);
        if (!score.player) record.fail();
    }
    score.rank = record.integer("rank");
    if (!record.ok()) return std::nullopt;
    return score;
}
