#pragma once
// 2D affine transform: screen x = a·x + c·y + tx, screen y = b·x + d·y + ty. Each operation appends a
// transformation that applies after the ones already in the matrix.
class Matrix {
public:
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Matrix() = default;
    Matrix(double A, double B, double C, double D, double TX, double TY)
        : a(A), b(B), c(C), d(D), tx(TX), ty(TY) {}

    void identity();
    void scale(double SX, double SY);
    // Turns +x towards +y by ANGLE radians.
    void rotate(double ANGLE);
    void translate(double DX, double DY);

    double transformX(double X, double Y) const { return a * X + c * Y + tx; }
    double transformY(double X, double Y) const { return b * X + d * Y + ty; }
};
