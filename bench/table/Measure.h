#pragma once
// One measurement each, run in a process of its own; each prints its numbers, one a line.
#include "SpriteScene.h"

#include <cstdint>
#include <filesystem>

namespace bench {

// The shipped tracks the simulation figure races.
inline constexpr const char* SIM_TRACKS[3] = {"track0", "track305", "track610"};

// Milliseconds per timed frame of the sprite scene through our layer.
int spriteFrame(int COUNT, bool COLOR_LIST, std::uint64_t SEED);
// CPU milliseconds of the race page's step plus draw per frame; on GL also the peak resident megabytes.
int raceFrame(bool GL, std::uint64_t SEED);
// Milliseconds from process start to the first drawn page, and the peak resident megabytes then.
int startUp(const std::filesystem::path& BUILD_DIR);
// Headless races per minute, alone and with an opponent, for each of SIM_TRACKS.
int simulation(std::uint64_t SEED);

// The peak resident set of this process (VmHWM), in megabytes.
double peakResidentMegabytes();

} // namespace bench
