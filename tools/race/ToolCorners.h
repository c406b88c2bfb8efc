#pragma once
// The corners of a track as a player meets them, and the rules that ask each lap for varied corners full
// throttle cannot take and for difficulty that grows along the packs.
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Tile;

namespace tools {

// A run of curve pieces that turn the same way, and the road that leads to it from the corner before.
struct Corner {
    // Piece indices in lap order (the start piece is 0); LAST may be below FIRST when the run wraps.
    int first = 0, last = 0;
    // The pieces' letters as tracks.json writes them: "R2 R2", "L3", "r" (a single-lane curve).
    std::string pieces;
    // The straight road since the corner before: its length in cells, whether it has a boost, a ramp, a
    // single-lane piece (the corner's own pieces count too) or a lane change.
    int approachCells = 0;
    bool boost = false, ramp = false, single = false, laneChange = false;

    // What sets the right moment to let go before it: the radii (not their side), a short or long
    // approach, a boost, a ramp, a single-lane piece. Corners of one kind want the same moment.
    std::string kind() const;
    // "R2 R2 (pieces 3-4) after 6 cells with a boost", for fault lines.
    std::string text() const;
};

// The corners of a lap of TILES (a race's pieces in lap order). A lap without curves has none.
std::vector<Corner> cornersOf(const std::vector<std::unique_ptr<Tile>>& TILES);

// The corner a car leaving the road on piece PIECE was taking: the one it is on, or the last it left (a
// tail swinging out throws the car off just after the curve). -1 without corners.
int cornerOf(const std::vector<Corner>& CORNERS, int PIECE, int PIECES);

// Where full throttle cannot take the corners of a track at racing speed: each corner judged on one lap of
// the fastest race (the second, or the only one), held through from the end of the corner before.
struct TooFast {
    std::vector<Corner> corners;
    // Per corner of CORNERS: 1 when held through it the fastest race leaves the road there (or the fastest
    // race itself does).
    std::vector<int> fast;
    // Per corner, the time (ms) the race held through it lost by the crash there; -1: not measured.
    std::vector<int> costs;
    int laps = 0;
    // The lap the corners were judged on (from 0). The lap's pieces repeat, so every lap has the same set.
    int lap = 0;

    // The corners full throttle cannot take on every lap.
    std::vector<int> tooFast() const;
    // How many kinds of corner those are.
    int kinds() const;
    // The difficulty a player feels: the corners a lap where holding on throws the car off, and one more
    // for every further kind of corner among them (each wants its own moment to let go).
    double figure() const;
    // What a crash costs on this track: the median of COSTS measured; none when no corner was.
    std::optional<int> crashCost() const;
};

// The broken rules of one track (NAME): every lap must have at least two corners full throttle cannot
// take, and those must be of at least two kinds.
std::vector<std::string> cornerFaults(const std::string& NAME, const TooFast& CORNERS);

// One track's difficulty figure in its pack.
struct PackFigure {
    int id = 0;
    double figure = 0;
};
// The packs of the ordinary chain (ids 0 to 4), in order.
constexpr int CHAIN_PACKS = 5;

// Faults when difficulty does not grow. Within each pack (tracks in place order, ids pack * 100 + place)
// the least-squares slope of the figure over the places must be above zero, and no track of the last third
// may lie under the first third's mean; along the ordinary chain no pack's mean may lie under the one
// before; no special pack's mean under pack 0's.
std::vector<std::string> trendFaults(const std::vector<PackFigure>& FIGURES);
// "pack 0 4.6, pack 1 5.0, ...": every pack's mean figure.
std::string packMeans(const std::vector<PackFigure>& FIGURES);

} // namespace tools
