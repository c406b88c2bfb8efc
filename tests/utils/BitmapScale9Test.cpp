#include "utils/BitmapScale9.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::Bitmap;

namespace {

// A source whose nine parts each have their own opaque colour, for a grid (L, T, CW, CH).
Bitmap partsSource(int W, int H, int L, int T, int CW, int CH) {
    Bitmap b(W, H, true, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int col = x < L ? 0 : x < L + CW ? 1 : 2;
            int row = y < T ? 0 : y < T + CH ? 1 : 2;
            b.setPixel32(x, y, 0xFF000000u | uint32_t(40 + 60 * col) << 16 | uint32_t(40 + 60 * row) << 8);
        }
    return b;
}

// The nearest part's index: smoothing blends neighbouring parts near a stretched seam.
int partColumn(uint32_t ARGB) {
    return int(std::lround(((ARGB >> 16 & 0xFF) - 40) / 60.0));
}
int partRow(uint32_t ARGB) {
    return int(std::lround(((ARGB >> 8 & 0xFF) - 40) / 60.0));
}

} // namespace

TEST(BitmapScale9Test, SameSizeZeroOrNaNGivesACopy) {
    Bitmap source = partsSource(24, 24, 8, 8, 8, 8);
    Utils::Rect grid{8, 8, 8, 8};
    for (auto [w, h] : std::vector<std::pair<double, double>>{{24, 24}, {0, 30}, {30, 0}, {NAN, 30}})
        EXPECT_EQ(BitmapScale9::getBitmap(source, grid, w, h), source) << w << "x" << h;
}

// Corners keep their pixels, edges stretch one way, the centre both, whatever the insets.
TEST(BitmapScale9Test, PartsLandWhereTheGridSays) {
    struct Case {
        int sw, sh, L, T, CW, CH;
        int w, h;
    };
    const std::vector<Case> cases = {
        {24, 24, 8, 8, 8, 8, 40, 24},  // wider only: the 8-pixel corner columns stay
        {20, 20, 4, 2, 10, 8, 50, 40}, // unequal insets: right 6, bottom 10
        {20, 20, 4, 2, 10, 8, 21, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " from " + std::to_string(c.sw));
        Bitmap source = partsSource(c.sw, c.sh, c.L, c.T, c.CW, c.CH);
        Bitmap out =
            BitmapScale9::getBitmap(source, {double(c.L), double(c.T), double(c.CW), double(c.CH)}, c.w, c.h);
        ASSERT_EQ(out.width(), c.w);
        ASSERT_EQ(out.height(), c.h);
        const int R = c.sw - c.L - c.CW, B = c.sh - c.T - c.CH;
        // Corners: byte for byte.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                bool cornerX = x < c.L || x >= c.w - R, cornerY = y < c.T || y >= c.h - B;
                if (!cornerX || !cornerY) continue;
                int sx = x < c.L ? x : x - (c.w - c.sw), sy = y < c.T ? y : y - (c.h - c.sh);
                ASSERT_EQ(out.getPixel32(x, y), source.getPixel32(sx, sy)) << x << "," << y;
            }
        // Every pixel one away from a seam shows the part it belongs to, fully opaque.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                auto nearSeam = [](int V, int A, int B2) {
                    return std::abs(V - A) <= 1 || std::abs(V - B2) <= 1;
                };
                if (nearSeam(x, c.L, c.w - R) || nearSeam(y, c.T, c.h - B)) continue;
                uint32_t p = out.getPixel32(x, y);
                int col = x < c.L ? 0 : x < c.w - R ? 1 : 2, row = y < c.T ? 0 : y < c.h - B ? 1 : 2;
                ASSERT_EQ(p >> 24, 0xFFu) << x << "," << y;
                ASSERT_EQ(partColumn(p), col) << x << "," << y;
                ASSERT_EQ(partRow(p), row) << x << "," << y;
            }
    }
}
