/*
 * Checks Bitmap pixel by pixel, with colours written as 0xAARRGGBB and alpha kept straight, not
 * multiplied into the colour. The tests cover creation, drawing through a matrix, plain copies,
 * copies of a single channel, and the way in and out as raw bytes. Two rules run through them: an
 * opaque bitmap reads back alpha FF whatever is written to it, and areas outside a bitmap are cut
 * off without an error. Expected values are exact, so a change in rounding shows up here.
 */
#include "platform/raster/Bitmap.h"

#include "debug.h"
#include "model/Model.h"

#include <gtest/gtest.h>

using platform::AffineMatrix;
using platform::Bitmap;
using platform::BitmapChannel;
using platform::ColorTransform;
using platform::PixelRect;

TEST(Bitmap, FillsAndOpaqueKeepsFullAlpha) {
    Bitmap clear(3, 2, true, 0x80112233);
    EXPECT_EQ(clear.getPixel32(2, 1), 0x80112233u);
    Bitmap solid(3, 2, false, 0x00112233);
    EXPECT_EQ(solid.getPixel32(0, 0), 0xFF112233u);
    solid.setPixel32(1, 1, 0x10ABCDEF);
    // Only the alpha is forced to FF; the colour ABCDEF is stored as given and not darkened by the
    // alpha of 10.
    EXPECT_EQ(solid.getPixel32(1, 1), 0xFFABCDEFu);
    EXPECT_EQ(solid.getPixel32(3, 0), 0u) << "outside reads as nothing";
    // Without further arguments a bitmap starts as opaque white.
    Bitmap def(1, 1);
    EXPECT_EQ(def.getPixel32(0, 0), 0xFFFFFFFFu);
}

TEST(Bitmap, BadSizesGiveAnEmptyBitmapThatIgnoresEverything) {
    std::vector<std::string> log;
    Model::DEBUG = true;
    // The callback holds a reference to the local log, so resetDebug has to run before this test
    // returns.
    setDebugOutput([&](const std::string& LINE) { log.push_back(LINE); });
    struct Case {
        int w, h;
    };
    // A zero on either side, a negative side, and one step past the largest side allowed.
    for (Case c : {Case{0, 5}, Case{5, 0}, Case{-1, 3}, Case{Bitmap::MAX_SIDE + 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Bitmap b(c.w, c.h);
        EXPECT_TRUE(b.isEmpty());
        Bitmap other(4, 4, true, 0xFF00FF00);
        // From here the empty bitmap serves both as target and as source; neither may change the
        // 4x4 bitmap or fail.
        b.fill(0xFFFFFFFF);
        b.draw(other, AffineMatrix::scaling(3, 3), std::nullopt, std::nullopt, true);
        b.copyPixels(other, other.rect(), 0, 0);
        other.draw(b);
        other.copyPixels(b, {0, 0, 10, 10}, 0, 0);
        EXPECT_EQ(other.getPixel32(0, 0), 0xFF00FF00u);
        ASSERT_FALSE(log.empty());
        // Looks at the last line logged, so the calls on the empty bitmap must not have logged
        // anything after the size message.
        EXPECT_NE(log.back().find("Bitmap: invalid size " + std::to_string(c.w) + "x" + std::to_string(c.h)),
                  std::string::npos);
    }
    resetDebug();
    Model::resetSettings();
}

TEST(Bitmap, DrawCompositesStraightAlphaSourceOver) {
    struct Case {
        const char* name;
        bool destTransparent;
        uint32_t dest, src, expected;
    };
    // Half over half: the alpha is 128 + 128 * 127 / 255 = 191.75, so C0. Red is 255 * 128 /
    // 191.75 = 170, or AA, and blue is 255 * 63.75 / 191.75 = 85, or 55. Dividing by the new alpha
    // is what keeps the colour straight.
    const Case cases[] = {
        {"opaque source replaces", true, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000},
        {"clear source leaves", true, 0xFF0000FF, 0x00FF0000, 0xFF0000FF},
        {"half over opaque mixes", true, 0xFF0000FF, 0x80FF0000, 0xFF80007F},
        {"over nothing keeps colour", true, 0x00000000, 0x40FF8000, 0x40FF8000},
        {"half over half", true, 0x800000FF, 0x80FF0000, 0xC0AA0055},
        {"into opaque bitmap", false, 0xFF0000FF, 0x80FF0000, 0xFF80007F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap dst(2, 1, c.destTransparent, c.dest);
        Bitmap src(1, 1, true, c.src);
        // Lands on the right pixel only, so the left one can show that the draw touched nothing
        // else.
        dst.draw(src, AffineMatrix::translation(1, 0));
        EXPECT_EQ(dst.getPixel32(1, 0), c.expected);
        EXPECT_EQ(dst.getPixel32(0, 0), c.destTransparent ? c.dest : (c.dest | 0xFF000000u));
    }
}

TEST(Bitmap, DrawScalesClipsAndTransformsColour) {
    Bitmap src(2, 2, true, 0);
    src.setPixel32(0, 0, 0xFFFF0000);
    src.setPixel32(1, 0, 0xFF00FF00);
    src.setPixel32(0, 1, 0xFF0000FF);
    src.setPixel32(1, 1, 0xFFFFFFFF);

    Bitmap big(4, 4, true, 0);
    // Each source pixel becomes a 2x2 block: the centre of (2, 1) maps back to (1.25, 0.75), which
    // lies in source pixel (1, 0), the green one.
    big.draw(src, AffineMatrix::scaling(2, 2));
    EXPECT_EQ(big.getPixel32(1, 1), 0xFFFF0000u);
    EXPECT_EQ(big.getPixel32(2, 1), 0xFF00FF00u);
    EXPECT_EQ(big.getPixel32(1, 2), 0xFF0000FFu);
    EXPECT_EQ(big.getPixel32(3, 3), 0xFFFFFFFFu);

    // Halving with smoothing averages each 2x2 block.
    Bitmap half(2, 2, true, 0);
    half.draw(big, AffineMatrix::scaling(0.5, 0.5), std::nullopt, std::nullopt, true);
    EXPECT_EQ(half.getPixel32(0, 0), 0xFFFF0000u);
    Bitmap one(1, 1, true, 0);
    one.draw(src, AffineMatrix::scaling(0.5, 0.5), std::nullopt, std::nullopt, true);
    // Each channel is at 255 in two of the four pixels: 510 / 4 = 127.5, rounded up to 80 in hex.
    EXPECT_EQ(one.getPixel32(0, 0), 0xFF808080u);

    // A clip keeps the draw inside its rectangle.
    Bitmap clipped(4, 4, true, 0);
    // The clip is in target pixels and covers columns 2 to 3 and rows 0 to 1, so (1, 1) is left of
    // it and (2, 2) below it.
    clipped.draw(src, AffineMatrix::scaling(2, 2), std::nullopt, PixelRect{2, 0, 2, 2});
    EXPECT_EQ(clipped.getPixel32(1, 1), 0u);
    EXPECT_EQ(clipped.getPixel32(2, 1), 0xFF00FF00u);
    EXPECT_EQ(clipped.getPixel32(2, 2), 0u);

    // A half-pixel move with smoothing blends neighbours; without it the nearest pixel wins.
    Bitmap row(2, 1, true, 0);
    row.setPixel32(0, 0, 0xFF000000);
    row.setPixel32(1, 0, 0xFFFFFFFF);
    Bitmap moved(3, 1, false, 0xFF000000);
    moved.draw(row, AffineMatrix::translation(0.5, 0), std::nullopt, std::nullopt, true);
    // The centre of this pixel, 1.5, maps back to 1.0, right between black and white, which gives
    // 127.5 and so 80.
    EXPECT_EQ(moved.getPixel32(1, 0), 0xFF808080u);

    // A rotation by a quarter turn about the origin, moved back into view.
    Bitmap turned(2, 2, true, 0);
    // The matrix sends (x, y) to (2 - y, x). The red pixel's centre (0.5, 0.5) goes to (1.5, 0.5),
    // and the blue one's (0.5, 1.5) to (0.5, 0.5).
    turned.draw(src, AffineMatrix(0, 1, -1, 0, 2, 0));
    EXPECT_EQ(turned.getPixel32(1, 0), 0xFFFF0000u);
    EXPECT_EQ(turned.getPixel32(0, 0), 0xFF0000FFu);

    // The tint replaces the colour altogether, so even white turns into 102030; the alpha is 255 *
    // 0.5, rounded to 80.
    ColorTransform tint = ColorTransform::tint(0x102030);
    tint.alphaMultiplier = 0.5;
    Bitmap tinted(2, 2, true, 0);
    tinted.draw(src, {}, tint);
    EXPECT_EQ(tinted.getPixel32(1, 1), 0x80102030u);

    // A singular matrix draws nothing.
    Bitmap flat(2, 2, true, 0);
    // A scale of 0 squeezes the picture to no width, and such a matrix has no inverse to look up
    // source pixels with.
    flat.draw(src, AffineMatrix::scaling(0, 1));
    EXPECT_EQ(flat, Bitmap(2, 2, true, 0));
}

TEST(Bitmap, DrawOntoItselfReadsTheOriginal) {
    Bitmap b(2, 1, true, 0);
    b.setPixel32(0, 0, 0xFFFF0000);
    b.draw(b, AffineMatrix::translation(1, 0));
    EXPECT_EQ(b.getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(b.getPixel32(1, 0), 0xFFFF0000u);
}

TEST(Bitmap, CopyPixelsReplacesWithoutBlendingAndClips) {
    Bitmap src(3, 3, true, 0x40123456);
    src.setPixel32(2, 2, 0x00ABCDEF);
    Bitmap dst(4, 4, true, 0xFFFFFFFF);
    // The source has only columns and rows 1 to 2 of that rectangle. Source (x, y) goes to (x - 2,
    // y + 1), so column 1 falls off the left, (2, 1) lands on (0, 2) and (2, 2) on (0, 3).
    dst.copyPixels(src, {1, 1, 5, 5}, -1, 2); // clipped on the left and at the bottom
    EXPECT_EQ(dst.getPixel32(0, 2), 0x40123456u);
    EXPECT_EQ(dst.getPixel32(0, 3), 0x00ABCDEFu) << "alpha 0 is copied as it is";
    EXPECT_EQ(dst.getPixel32(1, 2), 0xFFFFFFFFu) << "source column 3 does not exist";
    Bitmap pairs(4, 4, true, 0xFFFFFFFF);
    pairs.copyPixels(src, {0, 0, 2, 2}, 1, 1);
    EXPECT_EQ(pairs.getPixel32(1, 1), 0x40123456u);
    EXPECT_EQ(pairs.getPixel32(2, 2), 0x40123456u);
    EXPECT_EQ(pairs.getPixel32(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(pairs.getPixel32(0, 0), 0xFFFFFFFFu);

    Bitmap solid(2, 2, false, 0);
    solid.copyPixels(src, src.rect(), 0, 0);
    EXPECT_EQ(solid.getPixel32(0, 0), 0xFF123456u);
}

TEST(Bitmap, CopyChannelWritesOneChannelOnly) {
    Bitmap mask(2, 1, false, 0xFFFFFFFF);
    mask.setPixel32(1, 0, 0xFF102080);
    Bitmap back(4, 1, true, 0xFFAABBCC);
    // The mask's blue values FF and 80 become the alpha of columns 2 and 3; the colours there
    // stay.
    back.copyChannel(mask, mask.rect(), 2, 0, BitmapChannel::BLUE, BitmapChannel::ALPHA);
    EXPECT_EQ(back.getPixel32(0, 0), 0xFFAABBCCu);
    EXPECT_EQ(back.getPixel32(2, 0), 0xFFAABBCCu);
    EXPECT_EQ(back.getPixel32(3, 0), 0x80AABBCCu);

    // The mask's second pixel has 10 in red, which replaces the BB in green and nothing else.
    back.copyChannel(mask, mask.rect(), 0, 0, BitmapChannel::RED, BitmapChannel::GREEN);
    EXPECT_EQ(back.getPixel32(1, 0), 0xFFAA10CCu);

    Bitmap solid(1, 1, false, 0xFF000000);
    solid.copyChannel(mask, mask.rect(), 0, 0, BitmapChannel::BLUE, BitmapChannel::ALPHA);
    EXPECT_EQ(solid.getPixel32(0, 0), 0xFF000000u) << "an opaque bitmap stays opaque";
}

TEST(Bitmap, WrapsRawPixels) {
    // The bytes run red, green, blue, alpha, so 5, 6, 7, 8 reads back as 08050607.
    Bitmap b = Bitmap::fromPixels(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(b.getPixel32(1, 0), 0x08050607u);
    EXPECT_EQ(Bitmap::fromPixels(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, false).getPixel32(0, 0), 0xFF010203u);
    EXPECT_TRUE(Bitmap::fromPixels(2, 2, {1, 2, 3, 4}).isEmpty()) << "too few bytes";
    EXPECT_TRUE(Bitmap::fromPixels(0, 0, {}).isEmpty());
}

TEST(Bitmap, PremultipliesForUpload) {
    Bitmap b(2, 1, true, 0x80FF8000);
    b.setPixel32(1, 0, 0x00FFFFFF);
    // With alpha 128, red 255 becomes 128 and green 128 becomes 64; with alpha 0 the white turns
    // into four zeros.
    std::vector<uint8_t> p = b.premultiplied();
    EXPECT_EQ(p, (std::vector<uint8_t>{128, 64, 0, 128, 0, 0, 0, 0}));
}
