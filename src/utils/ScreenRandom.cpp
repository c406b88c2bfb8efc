#include "utils/ScreenRandom.h"

#include <random>
#include <utility>

namespace {

// splitmix64: the same sequence on every platform and build.
struct SeededSource {
    std::uint64_t state;
    double operator()() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }
};

ScreenRandom::Source& source() {
    static ScreenRandom::Source s = SeededSource{std::random_device{}()};
    return s;
}

} // namespace

void ScreenRandom::setRandom(Source SOURCE) {
    source() = SOURCE ? std::move(SOURCE) : Source(SeededSource{std::random_device{}()});
}

void ScreenRandom::seedRandom(std::uint64_t SEED) {
    source() = SeededSource{SEED};
}

double ScreenRandom::random() {
    return source()();
}

ScreenRandom::Source ScreenRandom::shared() {
    return [] { return ScreenRandom::random(); };
}
