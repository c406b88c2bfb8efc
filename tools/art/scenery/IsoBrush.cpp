/*
 * Draws simple solids, ground patches and shadows in a fixed isometric projection with cairo.
 * World coordinates go through p to screen points, the shapes turn those into a path, and the path
 * is filled and stroked in tints derived from one base colour. All drawing shares one cairo
 * context, whose current path carries the shape from one helper to the next. Nothing tests depth:
 * later paint covers earlier paint, so shapes must be drawn from back to front.
 */
#include "art/scenery/IsoBrush.h"

#include "art/scenery/Scatter.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {

constexpr double PI = 3.14159265358979323846;
// Screen half-axes of a world circle of radius 1.
constexpr double EX = 0.8 * 1.41421356237;
constexpr double EY = 0.4 * 1.41421356237;

double clamp01(double V) {
    return std::min(1.0, std::max(0.0, V));
}

// Appends N + 1 points, both ends included, so arcs can be chained into one outline. Screen y
// grows downwards, so 0 to PI runs from the right through the near, lower edge to the left.
void ellipsePoints(std::vector<Pt>& OUT, Pt C, double A, double B, double FROM, double TO, int N) {
    for (int i = 0; i <= N; ++i) {
        const double t = FROM + (TO - FROM) * i / N;
        OUT.push_back({C.x + A * std::cos(t), C.y + B * std::sin(t)});
    }
}

} // namespace

void screenPath(cairo_t* CR, const std::vector<Pt>& POINTS, bool CLOSE) {
    cairo_new_path(CR);
    for (size_t i = 0; i < POINTS.size(); ++i)
        if (i == 0)
            cairo_move_to(CR, POINTS[i].x, POINTS[i].y);
        else
            cairo_line_to(CR, POINTS[i].x, POINTS[i].y);
    if (CLOSE) cairo_close_path(CR);
}

Rgb hex(uint32_t RGB) {
    return {((RGB >> 16) & 0xFF) / 255.0, ((RGB >> 8) & 0xFF) / 255.0, (RGB & 0xFF) / 255.0};
}

// Factors from 1 up blend towards white, reaching it at 2; those below 1 darken. So 1.16 goes 16%
// of the way to white, while 0.5 halves each channel and adds 0.03 to blue.
Rgb shade(Rgb C, double FACTOR) {
    if (FACTOR >= 1) {
        const double t = std::min(1.0, FACTOR - 1);
        return mix(C, {1, 1, 1}, t);
    }
    const double f = std::max(0.0, FACTOR);
    // Darker shades drift a little towards blue, so shadows read cool rather than muddy.
    return {clamp01(C.r * f), clamp01(C.g * f), clamp01(C.b * f + (1 - f) * 0.06)};
}

Rgb mix(Rgb A, Rgb B, double T) {
    return {A.r + (B.r - A.r) * T, A.g + (B.g - A.g) * T, A.b + (B.b - A.b) * T};
}

IsoBrush::IsoBrush(cairo_t* CR, double CX, double CY) : _cr(CR), _cx(CX), _cy(CY) {
    cairo_set_line_join(_cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(_cr, CAIRO_LINE_CAP_ROUND);
}

// World x runs right and down, y left and down, and z straight up. With the origin at (0, 0), the
// point (10, 0, 5) lands at (8, -1).
Pt IsoBrush::p(double X, double Y, double Z) const {
    return {_cx + 0.8 * (X - Y), _cy + 0.4 * (X + Y) - Z};
}

void IsoBrush::setColor(Rgb C, double ALPHA) {
    cairo_set_source_rgba(_cr, C.r, C.g, C.b, ALPHA);
}

void IsoBrush::fillOutlined(Rgb FILL, double LINE, double ALPHA) {
    setColor(FILL, ALPHA);
    // The path has to survive the fill, because outline strokes the same one.
    cairo_fill_preserve(_cr);
    outline(FILL, LINE);
}

void IsoBrush::outline(Rgb FILL, double LINE) {
    if (LINE <= 0) {
        // Without a stroke to consume it, the path would remain and join the next shape that
        // doesn't start a new one.
        cairo_new_path(_cr);
        return;
    }
    setColor(shade(FILL, 0.5));
    cairo_set_line_width(_cr, LINE);
    cairo_stroke(_cr);
}

void IsoBrush::shadow(double X, double Y, double RX, double RY, double ALPHA) {
    const Pt c = p(X, Y);
    cairo_save(_cr);
    cairo_translate(_cr, c.x + RX * 0.18, c.y + RY * 0.22);
    // The unit circle and its gradient are stretched together, so the fade follows the ellipse. RX
    // and RY are screen radii and must not be zero, as cairo rejects a singular matrix.
    cairo_scale(_cr, RX, RY);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.06, 0.08, 0.16, ALPHA);
    cairo_pattern_add_color_stop_rgba(g, 0.6, 0.06, 0.08, 0.16, ALPHA * 0.8);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.06, 0.08, 0.16, 0);
    cairo_set_source(_cr, g);
    cairo_arc(_cr, 0, 0, 1, 0, 2 * PI);
    cairo_fill(_cr);
    // The context holds its own reference to the pattern, so this releases only the local one.
    cairo_pattern_destroy(g);
    cairo_restore(_cr);
}

void IsoBrush::box(double X, double Y, double Z, double DX, double DY, double DZ, Rgb C, double LINE) {
    const double x1 = X + DX, y1 = Y + DY, z1 = Z + DZ;
    const Rgb edge = shade(C, 0.5);
    auto face = [&](std::vector<Pt> PTS, Rgb F) {
        screenPath(_cr, PTS);
        setColor(F);
        cairo_fill_preserve(_cr);
        setColor(edge, 0.5);
        cairo_set_line_width(_cr, LINE * 0.5);
        cairo_stroke(_cr);
    };
    // Only the three faces turned to the viewer are drawn: the y1 side, the x1 side and the top.
    // This assumes positive sizes.
    face({p(X, y1, Z), p(x1, y1, Z), p(x1, y1, z1), p(X, y1, z1)}, C);
    face({p(x1, Y, Z), p(x1, y1, Z), p(x1, y1, z1), p(x1, Y, z1)}, shade(C, 0.72));
    face({p(X, Y, z1), p(x1, Y, z1), p(x1, y1, z1), p(X, y1, z1)}, shade(C, 1.16));
    // The six corners of the silhouette, stroked last so the full-strength outline lies over the
    // fainter inner edges.
    screenPath(_cr, {p(X, Y, z1), p(x1, Y, z1), p(x1, Y, Z), p(x1, y1, Z), p(X, y1, Z), p(X, y1, z1)});
    outline(C, LINE);
}

void IsoBrush::roof(double X, double Y, double Z, double DX, double DY, double H, Rgb C, bool ALONG_Y,
                    double OVERHANG, Rgb GABLE) {
    // A negative red marks no gable colour, and the gable then takes a tint of the roof. Otherwise
    // its shades match those box gives the wall on the same side.
    const bool wall = GABLE.r >= 0;
    const double o = OVERHANG;
    const Rgb edge = shade(C, 0.5);
    auto face = [&](std::vector<Pt> PTS, Rgb F) {
        screenPath(_cr, PTS);
        setColor(F);
        cairo_fill_preserve(_cr);
        setColor(edge);
        cairo_set_line_width(_cr, 1.4);
        cairo_stroke(_cr);
    };
    if (!ALONG_Y) {
        const double ym = Y + DY / 2;
        // The far slope goes first: on a steep roof it faces away, and the near slope and gable
        // then cover it.
        face({p(X - o, Y - o, Z), p(X + DX + o, Y - o, Z), p(X + DX + o, ym, Z + H), p(X - o, ym, Z + H)},
             shade(C, 0.8));
        face({p(X - o, ym, Z + H), p(X + DX + o, ym, Z + H), p(X + DX + o, Y + DY + o, Z),
              p(X - o, Y + DY + o, Z)},
             C);
        face({p(X + DX + o, Y - o, Z), p(X + DX + o, Y + DY + o, Z), p(X + DX + o, ym, Z + H)},
             wall ? shade(GABLE, 0.72) : shade(C, 0.62));
    } else {
        const double xm = X + DX / 2;
        face({p(X - o, Y - o, Z), p(xm, Y - o, Z + H), p(xm, Y + DY + o, Z + H), p(X - o, Y + DY + o, Z)},
             shade(C, 1.12));
        face({p(xm, Y - o, Z + H), p(X + DX + o, Y - o, Z), p(X + DX + o, Y + DY + o, Z),
              p(xm, Y + DY + o, Z + H)},
             shade(C, 0.72));
        face({p(X - o, Y + DY + o, Z), p(X + DX + o, Y + DY + o, Z), p(xm, Y + DY + o, Z + H)},
             wall ? GABLE : shade(C, 0.92));
    }
}

void IsoBrush::cylinder(double X, double Y, double Z, double R, double H, Rgb C, double LINE) {
    cone(X, Y, Z, R, H, C, R, LINE);
}

void IsoBrush::cone(double X, double Y, double Z, double R, double H, Rgb C, double TOP_R, double LINE) {
    const Pt b = p(X, Y, Z);
    const Pt t = p(X, Y, Z + H);
    std::vector<Pt> side;
    // The side's outline follows the near half of the base from right to left, then returns over
    // the far half of the top, or through the apex when TOP_R is not positive.
    ellipsePoints(side, b, R * EX, R * EY, 0, PI, 32);
    if (TOP_R > 0)
        ellipsePoints(side, t, TOP_R * EX, TOP_R * EY, PI, 2 * PI, 32);
    else
        side.push_back(t);
    screenPath(_cr, side);
    cairo_pattern_t* g = cairo_pattern_create_linear(b.x - R * EX, 0, b.x + R * EX, 0);
    const Rgb l = shade(C, 1.14), d = shade(C, 0.66);
    cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 0.38, C.r, C.g, C.b);
    cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
    cairo_set_source(_cr, g);
    cairo_fill_preserve(_cr);
    cairo_pattern_destroy(g);
    outline(C, LINE);
    if (TOP_R > 0) {
        std::vector<Pt> top;
        ellipsePoints(top, t, TOP_R * EX, TOP_R * EY, 0, 2 * PI, 48);
        screenPath(_cr, top);
        fillOutlined(shade(C, 1.2), LINE * 0.8);
    }
}

// SX and SY are already screen coordinates, unlike the world positions most other shapes take.
void IsoBrush::ball(double SX, double SY, double R, Rgb C, double LINE, double SQUASH) {
    cairo_save(_cr);
    cairo_translate(_cr, SX, SY);
    cairo_scale(_cr, 1, SQUASH);
    cairo_new_path(_cr);
    cairo_arc(_cr, 0, 0, R, 0, 2 * PI);
    cairo_pattern_t* g = cairo_pattern_create_radial(-0.38 * R, -0.42 * R, 0, -0.1 * R, -0.1 * R, R * 1.15);
    const Rgb l = shade(C, 1.28), d = shade(C, 0.68);
    cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 0.45, C.r, C.g, C.b);
    cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
    cairo_set_source(_cr, g);
    cairo_fill_preserve(_cr);
    cairo_pattern_destroy(g);
    // The scale is undone before stroking so the line keeps an even width; the path is not part of
    // the saved state and survives.
    cairo_restore(_cr);
    outline(C, LINE);
}

void IsoBrush::disc(double X, double Y, double Z, double R, Rgb C, double LINE, double ALPHA) {
    std::vector<Pt> pts;
    ellipsePoints(pts, p(X, Y, Z), R * EX, R * EY, 0, 2 * PI, 48);
    screenPath(_cr, pts);
    fillOutlined(C, LINE, ALPHA);
}

// Leaves the path unpainted for the caller. The three weights add up to 1, so the radius stays
// within R * (1 ± WOBBLE): 8 to 12 for R = 10 and WOBBLE = 0.2. Whole-number frequencies make the
// curve meet itself after a full turn.
void IsoBrush::patchPath(double X, double Y, double R, int SEED, double WOBBLE, double Z) {
    Scatter s(static_cast<uint32_t>(SEED));
    const double p1 = s.range(0, 2 * PI), p2 = s.range(0, 2 * PI), p3 = s.range(0, 2 * PI);
    std::vector<Pt> world;
    for (int i = 0; i < 72; ++i) {
        const double a = 2 * PI * i / 72;
        const double k = 1 + WOBBLE * (0.55 * std::sin(2 * a + p1) + 0.3 * std::sin(3 * a + p2) +
                                       0.15 * std::sin(5 * a + p3));
        world.push_back({X + R * k * std::cos(a), Y + R * k * std::sin(a)});
    }
    polyPath(world, Z);
}

void IsoBrush::polyPath(const std::vector<Pt>& WORLD, double Z) {
    std::vector<Pt> screen;
    screen.reserve(WORLD.size());
    for (const Pt& w : WORLD)
        screen.push_back(p(w.x, w.y, Z));
    screenPath(_cr, screen);
}

void IsoBrush::line(Pt A, Pt B, Rgb C, double WIDTH, double ALPHA) {
    cairo_new_path(_cr);
    cairo_move_to(_cr, A.x, A.y);
    cairo_line_to(_cr, B.x, B.y);
    setColor(C, ALPHA);
    cairo_set_line_width(_cr, WIDTH);
    cairo_stroke(_cr);
}

void IsoBrush::pole(double X, double Y, double Z, double H, double R, Rgb C) {
    const Pt b = p(X, Y, Z), t = p(X, Y, Z + H);
    // The wide dark stroke shows as a rim around the lighter one, which is shifted left. With R =
    // 2 the rim is 0.7 wide on the left and 1.9 on the right, which reads as shading.
    line(b, t, shade(C, 0.5), R * 2 + 1.4);
    line({b.x - R * 0.3, b.y}, {t.x - R * 0.3, t.y}, C, R * 1.4);
}

} // namespace art
