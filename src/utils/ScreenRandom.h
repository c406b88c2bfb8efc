#pragma once
// The screens' random source: layer animations, weather offsets, boost flames and exhaust fire.
// Kept apart from the computer drivers' source, whose sequence the tuner's reproducibility rests on.

#include <cstdint>
#include <functional>

class ScreenRandom {
public:
    // Uniform numbers in [0, 1).
    using Source = std::function<double()>;
    // nullptr: a generator seeded from the device.
    static void setRandom(Source SOURCE);
    // A seeded generator of our own, identical on every platform.
    static void seedRandom(std::uint64_t SEED);
    static double random();
    // The shared source as a callable, for layers that take one injected.
    static Source shared();
};
