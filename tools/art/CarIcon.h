#pragma once
// The track grid's car icons "car_<id>", drawn here and packed by the menu art into its "selector" atlas.
#include "platform/raster/Bitmap.h"

#include <vector>

namespace art {

// Icon frame in design pixels (times the asset scale).
inline constexpr int CAR_ICON_WIDTH = 64;
inline constexpr int CAR_ICON_HEIGHT = 40;

// The car ids that have an icon.
std::vector<int> carIconIds();

// The icon of car ID at asset scale SCALE (0.5, 1 or 2): the whole untrimmed frame, the car facing down
// and to the right with its light bar, antenna or sail. The grid anchors it at the frame's top-left
// corner. An empty bitmap for an id without a model. Keeps no state: safe from several threads.
platform::Bitmap drawCarIcon(int ID, double SCALE);

} // namespace art
