/*
 * Packs an RGBA bitmap into a texture container. encode() checks the sides and the format,
 * premultiplies the colours unless the target is BC1, and then either passes the raw pixels on or
 * compresses them in 4 x 4 blocks. Each block is coded on its own: colorBlock writes 8 bytes, and
 * for BC3 alphaBlock puts another 8 in front of them. No state outlives a call, and a refused
 * bitmap comes back as an empty vector with ERROR set.
 */
#include "atf/AtfEncoder.h"

#include "platform/gpu/CompressedTexture.h"
#include "platform/gpu/PixelPacking.h"

#include <algorithm>
#include <array>

namespace tools {

namespace {

using Rgba = std::array<int, 4>;

// Gives the exponent of a power of two, else -1: 256 gives 8, while 300 stops at n = 9 (512) and
// fails the final test. Zero fails too, so encode() refuses an empty bitmap.
int log2Exact(int V) {
    int n = 0;
    while ((1 << n) < V)
        ++n;
    return (1 << n) == V ? n : -1;
}

// Adding 127 before dividing by 255 rounds to the nearest step: red 128 becomes 4095 / 255 = 16,
// where plain truncation would give 15.
std::uint16_t to565(int R, int G, int B) {
    return static_cast<std::uint16_t>((R * 31 + 127) / 255 << 11 | (G * 63 + 127) / 255 << 5 |
                                      (B * 31 + 127) / 255);
}

// The top bits are repeated in the freed low bits so the full range is reached: 31 becomes 255 and
// 16 becomes 132, while a bare shift would end at 248.
Rgba from565(std::uint16_t V) {
    int r = (V >> 11) & 31, g = (V >> 5) & 63, b = V & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}

// Squared distance over red, green and blue. Alpha is left out because alphaBlock codes it
// separately.
int distance(const Rgba& A, const Rgba& B) {
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d += (A[i] - B[i]) * (A[i] - B[i]);
    return d;
}

// Four-colour mode: the two texels farthest apart as endpoints, each texel to its nearest palette entry.
void colorBlock(const std::array<Rgba, 16>& TEXELS, std::uint8_t* OUT) {
    // Starting at -1 lets even a block of a single colour accept its first pair, at distance 0.
    int far0 = 0, far1 = 0, farthest = -1;
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j)
            if (int d = distance(TEXELS[i], TEXELS[j]); d > farthest) {
                farthest = d;
                far0 = i;
                far1 = j;
            }
    const Rgba &hi = TEXELS[far0], &lo = TEXELS[far1];
    std::uint16_t w0 = to565(hi[0], hi[1], hi[2]), w1 = to565(lo[0], lo[1], lo[2]);
    // The order of the two words selects the BC1 mode: the first must be greater for four colours.
    // The swap has to come before the palette and the indices, which depend on that order.
    if (w0 < w1) std::swap(w0, w1);
    // The palette starts from the packed endpoints, not the original texels, so each texel is
    // matched against the colours a decoder will rebuild.
    Rgba c0 = from565(w0), c1 = from565(w1);
    std::array<Rgba, 4> palette = {c0, c1, c0, c1};
    for (int i = 0; i < 3; ++i) {
        // Thirds between the endpoints, rounded to nearest: 255 and 0 give 170 and 85.
        palette[2][i] = (2 * c0[i] + c1[i] + 1) / 3;
        palette[3][i] = (c0[i] + 2 * c1[i] + 1) / 3;
    }
    std::uint32_t indices = 0;
    // Equal endpoints read as the three-colour mode, where only index 0 is safe.
    if (w0 != w1)
        for (int t = 0; t < 16; ++t) {
            int best = 0;
            for (int p = 1; p < 4; ++p)
                if (distance(TEXELS[t], palette[p]) < distance(TEXELS[t], palette[best])) best = p;
            // Two bits per texel, with texel 0 in the lowest bits. The strict comparison above
            // keeps the lower index on a tie.
            indices |= static_cast<std::uint32_t>(best) << (2 * t);
        }
    OUT[0] = w0 & 0xFF, OUT[1] = w0 >> 8, OUT[2] = w1 & 0xFF, OUT[3] = w1 >> 8;
    for (int i = 0; i < 4; ++i)
        OUT[4 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
}

// Eight-value mode (alpha 0 above alpha 1).
void alphaBlock(const std::array<Rgba, 16>& TEXELS, std::uint8_t* OUT) {
    int lo = 255, hi = 0;
    for (const auto& t : TEXELS) {
        lo = std::min(lo, t[3]);
        hi = std::max(hi, t[3]);
    }
    std::array<int, 8> palette{hi, lo};
    // Six steps from hi down to lo, rounded by the 3: for 255 and 0 they run from 1533 / 7 = 219
    // to 258 / 7 = 36.
    for (int i = 1; i < 7; ++i)
        palette[i + 1] = ((7 - i) * hi + i * lo + 3) / 7;
    std::uint64_t bits = 0;
    // With one alpha in the block every index stays 0, which reads as hi.
    if (hi != lo)
        for (int t = 0; t < 16; ++t) {
            int best = 0;
            for (int p = 1; p < 8; ++p)
                if (std::abs(TEXELS[t][3] - palette[p]) < std::abs(TEXELS[t][3] - palette[best])) best = p;
            bits |= static_cast<std::uint64_t>(best) << (3 * t);
        }
    OUT[0] = static_cast<std::uint8_t>(hi);
    OUT[1] = static_cast<std::uint8_t>(lo);
    // Sixteen 3-bit indices make 48 bits, stored as six bytes with the lowest first.
    for (int i = 0; i < 6; ++i)
        OUT[2 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

} // namespace

int AtfEncoder::formatCode(platform::TextureFormat FORMAT) {
    switch (FORMAT) {
    case platform::TextureFormat::COMPRESSED:
        return 2;
    case platform::TextureFormat::COMPRESSED_ALPHA:
        return 4;
    case platform::TextureFormat::BGRA:
        return 0;
    default:
        // Formats without a code give -1, which encode() turns into an error.
        return -1;
    }
}

std::vector<std::uint8_t> AtfEncoder::encode(const platform::Bitmap& BITMAP, platform::TextureFormat FORMAT,
                                             std::string& ERROR) {
    const int w = BITMAP.width(), h = BITMAP.height();
    const int lw = log2Exact(w), lh = log2Exact(h), code = formatCode(FORMAT);
    if (lw < 0 || lh < 0 || lw > platform::CompressedTexture::MAX_LOG2_SIZE ||
        lh > platform::CompressedTexture::MAX_LOG2_SIZE) {
        ERROR =
            "sides must be powers of two up to 4096, not " + std::to_string(w) + " x " + std::to_string(h);
        return {};
    }
    if (code < 0) {
        ERROR = "the container holds no " + std::string(platform::textureFormatName(FORMAT)) + " textures";
        return {};
    }
    // Colours premultiplied, as the GPU blends them; BC1 has no alpha, so it keeps the colours as drawn.
    std::vector<std::uint8_t> pixels = FORMAT == platform::TextureFormat::COMPRESSED
                                           ? BITMAP.data()
                                           : platform::premultiplyRgba(BITMAP.data());
    if (FORMAT == platform::TextureFormat::BGRA)
        return platform::CompressedTexture::build(code, lw, lh, pixels);

    const bool alpha = FORMAT == platform::TextureFormat::COMPRESSED_ALPHA;
    // Rounded up so a side of 1 or 2 still gets one block: (2 + 3) / 4 = 1.
    const int bx = (w + 3) / 4, by = (h + 3) / 4;
    std::vector<std::uint8_t> level0(platform::CompressedTexture::payloadSize(FORMAT, w, h));
    std::array<Rgba, 16> texels;
    for (int j = 0; j < by; ++j)
        for (int i = 0; i < bx; ++i) {
            for (int t = 0; t < 16; ++t) {
                // Blocks past a side smaller than 4 repeat its last texel.
                int x = std::min(i * 4 + t % 4, w - 1), y = std::min(j * 4 + t / 4, h - 1);
                const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
                texels[t] = {p[0], p[1], p[2], p[3]};
            }
            // Blocks lie row by row, 16 bytes each with alpha and 8 without.
            std::uint8_t* block = level0.data() + (static_cast<std::size_t>(j) * bx + i) * (alpha ? 16 : 8);
            if (alpha) alphaBlock(texels, block);
            colorBlock(texels, alpha ? block + 8 : block);
        }
    return platform::CompressedTexture::build(code, lw, lh, level0);
}

} // namespace tools
