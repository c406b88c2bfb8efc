#pragma once
#include "logic/ICarControl.h"
#include "logic/SimCarData.h"
#include "logic/Vect.h"
#include "utils/Signal.h"

#include <box2d/box2d.h>

#include <memory>
#include <vector>

class Simulation;
class Tile;

// One slot car: a head pinned to its lane's rail and pushed along it by the throttle, and a tail on a rigid
// 1 m joint that swings out in curves. When the drift (rail heading against the car's axis) exceeds the
// grip the car flies off, coasts without drive and is put back on the rail in the 70th step. The order of
// the steps is binding: stored ghosts and the computer drivers' data replay against it.
class SimCar {
public:
    static constexpr double PIXELS_PER_METRE = 30;
    static constexpr int OFF_TRACK_STEPS = 70;

    // RECORD_GHOST: true for the player's car.
    SimCar(Simulation* SIMULATION, b2World* WORLD, bool RECORD_GHOST);
    SimCar(const SimCar&) = delete;
    SimCar& operator=(const SimCar&) = delete;
    ~SimCar();

    double progress = 0.5;
    double progressPixel = 0;
    const Tile* tileCurrent = nullptr;
    // Screen x, y of the track drawing, the rail's pitch in z, the car axis heading in w. Pooled.
    Vect* position;
    int runningFrames = 0;
    int runningLaps = 0;
    std::vector<int> lapTimes;
    int crashes = 0;
    std::vector<int> ghostData;
    Signal<bool> signalAcceleration;
    bool alwaysOnTop = false;

    ICarControl* ai() const { return _driver.get(); }
    // Destroys the driver the car had; the new one (may be null) gets this car and its simulation.
    void ai(std::unique_ptr<ICarControl> DRIVER);
    bool running() const { return _running; }
    bool acceleration() const { return _acceleration; }
    void acceleration(bool VALUE);
    bool onTrack() const { return _onTrack; }

    void reset();
    void beginRace();
    void endRace();
    void step();
    const Tile* getTile() const;
    const Tile* getTileNext() const;
    void offTrack();
    void backOnTrack(const Vect& POSITION);

    // The head's speed (m/s, not floored at standstill).
    double speed() const;
    double trackAngle() const { return _trackAngle; }
    double driftAngle() const { return _driftAngle; }
    int id() const { return _id; }

    // The drive force set by the last step, applied during the next world step (the simulation hands it to
    // the physics world right before stepping it; a return to the track clears it).
    const b2Vec2& force() const { return _force; }
    void applyForce();

    // Test access to the physics.
    b2Body* head() const { return _head; }
    b2Body* tail() const { return _tail; }
    const SimCarData& data() const { return _data; }
    int powerDamp() const { return _powerDamp; }
    int bonusPower() const { return _bonusPower; }

    void destroy();

private:
    void buildBodies();
    void destroyBodies();
    double offAngle() const;
    double carAngle() const;
    int numSegments() const;
    void output(double Z_FACTOR, double CAR_ANGLE);

    int _id = 0;
    b2World* _world;
    b2Body* _head = nullptr;
    b2Body* _tail = nullptr;
    b2Joint* _joint = nullptr;
    SimCarData _data;
    std::unique_ptr<ICarControl> _driver;
    Simulation* _sim;
    bool _recordGhost;
    bool _running = false;
    bool _acceleration = false;
    bool _onTrack = true;
    int _carOutSimulate = 0;
    int _powerDamp = 0;
    int _bonusPower = 0;
    double _pitchLast = 0;
    double _trackAngle = 0;
    double _driftAngle = 0;
    b2Vec2 _force{0, 0};
    Vect* _scratch;
    bool _soundSkid = false;
    bool _soundPitch = false;
    SignalListener<> _onUpdate;
    bool _destroyed = false;
};
