#pragma once
#include "logic/ICarControl.h"

#include <memory>
#include <vector>

// Makes the opponent's drivers: the computer driver for trophy targets 1 to 3, the ghost for 4.
class DriverFactory {
public:
    DriverFactory() = delete;

    // The computer driver for a trophy target of 1 to 3, its targetCups already given.
    static std::unique_ptr<ICarControl> computer(int TARGET_CUPS);
    // The ghost of a record's frames (none: full throttle).
    static std::unique_ptr<ICarControl> ghost(const std::vector<int>* FRAMES);
};
