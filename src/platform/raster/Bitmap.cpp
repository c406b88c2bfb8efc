/*
 * Does the pixel work on RGBA8 bitmaps: filling, copying, drawing one onto another and preparing
 * colours for the GPU. Drawing clips the target area first, then takes a direct route for
 * whole-pixel moves; otherwise it walks the target pixels and maps each back through the inverse
 * matrix to its source. On both routes a pixel passes the colour transform before compositePixel()
 * blends it in straight alpha. The copy methods share clipCopy() and overwrite without blending.
 * An opaque bitmap must hold alpha 255 throughout, because partial blending there leaves the alpha
 * byte untouched.
 */
#include "platform/raster/Bitmap.h"

#include "debug.h"
#include "platform/raster/GlowFilter.h"
#include "platform/raster/TextField.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace platform {

namespace {

uint8_t toByte(double V) {
    // Written as a negated test so that NaN also gives 0. Other values round half up: 127.5
    // becomes 128.
    if (!(V > 0)) return 0;
    if (V >= 255) return 255;
    return static_cast<uint8_t>(std::floor(V + 0.5));
}

// Bilinear sample at (U, V) in source pixels, edges clamped, averaged in premultiplied space so that
// transparent neighbours do not darken the colour.
void sampleBilinear(const Bitmap& SRC, double U, double V, uint8_t* OUT) {
    // Pixel centres lie at half coordinates, so the shift puts them on whole numbers. U = 2.5
    // gives x0 = 2 with wx = 0, pure column 2; U = 3.0 gives fx = 2.5, an equal mix of columns 2
    // and 3.
    double fx = U - 0.5, fy = V - 0.5;
    double x0f = std::floor(fx), y0f = std::floor(fy);
    double wx = fx - x0f, wy = fy - y0f;
    int w = SRC.width(), h = SRC.height();
    // The upper neighbour is derived before clamping. At U = 0.2 the floor is -1, so both
    // neighbours become column 0 and the edge colour simply continues outwards.
    int x0 = std::clamp(static_cast<int>(x0f), 0, w - 1),
        x1 = std::clamp(static_cast<int>(x0f) + 1, 0, w - 1);
    int y0 = std::clamp(static_cast<int>(y0f), 0, h - 1),
        y1 = std::clamp(static_cast<int>(y0f) + 1, 0, h - 1);
    const uint8_t* p = SRC.pixels();
    const uint8_t* q[4] = {p + (y0 * w + x0) * 4, p + (y0 * w + x1) * 4, p + (y1 * w + x0) * 4,
                           p + (y1 * w + x1) * 4};
    double k[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
    double acc[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        double a = q[i][3] * k[i];
        acc[0] += q[i][0] * a;
        acc[1] += q[i][1] * a;
        acc[2] += q[i][2] * a;
        acc[3] += a;
    }
    // With no alpha under the sample there is no colour to recover, and the divisions below would
    // be by zero.
    if (acc[3] <= 0) {
        OUT[0] = OUT[1] = OUT[2] = OUT[3] = 0;
        return;
    }
    OUT[0] = toByte(acc[0] / acc[3]);
    OUT[1] = toByte(acc[1] / acc[3]);
    OUT[2] = toByte(acc[2] / acc[3]);
    OUT[3] = toByte(acc[3]);
}

} // namespace

Bitmap::Bitmap(int WIDTH, int HEIGHT, bool TRANSPARENT, uint32_t FILL_COLOR) : _transparent(TRANSPARENT) {
    if (WIDTH <= 0 || HEIGHT <= 0 || WIDTH > MAX_SIDE || HEIGHT > MAX_SIDE) {
        debug("Bitmap: invalid size " + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) +
              ", made an empty bitmap");
        return;
    }
    _width = WIDTH;
    _height = HEIGHT;
    _pixels.resize(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    // Comes last because fill() clips to rect() and writes into _pixels, so the sides and the
    // buffer must already be set.
    fill(FILL_COLOR);
}

Bitmap Bitmap::fromPixels(int WIDTH, int HEIGHT, std::vector<uint8_t> RGBA, bool TRANSPARENT) {
    Bitmap b;
    b._transparent = TRANSPARENT;
    // The range test stands before the byte count, so the product is computed just for sides from
    // 1 to MAX_SIDE.
    if (WIDTH <= 0 || HEIGHT <= 0 || WIDTH > MAX_SIDE || HEIGHT > MAX_SIDE ||
        RGBA.size() != static_cast<size_t>(WIDTH) * HEIGHT * 4) {
        debug("Bitmap: " + std::to_string(RGBA.size()) + " bytes do not make a " + std::to_string(WIDTH) +
              "x" + std::to_string(HEIGHT) + " bitmap, made an empty bitmap");
        return b;
    }
    b._width = WIDTH;
    b._height = HEIGHT;
    b._pixels = std::move(RGBA);
    // Overrides whatever alpha the bytes brought, to establish the opaque rule that
    // compositePixel() depends on.
    if (!TRANSPARENT)
        for (size_t i = 3; i < b._pixels.size(); i += 4)
            b._pixels[i] = 255;
    return b;
}

uint32_t Bitmap::getPixel32(int X, int Y) const {
    if (X < 0 || Y < 0 || X >= _width || Y >= _height) return 0;
    const uint8_t* p = &_pixels[(static_cast<size_t>(Y) * _width + X) * 4];
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

void Bitmap::setPixel32(int X, int Y, uint32_t ARGB) {
    if (X < 0 || Y < 0 || X >= _width || Y >= _height) return;
    uint8_t* p = &_pixels[(static_cast<size_t>(Y) * _width + X) * 4];
    p[0] = (ARGB >> 16) & 0xFF;
    p[1] = (ARGB >> 8) & 0xFF;
    p[2] = ARGB & 0xFF;
    p[3] = _transparent ? (ARGB >> 24) & 0xFF : 255;
}

void Bitmap::fillRect(const PixelRect& RECT, uint32_t ARGB) {
    PixelRect r = RECT.intersection(rect());
    uint8_t px[4] = {uint8_t(ARGB >> 16), uint8_t(ARGB >> 8), uint8_t(ARGB),
                     uint8_t(_transparent ? ARGB >> 24 : 255)};
    for (int y = r.y; y < r.bottom(); ++y) {
        uint8_t* row = &_pixels[(static_cast<size_t>(y) * _width + r.x) * 4];
        for (int x = 0; x < r.width; ++x)
            std::copy(px, px + 4, row + x * 4);
    }
}

// Blends one straight-alpha RGBA pixel over DST, which must point into this bitmap since
// _transparent decides how alpha is treated. Fully clear and fully opaque sources leave early,
// without any floating-point rounding.
void Bitmap::compositePixel(uint8_t* DST, const uint8_t* SRC) const {
    uint8_t sa8 = SRC[3];
    if (sa8 == 0) return;
    if (sa8 == 255) {
        DST[0] = SRC[0];
        DST[1] = SRC[1];
        DST[2] = SRC[2];
        DST[3] = 255;
        return;
    }
    double sa = sa8 / 255.0;
    if (!_transparent) {
        for (int i = 0; i < 3; ++i)
            DST[i] = toByte(SRC[i] * sa + DST[i] * (1 - sa));
        return;
    }
    double da = DST[3] / 255.0;
    // The resulting coverage; it is above 0 because sa is, so the division below is valid. Alpha
    // 128 over alpha 128 gives 0.502 + 0.502 * 0.498 = 0.752, stored as 192. Colours are weighted
    // by their share of that coverage and divided back to straight alpha.
    double oa = sa + da * (1 - sa);
    for (int i = 0; i < 3; ++i)
        DST[i] = toByte((SRC[i] * sa + DST[i] * da * (1 - sa)) / oa);
    DST[3] = toByte(oa * 255);
}

void Bitmap::draw(const Bitmap& SOURCE, const AffineMatrix& MATRIX,
                  const std::optional<ColorTransform>& COLOR, const std::optional<PixelRect>& CLIP,
                  bool SMOOTHING) {
    // The invertibility test also guarantees finite offsets, which the integer conversions and the
    // back-mapping below rely on.
    if (isEmpty() || SOURCE.isEmpty() || !MATRIX.isInvertible()) return;
    PixelRect area = CLIP ? CLIP->intersection(rect()) : rect();
    if (area.isEmpty()) return;

    // A copy of the source when it is this bitmap, so that reads never see our own writes.
    std::optional<Bitmap> self;
    const Bitmap& src = &SOURCE == this ? self.emplace(SOURCE) : SOURCE;
    int sw = src.width(), sh = src.height();

    // The 1e9 bound keeps the casts to int, and the later sums with a bitmap side, inside the
    // range of a 32-bit int.
    if (MATRIX.isTranslationOnly() && MATRIX.tx == std::floor(MATRIX.tx) &&
        MATRIX.ty == std::floor(MATRIX.ty) && std::fabs(MATRIX.tx) < 1e9 && std::fabs(MATRIX.ty) < 1e9) {
        // Whole-pixel moves map pixel centres onto pixel centres: no sampling needed.
        int ox = static_cast<int>(MATRIX.tx), oy = static_cast<int>(MATRIX.ty);
        PixelRect r = area.intersection({ox, oy, sw, sh});
        for (int y = r.y; y < r.bottom(); ++y) {
            const uint8_t* s = src.pixels() + (static_cast<size_t>(y - oy) * sw + (r.x - ox)) * 4;
            uint8_t* d = &_pixels[(static_cast<size_t>(y) * _width + r.x) * 4];
            for (int x = 0; x < r.width; ++x, s += 4, d += 4) {
                // Works on a copy because the colour transform writes in place and the source must
                // stay as it was.
                uint8_t px[4] = {s[0], s[1], s[2], s[3]};
                if (COLOR) COLOR->apply(px);
                compositePixel(d, px);
            }
        }
        return;
    }

    // Rotation or skew can make any corner the outermost one, so all four are mapped to find the
    // box that encloses the image.
    double cx[4], cy[4];
    MATRIX.transformPoint(0, 0, cx[0], cy[0]);
    MATRIX.transformPoint(sw, 0, cx[1], cy[1]);
    MATRIX.transformPoint(0, sh, cx[2], cy[2]);
    MATRIX.transformPoint(sw, sh, cx[3], cy[3]);
    double minX = *std::min_element(cx, cx + 4), maxX = *std::max_element(cx, cx + 4);
    double minY = *std::min_element(cy, cy + 4), maxY = *std::max_element(cy, cy + 4);
    // Clamped to just outside the target, so far-off drawings cannot overflow the integer box.
    auto clampX = [&](double V) { return static_cast<int>(std::clamp(V, -1.0, double(_width) + 1)); };
    auto clampY = [&](double V) { return static_cast<int>(std::clamp(V, -1.0, double(_height) + 1)); };
    int left = clampX(std::floor(minX)), top = clampY(std::floor(minY));
    // The size comes from the clamped edges. On a target 100 wide, an image spanning 250 to 400
    // has both edges clamped to 101, so the box has width 0.
    PixelRect box{left, top, clampX(std::ceil(maxX)) - left, clampY(std::ceil(maxY)) - top};
    PixelRect r = area.intersection(box);
    // Going from target to source gives each covered target pixel one value, so enlarging leaves
    // no holes. At scale 2, target column 5 has its centre at 5.5, which maps to 2.75 and so to
    // source column 2.
    AffineMatrix inv = MATRIX.inverted();
    for (int y = r.y; y < r.bottom(); ++y) {
        for (int x = r.x; x < r.right(); ++x) {
            double u, v;
            inv.transformPoint(x + 0.5, y + 0.5, u, v);
            // Skips target pixels inside the box but outside the turned image. The upper bounds
            // are exclusive, so truncating u and v below yields at most sw - 1 and sh - 1.
            if (!(u >= 0 && u < sw && v >= 0 && v < sh)) continue;
            uint8_t px[4];
            if (SMOOTHING) {
                sampleBilinear(src, u, v, px);
            } else {
                const uint8_t* s =
                    src.pixels() + (static_cast<size_t>(static_cast<int>(v)) * sw + static_cast<int>(u)) * 4;
                std::copy(s, s + 4, px);
            }
            // Runs before blending because it may change alpha: an alpha offset can make a clear
            // source pixel visible.
            if (COLOR) COLOR->apply(px);
            compositePixel(&_pixels[(static_cast<size_t>(y) * _width + x) * 4], px);
        }
    }
}

void Bitmap::draw(const TextField& TEXT, const AffineMatrix& MATRIX,
                  const std::optional<ColorTransform>& COLOR, const std::optional<PixelRect>& CLIP,
                  bool SMOOTHING) {
    TEXT.drawInto(*this, MATRIX, COLOR, CLIP, SMOOTHING);
}

namespace {

// Clips a copy of SOURCE_RECT of a SW×SH source to (DEST_X, DEST_Y) in a DW×DH target; false when empty.
bool clipCopy(PixelRect& SOURCE_RECT, int& DEST_X, int& DEST_Y, int SW, int SH, int DW, int DH) {
    PixelRect s = SOURCE_RECT.intersection({0, 0, SW, SH});
    // What is cut from the source's left or top moves the destination by the same amount: a
    // rectangle at x = -3 aimed at 5 starts at source 0 and lands at 8.
    DEST_X += s.x - SOURCE_RECT.x;
    DEST_Y += s.y - SOURCE_RECT.y;
    PixelRect d = PixelRect{DEST_X, DEST_Y, s.width, s.height}.intersection({0, 0, DW, DH});
    if (d.isEmpty()) return false;
    // Clipping at the target moves the source in turn: with DEST_X = -4, d.x is 0 and the source
    // starts 4 pixels further right. This must use the old DEST_X and DEST_Y, so they are updated
    // afterwards.
    SOURCE_RECT = {s.x + d.x - DEST_X, s.y + d.y - DEST_Y, d.width, d.height};
    DEST_X = d.x;
    DEST_Y = d.y;
    return true;
}

} // namespace

void Bitmap::copyPixels(const Bitmap& SOURCE, const PixelRect& SOURCE_RECT, int DEST_X, int DEST_Y) {
    PixelRect s = SOURCE_RECT;
    if (!clipCopy(s, DEST_X, DEST_Y, SOURCE.width(), SOURCE.height(), _width, _height)) return;
    // Within one bitmap the two areas may overlap; without the copy, moving a block down one row
    // would read rows that the loop has just overwritten.
    std::optional<Bitmap> self;
    const Bitmap& src = &SOURCE == this ? self.emplace(SOURCE) : SOURCE;
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* from = src.pixels() + (static_cast<size_t>(s.y + y) * src.width() + s.x) * 4;
        uint8_t* to = &_pixels[(static_cast<size_t>(DEST_Y + y) * _width + DEST_X) * 4];
        std::copy(from, from + s.width * 4, to);
        if (!_transparent)
            for (int x = 0; x < s.width; ++x)
                to[x * 4 + 3] = 255;
    }
}

void Bitmap::copyChannel(const Bitmap& SOURCE, const PixelRect& SOURCE_RECT, int DEST_X, int DEST_Y,
                         BitmapChannel FROM, BitmapChannel TO) {
    // Alpha of an opaque bitmap has to stay 255, so such a request changes nothing.
    if (TO == BitmapChannel::ALPHA && !_transparent) return;
    PixelRect s = SOURCE_RECT;
    if (!clipCopy(s, DEST_X, DEST_Y, SOURCE.width(), SOURCE.height(), _width, _height)) return;
    std::optional<Bitmap> self;
    const Bitmap& src = &SOURCE == this ? self.emplace(SOURCE) : SOURCE;
    // The enumerators equal the byte offsets in an RGBA pixel, so they index it directly.
    int from = static_cast<int>(FROM), to = static_cast<int>(TO);
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* a = src.pixels() + (static_cast<size_t>(s.y + y) * src.width() + s.x) * 4;
        uint8_t* b = &_pixels[(static_cast<size_t>(DEST_Y + y) * _width + DEST_X) * 4];
        for (int x = 0; x < s.width; ++x)
            b[x * 4 + to] = a[x * 4 + from];
    }
}

void Bitmap::applyFilter(const GlowFilter& FILTER) {
    if (isEmpty()) return;
    FILTER.apply(*this);
}

std::vector<uint8_t> Bitmap::premultiplied() const {
    std::vector<uint8_t> out(_pixels.size());
    for (size_t i = 0; i < _pixels.size(); i += 4) {
        unsigned a = _pixels[i + 3];
        // Adding 127 before the division rounds to nearest: 200 at alpha 128 is (25600 + 127) /
        // 255 = 100. At alpha 255 colours come out unchanged.
        for (int c = 0; c < 3; ++c)
            out[i + c] = static_cast<uint8_t>((_pixels[i + c] * a + 127) / 255);
        out[i + 3] = static_cast<uint8_t>(a);
    }
    return out;
}

} // namespace platform
