#pragma once
#include "platform/native/NativeValue.h"

#include <optional>
#include <string>

// The player signed in to Game Center on this device.
class GCLocalPlayer {
public:
    std::string id;
    std::string alias;

    // None when the value is not a well-formed record.
    static std::optional<GCLocalPlayer> fromValue(const platform::native::NativeValue& VALUE);
    bool operator==(const GCLocalPlayer&) const = default;
};
