#pragma once
// What this process holds, from /proc (Linux): for the start report and the benchmarks.
#include <fstream>
#include <string>

namespace platform {

// The peak resident set of this process (VmHWM), in megabytes; -1 where /proc does not tell.
inline double peakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

} // namespace platform
