#pragma once
// Races of the player's car alone, one after the other on one simulation, that end as soon as they can no
// longer finish by a limit: for checks that only ask whether some race gets under a time.
#include "logic/ThrottlePattern.h"
#include "race/ToolDifficulty.h"

#include <memory>
#include <optional>
#include <vector>

class Simulation;
class Tile;
class TrackData;

namespace tools {

// Where the car left the road: the piece it was on and the laps it had done.
struct CrashPlace {
    int piece = 0;
    int lap = 0;
};

// One track's races on one simulation, its cars rebuilt before each race so that each runs as on a fresh
// one (new bodies and joint: no spin or joint impulse left from the race before). A race with a limit is
// cut as soon as the road left, all of it at the car's top speed with the boost, would bring it home too
// late, or as soon as it cannot finish lap k by LAP_LIMITS[k] steps any more (the rest of the lap at that
// speed).
class CutRacer {
public:
    explicit CutRacer(TrackData& TRACK);
    ~CutRacer();
    CutRacer(const CutRacer&) = delete;
    CutRacer& operator=(const CutRacer&) = delete;

    bool ready() const { return _sim != nullptr; }
    // The track's pieces in lap order.
    const std::vector<std::unique_ptr<Tile>>& tiles() const;

    // Races PATTERN to the end, or until LIMIT_MS (ms) cannot be met any more. CRASHES, when given, gets
    // where each crash happened. BEYOND, when given and the race finished, gets how many steps past its
    // real finish the top-speed bound's earliest finish lay at most (0 or less: the bound held).
    PlayerRun race(const ThrottlePattern& PATTERN, std::optional<int> LIMIT_MS,
                   const std::vector<int>& LAP_LIMITS = {}, std::vector<CrashPlace>* CRASHES = nullptr,
                   int* BEYOND = nullptr);
    // Races on a fresh simulation of their own, for the test that the shared one changes nothing.
    bool fresh = false;

private:
    PlayerRun run(Simulation& SIM, const ThrottlePattern& PATTERN, std::optional<int> LIMIT_MS,
                  const std::vector<int>& LAP_LIMITS, std::vector<CrashPlace>* CRASHES, int* BEYOND);
    // The fewest steps from the car's place to the finish (LAP_ONLY: to the end of the lap under way).
    int stepsLeft(int LAPS_DONE, double PIXEL, bool LAP_ONLY = false) const;

    TrackData& _track;
    std::unique_ptr<Simulation> _sim;
    // The path's length and the lap lines' places along it (the first piece's middle on either lane).
    double _total = 0, _line[2] = {0, 0};
    // The most road a step can cover; 0: no bound.
    double _stepMost = 0;
};

// The largest step count whose time (ms, rounded) is at most MS.
int lastFrameWithin(int MS);

} // namespace tools
