#pragma once
// The whole-image textures: a tileable flat ground per pack theme (the tracks' backgrounds,
// "<scale>/backs/flat<pack>.png") and the weather layers' cloud and rain pictures ("cloud.png", "rain.png" in
// the application folder itself).
#include "platform/raster/Bitmap.h"

#include <filesystem>
#include <string>
#include <vector>

namespace art {

class GroundArt {
public:
    // Pack ids with a flat ground, one theme each.
    static const std::vector<int>& PACK_IDS();
    // The flat ground repeats every 320 design pixels both ways.
    static constexpr int PERIOD = 320;
    // The weather pictures are one size at every scale.
    static constexpr int WEATHER_SIDE = 512;

    // Opaque and seamless when tiled; empty for a pack without a theme.
    static platform::Bitmap flat(int PACK_ID, double SCALE);
    // Soft white clouds, at most about half opaque; seamless.
    static platform::Bitmap cloud();
    // Thin falling streaks in a few hard alpha steps (it is uploaded in 16 bits); seamless.
    static platform::Bitmap rain();

    // Every flat ground at every scale and both weather pictures into OUT.
    static bool writeAll(const std::filesystem::path& OUT, std::string& ERROR);
};

} // namespace art
