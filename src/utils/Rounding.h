#pragma once
// The game's two number conversions. "Rounded" always means halves toward +infinity (2.5 -> 3,
// -2.5 -> -2), which std::round does not do; a whole-number field cuts toward zero and wraps at 32 bits,
// which a plain cast leaves undefined for values out of range.
#include <cstdint>

// Nearest whole number, halves toward +infinity. NaN and infinities come back unchanged.
double roundHalfUp(double VALUE);

// Cut toward zero, then wrapped modulo 2^32 into a signed 32-bit value; NaN and infinities give 0.
std::int32_t toInt32(double VALUE);
std::int32_t toInt32(std::int64_t VALUE);

// roundHalfUp, then stored in a whole-number field.
std::int32_t roundToInt32(double VALUE);
