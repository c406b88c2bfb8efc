/*
 * Takes bitmaps through Png::encode and Png::decode and through files, and reads prepared fixtures
 * of several colour types. Pixels must come back exactly, along with the flag that tells a
 * transparent bitmap from an opaque one. The other half is about bad input: cut, garbled or
 * oversized data has to end in an empty result or in a whole bitmap, never in a partial one.
 */
#include "platform/raster/Png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

using platform::Bitmap;
using platform::Png;

namespace {

std::string fixture(const std::string& NAME) {
    return std::string(SKIDLOOP_FIXTURES) + "/raster/" + NAME;
}

// Alpha and green change with x and red with y, so a swapped channel or a shifted row cannot go
// unnoticed. The largest value is 240, so no channel spills into its neighbour.
Bitmap pattern() {
    Bitmap b(7, 5, true, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            b.setPixel32(
                x, y, (uint32_t(x * 40) << 24) | (uint32_t(y * 60) << 16) | (uint32_t(x * 30) << 8) | 0x5A);
    return b;
}

} // namespace

TEST(Png, RoundTripKeepsStraightAlphaAndTheAlphaFlag) {
    Bitmap b = pattern();
    b.setPixel32(0, 0, 0x00FF00FF); // colour under zero alpha survives too
    auto back = Png::decode(Png::encode(b));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->transparent());
    EXPECT_EQ(*back, b);

    Bitmap solid(3, 2, false, 0xFF102030);
    auto solidBack = Png::decode(Png::encode(solid));
    ASSERT_TRUE(solidBack);
    EXPECT_FALSE(solidBack->transparent());
    EXPECT_EQ(*solidBack, solid);

    // A bitmap without pixels has no PNG form and gives no bytes.
    EXPECT_TRUE(Png::encode(Bitmap()).empty());
}

TEST(Png, DecodesEveryColourTypeToRgba) {
    struct Case {
        const char* file;
        bool alpha;
        std::vector<uint32_t> pixels; // row by row
    };
    // A colour marked as transparent keeps its value and loses only its alpha, as 00808080 in the
    // grey case shows. The alpha flag is expected even where other pixels are opaque.
    const Case cases[] = {
        {"palette_trns.png",
         true,
         {0xFFFF0000, 0xFF00FF00, 0x800000FF, 0x00FFFFFF, 0x00FFFFFF, 0x800000FF, 0xFF00FF00, 0xFFFF0000}},
        {"palette.png",
         false,
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000}},
        {"grey.png", false, {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
        {"grey_trns.png", true, {0xFF000000, 0x00808080, 0xFFFFFFFF}},
        {"grey_alpha.png", true, {0xFFC8C8C8, 0x64323232}},
        {"rgb16.png", false, {0xFFFF0080, 0xFF00FF00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto b = Png::readFile(fixture(c.file));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->transparent(), c.alpha);
        // Fixes the pixel count before the loop, which turns index i into column i % width and row
        // i / width.
        ASSERT_EQ(size_t(b->width() * b->height()), c.pixels.size());
        for (int i = 0; i < int(c.pixels.size()); ++i)
            EXPECT_EQ(b->getPixel32(i % b->width(), i / b->width()), c.pixels[i]) << "pixel " << i;
    }
}

TEST(Png, DamagedFilesAreRefusedWithoutCrashing) {
    std::vector<uint8_t> good = Png::encode(pattern());
    // Cut short at every length: refused, unless only the end marker is lost after all pixels were read.
    const size_t endMarker = good.size() - 12;
    for (size_t n = 0; n < good.size(); ++n) {
        auto b = Png::decode(std::span(good.data(), n));
        // The end marker is a chunk of 12 bytes: length, type and checksum of 4 each, with no
        // data. A cut before it always loses something that is needed.
        if (n < endMarker) {
            EXPECT_FALSE(b) << "cut at " << n;
        } else if (b) {
            EXPECT_EQ(*b, pattern());
        }
    }
    // Garbled bytes: whatever decodes must be a whole bitmap of the header's size.
    std::mt19937 rng(9);
    // The generator has a fixed seed, so the rounds damage the same bytes on each run and a
    // failure can be repeated.
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bad = good;
        int flips = 1 + int(rng() % 6);
        // The first 8 bytes are the PNG signature and are left alone; otherwise the data would be
        // turned away before the chunks are read.
        for (int i = 0; i < flips; ++i)
            bad[8 + rng() % (bad.size() - 8)] = uint8_t(rng());
        auto b = Png::decode(bad);
        if (b) {
            EXPECT_EQ(b->data().size(), size_t(b->width()) * b->height() * 4);
        }
    }
    // Not a PNG at all, and a valid header asking for an absurd size.
    const std::string text = "<TextureAtlas/>";
    EXPECT_FALSE(Png::decode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    std::vector<uint8_t> huge = good;
    // IHDR width is at bytes 16..19; its CRC must still match, so rebuild it.
    huge[16] = 0x00, huge[17] = 0x10, huge[18] = 0x00, huge[19] = 0x00; // 1 048 576 px wide
    // The CRC-32 that PNG uses, one bit at a time: 0u - (c & 1) is all ones when the low bit is
    // set, so the constant is mixed in just then.
    auto crc = [](const uint8_t* P, size_t N) {
        uint32_t c = 0xFFFFFFFF;
        for (size_t i = 0; i < N; ++i) {
            c ^= P[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    // The checksum covers the chunk type and its data but not its length: 4 + 13 = 17 bytes from
    // offset 12. It is stored at 29 to 32, highest byte first.
    uint32_t c = crc(&huge[12], 17);
    huge[29] = uint8_t(c >> 24), huge[30] = uint8_t(c >> 16), huge[31] = uint8_t(c >> 8),
    huge[32] = uint8_t(c);
    // With the checksum correct, the refusal cannot come from a CRC mismatch.
    EXPECT_FALSE(Png::decode(huge));
}

TEST(Png, FilesAreWrittenWholeOrNotAtAll) {
    std::filesystem::path dir = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "test-out" / "png";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "pattern.png").string();
    ASSERT_TRUE(Png::writeFile(path, pattern()));
    auto back = Png::readFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, pattern());
    // No temporary file may stay behind beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // The folder does not exist, and writeFile must report that as failure.
    EXPECT_FALSE(Png::writeFile((dir / "missing" / "x.png").string(), pattern()));
    EXPECT_FALSE(Png::readFile((dir / "missing.png").string()));
}
