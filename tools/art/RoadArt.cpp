#include "art/RoadArt.h"

#include "art/Canvas.h"
#include "layout/LayoutPlacer.h"
#include "logic/LayoutJson.h"
#include "logic/Tile.h"
#include "logic/Vect.h"
#include "utils/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <set>

namespace art {

namespace {

// "The right edge" for a distance across the road: negative distances count from the right edge.
constexpr double EDGE = -1e-9;

struct P3 {
    double x = 0, y = 0, z = 0;
};

// Every colour sits on a 4-bit level in each channel (multiples of 0x11) and every gradient moves all
// channels alike, so that the 16-bit upload keeps greys grey instead of banding into tints.
struct Look {
    uint32_t surface, lip, sideTop, sideBottom, slot, braid, edgeLine, kerbA, kerbB, pad, padRim, paint,
        barrier, barrierStripe, pillar;
};

// Road 1: a grey plastic toy set with silver braids and red-white kerbs; road 2: the night road, dark blue
// asphalt with copper braids and yellow kerbs.
const Look LOOK_1 = {0xFF555555, 0xFF888888, 0xFF444444, 0xFF222222, 0xFF111111,
                     0xFFCCCCCC, 0xFFEEEEEE, 0xFFDD3322, 0xFFEEEEEE, 0xFF333333,
                     0xFFEE8811, 0xFFEEEEEE, 0xFFEEEEEE, 0xFFDD3322, 0xFF777777};
const Look LOOK_2 = {0xFF333344, 0xFF555566, 0xFF222233, 0xFF111122, 0xFF000011,
                     0xFFDD9955, 0xFF99CCFF, 0xFFFFCC33, 0xFF333333, 0xFF222233,
                     0xFF33BBDD, 0xFF88EEFF, 0xFFCCCCDD, 0xFFFFCC33, 0xFF555566};

// COLOR moved by STEPS 4-bit levels on every channel.
uint32_t levels(uint32_t COLOR, int STEPS) {
    uint32_t out = COLOR & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(std::clamp(static_cast<int>(COLOR >> shift & 0xFF) + 17 * STEPS, 0, 255))
               << shift;
    return out;
}

const Look& lookOf(int ROAD_ID) {
    return ROAD_ID == 2 ? LOOK_2 : LOOK_1;
}

// The entry direction an editor id is drawn for: the one whose picture the layouts show unmirrored.
int canonicalDirection(const std::string& ID) {
    static const std::set<std::string> towardsMinusX = {"$07", "$18", "$04", "$12", "$15", "$25"};
    static const std::set<std::string> sideBends = {"$03", "$13", "$16", "$23"};
    if (towardsMinusX.count(ID)) return 0;
    if (sideBends.count(ID)) return 1;
    return 2;
}

// One piece laid at its drawing place: the simulation's own tile, the cell its picture is anchored to.
struct Piece {
    std::string dataId, type;
    int direction = 2, rotation = 0;
    int tileX = 0, tileY = 0, ownX = 0, ownY = 0;
    double dz = 0;
    std::array<P3, 8> rails{};
    bool laneChange = false;
    double lx = 0, ly = 0, fw = 0, fh = 0;

    bool valid() const { return !type.empty(); }
    bool isCurve() const { return Tile::isCurve(type); }
    bool single() const {
        return type == Tile::STRAIGHT_1S || type == Tile::STRAIGHT_2S || type == "cl2s" || type == "cr2s";
    }
    double length() const { return 100.0 * Tile::cellsOf(type); }

    // Road width across, in world units, at S along the piece.
    double width(double S) const {
        const double t = std::clamp(S, 0.0, 1.0), sm = t * t * (3 - 2 * t);
        if (single()) return 60;
        if (type == Tile::JOIN_2) return 100 - 40 * sm;
        if (type == Tile::SPLIT_2) return 60 + 40 * sm;
        return 100;
    }

    // The road surface in the piece's own frame (x along, y across, z rise): S along (0 to 1, beyond for the
    // overlap at joints), V across from the left edge (0) to the right one (width).
    P3 local(double S, double V) const {
        const double L = length(), w = width(S);
        const double y = 50 - w / 2 + V;
        if (!isCurve()) {
            const double t = std::clamp(S, 0.0, 1.0);
            return {S * L, y, dz * t * t * (3 - 2 * t)};
        }
        const double th = S * M_PI / 2;
        const bool right = type[1] == 'r';
        if (right) {
            const double cy = type == "cr2s" ? 200 : L, r = cy - y;
            return {r * std::sin(th), cy - r * std::cos(th), 0};
        }
        const double cy = type == "cl2s" ? -100 : 100 - L, r = y - cy;
        return {r * std::sin(th), cy + r * std::cos(th), 0};
    }

    P3 plane(const P3& LOCAL) const {
        int c = 1, s = 0;
        switch (rotation) {
        case 90:
            c = 0, s = 1;
            break;
        case 180:
            c = -1, s = 0;
            break;
        case 270:
            c = 0, s = -1;
            break;
        default:
            break;
        }
        return {50 + (LOCAL.x - 50) * c - (LOCAL.y - 50) * s + 100.0 * tileX,
                50 + (LOCAL.x - 50) * s + (LOCAL.y - 50) * c + 100.0 * tileY, LOCAL.z};
    }
};

P3 bezier(const P3& A, const P3& B, const P3& C, const P3& D, double T) {
    const double u = 1 - T, a = u * u * u, b = 3 * u * u * T, c = 3 * u * T * T, d = T * T * T;
    return {a * A.x + b * B.x + c * C.x + d * D.x, a * A.y + b * B.y + c * C.y + d * D.y,
            a * A.z + b * B.z + c * C.z + d * D.z};
}

Piece pieceOf(const std::string& ID, const nlohmann::json& LIB) {
    // The tiles' vectors come from one process-wide pool, which is not shared across threads.
    static std::mutex poolMutex;
    std::lock_guard<std::mutex> lock(poolMutex);
    Piece p;
    if (!Tile::isEditorId(ID) || !LIB.contains(ID)) return p;
    p.dataId = ID;
    p.direction = canonicalDirection(ID);
    Tile seed;
    seed.output->x = 0, seed.output->y = 0, seed.output->z = 0, seed.output->w = p.direction;
    nlohmann::json entry = {{"id", ID}, {"x", 0}, {"y", 0}, {"px", 0}, {"py", 0}};
    Tile tile(entry, seed);
    if (!tile.valid()) return p;
    p.type = tile.id;
    p.rotation = tile.rotation;
    p.tileX = tile.x, p.tileY = tile.y;
    p.dz = tile.output->z;
    p.laneChange = tile.changeRail;
    for (int i = 0; i < 8; ++i)
        p.rails[i] = {tile.points[i]->x, tile.points[i]->y, tile.points[i]->z};
    const auto own = LayoutPlacer::ownCellOf(
        LayoutPlacer::footprintOf(tile.id, tile.x, tile.y, p.direction, static_cast<int>(tile.output->w)));
    p.ownX = own.first, p.ownY = own.second;
    const auto& a = LIB.at(ID);
    p.lx = a.value("x", 0.0), p.ly = a.value("y", 0.0), p.fw = a.value("w", 0.0), p.fh = a.value("h", 0.0);
    tile.destroy();
    seed.destroy();
    return p;
}

// Draws one piece into a canvas of its frame at a scale.
class PieceDrawer {
public:
    PieceDrawer(const Piece& PIECE, const Look& LOOK, int ROAD_ID, double SCALE, Canvas& CANVAS)
        : _p(PIECE), _look(LOOK), _road(ROAD_ID), _s(SCALE), _canvas(CANVAS), _cr(CANVAS.cr()) {}

    void draw() {
        const double ext = 0.7 / _p.length(); // overlap into the next piece, so joints show no seam
        _s0 = -ext, _s1 = 1 + ext;
        _n = std::max(8, static_cast<int>(_p.length() / (_p.isCurve() ? 2.5 : 10)));
        if (_p.dz == 0 && !_p.isCurve()) _n = std::max(8, static_cast<int>(_p.length() / 25));
        shadow();
        if (_p.dz != 0)
            walls();
        else
            slab();
        surface();
        edges();
        if (_p.dataId == "$06") chequers();
        if (_p.dataId == "$10") centreDashes();
        if (_p.dataId == "$07" || _p.dataId == "$08") boost();
        slots();
    }

    // Frame pixel of a track-plane point.
    std::pair<double, double> frame(const P3& P) const {
        const double X = P.x - 100.0 * _p.ownX, Y = P.y - 100.0 * _p.ownY - 100;
        return {_s * (0.8 * X - 0.8 * Y + _p.lx), _s * (0.4 * X + 0.4 * Y + _p.ly - P.z)};
    }

private:
    void to(const P3& P, bool MOVE = false) {
        auto [x, y] = frame(P);
        if (MOVE)
            cairo_move_to(_cr, x, y);
        else
            cairo_line_to(_cr, x, y);
    }
    P3 at(double S, double V, double DZ = 0) const {
        P3 p = _p.plane(_p.local(S, V));
        p.z += DZ;
        return p;
    }
    // V measured from the right edge when negative (−1 is one unit inside it).
    double across(double S, double V) const { return V < 0 ? _p.width(S) + V : V; }

    // A band between V0 and V1 across, S0 to S1 along.
    void bandPath(double V0, double V1, double S0, double S1, double DZ = 0) {
        const int n = std::max(2, static_cast<int>(std::ceil(_n * (S1 - S0))));
        for (int i = 0; i <= n; ++i) {
            const double s = S0 + (S1 - S0) * i / n;
            to(at(s, across(s, V0), DZ), i == 0);
        }
        for (int i = n; i >= 0; --i) {
            const double s = S0 + (S1 - S0) * i / n;
            to(at(s, across(s, V1), DZ));
        }
        cairo_close_path(_cr);
    }
    void fillBand(double V0, double V1, double S0, double S1, uint32_t COLOR, double DZ = 0) {
        bandPath(V0, V1, S0, S1, DZ);
        setColor(_cr, COLOR);
        cairo_fill(_cr);
    }
    // The band's outline dropped onto the ground under the piece's low end.
    void groundPath(double V0, double V1, double S0, double S1) {
        const int n = std::max(2, static_cast<int>(std::ceil(_n * (S1 - S0))));
        for (int i = 0; i <= n; ++i) {
            const double s = S0 + (S1 - S0) * i / n;
            P3 p = at(s, across(s, V0));
            p.z = -16;
            to(p, i == 0);
        }
        for (int i = n; i >= 0; --i) {
            const double s = S0 + (S1 - S0) * i / n;
            P3 p = at(s, across(s, V1));
            p.z = -16;
            to(p);
        }
        cairo_close_path(_cr);
    }
    void wholePath(double DZ = 0) { bandPath(0, EDGE, _s0, _s1, DZ); }

    // A path along edge V between heights Z_TOP and Z_BOTTOM (relative to the surface there when
    // FOLLOW is set, else absolute).
    // Only where the edge faces the viewer (its outward side towards +x+y): a wall on the far side would
    // hang out under the piece's ends, over the neighbour.
    void edgeStrip(double V, double Z_TOP, double Z_BOTTOM, bool FOLLOW) {
        const int n = std::max(2, _n);
        auto sAt = [&](int I) { return _s0 + (_s1 - _s0) * I / n; };
        auto facing = [&](double S) {
            const double v = across(S, V), inward = V < 0 ? -1 : 1;
            const P3 edge = at(S, v), inside = at(S, v + inward);
            return (edge.x - inside.x) + (edge.y - inside.y) > 0;
        };
        auto point = [&](int I, double Z) {
            const double s = sAt(I);
            P3 p = at(s, across(s, V));
            p.z = FOLLOW ? p.z + Z : Z;
            return p;
        };
        int i = 0;
        while (i < n) {
            if (!facing((sAt(i) + sAt(i + 1)) / 2)) {
                ++i;
                continue;
            }
            int k = i;
            while (k < n && facing((sAt(k) + sAt(k + 1)) / 2))
                ++k;
            for (int m = i; m <= k; ++m)
                to(point(m, Z_TOP), m == i);
            for (int m = k; m >= i; --m)
                to(point(m, Z_BOTTOM));
            cairo_close_path(_cr);
            i = k;
        }
    }

    // A soft contact shadow along the foot of the side walls.
    void shadow() {
        cairo_t* own = _cr;
        softShadow(
            _canvas,
            [this](cairo_t* C) {
                _cr = C;
                if (_p.dz != 0) {
                    // A raised deck throws its whole shape on the ground.
                    groundPath(8, -8, 0.1, 0.9);
                }
                edgeStrip(0, -16, -23, false);
                edgeStrip(EDGE, -16, -23, false);
            },
            0, 0, 3 * _s, 0x50000000);
        _cr = own;
    }

    // The 16-unit side walls under a flat piece, lighter at the top; the ends stay open, where the next
    // piece continues.
    void slab() {
        const int bands = std::max(2, static_cast<int>(std::lround(4 * _s)));
        for (double v : {0.0, EDGE})
            for (int j = 0; j < bands; ++j) {
                edgeStrip(v, -16.0 * j / bands, -16, false);
                setColor(_cr, mix(_look.sideTop, _look.sideBottom, static_cast<double>(j) / (bands - 1)));
                cairo_fill(_cr);
            }
    }

    // A ramp is a sloping deck of the same 16-unit slab on pillars, so that a road passing beside its
    // high end stays in view.
    void walls() {
        const double ground = -16;
        auto pillars = [&](double V) {
            for (int k = 0; k < static_cast<int>(_p.length() / 100); ++k) {
                const double s = (k + 0.5) * 100 / _p.length();
                P3 top = at(s, across(s, V));
                top.z -= 16;
                if (top.z < ground + 14) continue;
                P3 bottom = top;
                bottom.z = ground;
                auto [x0, y0] = frame(top);
                auto [x1, y1] = frame(bottom);
                const double w = 5 * _s;
                cairo_rectangle(_cr, x0 - w, y0, 2 * w, y1 - y0);
                setColor(_cr, _look.pillar);
                cairo_fill_preserve(_cr);
                setColor(_cr, _look.sideBottom);
                cairo_set_line_width(_cr, std::max(0.75, 0.8 * _s));
                cairo_stroke(_cr);
            }
        };
        // Pillars stand a little inside the deck's edges.
        pillars(8);
        pillars(-8);
        const int bands = std::max(2, static_cast<int>(std::lround(4 * _s)));
        for (double v : {0.0, EDGE})
            for (int j = 0; j < bands; ++j) {
                edgeStrip(v, -16.0 * j / bands, -16, true);
                setColor(_cr, mix(_look.sideTop, _look.sideBottom, static_cast<double>(j) / (bands - 1)));
                cairo_fill(_cr);
            }
    }

    // Which side (0 or −0.0, the right edge) faces the viewer at the middle of the piece.
    double nearEdge() const {
        const P3 a = at(0.5, 0), b = at(0.5, _p.width(0.5));
        return a.x + a.y > b.x + b.y ? 0 : EDGE;
    }

    void surface() {
        if (_p.dz == 0) {
            wholePath();
            setColor(_cr, _look.surface);
            cairo_fill(_cr);
            return;
        }
        // A ramp is lighter where it faces up the screen (towards the light), darker where it faces down.
        const int n = _n;
        for (int i = 0; i < n; ++i) {
            const double a = _s0 + (_s1 - _s0) * i / n, b = _s0 + (_s1 - _s0) * std::min(n, i + 2) / n;
            const double sm = (a + b) / 2;
            const P3 p0 = at(sm - 0.01, 50), p1 = at(sm + 0.01, 50);
            const double run = std::hypot(p1.x - p0.x, p1.y - p0.y);
            const double slope = (p1.z - p0.z) / std::max(run, 1e-9);
            const double facing = (p1.x + p1.y) - (p0.x + p0.y) > 0 ? 1 : -1; // climbs towards the viewer
            fillBand(0, EDGE, a, b, levels(_look.surface, static_cast<int>(std::lround(slope * facing * 4))));
        }
    }

    // Kerbs on the curves, a white line along the straights, a light lip on the outer edge.
    void edges() {
        if (_p.isCurve()) {
            kerb(0, 9);
            kerb(-9, EDGE);
        } else {
            fillBand(1.5, 4.5, _s0, _s1, _look.edgeLine);
            fillBand(-4.5, -1.5, _s0, _s1, _look.edgeLine);
        }
        fillBand(0, 1, _s0, _s1, _look.lip);
        fillBand(-1, EDGE, _s0, _s1, _look.lip);
    }

    // Alternating kerb blocks, a half block of the first colour at each end so that joints match whichever
    // way the pieces meet.
    void kerb(double V0, double V1) {
        fillBand(V0, V1, _s0, _s1, _look.kerbB);
        const double mid = (across(0.5, V0) + across(0.5, V1)) / 2;
        // Arc length along the kerb's middle.
        std::vector<double> len(_n + 1, 0);
        for (int i = 1; i <= _n; ++i) {
            const P3 a = at(double(i - 1) / _n, mid), b = at(double(i) / _n, mid);
            len[i] = len[i - 1] + std::hypot(b.x - a.x, b.y - a.y);
        }
        const double total = len.back();
        const int blocks = std::max(1, static_cast<int>(std::lround(total / 18)));
        const double period = total / blocks;
        auto sOf = [&](double A) {
            A = std::clamp(A, 0.0, total);
            auto it = std::lower_bound(len.begin(), len.end(), A);
            const int i = std::max(1, static_cast<int>(it - len.begin()));
            const double f = (A - len[i - 1]) / std::max(1e-9, len[i] - len[i - 1]);
            return (i - 1 + f) / _n;
        };
        for (int j = 0; j <= blocks; ++j) {
            double a = sOf(j * period - period / 4), b = sOf(j * period + period / 4);
            if (j == 0) a = _s0;
            if (j == blocks) b = _s1;
            fillBand(V0, V1, a, b, _look.kerbA);
        }
    }

    void localRect(double X0, double X1, double Y0, double Y1, uint32_t COLOR) {
        to(_p.plane({X0, Y0, 0}), true);
        to(_p.plane({X1, Y0, 0}));
        to(_p.plane({X1, Y1, 0}));
        to(_p.plane({X0, Y1, 0}));
        cairo_close_path(_cr);
        setColor(_cr, COLOR);
        cairo_fill(_cr);
    }

    // The second look of the short straight: a dashed line between the lanes.
    void centreDashes() {
        for (int k = 0; k < 5; ++k) {
            const double x0 = 4 + k * 20;
            localRect(x0, x0 + 12, 48.5, 51.5, _look.edgeLine);
        }
    }

    // The start line: two rows of squares across the road at the middle of the piece.
    void chequers() {
        const int across = 10;
        const double sq = 100.0 / across;
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < across; ++i) {
                const double x0 = 100 - sq + row * sq;
                localRect(x0, x0 + sq, i * sq, (i + 1) * sq, (row + i) % 2 ? 0xFF1C1C1E : 0xFFF6F6F2);
            }
    }

    // Arrow centres of the boost tiles, where the road layer puts its arrow sprites, in the local frame.
    std::vector<P3> arrowCentres() const {
        // The layer centres them on the own cell, stepping 13.3 design pixels along the road.
        std::vector<P3> out;
        const P3 centre{100.0 * _p.ownX + 50 - 2.5, 100.0 * _p.ownY + 50 - 2.5, 0};
        for (int k = 0; k < 4; ++k) {
            const double d = (0.5 - 2 * k) * 13.3 / 0.8;
            out.push_back({centre.x + d, centre.y, 0});
        }
        return out;
    }

    void boost() {
        if (_road == 1) {
            // A dark pad under the arrow sprites, with orange rims.
            fillBand(40, 60, 0.05, 0.95, _look.padRim);
            fillBand(41.5, 58.5, 0.06, 0.94, _look.pad);
            return;
        }
        // Road 2 has no arrow sprites: its arrows are painted, pointing the way the tile is travelled.
        const double dir = _p.dataId == "$08" ? 1 : -1;
        for (const P3& c : arrowCentres()) {
            chevron(c, dir, _look.paint);
        }
    }

    void chevron(const P3& C, double DIR, uint32_t COLOR) {
        static const double shape[6][2] = {{-5, -7}, {0, -7}, {6, 0}, {0, 7}, {-5, 7}, {1, 0}};
        for (int i = 0; i < 6; ++i)
            to({C.x + DIR * shape[i][0], C.y + shape[i][1], 0}, i == 0);
        cairo_close_path(_cr);
        setColor(_cr, COLOR);
        cairo_fill(_cr);
    }

    // The slots with their braids, on the simulation's own rail curves.
    void slots() {
        std::vector<std::array<P3, 4>> rails;
        const auto& r = _p.rails;
        if (_p.laneChange) {
            rails.push_back({r[0], r[1], r[6], r[7]});
            rails.push_back({r[4], r[5], r[2], r[3]});
        } else {
            rails.push_back({r[0], r[1], r[2], r[3]});
            const bool same = r[0].x == r[4].x && r[0].y == r[4].y && r[3].x == r[7].x && r[3].y == r[7].y &&
                              r[1].x == r[5].x && r[1].y == r[5].y;
            if (!same) rails.push_back({r[4], r[5], r[6], r[7]});
        }
        for (const auto& rail : rails)
            ribbon(rail, 4.5, _look.braid);
        for (const auto& rail : rails)
            ribbon(rail, 1.8, _look.slot);
    }

    void ribbon(const std::array<P3, 4>& C, double HALF, uint32_t COLOR) {
        const int n = std::max(16, static_cast<int>(_p.length() / 3));
        const double t0 = _s0, t1 = _s1;
        std::vector<P3> left, right;
        for (int i = 0; i <= n; ++i) {
            const double t = t0 + (t1 - t0) * i / n;
            const P3 p = bezier(C[0], C[1], C[2], C[3], t);
            const P3 a = bezier(C[0], C[1], C[2], C[3], t - 1e-4),
                     b = bezier(C[0], C[1], C[2], C[3], t + 1e-4);
            double dx = b.x - a.x, dy = b.y - a.y;
            const double l = std::max(1e-12, std::hypot(dx, dy));
            dx /= l, dy /= l;
            left.push_back({p.x - dy * HALF, p.y + dx * HALF, p.z});
            right.push_back({p.x + dy * HALF, p.y - dx * HALF, p.z});
        }
        for (size_t i = 0; i < left.size(); ++i)
            to(left[i], i == 0);
        for (size_t i = right.size(); i-- > 0;)
            to(right[i]);
        cairo_close_path(_cr);
        setColor(_cr, COLOR);
        cairo_fill(_cr);
    }

    const Piece& _p;
    const Look& _look;
    int _road;
    double _s;
    Canvas& _canvas;
    cairo_t* _cr;
    double _s0 = 0, _s1 = 1;
    int _n = 16;
};

Picture drawPiece(const Piece& P, int ROAD_ID, double SCALE) {
    Canvas canvas(static_cast<int>(std::lround(P.fw * SCALE)), static_cast<int>(std::lround(P.fh * SCALE)));
    PieceDrawer drawer(P, lookOf(ROAD_ID), ROAD_ID, SCALE, canvas);
    drawer.draw();
    return {P.dataId, canvas.toBitmap()};
}

// The ramp's companion, drawn right after it: a guard rail along the raised part of its near edge.
Picture drawRampFix(const Piece& P, const std::string& NAME, int ROAD_ID, double SCALE) {
    Canvas canvas(static_cast<int>(std::lround(P.fw * SCALE)), static_cast<int>(std::lround(P.fh * SCALE)));
    PieceDrawer drawer(P, lookOf(ROAD_ID), ROAD_ID, SCALE, canvas);
    const Look& look = lookOf(ROAD_ID);
    cairo_t* cr = canvas.cr();
    const P3 a = P.plane(P.local(0.5, 0)), b = P.plane(P.local(0.5, 100));
    const double nearV = a.x + a.y > b.x + b.y ? 0 : 100;
    const int n = 64;
    auto point = [&](double S, double H) {
        P3 p = P.plane(P.local(S, nearV == 0 ? 0.5 : 99.5));
        p.z += H;
        return drawer.frame(p);
    };
    // Only where the ramp is off the ground.
    double sFrom = 0, sTo = 1;
    const bool risesAlong = P.plane(P.local(1, 50)).z > P.plane(P.local(0, 50)).z;
    if (risesAlong)
        sFrom = 0.3;
    else
        sTo = 0.7;
    const double height = 7;
    auto band = [&](double H0, double H1, uint32_t COLOR) {
        for (int i = 0; i <= n; ++i) {
            auto [x, y] = point(sFrom + (sTo - sFrom) * i / n, H1);
            i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
        }
        for (int i = n; i >= 0; --i) {
            auto [x, y] = point(sFrom + (sTo - sFrom) * i / n, H0);
            cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        setColor(cr, COLOR);
        cairo_fill(cr);
    };
    band(0, height, look.barrier);
    band(height - 2.2, height, look.barrierStripe);
    band(0, 1.2, shade(look.barrier, 0.7));
    // Posts.
    cairo_set_line_width(cr, 1.2 * SCALE);
    setColor(cr, shade(look.barrier, 0.6));
    for (int k = 0; k <= 8; ++k) {
        const double s = sFrom + (sTo - sFrom) * k / 8;
        auto [x0, y0] = point(s, 0);
        auto [x1, y1] = point(s, height);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
    }
    return {NAME, canvas.toBitmap()};
}

// A boost arrow lying on the road, pointing +x (screen down-right), centred in its frame.
Picture drawArrow(const std::string& NAME, bool LIT, double W, double H, double SCALE) {
    Canvas canvas(static_cast<int>(std::lround(W * SCALE)), static_cast<int>(std::lround(H * SCALE)));
    cairo_t* cr = canvas.cr();
    const double cx = W * SCALE / 2, cy = H * SCALE / 2;
    auto path = [&](cairo_t* C, double GROW) {
        static const double shape[6][2] = {{-5, -6.5}, {0, -6.5}, {5.5, 0}, {0, 6.5}, {-5, 6.5}, {0.5, 0}};
        for (int i = 0; i < 6; ++i) {
            const double a = shape[i][0] * (1 + GROW), b = shape[i][1] * (1 + GROW);
            const double x = cx + SCALE * 0.8 * (a - b) * 0.92, y = cy + SCALE * 0.4 * (a + b) * 0.92;
            i == 0 ? cairo_move_to(C, x, y) : cairo_line_to(C, x, y);
        }
        cairo_close_path(C);
    };
    if (LIT)
        softShadow(
            canvas, [&](cairo_t* C) { path(C, 0.25); }, 0, 0, 2 * SCALE, 0xC0FFB020);
    path(cr, 0);
    setColor(cr, LIT ? 0xFFFFD23A : 0xFF6E6242);
    cairo_fill_preserve(cr);
    setColor(cr, LIT ? 0xFFFFF4C0 : 0xFF3A3426);
    cairo_set_line_width(cr, 0.9 * SCALE);
    cairo_stroke(cr);
    return {NAME, canvas.toBitmap()};
}

} // namespace

RoadArt::RoadArt(nlohmann::json LIBRARY) : _library(std::move(LIBRARY)) {}

std::vector<std::string> RoadArt::names(int ROAD_ID) const {
    std::vector<std::string> out;
    for (const auto& [name, entry] : _library.items()) {
        if (entry.value("extra", false) && ROAD_ID != 1) continue;
        out.push_back(name);
    }
    return out;
}

Picture RoadArt::draw(const std::string& NAME, int ROAD_ID, double SCALE) const {
    if (!_library.contains(NAME)) return {NAME, {}};
    const auto& entry = _library.at(NAME);
    if (NAME == "speed0" || NAME == "speed1")
        return drawArrow(NAME, NAME == "speed1", entry.value("w", 20.0), entry.value("h", 12.0), SCALE);
    if (entry.value("companion", false)) {
        const std::string base = NAME.substr(0, NAME.find('_'));
        Piece p = pieceOf(base, _library);
        if (!p.valid()) return {NAME, {}};
        return drawRampFix(p, NAME, ROAD_ID, SCALE);
    }
    Piece p = pieceOf(NAME, _library);
    if (!p.valid()) return {NAME, {}};
    return drawPiece(p, ROAD_ID, SCALE);
}

std::vector<Picture> RoadArt::drawAll(int ROAD_ID, double SCALE) const {
    std::vector<Picture> out;
    for (const auto& name : names(ROAD_ID))
        out.push_back(draw(name, ROAD_ID, SCALE));
    return out;
}

RoadArt::Set::Set(const RoadArt& ART, int ROAD_ID, double SCALE) : _road(ROAD_ID), _scale(SCALE) {
    for (auto& p : ART.drawAll(ROAD_ID, SCALE)) {
        if (p.bitmap.isEmpty()) continue;
        _surfaces[p.name] = std::make_shared<Canvas>(p.bitmap);
        _pictures[p.name] = std::move(p);
    }
}

Canvas RoadArt::Set::compose(const nlohmann::json& LAYOUT, int& ORIGIN_X, int& ORIGIN_Y,
                             std::optional<double> ONLY_LIFT) const {
    const auto& PICTURES = _pictures;
    const int ROAD_ID = _road;
    const double SCALE = _scale;
    const int width = LAYOUT.value("width", 0), height = LAYOUT.value("height", 0);
    const int cw = static_cast<int>(160 * SCALE), ch = static_cast<int>(80 * SCALE);
    const int margin = static_cast<int>(320 * SCALE);
    ORIGIN_X = margin, ORIGIN_Y = margin;
    Canvas canvas(width * cw + cw / 2 + 2 * margin, height * ch / 2 + 2 * margin);
    cairo_t* cr = canvas.cr();
    // The editor's layouts list their library; the game database keys it by id.
    nlohmann::json library = nlohmann::json::object();
    if (LAYOUT.contains("library")) {
        const auto& given = LAYOUT.at("library");
        if (given.is_array()) {
            for (const auto& entry : given)
                library[layoutText(entry, "id")] = entry;
        } else {
            library = given;
        }
    }
    auto place = [&](const std::string& ID, double LEFT, double TOP, bool MIRROR, double ROTATION,
                     bool CENTRED) {
        auto it = PICTURES.find(ID);
        if (it == PICTURES.end() || it->second.bitmap.isEmpty()) return;
        const auto s = _surfaces.find(ID);
        const double w = it->second.bitmap.width(), h = it->second.bitmap.height();
        cairo_save(cr);
        cairo_translate(cr, ORIGIN_X + LEFT, ORIGIN_Y + TOP);
        if (CENTRED) {
            cairo_rotate(cr, ROTATION);
            if (MIRROR) cairo_scale(cr, -1, 1);
            cairo_translate(cr, -w / 2, -h / 2);
        } else if (MIRROR) {
            cairo_translate(cr, w, 0);
            cairo_scale(cr, -1, 1);
        }
        cairo_set_source_surface(cr, s->second->surface(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    };
    const auto& tiles = LAYOUT.at("tiles");
    for (size_t i = 0; i < tiles.size(); ++i) {
        const int col = static_cast<int>(i % width), row = static_cast<int>(i / width);
        const double ox = col * cw + (row % 2) * cw / 2, oy = row * ch / 2;
        const auto& stack = tiles[i];
        for (size_t k = stack.size(); k-- > 0;) {
            const auto& e = stack[k];
            if (layoutNumber(e, "l") != 1) continue;
            if (ONLY_LIFT && layoutNumber(e, "y") != *ONLY_LIFT) continue;
            const std::string id = layoutText(e, "id");
            if (!library.contains(id)) continue;
            const auto& lib = library.at(id);
            const double lx = lib.value("x", 0.0), ly = lib.value("y", 0.0);
            const bool mirror = layoutFlag(e, "f");
            auto pic = PICTURES.find(id);
            if (pic == PICTURES.end()) continue;
            const double fw = pic->second.bitmap.width();
            const double x = roundHalfUp(ox + fw / 2 - lx * SCALE);
            const double y = roundHalfUp(oy - ly * SCALE - layoutNumber(e, "y") * SCALE);
            place(id, x - fw / 2, y, mirror, 0, false);
            if (ROAD_ID == 1 && (id == "$08" || id == "$07")) {
                const double d = 13.3 * SCALE, dir = mirror ? -1 : 1;
                for (int a = 0; a < 4; ++a)
                    place("speed0", x + (0.5 - 2 * a) * d * dir,
                          y + ly * SCALE - 2 * SCALE + (0.5 - 2 * a) * d / 2, mirror, id == "$07" ? M_PI : 0,
                          true);
            }
            if (id == "$17" || id == "$18") {
                const std::string fix = id + "_fix";
                const double fx = library.contains(fix) ? library.at(fix).value("x", lx) : lx;
                const double fy = library.contains(fix) ? library.at(fix).value("y", ly) : ly;
                auto fp = PICTURES.find(fix);
                if (fp != PICTURES.end()) {
                    const double fw2 = fp->second.bitmap.width();
                    const double x2 = roundHalfUp(ox + fw2 / 2 - fx * SCALE);
                    const double y2 = roundHalfUp(oy - fy * SCALE - layoutNumber(e, "y") * SCALE);
                    place(fix, x2 - fw2 / 2, y2, mirror, 0, false);
                }
            }
        }
    }
    return canvas;
}

bool RoadArt::writeAll(const std::filesystem::path& LIBRARY_FILE, const std::filesystem::path& OUT,
                       std::string& ERROR) {
    std::ifstream in(LIBRARY_FILE);
    nlohmann::json library = nlohmann::json::parse(in, nullptr, false);
    if (library.is_discarded() || !library.contains("road")) {
        ERROR = "roads: cannot read the road pictures of " + LIBRARY_FILE.string();
        return false;
    }
    const RoadArt art(library.at("road"));
    std::vector<std::future<std::string>> jobs;
    for (const Scale& scale : SCALES)
        for (int road : ROAD_IDS)
            jobs.push_back(std::async(std::launch::async, [&art, &OUT, scale, road]() -> std::string {
                // The road pieces at 2x (frames up to 1280 pixels, curves mostly empty inside) take more than
                // a 2048 page; the game's textures go up to 4096.
                AtlasWriter writer(atlasName(road), scale.factor > 1 ? 4096 : 2048);
                for (auto& p : art.drawAll(road, scale.factor)) {
                    if (p.bitmap.isEmpty())
                        return "roads: road " + std::to_string(road) + " has no picture " + p.name;
                    writer.add(std::move(p));
                }
                std::string error;
                return writer.write(OUT / atlasFolder(scale.folder), error) ? "" : error;
            }));
    for (auto& job : jobs) {
        std::string error = job.get();
        if (!error.empty() && ERROR.empty()) ERROR = error;
    }
    return ERROR.empty();
}

} // namespace art
