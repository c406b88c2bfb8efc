#pragma once

#include "platform/raster/PixelRect.h"

#include <cstdint>

namespace platform {

class Bitmap;

// An outer glow: the picture's alpha, box-blurred QUALITY times with a box BLUR pixels wide (rounded
// down to an odd width), times STRENGTH, in COLOR at ALPHA, laid under the picture.
class GlowFilter {
public:
    uint32_t color = 0xFF0000; // 0xRRGGBB
    double alpha = 1;
    double blurX = 6;
    double blurY = 6;
    double strength = 2;
    int quality = 1;

    GlowFilter() = default;
    GlowFilter(uint32_t COLOR, double ALPHA, double BLUR_X, double BLUR_Y, double STRENGTH, int QUALITY)
        : color(COLOR), alpha(ALPHA), blurX(BLUR_X), blurY(BLUR_Y), strength(STRENGTH), quality(QUALITY) {}

    // How far the glow reaches beyond the picture's pixels on the left and right, and on the top and bottom.
    int extraX() const;
    int extraY() const;
    // RECT grown by that area on every side.
    PixelRect grow(const PixelRect& RECT) const;

    void apply(Bitmap& BITMAP) const;

private:
    int passes() const;
    static int radius(double BLUR);
};

} // namespace platform
