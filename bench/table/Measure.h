#pragma once
// One measurement each, run in a process of its own; each prints its numbers, one a line.
#include "SpriteScene.h"
#include "platform/ProcessMemory.h"

#include <cstdint>
#include <filesystem>

namespace bench {

// The shipped tracks the simulation figure races.
inline constexpr const char* SIM_TRACKS[3] = {"track0", "track305", "track610"};

// The FrameClock's figures of the sprite scene through our layers.
int spriteFrame(int COUNT, bool COLOR_LIST, Ending ENDING, std::uint64_t SEED);
// The busiest shipped tracks at quality 4 by `skidloop_bench_table race-tracks`: the most sprites a frame
// (435), and the most layers (11: rain and clouds) with 378 sprites, the costlier frame on llvmpipe.
inline constexpr int BUSY_TRACKS[2] = {109, 406};
// Processor milliseconds of the main thread per race frame on track TRACK at quality 4 (the runtime's whole
// frame: input, the engine's draw and the race page's step, the present), then the peak resident megabytes;
// on llvmpipe when GL, on the recording fake context otherwise; at 2048 x 1536 (2x assets) when
// DOUBLE_ASSETS.
int raceFrame(const std::filesystem::path& BUILD_DIR, int TRACK, bool GL, bool DOUBLE_ASSETS,
              std::uint64_t SEED);
// For each shipped track: the most sprites and draw calls of a race frame, and the stage's layers.
int raceTracks(const std::filesystem::path& BUILD_DIR);
// Milliseconds from process start to the first drawn page, and the peak resident megabytes then.
int startUp(const std::filesystem::path& BUILD_DIR);
// Headless races per minute, alone and with an opponent, for each of SIM_TRACKS.
int simulation(std::uint64_t SEED);

using platform::peakResidentMegabytes;

} // namespace bench
