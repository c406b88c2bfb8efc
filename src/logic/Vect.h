#pragma once
#include "logic/Matrix3D.h"

// Four-component vector: rail points, piece outputs, car positions, the camera point. Vectors taken with
// getInstance() come from a process-wide pool and go back to it with destroy(); the pool keeps their memory
// for the whole run, so a holder's pointer stays valid (but must not be used after its destroy()).
class Vect {
public:
    double x = 0, y = 0, z = 0, w = 0;

    explicit Vect(double X = 0, double Y = 0, double Z = 0, double W = 0) : x(X), y(Y), z(Z), w(W) {}

    // The vector given back last, or a new one when the pool is empty, set to the four values.
    static Vect* getInstance(double X = 0, double Y = 0, double Z = 0, double W = 0);

    Vect* transform(const Matrix3D& M);
    Vect* minus(const Vect& V);
    // Zeroes the vector and gives it back to the pool. A second destroy() of a pooled vector, or destroy() of
    // one made without the pool, only zeroes it: the pool never holds the same vector twice.
    void destroy();

    void set(double X, double Y, double Z, double W) {
        x = X;
        y = Y;
        z = Z;
        w = W;
    }

    // Test hooks: how many vectors wait in the pool, and forgetting them.
    static int poolSize();
    static void resetPool();

private:
    bool _pooled = false; // made by the pool
    bool _inPool = false; // waiting in the pool
};
