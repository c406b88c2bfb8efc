#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

// Per-channel multiply then add, on straight (not premultiplied) 0..255 values.
struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;

    // A transform that paints every pixel in RGB (0xRRGGBB), keeping its alpha.
    static ColorTransform tint(uint32_t RGB) {
        ColorTransform t;
        t.redMultiplier = t.greenMultiplier = t.blueMultiplier = 0;
        t.redOffset = (RGB >> 16) & 0xFF;
        t.greenOffset = (RGB >> 8) & 0xFF;
        t.blueOffset = RGB & 0xFF;
        return t;
    }

    // Applies to one RGBA pixel in place.
    void apply(uint8_t* RGBA) const {
        RGBA[0] = channel(RGBA[0], redMultiplier, redOffset);
        RGBA[1] = channel(RGBA[1], greenMultiplier, greenOffset);
        RGBA[2] = channel(RGBA[2], blueMultiplier, blueOffset);
        RGBA[3] = channel(RGBA[3], alphaMultiplier, alphaOffset);
    }

    bool operator==(const ColorTransform&) const = default;

private:
    static uint8_t channel(uint8_t V, double M, double O) {
        double r = V * M + O;
        if (!(r > 0)) return 0; // also NaN
        if (r >= 255) return 255;
        return static_cast<uint8_t>(std::floor(r + 0.5));
    }
};

} // namespace platform
