#include "race/ToolCorners.h"

#include "logic/Tile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace tools {
namespace {

bool isSingle(const std::string& TYPE) {
    return TYPE == Tile::STRAIGHT_1S || TYPE == Tile::STRAIGHT_2S || TYPE == Tile::CURVE_LEFT_2S ||
           TYPE == Tile::CURVE_RIGHT_2S;
}
bool isBoost(const Tile& T) {
    return T.dataId == "$07" || T.dataId == "$08";
}
// The letters tracks.json writes for a curve piece.
std::string letters(const std::string& TYPE) {
    if (TYPE == Tile::CURVE_RIGHT_2S) return "r";
    if (TYPE == Tile::CURVE_LEFT_2S) return "l";
    return std::string(1, TYPE[1] == 'r' ? 'R' : 'L') + TYPE.substr(2);
}
// A right or left turn.
char side(const std::string& TYPE) {
    return TYPE[1];
}

// An approach of this many cells or fewer leaves the car short of its speed at the corner.
constexpr int SHORT_APPROACH = 3;

std::string oneDecimal(double VALUE) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", VALUE);
    return text;
}

} // namespace

std::string Corner::kind() const {
    std::string radii;
    for (char c : pieces)
        if (c != ' ') radii += c == 'R' || c == 'L' ? 'C' : c == 'r' || c == 'l' ? 's' : c;
    std::string k = radii + (approachCells <= SHORT_APPROACH ? " short" : " long");
    if (boost) k += " boost";
    if (ramp) k += " ramp";
    if (single) k += " single";
    return k;
}

std::string Corner::text() const {
    std::string t = pieces + " (piece" +
                    (first == last ? " " + std::to_string(first)
                                   : "s " + std::to_string(first) + "-" + std::to_string(last)) +
                    ") after " + std::to_string(approachCells) + " cells";
    std::vector<std::string> with;
    if (boost) with.push_back("a boost");
    if (ramp) with.push_back("a ramp");
    if (single) with.push_back("single lane");
    for (size_t i = 0; i < with.size(); ++i)
        t += (i == 0 ? " with " : " and ") + with[i];
    return t;
}

std::vector<Corner> cornersOf(const std::vector<std::unique_ptr<Tile>>& TILES) {
    const int n = static_cast<int>(TILES.size());
    std::vector<Corner> corners;
    auto curve = [&](int I) { return Tile::isCurve(TILES[static_cast<size_t>((I % n + n) % n)]->id); };
    auto type = [&](int I) -> const std::string& { return TILES[static_cast<size_t>((I % n + n) % n)]->id; };
    // Start the walk at a piece that begins a corner, so that no run is cut in two by the lap's end.
    int start = -1;
    for (int i = 0; i < n && start < 0; ++i)
        if (curve(i) && (!curve(i - 1) || side(type(i - 1)) != side(type(i)))) start = i;
    if (start < 0) return corners;
    for (int i = start; i < start + n;) {
        if (!curve(i)) {
            ++i;
            continue;
        }
        Corner c;
        c.first = i % n;
        int j = i;
        for (; j < start + n && curve(j) && side(type(j)) == side(type(i)); ++j) {
            c.pieces += (j == i ? "" : " ") + letters(type(j));
            c.single = c.single || isSingle(type(j));
        }
        c.last = (j - 1) % n;
        corners.push_back(c);
        i = j;
    }
    // The approach: the pieces back to the corner before.
    for (size_t k = 0; k < corners.size(); ++k) {
        Corner& c = corners[k];
        for (int i = c.first - 1; !curve(i); --i) {
            const Tile& t = *TILES[static_cast<size_t>((i % n + n) % n)];
            c.approachCells += Tile::cellsOf(t.id);
            c.boost = c.boost || isBoost(t);
            c.ramp = c.ramp || t.id == Tile::RAMP_4;
            c.single = c.single || isSingle(t.id) || t.id == Tile::JOIN_2 || t.id == Tile::SPLIT_2;
            c.laneChange = c.laneChange || t.id == Tile::SWITCH;
        }
    }
    return corners;
}

int cornerOf(const std::vector<Corner>& CORNERS, int PIECE, int PIECES) {
    if (CORNERS.empty() || PIECES <= 0) return -1;
    // The corner whose run began last at or before PIECE, going back round the lap.
    int best = -1, bestBack = PIECES + 1;
    for (size_t k = 0; k < CORNERS.size(); ++k) {
        const int back = ((PIECE - CORNERS[k].first) % PIECES + PIECES) % PIECES;
        if (back < bestBack) bestBack = back, best = static_cast<int>(k);
    }
    return best;
}

std::vector<int> TooFast::tooFast() const {
    std::vector<int> out;
    for (size_t k = 0; k < crashes.size(); ++k)
        if (crashes[k] > 0) out.push_back(static_cast<int>(k));
    return out;
}

int TooFast::kinds() const {
    std::set<std::string> k;
    for (int c : tooFast())
        k.insert(corners[static_cast<size_t>(c)].kind());
    return static_cast<int>(k.size());
}

double TooFast::figure() const {
    const int n = static_cast<int>(tooFast().size());
    return n == 0 ? 0 : n + kinds() - 1;
}

TooFast tooFastCorners(const std::vector<std::unique_ptr<Tile>>& TILES, int LAPS,
                       const std::vector<int>& CRASH_PIECES, const std::vector<int>& CRASH_LAPS) {
    TooFast t;
    t.corners = cornersOf(TILES);
    t.crashes.assign(t.corners.size(), 0);
    t.laps = LAPS;
    std::vector<std::set<int>> perLap(static_cast<size_t>(std::max(0, LAPS)));
    const int n = static_cast<int>(TILES.size());
    for (size_t i = 0; i < CRASH_PIECES.size(); ++i) {
        const int c = cornerOf(t.corners, CRASH_PIECES[i], n);
        if (c < 0) continue;
        ++t.crashes[static_cast<size_t>(c)];
        const int lap = i < CRASH_LAPS.size() ? CRASH_LAPS[i] : 0;
        if (lap >= 0 && lap < LAPS) perLap[static_cast<size_t>(lap)].insert(c);
    }
    for (const auto& s : perLap)
        t.perLap.push_back(static_cast<int>(s.size()));
    return t;
}

std::vector<std::string> cornerFaults(const std::string& NAME, const TooFast& T) {
    std::vector<std::string> faults;
    const std::vector<int> fast = T.tooFast();
    std::string list;
    for (size_t i = 0; i < fast.size(); ++i)
        list += (i ? "; " : "") + T.corners[static_cast<size_t>(fast[i])].text();
    for (size_t lap = 0; lap < T.perLap.size(); ++lap)
        if (T.perLap[lap] == 0) {
            faults.push_back(NAME + ": lap " + std::to_string(lap + 1) +
                             " of the hold race takes every corner at full throttle");
            break;
        }
    if (fast.size() < 2)
        faults.push_back(NAME + ": full throttle leaves the road on " +
                         (fast.empty() ? std::string("no corner") : "one corner only, " + list));
    else if (T.kinds() < 2)
        faults.push_back(NAME + ": every corner full throttle cannot take is alike, " + list +
                         ": one moment to let go fits them all");
    return faults;
}

std::vector<std::string> trendFaults(const std::vector<PackFigure>& FIGURES) {
    std::map<int, std::vector<PackFigure>> packs;
    for (const PackFigure& f : FIGURES)
        packs[f.id / 100].push_back(f);
    std::vector<std::string> faults;
    std::map<int, double> means;
    for (auto& [pack, tracks] : packs) {
        std::sort(tracks.begin(), tracks.end(),
                  [](const PackFigure& A, const PackFigure& B) { return A.id < B.id; });
        double sum = 0;
        for (const PackFigure& f : tracks)
            sum += f.figure;
        means[pack] = sum / static_cast<double>(tracks.size());
        const int k = std::min<int>(TREND_TRACKS, static_cast<int>(tracks.size()) / 2);
        if (k == 0) continue;
        double first = 0, last = 0;
        for (int i = 0; i < k; ++i) {
            first += tracks[static_cast<size_t>(i)].figure;
            last += tracks[tracks.size() - 1 - static_cast<size_t>(i)].figure;
        }
        first /= k, last /= k;
        if (!(last > first))
            faults.push_back("pack " + std::to_string(pack) + " does not get harder: its last " +
                             std::to_string(k) + " tracks' mean difficulty " + oneDecimal(last) +
                             " is not above its first " + std::to_string(k) + " tracks' " +
                             oneDecimal(first));
    }
    for (int p = 1; p < CHAIN_PACKS; ++p)
        if (means.count(p) && means.count(p - 1) && means[p] < means[p - 1] * (1 - CHAIN_SLACK))
            faults.push_back("pack " + std::to_string(p) + " is easier than pack " + std::to_string(p - 1) +
                             ": mean difficulty " + oneDecimal(means[p]) + " against " +
                             oneDecimal(means[p - 1]));
    for (const auto& [pack, mean] : means)
        if (pack >= CHAIN_PACKS && means.count(0) && mean < means[0])
            faults.push_back("pack " + std::to_string(pack) + " is easier than pack 0: mean difficulty " +
                             oneDecimal(mean) + " against " + oneDecimal(means[0]));
    return faults;
}

std::string packMeans(const std::vector<PackFigure>& FIGURES) {
    std::map<int, std::pair<double, int>> sums;
    for (const PackFigure& f : FIGURES) {
        sums[f.id / 100].first += f.figure;
        ++sums[f.id / 100].second;
    }
    std::string text;
    for (const auto& [pack, sum] : sums)
        text += (text.empty() ? "pack " : ", pack ") + std::to_string(pack) + " " +
                oneDecimal(sum.first / sum.second);
    return text;
}

} // namespace tools
