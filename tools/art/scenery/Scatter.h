#pragma once
// A small deterministic random source for scatter detail in the scenery art (same seed, same picture).
#include <cstdint>

namespace art {

class Scatter {
public:
    explicit Scatter(uint32_t SEED) : _s(SEED * 2654435761u + 12345u) {}
    // 0 <= unit() < 1
    double unit() {
        _s = _s * 1664525u + 1013904223u;
        return static_cast<double>(_s >> 8) / 16777216.0;
    }
    double range(double A, double B) { return A + (B - A) * unit(); }

private:
    uint32_t _s;
};

} // namespace art
