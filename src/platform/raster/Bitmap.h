#pragma once

#include "platform/raster/AffineMatrix.h"
#include "platform/raster/ColorTransform.h"
#include "platform/raster/PixelRect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

class GlowFilter;
class TextField;

enum class BitmapChannel { RED = 0, GREEN = 1, BLUE = 2, ALPHA = 3 };

// A 32-bit picture, RGBA8 in rows from the top, with straight (not premultiplied) alpha. An opaque
// bitmap keeps every alpha at 255. A bitmap of no pixels is allowed and ignores every operation.
class Bitmap {
public:
    // Sides above this are refused: a garbled file must not ask for gigabytes.
    static constexpr int MAX_SIDE = 16384;

    Bitmap() = default;
    // FILL_COLOR is 0xAARRGGBB; its alpha is ignored for an opaque bitmap. A size of 0, a negative size or
    // one above MAX_SIDE is logged and gives an empty bitmap.
    Bitmap(int WIDTH, int HEIGHT, bool TRANSPARENT = true, uint32_t FILL_COLOR = 0xFFFFFFFF);

    // A bitmap over RGBA bytes (straight alpha, rows from the top); empty, with a log line, when the size is
    // bad or the bytes do not match it.
    static Bitmap fromPixels(int WIDTH, int HEIGHT, std::vector<uint8_t> RGBA, bool TRANSPARENT = true);

    int width() const { return _width; }
    int height() const { return _height; }
    // Whether the bitmap has an alpha channel.
    bool transparent() const { return _transparent; }
    bool isEmpty() const { return _width == 0 || _height == 0; }
    PixelRect rect() const { return {0, 0, _width, _height}; }

    // RGBA bytes, width·4 per row.
    const uint8_t* pixels() const { return _pixels.data(); }
    uint8_t* pixels() { return _pixels.data(); }
    const std::vector<uint8_t>& data() const { return _pixels; }
    // Hands the pixels over, leaving an empty bitmap.
    std::vector<uint8_t> takePixels() {
        std::vector<uint8_t> out;
        out.swap(_pixels);
        _width = _height = 0;
        return out;
    }

    // 0xAARRGGBB; 0 outside the bitmap.
    uint32_t getPixel32(int X, int Y) const;
    // Ignored outside the bitmap.
    void setPixel32(int X, int Y, uint32_t ARGB);
    void fillRect(const PixelRect& RECT, uint32_t ARGB);
    void fill(uint32_t ARGB) { fillRect(rect(), ARGB); }

    // Composites SOURCE over this bitmap (source-over), each source pixel placed through MATRIX, with an
    // optional colour transform, clipped to CLIP (in this bitmap's pixels). SMOOTHING samples bilinearly.
    void draw(const Bitmap& SOURCE, const AffineMatrix& MATRIX = {},
              const std::optional<ColorTransform>& COLOR = std::nullopt,
              const std::optional<PixelRect>& CLIP = std::nullopt, bool SMOOTHING = false);
    // Renders a text field: its box's top-left corner goes to MATRIX's origin (TextField::drawInto).
    void draw(const TextField& TEXT, const AffineMatrix& MATRIX = {},
              const std::optional<ColorTransform>& COLOR = std::nullopt,
              const std::optional<PixelRect>& CLIP = std::nullopt, bool SMOOTHING = true);

    // Replaces the pixels at (DEST_X, DEST_Y) with SOURCE_RECT of SOURCE, alpha included, no blending.
    void copyPixels(const Bitmap& SOURCE, const PixelRect& SOURCE_RECT, int DEST_X, int DEST_Y);
    // Writes channel FROM of SOURCE_RECT into channel TO at (DEST_X, DEST_Y); other channels stay.
    void copyChannel(const Bitmap& SOURCE, const PixelRect& SOURCE_RECT, int DEST_X, int DEST_Y,
                     BitmapChannel FROM, BitmapChannel TO);
    // Applies the filter to the whole bitmap in place; what spreads beyond the edges is cut off.
    void applyFilter(const GlowFilter& FILTER);

    // The pixels with colours multiplied by alpha, for the GPU.
    std::vector<uint8_t> premultiplied() const;

    bool operator==(const Bitmap&) const = default;

private:
    void compositePixel(uint8_t* DST, const uint8_t* SRC) const;

    int _width = 0;
    int _height = 0;
    bool _transparent = true;
    std::vector<uint8_t> _pixels;
};

} // namespace platform
