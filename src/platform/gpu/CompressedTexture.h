#pragma once
// The compressed texture container (files whose name holds ".atf"), whole:
//
//   bytes 0-2    "ATF"
//   bytes 3-5    0 (reserved)
//   byte  6      format code: 0 or 1 "bgra", 2 or 3 "compressed", 4 or 5 "compressedAlpha"
//   byte  7      width  = 2^byte (0-12)
//   byte  8      height = 2^byte (0-12)
//   byte  9      payload version, 1
//   bytes 10-13  payload length in bytes, little-endian; exactly the size of level 0 below
//   bytes 14-    level 0, top row first; anything after it (further levels) is ignored
//
// Level 0 by format:
//   "bgra"            width * height * 4 bytes: R, G, B, A per pixel, colours premultiplied by alpha
//   "compressed"      BC1 (DXT1) blocks, 8 bytes each: every 4 x 4 block of pixels, blocks row by row from
//   the
//                     top left, ceil(width / 4) * ceil(height / 4) of them. Encoders should use the
//                     four-colour mode (colour 0 > colour 1); the three-colour mode decodes index 3 as
//                     transparent black.
//   "compressedAlpha" BC3 (DXT5) blocks, 16 bytes each, in the same order: 8 bytes of alpha (alpha 0, alpha
//   1,
//                     48 bits of 3-bit indices), then a BC1 colour block always read in four-colour mode.
//                     Colours are stored premultiplied by alpha.
// Inside a block, texel (x, y) uses index number 4y + x; 565 colours are little-endian 16-bit words,
// red in the top bits. Interpolated values round to nearest: (2a + b + 1) / 3, (a + b + 1) / 2,
// ((7 - i) a + i b + 3) / 7, ((5 - i) a + i b + 2) / 5.
//
// The header up to byte 8 is what atlases read to pick the texture's format and size; the context checks the
// rest on upload and decodes the payload to RGBA8.
#include "platform/gpu/GPUTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

class CompressedTexture {
public:
    static constexpr std::size_t HEADER_SIZE = 14;
    static constexpr std::uint8_t PAYLOAD_VERSION = 1;
    static constexpr int MAX_LOG2_SIZE = 12;

    TextureFormat format = TextureFormat::BGRA;
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> payload; // level 0, inside the parsed bytes

    // Checks a whole container; on failure ERROR says what is wrong.
    static std::optional<CompressedTexture> parse(std::span<const std::uint8_t> BYTES, std::string& ERROR);
    // The format a code of byte 6 selects; none for codes above 5.
    static std::optional<TextureFormat> formatOfCode(std::uint8_t CODE);
    static std::size_t payloadSize(TextureFormat FORMAT, int WIDTH, int HEIGHT);
    // A container around LEVEL0 (the encoders' one way to write the header). CODE is byte 6.
    static std::vector<std::uint8_t> build(std::uint8_t CODE, int LOG2_WIDTH, int LOG2_HEIGHT,
                                           std::span<const std::uint8_t> LEVEL0);

    // Level 0 as premultiplied RGBA8, top row first.
    std::vector<std::uint8_t> decode() const;
};

} // namespace platform
