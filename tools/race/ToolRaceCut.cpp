#include "race/ToolRaceCut.h"

#include "logic/GameData.h"
#include "logic/HeadlessRace.h"
#include "logic/SimCar.h"
#include "logic/Simulation.h"
#include "model/TrackData.h"
#include "utils/Rounding.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tools {
namespace {

// The car's top speed (m/s) on a boost straight with the throttle held: where the drive, rising or falling
// with speed, meets the damping of head and tail as the world step applies them (v / (1 + h c) a step).
// None when the drive outgrows the damping.
std::optional<double> topSpeed(const SimCar& CAR) {
    const SimCarData& d = CAR.data();
    const double h = Simulation::STEP_SECONDS;
    const double mh = CAR.head()->GetMass(), mt = CAR.tail()->GetMass();
    const double ch = d.dampingHead, ct = std::min(d.dampingTail, d.dampingTailUp);
    // Drive P(v) = a + b v.
    const double a = d.powerLow + std::max(0.0, d.boostBoost);
    const double b = (d.powerHigh - d.powerLow) / d.highPowerSpeed;
    const double drag = mh * ch / (1 + h * ch) + mt * ct / (1 + h * ct);
    const double rise = b / (1 + h * ch);
    if (!(drag > rise) || !(a > 0)) return std::nullopt;
    return a / (1 + h * ch) / (drag - rise);
}

// Room for what the model of the top speed leaves out (the tail's swing in curves) and for the rail walk,
// which passes its distance by up to a sample each step.
constexpr double SPEED_MARGIN = 1.03;
constexpr double WALK_OVERSHOOT = 2;
// The path's distances are kept in whole steps of this many pixels.
constexpr double PIXEL_QUANTUM = 10;

// The opponent's car takes no part, yet its bodies would be stepped with the player's: out of the world's
// steps they cost nothing, and the player's car, an island of its own, moves as before.
void idleOpponent(Simulation& SIM) {
    if (!SIM.carOpp) return;
    if (b2Body* head = SIM.carOpp->head()) head->SetEnabled(false);
    if (b2Body* tail = SIM.carOpp->tail()) tail->SetEnabled(false);
}

} // namespace

CutRacer::CutRacer(TrackData& TRACK) : _track(TRACK) {
    std::string error;
    _sim = Simulation::make(&_track, &error);
    if (!_sim) return;
    _sim->useAI(false);
    _sim->signalLap.add([this](SimCar* CAR) { HeadlessRace::onLap(*_sim, CAR); });
    const BezierTool& path = _sim->path;
    _total = path.distanceTotal();
    const double half = path.numSegments() / 2;
    _line[0] = path.getDistanceAt(0.5, 0);
    _line[1] = path.getDistanceAt(half + 0.5, 0);
    const auto top = topSpeed(*_sim->car);
    if (top && _total > 0 && _line[1] > _line[0]) _stepMost = 0.5 * *top * SPEED_MARGIN + WALK_OVERSHOOT;
}

CutRacer::~CutRacer() {
    if (_sim) _sim->destroy();
}

const std::vector<std::unique_ptr<Tile>>& CutRacer::tiles() const {
    return _sim->tiles();
}

int CutRacer::stepsLeft(int LAPS_DONE, double PIXEL, bool LAP_ONLY) const {
    if (_stepMost <= 0 || LAPS_DONE >= _track.laps) return 0;
    // The lap under way ends at the other lane's line.
    double toLine = std::fmod(_line[(LAPS_DONE + 1) % 2] - PIXEL + 2 * _total, _total);
    // Just past a line the quantised place may still lie before it.
    if (toLine > _total - PIXEL_QUANTUM) toLine = 0;
    double left = std::max(0.0, toLine - PIXEL_QUANTUM);
    for (int lap = LAPS_DONE + 1; lap < _track.laps && !LAP_ONLY; ++lap)
        left += lap % 2 == 0 ? _line[1] - _line[0] : _total - (_line[1] - _line[0]);
    return static_cast<int>(std::ceil(left / _stepMost));
}

PlayerRun CutRacer::run(Simulation& SIM, const ThrottlePattern& PATTERN, std::optional<int> LIMIT_MS,
                        const std::vector<int>& LAP_LIMITS, std::vector<CrashPlace>* CRASHES, int* BEYOND) {
    PlayerRun run;
    SimCar& car = *SIM.car;
    SIM.beginRace();
    const int limit = LIMIT_MS ? lastFrameWithin(*LIMIT_MS) : HeadlessRace::MAX_FRAMES;
    const bool bound = LIMIT_MS || BEYOND;
    const int pieces = static_cast<int>(SIM.tiles().size());
    int promised = 0;
    for (int frame = 0; SIM.running && frame < HeadlessRace::MAX_FRAMES; ++frame) {
        const bool press = PATTERN.at(car.runningFrames);
        if (press != car.acceleration()) car.acceleration(press);
        const int crashes = car.crashes;
        SIM.step(false);
        const size_t laps = car.lapTimes.size();
        if (car.crashes != crashes) {
            run.crashFrames.push_back(car.runningFrames);
            if (CRASHES && pieces > 0)
                CRASHES->push_back(
                    {static_cast<int>(std::floor(car.progress)) % pieces, static_cast<int>(laps)});
        }
        if (!SIM.running) break;
        // A lap limit is missed as soon as the rest of the lap at top speed would end past it.
        if (laps < LAP_LIMITS.size() &&
            car.runningFrames + stepsLeft(static_cast<int>(laps), car.progressPixel, true) > LAP_LIMITS[laps])
            break;
        if (!bound) continue;
        const int earliest = car.runningFrames + stepsLeft(static_cast<int>(laps), car.progressPixel);
        promised = std::max(promised, earliest);
        if (earliest > limit) break;
    }
    run.frames = car.runningFrames;
    run.crashes = car.crashes;
    run.finished = static_cast<int>(car.lapTimes.size()) >= _track.laps;
    run.time = run.finished ? car.lapTimes.back() : 0;
    if (BEYOND && run.finished) *BEYOND = std::max(*BEYOND, promised - run.frames);
    if (SIM.running) SIM.endRace();
    return run;
}

PlayerRun CutRacer::race(const ThrottlePattern& PATTERN, std::optional<int> LIMIT_MS,
                         const std::vector<int>& LAP_LIMITS, std::vector<CrashPlace>* CRASHES, int* BEYOND) {
    if (!_sim) return {};
    if (fresh) {
        std::unique_ptr<Simulation> sim = Simulation::make(&_track);
        if (!sim) return {};
        sim->useAI(false);
        Simulation* s = sim.get();
        sim->signalLap.add([s](SimCar* CAR) { HeadlessRace::onLap(*s, CAR); });
        PlayerRun r = run(*sim, PATTERN, LIMIT_MS, LAP_LIMITS, CRASHES, BEYOND);
        sim->destroy();
        return r;
    }
    GameData::signalUpdate.dispatch();
    idleOpponent(*_sim);
    return run(*_sim, PATTERN, LIMIT_MS, LAP_LIMITS, CRASHES, BEYOND);
}

int lastFrameWithin(int MS) {
    int frames = static_cast<int>(std::floor(MS * 60.0 / 1000)) + 2;
    while (frames > 0 && roundToInt32(frames * 1000.0 / 60) > MS)
        --frames;
    return frames;
}

} // namespace tools
