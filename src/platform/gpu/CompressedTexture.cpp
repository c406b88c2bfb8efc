/*
 * Checks, writes and unpacks the texture container. parse tests the header fields, then the
 * payload length, and returns a view of level 0; decode expands that view to RGBA8, either by
 * plain copy or block by block. The view points into the caller's bytes, so they must stay alive
 * and unchanged until decode is done. build writes the matching header for encoders but checks
 * none of its arguments.
 */
#include "platform/gpu/CompressedTexture.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

struct Rgb {
    int r, g, b;
};

// Widens each channel to 8 bits by repeating its top bits at the bottom, so that both ends of the
// range are reached: red 31 becomes 248 | 7 = 255, and red 16 becomes 128 | 4 = 132. A plain shift
// would stop at 248.
Rgb expand565(std::uint16_t V) {
    int r = (V >> 11) & 31, g = (V >> 5) & 63, b = V & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// Put together byte by byte, so neither the host's byte order nor the alignment of P matters.
std::uint16_t word16(const std::uint8_t* P) {
    return static_cast<std::uint16_t>(P[0] | (P[1] << 8));
}

// Writes the 16 texels of a colour block as RGBA into OUT (16 * 4 bytes); alpha 255 except the transparent
// entry of the three-colour mode.
void decodeColorBlock(const std::uint8_t* BLOCK, bool ALWAYS_FOUR, std::uint8_t* OUT) {
    std::uint16_t w0 = word16(BLOCK), w1 = word16(BLOCK + 2);
    Rgb c0 = expand565(w0), c1 = expand565(w1);
    std::uint8_t palette[4][4];
    auto set = [&](int I, int R, int G, int B, int A) {
        palette[I][0] = static_cast<std::uint8_t>(R);
        palette[I][1] = static_cast<std::uint8_t>(G);
        palette[I][2] = static_cast<std::uint8_t>(B);
        palette[I][3] = static_cast<std::uint8_t>(A);
    };
    set(0, c0.r, c0.g, c0.b, 255);
    set(1, c1.r, c1.g, c1.b, 255);
    // The order of the two packed words selects the mode, and equal words mean three colours.
    // ALWAYS_FOUR overrides this for blocks that carry their alpha separately. For channel values
    // 255 and 0, four-colour mode adds 170 and 85, while three-colour mode adds 128 and a
    // transparent entry.
    if (ALWAYS_FOUR || w0 > w1) {
        set(2, (2 * c0.r + c1.r + 1) / 3, (2 * c0.g + c1.g + 1) / 3, (2 * c0.b + c1.b + 1) / 3, 255);
        set(3, (c0.r + 2 * c1.r + 1) / 3, (c0.g + 2 * c1.g + 1) / 3, (c0.b + 2 * c1.b + 1) / 3, 255);
    } else {
        set(2, (c0.r + c1.r + 1) / 2, (c0.g + c1.g + 1) / 2, (c0.b + c1.b + 1) / 2, 255);
        set(3, 0, 0, 0, 0);
    }
    std::uint32_t indices =
        BLOCK[4] | (BLOCK[5] << 8) | (BLOCK[6] << 16) | (static_cast<std::uint32_t>(BLOCK[7]) << 24);
    // Two bits per texel, lowest bits first: texel 5 (x 1, y 1) takes bits 10-11.
    for (int i = 0; i < 16; ++i)
        std::memcpy(OUT + i * 4, palette[(indices >> (2 * i)) & 3], 4);
}

// Fills in only the alpha byte of the 16 texels. It must run after decodeColorBlock, which writes
// all four bytes and would overwrite the alpha.
void decodeAlphaBlock(const std::uint8_t* BLOCK, std::uint8_t* OUT) {
    int a0 = BLOCK[0], a1 = BLOCK[1];
    int palette[8] = {a0, a1};
    // With a0 > a1 there are six steps in between: 255 and 0 give 219 for i = 1 down to 36 for i =
    // 6. Otherwise there are four steps, and the last two entries are fixed at 0 and 255: 0 and
    // 255 give 51, 102, 153 and 204.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i)
            palette[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            palette[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // The 48 index bits are gathered into one word because a 3-bit index can straddle two bytes,
    // as texel 2 does with bits 6-8.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<std::uint64_t>(BLOCK[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        OUT[i * 4 + 3] = static_cast<std::uint8_t>(palette[(bits >> (3 * i)) & 7]);
}

} // namespace

std::optional<TextureFormat> CompressedTexture::formatOfCode(std::uint8_t CODE) {
    if (CODE <= 1) return TextureFormat::BGRA;
    if (CODE <= 3) return TextureFormat::COMPRESSED;
    if (CODE <= 5) return TextureFormat::COMPRESSED_ALPHA;
    return std::nullopt;
}

std::size_t CompressedTexture::payloadSize(TextureFormat FORMAT, int WIDTH, int HEIGHT) {
    // Rounded up, because a partly covered block is stored whole: 2 x 1 pixels still take one
    // block, and 8 x 2 take two.
    std::size_t blocks = static_cast<std::size_t>((WIDTH + 3) / 4) * ((HEIGHT + 3) / 4);
    switch (FORMAT) {
    case TextureFormat::COMPRESSED:
        return blocks * 8;
    case TextureFormat::COMPRESSED_ALPHA:
        return blocks * 16;
    default:
        return static_cast<std::size_t>(WIDTH) * HEIGHT * 4;
    }
}

std::optional<CompressedTexture> CompressedTexture::parse(std::span<const std::uint8_t> BYTES,
                                                          std::string& ERROR) {
    if (BYTES.size() < HEADER_SIZE) {
        ERROR = "container of " + std::to_string(BYTES.size()) + " bytes is shorter than its header";
        return std::nullopt;
    }
    if (BYTES[0] != 'A' || BYTES[1] != 'T' || BYTES[2] != 'F') {
        ERROR = "container does not start with \"ATF\"";
        return std::nullopt;
    }
    auto format = formatOfCode(BYTES[6]);
    if (!format) {
        ERROR = "container format code " + std::to_string(BYTES[6]) + " is not 0-5";
        return std::nullopt;
    }
    // Must come before the shifts below, which it keeps in range. Sides end at 4096, so the
    // largest level 0 is 4096 * 4096 * 4 = 67108864 bytes.
    if (BYTES[7] > MAX_LOG2_SIZE || BYTES[8] > MAX_LOG2_SIZE) {
        ERROR = "container size 2^" + std::to_string(BYTES[7]) + " x 2^" + std::to_string(BYTES[8]) +
                " is above 2^" + std::to_string(MAX_LOG2_SIZE);
        return std::nullopt;
    }
    if (BYTES[9] != PAYLOAD_VERSION) {
        ERROR = "container payload version " + std::to_string(BYTES[9]) + " is not " +
                std::to_string(PAYLOAD_VERSION);
        return std::nullopt;
    }
    CompressedTexture result;
    result.format = *format;
    result.width = 1 << BYTES[7];
    result.height = 1 << BYTES[8];
    std::size_t declared =
        BYTES[10] | (BYTES[11] << 8) | (BYTES[12] << 16) | (static_cast<std::size_t>(BYTES[13]) << 24);
    std::size_t expected = payloadSize(result.format, result.width, result.height);
    // An exact match is required, so a container with further levels must not count them in this
    // length.
    if (declared != expected) {
        ERROR = "container declares " + std::to_string(declared) +
                " payload bytes, its format and size need " + std::to_string(expected);
        return std::nullopt;
    }
    // The subtraction cannot wrap, since anything shorter than the header was refused at the top.
    // Surplus bytes pass and are cut off by the subspan.
    if (BYTES.size() - HEADER_SIZE < expected) {
        ERROR = "container payload is short: " + std::to_string(BYTES.size() - HEADER_SIZE) + " of " +
                std::to_string(expected) + " bytes";
        return std::nullopt;
    }
    result.payload = BYTES.subspan(HEADER_SIZE, expected);
    return result;
}

// LEVEL0 must have the length payloadSize gives for this format and size, or parse will refuse the
// result. Code 2 with both logs 3 means 8 x 8 pixels, four blocks, 32 bytes.
std::vector<std::uint8_t> CompressedTexture::build(std::uint8_t CODE, int LOG2_WIDTH, int LOG2_HEIGHT,
                                                   std::span<const std::uint8_t> LEVEL0) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(HEADER_SIZE + LEVEL0.size());
    bytes.resize(HEADER_SIZE, 0);
    bytes[0] = 'A';
    bytes[1] = 'T';
    bytes[2] = 'F';
    bytes[6] = CODE;
    bytes[7] = static_cast<std::uint8_t>(LOG2_WIDTH);
    bytes[8] = static_cast<std::uint8_t>(LOG2_HEIGHT);
    bytes[9] = PAYLOAD_VERSION;
    std::uint32_t size = static_cast<std::uint32_t>(LEVEL0.size());
    // Lowest byte first: a length of 300 is stored as 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        bytes[10 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    bytes.insert(bytes.end(), LEVEL0.begin(), LEVEL0.end());
    return bytes;
}

// Relies on the payload length that parse has established; the block loop does not test it again.
std::vector<std::uint8_t> CompressedTexture::decode() const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    // Despite the format's name the bytes are already in R, G, B, A order, so no channels are
    // swapped.
    if (format == TextureFormat::BGRA) {
        std::copy(payload.begin(), payload.end(), pixels.begin());
        return pixels;
    }
    const bool alpha = format == TextureFormat::COMPRESSED_ALPHA;
    const std::size_t blockSize = alpha ? 16 : 8;
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    std::uint8_t texels[64];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx) {
            const std::uint8_t* block =
                payload.data() + (static_cast<std::size_t>(by) * blocksX + bx) * blockSize;
            // With alpha, the first 8 bytes of the block are the alpha part and the colours
            // follow. Both calls fill the same texels buffer, colour first.
            decodeColorBlock(alpha ? block + 8 : block, alpha, texels);
            if (alpha) decodeAlphaBlock(block, texels);
            // Texels beyond the right or bottom edge are dropped, so a texture 2 pixels wide keeps
            // x 0 and 1 of its block. In an 8-wide texture, texel (2, 3) of block (1, 0) is pixel
            // (6, 3) and goes to byte (3 * 8 + 6) * 4 = 120.
            for (int y = 0; y < 4 && by * 4 + y < height; ++y)
                for (int x = 0; x < 4 && bx * 4 + x < width; ++x)
                    std::memcpy(pixels.data() +
                                    ((static_cast<std::size_t>(by) * 4 + y) * width + bx * 4 + x) * 4,
                                texels + (y * 4 + x) * 4, 4);
        }
    return pixels;
}

} // namespace platform
