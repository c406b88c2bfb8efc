#pragma once

#include "utils/Device.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Known phones and tablets and the render quality each gets at start.
class DeviceIdentifier {
public:
    static constexpr std::int32_t LOW = 0;
    static constexpr std::int32_t MID = 1;
    static constexpr std::int32_t HIGH = 2;
    static constexpr std::int32_t BEST = 3;
    static constexpr std::int32_t SUPER = 4;

    // The product model text of the device-properties service; unset, the runtime's device model (the desktop
    // has none).
    static std::function<std::string()> MODEL_SOURCE;
    // The native size decided at start (the engine's WIDTH_NATIVE, HEIGHT_NATIVE); -1, -1 until it is set.
    static std::function<std::pair<std::int32_t, std::int32_t>()> NATIVE_SIZE_SOURCE;

    static const std::vector<Device>& devices();

    // The first row matching the running device, or null.
    static const Device* getDevice();
    // The first row whose identifier equals MODEL lower-cased and whose sizes match (-1 in a row matches
    // any).
    static const Device* getDevice(const std::string& MODEL, std::int32_t WIDTH_NATIVE,
                                   std::int32_t HEIGHT_NATIVE);

    static std::string getQualityString(std::int32_t LEVEL);

    // True when the longer full-screen side is at least 5.5 inches. An unknown density (0 or less) counts as
    // a phone, since the size cannot be told.
    static bool isTablet(std::int32_t FULL_SCREEN_WIDTH, std::int32_t FULL_SCREEN_HEIGHT, double DPI);

    // Test hook: the sources back to their defaults.
    static void reset();
};
