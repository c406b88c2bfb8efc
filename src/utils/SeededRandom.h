#pragma once
// A seeded generator of uniform numbers in [0, 1) (splitmix64): the same sequence on every platform and
// build, for the computer drivers' and the screens' random sources.
#include <cstdint>

struct SeededRandom {
    std::uint64_t state;
    double operator()() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }
};
