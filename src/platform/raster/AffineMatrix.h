#pragma once

namespace platform {

// A 2D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
// translate/scale/concat apply after what the matrix already does.
class AffineMatrix {
public:
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    AffineMatrix() = default;
    AffineMatrix(double A, double B, double C, double D, double TX, double TY)
        : a(A), b(B), c(C), d(D), tx(TX), ty(TY) {}

    static AffineMatrix translation(double X, double Y) { return {1, 0, 0, 1, X, Y}; }
    static AffineMatrix scaling(double X, double Y) { return {X, 0, 0, Y, 0, 0}; }

    AffineMatrix& translate(double X, double Y);
    AffineMatrix& scale(double X, double Y);
    // Applies NEXT after this matrix.
    AffineMatrix& concat(const AffineMatrix& NEXT);

    double determinant() const { return a * d - b * c; }
    bool isInvertible() const;
    // The inverse; the identity when the matrix is singular (check isInvertible first).
    AffineMatrix inverted() const;
    // True when the matrix only moves, with no scale, skew or rotation.
    bool isTranslationOnly() const { return a == 1 && b == 0 && c == 0 && d == 1; }

    void transformPoint(double X, double Y, double& OUT_X, double& OUT_Y) const {
        OUT_X = a * X + c * Y + tx;
        OUT_Y = b * X + d * Y + ty;
    }

    bool operator==(const AffineMatrix&) const = default;
};

} // namespace platform
