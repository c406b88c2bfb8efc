#pragma once

#include "platform/raster/Bitmap.h"

#include <cstdint>
#include <functional>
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
    // The same decode a row at a time, for a caller that turns the rows into something smaller: START(width,
    // height, transparent) once the size is known (false refuses the picture), then ROW(y, straight RGBA8
    // row) for each row, top first. No whole picture is held, except for an interlaced file. False (and a log
    // line) where decode gives nothing; rows already given stand.
    static bool decodeRows(std::span<const uint8_t> BYTES, const std::function<bool(int, int, bool)>& START,
                           const std::function<void(int, std::span<const uint8_t>)>& ROW);

    // A transparent bitmap is written as RGBA, an opaque one as RGB. Empty (and a log line) for an empty
    // bitmap.
    static std::vector<uint8_t> encode(const Bitmap& BITMAP);
    // Written next to PATH first and then renamed over it, so a failed write never leaves half a file.
    static bool writeFile(const std::string& PATH, const Bitmap& BITMAP);
};

} // namespace platform
