#pragma once
// Numbers as text, the same on every machine and locale: the shortest form that reads back to the same
// double, plain decimals for 1e-6 <= |x| < 1e21 and exponent form outside ("1e+21", "1e-7"), whole numbers
// without a decimal point, "NaN", "Infinity", "-Infinity", and -0 as "0".
#include <concepts>
#include <cstdint>
#include <string>

std::string numberToText(double VALUE);
std::string numberToText(std::int64_t VALUE);
std::string numberToText(std::uint64_t VALUE);

template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, std::int64_t> &&
         !std::same_as<T, std::uint64_t>) std::string numberToText(T VALUE) {
    if constexpr (std::is_signed_v<T>)
        return numberToText(static_cast<std::int64_t>(VALUE));
    else
        return numberToText(static_cast<std::uint64_t>(VALUE));
}
inline std::string numberToText(float VALUE) {
    return numberToText(static_cast<double>(VALUE));
}

// Exactly DECIMALS decimals (0 to 20), correctly rounded from the double's exact value, locale independent;
// NaN and infinities as numberToText writes them.
std::string toFixed(double VALUE, int DECIMALS);

// Reads a whole text as a double: optional white space around, a sign, decimals or exponent form, "NaN",
// "Infinity". Anything else, the empty text included, gives NaN. Locale independent.
double textToNumber(const std::string& TEXT);
