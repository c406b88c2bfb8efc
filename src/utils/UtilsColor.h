#pragma once
#include <array>

// Builds the 4 × 4 colour matrices that the colour-list program applies to textures: 16 numbers, group i
// (numbers 4i..4i+3) holding the weights of output channel i (r, g, b, a) over the input channels. Keeps one
// matrix per adjustment and combines them in updateMatrix(): a texel goes through hue, then saturation,
// contrast and brightness.
class UtilsColor {
public:
    using ColorMatrix = std::array<double, 16>;

    static constexpr ColorMatrix IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    explicit UtilsColor(double SATURATION = 1, double BRIGHTNESS = 1, double CONTRAST = 1, double HUE = 0);

    // Each rebuilds its own matrix; the result changes at the next updateMatrix().
    void saturation(double VALUE);
    void brightness(double VALUE);
    void contrast(double VALUE);
    // Degrees.
    void hue(double VALUE);

    void updateMatrix();
    // Overwritten by the next updateMatrix(): take a copy to keep it.
    const ColorMatrix& matrix() const { return _matrix; }
    // The result becomes the sepia matrix alone.
    void setSephia();

private:
    ColorMatrix _saturation = IDENTITY, _hue = IDENTITY, _contrast = IDENTITY, _brightness = IDENTITY;
    ColorMatrix _matrix = IDENTITY;
};
