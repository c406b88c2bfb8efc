/*
 * Applies GlowFilter to bitmaps and checks how far the glow reaches and where it lies. The reach
 * announced by extraX, extraY and grow has to match the pixels that applyFilter really touches,
 * which alphaBounds measures. The glow goes beneath the picture, so it shows outside it and
 * through its half-transparent parts.
 */
#include "platform/raster/GlowFilter.h"
#include "platform/raster/Bitmap.h"

#include <gtest/gtest.h>

using platform::Bitmap;
using platform::GlowFilter;
using platform::PixelRect;

namespace {

// The smallest rectangle holding every pixel with some alpha.
PixelRect alphaBounds(const Bitmap& B) {
    // The bounds start inside out, so the first pixel found sets all four; x1 still at -1 means
    // there was none.
    int x0 = B.width(), y0 = B.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < B.height(); ++y)
        for (int x = 0; x < B.width(); ++x)
            if (B.getPixel32(x, y) >> 24) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    return x1 < 0 ? PixelRect{} : PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

} // namespace

TEST(GlowFilter, WidensTheAlphaByExactlyItsArea) {
    struct Case {
        double blurX, blurY, strength;
        int quality, extraX, extraY;
    };
    // The reach is half the blur, rounded down, times the quality: 7 at quality 2 gives 3 * 2 = 6.
    // A blur of 1 or a quality of 0 therefore adds nothing.
    const Case cases[] = {
        {4, 4, 0.4, 3, 6, 6}, // the text cut-outs' shadow at scale 1
        {2, 2, 0.4, 3, 3, 3}, // ... at scale 0.5
        {8, 8, 0.4, 3, 12, 12}, {7, 2, 1, 2, 6, 2}, {16, 0, 2, 1, 8, 0},
        {1, 1, 1, 3, 0, 0},     {4, 4, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blur " << c.blurX << "x" << c.blurY << " q" << c.quality);
        GlowFilter glow(0x000000, 1, c.blurX, c.blurY, c.strength, c.quality);
        EXPECT_EQ(glow.extraX(), c.extraX);
        EXPECT_EQ(glow.extraY(), c.extraY);
        PixelRect block{20, 24, 10, 6};
        EXPECT_EQ(glow.grow(block),
                  (PixelRect{20 - c.extraX, 24 - c.extraY, 10 + 2 * c.extraX, 6 + 2 * c.extraY}));
        // Large enough that the widest glow, 12 on each side, is not cut at an edge.
        Bitmap b(60, 60, true, 0);
        b.fillRect(block, 0xFFFF0000);
        b.applyFilter(glow);
        EXPECT_EQ(alphaBounds(b), glow.grow(block));
        EXPECT_EQ(b.getPixel32(25, 26), 0xFFFF0000u) << "the picture stays on top";
    }
}

TEST(GlowFilter, LaysItsColourUnderThePictureAndIsCutAtTheEdges) {
    Bitmap b(12, 12, true, 0);
    b.fillRect({0, 0, 4, 12}, 0x80FFFFFF);
    b.applyFilter(GlowFilter(0x0000FF, 0.5, 4, 4, 1, 1));
    // The picture ends at column 3 and this glow reaches 2 further, so column 5 is its last and
    // column 11 stays empty.
    uint32_t out = b.getPixel32(5, 6);
    EXPECT_GT(out >> 24, 0u);
    EXPECT_EQ(out & 0xFFFFFF, 0x0000FFu) << "only the glow colour outside the picture";
    uint32_t in = b.getPixel32(1, 6);
    EXPECT_GT(in >> 24, 0x80u) << "the glow shows through a half-transparent picture";
    EXPECT_EQ(b.getPixel32(11, 6), 0u);

    Bitmap solid(4, 4, false, 0xFF336699);
    Bitmap before = solid;
    solid.applyFilter(GlowFilter(0, 1, 4, 4, 1, 3));
    EXPECT_EQ(solid, before) << "nothing shows under an opaque bitmap";
}
