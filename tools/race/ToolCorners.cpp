/*
 * Cuts a lap into corners and turns the corners full throttle fails at into a difficulty figure
 * and fault lines. cornersOf builds the corner list from the tiles; racingCorners in
 * ToolDifficulty.cpp then fills the fast and costs lists of TooFast, which share the corner list's
 * indices. The TooFast methods condense those lists, and cornerFaults judges one track by them.
 * Once each track has its figure, trendFaults and packMeans compare the packs, reading the pack
 * from id / 100. Nothing is kept between calls.
 */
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
    // The single-lane types need their own letters first, since the general rule below builds a
    // capital letter and a radius from the type's text.
    if (TYPE == Tile::CURVE_RIGHT_2S) return "r";
    if (TYPE == Tile::CURVE_LEFT_2S) return "l";
    return std::string(1, TYPE[1] == 'r' ? 'R' : 'L') + TYPE.substr(2);
}
// A right or left turn.
char side(const std::string& TYPE) {
    // The type's second character carries the side, so TYPE must be a curve's. A change of this
    // character ends one corner and begins the next, even with no straight between.
    return TYPE[1];
}

// An approach of this many cells or fewer leaves the car short of its speed at the corner.
constexpr int SHORT_APPROACH = 3;

std::string oneDecimal(double VALUE) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", VALUE);
    return text;
}
std::string twoDecimals(double VALUE) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", VALUE);
    return text;
}

} // namespace

std::string Corner::kind() const {
    std::string radii;
    // Both sides map to the same letter, so mirrored corners are one kind: "R2 R2" and "L2 L2"
    // both give "C2C2", and a single-lane "r" or "l" gives "s".
    for (char c : pieces)
        if (c != ' ') radii += c == 'R' || c == 'L' ? 'C' : c == 'r' || c == 'l' ? 's' : c;
    // Three cells still count as short, four as long. The text is the identity kinds() compares,
    // so anything added to it splits kinds and raises figures; a lane change is left out of it.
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
    // The double modulo wraps indices on both sides of the lap: with 10 pieces, -1 reads piece 9
    // and 10 reads piece 0.
    auto curve = [&](int I) { return Tile::isCurve(TILES[static_cast<size_t>((I % n + n) % n)]->id); };
    auto type = [&](int I) -> const std::string& { return TILES[static_cast<size_t>((I % n + n) % n)]->id; };
    // Start the walk at a piece that begins a corner, so that no run is cut in two by the lap's end.
    int start = -1;
    for (int i = 0; i < n && start < 0; ++i)
        if (curve(i) && (!curve(i - 1) || side(type(i - 1)) != side(type(i)))) start = i;
    // Besides a lap without curves, this also returns empty for a lap made wholly of curves to one
    // side, where no piece begins a run.
    if (start < 0) return corners;
    // The index runs on past n and is wrapped only when stored. With 10 pieces and a run on pieces
    // 9 and 0, j stops at 11, giving first 9 and last 0. As start is the lowest piece that begins
    // a corner, the list ascends by first, and neighbours in it are neighbours on the road.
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
        // Ends because the lap has at least one curve: a lone corner walks back round to its own
        // last piece. Where two opposite curves touch, the approach stays at 0 cells.
        for (int i = c.first - 1; !curve(i); --i) {
            const Tile& t = *TILES[static_cast<size_t>((i % n + n) % n)];
            c.approachCells += Tile::cellsOf(t.id);
            c.boost = c.boost || isBoost(t);
            c.ramp = c.ramp || t.id == Tile::RAMP_4;
            // Adds to what the corner's own pieces set. A join or split counts too, as the road is
            // single-lane on one side of it.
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
        // Steps back from PIECE to the corner's first piece, wrapped into 0..PIECES-1. With 20
        // pieces and corners beginning at 3 and 12, piece 1 lies 18 and 9 back, so it belongs to
        // the corner at 12. A straight thus counts for the corner before it.
        const int back = ((PIECE - CORNERS[k].first) % PIECES + PIECES) % PIECES;
        if (back < bestBack) bestBack = back, best = static_cast<int>(k);
    }
    return best;
}

std::vector<int> TooFast::tooFast() const {
    std::vector<int> out;
    for (size_t k = 0; k < fast.size(); ++k)
        if (fast[k] > 0) out.push_back(static_cast<int>(k));
    return out;
}

int TooFast::kinds() const {
    std::set<std::string> k;
    // Indexes corners by positions in fast, so fast must not be longer than corners.
    for (int c : tooFast())
        k.insert(corners[static_cast<size_t>(c)].kind());
    return static_cast<int>(k.size());
}

double TooFast::figure() const {
    const int n = static_cast<int>(tooFast().size());
    // Three corners of two kinds give 3 + 2 - 1 = 4. Without the zero case, a track with none
    // would score -1.
    return n == 0 ? 0 : n + kinds() - 1;
}

std::optional<int> TooFast::crashCost() const {
    std::vector<int> measured;
    // Drops the -1 marks but keeps 0, which is a measured crash that lost no time.
    for (int c : costs)
        if (c >= 0) measured.push_back(c);
    if (measured.empty()) return std::nullopt;
    std::sort(measured.begin(), measured.end());
    const size_t m = measured.size() / 2;
    // An even count averages the middle two in whole milliseconds: 400, 500, 700 and 900 give 600.
    return measured.size() % 2 ? measured[m] : (measured[m - 1] + measured[m]) / 2;
}

std::vector<std::string> cornerFaults(const std::string& NAME, const TooFast& T) {
    std::vector<std::string> faults;
    const std::vector<int> fast = T.tooFast();
    std::string list;
    for (size_t i = 0; i < fast.size(); ++i)
        list += (i ? "; " : "") + T.corners[static_cast<size_t>(fast[i])].text();
    const std::string lap = "lap " + std::to_string(T.lap + 1);
    // At most one fault comes out per track: the kinds are compared only once there are two
    // corners to compare.
    if (fast.size() < 2)
        faults.push_back(NAME + ": at racing speed (" + lap +
                         " of the fastest race) full throttle leaves the " + "road on " +
                         (fast.empty() ? std::string("no corner") : "one corner only, " + list) +
                         ": every lap needs two places to let go");
    else if (T.kinds() < 2)
        faults.push_back(NAME + ": every corner full throttle cannot take at racing speed (" + lap +
                         ") is alike, " + list + ": one moment to let go fits them all");
    return faults;
}

std::vector<std::string> trendFaults(const std::vector<PackFigure>& FIGURES) {
    std::map<int, std::vector<PackFigure>> packs;
    for (const PackFigure& f : FIGURES)
        packs[f.id / 100].push_back(f);
    std::vector<std::string> faults;
    std::map<int, double> means;
    for (auto& [pack, tracks] : packs) {
        // A track's place is its position after this sort, not id % 100, so a track absent from
        // FIGURES closes the gap instead of widening it.
        std::sort(tracks.begin(), tracks.end(),
                  [](const PackFigure& A, const PackFigure& B) { return A.id < B.id; });
        const std::string name = "pack " + std::to_string(pack);
        const double n = static_cast<double>(tracks.size());
        double sum = 0, places = 0;
        for (size_t i = 0; i < tracks.size(); ++i)
            sum += tracks[i].figure, places += static_cast<double>(i);
        means[pack] = sum / n;
        // A lone track still leaves its mean for the pack comparisons below, but its spread would
        // be 0 and the slope a division by zero.
        if (tracks.size() < 2) continue;
        const double meanPlace = places / n;
        double covariance = 0, spread = 0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            const double d = static_cast<double>(i) - meanPlace;
            covariance += d * (tracks[i].figure - means[pack]);
            spread += d * d;
        }
        // Figures 3, 4, 4, 6 have mean 4.25 and mean place 1.5: covariance 4.5 over spread 5 gives
        // 0.9 a track.
        const double slope = covariance / spread;
        // A flat pack, slope 0, is a fault too.
        if (!(slope > 0))
            faults.push_back(name + " does not get harder: its difficulty's slope over the places is " +
                             oneDecimal(slope) + " a track");
        // Rounds down: eight tracks compare the last two with the mean of the first two, and a
        // pack of two has no thirds to compare.
        const size_t third = tracks.size() / 3;
        if (third == 0) continue;
        double first = 0;
        for (size_t i = 0; i < third; ++i)
            first += tracks[i].figure;
        first /= static_cast<double>(third);
        for (size_t i = tracks.size() - third; i < tracks.size(); ++i)
            if (tracks[i].figure < first)
                faults.push_back(name + ": track " + std::to_string(tracks[i].id) +
                                 " near its end has difficulty " + oneDecimal(tracks[i].figure) +
                                 ", under its first " + std::to_string(third) + " tracks' mean " +
                                 oneDecimal(first));
    }
    // The count tests come first because operator[] would insert an absent pack with mean 0. A
    // missing pack drops both comparisons it takes part in: without pack 2, pack 3 is not held
    // against pack 1. Equal means pass.
    for (int p = 1; p < CHAIN_PACKS; ++p)
        if (means.count(p) && means.count(p - 1) && means[p] < means[p - 1])
            faults.push_back("pack " + std::to_string(p) + " is easier than pack " + std::to_string(p - 1) +
                             ": mean difficulty " + twoDecimals(means[p]) + " against " +
                             twoDecimals(means[p - 1]));
    for (const auto& [pack, mean] : means)
        if (pack >= CHAIN_PACKS && means.count(0) && mean < means[0])
            faults.push_back("pack " + std::to_string(pack) + " is easier than pack 0: mean difficulty " +
                             twoDecimals(mean) + " against " + twoDecimals(means[0]));
    return faults;
}

std::string packMeans(const std::vector<PackFigure>& FIGURES) {
    std::map<int, std::pair<double, int>> sums;
    for (const PackFigure& f : FIGURES) {
        sums[f.id / 100].first += f.figure;
        ++sums[f.id / 100].second;
    }
    std::string text;
    // The map yields packs in ascending order, and a pack has an entry only once a figure was
    // added, so the count is at least 1. No figures give an empty text.
    for (const auto& [pack, sum] : sums)
        text += (text.empty() ? "pack " : ", pack ") + std::to_string(pack) + " " +
                twoDecimals(sum.first / sum.second);
    return text;
}

} // namespace tools
