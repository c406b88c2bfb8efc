/*
 * Finds the quality level for the running device by matching its model text and native size
 * against a fixed table. The parameterless getDevice gathers both inputs, from the static sources
 * where these are set, and passes them to the other overload, which scans the table from the top.
 * Sources must therefore be set before the lookup that should use them.
 */
#include "utils/DeviceIdentifier.h"

#include "debug.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

std::function<std::string()> DeviceIdentifier::MODEL_SOURCE;
std::function<std::pair<std::int32_t, std::int32_t>()> DeviceIdentifier::NATIVE_SIZE_SOURCE;

const std::vector<Device>& DeviceIdentifier::devices() {
    // The first match wins, so a row that asks for a size must stand before the row with the same
    // identifier that takes any. "Nexus 7" with a native width of 1920 gives the 2013 row, other
    // widths fall through to the 2012 row.
    static const std::vector<Device> table = {
        {"Nexus 5", BEST, "Nexus 5"},
        {"Nexus 4", BEST, "Nexus 4"},
        {"Nexus 7 2013", BEST, "Nexus 7", 1920},
        {"Nexus 7 2012", MID, "Nexus 7"},
        {"Nexus 10", MID, "Nexus 10"},
        {"Galaxy Nexus", MID, "Galaxy Nexus"},
        {"Samsung Galaxy S4 Active", MID, "GT-I9295"},
        {"HUAWEI G510-0200", MID, "HUAWEI G510-0200"},
        {"Samsung Galaxy S5", SUPER, "SM-G900F"},
        {"Nexus 9", SUPER, "Nexus 9"},
        {"Nexus 6", SUPER, "Nexus 6"},
        {"iPhone", MID, "iPhone1"},
        {"iPod Touch", MID, "iPod1"},
        {"iPhone 3G", MID, "iPhone1"},
        {"iPod Touch (2G)", MID, "iPod2"},
        {"iPhone 3GS", MID, "iPhone2"},
        {"iPod Touch (3G)", MID, "iPod3"},
        {"iPad", MID, "iPad1"},
        {"iPhone 4", MID, "iPhone3"},
        {"iPod Touch (4G)", MID, "iPod4"},
        {"Apple TV (2G)", MID, "AppleTV2"},
        {"iPad2", HIGH, "iPad2"},
        {"iPhone 4S", HIGH, "iPhone4"},
        {"iPad (3G)", HIGH, "iPad3"},
        {"Apple TV (3G)", MID, "AppleTV3"},
        {"iPhone 5", HIGH, "iPhone5"},
        {"iPod Touch (5G)", HIGH, "iPod5"},
        {"iPad (4G)", HIGH, "iPad3"},
        {"iPad Mini", HIGH, "iPad2"},
        {"iPhone 5s", SUPER, "iPhone6"},
        {"iPhone 6", SUPER, "iPhone7"},
        {"iPhone 6 Plus", SUPER, "iPhone7"},
    };
    return table;
}

const Device* DeviceIdentifier::getDevice() {
    // Stays empty when there is neither a source nor a platform, and an empty model matches no
    // row.
    std::string model;
    if (MODEL_SOURCE)
        model = MODEL_SOURCE();
    else if (auto* platform = platform::Platform::instance())
        model = platform->runtime().deviceInfo().deviceModel.value_or("");
    // The fallback of -1, -1 fits only rows that ask for no size.
    auto size = NATIVE_SIZE_SOURCE ? NATIVE_SIZE_SOURCE() : std::pair<std::int32_t, std::int32_t>{-1, -1};
    return getDevice(model, size.first, size.second);
}

const Device* DeviceIdentifier::getDevice(const std::string& MODEL, std::int32_t WIDTH_NATIVE,
                                          std::int32_t HEIGHT_NATIVE) {
    // A throwaway Device lower-cases MODEL by the same rule as the rows, so both sides compare
    // alike.
    const std::string model = Device("", 0, MODEL).rootId;
    for (const auto& device : devices()) {
        if (device.rootId != model) continue;
        if (device.width != -1 && device.width != WIDTH_NATIVE) continue;
        if (device.height != -1 && device.height != HEIGHT_NATIVE) continue;
        // Points into the static table, so it stays valid after the call and the caller must not
        // delete it.
        return &device;
    }
    return nullptr;
}

std::string DeviceIdentifier::getQualityString(std::int32_t LEVEL) {
    switch (LEVEL) {
    case LOW:
        return "LOW (20fps)";
    case MID:
        return "MID (30fps)";
    case HIGH:
        return "HIGH (60fps)";
    case BEST:
        return "BEST (60fps)";
    case SUPER:
        return "SUPER (60fps)";
    default:
        return "UNKNOWN";
    }
}

bool DeviceIdentifier::isTablet(std::int32_t FULL_SCREEN_WIDTH, std::int32_t FULL_SCREEN_HEIGHT, double DPI) {
    // Written as a negation so that NaN, which fails every comparison, is turned away too.
    if (!(DPI > 0) || !std::isfinite(DPI)) {
        debug("DeviceIdentifier.isTablet(): unknown screen density", DPI, "- counted as a phone");
        return false;
    }
    // At 320 dpi a longer side of 1920 is 6 inches, a tablet; at 400 dpi it is 4.8, a phone.
    return static_cast<double>(std::max(FULL_SCREEN_WIDTH, FULL_SCREEN_HEIGHT)) / DPI >= 5.5;
}

void DeviceIdentifier::reset() {
    MODEL_SOURCE = nullptr;
    NATIVE_SIZE_SOURCE = nullptr;
}
