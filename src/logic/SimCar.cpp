/*
 * Moves a car along the rail path with two physics bodies: a head pinned to the rail and a tail on
 * a rigid rod that swings out behind it. step() advances the head by its speed, takes the angle
 * between rail and car as drift, throws the car off when that exceeds the grip angle, and leaves a
 * drive force for applyForce() to hand to the physics. The bodies are built from the car's
 * GameData record, again on each signalUpdate, and lie at the world origin until reset() places
 * them on the rail.
 */
#include "logic/SimCar.h"

#include "debug.h"
#include "logic/CarEffects.h"
#include "logic/GameData.h"
#include "logic/Simulation.h"
#include "logic/Tile.h"
#include "model/CarData.h"
#include "model/TrackData.h"
#include "utils/Rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
const std::string SKID = "skid";
const std::string NO_PIECE;
} // namespace

SimCar::SimCar(Simulation* SIMULATION, b2World* WORLD, bool RECORD_GHOST)
    : position(Vect::getInstance()), _world(WORLD), _sim(SIMULATION), _recordGhost(RECORD_GHOST),
      _scratch(Vect::getInstance()) {
    const TrackData* track = _sim->track();
    if (track && track->car) {
        _id = track->car->id;
        _soundSkid = track->car->soundSkid;
        _soundPitch = track->car->soundPitch;
    } else {
        debug("SimCar(): the track names no car; car 0 is raced");
    }
    _onUpdate = GameData::signalUpdate.add([this] { buildBodies(); });
    buildBodies();
}

SimCar::~SimCar() {
    destroy();
}

void SimCar::destroyBodies() {
    // Destroying a body destroys its joint with it.
    if (_head) _world->DestroyBody(_head);
    if (_tail) _world->DestroyBody(_tail);
    _head = _tail = nullptr;
    _joint = nullptr;
}

void SimCar::buildBodies() {
    destroyBodies();
    // A copy, so later changes to the shared records reach this car only through a rebuild.
    _data = GameData::getData(_id);

    b2BodyDef body;
    body.type = b2_dynamicBody;
    body.allowSleep = false;
    body.fixedRotation = false;
    b2FixtureDef fixture;
    fixture.friction = 1;
    fixture.restitution = 0;
    // The two cars never touch: a ghost starts on the player's very point, and the cars share the rail on
    // single-lane pieces.
    fixture.filter.groupIndex = -1;

    body.linearDamping = static_cast<float>(_data.dampingHead);
    _head = _world->CreateBody(&body);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f); // half extents: a box of 1 m × 1 m
    // CreateFixture clones the shape, so these local shapes need not outlive the call.
    fixture.shape = &box;
    fixture.density = static_cast<float>(_data.densityHead);
    _head->CreateFixture(&fixture);

    body.linearDamping = static_cast<float>(_data.dampingTail);
    _tail = _world->CreateBody(&body);
    b2CircleShape circle;
    circle.m_radius = static_cast<float>(16 / PIXELS_PER_METRE);
    fixture.shape = &circle;
    fixture.density = static_cast<float>(_data.densityTail);
    _tail->CreateFixture(&fixture);

    // A rigid rod: with the default minimum and maximum lengths the joint would hold nothing.
    b2DistanceJointDef joint;
    joint.bodyA = _head;
    joint.bodyB = _tail;
    joint.localAnchorA.SetZero();
    joint.localAnchorB.SetZero();
    joint.length = joint.minLength = joint.maxLength = 1;
    joint.collideConnected = false;
    _joint = _world->CreateJoint(&joint);

    _onTrack = true;
    _bonusPower = 0;
    _acceleration = false;
    _force.SetZero();
}

void SimCar::ai(std::unique_ptr<ICarControl> DRIVER) {
    // The old driver is told to let go before it is deleted; a null DRIVER just leaves the car
    // without one.
    if (_driver) {
        _driver->destroy();
        _driver.reset();
    }
    if (!DRIVER) return;
    _driver = std::move(DRIVER);
    _driver->car = this;
    _driver->sim = _sim;
}

void SimCar::acceleration(bool VALUE) {
    // Only a real change is recorded, with the frame number before the next step is counted. A
    // press at runningFrames 100 is stored as 100, the same number the ghost's step() receives, so
    // both toggle in the same step.
    if (_recordGhost && VALUE != _acceleration) ghostData.push_back(runningFrames);
    _acceleration = VALUE;
    signalAcceleration.dispatch(VALUE);
    // Off the track the tail keeps the damping set by offTrack() until backOnTrack() restores it.
    if (_onTrack && _tail)
        _tail->SetLinearDamping(static_cast<float>(VALUE ? _data.dampingTail : _data.dampingTailUp));
}

int SimCar::numSegments() const {
    return _sim->path.numSegments();
}

const Tile* SimCar::getTile() const {
    const auto& tiles = _sim->tiles();
    if (tiles.empty()) return nullptr;
    // The path passes the tiles more than once, so the index wraps: with 10 tiles, progress 13.4
    // is tile 3.
    return tiles[static_cast<size_t>(std::floor(progress)) % tiles.size()].get();
}

const Tile* SimCar::getTileNext() const {
    const auto& tiles = _sim->tiles();
    if (tiles.empty()) return nullptr;
    return tiles[(static_cast<size_t>(std::floor(progress)) + 1) % tiles.size()].get();
}

double SimCar::offAngle() const {
    return _data.angleOff + (_driver ? _driver->carAngleOffMod() : 0);
}

double SimCar::carAngle() const {
    const b2Vec2& h = _head->GetPosition();
    const b2Vec2& t = _tail->GetPosition();
    // x comes first, so the angle is 0 along +y and grows towards +x; sin then gives the x part
    // and cos the y part, as step() uses them.
    return std::atan2(static_cast<double>(h.x) - t.x, static_cast<double>(h.y) - t.y);
}

double SimCar::speed() const {
    const b2Vec2& v = _head->GetLinearVelocity();
    return std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y);
}

void SimCar::output(double Z_FACTOR, double CAR_ANGLE) {
    const Matrix& m = _sim->worldTransform;
    const double x = _scratch->x, y = _scratch->y;
    position->x = m.a * x + m.c * y + m.tx;
    // The height is taken off after the transform, so the view neither scales nor turns it.
    position->y = m.b * x + m.d * y + m.ty - _scratch->z;
    position->z = _sim->path.getZAngle(progress) * Z_FACTOR;
    position->w = CAR_ANGLE;
}

void SimCar::reset() {
    ghostData.clear();
    lapTimes.clear();
    _running = false;
    runningLaps = runningFrames = crashes = 0;
    const BezierTool& path = _sim->path;
    // The start is exactly on the lap mark, and step() counts a lap only from below it, so
    // standing here counts none. With 20 segments the other lane starts at 10.5.
    progress = _driver && _driver->oppositeLane() ? numSegments() / 2 + 0.5 : 0.5;
    progressPixel = path.getDistanceAt(progress, 0);
    _onTrack = true;
    _bonusPower = 0;
    _acceleration = false;
    _powerDamp = 0;
    _pitchLast = 0;
    _driftAngle = 0;
    const auto& tiles = _sim->tiles();
    tileCurrent = tiles.empty() ? nullptr : tiles[0].get();
    path.getVectorAtNext(progress, 0, *_scratch);
    _trackAngle = _scratch->w;
    // The bodies must be placed before output() is given their new angle.
    backOnTrack(*_scratch);
    output(1, carAngle());
}

void SimCar::beginRace() {
    _running = true;
    lapTimes.clear();
    // ghostData is kept: a press made between reset() and here is already in it as frame 0.
    runningFrames = runningLaps = crashes = 0;
    if (_recordGhost) {
        debug("BEGIN GHOST RECORDING");
        CarEffects& effects = CarEffects::instance();
        if (_soundSkid && !effects.hasChannel(SKID)) effects.startLoop(SKID, "carskid");
    }
}

void SimCar::endRace() {
    if (_recordGhost) {
        std::string list;
        for (size_t i = 0; i < ghostData.size(); ++i)
            list += (i ? "," : "") + std::to_string(ghostData[i]);
        debug("GHOST DATA " + std::to_string(ghostData.size()) + " " + list);
    }
    _running = false;
    if (_driver) _driver->stop();
    // If the recorded throttle is still held, this adds the closing frame to ghostData.
    acceleration(false);
    const TrackData* track = _sim->track();
    runningLaps = track ? track->laps : runningLaps;
}

void SimCar::offTrack() {
    // backOnTrack() sets both dampings anew, so the tripling does not build up from one crash to
    // the next.
    _head->SetLinearDamping(_head->GetLinearDamping() * 3);
    _tail->SetLinearDamping(static_cast<float>(_data.dampingTail * 0.5));
    _onTrack = false;
    _carOutSimulate = OFF_TRACK_STEPS;
}

void SimCar::backOnTrack(const Vect& POSITION) {
    const double x = POSITION.x, y = POSITION.y, w = POSITION.w;
    _head->SetTransform(
        b2Vec2(static_cast<float>(x / PIXELS_PER_METRE), static_cast<float>(y / PIXELS_PER_METRE)),
        _head->GetAngle());
    // 20 px behind the head along the rail, so the car returns with no drift.
    _tail->SetTransform(b2Vec2(static_cast<float>((x - 20 * std::sin(w)) / PIXELS_PER_METRE),
                               static_cast<float>((y - 20 * std::cos(w)) / PIXELS_PER_METRE)),
                        _tail->GetAngle());
    _head->SetLinearDamping(static_cast<float>(_data.dampingHead));
    _tail->SetLinearDamping(static_cast<float>(_data.dampingTail));
    _force.SetZero();
    _head->SetLinearVelocity(b2Vec2(0, 0));
    _tail->SetLinearVelocity(b2Vec2(0, 0));
    _onTrack = true;
}

void SimCar::applyForce() {
    if (_head && (_force.x != 0 || _force.y != 0)) _head->ApplyForceToCenter(_force, true);
}

void SimCar::step() {
    // 1. The driver decides before the step is counted.
    if (!_running) {
        _acceleration = false;
    } else {
        if (_driver) _driver->step(runningFrames);
        runningFrames += 1;
    }

    // 2. Speed, with standstill below 5 cm/s.
    double v = speed();
    if (!(v >= 0.05)) v = 0; // a broken body (NaN) stands still too, rather than walk the rail for ever

    // 3. Where the head gets to along the rail at that speed (0.5 px per m/s and step).
    const BezierTool& path = _sim->path;
    // Writes the rail point reached into _scratch and returns its progress; w, the pinning and
    // output() below use that point.
    const double next = path.getVectorAtNext(progress, 0.5 * v, *_scratch);
    const double nextPixel = path.getDistanceAt(next, progressPixel);
    const double w = _scratch->w;
    _trackAngle = w;

    // 4. Laps at the middle of the first piece on either lane.
    const double half = numSegments() / 2;
    // With 20 segments half is 10, so going from 10.4 to 10.6 counts a lap. The listener may end
    // the race right here; the rest of the step still runs, with the throttle off. During the call
    // progress still has its old value.
    if ((progress < 0.5 && 0.5 <= next) || (progress < half + 0.5 && half + 0.5 <= next))
        _sim->signalLap.dispatch(this);

    // 5.
    progress = next;
    progressPixel = nextPixel;

    // 6. Drift: the rail against the car's axis as the last world step left it.
    double drift = w - carAngle();
    // Takes the short way round: a rail at 3.1 and a car at -3.1 differ by 6.2, which becomes
    // about -0.08.
    if (drift > std::numbers::pi)
        drift -= 2 * std::numbers::pi;
    else if (drift < -std::numbers::pi)
        drift += 2 * std::numbers::pi;
    _driftAngle = drift;
    const double D = std::fabs(drift);

    // 7. Grip.
    CarEffects& effects = CarEffects::instance();
    const double off = offAngle();
    // Tested only on the track, so one slide counts as one crash.
    if (_onTrack && D > off) {
        if (!_driver) effects.vibrate();
        crashes += 1;
        offTrack();
        if (_driver) _driver->crash();
        if (!_driver && _soundSkid) effects.playEffect("carout");
        if (!_driver) _sim->signalOffTrack.dispatch(this);
    }

    // 8, 9. Pin the head on the rail, aim its velocity along it, and turn both bodies to the car's axis.
    const b2Vec2 headAt(static_cast<float>(_scratch->x / PIXELS_PER_METRE),
                        static_cast<float>(_scratch->y / PIXELS_PER_METRE));
    const b2Vec2& tailAt = _tail->GetPosition();
    const double angle =
        std::atan2(static_cast<double>(headAt.x) - tailAt.x, static_cast<double>(headAt.y) - tailAt.y);
    // The head keeps its speed but loses sideways motion; the tail's velocity is left alone, which
    // lets it swing out.
    _head->SetLinearVelocity(
        b2Vec2(static_cast<float>(std::sin(w) * v), static_cast<float>(std::cos(w) * v)));
    _head->SetTransform(headAt, static_cast<float>(angle));
    _tail->SetTransform(_tail->GetPosition(), static_cast<float>(angle));

    // 10. Back on the rail in the 70th step counted from the one that threw the car off.
    bool returned = false;
    if (!_onTrack && --_carOutSimulate <= 0) {
        path.getVectorAtNext(progress, 0, *_scratch);
        progressPixel = path.getDistanceAt(progress, progressPixel);
        backOnTrack(*_scratch);
        returned = true;
    }

    // 11. The player's car sounds.
    if (!_driver && effects.soundMode() != 0) {
        if (_soundSkid && effects.hasChannel(SKID)) {
            // The speed part rises from 0 at 10 m/s to 1 at 20, so 15 m/s at half the grip angle
            // gives 0.5 * 0.25 = 0.125.
            const double share = D / off;
            effects.setChannelVolume(SKID,
                                     std::fabs(std::min(std::max(0.0, v - 10) / 10, 1.0) * (share * share)));
        }
        if (_soundPitch) {
            const double q = roundHalfUp(v / _data.highPowerSpeed * 100) / 100;
            // Small changes are held back to save calls: after 0.60 was sent, 0.61 is skipped and
            // 0.63 goes out.
            if (std::fabs(q - _pitchLast) >= 0.02) {
                effects.setEnginePitch(q);
                _pitchLast = q;
            }
        }
    }

    // 12. Piece effects: ramps keep the bonus they were entered with, boost straights give one.
    double zFactor = 1;
    tileCurrent = getTile();
    const std::string& piece = tileCurrent ? tileCurrent->dataId : NO_PIECE;
    // The cosine flattens the z angle in output() as the drift grows.
    if (piece == "$17" || piece == "$18")
        zFactor = std::cos(D);
    else if (piece == "$07" || piece == "$08")
        _bonusPower = toInt32(_data.boostBoost);
    else
        _bonusPower = 0;

    // 13. The drive ramps up over six steps and down over six.
    _powerDamp = _acceleration ? std::min(6, _powerDamp + 1) : std::max(0, _powerDamp - 1);

    // 14. Drive along the rail, in place of the last step's.
    _force.SetZero();
    if (_onTrack && _powerDamp > 0) {
        // backOnTrack() stopped the car, but v still holds the speed from before, so 0 takes its
        // place.
        const double k = (returned ? 0 : v) / _data.highPowerSpeed;
        // A straight line through both powers: 10 at rest and 20 at highPowerSpeed give 15 at half
        // that speed, and beyond it the line goes on.
        const double P = _data.powerLow * (1 - k) + _data.powerHigh * k +
                         (_driver ? _driver->carPowerMod() : 0) + _bonusPower;
        const double f = P * _powerDamp / 6;
        _force.Set(static_cast<float>(std::sin(w) * f), static_cast<float>(std::cos(w) * f));
    }

    // 15.
    output(zFactor, angle);
}

void SimCar::destroy() {
    if (_destroyed) return;
    _destroyed = true;
    // Unsubscribed first, so that no update can rebuild the bodies of a destroyed car.
    GameData::signalUpdate.remove(_onUpdate);
    tileCurrent = nullptr;
    _scratch->destroy();
    position->destroy();
    _scratch = position = nullptr;
    signalAcceleration.removeAll();
    if (_recordGhost) CarEffects::instance().removeChannel(SKID);
    ai(nullptr);
    // Uses _world, so the car must be destroyed before its world.
    destroyBodies();
    _sim = nullptr;
}
