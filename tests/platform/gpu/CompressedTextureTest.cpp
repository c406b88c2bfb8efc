/*
 * Checks the parser and the block decoder for compressed textures. Files are put together in
 * memory with build, passed through parse, and then either compared with an expected error text or
 * decoded to four bytes per pixel. The header test damages one good file a byte at a time; the
 * decoding test uses blocks small enough to work out by hand.
 */
#include "platform/gpu/CompressedTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::CompressedTexture;
using platform::TextureFormat;

namespace {

// Takes the bytes by value, so the caller's good file stays unchanged and each case differs from
// it in one byte. AT must lie inside the vector.
std::vector<std::uint8_t> with(std::vector<std::uint8_t> BYTES, std::size_t AT, std::uint8_t VALUE) {
    BYTES[AT] = VALUE;
    return BYTES;
}

} // namespace

TEST(CompressedTexture, HeaderAndPayloadChecks) {
    // Sizes are given as powers of two: 3 and 2 mean 8 x 4 texels. That is two blocks of 4 x 4,
    // and at 8 bytes a block the payload is 16 bytes.
    const std::vector<std::uint8_t> good =
        CompressedTexture::build(2, 3, 2, std::vector<std::uint8_t>(16, 0));
    std::vector<std::uint8_t> shortPayload(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> longer = good;
    longer.push_back(7); // further levels are ignored
    // The header cases change the format code at byte 6, a size exponent at 7, the version at 9
    // and the low byte of the payload length at 10. Format code 4 takes 16 bytes a block, so the
    // same 8 x 4 texels need 32 bytes and the declared 16 is refused.
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* error; // null: valid
    } cases[] = {
        {good, nullptr},
        {longer, nullptr},
        {std::vector<std::uint8_t>(good.begin(), good.begin() + 13), "shorter than its header"},
        {with(good, 1, 'X'), "does not start with \"ATF\""},
        {with(good, 6, 6), "format code 6 is not 0-5"},
        {with(good, 7, 13), "is above 2^12"},
        {with(good, 9, 2), "payload version 2 is not 1"},
        {with(good, 10, 17), "declares 17 payload bytes, its format and size need 16"},
        {with(good, 6, 4), "declares 16 payload bytes, its format and size need 32"},
        {shortPayload, "payload is short: 15 of 16 bytes"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto parsed = CompressedTexture::parse(c.bytes, error);
        if (!c.error) {
            ASSERT_TRUE(parsed) << error;
            EXPECT_EQ(parsed->format, TextureFormat::COMPRESSED);
            EXPECT_EQ(parsed->width, 8);
            EXPECT_EQ(parsed->height, 4);
            EXPECT_EQ(parsed->payload.size(), 16u);
        } else {
            EXPECT_FALSE(parsed) << c.error;
            // Compares a part of the message, so wording around it may change without breaking the
            // case.
            EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
        }
    }
    // Format codes come in pairs, 0-1, 2-3 and 4-5; codes 2 and 4 are used by the built files in
    // these tests.
    for (auto [code, format] : {std::pair{0, TextureFormat::BGRA},
                                {1, TextureFormat::BGRA},
                                {3, TextureFormat::COMPRESSED},
                                {5, TextureFormat::COMPRESSED_ALPHA}})
        EXPECT_EQ(CompressedTexture::formatOfCode(static_cast<std::uint8_t>(code)), format);
}

// BC3: eight interpolated alphas when alpha 0 > alpha 1, six plus 0 and 255 otherwise; the colour block
// always in four-colour mode; a 2 x 2 texture takes the top-left corner of its one block. BC1's three-colour
// mode gives transparent black at index 3.
TEST(CompressedTexture, DecodesBlocks) {
    // One 16-byte block: two alpha end points, 48 bits of alpha indices at 3 bits a texel, then 8
    // bytes of colour.
    auto alphaBlock = [](std::uint8_t A0, std::uint8_t A1, std::uint64_t INDICES) {
        std::vector<std::uint8_t> b = {A0, A1};
        // Lowest byte first. The indices used below add up to 8 + 128 + 3584 = 3720, or 0x0E88, so
        // the bytes are 0x88, 0x0E and four zeros.
        for (int i = 0; i < 6; ++i)
            b.push_back(static_cast<std::uint8_t>(INDICES >> (8 * i)));
        // colours: 0x0000 then 0xFFFF (c0 < c1, still four colours in BC3), all texels index 1 (white)
        b.insert(b.end(), {0x00, 0x00, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55});
        return b;
    };
    // texels 0-3 (top row) take indices 0, 1, 2, 7
    std::uint64_t indices = 0 | (1u << 3) | (2u << 6) | (7u << 9);
    // With 210 and 70, index 2 is (6 x 210 + 70) / 7 = 190 and index 7 is (210 + 6 x 70) / 7 = 90.
    // With 70 and 210, index 2 is (4 x 70 + 210) / 5 = 98 and index 7 is the fixed 255.
    struct Case {
        std::uint8_t a0, a1;
        std::vector<int> topRowAlpha;
    } cases[] = {{210, 70, {210, 70, 190, 90}}, {70, 210, {70, 210, 98, 255}}};
    for (const Case& c : cases) {
        std::string error;
        std::vector<std::uint8_t> bytes = CompressedTexture::build(4, 2, 2, alphaBlock(c.a0, c.a1, indices));
        auto parsed = CompressedTexture::parse(bytes, error);
        ASSERT_TRUE(parsed) << error;
        std::vector<std::uint8_t> pixels = parsed->decode();
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(pixels[x * 4 + 3], c.topRowAlpha[x]) << int(c.a0) << " texel " << x;
            EXPECT_EQ(pixels[x * 4 + 0], 255);
        }
    }
    std::string error;
    // black < blue; a 2 x 2 texture reads indices 0, 1 (top row) and 4, 5 (second row)
    std::vector<std::uint8_t> threeColour = {0x00, 0x00, 0x1F, 0x00, 0b0100, 0b1110, 0, 0};
    std::vector<std::uint8_t> bytes = CompressedTexture::build(2, 1, 1, threeColour);
    auto parsed = CompressedTexture::parse(bytes, error);
    ASSERT_TRUE(parsed) << error;
    // Row bits 0b0100 give indices 0 and 1, black and blue; 0b1110 gives 2 and 3. Index 2 is the
    // mean of both colours, 255 / 2 rounded up to 128, and index 3 is the transparent one.
    EXPECT_EQ(parsed->decode(),
              (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 128, 255, 0, 0, 0, 0}));
}
