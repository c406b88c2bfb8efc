#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What the runtime tells about the machine.
struct DeviceInfo {
    int screenWidth = 0; // screen resolution in pixels
    int screenHeight = 0;
    double screenDpi = 96.0;
    std::string os;                         // e.g. "Linux 6.1.0-13-amd64"
    std::string runtimeVersion;             // e.g. "SDL 2.26.5"
    std::string cpuArchitecture;            // "x86" (also for 64-bit Intel processors), "ARM" or "unknown"
    std::vector<std::string> languages;     // preferred first, e.g. "en-US"; empty when unknown
    std::optional<std::string> deviceModel; // devices only; the desktop has none
};

} // namespace platform
