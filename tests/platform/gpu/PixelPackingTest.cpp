#include "platform/gpu/PixelPacking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace platform;

// Packing straight pixels with the premultiply on the way gives the very words of packing their
// premultiplied copy: every colour against every alpha.
TEST(PixelPacking, PremultiplyOnTheWayMatchesThePremultipliedCopy) {
    std::vector<std::uint8_t> straight;
    for (int c = 0; c < 256; ++c)
        for (int a = 0; a < 256; ++a)
            straight.insert(straight.end(),
                            {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c),
                             static_cast<std::uint8_t>(c ^ 0x5A), static_cast<std::uint8_t>(a)});
    const std::vector<std::uint8_t> premultiplied = premultiplyRgba(straight);
    EXPECT_EQ(packRgba4444(straight, true), packRgba4444(premultiplied));
    EXPECT_EQ(packRgb565(straight, true), packRgb565(premultiplied));
}
