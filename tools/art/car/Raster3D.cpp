/*
 * Makes triangle meshes from simple shapes, bends and turns them, and renders placed parts into
 * bitmaps under a fixed light and a fixed slanting view. The Raster constructor does the geometry
 * once: it projects the parts and keeps the nearest triangle for each sample of a finer grid.
 * picture() then shades, outlines and averages those samples, and can be called again for other
 * roles or lighting without redoing the projection. The last two functions work on finished
 * bitmaps, laying one over another or adding a glow.
 */
#include "art/car/Raster3D.h"

#include <algorithm>
#include <limits>
#include <numbers>

namespace art::car {

// Splits 0xRRGGBB into fractions without any gamma step: 0xd8262b gives a red of 216 / 255 = 0.85.
// Lighting and averaging work directly on these values.
Rgb hex(uint32_t RGB) {
    return {((RGB >> 16) & 255) / 255.0, ((RGB >> 8) & 255) / 255.0, (RGB & 255) / 255.0};
}

Paint solid(Rgb COLOR, double SPECULAR, double SHININESS) {
    Surface s;
    s.color = COLOR;
    s.specular = SPECULAR;
    s.shininess = SHININESS;
    return [s](const V3&, const V3&) { return s; };
}

// Triangles refer to vertices by index, so the added ones are shifted by the number of vertices
// present before. After 100 vertices the triangle 0, 1, 2 becomes 100, 101, 102. OTHER must be a
// different mesh, because a vector cannot insert its own range into itself.
void Mesh::append(const Mesh& OTHER) {
    const int base = static_cast<int>(p.size());
    p.insert(p.end(), OTHER.p.begin(), OTHER.p.end());
    n.insert(n.end(), OTHER.n.begin(), OTHER.n.end());
    for (const auto& tri : OTHER.t)
        t.push_back({tri[0] + base, tri[1] + base, tri[2] + base});
}

namespace {
double axis(const V3& V, int K) {
    return K == 0 ? V.x : K == 1 ? V.y : V.z;
}
void setAxis(V3& V, int K, double VALUE) {
    (K == 0 ? V.x : K == 1 ? V.y : V.z) = VALUE;
}

// Grid of rows × columns vertices already in the mesh from BASE, joined into triangles.
void joinGrid(Mesh& MESH, int BASE, int ROWS, int COLS, bool WRAP_COLS = false) {
    // With WRAP_COLS the last column is also joined to the first, which closes a turned shape. A
    // grid of 3 rows and 4 columns gives 12 triangles when open and 16 when wrapped.
    const int cols = WRAP_COLS ? COLS : COLS - 1;
    for (int r = 0; r + 1 < ROWS; ++r)
        for (int c = 0; c < cols; ++c) {
            const int c1 = (c + 1) % COLS;
            const int a = BASE + r * COLS + c, b = BASE + r * COLS + c1;
            const int d = BASE + (r + 1) * COLS + c, e = BASE + (r + 1) * COLS + c1;
            MESH.t.push_back({a, b, e});
            MESH.t.push_back({a, e, d});
        }
}

// Stops across one side of a rounded box: fine steps in the rounded bands, coarse ones between.
std::vector<double> stops(double HALF, double RADIUS, int STEPS) {
    // The stops ascend from -HALF to HALF. For a half size of 5, a radius of 2 and 2 steps they
    // are -5, -4, -3, 0, 3, 4, 5.
    const double inner = HALF - RADIUS;
    std::vector<double> out;
    for (int i = 0; i < STEPS; ++i)
        out.push_back(-HALF + RADIUS * i / STEPS);
    // The flat middle is split into pieces of at most 3 units, although a flat face needs none.
    // deform() moves just the vertices, so a long box without any in between could not bend. At
    // least one piece is kept when the rounded bands take up the whole side.
    const int mid = std::max(1, static_cast<int>(std::ceil(2 * inner / 3.0)));
    for (int i = 0; i < mid; ++i)
        out.push_back(-inner + 2 * inner * i / mid);
    for (int i = 0; i <= STEPS; ++i)
        out.push_back(inner + RADIUS * i / STEPS);
    return out;
}
} // namespace

Mesh roundedBox(V3 CENTRE, V3 HALF, double RADIUS, int STEPS) {
    // The radius is cut to the smallest half size, so that the rounded bands cannot overlap. The
    // lower limit of 0.01 keeps s - c below from becoming zero, which would leave the normal
    // without a direction.
    const double r = std::max(0.01, std::min({RADIUS, HALF.x, HALF.y, HALF.z}));
    const V3 inner{HALF.x - r, HALF.y - r, HALF.z - r};
    Mesh mesh;
    for (int k = 0; k < 3; ++k)
        for (int sign = -1; sign <= 1; sign += 2) {
            // Faces are built one by one, with k as the axis they look along and i and j as the
            // two axes across them. They do not share vertices, but both faces at a seam compute
            // the same points and normals, so no gap or crease shows.
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            const std::vector<double> si = stops(axis(HALF, i), r, STEPS);
            const std::vector<double> sj = stops(axis(HALF, j), r, STEPS);
            const int base = static_cast<int>(mesh.p.size());
            for (double a : sj)
                for (double b : si) {
                    V3 s;
                    setAxis(s, k, sign * axis(HALF, k));
                    setAxis(s, i, b);
                    setAxis(s, j, a);
                    // c is the nearest point of the inner box, and the vertex lies r away from it.
                    // With half sizes of 5 and r 2, the point (5, 1, 0) has c (3, 1, 0) and stays
                    // where it is, while (5, 4, 0) has c (3, 3, 0) and is pulled in to about
                    // (4.79, 3.89, 0). Flat faces and round edges thus come from the same formula.
                    const V3 c{std::clamp(s.x, -inner.x, inner.x), std::clamp(s.y, -inner.y, inner.y),
                               std::clamp(s.z, -inner.z, inner.z)};
                    const V3 n = normalize(s - c);
                    mesh.p.push_back(CENTRE + c + n * r);
                    mesh.n.push_back(n);
                }
            joinGrid(mesh, base, static_cast<int>(sj.size()), static_cast<int>(si.size()));
        }
    return mesh;
}

// A cube's six faces are pushed out onto a sphere and then stretched to the half sizes. This
// avoids the crowded poles of a globe grid. The half sizes must not be zero, since the normals
// divide by them.
Mesh ellipsoid(V3 CENTRE, V3 HALF, int STEPS) {
    Mesh mesh;
    for (int k = 0; k < 3; ++k)
        for (int sign = -1; sign <= 1; sign += 2) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            const int base = static_cast<int>(mesh.p.size());
            for (int a = 0; a <= STEPS; ++a)
                for (int b = 0; b <= STEPS; ++b) {
                    V3 q;
                    setAxis(q, k, sign);
                    // The tangent spaces the grid lines at equal angles seen from the centre. Even
                    // steps on the cube would make the cells near its corners much smaller than
                    // those in the middle of a face.
                    setAxis(q, i, std::tan(std::numbers::pi / 4 * (2.0 * b / STEPS - 1)));
                    setAxis(q, j, std::tan(std::numbers::pi / 4 * (2.0 * a / STEPS - 1)));
                    const V3 d = normalize(q);
                    mesh.p.push_back(CENTRE + mul(HALF, d));
                    // The normal of a stretched sphere is the direction divided by the half sizes,
                    // not multiplied by them, so that it stays at right angles to the surface.
                    mesh.n.push_back(normalize({d.x / HALF.x, d.y / HALF.y, d.z / HALF.z}));
                }
            joinGrid(mesh, base, STEPS + 1, STEPS + 1);
        }
    return mesh;
}

// Turns PROFILE, pairs of radius and distance from A, round the axis from A towards B. B gives
// just the direction, as the length comes from the profile. Normals point outwards when the outer
// wall is listed in the direction from A to B. A and B must differ.
Mesh lathe(V3 A, V3 B, const std::vector<std::array<double, 2>>& PROFILE, int SEGMENTS) {
    const V3 dir = normalize(B - A);
    // The helper must not be parallel to the axis, or the cross product vanishes. Upright shapes
    // such as a mast therefore use the x axis.
    const V3 helper = std::fabs(dir.z) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0};
    const V3 e1 = normalize(cross(dir, helper));
    const V3 e2 = cross(dir, e1);
    const int count = static_cast<int>(PROFILE.size());
    auto same = [&](int I, int J) {
        return PROFILE[I][0] == PROFILE[J][0] && PROFILE[I][1] == PROFILE[J][1];
    };
    Mesh mesh;
    for (int i = 0; i < count; ++i) {
        int lo = std::max(0, i - 1), hi = std::min(count - 1, i + 1);
        // The slope at a point is taken from both neighbours, which shades the profile as a smooth
        // curve. Where a point is listed twice in a row, each copy looks to its own side, so the
        // edge stays sharp.
        if (i + 1 < count && same(i, i + 1)) hi = i;
        if (i > 0 && same(i, i - 1)) lo = i;
        const double dr = PROFILE[hi][0] - PROFILE[lo][0], da = PROFILE[hi][1] - PROFILE[lo][1];
        const double len = std::max(1e-9, std::sqrt(dr * dr + da * da));
        // The normal is the profile's direction turned by a right angle. On a straight wall the
        // radius does not change, so this gives 1 outwards and 0 along the axis.
        const double nr = da / len, na = -dr / len;
        for (int j = 0; j < SEGMENTS; ++j) {
            const double t = 2 * std::numbers::pi * j / SEGMENTS;
            const V3 radial = e1 * std::cos(t) + e2 * std::sin(t);
            mesh.p.push_back(A + dir * PROFILE[i][1] + radial * PROFILE[i][0]);
            mesh.n.push_back(normalize(radial * nr + dir * na));
        }
    }
    joinGrid(mesh, 0, count, SEGMENTS, true);
    return mesh;
}

// A and B are the centres of the round ends, so the whole tube is 2 * RADIUS longer than their
// distance. The profile is a quarter circle at each end, and the last point of the first and the
// first point of the second span the straight wall.
Mesh tube(V3 A, V3 B, double RADIUS, int SEGMENTS) {
    const double len = length(B - A);
    std::vector<std::array<double, 2>> profile;
    for (int k = 0; k <= 4; ++k) {
        const double phi = std::numbers::pi / 2 * (k / 4.0 - 1);
        profile.push_back({RADIUS * std::cos(phi), RADIUS * std::sin(phi)});
    }
    for (int k = 0; k <= 4; ++k) {
        const double phi = std::numbers::pi / 2 * (k / 4.0);
        profile.push_back({RADIUS * std::cos(phi), len + RADIUS * std::sin(phi)});
    }
    return lathe(A, B, profile, SEGMENTS);
}

Mesh wheel(V3 CENTRE, double RADIUS, double WIDTH, int SEGMENTS) {
    const double r = RADIUS, w = WIDTH;
    // Starts and ends on the axis, so the wheel is closed. The hub is sunk by a tenth of the width
    // on both faces, and the tyre bulges round it.
    const std::vector<std::array<double, 2>> profile = {
        {0, 0.1 * w}, {0.5 * r, 0.1 * w},   {0.62 * r, 0}, {0.84 * r, 0}, {0.97 * r, 0.12 * w}, {r, 0.3 * w},
        {r, 0.7 * w}, {0.97 * r, 0.88 * w}, {0.84 * r, w}, {0.62 * r, w}, {0.5 * r, 0.9 * w},   {0, 0.9 * w}};
    return lathe(CENTRE - V3{0, w / 2, 0}, CENTRE + V3{0, w / 2, 0}, profile, SEGMENTS);
}

Mesh gridSurface(const std::function<V3(double, double)>& AT, int NU, int NV) {
    Mesh mesh;
    const double h = 1e-3;
    for (int j = 0; j <= NV; ++j)
        for (int i = 0; i <= NU; ++i) {
            const double u = static_cast<double>(i) / NU, v = static_cast<double>(j) / NV;
            mesh.p.push_back(AT(u, v));
            // Slopes come from two points close by on either side, clamped so that AT is never
            // asked for values outside 0 to 1. At a border the step is one-sided. The differing
            // step lengths do not matter, since the normal is brought to length 1.
            const V3 du = AT(std::min(1.0, u + h), v) - AT(std::max(0.0, u - h), v);
            const V3 dv = AT(u, std::min(1.0, v + h)) - AT(u, std::max(0.0, v - h));
            mesh.n.push_back(normalize(cross(du, dv)));
        }
    joinGrid(mesh, 0, NV + 1, NU + 1);
    return mesh;
}

// Bends a mesh by moving its vertices, and keeps the triangles. DEFORM is also called 0.001 to
// either side of each vertex, so it must hold slightly beyond the mesh.
Mesh deform(const Mesh& MESH, const std::function<V3(V3)>& DEFORM) {
    Mesh out = MESH;
    const double h = 1e-3;
    for (size_t i = 0; i < MESH.p.size(); ++i) {
        const V3 p = MESH.p[i];
        out.p[i] = DEFORM(p);
        const V3 a = (DEFORM(p + V3{h, 0, 0}) - DEFORM(p - V3{h, 0, 0})) * (0.5 / h);
        const V3 b = (DEFORM(p + V3{0, h, 0}) - DEFORM(p - V3{0, h, 0})) * (0.5 / h);
        const V3 c = (DEFORM(p + V3{0, 0, h}) - DEFORM(p - V3{0, 0, h})) * (0.5 / h);
        const double det = dot(a, cross(b, c));
        const V3 n = MESH.n[i];
        // Normals do not bend the way points do. The cross products of the three slopes turn them
        // correctly: if y is halved, a normal of (0.71, 0.71, 0) becomes (0.35, 0.71, 0) before
        // scaling and so leans towards y, as the flattened surface does. A mapping that mirrors
        // would turn the result inwards, hence the sign test.
        V3 m = cross(b, c) * n.x + cross(c, a) * n.y + cross(a, b) * n.z;
        if (det < 0) m = m * -1;
        out.n[i] = normalize(m);
    }
    return out;
}

namespace {
// Rotation by the right-hand rule: a positive angle about y carries up towards forward, and
// forward towards down.
V3 rotate(V3 P, V3 AXIS, double ANGLE) {
    const V3 k = normalize(AXIS);
    const double c = std::cos(ANGLE), s = std::sin(ANGLE);
    return P * c + cross(k, P) * s + k * (dot(k, P) * (1 - c));
}
} // namespace

Mesh transformed(const Mesh& MESH, V3 AXIS, double ANGLE, V3 PIVOT, V3 MOVE) {
    Mesh out = MESH;
    for (size_t i = 0; i < out.p.size(); ++i) {
        // The turn about PIVOT comes first and MOVE after it, so MOVE is in unturned axes. Normals
        // are turned but not shifted.
        out.p[i] = PIVOT + rotate(MESH.p[i] - PIVOT, AXIS, ANGLE) + MOVE;
        out.n[i] = rotate(MESH.n[i], AXIS, ANGLE);
    }
    return out;
}

V3 lightDirection() {
    return normalize({0.3, 0.3, 1.0});
}
// Points from the scene to the viewer. depthOf() uses the same three numbers, so the two must
// change together, or the nearest surface would be judged from another direction than the shading.
V3 viewDirection() {
    return normalize({1, 1, 0.8});
}

namespace {
// Leaves out the placement's shift so that it can turn normals as well as points. The constructor
// adds the shift for points itself.
V3 toWorld(const Placed& PL, V3 P) {
    return {PL.c * P.x - PL.s * P.y, PL.s * P.x + PL.c * P.y, P.z};
}
double depthOf(V3 W) {
    return W.x + W.y + 0.8 * W.z;
}
double clamp01(double V) {
    return std::clamp(V, 0.0, 1.0);
}
bool isFlame(Role R) {
    return R == Role::FLAME_SMALL || R == Role::FLAME_BIG;
}
} // namespace

// Parts whose role is not in DEPTH_ROLES are dropped here, so they neither show nor hide anything.
// The placements are copied, but picture() still reads mesh and paint through their part pointers,
// so those parts must remain alive and unchanged.
Raster::Raster(std::vector<Placed> PARTS, const View& VIEW, uint32_t DEPTH_ROLES) : _view(VIEW) {
    for (const Placed& pl : PARTS)
        if (DEPTH_ROLES & roleBit(pl.part->role)) _parts.push_back(pl);
    const int ss = _view.samples;
    const double k = _view.pixelsPerUnit * ss;
    const double cx = _view.width * ss / 2.0, cy = _view.height * ss / 2.0;
    // Vertices in sample coordinates, depth in z.
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (size_t i = 0; i < _parts.size(); ++i) {
        std::vector<V3> out;
        const Placed& pl = _parts[i];
        for (const V3& p : pl.part->mesh.p) {
            const V3 w = toWorld(pl, p) + pl.move;
            const V3 s{(screenX(w) - _view.centreX) * k + cx, (screenY(w) - _view.centreY) * k + cy,
                       depthOf(w)};
            minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
            minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
            out.push_back(s);
        }
        _world.push_back(std::move(out));
        for (const auto& t : pl.part->mesh.t)
            _tris.push_back({static_cast<int>(i), t[0], t[1], t[2]});
    }
    // Without triangles the bounds still hold their start values of 1e30, which do not fit the
    // integer conversions below.
    if (_tris.empty()) return;
    // The region in whole pixels, inside the frame.
    _x0 = std::max(0, static_cast<int>(std::floor(minX / ss)) - 1) * ss;
    // The region starts and ends on whole pixels, because picture() averages blocks of ss by ss
    // samples. One pixel of margin is added on each side: with 4 samples per pixel, a lowest y of
    // 41 gives pixel 10, less 1, so sample row 36.
    _y0 = std::max(0, static_cast<int>(std::floor(minY / ss)) - 1) * ss;
    const int x1 = std::min(_view.width, static_cast<int>(std::ceil(maxX / ss)) + 1) * ss;
    const int y1 = std::min(_view.height, static_cast<int>(std::ceil(maxY / ss)) + 1) * ss;
    // A car wholly outside the frame would give a negative size, which becomes 0 here.
    _w = std::max(0, x1 - _x0), _h = std::max(0, y1 - _y0);
    _samples.assign(static_cast<size_t>(_w) * _h, Sample{-std::numeric_limits<float>::infinity(), -1, 0, 0});

    for (size_t ti = 0; ti < _tris.size(); ++ti) {
        const Tri& tr = _tris[ti];
        const std::vector<V3>& v = _world[tr.placed];
        const V3 a = v[tr.a], b = v[tr.b], c = v[tr.c];
        const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Collapsed triangles are common, for example where a turned profile touches its axis or
        // lists a point twice. They cover nothing and would divide by zero.
        if (std::fabs(area) < 1e-12) continue;
        const int sx0 = std::max(_x0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int sx1 = std::min(_x0 + _w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int sy0 = std::max(_y0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int sy1 = std::min(_y0 + _h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        const double inv = 1 / area;
        for (int y = sy0; y <= sy1; ++y) {
            const double py = y + 0.5;
            for (int x = sx0; x <= sx1; ++x) {
                const double px = x + 0.5;
                // The weights of the three corners at the sample's centre. Dividing by the signed
                // area makes them positive inside for either winding, so triangles seen from
                // behind are drawn too and the meshes need no fixed winding.
                const double w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) * inv;
                const double w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) * inv;
                const double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const double d = w0 * a.z + w1 * b.z + w2 * c.z;
                Sample& s = _samples[static_cast<size_t>(y - _y0) * _w + (x - _x0)];
                // A larger depth is nearer to the viewer. Two of the weights are stored with the
                // triangle, and picture() gets the third as 1 - w1 - w2.
                if (d > s.depth)
                    s = {static_cast<float>(d), static_cast<int>(ti), static_cast<float>(w1),
                         static_cast<float>(w2)};
            }
        }
    }
}

platform::Bitmap Raster::picture(uint32_t SHOWN, bool LIT) const {
    platform::Bitmap out(_view.width, _view.height, true, 0);
    if (_w == 0 || _h == 0) return out;
    const int ss = _view.samples;
    const V3 L = lightDirection(), V = viewDirection();
    const V3 H = normalize(L + V);

    struct Shade {
        Rgb color;
        Rgb base;
        double alpha = 0;
        bool outline = false;
        bool shown = false;
    };
    std::vector<Shade> shade(_samples.size());
    for (size_t i = 0; i < _samples.size(); ++i) {
        const Sample& s = _samples[i];
        if (s.tri < 0) continue;
        const Tri& tr = _tris[s.tri];
        const Part& part = *_parts[tr.placed].part;
        // A sample belongs to the nearest part even when that part is not shown, and it then stays
        // empty. A picture of the brake lamps alone thus has gaps where the body stands in front
        // of them, provided the body was in DEPTH_ROLES.
        if (!(SHOWN & roleBit(part.role))) continue;
        const Mesh& m = part.mesh;
        const double w1 = s.u, w2 = s.v, w0 = 1 - w1 - w2;
        // Point and normal are passed to the paint in car coordinates, so stripes and windows
        // stick to the car. The normal is then turned to the heading for the light, which stays
        // fixed in the world.
        const V3 p = m.p[tr.a] * w0 + m.p[tr.b] * w1 + m.p[tr.c] * w2;
        const V3 nl = normalize(m.n[tr.a] * w0 + m.n[tr.b] * w1 + m.n[tr.c] * w2);
        Surface surf = part.paint(p, nl);
        V3 n = toWorld(_parts[tr.placed], nl);
        // A sheet seen from behind has its normal turned towards the viewer, so both sides get
        // proper light.
        if (part.twoSided && dot(n, V) < 0) n = n * -1;
        const bool lamp = part.role == Role::BRAKE || part.role == Role::DECOR;
        if (lamp && LIT) {
            surf.emissive = std::max(surf.emissive, 0.8);
            // Lit lamps are lifted in all three channels. The lamp red (0.82, 0.13, 0.11) becomes
            // (1, 0.24, 0.22), which is brighter and a little paler.
            surf.color = {std::min(1.0, surf.color.r * 1.25 + 0.08),
                          std::min(1.0, surf.color.g * 1.25 + 0.08),
                          std::min(1.0, surf.color.b * 1.25 + 0.08)};
            surf.outline = false;
        } else if (lamp) {
            surf.color = surf.color * 0.55;
            surf.emissive = 0;
        }
        const double diffuse = std::max(0.0, dot(n, L));
        const double ambient = 0.42 + 0.1 * n.z;
        const double highlight = std::pow(std::max(0.0, dot(n, H)), surf.shininess) * surf.specular;
        // A level roof gets 0.52 of ambient light plus 0.62 * 0.92 from the lamp above, about 1.09
        // of its colour before the highlight. Values over 1 are allowed here and clipped after the
        // samples have been averaged.
        Rgb lit = surf.color * (ambient + 0.62 * diffuse) + Rgb{highlight, highlight, highlight};
        lit = mix(lit, surf.color, surf.emissive);
        Shade& sh = shade[i];
        sh.color = lit;
        sh.base = surf.color;
        sh.shown = true;
        sh.alpha = surf.alpha;
        if (isFlame(part.role)) {
            const double facing = std::fabs(dot(n, V));
            // Flames fade where their surface turns away from the viewer, so the ellipsoid has a
            // soft rim instead of a hard edge. They still hold the sample's depth, so what lies
            // behind them is not mixed in.
            sh.alpha = clamp01(surf.alpha * std::pow(facing, 1.2));
            surf.outline = false;
        }
        sh.outline = surf.outline && !LIT;
    }

    // Outlines: a shown sample within the outline width of the silhouette, or of a nearer surface of
    // another group (or of its own, well in front), turns dark. Only the farther side of an edge is drawn.
    const int reach = std::max(1, static_cast<int>(std::lround(_view.outline * ss)));
    const double jump = 3.0; // depth, in units, that counts as an edge within one group
    auto groupOf = [&](const Sample& S) { return _parts[_tris[S.tri].placed].part->group; };
    std::vector<uint8_t> edge(_samples.size(), 0);
    static const int DIRS[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int y = 0; y < _h; ++y)
        for (int x = 0; x < _w; ++x) {
            const size_t i = static_cast<size_t>(y) * _w + x;
            if (!shade[i].shown || !shade[i].outline) continue;
            const Sample& s = _samples[i];
            const int g = groupOf(s);
            bool found = false;
            for (int d = 0; d < 8 && !found; ++d) {
                // A diagonal step is 1.41 times as long as a straight one, so fewer are taken: a
                // reach of 6 becomes 4. This keeps the line about equally thick in all directions.
                const int steps = d < 4 ? reach : std::max(1, static_cast<int>(std::lround(reach / 1.4142)));
                for (int r = 1; r <= steps && !found; ++r) {
                    const int nx = x + DIRS[d][0] * r, ny = y + DIRS[d][1] * r;
                    // The region's border counts as empty space, so a car cut off by the frame is
                    // outlined along the cut.
                    if (nx < 0 || ny < 0 || nx >= _w || ny >= _h) {
                        found = true;
                        break;
                    }
                    // The neighbour is taken from the depth samples whether its part is shown or
                    // not, so a nearer hidden part also draws a line on the shown one.
                    const Sample& o = _samples[static_cast<size_t>(ny) * _w + nx];
                    if (o.tri < 0)
                        found = true;
                    else if (groupOf(o) != g)
                        found = o.depth > s.depth;
                    else
                        found = o.depth > s.depth + jump;
                }
            }
            edge[i] = found;
        }

    // Resolve: the mean of each pixel's samples, premultiplied.
    for (int py = 0; py < _h / ss; ++py)
        for (int px = 0; px < _w / ss; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const size_t i = static_cast<size_t>(py * ss + sy) * _w + (px * ss + sx);
                    const Shade& sh = shade[i];
                    if (!sh.shown) continue;
                    // Outlines darken the unlit paint colour instead of using plain black, so a
                    // line keeps the hue of its part and does not vary with the light.
                    const Rgb c = edge[i] ? sh.base * 0.3 : sh.color;
                    r += c.r * sh.alpha, g += c.g * sh.alpha, b += c.b * sh.alpha, a += sh.alpha;
                }
            if (a <= 0) continue;
            const double n = ss * ss;
            auto byte = [](double V) {
                return static_cast<uint8_t>(std::lround(std::clamp(V, 0.0, 1.0) * 255));
            };
            uint8_t* o =
                out.pixels() + (static_cast<size_t>(_y0 / ss + py) * _view.width + (_x0 / ss + px)) * 4;
            // Colour is divided by the summed opacity and opacity by the number of samples. If one
            // of four samples is solid red, the pixel is full red with an opacity of 64, not dark
            // red, so edges show no dark fringe.
            o[0] = byte(r / a), o[1] = byte(g / a), o[2] = byte(b / a), o[3] = byte(a / n);
        }
    return out;
}

// Lays TOP over BOTTOM and leaves the result in BOTTOM. Both hold colours not multiplied by
// opacity, and both must have the same size, since just BOTTOM's is read.
void over(platform::Bitmap& BOTTOM, const platform::Bitmap& TOP) {
    const size_t n = static_cast<size_t>(BOTTOM.width()) * BOTTOM.height();
    uint8_t* d = BOTTOM.pixels();
    const uint8_t* s = TOP.pixels();
    for (size_t i = 0; i < n; ++i, d += 4, s += 4) {
        const double sa = s[3] / 255.0, da = d[3] / 255.0;
        const double oa = sa + da * (1 - sa);
        // Where both are transparent there is no colour to work out, and the division below would
        // be by zero.
        if (oa <= 0) continue;
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<uint8_t>(std::lround((s[c] * sa + d[c] * da * (1 - sa)) / oa));
        d[3] = static_cast<uint8_t>(std::lround(oa * 255));
    }
}

void addGlow(platform::Bitmap& BITMAP, double RADIUS, double STRENGTH) {
    const int w = BITMAP.width(), h = BITMAP.height();
    // The blur radius is at least one pixel, so a small RADIUS still gives a glow.
    const int r = std::max(1, static_cast<int>(std::lround(RADIUS)));
    // Premultiplied colours blurred by two box passes each way.
    std::vector<double> buf(static_cast<size_t>(w) * h * 4), tmp(buf.size());
    const uint8_t* px = BITMAP.pixels();
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        // Colours are weighted by opacity before the blur, so transparent pixels add no black to
        // the glow.
        const double a = px[i * 4 + 3] / 255.0;
        for (int c = 0; c < 3; ++c)
            buf[i * 4 + c] = px[i * 4 + c] / 255.0 * a;
        buf[i * 4 + 3] = a;
    }
    auto pass = [&](bool HORIZONTAL) {
        const int len = HORIZONTAL ? w : h, lines = HORIZONTAL ? h : w;
        for (int l = 0; l < lines; ++l)
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int I) -> size_t {
                    return (HORIZONTAL ? static_cast<size_t>(l) * w + I : static_cast<size_t>(I) * w + l) *
                               4 +
                           c;
                };
                // A running sum over the 2r + 1 values round the current one, so the cost does not
                // grow with the radius. With r 1 the row 0, 3, 0 becomes 1, 1, 1. Places outside
                // the bitmap count as 0 while the divisor stays the same, so the glow weakens
                // towards the border.
                double sum = 0;
                for (int i = -r; i <= r; ++i)
                    if (i >= 0 && i < len) sum += buf[at(i)];
                for (int i = 0; i < len; ++i) {
                    tmp[at(i)] = sum / (2 * r + 1);
                    if (i + r + 1 < len) sum += buf[at(i + r + 1)];
                    if (i - r >= 0) sum -= buf[at(i - r)];
                }
            }
        buf.swap(tmp);
    };
    // Doing each direction twice turns the flat box into a peak that falls off smoothly, and lets
    // the glow reach up to 2r pixels.
    pass(true), pass(false), pass(true), pass(false);
    platform::Bitmap glow(w, h, true, 0);
    uint8_t* g = glow.pixels();
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        // STRENGTH raises the opacity alone. The colour below is divided by the blurred opacity
        // before that increase, so a strong glow gets denser but does not change hue.
        const double a = std::min(1.0, buf[i * 4 + 3] * STRENGTH);
        if (a <= 0) continue;
        for (int c = 0; c < 3; ++c)
            g[i * 4 + c] = static_cast<uint8_t>(
                std::lround(std::clamp(buf[i * 4 + c] / buf[i * 4 + 3], 0.0, 1.0) * 255));
        g[i * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255));
    }
    // The unblurred picture goes on top of its glow, so it stays sharp, and the result then
    // replaces the caller's bitmap. The size does not grow, so a glow needs free space round the
    // picture.
    over(glow, BITMAP);
    BITMAP = std::move(glow);
}

} // namespace art::car
