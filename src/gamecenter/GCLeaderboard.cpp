/*
 * Builds a leaderboard from a native record, handing nested scores to GCScore. A malformed score
 * anywhere inside rejects the whole board, so callers never see a partly read one.
 */
#include "gamecenter/GCLeaderboard.h"

#include "gamecenter/GCRecordValue.h"

using platform::native::NativeValue;

std::optional<GCLeaderboard> GCLeaderboard::fromValue(const NativeValue& VALUE) {
    GCRecordValue record(VALUE);
    GCLeaderboard board;
    board.timeScope = record.integer("timeScope");
    board.playerScope = record.integer("playerScope");
    board.category = record.text("category");
    board.title = record.text("title");
    board.rangeStart = record.integer("rangeStart");
    board.rangeLength = record.integer("rangeLength");
    const NativeValue& scores = record.field("scores", [](const NativeValue& V) { return V.isList(); });
    // A missing list reads as empty, so a board without scores is still valid.
    for (const NativeValue& item : scores.asList()) {
        std::optional<GCScore> score = GCScore::fromValue(item);
        if (!score) {
            record.fail();
            break;
        }
        board.scores.push_back(*score);
    }
    const NativeValue& own =
        record.field("localPlayerScore", [](const NativeValue& V) { return V.isObject(); });
    // Null means the player has no score here, which is allowed; a score that is present but
    // malformed fails the board.
    if (!own.isNull()) {
        board.localPlayerScore = GCScore::fromValue(own);
        if (!board.localPlayerScore) record.fail();
    }
    board.rangeMax = record.integer("rangeMax");
    if (!record.ok()) return std::nullopt;
    return board;
}
