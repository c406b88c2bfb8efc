#include "logic/DriverFactory.h"

#include "logic/CarGhost.h"
#include "logic/SimCar.h"

namespace {
// STAND-IN for the computer driver: holds the throttle from the start to the finish.
class ComputerStandIn : public ICarControl {
public:
    void targetCups(int TARGET) override { _target = TARGET; }
    double carAngleOffMod() const override { return 0; }
    double carPowerMod() const override { return 0; }
    bool oppositeLane() const override { return true; }
    void stop() override {
        _started = false;
        if (car) car->acceleration(false);
    }
    void start() override { _started = true; }
    void step(int /*FRAME*/) override {
        if (_started && car && !car->acceleration()) car->acceleration(true);
    }
    void crash() override {}
    void destroy() override {
        car = nullptr;
        sim = nullptr;
    }

private:
    int _target = 0;
    bool _started = false;
};
} // namespace

std::unique_ptr<ICarControl> DriverFactory::computer(int TARGET_CUPS) {
    auto driver = std::make_unique<ComputerStandIn>();
    driver->targetCups(TARGET_CUPS);
    return driver;
}

std::unique_ptr<ICarControl> DriverFactory::ghost(const std::vector<int>* FRAMES) {
    return std::make_unique<CarGhost>(FRAMES);
}
