#pragma once
// Whether skill decides a race: the hold race, the best fixed rhythm and the fastest race our search finds on
// a track, against its target times.
#include "logic/ThrottlePattern.h"
#include "model/TrackData.h"
#include "race/ToolCorners.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tools {

// One race of the player's car alone.
struct PlayerRun {
    // Steps raced until the last lap, or until the race was cut off.
    int frames = 0;
    // The last lap's cumulative time (ms); 0 when it did not finish.
    int time = 0;
    int crashes = 0;
    bool finished = false;
    // The step counts at which the car left the road.
    std::vector<int> crashFrames;
};

// Races the player's car alone over TRACK with PATTERN. A race is cut off after MAX_FRAMES steps, and when
// LAP_LIMITS is given, as soon as the car has not finished lap k by LAP_LIMITS[k] steps.
PlayerRun racePlayer(TrackData& TRACK, const ThrottlePattern& PATTERN, int MAX_FRAMES,
                     const std::vector<int>& LAP_LIMITS = {});

struct Rhythm {
    int on = 0;
    int off = 0;
    PlayerRun run;
};

// The fastest fixed rhythm "ON/OFF" for ON in 5..300 and OFF in 0..300: a grid of every STEP-th pair (and
// OFF 1 to 4 for each ON of the grid), every pair of ON 5..40 and OFF 1..12, then every pair within 4 of the
// grid's eight best cells; OFF 0 is the hold race. FASTEST_MS, when known, cuts a race as soon as the laps
// left (each at least 0.85 of the fastest race's average lap) could not make it faster than the best so far;
// CUT_MS, when given, cuts every race slower than it (a rhythm slower than it is then reported as the hold
// race). RACER, when given, races them all on one simulation and also cuts each as soon as the road left at
// the car's top speed could not bring it home in time. GRID_MS, when above CUT_MS, cuts the grid's races
// there instead: its best cells, which lead the refinement, then rank as in a sweep without the cut.
class CutRacer;
Rhythm bestRhythm(TrackData& TRACK, std::optional<int> FASTEST_MS, std::optional<int> CUT_MS, int STEP = 5,
                  CutRacer* RACER = nullptr, std::optional<int> GRID_MS = std::nullopt);

// The fastest race the search finds: the throttle's toggle frames (from released) and its run. It starts
// from the best of the hold race and SEEDS (toggle frames: the recorded fastest race, the best rhythm's), so
// it never answers a slower race than a seed. During the search a race is told by the car's places on the
// road where it toggles, so that a lift moved or added leaves the later ones at their curves: for every
// crash a lift released up to 4 s before it and up to 4 s long, every toggle and lift moved and every lift
// dropped while it helps, then kicks of the best race each followed by a search near the kick. STEPS
// (simulated steps of all its races) bounds it; the same budget gives the same race.
struct FastestRace {
    std::vector<int> toggles;
    PlayerRun run;
};
FastestRace searchFastest(TrackData& TRACK, const std::vector<std::vector<int>>& SEEDS, long long STEPS);
// The budget of skidloop-tools fastest when none is given.
constexpr long long DEFAULT_FASTEST_STEPS = 50'000'000;

// What the rules judge on one track.
struct TrackFigures {
    int id = 0;
    int laps = 0;
    int times[3] = {0, 0, 0};
    PlayerRun hold;
    Rhythm rhythm;
    // The recorded fastest race raced again, and the time the record lists; none without a record.
    std::optional<PlayerRun> fastest;
    int fastestListed = 0;
    // The corners full throttle cannot take at racing speed.
    TooFast corners;
};

// The corners of TILES (TRACK's pieces in lap order) full throttle cannot take at racing speed: on one lap
// of the fastest race (TOGGLES; the second lap, or the only one), each corner is too fast when the race held
// through it (the lifts from the end of the corner before to its own end cut away, the later ones kept at
// their places) leaves the road on it before the next, or when the fastest race itself leaves the road on it
// (on any lap). The crash's cost is what the race held through lost against the fastest race.
TooFast racingCorners(TrackData& TRACK, const std::vector<std::unique_ptr<Tile>>& TILES,
                      const std::vector<int>& TOGGLES);

// Trophies a race earns against TIMES (one trophy to three).
int trophiesOf(const int (&TIMES)[3], const PlayerRun& RUN);

// How close above the fastest race the three-trophy time must lie.
constexpr double THREE_ABOVE_FASTEST = 1.05;
// The build's check races rhythms only up to this share of the three-trophy time: enough to tell whether one
// earns three trophies, and to name the best of those that come close.
constexpr double CHECK_CUT = 1.03;
// ... and the grid's rhythms up to this share, so that the best cells around which it looks closer are the
// full sweep's.
constexpr double CHECK_GRID_CUT = 1.15;
// The best fixed rhythm must stay at least this share above the three-trophy time: three trophies ask for
// more than a steady beat that happens to fit.
constexpr double RHYTHM_ABOVE_THREE = 1.01;
// How many crashes the one-trophy time forgives: it lies at least this many crash costs above the fastest
// race.
constexpr int CRASHES_FORGIVEN = 2;
// The steps a crash spends without drive (ms): the cost taken where no corner's could be measured. It is no
// floor: a measured cost is the time lost against the fastest race, which the race held into the corner
// first gained on, so it may come out lower.
int leastCrashCost();
// The one-trophy time must lie at or above this (ms): the fastest race FASTEST_MS and CRASHES_FORGIVEN
// crashes of COST_MS.
int oneTrophyFloor(int FASTEST_MS, int COST_MS);

// The lap limits that cut a race which can no longer beat BEST_MS (ms), each lap taking at least MIN_LAP_MS:
// the steps by which lap k must be done.
std::vector<int> lapLimits(int LAPS, int BEST_MS, int MIN_LAP_MS);
// A lap can take no less than this share of the fastest race's average lap.
constexpr double LEAST_LAP_SHARE = 0.85;

// The tracks whose hold race may earn one trophy (the first pack's first three).
constexpr int HOLD_FORGIVEN_BELOW = 3;
// The first race, which a player who has not yet learnt to let go must not lose: its hold race earns one
// trophy, the one-trophy time lying at least this share above it.
constexpr int FIRST_RACE = 0;
constexpr double FIRST_RACE_ABOVE_HOLD = 1.02;

// The broken rules of one track, each naming the track and its figures; empty when all hold.
std::vector<std::string> difficultyFaults(const TrackFigures& FIGURES);

// Measures one track: hold race, best rhythm and the recorded fastest race (TOGGLES, when given).
// Rhythms slower than CUT_MS are cut (see bestRhythm; BOUND: raced by a CutRacer), STEP is the grid's.
TrackFigures measureTrack(int ID, TrackData& TRACK, const int (&TIMES)[3],
                          const std::optional<std::vector<int>>& FASTEST_TOGGLES, int FASTEST_LISTED,
                          std::optional<int> CUT_MS, int STEP = 5, bool BOUND = false,
                          std::optional<int> GRID_MS = std::nullopt);

// The check's jobs: SKIDLOOP_JOBS (JOBS), else the build's parallel level (CMAKE_BUILD_PARALLEL_LEVEL, or
// make's -jN in MAKE_FLAGS), else every hardware thread (THREADS). --jobs overrides them all.
int buildJobs(const char* JOBS, const char* PARALLEL_LEVEL, const char* MAKE_FLAGS, int THREADS);

int runDifficulty(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR, bool CHECK);

} // namespace tools
