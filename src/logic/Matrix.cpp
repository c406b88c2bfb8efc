/*
 * Appends each operation to the matrix in place, so scale() and rotate() also act on the
 * translation already there.
 */
#include "logic/Matrix.h"

#include <cmath>

void Matrix::identity() {
    *this = Matrix();
}

void Matrix::scale(double SX, double SY) {
    a *= SX;
    c *= SX;
    tx *= SX;
    b *= SY;
    d *= SY;
    ty *= SY;
}

void Matrix::rotate(double ANGLE) {
    const double cs = std::cos(ANGLE), sn = std::sin(ANGLE);
    // Copied because each result needs two old values.
    const Matrix m = *this;
    a = m.a * cs - m.b * sn;
    b = m.a * sn + m.b * cs;
    c = m.c * cs - m.d * sn;
    d = m.c * sn + m.d * cs;
    tx = m.tx * cs - m.ty * sn;
    ty = m.tx * sn + m.ty * cs;
}

void Matrix::translate(double DX, double DY) {
    tx += DX;
    ty += DY;
}
