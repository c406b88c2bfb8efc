// skidloop-tools difficulty / check-difficulty / fastest / fastest-content: whether letting go at the right
// moment decides a race on every track, and the search for each track's fastest race.
#include "race/ToolDifficulty.h"

#include "ToolRegistry.h"
#include "logic/GameData.h"
#include "logic/HeadlessRace.h"
#include "logic/SimCar.h"
#include "logic/Simulation.h"
#include "model/Model.h"
#include "race/ToolRaceCut.h"
#include "race/ToolTune.h"
#include "utils/Rounding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

namespace tools {
namespace {

int framesOf(int MS) {
    return static_cast<int>(std::ceil(MS * 60.0 / 1000));
}

// Whether A is a faster race than B: a finished race beats an unfinished one, fewer steps beat more.
bool faster(const PlayerRun& A, const PlayerRun& B) {
    if (A.finished != B.finished) return A.finished;
    return A.finished && A.frames < B.frames;
}

// The recorded fastest races: "trackId,laps,time,toggle frames split by spaces" a line.
struct FastestLine {
    int laps = 0;
    int time = 0;
    std::vector<int> toggles;
};
std::map<int, FastestLine> readFastest(const std::string& TEXT) {
    std::map<int, FastestLine> out;
    std::istringstream in(TEXT);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string id, laps, time, toggles;
        if (!std::getline(fields, id, ',') || !std::getline(fields, laps, ',') ||
            !std::getline(fields, time, ',') || !std::getline(fields, toggles))
            continue;
        FastestLine f;
        f.laps = std::atoi(laps.c_str());
        f.time = std::atoi(time.c_str());
        std::istringstream frames(toggles);
        for (int n; frames >> n;)
            f.toggles.push_back(n);
        out[std::atoi(id.c_str())] = std::move(f);
    }
    return out;
}

std::string joinedFrames(const std::vector<int>& FRAMES) {
    std::string text;
    for (size_t i = 0; i < FRAMES.size(); ++i)
        text += (i ? " " : "") + std::to_string(FRAMES[i]);
    return text;
}

struct Quiet {
    bool was = Model::DEBUG;
    Quiet() { Model::DEBUG = false; }
    ~Quiet() {
        Model::DEBUG = was;
        GameData::reset();
    }
};

} // namespace

std::vector<int> lapLimits(int LAPS, int BEST_MS, int MIN_LAP_MS) {
    std::vector<int> limits;
    for (int k = 1; k <= LAPS; ++k)
        limits.push_back(framesOf(BEST_MS - (LAPS - k) * MIN_LAP_MS));
    return limits;
}

int leastCrashCost() {
    return roundToInt32(SimCar::OFF_TRACK_STEPS * 1000.0 / 60);
}

int oneTrophyFloor(int FASTEST_MS, int COST_MS) {
    return FASTEST_MS + CRASHES_FORGIVEN * COST_MS;
}

namespace {

// Where the car is along its race: the pieces of its lane's road passed since the start, laps counted (the
// end-to-end test presses by the same measure).
double racePlace(const Simulation& SIM) {
    const double half = SIM.path.numSegments() / 2;
    return SIM.car->runningLaps * half + std::fmod(SIM.car->progress - 0.5 + 2 * half, half);
}

// Races the player's car alone, the throttle held as DECIDE answers before each step (it sees the car and
// its place). TRACE, when given, gets the car's place before every step and after the last; CRASH_AT the
// place before each step that threw the car off.
PlayerRun raceBy(TrackData& TRACK, const std::function<bool(const SimCar&, double)>& DECIDE, int MAX_FRAMES,
                 const std::vector<int>& LAP_LIMITS, std::vector<double>* TRACE,
                 std::vector<double>* CRASH_AT = nullptr) {
    PlayerRun run;
    std::string error;
    std::unique_ptr<Simulation> sim = Simulation::make(&TRACK, &error);
    if (!sim) return run;
    sim->useAI(false);
    SimCar& car = *sim->car;
    auto listener = sim->signalLap.add([&sim](SimCar* CAR) { HeadlessRace::onLap(*sim, CAR); });
    sim->beginRace();
    for (int frame = 0; sim->running && frame < MAX_FRAMES; ++frame) {
        const double place = racePlace(*sim);
        if (TRACE) TRACE->push_back(place);
        const bool press = DECIDE(car, place);
        if (press != car.acceleration()) car.acceleration(press);
        const int crashes = car.crashes;
        sim->step(false);
        if (car.crashes != crashes) {
            run.crashFrames.push_back(car.runningFrames);
            if (CRASH_AT) CRASH_AT->push_back(place);
        }
        const size_t lap = car.lapTimes.size();
        if (sim->running && lap < LAP_LIMITS.size() && car.runningFrames > LAP_LIMITS[lap]) break;
    }
    if (TRACE) TRACE->push_back(racePlace(*sim));
    run.frames = car.runningFrames;
    run.crashes = car.crashes;
    run.finished = static_cast<int>(car.lapTimes.size()) >= TRACK.laps;
    run.time = run.finished ? car.lapTimes.back() : 0;
    if (sim->running) sim->endRace();
    sim->signalLap.remove(listener);
    sim->destroy();
    return run;
}

} // namespace

PlayerRun racePlayer(TrackData& TRACK, const ThrottlePattern& PATTERN, int MAX_FRAMES,
                     const std::vector<int>& LAP_LIMITS) {
    return raceBy(
        TRACK, [&](const SimCar& CAR, double) { return PATTERN.at(CAR.runningFrames); }, MAX_FRAMES,
        LAP_LIMITS, nullptr);
}

Rhythm bestRhythm(TrackData& TRACK, std::optional<int> FASTEST_MS, std::optional<int> CUT_MS, int STEP,
                  CutRacer* RACER, std::optional<int> GRID_MS) {
    Rhythm best;
    best.run = racePlayer(TRACK, ThrottlePattern::parse("hold").value(), HeadlessRace::MAX_FRAMES);
    best.on = 300;
    // Races slower than the cut are of no interest: the cut stands for the best so far.
    const bool holdCut = CUT_MS && (!best.run.finished || best.run.time > *CUT_MS);
    const int minLap = FASTEST_MS ? roundToInt32(LEAST_LAP_SHARE * *FASTEST_MS / TRACK.laps) : 0;
    std::vector<Rhythm> cells;
    // The grid is raced to one limit (the cut, or the hold race), so that its cells rank by their own times
    // whatever order they were raced in; the refinement only to the best so far.
    const int holdMs = best.run.finished ? best.run.time : HeadlessRace::MAX_FRAMES * 1000 / 60;
    const int gridMs = holdCut ? std::min(holdMs, std::max(*CUT_MS, GRID_MS.value_or(*CUT_MS))) : holdMs;
    bool inGrid = true;
    // The grid's finished times, fastest first. With a racer, a grid race slower than the eighth of them is
    // cut there: it could no longer be one of the best cells, nor earn what they do not.
    std::vector<int> gridTimes;
    auto tryPair = [&](int ON, int OFF) {
        Rhythm r{ON, OFF, {}};
        int bestMs = best.run.finished ? best.run.time : HeadlessRace::MAX_FRAMES * 1000 / 60;
        if (holdCut && best.on == 300 && best.off == 0) bestMs = *CUT_MS;
        if (inGrid) bestMs = RACER && gridTimes.size() >= 8 ? std::min(gridMs, gridTimes[7]) : gridMs;
        const auto pattern = ThrottlePattern::parse(std::to_string(ON) + "/" + std::to_string(OFF));
        r.run =
            RACER ? RACER->race(*pattern, bestMs, lapLimits(TRACK.laps, bestMs, minLap))
                  : racePlayer(TRACK, *pattern, framesOf(bestMs) + 1, lapLimits(TRACK.laps, bestMs, minLap));
        if (r.run.finished) cells.push_back(r);
        if (r.run.finished && inGrid)
            gridTimes.insert(std::upper_bound(gridTimes.begin(), gridTimes.end(), r.run.time), r.run.time);
        if (faster(r.run, best.run)) best = r;
    };
    for (int on = 5; on <= 300; on += STEP)
        for (int off = STEP; off <= 300; off += STEP)
            tryPair(on, off);
    for (int on = 5; on <= 300; on += STEP)
        for (int off = 1; off < 5; ++off)
            tryPair(on, off);
    inGrid = false;
    // Short presses with short lifts act as a steady part throttle, the strongest rhythms of all: every pair
    // of them.
    for (int on = 5; on <= 40; ++on)
        for (int off = 1; off <= 12; ++off)
            if (!((on - 5) % STEP == 0 && (off % STEP == 0 || off < 5))) tryPair(on, off);
    // The grid's best cells, then every pair around them.
    std::sort(cells.begin(), cells.end(),
              [](const Rhythm& A, const Rhythm& B) { return A.run.frames < B.run.frames; });
    cells.resize(std::min<size_t>(cells.size(), 8));
    // A copy: the refinement's races add cells.
    const std::vector<Rhythm> top = cells;
    std::map<std::pair<int, int>, int> tried;
    for (int on = 5; on <= 40; ++on)
        for (int off = 1; off <= 12; ++off)
            tried[{on, off}] = 1;
    for (const Rhythm& c : top)
        for (int on = std::max(5, c.on - 4); on <= std::min(300, c.on + 4); ++on)
            for (int off = std::max(1, c.off - 4); off <= std::min(300, c.off + 4); ++off)
                if (!tried[{on, off}]++ && !((on - 5) % STEP == 0 && (off % STEP == 0 || off < 5)))
                    tryPair(on, off);
    return best;
}

namespace {

// A race told by places: the throttle toggles (from released) as the car first reaches each of PLACES
// (ascending), one a step; released at a standstill it presses at once, as its next place would never come.
// The frames the toggles fell on replay it exactly.
struct PlacedRace {
    std::vector<double> places;
    PlayerRun run;
    std::vector<int> toggles;
    // The car's place before every step.
    std::vector<double> trace;
};

PlacedRace racePlaces(TrackData& TRACK, std::vector<double> PLACES, int MAX_FRAMES,
                      std::vector<double>* CRASH_AT = nullptr) {
    PlacedRace p;
    p.places = std::move(PLACES);
    size_t next = 0;
    bool pressed = false;
    double last = -1;
    p.run = raceBy(
        TRACK,
        [&](const SimCar& CAR, double PLACE) {
            const bool still = PLACE <= last;
            last = PLACE;
            if (next < p.places.size() && PLACE >= p.places[next]) {
                pressed = !pressed;
                ++next;
                p.toggles.push_back(CAR.runningFrames);
            } else if (!pressed && still) {
                pressed = true;
                if (next < p.places.size()) ++next;
                p.toggles.push_back(CAR.runningFrames);
            }
            return pressed;
        },
        MAX_FRAMES, {}, &p.trace, CRASH_AT);
    return p;
}

// Whether A is better than B: faster, and at the same time with fewer crashes.
bool better(const PlayerRun& A, const PlayerRun& B) {
    if (faster(A, B)) return true;
    return A.finished && B.finished && A.frames == B.frames && A.crashes < B.crashes;
}

// The released stretches of PLACES with [FROM, TO) added, as toggles from released again.
std::vector<double> withLift(const std::vector<double>& PLACES, double FROM, double TO) {
    std::vector<std::pair<double, double>> lifts;
    const double before = -1e18, after = 1e18;
    lifts.push_back({before, PLACES.empty() ? after : PLACES[0]});
    for (size_t i = 1; i < PLACES.size(); i += 2)
        lifts.push_back({PLACES[i], i + 1 < PLACES.size() ? PLACES[i + 1] : after});
    lifts.push_back({FROM, TO});
    std::sort(lifts.begin(), lifts.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto& l : lifts) {
        if (!merged.empty() && l.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, l.second);
        else
            merged.push_back(l);
    }
    std::vector<double> out;
    for (size_t i = 0; i < merged.size(); ++i) {
        if (i > 0) out.push_back(merged[i].first);
        if (merged[i].second < after) out.push_back(merged[i].second);
    }
    return out;
}

// PLACES (toggles from released) with the throttle held over [FROM, TO): the lifts there cut away.
std::vector<double> withHeld(const std::vector<double>& PLACES, double FROM, double TO) {
    const double after = 1e18;
    std::vector<double> out;
    // Released from the start until PLACES[0], then every second stretch.
    auto keep = [&](double A, double B) {
        // The released stretch [A, B) less [FROM, TO), pushed as toggles.
        auto push = [&](double X, double Y) {
            if (!(Y > X)) return;
            if (out.empty() && X <= -1e17) {
                out.push_back(Y);
                return;
            }
            out.push_back(X);
            if (Y < after) out.push_back(Y);
        };
        push(A, std::min(B, FROM));
        push(std::max(A, TO), B);
    };
    keep(-1e18, PLACES.empty() ? after : PLACES[0]);
    if (out.empty()) out.push_back(-1e18);
    for (size_t i = 1; i < PLACES.size(); i += 2)
        keep(PLACES[i], i + 1 < PLACES.size() ? PLACES[i + 1] : after);
    return out;
}

// A small deterministic generator: the same budget gives the same race on every machine.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // LOW..HIGH inclusive.
    int in(int LOW, int HIGH) {
        return LOW + static_cast<int>(next() % static_cast<std::uint64_t>(HIGH - LOW + 1));
    }
};

class FastestSearch {
public:
    FastestSearch(TrackData& TRACK, long long STEPS) : _track(TRACK), _stepsLeft(STEPS) {}

    bool budget() const { return _stepsLeft > _floor; }
    // The search from here on spends up to STEPS (all that is left when negative).
    void spend(long long STEPS) { _floor = STEPS < 0 ? 0 : std::max(0LL, _stepsLeft - STEPS); }

    // Races PLACES against CURRENT and takes it when better (the best of all too).
    bool tryPlaces(std::vector<double> PLACES, PlacedRace& CURRENT) {
        if (!budget()) return false;
        const int cut = CURRENT.run.finished ? CURRENT.run.frames + 1 : HeadlessRace::MAX_FRAMES;
        PlacedRace r = racePlaces(_track, std::move(PLACES), cut);
        _stepsLeft -= r.run.frames;
        if (!better(r.run, CURRENT.run)) return false;
        CURRENT = std::move(r);
        if (better(CURRENT.run, best.run)) best = CURRENT;
        return true;
    }

    // The places of a race's toggles as it raced them: a toggle moved by frames lands where the car was then.
    static std::vector<double> placesOf(const PlacedRace& R) {
        std::vector<double> p;
        for (int f : R.toggles)
            p.push_back(R.trace[static_cast<size_t>(f)]);
        return p;
    }
    static double placeAt(const PlacedRace& R, int FRAME) {
        return R.trace[static_cast<size_t>(std::clamp(FRAME, 0, static_cast<int>(R.trace.size()) - 1))];
    }
    // The place a lift released at frame FROM of R presses again at: LENGTH steps at the speed it had there.
    static double pressPlace(const PlacedRace& R, int FROM, int LENGTH) {
        const double speed = std::max(placeAt(R, FROM + 1) - placeAt(R, FROM), 1e-3);
        return placeAt(R, FROM) + LENGTH * speed;
    }

    // For every crash of CURRENT in turn: a lift released up to 4 s before it and pressed again after up to
    // 4 s of its speed: a grid denser near the crash, then a pattern search around its best cell.
    void brakeForCrashes(PlacedRace& CURRENT) {
        static constexpr int BEFORE[] = {2, 6, 12, 20, 30, 42, 56, 72, 90, 115, 145, 180, 240};
        static constexpr int LENGTH[] = {1, 3, 6, 10, 16, 24, 34, 46, 62, 85, 115, 160, 240};
        double cursor = -1;
        for (int guard = 0; guard < 400 && budget(); ++guard) {
            int crash = -1;
            for (int c : CURRENT.run.crashFrames)
                if (placeAt(CURRENT, c) > cursor) {
                    crash = c;
                    break;
                }
            if (crash < 0) break;
            const PlacedRace base = CURRENT;
            const std::vector<double> places = placesOf(base);
            int bestFrom = -1, bestLength = 0;
            auto tryLift = [&](int FROM, int LENGTH) {
                if (FROM < 1 || LENGTH < 1) return false;
                if (!tryPlaces(withLift(places, placeAt(base, FROM), pressPlace(base, FROM, LENGTH)),
                               CURRENT))
                    return false;
                bestFrom = FROM, bestLength = LENGTH;
                return true;
            };
            for (int before : BEFORE)
                for (int length : LENGTH)
                    tryLift(crash - before, length);
            if (bestFrom >= 0)
                for (int step : {16, 8, 4, 2, 1})
                    for (bool moved = true; moved && budget();) {
                        moved = false;
                        for (const auto& [df, dl] : {std::pair{-step, 0}, std::pair{step, 0},
                                                     std::pair{0, -step}, std::pair{0, step}})
                            if (tryLift(bestFrom + df, bestLength + dl)) moved = true;
                    }
            cursor = placeAt(base, crash) + 0.5;
        }
    }

    // Every toggle of CURRENT (those from FIRST to LAST) moved by frames of its race, every lift moved whole
    // and dropped, while it helps; the other toggles keep their places.
    void descend(PlacedRace& CURRENT, size_t FIRST, size_t LAST, std::initializer_list<int> STEPS) {
        for (bool moved = true; moved && budget();) {
            moved = false;
            for (size_t i = std::max<size_t>(FIRST, 1); i < CURRENT.toggles.size() && i <= LAST && budget();
                 ++i) {
                for (int step : STEPS)
                    for (int sign : {-1, 1})
                        while (budget() && i < CURRENT.toggles.size()) {
                            const std::vector<int>& t = CURRENT.toggles;
                            const int f = t[i] + sign * step;
                            const int low = t[i - 1], high = i + 1 < t.size() ? t[i + 1] : CURRENT.run.frames;
                            if (f <= low || f >= high) break;
                            std::vector<double> p = placesOf(CURRENT);
                            p[i] = placeAt(CURRENT, f);
                            if (!tryPlaces(p, CURRENT)) break;
                            moved = true;
                        }
                // A lift (released at i) moved whole, and dropped.
                if (i % 2 == 1 && i + 1 < CURRENT.toggles.size()) {
                    for (int step : STEPS)
                        for (int sign : {-1, 1})
                            while (budget() && i + 1 < CURRENT.toggles.size() && i % 2 == 1) {
                                const std::vector<int>& t = CURRENT.toggles;
                                const int f = t[i] + sign * step, g = t[i + 1] + sign * step;
                                const int low = t[i - 1],
                                          high = i + 2 < t.size() ? t[i + 2] : CURRENT.run.frames;
                                if (f <= low || g >= high) break;
                                std::vector<double> p = placesOf(CURRENT);
                                p[i] = placeAt(CURRENT, f);
                                p[i + 1] = placeAt(CURRENT, g);
                                if (!tryPlaces(p, CURRENT)) break;
                                moved = true;
                            }
                    if (i + 1 < CURRENT.toggles.size()) {
                        std::vector<double> p = placesOf(CURRENT);
                        p.erase(p.begin() + static_cast<long>(i), p.begin() + static_cast<long>(i) + 2);
                        if (tryPlaces(p, CURRENT)) moved = true;
                    }
                }
            }
        }
    }

    // Kicks of the best race (a lift moved, added or dropped at random) each followed by a descent near the
    // kick, taken when they end better, until the budget is spent.
    void restarts(std::uint64_t SEED) {
        SplitMix random{SEED};
        while (budget()) {
            PlacedRace kicked = best;
            const int frames = kicked.run.frames;
            std::vector<double> p = placesOf(kicked);
            const int lifts = static_cast<int>(kicked.toggles.size()) / 2;
            size_t around = 1;
            const int kind = random.in(0, 9);
            if (kind < 5 && lifts > 0) {
                // A lift moved: its release and its press, each by up to half a second.
                const size_t i = static_cast<size_t>(2 * random.in(1, lifts) - 1);
                const auto& t = kicked.toggles;
                const int low = t[i - 1], high = i + 2 < t.size() ? t[i + 2] : frames;
                if (high - low < 3) continue;
                const int f = std::clamp(t[i] + random.in(-30, 30), low + 1, high - 2);
                const int g =
                    i + 1 < t.size() ? std::clamp(t[i + 1] + random.in(-30, 30), f + 1, high - 1) : -1;
                p[i] = placeAt(kicked, f);
                if (g >= 0) p[i + 1] = placeAt(kicked, g);
                around = i;
            } else if (kind < 8 || lifts == 0) {
                // A lift added anywhere, up to 1.5 s long.
                const int f = random.in(1, std::max(1, frames - 2));
                p = withLift(p, placeAt(kicked, f), pressPlace(kicked, f, random.in(1, 90)));
                around =
                    static_cast<size_t>(std::lower_bound(p.begin(), p.end(), placeAt(kicked, f)) - p.begin());
            } else {
                // A lift dropped.
                const size_t i = static_cast<size_t>(2 * random.in(1, lifts) - 1);
                if (i + 1 >= p.size()) continue;
                p.erase(p.begin() + static_cast<long>(i), p.begin() + static_cast<long>(i) + 2);
                around = i;
            }
            if (!budget()) break;
            PlacedRace start = racePlaces(_track, p, HeadlessRace::MAX_FRAMES);
            _stepsLeft -= start.run.frames;
            if (!start.run.finished) continue;
            if (better(start.run, best.run)) best = start;
            descend(start, around > 4 ? around - 4 : 1, around + 4, {8, 4, 2, 1});
        }
    }

    PlacedRace best;

private:
    TrackData& _track;
    long long _stepsLeft;
    long long _floor = 0;
};

} // namespace

FastestRace searchFastest(TrackData& TRACK, const std::vector<std::vector<int>>& SEEDS, long long STEPS) {
    FastestSearch search(TRACK, STEPS);
    // The seeds raced by their frames (one of them may stay the answer) and by their places: each a start.
    FastestRace byFrames{{0}, racePlayer(TRACK, ThrottlePattern::toggles({0}), HeadlessRace::MAX_FRAMES)};
    std::vector<PlacedRace> starts{racePlaces(TRACK, {0}, HeadlessRace::MAX_FRAMES)};
    for (const std::vector<int>& seed : SEEDS) {
        if (seed.empty()) continue;
        const ThrottlePattern pattern = ThrottlePattern::toggles(seed);
        std::vector<double> trace, places;
        const PlayerRun r = raceBy(
            TRACK, [&](const SimCar& CAR, double) { return pattern.at(CAR.runningFrames); },
            HeadlessRace::MAX_FRAMES, {}, &trace);
        if (!r.finished) continue;
        if (better(r, byFrames.run)) byFrames = {seed, r};
        for (int f : seed)
            if (f < r.frames) places.push_back(trace[static_cast<size_t>(f)]);
        starts.push_back(racePlaces(TRACK, places, HeadlessRace::MAX_FRAMES));
    }
    search.best = starts.front();
    for (const PlacedRace& s : starts)
        if (better(s.run, search.best.run)) search.best = s;
    // Each start braked for its crashes and searched on its own (the best race can lie in another's
    // valley: a pulsed rhythm's many short lifts where the recorded race crashes), with an equal share of
    // the first half of the budget; then the best of them again, and kicks of it.
    const long long share = STEPS / 2 / static_cast<long long>(starts.size());
    for (PlacedRace& s : starts) {
        if (!s.run.finished) continue;
        search.spend(share);
        search.brakeForCrashes(s);
        search.descend(s, 1, SIZE_MAX, {32, 16, 8, 4, 2, 1});
    }
    search.spend(-1);
    PlacedRace current = search.best;
    search.brakeForCrashes(current);
    search.descend(current, 1, SIZE_MAX, {8, 4, 2, 1});
    search.restarts(0x5eedull);
    if (better(byFrames.run, search.best.run)) return byFrames;
    return {search.best.toggles, search.best.run};
}

TooFast racingCorners(TrackData& TRACK, const std::vector<std::unique_ptr<Tile>>& TILES,
                      const std::vector<int>& TOGGLES) {
    TooFast t;
    t.corners = cornersOf(TILES);
    t.laps = TRACK.laps;
    t.lap = TRACK.laps > 1 ? 1 : 0;
    const int n = static_cast<int>(TILES.size());
    const int count = static_cast<int>(t.corners.size());
    t.fast.assign(t.corners.size(), 0);
    t.costs.assign(t.corners.size(), -1);
    if (count == 0 || n == 0) return t;
    // The fastest race by its frames, then by the places they fell on: held through a corner, the race
    // keeps its later lifts at their curves.
    const ThrottlePattern pattern = ThrottlePattern::toggles(TOGGLES);
    std::vector<double> trace;
    const PlayerRun byFrames = raceBy(
        TRACK, [&](const SimCar& CAR, double) { return pattern.at(CAR.runningFrames); },
        HeadlessRace::MAX_FRAMES, {}, &trace);
    if (!byFrames.finished) return t;
    std::vector<double> places;
    for (int f : TOGGLES)
        if (f < byFrames.frames) places.push_back(trace[static_cast<size_t>(f)]);
    std::vector<double> baseCrashes;
    const PlacedRace base = racePlaces(TRACK, places, HeadlessRace::MAX_FRAMES, &baseCrashes);
    if (!base.run.finished) return t;
    auto pieceAt = [n](double PLACE) { return ((static_cast<int>(std::floor(PLACE + 0.5)) % n) + n) % n; };
    for (double x : baseCrashes) {
        const int c = cornerOf(t.corners, pieceAt(x), n);
        if (c >= 0) t.fast[static_cast<size_t>(c)] = 1;
    }
    const double end = static_cast<double>(TRACK.laps) * n;
    for (int k = 0; k < count; ++k) {
        const Corner& c = t.corners[static_cast<size_t>(k)];
        const Corner& before = t.corners[static_cast<size_t>((k + count - 1) % count)];
        const Corner& next = t.corners[static_cast<size_t>((k + 1) % count)];
        const int lastUnwrapped = c.last >= c.first ? c.last : c.last + n;
        const int approach =
            count == 1 ? n - (lastUnwrapped - c.first + 1) : ((c.first - before.last - 1) % n + n) % n;
        const int runOut = count == 1 ? approach : ((next.first - c.last - 1) % n + n) % n;
        // On the judged lap, or the lap before when the corner's road runs past the finish.
        int lap = t.lap;
        if (lap > 0 && lap * n + lastUnwrapped + 0.5 + runOut > end) --lap;
        const double first = lap * n + c.first - 0.5, last = lap * n + lastUnwrapped + 0.5;
        const double from = first - approach, to = last + runOut;
        if (t.fast[static_cast<size_t>(k)]) continue;
        const std::vector<double> held = withHeld(places, from, last);
        if (held == places) continue;
        std::vector<double> crashes;
        const PlacedRace r = racePlaces(TRACK, held, HeadlessRace::MAX_FRAMES, &crashes);
        for (size_t i = 0; i < crashes.size(); ++i) {
            if (crashes[i] < first || crashes[i] >= to) continue;
            t.fast[static_cast<size_t>(k)] = 1;
            // The crash's cost: the steps it lost by the place just short of the next crash of either race
            // (a race on the edge, its later lifts made for a faster car, may fly off again; a crash of the
            // fastest race would be set against this one) or of the finish.
            double stop = i + 1 < crashes.size() ? std::min(crashes[i + 1], end) : end;
            const auto own = std::upper_bound(baseCrashes.begin(), baseCrashes.end(), crashes[i]);
            if (own != baseCrashes.end()) stop = std::min(stop, *own);
            const double upTo = stop - 0.5;
            auto reached = [upTo](const PlacedRace& R) {
                const auto at =
                    std::find_if(R.trace.begin(), R.trace.end(), [upTo](double P) { return P >= upTo; });
                return static_cast<int>(at - R.trace.begin());
            };
            if (upTo > crashes[i])
                t.costs[static_cast<size_t>(k)] =
                    std::max(0, roundToInt32((reached(r) - reached(base)) * 1000.0 / 60));
            break;
        }
    }
    return t;
}

int trophiesOf(const int (&TIMES)[3], const PlayerRun& RUN) {
    if (!RUN.finished) return 0;
    for (int k = 2; k >= 0; --k)
        if (RUN.time <= TIMES[k]) return k + 1;
    return 0;
}

std::vector<std::string> difficultyFaults(const TrackFigures& F) {
    std::vector<std::string> faults;
    const std::string name = "track " + std::to_string(F.id);
    auto raceText = [](const PlayerRun& R) {
        return R.finished ? std::to_string(R.time) + " ms, " + std::to_string(R.crashes) + " crashes"
                          : std::string("not finished");
    };
    const std::string targets = " (targets " + std::to_string(F.times[0]) + "/" + std::to_string(F.times[1]) +
                                "/" + std::to_string(F.times[2]) + " ms)";
    const int hold = trophiesOf(F.times, F.hold);
    if (hold > (F.id < HOLD_FORGIVEN_BELOW ? 1 : 0))
        faults.push_back(name + ": holding the button earns " + std::to_string(hold) + " trophies, " +
                         raceText(F.hold) + targets);
    if (F.id == FIRST_RACE && hold < 1)
        faults.push_back(name + ": the first race is lost by holding the button, " + raceText(F.hold) +
                         targets);
    if (F.hold.crashes < F.laps)
        faults.push_back(name + ": full throttle leaves the road only " + std::to_string(F.hold.crashes) +
                         " times in " + std::to_string(F.laps) + " laps");
    const std::string rhythm = std::to_string(F.rhythm.on) + "/" + std::to_string(F.rhythm.off);
    if (trophiesOf(F.times, F.rhythm.run) >= 3)
        faults.push_back(name + ": the fixed rhythm " + rhythm + " earns three trophies, " +
                         raceText(F.rhythm.run) + targets);
    else if (F.rhythm.off > 0 && F.rhythm.run.finished && F.rhythm.run.time < F.times[2] * RHYTHM_ABOVE_THREE)
        faults.push_back(name + ": the fixed rhythm " + rhythm + " comes within " +
                         std::to_string(roundToInt32((RHYTHM_ABOVE_THREE - 1) * 100)) +
                         "% of three trophies, " + raceText(F.rhythm.run) + targets);
    for (const std::string& fault : cornerFaults(name, F.corners))
        faults.push_back(fault);
    if (!F.fastest) {
        faults.push_back(name + " has no recorded fastest race");
    } else if (!F.fastest->finished || F.fastest->time != F.fastestListed) {
        faults.push_back(name + ": its recorded fastest race lists " + std::to_string(F.fastestListed) +
                         " ms and races " + raceText(*F.fastest));
    } else if (F.times[2] < F.fastest->time || F.times[2] > F.fastest->time * THREE_ABOVE_FASTEST) {
        faults.push_back(name + ": the three-trophy time " + std::to_string(F.times[2]) +
                         " ms is not within " +
                         std::to_string(roundToInt32((THREE_ABOVE_FASTEST - 1) * 100)) +
                         "% above the fastest race, " + std::to_string(F.fastest->time) + " ms");
    }
    if (F.fastest && F.fastest->finished) {
        const int cost = F.corners.crashCost().value_or(leastCrashCost());
        const int floor = oneTrophyFloor(F.fastest->time, cost);
        if (F.times[0] < floor)
            faults.push_back(name + ": one trophy does not forgive " + std::to_string(CRASHES_FORGIVEN) +
                             " crashes: its time " + std::to_string(F.times[0]) +
                             " ms is under the fastest race " + std::to_string(F.fastest->time) + " ms and " +
                             std::to_string(CRASHES_FORGIVEN) + " crashes of " + std::to_string(cost) +
                             " ms");
    }
    return faults;
}

TrackFigures measureTrack(int ID, TrackData& TRACK, const int (&TIMES)[3],
                          const std::optional<std::vector<int>>& FASTEST_TOGGLES, int FASTEST_LISTED,
                          std::optional<int> CUT_MS, int STEP, bool BOUND, std::optional<int> GRID_MS) {
    TrackFigures f;
    f.id = ID;
    f.laps = TRACK.laps;
    std::copy(std::begin(TIMES), std::end(TIMES), f.times);
    CutRacer racer(TRACK);
    f.hold = racer.race(ThrottlePattern::parse("hold").value(), std::nullopt);
    if (FASTEST_TOGGLES) {
        f.fastest = racer.race(ThrottlePattern::toggles(*FASTEST_TOGGLES), std::nullopt);
        f.fastestListed = FASTEST_LISTED;
        if (racer.ready()) f.corners = racingCorners(TRACK, racer.tiles(), *FASTEST_TOGGLES);
    }
    std::optional<int> fastestMs;
    if (f.fastest && f.fastest->finished) fastestMs = f.fastest->time;
    f.rhythm = bestRhythm(TRACK, fastestMs, CUT_MS, STEP, BOUND ? &racer : nullptr, GRID_MS);
    return f;
}

namespace {

struct Loaded {
    std::vector<ContentTrack> tracks;
    std::map<int, SheetLine> sheet;
    // The times the game awards trophies by (the drivers' raced times), which the rules judge.
    std::map<int, SheetLine> game;
    std::map<int, FastestLine> fastest;
};

bool load(const std::filesystem::path& CONTENT, Loaded& L, std::ostream& ERR, const std::string& WHO) {
    std::string error;
    if (!loadContent(CONTENT, L.tracks, error)) {
        ERR << WHO << ": " << error << "\n";
        return false;
    }
    const auto sheet = readContentFile(CONTENT / "times.csv");
    if (!sheet) {
        ERR << WHO << ": cannot read " << (CONTENT / "times.csv") << "\n";
        return false;
    }
    L.sheet = readSheet(*sheet);
    L.game = gameSheet(L.sheet, readContentFile(CONTENT / "dataAI.csv").value_or(""));
    if (const auto fastest = readContentFile(CONTENT / "fastest.csv")) L.fastest = readFastest(*fastest);
    return true;
}

nlohmann::json cornersJson(const TooFast& T) {
    nlohmann::json corners = nlohmann::json::array();
    for (const Corner& c : T.corners)
        corners.push_back({{"first", c.first},
                           {"last", c.last},
                           {"pieces", c.pieces},
                           {"approach", c.approachCells},
                           {"boost", c.boost},
                           {"ramp", c.ramp},
                           {"single", c.single},
                           {"laneChange", c.laneChange}});
    return {{"corners", corners}, {"fast", T.fast}, {"costs", T.costs}, {"laps", T.laps}, {"lap", T.lap}};
}
TooFast cornersOfJson(const nlohmann::json& J) {
    TooFast t;
    if (!J.is_object()) return t;
    for (const auto& c : J.value("corners", nlohmann::json::array())) {
        Corner k;
        k.first = c.value("first", 0);
        k.last = c.value("last", 0);
        k.pieces = c.value("pieces", "");
        k.approachCells = c.value("approach", 0);
        k.boost = c.value("boost", false);
        k.ramp = c.value("ramp", false);
        k.single = c.value("single", false);
        k.laneChange = c.value("laneChange", false);
        t.corners.push_back(k);
    }
    t.fast = J.value("fast", std::vector<int>{});
    t.costs = J.value("costs", std::vector<int>{});
    t.fast.resize(t.corners.size(), 0);
    t.costs.resize(t.corners.size(), -1);
    t.laps = J.value("laps", 0);
    t.lap = J.value("lap", 0);
    return t;
}

nlohmann::json runJson(const PlayerRun& R) {
    return {{"time", R.time}, {"crashes", R.crashes}, {"finished", R.finished}};
}
PlayerRun runOf(const nlohmann::json& J) {
    PlayerRun r;
    r.time = J.value("time", 0);
    r.crashes = J.value("crashes", 0);
    r.finished = J.value("finished", false);
    r.frames = framesOf(r.time);
    return r;
}

// How safe the check's races are on one track: the hold race and a grid of rhythms raced to the end, how
// near the top-speed bound's earliest finish came to the real one (never past it), and whether the shared
// simulation races as a fresh one (every race of the grid compared).
int boundsOfTrack(int ID, TrackData& TRACK) {
    CutRacer racer(TRACK), fresh(TRACK);
    fresh.fresh = true;
    if (!racer.ready()) return 1;
    int beyond = -1 << 30, races = 0, finished = 0, mismatches = 0;
    auto race = [&](const std::string& TEXT) {
        const ThrottlePattern pattern = ThrottlePattern::parse(TEXT).value();
        int past = -1 << 30, ignored = 0;
        const PlayerRun r = racer.race(pattern, std::nullopt, {}, nullptr, &past);
        const PlayerRun f = fresh.race(pattern, std::nullopt, {}, nullptr, &ignored);
        ++races;
        mismatches += f.frames != r.frames || f.crashes != r.crashes || f.time != r.time ||
                      f.crashFrames != r.crashFrames;
        if (r.finished) ++finished, beyond = std::max(beyond, past);
    };
    race("hold");
    for (int on = 5; on <= 300; on += 15)
        for (int off = 1; off <= 300; off += off < 12 ? 1 : 15)
            race(std::to_string(on) + "/" + std::to_string(off));
    std::cout << nlohmann::json{{"id", ID},
                                {"races", races},
                                {"finished", finished},
                                {"beyond", beyond},
                                {"mismatches", mismatches}}
                     .dump()
              << "\n";
    return 0;
}

// skidloop-tools difficulty-track CONTENT ID [--drivers]: one track's figures as a JSON line.
int runDifficultyTrack(const std::vector<std::string>& ARGS) {
    if (ARGS.size() < 2) {
        std::cerr << "usage: skidloop-tools difficulty-track CONTENT ID "
                     "[--drivers|--free|--check|--corners|--bounds]\n";
        return 2;
    }
    Quiet quiet;
    Loaded l;
    if (!load(ARGS[0], l, std::cerr, "difficulty-track")) return 1;
    const int id = std::atoi(ARGS[1].c_str());
    // The table races the drivers; free: no targets yet (tune-content makes them from these figures).
    const bool drivers = ARGS.size() > 2 && ARGS[2] == "--drivers";
    const bool free = ARGS.size() > 2 && ARGS[2] == "--free";
    const bool check = ARGS.size() > 2 && ARGS[2] == "--check";
    const bool bounds = ARGS.size() > 2 && ARGS[2] == "--bounds";
    for (ContentTrack& t : l.tracks) {
        if (t.id != id) continue;
        auto s = l.game.find(id);
        if (free) {
            l.game[id] = SheetLine{t.laps, {0, 0, 0}};
            s = l.game.find(id);
        } else if (s == l.game.end()) {
            std::cerr << "difficulty-track: track " << id << " has no line in times.csv\n";
            return 1;
        }
        const auto fast = l.fastest.find(id);
        std::optional<std::vector<int>> toggles;
        if (fast != l.fastest.end()) toggles = fast->second.toggles;
        if (ARGS.size() > 2 && ARGS[2] == "--corners") {
            // The hold race and the corners at racing speed alone, for quick turns of a layout.
            CutRacer racer(*t.track);
            const PlayerRun hold = racer.race(ThrottlePattern::parse("hold").value(), std::nullopt);
            const TooFast corners =
                racer.ready() && toggles ? racingCorners(*t.track, racer.tiles(), *toggles) : TooFast{};
            std::cout << nlohmann::json{{"id", id},
                                        {"hold", runJson(hold)},
                                        {"corners", cornersJson(corners)},
                                        {"figure", corners.figure()},
                                        {"crashCost", corners.crashCost().value_or(-1)}}
                             .dump()
                      << "\n";
            return 0;
        }
        if (bounds) return boundsOfTrack(id, *t.track);
        // Every rule judges the times the game awards by, the drivers' raced times (within a tolerance of the
        // sheet's). The check asks only whether a rhythm earns three trophies, the table whether one earns
        // any, and tune-content whether one comes within 4% of the fastest race (a slower one leaves its
        // targets be; the grid is cut further out, so that its best cells lead the refinement there).
        std::optional<int> cut = drivers ? s->second.times[0] : s->second.times[1];
        // The build's check: only rhythms near the three-trophy time, each cut as soon as it cannot make it.
        std::optional<int> grid;
        if (check) {
            cut = roundToInt32(s->second.times[2] * CHECK_CUT);
            grid = roundToInt32(s->second.times[2] * CHECK_GRID_CUT);
        }
        if (free)
            cut = fast != l.fastest.end() ? std::optional<int>(roundToInt32(fast->second.time * 1.15))
                                          : std::nullopt;
        const TrackFigures f =
            measureTrack(id, *t.track, s->second.times, toggles,
                         fast != l.fastest.end() ? fast->second.time : 0, cut, 5, check, grid);
        nlohmann::json out = {
            {"id", f.id},
            {"laps", f.laps},
            {"times", {f.times[0], f.times[1], f.times[2]}},
            {"hold", runJson(f.hold)},
            {"rhythm", {{"on", f.rhythm.on}, {"off", f.rhythm.off}, {"run", runJson(f.rhythm.run)}}},
            {"fastestListed", f.fastestListed},
            {"crashCost", f.corners.crashCost().value_or(leastCrashCost())},
            {"corners", cornersJson(f.corners)}};
        if (f.fastest) out["fastest"] = runJson(*f.fastest);
        if (drivers) {
            const auto text = readContentFile(std::filesystem::path(ARGS[0]) / "dataAI.csv");
            std::istringstream lines(text.value_or(""));
            std::optional<std::string>* texts[3] = {&t.track->aiData1, &t.track->aiData2, &t.track->aiData3};
            for (std::string line; std::getline(lines, line);) {
                const auto o = nlohmann::json::parse(line, nullptr, false);
                if (o.is_object() && o.value("trackId", -1) == id) {
                    const int k = o.value("trophyTarget", 0);
                    if (k >= 1 && k <= 3) *texts[k - 1] = line;
                }
            }
            setTargetTimes(*t.track, l.sheet[id].times);
            nlohmann::json times = nlohmann::json::array(), crashes = nlohmann::json::array();
            for (int k = 1; k <= 3; ++k) {
                int crashed = 0;
                const auto laps = *texts[k - 1] ? raceDriver(*t.track, k, &crashed) : std::vector<int>{};
                times.push_back(static_cast<int>(laps.size()) == t.laps ? laps.back() : 0);
                crashes.push_back(crashed);
            }
            out["drivers"] = times;
            out["driverCrashes"] = crashes;
        }
        std::cout << out.dump() << "\n";
        return 0;
    }
    std::cerr << "difficulty-track: no track " << id << " in the export\n";
    return 1;
}

std::string seconds(int MS) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", MS / 1000.0);
    return text;
}

} // namespace

int buildJobs(const char* JOBS, const char* PARALLEL_LEVEL, const char* MAKE_FLAGS, int THREADS) {
    auto count = [](const std::string& TEXT) {
        int n = 0;
        const auto r = std::from_chars(TEXT.data(), TEXT.data() + TEXT.size(), n);
        return r.ec == std::errc() && r.ptr == TEXT.data() + TEXT.size() && n > 0 ? n : 0;
    };
    if (JOBS && count(JOBS)) return count(JOBS);
    if (PARALLEL_LEVEL && count(PARALLEL_LEVEL)) return count(PARALLEL_LEVEL);
    // make hands its -jN on to the commands it runs, in the first word of MAKEFLAGS or as a -jN word.
    if (MAKE_FLAGS) {
        std::istringstream words(MAKE_FLAGS);
        for (std::string w; words >> w;) {
            if (w.rfind("-j", 0) == 0 && count(w.substr(2))) return count(w.substr(2));
            if (w.rfind("--jobs=", 0) == 0 && count(w.substr(7))) return count(w.substr(7));
        }
    }
    return std::max(1, THREADS);
}

int runDifficulty(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR, bool CHECK) {
    const std::string who = CHECK ? "check-difficulty" : "difficulty";
    std::string content;
    int jobs = buildJobs(std::getenv("SKIDLOOP_JOBS"), std::getenv("CMAKE_BUILD_PARALLEL_LEVEL"),
                         std::getenv("MAKEFLAGS"), static_cast<int>(std::thread::hardware_concurrency()));
    for (size_t i = 0; i < ARGS.size(); ++i) {
        if (ARGS[i] == "--jobs" && i + 1 < ARGS.size())
            jobs = std::max(1, std::atoi(ARGS[++i].c_str()));
        else if (content.empty() && !ARGS[i].empty() && ARGS[i][0] != '-')
            content = ARGS[i];
        else
            content.clear(), i = ARGS.size();
    }
    if (content.empty()) {
        ERR << "usage: skidloop-tools " << who << " CONTENT [--jobs N]\n";
        return 2;
    }
    std::vector<int> ids;
    // The longest races first, so that no long one is left to run alone at the end.
    std::vector<std::pair<int, size_t>> order;
    {
        Quiet quiet;
        Loaded l;
        if (!load(content, l, ERR, who)) return 1;
        for (const auto& t : l.tracks) {
            const auto s = l.sheet.find(t.id);
            order.push_back({s == l.sheet.end() ? 0 : s->second.times[0], ids.size()});
            ids.push_back(t.id);
        }
    }
    std::sort(order.begin(), order.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    std::vector<std::vector<std::string>> commands;
    for (const auto& [cost, i] : order)
        commands.push_back(
            {"difficulty-track", content, std::to_string(ids[i]), CHECK ? "--check" : "--drivers"});
    const auto ranOut = runParallel(commands, jobs, "");
    std::vector<std::optional<std::string>> outputs(ids.size());
    for (size_t k = 0; k < order.size(); ++k)
        outputs[order[k].second] = ranOut[k];
    int faults = 0;
    std::map<int, int> holdCount, rhythmCount;
    std::vector<PackFigure> figures;
    // The too-fast corners a lap, the crash costs and the fastest races that crash, for the summary.
    std::vector<int> perLap, costs;
    int crashingFastest = 0;
    if (!CHECK)
        OUT << "track laps   T1     T2     T3   fastest  hold (s, crashes, trophies)  best rhythm (on/off, "
               "s, "
               "trophies)  too fast a lap (corners/kinds, difficulty, crash s)  drivers 1/2/3 (s)\n";
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto j = outputs[i] ? nlohmann::json::parse(*outputs[i], nullptr, false) : nlohmann::json();
        if (!j.is_object()) {
            ERR << who << ": track " << ids[i] << " could not be measured\n";
            ++faults;
            continue;
        }
        TrackFigures f;
        f.id = j["id"];
        f.laps = j["laps"];
        for (int k = 0; k < 3; ++k)
            f.times[k] = j["times"][static_cast<size_t>(k)];
        f.hold = runOf(j["hold"]);
        f.rhythm = {j["rhythm"]["on"], j["rhythm"]["off"], runOf(j["rhythm"]["run"])};
        if (j.contains("fastest")) f.fastest = runOf(j["fastest"]);
        f.fastestListed = j.value("fastestListed", 0);
        f.corners = cornersOfJson(j.value("corners", nlohmann::json()));
        const int hold = trophiesOf(f.times, f.hold);
        const int rhythm = trophiesOf(f.times, f.rhythm.run);
        ++holdCount[hold];
        ++rhythmCount[rhythm];
        figures.push_back({f.id, f.corners.figure()});
        perLap.push_back(static_cast<int>(f.corners.tooFast().size()));
        const int cost = f.corners.crashCost().value_or(leastCrashCost());
        costs.push_back(cost);
        if (f.fastest && f.fastest->crashes > 0) ++crashingFastest;
        if (CHECK) {
            for (const auto& fault : difficultyFaults(f)) {
                ERR << who << ": " << fault << "\n";
                ++faults;
            }
            continue;
        }
        char line[256];
        std::string drivers;
        for (const auto& d : j.value("drivers", nlohmann::json::array()))
            drivers += (drivers.empty() ? "" : "/") + seconds(d.get<int>());
        const auto crashes = j.value("driverCrashes", nlohmann::json::array());
        if (!crashes.empty())
            drivers += " (one-trophy driver " + std::to_string(crashes[0].get<int>()) + " crashes)";
        // No rhythm beats the hold race or the one-trophy time: the hold race stands for them all.
        const bool anyRhythm = f.rhythm.off > 0;
        const std::string pattern = anyRhythm
                                        ? std::to_string(f.rhythm.on) + "/" + std::to_string(f.rhythm.off)
                                        : std::string("none");
        const std::string rhythmTime =
            anyRhythm || rhythm > 0 ? seconds(f.rhythm.run.time) : std::string("> T1");
        std::snprintf(line, sizeof line,
                      "%5d %4d %6s %6s %6s %7s   %6s %3d %d            %7s %6s %d        %2d/%d %4.1f %5s"
                      "                        %s\n",
                      f.id, f.laps, seconds(f.times[0]).c_str(), seconds(f.times[1]).c_str(),
                      seconds(f.times[2]).c_str(), f.fastest ? seconds(f.fastest->time).c_str() : "-",
                      f.hold.finished ? seconds(f.hold.time).c_str() : "-", f.hold.crashes, hold,
                      pattern.c_str(), rhythmTime.c_str(), rhythm,
                      static_cast<int>(f.corners.tooFast().size()), f.corners.kinds(), f.corners.figure(),
                      seconds(cost).c_str(), drivers.c_str());
        OUT << line;
    }
    auto counts = [](const std::map<int, int>& C) {
        std::string text;
        for (int k = 0; k <= 3; ++k)
            text += (k ? ", " : "") + std::to_string(C.count(k) ? C.at(k) : 0) + " at " + std::to_string(k);
        return text;
    };
    for (const std::string& fault : trendFaults(figures)) {
        (CHECK ? ERR : OUT) << who << ": " << fault << "\n";
        ++faults;
    }
    OUT << who << ": " << ids.size() << " tracks; hold race trophies: " << counts(holdCount);
    // The check races rhythms only near the three-trophy time: of its counts only the one at three holds.
    if (CHECK)
        OUT << "; best rhythm: " << (rhythmCount.count(3) ? rhythmCount.at(3) : 0)
            << " tracks at three trophies";
    else
        OUT << "; best rhythm trophies: " << counts(rhythmCount);
    auto median = [](std::vector<int> V) {
        if (V.empty()) return 0;
        std::sort(V.begin(), V.end());
        return V[V.size() / 2];
    };
    OUT << "; too-fast corners a lap: least "
        << (perLap.empty() ? 0 : *std::min_element(perLap.begin(), perLap.end())) << ", median "
        << median(perLap) << "; crash cost median " << seconds(median(costs)) << " s; " << crashingFastest
        << " fastest races crash";
    OUT << "; difficulty (too-fast corners a lap and their further kinds): " << packMeans(figures);
    if (CHECK) OUT << "; " << faults << " faults";
    OUT << "\n";
    return faults ? 1 : 0;
}

namespace {

// skidloop-tools fastest CONTENT ID [--steps N]: "id,laps,time,toggles" of the fastest race found, seeded
// with the recorded one (of the track's laps) and the best fixed rhythm.
int runFastest(const std::vector<std::string>& ARGS) {
    if (ARGS.size() < 2) {
        std::cerr << "usage: skidloop-tools fastest CONTENT ID [--steps N]\n";
        return 2;
    }
    const long long budget =
        ARGS.size() > 3 && ARGS[2] == "--steps" ? std::atoll(ARGS[3].c_str()) : DEFAULT_FASTEST_STEPS;
    Quiet quiet;
    Loaded l;
    if (!load(ARGS[0], l, std::cerr, "fastest")) return 1;
    const int id = std::atoi(ARGS[1].c_str());
    for (ContentTrack& t : l.tracks) {
        if (t.id != id) continue;
        std::vector<std::vector<int>> seeds;
        const auto record = l.fastest.find(id);
        if (record != l.fastest.end() && record->second.laps == t.laps)
            seeds.push_back(record->second.toggles);
        const Rhythm rhythm = bestRhythm(*t.track, std::nullopt, std::nullopt);
        if (rhythm.off > 0) {
            std::vector<int> seed;
            const int period = rhythm.on + rhythm.off;
            for (int start = 0; start < rhythm.run.frames + period; start += period)
                seed.push_back(start), seed.push_back(start + rhythm.on);
            seeds.push_back(seed);
        }
        FastestRace best = searchFastest(*t.track, seeds, budget);
        // The toggles after the finish change nothing.
        while (best.toggles.size() > 1 && best.toggles.back() >= best.run.frames)
            best.toggles.pop_back();
        const PlayerRun check =
            racePlayer(*t.track, ThrottlePattern::toggles(best.toggles), HeadlessRace::MAX_FRAMES);
        if (!check.finished) {
            std::cerr << "fastest: track " << id << ": no whole race found\n";
            return 1;
        }
        std::cout << id << "," << t.laps << "," << check.time << "," << joinedFrames(best.toggles) << "\n";
        return 0;
    }
    std::cerr << "fastest: no track " << id << " in the export\n";
    return 1;
}

// skidloop-tools fastest-content CONTENT [--jobs N] [--steps N] [--only ID,...]: writes CONTENT/fastest.csv
// and prints per track the recorded race against the new one.
int runFastestContent(const std::vector<std::string>& ARGS) {
    if (ARGS.empty()) {
        std::cerr << "usage: skidloop-tools fastest-content CONTENT [--jobs N] [--steps N] [--only ID,...]\n";
        return 2;
    }
    int jobs = 6;
    std::string budget = std::to_string(DEFAULT_FASTEST_STEPS);
    std::vector<int> only;
    for (size_t i = 1; i + 1 < ARGS.size(); i += 2) {
        if (ARGS[i] == "--jobs") jobs = std::max(1, std::atoi(ARGS[i + 1].c_str()));
        if (ARGS[i] == "--steps") budget = ARGS[i + 1];
        if (ARGS[i] == "--only") {
            std::istringstream list(ARGS[i + 1]);
            for (std::string id; std::getline(list, id, ',');)
                only.push_back(std::atoi(id.c_str()));
        }
    }
    const std::filesystem::path content = ARGS[0];
    Loaded l;
    {
        Quiet quiet;
        if (!load(content, l, std::cerr, "fastest-content")) return 1;
    }
    std::vector<std::vector<std::string>> commands;
    std::vector<int> ids;
    for (const auto& t : l.tracks)
        if (only.empty() || std::find(only.begin(), only.end(), t.id) != only.end()) {
            ids.push_back(t.id);
            commands.push_back({"fastest", content.string(), std::to_string(t.id), "--steps", budget});
        }
    const auto outputs = runParallel(commands, jobs, "fastest-content");
    int failed = 0;
    // The recorded and the new race raced again for their crashes.
    Quiet quiet;
    std::vector<ContentTrack> raced;
    std::string error;
    loadContent(content, raced, error);
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto line = outputs[i] ? readFastest(*outputs[i]) : std::map<int, FastestLine>{};
        const auto found = line.find(ids[i]);
        if (found == line.end()) {
            std::cerr << "fastest-content: track " << ids[i] << " has no fastest race\n";
            ++failed;
            continue;
        }
        // A new search of every track replaces a record only when it is faster (or the laps changed); one of
        // listed tracks (their layouts changed) always does.
        const auto old = l.fastest.find(ids[i]);
        {
            for (ContentTrack& t : raced) {
                if (t.id != ids[i]) continue;
                auto crashes = [&](const std::vector<int>& TOGGLES) {
                    return racePlayer(*t.track, ThrottlePattern::toggles(TOGGLES), HeadlessRace::MAX_FRAMES)
                        .crashes;
                };
                std::cout << "track " << ids[i] << ": recorded ";
                if (old != l.fastest.end())
                    std::cout << seconds(old->second.time) << " s, " << crashes(old->second.toggles)
                              << " crashes";
                else
                    std::cout << "none";
                const FastestLine& n = found->second;
                std::cout << "; found " << seconds(n.time) << " s, " << crashes(n.toggles) << " crashes";
                if (old != l.fastest.end() && old->second.time > 0)
                    std::cout << " (" << std::showpos
                              << roundToInt32(100.0 * (n.time - old->second.time) / old->second.time)
                              << std::noshowpos << "%)";
                std::cout << "\n";
            }
        }
        if (!only.empty() || old == l.fastest.end() || old->second.laps != found->second.laps ||
            found->second.time < old->second.time)
            l.fastest[ids[i]] = found->second;
    }
    std::ofstream f(content / "fastest.csv", std::ios::binary);
    f << "# trackId,laps,time (ms),the throttle's toggle frames from released; the fastest race found by "
         "skidloop-tools fastest-content\n";
    for (const auto& t : l.tracks) {
        const auto r = l.fastest.find(t.id);
        if (r != l.fastest.end())
            f << t.id << "," << r->second.laps << "," << r->second.time << ","
              << joinedFrames(r->second.toggles) << "\n";
    }
    return failed ? 1 : 0;
}

const ToolRegistrar difficultyRegistrar(
    "difficulty",
    "CONTENT: per track the targets, fastest race, hold race, best rhythm "
    "and drivers",
    [](const std::vector<std::string>& ARGS) { return runDifficulty(ARGS, std::cout, std::cerr, false); });
const ToolRegistrar checkRegistrar("check-difficulty",
                                   "CONTENT: fail when holding the button or a fixed rhythm wins too much",
                                   [](const std::vector<std::string>& ARGS) {
                                       return runDifficulty(ARGS, std::cout, std::cerr, true);
                                   });
const ToolRegistrar
    trackRegistrar("difficulty-track",
                   "CONTENT ID [--drivers|--free|--check|--corners|--bounds]: one track's figures (JSON)",
                   runDifficultyTrack);
const ToolRegistrar fastestRegistrar("fastest", "CONTENT ID [--steps N]: search a track's fastest race",
                                     runFastest);
const ToolRegistrar fastestContentRegistrar("fastest-content",
                                            "CONTENT: search every track's fastest race into fastest.csv",
                                            runFastestContent);

} // namespace
} // namespace tools
