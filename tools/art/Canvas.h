#pragma once
// A cairo drawing surface for the content tools' procedural art, and the few drawing helpers the art
// generators share. Colours are 0xAARRGGBB throughout, like the game's bitmaps.
#include "platform/raster/Bitmap.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace art {

// The asset scales every picture is drawn at: folder prefix and factor against the 1x reference size.
struct Scale {
    const char* folder; // "0x", "1x" or "2x"
    double factor;
};
inline constexpr Scale SCALES[] = {{"0x", 0.5}, {"1x", 1.0}, {"2x", 2.0}};

class Canvas {
public:
    // A transparent ARGB32 surface; sides below 1 become 1.
    Canvas(int WIDTH, int HEIGHT);
    // The bitmap's pixels, premultiplied into a new surface.
    explicit Canvas(const platform::Bitmap& BITMAP);
    ~Canvas();
    Canvas(Canvas&& OTHER) noexcept;
    Canvas& operator=(Canvas&& OTHER) noexcept;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return _width; }
    int height() const { return _height; }
    cairo_t* cr() const { return _cr; }
    cairo_surface_t* surface() const { return _surface; }

    // Straight-alpha RGBA (the game's bitmap), un-premultiplied from cairo's native premultiplied words.
    platform::Bitmap toBitmap() const;
    // The same straight-alpha RGBA bytes, rows from the top (for an opaque bitmap, say).
    std::vector<uint8_t> toPixels() const;
    // One pixel as straight-alpha 0xAARRGGBB; 0 outside the canvas.
    uint32_t pixel(int X, int Y) const;
    // Three box-blur passes (close to a gaussian of about RADIUS) over every channel, edges clamped to
    // transparent. Used for soft shadows and glows.
    void blur(double RADIUS);
    // The same, only over REGION (clipped to the canvas) and what it spreads into: much cheaper for a
    // small shape on a large canvas.
    void blur(double RADIUS, const platform::PixelRect& REGION);

private:
    void release();

    int _width = 0;
    int _height = 0;
    cairo_surface_t* _surface = nullptr;
    cairo_t* _cr = nullptr;
};

// Sets the source colour from 0xAARRGGBB.
void setColor(cairo_t* CR, uint32_t ARGB);
// Mixes A and B by T (0 gives A), channel by channel, alpha included.
uint32_t mix(uint32_t A, uint32_t B, double T);
// Multiplies the colour channels (not alpha) by FACTOR, clamped: above 1 lightens towards white.
uint32_t shade(uint32_t ARGB, double FACTOR);

// A closed rounded-rectangle path (no fill); RADIUS is clamped to half the shorter side.
void roundedRect(cairo_t* CR, double X, double Y, double W, double H, double RADIUS);
// Fills the current path with a linear gradient from FROM at (X0, Y0) to TO at (X1, Y1). PRESERVE keeps the
// path for a following stroke.
void fillLinear(cairo_t* CR, double X0, double Y0, double X1, double Y1, uint32_t FROM, uint32_t TO,
                bool PRESERVE = false);
// Fills the current path with a radial gradient from INNER at the centre to OUTER at RADIUS.
void fillRadial(cairo_t* CR, double CX, double CY, double RADIUS, uint32_t INNER, uint32_t OUTER,
                bool PRESERVE = false);
// A soft shadow under a shape: PATH builds the shape's path on a scratch canvas the size of TARGET, it is
// filled with COLOR, blurred by BLUR pixels, and composited onto TARGET offset by (DX, DY).
void softShadow(Canvas& TARGET, const std::function<void(cairo_t*)>& PATH, double DX, double DY, double BLUR,
                uint32_t COLOR = 0x66000000);

} // namespace art
