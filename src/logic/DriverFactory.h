#pragma once
#include "logic/ICarControl.h"

#include <memory>
#include <vector>

// Makes the opponent's drivers. The computer driver is a STAND-IN (full throttle on the opposite lane, no
// modifiers) until the computer driver with its tuned driving data lands and takes its place here.
class DriverFactory {
public:
    DriverFactory() = delete;

    // The computer driver for a trophy target of 1 to 3, its targetCups already given.
    static std::unique_ptr<ICarControl> computer(int TARGET_CUPS);
    // The ghost of a record's frames (none: full throttle).
    static std::unique_ptr<ICarControl> ghost(const std::vector<int>* FRAMES);
};
