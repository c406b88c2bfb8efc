/*
 * Premultiplies RGBA8 pixels, or packs them into 16-bit 4444 or 565 words, optionally
 * premultiplying each pixel on the way. The functions returning vectors only make the output and
 * hand over to the in-place or Into variants, so both forms agree.
 */
#include "platform/gpu/PixelPacking.h"

namespace platform {

namespace {
// Maps 0..255 to the nearest of 0..MAX; the added 127 rounds instead of truncating: 100 with MAX
// 15 gives 1627 / 255 = 6, not 5.
unsigned scaleTo(unsigned V, unsigned MAX) {
    return (V * MAX + 127) / 255;
}
// round(C * A / 255); an alpha of 255 leaves the colour as it is.
unsigned premultiplied(unsigned C, unsigned A) {
    return (C * A + 127) / 255;
}
} // namespace

std::vector<std::uint8_t> premultiplyRgba(std::span<const std::uint8_t> RGBA) {
    std::vector<std::uint8_t> out(RGBA.begin(), RGBA.end());
    premultiplyRgbaInPlace(out);
    return out;
}

void premultiplyRgbaInPlace(std::span<std::uint8_t> RGBA) {
    // An incomplete last pixel is left untouched, as is every alpha.
    for (std::size_t i = 0; i + 3 < RGBA.size(); i += 4) {
        unsigned a = RGBA[i + 3];
        for (int c = 0; c < 3; ++c)
            RGBA[i + c] = static_cast<std::uint8_t>(premultiplied(RGBA[i + c], a));
    }
}

std::vector<std::uint16_t> packRgba4444(std::span<const std::uint8_t> RGBA, bool PREMULTIPLY) {
    std::vector<std::uint16_t> out(RGBA.size() / 4);
    packRgba4444Into(RGBA, PREMULTIPLY, out.data());
    return out;
}

std::vector<std::uint16_t> packRgb565(std::span<const std::uint8_t> RGBA, bool PREMULTIPLY) {
    std::vector<std::uint16_t> out(RGBA.size() / 4);
    packRgb565Into(RGBA, PREMULTIPLY, out.data());
    return out;
}

void packRgba4444Into(std::span<const std::uint8_t> RGBA, bool PREMULTIPLY, std::uint16_t* OUT) {
    const std::size_t count = RGBA.size() / 4;
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t* px = RGBA.data() + p * 4;
        // With 255 premultiplied() returns the colour unchanged, so one expression serves both
        // inputs. Straight (200, 0, 0, 128) takes red to 100, then packs to 0x6008; the alpha
        // nibble comes from px[3] either way.
        const unsigned a = PREMULTIPLY ? px[3] : 255;
        OUT[p] = static_cast<std::uint16_t>(scaleTo(premultiplied(px[0], a), 15) << 12 |
                                            scaleTo(premultiplied(px[1], a), 15) << 8 |
                                            scaleTo(premultiplied(px[2], a), 15) << 4 | scaleTo(px[3], 15));
    }
}

void packRgb565Into(std::span<const std::uint8_t> RGBA, bool PREMULTIPLY, std::uint16_t* OUT) {
    const std::size_t count = RGBA.size() / 4;
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t* px = RGBA.data() + p * 4;
        // Alpha can only darken the colours here; the word has no bits for it.
        const unsigned a = PREMULTIPLY ? px[3] : 255;
        OUT[p] = static_cast<std::uint16_t>(scaleTo(premultiplied(px[0], a), 31) << 11 |
                                            scaleTo(premultiplied(px[1], a), 63) << 5 |
                                            scaleTo(premultiplied(px[2], a), 31));
    }
}

} // namespace platform
