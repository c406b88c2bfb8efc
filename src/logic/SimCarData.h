#pragma once
#include <string>

// The tuning of one car model, one value per row of the tuning table. The values of car 0 of the shipped
// table are the defaults, so a record whose table lacked a value still drives.
class SimCarData {
public:
    double densityHead = 1.2;
    double densityTail = 1.7;
    double dampingHead = 0.8;
    double dampingTail = 3.2;
    double dampingTailUp = 6;
    double powerLow = 60;
    double powerHigh = 110;
    double highPowerSpeed = 20;
    double angleOff = 0.63;
    double boostUp = 0;
    double boostDown = 0;
    double boostBoost = 20;
    double espAngle = 0;
    double espAngleOff = 0;
    double espDamp = 0;
    double espPowerFactor = 0;
    double espRestitution = 0;

    // One "name: value" line per field, for the log.
    std::string toString() const;
};
