/*
 * Creates the opponent's drivers and passes ownership to the caller; SimCar::ai() then links a
 * driver to its car.
 */
#include "logic/DriverFactory.h"

#include "logic/CarAI.h"
#include "logic/CarGhost.h"
#include "logic/SimCar.h"

std::unique_ptr<ICarControl> DriverFactory::computer(int TARGET_CUPS) {
    auto driver = std::make_unique<CarAI>();
    driver->targetCups(TARGET_CUPS);
    return driver;
}

std::unique_ptr<ICarControl> DriverFactory::ghost(const std::vector<int>* FRAMES) {
    return std::make_unique<CarGhost>(FRAMES);
}
