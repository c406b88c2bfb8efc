#include "platform/gpu/PixelPacking.h"

namespace platform {

namespace {
unsigned scaleTo(unsigned V, unsigned MAX) {
    return (V * MAX + 127) / 255;
}
} // namespace

std::vector<std::uint8_t> premultiplyRgba(std::span<const std::uint8_t> RGBA) {
    std::vector<std::uint8_t> out(RGBA.begin(), RGBA.end());
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        unsigned a = out[i + 3];
        for (int c = 0; c < 3; ++c)
            out[i + c] = static_cast<std::uint8_t>((out[i + c] * a + 127) / 255);
    }
    return out;
}

std::vector<std::uint16_t> packRgba4444(std::span<const std::uint8_t> RGBA) {
    std::vector<std::uint16_t> out(RGBA.size() / 4);
    for (std::size_t p = 0; p < out.size(); ++p) {
        const std::uint8_t* px = RGBA.data() + p * 4;
        out[p] = static_cast<std::uint16_t>(scaleTo(px[0], 15) << 12 | scaleTo(px[1], 15) << 8 |
                                            scaleTo(px[2], 15) << 4 | scaleTo(px[3], 15));
    }
    return out;
}

std::vector<std::uint16_t> packRgb565(std::span<const std::uint8_t> RGBA) {
    std::vector<std::uint16_t> out(RGBA.size() / 4);
    for (std::size_t p = 0; p < out.size(); ++p) {
        const std::uint8_t* px = RGBA.data() + p * 4;
        out[p] = static_cast<std::uint16_t>(scaleTo(px[0], 31) << 11 | scaleTo(px[1], 63) << 5 |
                                            scaleTo(px[2], 31));
    }
    return out;
}

} // namespace platform
