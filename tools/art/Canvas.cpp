/*
 * Wraps a cairo image surface with its drawing context and converts between cairo's premultiplied
 * 32-bit words and the straight-alpha bytes of the bitmaps. Code that touches the pixels directly
 * first flushes cairo's pending drawing and, after changing them, marks the surface dirty.
 * Blurring is built from repeated box averages, shared by the whole-canvas blur and the
 * single-channel one behind soft shadows. The remaining functions work on a caller's context: they
 * set colours, build paths and fill the current path with gradients.
 */
#include "art/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace art {

Canvas::Canvas(int WIDTH, int HEIGHT) : _width(std::max(1, WIDTH)), _height(std::max(1, HEIGHT)) {
    _surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, _width, _height);
    _cr = cairo_create(_surface);
}

// An empty bitmap leaves a transparent 1 x 1 canvas. The sizes otherwise match, which is why the
// loops can use the canvas's width to step through the bitmap's rows.
Canvas::Canvas(const platform::Bitmap& BITMAP) : Canvas(BITMAP.width(), BITMAP.height()) {
    if (BITMAP.isEmpty()) return;
    cairo_surface_flush(_surface);
    unsigned char* data = cairo_image_surface_get_data(_surface);
    const int stride = cairo_image_surface_get_stride(_surface);
    for (int y = 0; y < _height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        const uint8_t* src = BITMAP.pixels() + static_cast<size_t>(y) * _width * 4;
        for (int x = 0; x < _width; ++x, src += 4) {
            // An opaque bitmap's alpha byte is ignored and taken as 255.
            const unsigned a = BITMAP.transparent() ? src[3] : 255;
            // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100.
            auto pre = [a](unsigned C) { return (C * a + 127) / 255; };
            row[x] = a << 24 | pre(src[0]) << 16 | pre(src[1]) << 8 | pre(src[2]);
        }
    }
    cairo_surface_mark_dirty(_surface);
}

Canvas::~Canvas() {
    release();
}

// The source keeps its size but loses both pointers. Reading its pixels then gives zeros and
// blurring it does nothing, but its cr() is null and must not be drawn with.
Canvas::Canvas(Canvas&& OTHER) noexcept
    : _width(OTHER._width), _height(OTHER._height), _surface(std::exchange(OTHER._surface, nullptr)),
      _cr(std::exchange(OTHER._cr, nullptr)) {}

Canvas& Canvas::operator=(Canvas&& OTHER) noexcept {
    // Without this test, moving a canvas onto itself would destroy its own surface first.
    if (this != &OTHER) {
        release();
        _width = OTHER._width;
        _height = OTHER._height;
        _surface = std::exchange(OTHER._surface, nullptr);
        _cr = std::exchange(OTHER._cr, nullptr);
    }
    return *this;
}

// The pointers are cleared so that a second call does nothing.
void Canvas::release() {
    if (_cr) cairo_destroy(_cr);
    if (_surface) cairo_surface_destroy(_surface);
    _cr = nullptr;
    _surface = nullptr;
}

std::vector<uint8_t> Canvas::toPixels() const {
    // Filled with zeros, so fully transparent pixels can simply be skipped below.
    std::vector<uint8_t> out(static_cast<size_t>(_width) * _height * 4, 0);
    if (!_surface) return out;
    cairo_surface_flush(_surface);
    const unsigned char* data = cairo_image_surface_get_data(_surface);
    const int stride = cairo_image_surface_get_stride(_surface);
    // Division by alpha, once per alpha value rather than per channel.
    uint32_t scale[256];
    // Holds 255 / alpha in 16.16 fixed point. Entry 0 stays unset and is never read, as alpha 0 is
    // skipped before the lookup. At alpha 128 the factor is 130560, which turns a premultiplied
    // 100 into 199. The product fits 32 bits even at alpha 1, where 255 times the factor is
    // 4261478400.
    for (unsigned a = 1; a < 256; ++a)
        scale[a] = (255u * 65536u + a / 2) / a;
    uint8_t* dst = out.data();
    for (int y = 0; y < _height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < _width; ++x, dst += 4) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            if (a == 0) continue;
            if (a == 255) {
                dst[0] = static_cast<uint8_t>(p >> 16), dst[1] = static_cast<uint8_t>(p >> 8);
                dst[2] = static_cast<uint8_t>(p), dst[3] = 255;
                continue;
            }
            const uint32_t k = scale[a];
            dst[0] = static_cast<uint8_t>(std::min(255u, ((p >> 16 & 0xFF) * k + 32768) >> 16));
            dst[1] = static_cast<uint8_t>(std::min(255u, ((p >> 8 & 0xFF) * k + 32768) >> 16));
            dst[2] = static_cast<uint8_t>(std::min(255u, ((p & 0xFF) * k + 32768) >> 16));
            dst[3] = static_cast<uint8_t>(a);
        }
    }
    return out;
}

platform::Bitmap Canvas::toBitmap() const {
    return platform::Bitmap::fromPixels(_width, _height, toPixels(), true);
}

// Flushes and converts on each call, which suits single probes; toPixels is the cheaper way to
// read many. Out of range gives 0, the same as a fully transparent pixel.
uint32_t Canvas::pixel(int X, int Y) const {
    if (!_surface || X < 0 || Y < 0 || X >= _width || Y >= _height) return 0;
    cairo_surface_flush(_surface);
    const unsigned char* data = cairo_image_surface_get_data(_surface);
    const uint32_t p =
        reinterpret_cast<const uint32_t*>(data + Y * cairo_image_surface_get_stride(_surface))[X];
    const unsigned a = p >> 24;
    if (a == 0) return 0;
    auto straight = [a](unsigned C) { return std::min(255u, (C * 255 + a / 2) / a); };
    return a << 24 | straight(p >> 16 & 0xFF) << 16 | straight(p >> 8 & 0xFF) << 8 | straight(p & 0xFF);
}

namespace {

// One box pass of half-width R along rows (STEP 1) or columns, in place over a float plane.
void boxPass(std::vector<float>& PLANE, int W, int H, int R, bool ALONG_ROWS) {
    // Both directions share the loops below: n samples to a line, step floats apart, with the line
    // starts worked out per direction.
    const int n = ALONG_ROWS ? W : H, lines = ALONG_ROWS ? H : W;
    const int step = ALONG_ROWS ? 1 : W;
    // sum[i] holds the total of the first i samples, so each window is one subtraction and the
    // cost does not grow with R.
    std::vector<float> lineBuffer(n), sumBuffer(n + 1);
    float* line = lineBuffer.data();
    float* sum = sumBuffer.data();
    const float inv = 1.0f / static_cast<float>(2 * R + 1);
    for (int l = 0; l < lines; ++l) {
        float* first = PLANE.data() + (ALONG_ROWS ? static_cast<size_t>(l) * W : l);
        sum[0] = 0;
        for (int i = 0; i < n; ++i)
            sum[i + 1] = sum[i] + first[static_cast<size_t>(i) * step];
        for (int i = 0; i < n; ++i) {
            // The window runs from a up to but not including b, hence the + 1.
            const int a = std::max(0, i - R), b = std::min(n, i + R + 1);
            line[i] = (sum[b] - sum[a]) * inv;
        }
        for (int i = 0; i < n; ++i)
            first[static_cast<size_t>(i) * step] = line[i];
    }
}

// Blurs one 8-bit plane (an A8 surface's data) over the given box.
void blurPlane(unsigned char* DATA, int STRIDE, int X0, int Y0, int W, int H, int R) {
    // Floats carry the values through all six passes, so rounding happens only once, when writing
    // back. The box must lie inside the surface; the caller clips it.
    std::vector<float> plane(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            plane[static_cast<size_t>(y) * W + x] = DATA[(y + Y0) * STRIDE + x + X0];
    // A square average splits into rows and then columns, and three rounds bring the result near a
    // bell curve. Each round spreads by R, so ink travels at most 3 * R pixels each way.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(plane, W, H, R, true);
        boxPass(plane, W, H, R, false);
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            DATA[(y + Y0) * STRIDE + x + X0] = static_cast<unsigned char>(
                std::clamp(std::lround(plane[static_cast<size_t>(y) * W + x]), 0L, 255L));
}

} // namespace

void Canvas::blur(double RADIUS) {
    blur(RADIUS, {0, 0, _width, _height});
}

void Canvas::blur(double RADIUS, const platform::PixelRect& REGION) {
    // A radius of 0 or less leaves the canvas untouched.
    if (!_surface || RADIUS <= 0) return;
    // Three box passes of this half-width give about the requested gaussian spread.
    const int r = std::max(1, static_cast<int>(std::lround(RADIUS / 1.7)));
    // The margin is how far three passes can spread: RADIUS 5 gives r 3 and 9 pixels on each side.
    // REGION should hold the whole shape, since pixels outside this box count as 0, and other
    // drawing inside the margin is blurred with it.
    const int x0 = std::max(0, REGION.x - 3 * r), y0 = std::max(0, REGION.y - 3 * r);
    const int x1 = std::min(_width, REGION.x + REGION.width + 3 * r);
    const int y1 = std::min(_height, REGION.y + REGION.height + 3 * r);
    const int w = x1 - x0, h = y1 - y0;
    // Also covers a region that lies wholly off the canvas.
    if (w <= 0 || h <= 0) return;
    cairo_surface_flush(_surface);
    unsigned char* data = cairo_image_surface_get_data(_surface);
    const int stride = cairo_image_surface_get_stride(_surface);
    std::vector<float> plane(static_cast<size_t>(w) * h);
    // The four bytes of each word are blurred one after another through the same plane. Working on
    // premultiplied values keeps the colour of transparent pixels from bleeding into the edges.
    for (int shift = 0; shift < 32; shift += 8) {
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + (y + y0) * stride) + x0;
            for (int x = 0; x < w; ++x)
                plane[y * w + x] = static_cast<float>(row[x] >> shift & 0xFF);
        }
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(plane, w, h, r, true);
            boxPass(plane, w, h, r, false);
        }
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + (y + y0) * stride) + x0;
            for (int x = 0; x < w; ++x) {
                const auto v = static_cast<uint32_t>(std::clamp(std::lround(plane[y * w + x]), 0L, 255L));
                // Replaces only the current channel's byte; those still to come keep their
                // unblurred values.
                row[x] = (row[x] & ~(0xFFu << shift)) | v << shift;
            }
        }
    }
    // Rounding per channel may leave a colour above its alpha; premultiplied data must not.
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = x0; x < x1; ++x) {
            const uint32_t a = row[x] >> 24;
            uint32_t c[3] = {row[x] >> 16 & 0xFF, row[x] >> 8 & 0xFF, row[x] & 0xFF};
            for (auto& v : c)
                v = std::min(v, a);
            row[x] = a << 24 | c[0] << 16 | c[1] << 8 | c[2];
        }
    }
    // Tells cairo that the pixels changed behind its back, so that later drawing does not use
    // stale data.
    cairo_surface_mark_dirty(_surface);
}

// Cairo takes straight colour here and premultiplies it itself, so the channels must not be
// multiplied by alpha beforehand.
void setColor(cairo_t* CR, uint32_t ARGB) {
    cairo_set_source_rgba(CR, (ARGB >> 16 & 0xFF) / 255.0, (ARGB >> 8 & 0xFF) / 255.0, (ARGB & 0xFF) / 255.0,
                          (ARGB >> 24) / 255.0);
}

// The channels are mixed without weighting by alpha, so going towards 0x00000000 darkens as well
// as fades. T outside 0 to 1 carries on past the ends and is clamped per channel; 0 and 255 at T
// 0.25 give 64.
uint32_t mix(uint32_t A, uint32_t B, double T) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double a = A >> shift & 0xFF, b = B >> shift & 0xFF;
        out |= static_cast<uint32_t>(std::clamp(std::lround(a + (b - a) * T), 0L, 255L)) << shift;
    }
    return out;
}

uint32_t shade(uint32_t ARGB, double FACTOR) {
    uint32_t out = ARGB & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double c = ARGB >> shift & 0xFF;
        // Above 1 the excess is the share of the way to white: 1.5 takes 100 to 100 + 155 * 0.5,
        // rounded to 178, and 2 gives full white.
        const double v = FACTOR <= 1 ? c * FACTOR : c + (255 - c) * (FACTOR - 1);
        out |= static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << shift;
    }
    return out;
}

void roundedRect(cairo_t* CR, double X, double Y, double W, double H, double RADIUS) {
    // The outer limit keeps the radius from going negative when a side or RADIUS does.
    const double r = std::max(0.0, std::min(RADIUS, std::min(W, H) / 2));
    // Starts a separate piece, so no line is drawn from an earlier current point to the first arc.
    // Path already present is kept and will be filled along with this one.
    cairo_new_sub_path(CR);
    // Only the corners are given, clockwise from the top right; cairo joins each arc to the one
    // before with a straight line, and closing adds the last side.
    cairo_arc(CR, X + W - r, Y + r, r, -M_PI / 2, 0);
    cairo_arc(CR, X + W - r, Y + H - r, r, 0, M_PI / 2);
    cairo_arc(CR, X + r, Y + H - r, r, M_PI / 2, M_PI);
    cairo_arc(CR, X + r, Y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(CR);
}

namespace {
void addStop(cairo_pattern_t* P, double OFFSET, uint32_t ARGB) {
    cairo_pattern_add_color_stop_rgba(P, OFFSET, (ARGB >> 16 & 0xFF) / 255.0, (ARGB >> 8 & 0xFF) / 255.0,
                                      (ARGB & 0xFF) / 255.0, (ARGB >> 24) / 255.0);
}
// Takes over the caller's reference to P, which must not be used afterwards. The context holds its
// own, so the gradient stays the current source: set a colour before a following stroke.
void fillWith(cairo_t* CR, cairo_pattern_t* P, bool PRESERVE) {
    cairo_set_source(CR, P);
    if (PRESERVE)
        cairo_fill_preserve(CR);
    else
        cairo_fill(CR);
    cairo_pattern_destroy(P);
}
} // namespace

// Beyond the two end points the end colours simply continue, cairo's default for gradients.
void fillLinear(cairo_t* CR, double X0, double Y0, double X1, double Y1, uint32_t FROM, uint32_t TO,
                bool PRESERVE) {
    cairo_pattern_t* p = cairo_pattern_create_linear(X0, Y0, X1, Y1);
    addStop(p, 0, FROM);
    addStop(p, 1, TO);
    fillWith(CR, p, PRESERVE);
}

void fillRadial(cairo_t* CR, double CX, double CY, double RADIUS, uint32_t INNER, uint32_t OUTER,
                bool PRESERVE) {
    // The tiny minimum keeps a real outer circle when RADIUS is 0 or negative; practically the
    // whole path then gets OUTER.
    cairo_pattern_t* p = cairo_pattern_create_radial(CX, CY, 0, CX, CY, std::max(RADIUS, 1e-6));
    addStop(p, 0, INNER);
    addStop(p, 1, OUTER);
    fillWith(CR, p, PRESERVE);
}

void softShadow(Canvas& TARGET, const std::function<void(cairo_t*)>& PATH, double DX, double DY, double BLUR,
                uint32_t COLOR) {
    // One colour throughout: only the coverage needs blurring, then it masks the colour onto the target.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, TARGET.width(), TARGET.height());
    cairo_t* s = cairo_create(mask);
    // PATH runs with only this offset applied, not TARGET's own transform, so its coordinates are
    // TARGET's plain pixels.
    cairo_translate(s, DX, DY);
    PATH(s);
    // Cairo keeps the path in surface pixels, so the reset does not move it but makes the extents
    // below come out in pixels, whatever PATH did to the matrix.
    cairo_identity_matrix(s);
    double ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
    // Must come before the fill, which clears the path.
    cairo_fill_extents(s, &ex0, &ey0, &ex1, &ey1);
    cairo_set_source_rgba(s, 0, 0, 0, 1);
    cairo_fill(s);
    cairo_destroy(s);
    cairo_surface_flush(mask);
    const int r = std::max(1, static_cast<int>(std::lround(BLUR / 1.7)));
    // The box is the shape rounded outwards, the blur's reach of 3 * r and a little slack, clipped
    // to the surface as blurPlane requires. A shape from 10 to 20 with BLUR 5 has r 3 and gives 0
    // to 31.
    const int x0 = std::max(0, static_cast<int>(std::floor(ex0)) - 1 - 3 * r);
    const int y0 = std::max(0, static_cast<int>(std::floor(ey0)) - 1 - 3 * r);
    const int x1 = std::min(TARGET.width(), static_cast<int>(std::ceil(ex1)) + 2 + 3 * r);
    const int y1 = std::min(TARGET.height(), static_cast<int>(std::ceil(ey1)) + 2 + 3 * r);
    // With BLUR at 0 or below the mask stays as filled, giving a sharp shadow.
    if (BLUR > 0 && x1 > x0 && y1 > y0)
        blurPlane(cairo_image_surface_get_data(mask), cairo_image_surface_get_stride(mask), x0, y0, x1 - x0,
                  y1 - y0, r);
    cairo_surface_mark_dirty(mask);
    cairo_t* t = TARGET.cr();
    cairo_save(t);
    // The mask is already in surface pixels, so TARGET's transform must not apply a second time;
    // the restore below brings it and the old source back.
    cairo_identity_matrix(t);
    setColor(t, COLOR);
    // Each pixel's coverage scales COLOR's alpha, and TARGET's clip still applies.
    cairo_mask_surface(t, mask, 0, 0);
    cairo_restore(t);
    cairo_surface_destroy(mask);
}

} // namespace art
