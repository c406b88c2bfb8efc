#pragma once
// 3D affine transform: a point p becomes rotation · p + translation (rows of the rotation part).
struct Matrix3D {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};
};
