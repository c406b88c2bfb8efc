#pragma once
// What this process holds, from /proc (Linux): for the start report and the benchmarks; and how its
// allocator gives memory back.
#include <fstream>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

// Blocks of a megabyte and more (pictures and their conversions) are mapped on their own and go back to
// the system when freed. glibc would otherwise raise that threshold to each such block freed (up to 32 MB)
// and keep the later ones in its heap, resident for the rest of the run though nobody uses them.
inline void returnLargeBlocksToTheSystem() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

// The peak resident set of this process (VmHWM), in megabytes; -1 where /proc does not tell.
inline double peakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

} // namespace platform
