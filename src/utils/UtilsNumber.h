#pragma once
// Number and time formatting.
#include <cstdint>
#include <string>

class UtilsNumber {
public:
    UtilsNumber() = delete;

    // "MM:SS.mmm", minutes wrapping at 100 (the pack-time panel).
    static std::string toTimeString(std::int32_t MS);
    // The text read as a real number (its leading number, as a parseFloat reads it); DEFAULT when none.
    static double ifFloatNaN(const std::string& VALUE, double DEFAULT);
    // At most maxDecimals decimals (halves toward +infinity), integer part grouped by threes; siStyle writes
    // "1.234,5", otherwise "1,234.5"; forceDecimals pads to exactly maxDecimals.
    static std::string numberToString(double number, int maxDecimals = 2, bool forceDecimals = false,
                                      bool siStyle = true);
    // |VALUE| with zeros in front up to DIGITS integer digits and, unless DECIMALS is -1, behind up to
    // DECIMALS decimals; the sign in front.
    static std::string addLeadingZero(double VALUE, int DIGITS = 2, int DECIMALS = -1);
};
