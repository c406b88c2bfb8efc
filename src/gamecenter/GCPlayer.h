#pragma once
#include "platform/native/NativeValue.h"

#include <optional>
#include <string>
#include <vector>

// Another Game Center player: a friend, or the owner of a score.
class GCPlayer {
public:
    std::string id;
    std::string alias;
    bool isFriend = false;

    // None when the value is not a well-formed record.
    static std::optional<GCPlayer> fromValue(const platform::native::NativeValue& VALUE);
    // None unless the value is a list of well-formed records.
    static std::optional<std::vector<GCPlayer>> listFromValue(const platform::native::NativeValue& VALUE);
    bool operator==(const GCPlayer&) const = default;
};
