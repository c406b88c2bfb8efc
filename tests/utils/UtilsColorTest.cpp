/*
 * Checks the colour matrix by applying it to single colours and comparing with values worked out
 * by hand. Setters only record a value; updateMatrix() then rebuilds the one matrix that matrix()
 * exposes by reference.
 */
#include "utils/UtilsColor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {
using Texel = std::array<double, 4>;
// Rows are output channels. The fourth column is multiplied by alpha, so with alpha 1 it acts as a
// constant offset.
Texel apply(const UtilsColor::ColorMatrix& M, const Texel& T) {
    Texel out{};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            out[i] += M[i * 4 + k] * T[k];
    return out;
}
void expectTexel(const Texel& GOT, const Texel& WANT, double EPS = 1e-9) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(GOT[i], WANT[i], EPS) << "channel " << i;
}
} // namespace

TEST(UtilsColor, DefaultsGiveTheIdentity) {
    UtilsColor c;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(c.matrix()[i], UtilsColor::IDENTITY[i], 1e-15) << i;
}

TEST(UtilsColor, SaturationAndHueAgainstHandValues) {
    // Grey weighs 0.3086, 0.6094 and 0.082. Saturation 2 doubles the distance from grey: red
    // becomes 0.3086 + 2 * 0.6914 = 1.6914.
    struct Case {
        double saturation, hue;
        Texel in, out;
    } cases[] = {
        {0, 0, {0.3, 0.5, 0.7, 1}, {0.45468, 0.45468, 0.45468, 1}},
        {1, 120, {1, 0, 0, 1}, {0, 0, 1, 1}},
        {1, -120, {1, 0, 0, 1}, {0, 1, 0, 1}},
        {2, 0, {1, 0, 0, 1}, {1 + 0.6914, -0.3086, -0.3086, 1}},
        // Grey stays grey whatever the hue and saturation.
        {0.8, -30, {0.4, 0.4, 0.4, 1}, {0.4, 0.4, 0.4, 1}},
    };
    for (const Case& c : cases) {
        UtilsColor color(c.saturation, 1, 1, c.hue);
        expectTexel(apply(color.matrix(), c.in), c.out);
    }
}

TEST(UtilsColor, HueTurnsBeforeSaturationAndTheResultIsShared) {
    UtilsColor color;
    // A reference, so it follows later updates, while the copy below keeps the old values.
    const UtilsColor::ColorMatrix& live = color.matrix();
    const UtilsColor::ColorMatrix copy = color.matrix();
    color.saturation(0);
    color.hue(120);
    // The result changes only at updateMatrix().
    EXPECT_EQ(live, copy);
    color.updateMatrix();
    EXPECT_NE(live, copy);
    // Red turned to blue first, then greyed by blue's weight.
    expectTexel(apply(live, {1, 0, 0, 1}), {0.082, 0.082, 0.082, 1});
    color.brightness(0.5);
    color.updateMatrix();
    expectTexel(apply(live, {1, 0, 0, 1}), {0.041, 0.041, 0.041, 1});
    // Replaces the matrix at once, without updateMatrix().
    color.setSephia();
    expectTexel(apply(live, {1, 1, 1, 1}),
                {0.4716 + 0.769 + 0.189, 0.349 + 0.8232 + 0.168, 0.272 + 0.534 + 0.1572, 1});
}

TEST(UtilsColor, ContrastKeepsMidGreyAndAlpha) {
    // Each channel becomes (value - 0.5) * 2 + 0.5, so 0.75 gives 1.
    UtilsColor color(1, 1, 2, 0);
    expectTexel(apply(color.matrix(), {0.5, 0.5, 0.5, 1}), {0.5, 0.5, 0.5, 1});
    expectTexel(apply(color.matrix(), {0.75, 0.25, 0.5, 1}), {1, 0, 0.5, 1});
}
