/*
 * Turns a car's tuning into log text, one line for each entry of a fixed table.
 */
#include "logic/SimCarData.h"

#include "utils/NumberText.h"

std::string SimCarData::toString() const {
    // Names are paired with members by hand: a field added to the struct stays out of the log
    // until it gets a row here, and row order is line order.
    const std::pair<const char*, double> fields[] = {
        {"densityHead", densityHead},
        {"densityTail", densityTail},
        {"dampingHead", dampingHead},
        {"dampingTail", dampingTail},
        {"dampingTailUp", dampingTailUp},
        {"powerLow", powerLow},
        {"powerHigh", powerHigh},
        {"highPowerSpeed", highPowerSpeed},
        {"angleOff", angleOff},
        {"boostUp", boostUp},
        {"boostDown", boostDown},
        {"boostBoost", boostBoost},
        {"espAngle", espAngle},
        {"espAngleOff", espAngleOff},
        {"espDamp", espDamp},
        {"espPowerFactor", espPowerFactor},
        {"espRestitution", espRestitution},
    };
    std::string text;
    for (const auto& [name, value] : fields)
        text += std::string(name) + ": " + numberToText(value) + "\n";
    return text;
}
