#pragma once
// The start-up splash "tt.png": the game's title over a little slot-car loop, on white. 1104 x 736 design
// pixels at 1x (half of 2208 * SCALE fills the screen's width when the game shows it). A wide screen crops
// its top and bottom: everything that matters stays inside the middle 16:9 band.
#include "platform/raster/Bitmap.h"

#include <filesystem>
#include <string>

namespace art {

inline constexpr int SPLASH_WIDTH = 1104;
inline constexpr int SPLASH_HEIGHT = 736;

// The splash at asset scale SCALE (0.5, 1 or 2): opaque, 1104 x 736 times SCALE. Deterministic.
platform::Bitmap drawSplash(double SCALE);
// OUT/<scale>/tt.png for every asset scale; false with ERROR naming the file that failed.
bool writeSplashes(const std::filesystem::path& OUT, std::string& ERROR);

} // namespace art
