/*
 * The storage owns the pooled vectors, while the free list only points at those waiting for reuse.
 * The two flags tell destroy() whether a vector belongs on that list.
 */
#include "logic/Vect.h"

#include <deque>
#include <vector>

namespace {
std::deque<Vect>& storage() {
    static std::deque<Vect> all; // a deque never moves what it already holds
    return all;
}
std::vector<Vect*>& freeList() {
    static std::vector<Vect*> list;
    return list;
}
} // namespace

Vect* Vect::getInstance(double X, double Y, double Z, double W) {
    Vect* v;
    auto& list = freeList();
    if (list.empty()) {
        v = &storage().emplace_back();
        v->_pooled = true;
    } else {
        v = list.back();
        list.pop_back();
    }
    v->_inPool = false;
    v->set(X, Y, Z, W);
    return v;
}

Vect* Vect::transform(const Matrix3D& M) {
    // The old values are copied first because x and y are overwritten before the later rows need
    // them.
    const double px = x, py = y, pz = z;
    x = M.m[0][0] * px + M.m[0][1] * py + M.m[0][2] * pz + M.t[0];
    y = M.m[1][0] * px + M.m[1][1] * py + M.m[1][2] * pz + M.t[1];
    z = M.m[2][0] * px + M.m[2][1] * py + M.m[2][2] * pz + M.t[2];
    return this;
}

Vect* Vect::minus(const Vect& V) {
    x -= V.x;
    y -= V.y;
    z -= V.z;
    return this;
}

void Vect::destroy() {
    set(0, 0, 0, 0);
    if (!_pooled || _inPool) return;
    _inPool = true;
    freeList().push_back(this);
}

int Vect::poolSize() {
    return static_cast<int>(freeList().size());
}

void Vect::resetPool() {
    // The mark has to go with the list entry: destroy() ignores a vector still marked as waiting.
    for (Vect* v : freeList())
        v->_inPool = false;
    freeList().clear();
}
