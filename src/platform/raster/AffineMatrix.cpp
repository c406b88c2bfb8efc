/*
 * Changes an affine matrix in place, returning it so that calls chain, and computes its inverse
 * once the determinant has proved usable.
 */
#include "platform/raster/AffineMatrix.h"

#include <cmath>

namespace platform {

AffineMatrix& AffineMatrix::translate(double X, double Y) {
    tx += X;
    ty += Y;
    return *this;
}

AffineMatrix& AffineMatrix::scale(double X, double Y) {
    a *= X;
    c *= X;
    // The offset scales too, since scaling comes after the move: translate(10, 0) then scale(2, 1)
    // leaves tx at 20.
    tx *= X;
    b *= Y;
    d *= Y;
    ty *= Y;
    return *this;
}

AffineMatrix& AffineMatrix::concat(const AffineMatrix& NEXT) {
    // Built in a temporary because the entries of the product read old values, even when NEXT is
    // this same matrix.
    AffineMatrix r(a * NEXT.a + b * NEXT.c, a * NEXT.b + b * NEXT.d, c * NEXT.a + d * NEXT.c,
                   c * NEXT.b + d * NEXT.d, tx * NEXT.a + ty * NEXT.c + NEXT.tx,
                   tx * NEXT.b + ty * NEXT.d + NEXT.ty);
    *this = r;
    return *this;
}

bool AffineMatrix::isInvertible() const {
    double det = determinant();
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(tx) && std::isfinite(ty);
}

AffineMatrix AffineMatrix::inverted() const {
    if (!isInvertible()) return {};
    double det = determinant();
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

} // namespace platform
