#include "utils/UtilsColor.h"

#include <cmath>
#include <numbers>

namespace {
using ColorMatrix = UtilsColor::ColorMatrix;

// Group i as row i: (A · B) applies B to a texel first.
ColorMatrix multiply(const ColorMatrix& A, const ColorMatrix& B) {
    ColorMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += A[i * 4 + k] * B[k * 4 + j];
            r[i * 4 + j] = s;
        }
    return r;
}

// Stored as its columns; transposed when used.
constexpr ColorMatrix SEPIA = {0.4716, 0.349, 0.272,  0, 0.769, 0.8232, 0.534, 0,
                               0.189,  0.168, 0.1572, 0, 0,     0,      0,     1};
} // namespace

UtilsColor::UtilsColor(double SATURATION, double BRIGHTNESS, double CONTRAST, double HUE) {
    saturation(SATURATION);
    brightness(BRIGHTNESS);
    contrast(CONTRAST);
    hue(HUE);
    updateMatrix();
}

void UtilsColor::saturation(double VALUE) {
    const double lr = 0.3086 * (1 - VALUE), lg = 0.6094 * (1 - VALUE), lb = 0.082 * (1 - VALUE);
    _saturation = {lr + VALUE, lg, lb, 0, lr, lg + VALUE, lb, 0, lr, lg, lb + VALUE, 0, 0, 0, 0, 1};
}

void UtilsColor::brightness(double VALUE) {
    _brightness = {VALUE, 0, 0, 0, 0, VALUE, 0, 0, 0, 0, VALUE, 0, 0, 0, 0, 1};
}

void UtilsColor::contrast(double VALUE) {
    // The offset that keeps mid-grey in place goes to each colour channel's weight of alpha, so that it
    // scales with the (premultiplied) texel instead of adding to alpha.
    const double o = (1 - VALUE) / 2;
    _contrast = {VALUE, 0, 0, o, 0, VALUE, 0, o, 0, 0, VALUE, o, 0, 0, 0, 1};
}

void UtilsColor::hue(double VALUE) {
    const double t = VALUE * std::numbers::pi / 180;
    const double c = std::cos(t), p = (1 - c) / 3, q = std::sin(t) / std::sqrt(3.0);
    _hue = {p + c, p + q, p - q, 0, p - q, p + c, p + q, 0, p + q, p - q, p + c, 0, 0, 0, 0, 1};
}

void UtilsColor::updateMatrix() {
    _matrix = multiply(multiply(multiply(_brightness, _contrast), _saturation), _hue);
}

void UtilsColor::setSephia() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            _matrix[i * 4 + j] = SEPIA[j * 4 + i];
}
