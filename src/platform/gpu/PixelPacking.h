#pragma once
// Pixel conversions of texture uploads. Input and output rows are tightly packed, top row first.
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

} // namespace platform
