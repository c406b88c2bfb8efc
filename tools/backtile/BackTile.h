#pragma once
// The menu backdrop's tile: calm water, the sea the menu islands float on, with soft lighter patches and
// scattered ripples lit from the upper left. Power-of-two on both sides and seamless, since the background
// program wraps it across the screen.
#include "platform/raster/Bitmap.h"

#include <filesystem>
#include <string>

namespace backtile {

// At 1x; 128 at 0x and 512 at 2x.
inline constexpr int TILE_SIZE = 256;

// The tile at an asset scale (0.5, 1 or 2).
platform::Bitmap draw(double SCALE);

// Writes OUT/<scale>/gui/backTile.png for each scale folder; false with ERROR on the first failure.
bool writeAll(const std::filesystem::path& OUT, std::string& ERROR);

} // namespace backtile
