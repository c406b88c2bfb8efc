/*
 * Turns one layout entry into a placed piece of road with two cubic rails. Each tile starts from
 * the output of the tile before it, which holds the cell, the height and the direction of travel,
 * and writes its own output for the next, so tiles must be built in driving order. The editor id
 * and the entry direction together choose the piece type, because the same piece can be driven
 * from either end. The rails are first laid out in a local frame, then turned and moved into the
 * world, where a cell is 100 units wide.
 */
#include "logic/Tile.h"

#include "logic/LayoutJson.h"
#include "utils/Rounding.h"

#include <cmath>
#include <map>
#include <sstream>

namespace {

// Quarter-circle handle factor 4(√2 − 1)/3.
constexpr double K = 0.5522847498307936;

enum class Family { Straight1, Straight2, Ramp17, Ramp18, JoinSplit26, JoinSplit27, Single1, Single2, Curve };
// Curve groups by the entry direction that makes them a left curve: A at 1 or 3, B at 0, C at 2.
enum class Group { None, A, B, C };

struct EditorPiece {
    Family family;
    int cells;   // curves: 2, 3 or 4
    Group group; // curves only
    bool single; // single-lane curve
    bool boost;  // nothing here reads it; the car does, by dataId
    bool change; // lane change
};

// Built on first use and shared by all tiles. An id missing here is refused by mapFromEditor().
const std::map<std::string, EditorPiece>& editorPieces() {
    static const std::map<std::string, EditorPiece> table = {
        {"$01", {Family::Straight1, 1, Group::None, false, false, false}},
        {"$10", {Family::Straight1, 1, Group::None, false, false, false}},
        {"$02", {Family::Straight2, 2, Group::None, false, false, false}},
        {"$06", {Family::Straight2, 2, Group::None, false, false, false}},
        {"$07", {Family::Straight2, 2, Group::None, false, true, false}},
        {"$08", {Family::Straight2, 2, Group::None, false, true, false}},
        {"$09", {Family::Straight2, 2, Group::None, false, false, true}},
        {"$21", {Family::Single1, 1, Group::None, false, false, false}},
        {"$22", {Family::Single2, 2, Group::None, false, false, false}},
        {"$17", {Family::Ramp17, 4, Group::None, false, false, false}},
        {"$18", {Family::Ramp18, 4, Group::None, false, false, false}},
        {"$26", {Family::JoinSplit26, 2, Group::None, false, false, false}},
        {"$27", {Family::JoinSplit27, 2, Group::None, false, false, false}},
        {"$03", {Family::Curve, 2, Group::A, false, false, false}},
        {"$04", {Family::Curve, 2, Group::B, false, false, false}},
        {"$05", {Family::Curve, 2, Group::C, false, false, false}},
        {"$13", {Family::Curve, 3, Group::A, false, false, false}},
        {"$12", {Family::Curve, 3, Group::B, false, false, false}},
        {"$11", {Family::Curve, 3, Group::C, false, false, false}},
        {"$16", {Family::Curve, 4, Group::A, false, false, false}},
        {"$15", {Family::Curve, 4, Group::B, false, false, false}},
        {"$14", {Family::Curve, 4, Group::C, false, false, false}},
        {"$23", {Family::Curve, 2, Group::A, true, false, false}},
        {"$25", {Family::Curve, 2, Group::B, true, false, false}},
        {"$24", {Family::Curve, 2, Group::C, true, false, false}},
    };
    return table;
}

// The same curve bends left or right depending on the end it is entered from: "$04" (group B)
// becomes cl2 when entered in direction 0 and cr2 in direction 1.
bool isLeft(Group G, int W) {
    switch (G) {
    case Group::A:
        return W == 1 || W == 3;
    case Group::B:
        return W == 0;
    case Group::C:
        return W == 2;
    case Group::None:
        break;
    }
    return false;
}

// Cell steps by direction: 0 is -x, 1 is -y, 2 is +x and 3 is +y. Adding 1 to a direction is a
// right turn, adding 3 a left turn.
const int STEP_X[4] = {-1, 0, 1, 0};
const int STEP_Y[4] = {0, -1, 0, 1};
// Exact cosines and sines of 0, 90, 180 and 270 degrees.
const int COS_Q[4] = {1, 0, -1, 0};
const int SIN_Q[4] = {0, 1, 0, -1};

struct Local {
    double x, y;
};

// Rail 0's and rail 1's P0..P3 in the piece's local frame (x along the piece, y across it).
void localPoints(const std::string& TYPE, Local OUT[8]) {
    const int cells = Tile::cellsOf(TYPE);
    const double L = 100.0 * cells;
    // Handles at a third and two thirds of the length make the curve parameter run evenly along
    // the rail.
    auto straight = [&](double Y0, double Y1) {
        const double ys[2] = {Y0, Y1};
        for (int r = 0; r < 2; ++r) {
            OUT[r * 4 + 0] = {0, ys[r]};
            OUT[r * 4 + 1] = {L / 3, ys[r]};
            OUT[r * 4 + 2] = {L - L / 3, ys[r]};
            OUT[r * 4 + 3] = {L, ys[r]};
        }
    };
    // A quarter circle that leaves along x and ends along y, level with its centre. RIGHT puts the
    // centre on the +y side, so the second handle lies before it in y; for a left curve the signs
    // swap.
    auto arc = [&](int RAIL, double Y0, double R, double CENTRE_Y, bool RIGHT) {
        OUT[RAIL * 4 + 0] = {0, Y0};
        OUT[RAIL * 4 + 1] = {K * R, Y0};
        OUT[RAIL * 4 + 2] = {R, RIGHT ? CENTRE_Y - K * R : CENTRE_Y + K * R};
        OUT[RAIL * 4 + 3] = {R, CENTRE_Y};
    };
    const double lo = Tile::RAIL_OFFSET, hi = 100 - Tile::RAIL_OFFSET;
    if (TYPE == Tile::STRAIGHT_1 || TYPE == Tile::STRAIGHT_2 || TYPE == Tile::START || TYPE == Tile::RAMP_4) {
        straight(lo, hi);
    } else if (TYPE == Tile::STRAIGHT_1S || TYPE == Tile::STRAIGHT_2S) {
        straight(50, 50);
    } else if (TYPE == Tile::JOIN_2 || TYPE == Tile::SPLIT_2) {
        const bool join = TYPE == Tile::JOIN_2;
        const double ys[2] = {lo, hi};
        for (int r = 0; r < 2; ++r) {
            const double from = join ? ys[r] : 50, to = join ? 50 : ys[r];
            // Both handles sit at mid-length, one at each height, so the rail leaves and arrives
            // parallel to the road and meets its neighbours without a kink.
            OUT[r * 4 + 0] = {0, from};
            OUT[r * 4 + 1] = {100, from};
            OUT[r * 4 + 2] = {100, to};
            OUT[r * 4 + 3] = {200, to};
        }
    } else if (TYPE == Tile::CURVE_RIGHT_2S || TYPE == Tile::CURVE_LEFT_2S) {
        // Tested ahead of the general curve branch, since an id such as cl2s also passes
        // isCurve(). Both rails share the centre line, with radius 150.
        const bool right = TYPE == Tile::CURVE_RIGHT_2S;
        arc(0, 50, 150, right ? 200 : -100, right);
        arc(1, 50, 150, right ? 200 : -100, right);
    } else if (TYPE == Tile::SWITCH) {
        straight(lo, hi);
        // Swapping the far halves makes the rails cross: rail 0 ends where rail 1 would have, and
        // the reverse.
        OUT[2].y = OUT[3].y = hi;
        OUT[6].y = OUT[7].y = lo;
    } else if (Tile::isCurve(TYPE)) {
        const bool right = TYPE[1] == 'r';
        if (right) {
            // The inner rail gets the smaller radius. In a right curve that is rail 1, in a left
            // curve rail 0, so each rail keeps its own side of the road at the exit.
            arc(0, lo, L - lo, L, true);
            arc(1, hi, L - hi, L, true);
        } else {
            arc(0, lo, L - hi, 100 - L, false);
            arc(1, hi, L - lo, 100 - L, false);
        }
    }
}

} // namespace

Tile::Tile() : output(Vect::getInstance()) {
    for (Vect*& p : points)
        p = Vect::getInstance();
}

// Delegating to Tile() first means that the destructor still runs and gives the vectors back if
// reading the entry throws. The result is dropped here; an unknown piece shows as an empty id.
Tile::Tile(const nlohmann::json& ENTRY, const Tile& PREVIOUS) : Tile() {
    mapFromEditor(ENTRY, PREVIOUS);
}

Tile::~Tile() {
    destroy();
}

bool Tile::isEditorId(const std::string& DATA_ID) {
    return editorPieces().count(DATA_ID) != 0;
}

// Length along the entry direction in cells; 0 for an unknown type.
int Tile::cellsOf(const std::string& TYPE) {
    static const std::map<std::string, int> cells = {
        {STRAIGHT_1, 1},    {STRAIGHT_2, 2},   {RAMP_4, 4},       {CURVE_RIGHT_2, 2}, {CURVE_RIGHT_3, 3},
        {CURVE_RIGHT_4, 4}, {CURVE_LEFT_2, 2}, {CURVE_LEFT_3, 3}, {CURVE_LEFT_4, 4},  {SPLIT_2, 2},
        {JOIN_2, 2},        {STRAIGHT_1S, 1},  {STRAIGHT_2S, 2},  {CURVE_LEFT_2S, 2}, {CURVE_RIGHT_2S, 2},
        {SWITCH, 2},        {START, 2}};
    auto it = cells.find(TYPE);
    return it == cells.end() ? 0 : it->second;
}

bool Tile::isCurve(const std::string& TYPE) {
    return TYPE.size() >= 3 && TYPE[0] == 'c';
}

bool Tile::mapFromEditor(const nlohmann::json& ENTRY, const Tile& PREVIOUS) {
    const int xp = static_cast<int>(PREVIOUS.output->x), yp = static_cast<int>(PREVIOUS.output->y);
    const double zp = PREVIOUS.output->z;
    // Brings the direction into 0 to 3 even when negative: -1 becomes 3.
    const int w = ((static_cast<int>(PREVIOUS.output->w) % 4) + 4) % 4;

    dataId = layoutText(ENTRY, "id");
    x = xp;
    y = yp;
    z = zp;
    pX = layoutNumber(ENTRY, "px");
    pY = layoutNumber(ENTRY, "py");
    offX = toInt32(layoutNumber(ENTRY, "x"));
    offY = toInt32(layoutNumber(ENTRY, "y"));
    // The local frame runs along +x, so direction 2 needs no turn, 3 needs 90 degrees, 0 needs 180
    // and 1 needs 270.
    rotation = (w * 90 + 180) % 360;
    id.clear();

    auto found = editorPieces().find(dataId);
    // Leaves output unset, so no further tile can be chained to this one.
    if (found == editorPieces().end()) return false;
    const EditorPiece& piece = found->second;
    const bool forward = w == 2 || w == 3; // entered in direction 2 or 3
    switch (piece.family) {
    case Family::Straight1:
        id = STRAIGHT_1;
        break;
    case Family::Straight2:
        id = STRAIGHT_2;
        break;
    case Family::Single1:
        id = STRAIGHT_1S;
        break;
    case Family::Single2:
        id = STRAIGHT_2S;
        break;
    case Family::Ramp17:
        id = RAMP_4;
        // The ramp's slope is fixed in the world: entered in direction 2 it climbs by 80, entered
        // from the other end in direction 0 it drops by 80.
        z = zp + (forward ? 80 : -80);
        break;
    case Family::Ramp18:
        id = RAMP_4;
        z = zp + (forward ? -80 : 80);
        break;
    case Family::JoinSplit26:
        id = forward ? SPLIT_2 : JOIN_2;
        break;
    case Family::JoinSplit27:
        id = forward ? JOIN_2 : SPLIT_2;
        break;
    case Family::Curve:
        id = std::string(isLeft(piece.group, w) ? "cl" : "cr") + std::to_string(piece.cells) +
             (piece.single ? "s" : "");
        break;
    }
    // A lane change keeps the plain straight's id and rails; only this flag and isSingle set it
    // apart.
    changeRail = piece.change;
    isSingle =
        piece.change || piece.single || piece.family == Family::Single1 || piece.family == Family::Single2;

    const int cells = cellsOf(id);
    int outW = w, ox = xp, oy = yp;
    if (isCurve(id)) {
        outW = id[1] == 'r' ? (w + 1) % 4 : (w + 3) % 4;
        // The exit cell lies cells - 1 ahead and cells to the side. A two-cell right curve entered
        // at (0, 0) in direction 2 hands on cell (1, 2) and direction 3.
        ox += STEP_X[w] * (cells - 1) + STEP_X[outW] * cells;
        oy += STEP_Y[w] * (cells - 1) + STEP_Y[outW] * cells;
    } else {
        ox += STEP_X[w] * cells;
        oy += STEP_Y[w] * cells;
    }
    output->set(ox, oy, z, outW);

    Local local[8];
    localPoints(id, local);
    const int q = rotation / 90;
    const double dz = z - zp;
    for (int i = 0; i < 8; ++i) {
        // Turns about the centre of the entry cell, not of the whole piece, so that the entry edge
        // stays on that cell. In direction 3 the local point (200, 50) becomes (50, 200).
        const double lx = local[i].x - 50, ly = local[i].y - 50;
        const double px = 50 + lx * COS_Q[q] - ly * SIN_Q[q];
        const double py = 50 + lx * SIN_Q[q] + ly * COS_Q[q];
        // The first two points of each rail take the entry height and the last two the exit
        // height, so a ramp starts and ends level.
        const double pz = (i % 4) >= 2 ? dz : 0;
        points[i]->set(px + 100.0 * xp, py + 100.0 * yp, pz + zp, 0);
    }
    return true;
}

void Tile::destroy() {
    // Runs again from the destructor after an explicit call; the flag keeps the vectors from being
    // given back twice.
    if (_destroyed) return;
    _destroyed = true;
    output->destroy();
    for (Vect* p : points)
        p->destroy();
}

std::string Tile::toString() const {
    std::ostringstream s;
    // Here ox and oy are the offsets read from the layout entry, not the cell stored in output.
    s << "[Tile id:" << id << ", x:" << x << ", y:" << y << ", ox:" << offX << ", oy:" << offY
      << ", rotation:" << rotation << "]";
    return s.str();
}
