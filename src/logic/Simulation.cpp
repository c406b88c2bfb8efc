/*
 * Builds a race from a track's layout and then advances it frame by frame. make() hands out only
 * fully built races; targetCups() gives the opponent its driver, which beginRace() then starts. In
 * step() the cars settle their forces first, the camera moves next and the physics world last, so
 * the result of the world step shows in the following frame. progressIdle and the w of cameraPos
 * carry the camera's mode from one frame to the next.
 */
#include "logic/Simulation.h"

#include "debug.h"
#include "logic/DriverFactory.h"
#include "logic/LayoutJson.h"
#include "logic/TrackParser.h"
#include "model/TrackData.h"

#include <algorithm>

bool Simulation::USE_FAST_SIM = false;
int Simulation::TROPHY_TARGET = 2;

std::unique_ptr<Simulation> Simulation::make(TrackData* TRACK, std::string* ERROR) {
    if (!TRACK) {
        debug("Simulation: no track to race");
        if (ERROR) *ERROR = "no track";
        return nullptr;
    }
    std::unique_ptr<Simulation> simulation(new Simulation(TRACK));
    std::string error;
    if (!simulation->build(error)) {
        debug("Simulation: track " + std::to_string(TRACK->id) + " cannot be raced: " + error);
        // A failed build can leave a world and two cars behind; this releases them, and the
        // destructor's second call returns at once.
        simulation->destroy();
        if (ERROR) *ERROR = error;
        return nullptr;
    }
    return simulation;
}

Simulation::Simulation(TrackData* TRACK)
    : cameraPos(Vect::getInstance()), tempVector(Vect::getInstance()), _track(TRACK) {}

Simulation::~Simulation() {
    destroy();
}

bool Simulation::build(std::string& ERROR) {
    simBox = std::make_unique<b2World>(b2Vec2(0, 0));
    simBox->SetAllowSleeping(true);
    car = std::make_unique<SimCar>(this, simBox.get(), true);
    carOpp = std::make_unique<SimCar>(this, simBox.get(), false);
    if (!_track->data) return ERROR = "it has no layout", false;
    std::string refusal;
    _raceData = parseLayout(*_track->data, &refusal);
    if (_raceData.is_discarded()) return ERROR = "its layout is refused: " + refusal, false;
    return parseTrack(ERROR);
}

bool Simulation::parseTrack(std::string& ERROR) {
    return TrackParser::parseTrack(_raceData, _tiles, path, worldTransform, &ERROR);
}

void Simulation::targetCups(int N) {
    if (N == 4) {
        // Equal neighbours pass the order test, so {0, 100, 100} is kept while {100, 0} and {-1,
        // 50} are dropped.
        const std::vector<int>* frames = _track->getGhostData();
        // A stored ghost is a race's throttle changes in order; any other list is damaged.
        if (frames && (!std::is_sorted(frames->begin(), frames->end()) ||
                       std::any_of(frames->begin(), frames->end(), [](int F) { return F < 0; }))) {
            debug("Simulation.targetCups(): the record's ghost of track " + std::to_string(_track->id) +
                  " is not in race order; the ghost holds the throttle all race");
            frames = nullptr;
        }
        carOpp->ai(DriverFactory::ghost(frames));
    } else
        carOpp->ai(DriverFactory::computer(N));
}

void Simulation::reset() {
    ready = true;
    running = false;
    car->reset();
    if (opponentTakesPart()) carOpp->reset();
}

void Simulation::beginRace() {
    // Has to come first: reset() clears running and sets ready, the opposite of what a race needs.
    reset();
    running = true;
    ready = false;
    car->beginRace();
    if (opponentTakesPart()) carOpp->beginRace();
    progressIdle = 0;
    if (opponentTakesPart()) {
        if (carOpp->ai())
            carOpp->ai()->start();
        else
            debug("Simulation.beginRace(): the opponent has no driver");
    }
}

void Simulation::endRace() {
    running = false;
    // Makes the next idle tour start at the car's progress instead of where an earlier tour
    // stopped.
    progressIdle = -1;
    car->endRace();
    // Does not ask opponentTakesPart(), so an opponent switched off in mid-race is ended too.
    carOpp->endRace();
}

void Simulation::step(bool IDLE) {
    car->step();
    const bool opponent = opponentTakesPart();
    if (opponent) carOpp->step();
    moveCamera(IDLE);
    car->applyForce();
    if (opponent) carOpp->applyForce();
    simBox->Step(static_cast<float>(STEP_SECONDS), VELOCITY_ITERATIONS, POSITION_ITERATIONS);
}

void Simulation::moveCamera(bool IDLE) {
    const Vect& at = *car->position;
    if (IDLE) {
        if (progressIdle == -1) {
            progressIdle = car->progress;
            path.getVectorAtNext(progressIdle, 0, *tempVector);
        } else {
            progressIdle = path.getVectorAtNext(progressIdle, 5, *tempVector);
        }
        const Matrix& m = worldTransform;
        const double sx = m.a * tempVector->x + m.c * tempVector->y + m.tx;
        const double sy = m.b * tempVector->x + m.d * tempVector->y + m.ty - tempVector->z;
        // The first tour frame after a race jumps to the rail; later ones close 0.5 % of the gap
        // per step, which halves it in about 138 steps.
        if (cameraPos->w == 0) {
            cameraPos->x = sx;
            cameraPos->y = sy;
            cameraPos->w = 1;
        } else {
            cameraPos->x += (sx - cameraPos->x) * 0.005;
            cameraPos->y += (sy - cameraPos->y) * 0.005;
        }
    } else if (running) {
        cameraPos->x = at.x;
        cameraPos->y = at.y;
        // Lets the next idle tour jump to its start instead of drifting there.
        cameraPos->w = 0;
    } else {
        // Eases back to the car: a gap of 100 pixels shrinks to 83, then to 68.89.
        cameraPos->x += (at.x - cameraPos->x) * 0.17;
        cameraPos->y += (at.y - cameraPos->y) * 0.17;
    }
}

void Simulation::destroy() {
    if (_destroyed) return;
    _destroyed = true;
    cameraPos->destroy();
    tempVector->destroy();
    cameraPos = tempVector = nullptr;
    _raceData = nullptr;
    for (auto& tile : _tiles)
        tile->destroy();
    _tiles.clear();
    _track = nullptr;
    signalLap.removeAll();
    signalOffTrack.removeAll();
    path.destroy();
    worldTransform = Matrix();
    if (car) car->destroy();
    if (carOpp) carOpp->destroy();
    // The cars go before the world, because their bodies live in it.
    car.reset();
    carOpp.reset();
    simBox.reset();
}
