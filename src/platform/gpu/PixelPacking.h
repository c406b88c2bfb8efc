#pragma once
// Pixel conversions of texture uploads. Input and output rows are tightly packed, top row first.
#include "platform/gpu/GPUTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Straight RGBA8 to premultiplied RGBA8; each colour becomes round(c * a / 255).
std::vector<std::uint8_t> premultiplyRgba(std::span<const std::uint8_t> RGBA);
// The same in place, for pixels nobody else reads.
void premultiplyRgbaInPlace(std::span<std::uint8_t> RGBA);
// Premultiplied RGBA8 to 16-bit words, red in the top bits; each channel rounded to its nearest level.
// PREMULTIPLY: the input is straight and is premultiplied on the way, exactly as premultiplyRgba would,
// without a premultiplied copy of the whole.
std::vector<std::uint16_t> packRgba4444(std::span<const std::uint8_t> RGBA, bool PREMULTIPLY = false);
std::vector<std::uint16_t> packRgb565(std::span<const std::uint8_t> RGBA, bool PREMULTIPLY = false);
// The same into OUT, which has room for RGBA.size() / 4 words.
void packRgba4444Into(std::span<const std::uint8_t> RGBA, bool PREMULTIPLY, std::uint16_t* OUT);
void packRgb565Into(std::span<const std::uint8_t> RGBA, bool PREMULTIPLY, std::uint16_t* OUT);

// A picture as the words of a packed texture, the very words its upload from straight RGBA8 would make:
// BGRA_PACKED_4444 and premultiplied for a picture with alpha, BGR_PACKED_565 for one without.
struct PackedPicture {
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::BGRA_PACKED_4444;
    std::vector<std::uint16_t> words; // width * height, top row first
};

} // namespace platform
