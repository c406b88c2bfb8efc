/*
 * Turns native answers into achievements, all or nothing: one malformed item makes the whole list
 * none, while an empty list gives an empty vector.
 */
#include "gamecenter/GCAchievement.h"

#include "gamecenter/GCRecordValue.h"

std::optional<GCAchievement> GCAchievement::fromValue(const platform::native::NativeValue& VALUE) {
    GCRecordValue record(VALUE);
    GCAchievement achievement{record.text("id"), record.number("value")};
    // Tested after both reads, because a field of the wrong kind shows only in the record's flag.
    if (!record.ok()) return std::nullopt;
    return achievement;
}

std::optional<std::vector<GCAchievement>>
GCAchievement::listFromValue(const platform::native::NativeValue& VALUE) {
    if (!VALUE.isList()) return std::nullopt;
    std::vector<GCAchievement> achievements;
    for (const platform::native::NativeValue& item : VALUE.asList()) {
        std::optional<GCAchievement> achievement = fromValue(item);
        if (!achievement) return std::nullopt;
        achievements.push_back(*achievement);
    }
    return achievements;
}
