#pragma once
// The menu backdrop's tile: a checkerboard of soft blue isometric diamonds, each with a light top-left and
// a shaded bottom-right edge. Power-of-two on both sides and seamless, since the background program wraps
// it across the screen.
#include "platform/raster/Bitmap.h"

#include <filesystem>
#include <string>

namespace backtile {

// 256 x 128 at 1x: two diamonds of 128 x 64 across, four rows down.
inline constexpr int TILE_WIDTH = 256;
inline constexpr int TILE_HEIGHT = 128;

// The tile at an asset scale (0.5, 1 or 2).
platform::Bitmap draw(double SCALE);

// Writes OUT/<scale>/gui/backTile.png for each scale folder; false with ERROR on the first failure.
bool writeAll(const std::filesystem::path& OUT, std::string& ERROR);

} // namespace backtile
