#include "utils/Rounding.h"

#include <cmath>

double roundHalfUp(double VALUE) {
    if (!std::isfinite(VALUE)) return VALUE;
    // floor(x + 0.5) is off for the double just below 0.5 (the sum rounds up to 1); x - floor(x) is exact.
    double whole = std::floor(VALUE);
    return VALUE - whole >= 0.5 ? whole + 1.0 : whole;
}

std::int32_t toInt32(double VALUE) {
    if (!std::isfinite(VALUE)) return 0;
    double wrapped = std::fmod(std::trunc(VALUE), 4294967296.0);
    if (wrapped < 0) wrapped += 4294967296.0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(wrapped));
}

std::int32_t toInt32(std::int64_t VALUE) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(VALUE)));
}

std::int32_t roundToInt32(double VALUE) {
    return toInt32(roundHalfUp(VALUE));
}
