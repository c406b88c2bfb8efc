#include "platform/raster/GlowFilter.h"

#include "platform/raster/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// The largest blur we honour: beyond it the glow is wider than any bitmap we make.
constexpr double MAX_BLUR = 255;
constexpr int MAX_PASSES = 15;

// One box pass along a line of N values spaced STRIDE apart. A window holding no coloured value gives an
// exact zero (and clears the running sum's rounding residue), so the glow ends exactly where
// extraX/extraY say.
void boxLine(const double* IN, double* OUT, int N, int STRIDE, int R) {
    double k = 1.0 / (2 * R + 1);
    double sum = 0;
    int nonZero = 0;
    for (int j = 0; j <= std::min(N - 1, R); ++j) {
        sum += IN[j * STRIDE];
        nonZero += IN[j * STRIDE] > 0;
    }
    for (int i = 0; i < N; ++i) {
        if (nonZero == 0) sum = 0;
        OUT[i * STRIDE] = nonZero == 0 ? 0.0 : std::max(0.0, sum * k);
        int in = i + R + 1, out = i - R;
        if (in < N) {
            sum += IN[in * STRIDE];
            nonZero += IN[in * STRIDE] > 0;
        }
        if (out >= 0) {
            sum -= IN[out * STRIDE];
            nonZero -= IN[out * STRIDE] > 0;
        }
    }
}

} // namespace

int GlowFilter::radius(double BLUR) {
    if (!(BLUR >= 2)) return 0; // also NaN
    return static_cast<int>(std::min(BLUR, MAX_BLUR)) / 2;
}

int GlowFilter::passes() const {
    return std::clamp(quality, 0, MAX_PASSES);
}

int GlowFilter::extraX() const {
    return passes() * radius(blurX);
}
int GlowFilter::extraY() const {
    return passes() * radius(blurY);
}

PixelRect GlowFilter::grow(const PixelRect& RECT) const {
    int ex = extraX(), ey = extraY();
    return {RECT.x - ex, RECT.y - ey, RECT.width + 2 * ex, RECT.height + 2 * ey};
}

void GlowFilter::apply(Bitmap& BITMAP) const {
    int q = passes();
    double k = std::clamp(std::isfinite(strength) ? strength : 0.0, 0.0, 255.0) *
               std::clamp(std::isfinite(alpha) ? alpha : 0.0, 0.0, 1.0);
    if (q == 0 || k == 0 || BITMAP.isEmpty() || !BITMAP.transparent()) return;
    int rx = radius(blurX), ry = radius(blurY);
    // The work plane reaches as far as the glow does, so what flows past an edge can come back in a later
    // pass.
    int ex = q * rx, ey = q * ry;
    int w = BITMAP.width(), h = BITMAP.height();
    int pw = w + 2 * ex, ph = h + 2 * ey;
    std::vector<double> a(static_cast<size_t>(pw) * ph, 0.0), tmp(a.size());
    const uint8_t* px = BITMAP.pixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[static_cast<size_t>(y + ey) * pw + x + ex] = px[(y * w + x) * 4 + 3] / 255.0;
    for (int pass = 0; pass < q; ++pass) {
        if (rx > 0) {
            for (int y = 0; y < ph; ++y)
                boxLine(&a[size_t(y) * pw], &tmp[size_t(y) * pw], pw, 1, rx);
            a.swap(tmp);
        }
        if (ry > 0) {
            for (int x = 0; x < pw; ++x)
                boxLine(&a[x], &tmp[x], ph, pw, ry);
            a.swap(tmp);
        }
    }

    double gr = (color >> 16) & 0xFF, gg = (color >> 8) & 0xFF, gb = color & 0xFF;
    uint8_t* out = BITMAP.pixels();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double g = std::min(1.0, a[static_cast<size_t>(y + ey) * pw + x + ex] * k);
            // Any glow at all shows as at least 1/255, so its reach is exactly the reported area.
            double ga = g > 0 ? std::max(1.0, std::ceil(g * 255 - 1e-9)) / 255 : 0;
            uint8_t* p = out + (y * w + x) * 4;
            double sa = p[3] / 255.0;
            if (ga <= 0 || sa >= 1) continue;
            double oa = sa + ga * (1 - sa);
            double c[3] = {gr, gg, gb};
            for (int i = 0; i < 3; ++i) {
                double v = (p[i] * sa + c[i] * ga * (1 - sa)) / oa;
                p[i] = static_cast<uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
            }
            p[3] = static_cast<uint8_t>(std::clamp(std::floor(oa * 255 + 0.5), 0.0, 255.0));
        }
    }
}

} // namespace platform
