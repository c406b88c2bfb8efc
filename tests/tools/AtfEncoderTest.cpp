#include "atf/AtfEncoder.h"

#include "platform/gpu/CompressedTexture.h"
#include "platform/gpu/PixelPacking.h"

#include <gtest/gtest.h>

#include <cstdlib>

using platform::Bitmap;
using platform::TextureFormat;

// What the encoder writes, the GPU's decoder reads back: exactly for raw pixels, closely for the blocks.
TEST(AtfEncoderTest, ContainersDecodeBackToThePicture) {
    // Two colours a block, in a pattern that differs per texel: blocks hold them exactly (but for the
    // 565 rounding), so a texel or block out of place shows.
    Bitmap art(16, 8, true, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            int block = y / 4 * 4 + x / 4;
            bool second = ((x * 7 + y * 3) % 5) < 2;
            uint32_t alpha = second ? 0x60 : 0xFF;
            art.setPixel32(
                x, y, alpha << 24 | uint32_t(block * 30) << 16 | uint32_t(second ? 200 : 20) << 8 | 0x40);
        }
    struct Case {
        TextureFormat format;
        int code;
        int tolerance;
    };
    for (const auto& c : std::vector<Case>{{TextureFormat::BGRA, 0, 0},
                                           {TextureFormat::COMPRESSED_ALPHA, 4, 8},
                                           {TextureFormat::COMPRESSED, 2, 8}}) {
        SCOPED_TRACE(c.code);
        std::string error;
        auto bytes = tools::AtfEncoder::encode(art, c.format, error);
        auto parsed = platform::CompressedTexture::parse(bytes, error);
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(bytes[6], c.code);
        EXPECT_EQ(bytes[7], 4);
        EXPECT_EQ(bytes[8], 3);
        EXPECT_EQ(parsed->format, c.format);
        auto decoded = parsed->decode();
        auto expected =
            c.format == TextureFormat::COMPRESSED ? art.data() : platform::premultiplyRgba(art.data());
        ASSERT_EQ(decoded.size(), expected.size());
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            if (c.format == TextureFormat::COMPRESSED && i % 4 == 3) continue; // no alpha there
            ASSERT_LE(std::abs(decoded[i] - expected[i]), c.tolerance) << "byte " << i;
        }
    }
    std::string error;
    EXPECT_TRUE(tools::AtfEncoder::encode(Bitmap(12, 8), TextureFormat::BGRA, error).empty());
    EXPECT_NE(error.find("powers of two"), std::string::npos);
    EXPECT_TRUE(tools::AtfEncoder::encode(Bitmap(8, 8), TextureFormat::BGRA_PACKED_4444, error).empty());
}
