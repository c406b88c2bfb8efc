#pragma once

#include "platform/raster/Bitmap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// PNG files to and from bitmaps. Every kind of PNG decodes to RGBA8 (palette, grey, 16-bit, interlaced);
// the bitmap is transparent exactly when the file has an alpha channel or a transparency chunk.
class Png {
public:
    // Nothing (and a log line) for a file that is not a PNG, is cut short or damaged, or is too big.
    static std::optional<Bitmap> decode(std::span<const uint8_t> BYTES);
    static std::optional<Bitmap> readFile(const std::string& PATH);

    // A transparent bitmap is written as RGBA, an opaque one as RGB. Empty (and a log line) for an empty
    // bitmap.
    static std::vector<uint8_t> encode(const Bitmap& BITMAP);
    // Written next to PATH first and then renamed over it, so a failed write never leaves half a file.
    static bool writeFile(const std::string& PATH, const Bitmap& BITMAP);
};

} // namespace platform
