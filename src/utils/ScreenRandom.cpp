/*
 * Keeps one generator for the whole program, seeded from the device at first use.
 */
#include "utils/ScreenRandom.h"

#include "utils/SeededRandom.h"

#include <random>
#include <utility>

namespace {

ScreenRandom::Source& source() {
    static ScreenRandom::Source s = SeededRandom{std::random_device{}()};
    return s;
}

} // namespace

void ScreenRandom::setRandom(Source SOURCE) {
    source() = SOURCE ? std::move(SOURCE) : Source(SeededRandom{std::random_device{}()});
}

void ScreenRandom::seedRandom(std::uint64_t SEED) {
    source() = SeededRandom{SEED};
}

double ScreenRandom::random() {
    return source()();
}

ScreenRandom::Source ScreenRandom::shared() {
    // Looks up the source at each call, so it follows later setRandom() and seedRandom() calls.
    return [] { return ScreenRandom::random(); };
}
