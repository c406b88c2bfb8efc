#pragma once
#include "platform/native/NativeValue.h"

#include <optional>
#include <string>
#include <vector>

// One achievement as Game Center holds it for the local player: its id and how far it has come.
class GCAchievement {
public:
    std::string id;
    double value = 0;

    // None when the value is not a well-formed record.
    static std::optional<GCAchievement> fromValue(const platform::native::NativeValue& VALUE);
    // None unless the value is a list of well-formed records.
    static std::optional<std::vector<GCAchievement>>
    listFromValue(const platform::native::NativeValue& VALUE);
    bool operator==(const GCAchievement&) const = default;
};
