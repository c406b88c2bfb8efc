#pragma once

class SimCar;
class Simulation;

// A driver of the opponent's car: once per step it decides the throttle, as the player's finger does for
// the player's car. It never steers and never looks at the other car.
class ICarControl {
public:
    virtual ~ICarControl() = default;

    // Set by the car when the driver is assigned to it; not owned.
    SimCar* car = nullptr;
    Simulation* sim = nullptr;

    virtual void targetCups(int TARGET) = 0;
    // Added to the car's grip angle (rad) and to its drive force whenever the car uses them.
    virtual double carAngleOffMod() const = 0;
    virtual double carPowerMod() const = 0;
    // The car starts on the other lane, the start of the rail path's second pass.
    virtual bool oppositeLane() const = 0;
    virtual void stop() = 0;
    virtual void start() = 0;
    // FRAME: the car's runningFrames before this step is counted.
    virtual void step(int FRAME) = 0;
    virtual void crash() = 0;
    virtual void destroy() = 0;
    virtual void reset() {}
};
