#pragma once
// A picture of a race layout for looking at: ground cells, road cells (lifted by their height), objects,
// and both passes of the rail path drawn through the world transform.
#include "platform/raster/Bitmap.h"

#include <nlohmann/json.hpp>

class LayoutPreview {
public:
    // SCALE: preview pixels per design pixel.
    static platform::Bitmap render(const nlohmann::json& LAYOUT, double SCALE = 0.35);
};
