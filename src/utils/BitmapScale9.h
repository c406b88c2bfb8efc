#pragma once
// Nine-slice scaling of a bitmap: corners kept, edges stretched in one direction, the centre in both.
#include "platform/raster/Bitmap.h"
#include "utils/Utils.h"

class BitmapScale9 {
public:
    // SCALE9 is the grid inside the source: x and y the left and top insets, width and height the centre.
    // The result is the caller's; a target of 0 or NaN on either side, or the source's own size, gives a
    // copy. The centre must have a positive size.
    static platform::Bitmap getBitmap(const platform::Bitmap& SOURCE_DATA, const Utils::Rect& SCALE9,
                                      double WIDTH, double HEIGHT);
};
