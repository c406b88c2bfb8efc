/*
 * Draws the scenery pictures with cairo from a table that maps an id to a paint function. paint()
 * looks the id up, saves the cairo state, puts an IsoBrush on the ground centre and calls the
 * function, which lays shapes over one another in design pixels, so the order of calls decides
 * what covers what. The helpers at the top (ball masses, ground patches, face quads, tapered
 * strokes) are shared by the themed painters below. Scattered detail comes from fixed Scatter
 * seeds, so adding or removing a draw shifts the detail drawn after it. Animated painters turn the
 * frame number into a loop phase or a brightness level.
 */
#include "art/scenery/SceneryPainter.h"

#include "art/scenery/IsoBrush.h"
#include "art/scenery/Scatter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace art {

namespace {

constexpr double PI = 3.14159265358979323846;

using Paint = std::function<void(IsoBrush& B, int FRAME, int FRAMES)>;

// Phase of a looping animation, 0 <= t < 1.
double phase(int FRAME, int FRAMES) {
    // Frame 0 has phase 0 and the last frame stops one step short of 1, so the loop closes without
    // showing the same picture twice: 8 frames give 0, 0.125 and so on up to 0.875. A FRAMES of 0
    // gives 0 instead of a division by zero.
    return FRAMES > 0 ? static_cast<double>(FRAME) / FRAMES : 0.0;
}

// Centre and radius in screen pixels, not world units: cluster() hands them straight to cairo_arc,
// so callers project with B.p first.
struct Circle {
    double x, y, r;
};

// A rounded mass of overlapping balls (tree crowns, bushes, smoke) with one outline around the whole and
// one light over the whole: the outline pass goes under the fill pass.
void cluster(IsoBrush& B, const std::vector<Circle>& CS, Rgb C, double LINE = 1.8, double ALPHA = 1.0) {
    cairo_t* cr = B.cr();
    // The bounds start inverted, so the first circle sets all four edges. CS needs at least one
    // circle, or the gradient below would be laid over this inverted box.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Circle& c : CS) {
        x0 = std::min(x0, c.x - c.r);
        y0 = std::min(y0, c.y - c.r);
        x1 = std::max(x1, c.x + c.r);
        y1 = std::max(y1, c.y + c.r);
    }
    const double w = x1 - x0, h = y1 - y0;
    // The balls are painted opaque into an off-screen group and ALPHA is applied once, when the
    // finished group is painted at the end. Painting each ball with ALPHA straight onto the
    // picture would show a denser lens wherever two of them overlap, which matters for the half
    // transparent smoke.
    cairo_push_group(cr);
    if (LINE > 0) {
        B.setColor(shade(C, 0.48));
        // The rim discs of the whole mass go down before the first fill. Each is LINE larger than
        // its ball, so the fills that follow cover the rims inside the mass and leave a dark
        // border of LINE pixels round the outside.
        for (const Circle& c : CS) {
            cairo_new_path(cr);
            cairo_arc(cr, c.x, c.y, c.r + LINE, 0, 2 * PI);
            cairo_fill(cr);
        }
    }
    // The gradient is laid over the bounding box of the mass, not over each ball. For a box of 100
    // x 80 starting at 0, 0 the light sits at 32, 22.4 and the dark stop is reached on the circle
    // of radius 72 around 45, 36.
    cairo_pattern_t* g = cairo_pattern_create_radial(x0 + w * 0.32, y0 + h * 0.28, 0, x0 + w * 0.45,
                                                     y0 + h * 0.45, std::max(w, h) * 0.72);
    const Rgb l = shade(C, 1.22), d = shade(C, 0.7);
    cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 0.5, C.r, C.g, C.b);
    cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
    cairo_set_source(cr, g);
    for (const Circle& c : CS) {
        cairo_new_path(cr);
        cairo_arc(cr, c.x, c.y, c.r, 0, 2 * PI);
        cairo_fill(cr);
    }
    // The context holds its own reference to the source, so the pattern can be released as soon as
    // the fills are done; the setColor below replaces it.
    cairo_pattern_destroy(g);
    // A soft inner rim on the lower right of each ball gives the mass its lumps.
    for (const Circle& c : CS) {
        cairo_new_path(cr);
        // Angles grow clockwise on the screen because y points down, so this arc runs from just
        // below the right side through the bottom to the lower left. The stroke is 16 % of the
        // radius wide and centred at 92 %, so its outer edge lands exactly on the edge of the ball
        // and does not spill over the rim.
        cairo_arc(cr, c.x, c.y, c.r * 0.92, 0.1 * PI, 0.75 * PI);
        B.setColor(shade(C, 0.62), 0.35);
        cairo_set_line_width(cr, c.r * 0.16);
        cairo_stroke(cr);
    }
    // Popping the group also brings back the state from before the push, so the line width and
    // colours set inside do not leak to the caller.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, ALPHA);
}

// Leaves the circle as the current path for the caller to fill, stroke or clip. The new path is
// needed because cairo_arc joins an existing current point to its start with a straight line.
// Under a scaled context the result is an ellipse; cairo transforms points as they are added, so
// callers restore the scale before stroking to keep the rim evenly wide.
void circle(cairo_t* CR, double X, double Y, double R) {
    cairo_new_path(CR);
    cairo_arc(CR, X, Y, R, 0, 2 * PI);
}

// A soft glow of light in screen pixels.
void glow(IsoBrush& B, double X, double Y, double R, Rgb C, double ALPHA) {
    cairo_t* cr = B.cr();
    // The light falls off in two steps: ALPHA in the middle, 55 % of it at 0.35 R and nothing at
    // R, so the disc ends without a visible edge. ALPHA 0.8 gives 0.44 at the middle stop. The
    // outer stop keeps the colour C and changes only its alpha, so the fade does not shift towards
    // black.
    cairo_pattern_t* g = cairo_pattern_create_radial(X, Y, 0, X, Y, R);
    cairo_pattern_add_color_stop_rgba(g, 0, C.r, C.g, C.b, ALPHA);
    cairo_pattern_add_color_stop_rgba(g, 0.35, C.r, C.g, C.b, ALPHA * 0.55);
    cairo_pattern_add_color_stop_rgba(g, 1, C.r, C.g, C.b, 0);
    cairo_set_source(cr, g);
    circle(cr, X, Y, R);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// A grass tuft standing at world (X, Y).
void tuft(IsoBrush& B, double X, double Y, Rgb C, double H = 7) {
    const Pt b = B.p(X, Y);
    const Rgb d = shade(C, 0.7);
    // Three blades fan out from roots 1.6 px apart to tips 3.6 px apart. The middle one is the
    // tallest: with H 7 it reaches 8.05 px and its neighbours 6.3. The right blade comes last and
    // takes the darker colour, as it is turned away from the light.
    for (int i = -1; i <= 1; ++i) {
        cairo_new_path(B.cr());
        cairo_move_to(B.cr(), b.x + i * 1.6, b.y);
        cairo_curve_to(B.cr(), b.x + i * 1.8, b.y - H * 0.5, b.x + i * 3.2, b.y - H * 0.8, b.x + i * 3.6,
                       b.y - H * (i == 0 ? 1.15 : 0.9));
        B.setColor(i > 0 ? d : C);
        cairo_set_line_width(B.cr(), 1.5);
        cairo_stroke(B.cr());
    }
}

// Face quads on a box: along the +y face (lit, x runs across) or the +x face (shaded, y runs across).
std::vector<Pt> faceY(const IsoBrush& B, double Y, double X0, double X1, double Z0, double Z1) {
    // The corners go round the quad (bottom left, bottom right, top right, top left), so the
    // closed path does not cross itself. Callers pass the Y of the box face they draw on; a
    // different value lets the quad float in front of or sink behind the wall.
    return {B.p(X0, Y, Z0), B.p(X1, Y, Z0), B.p(X1, Y, Z1), B.p(X0, Y, Z1)};
}
// The corners go round in the same order as in faceY, but a larger y lies further left on the
// screen, so Y1 is the left edge of this face and Y0 the right one.
std::vector<Pt> faceX(const IsoBrush& B, double X, double Y0, double Y1, double Z0, double Z1) {
    return {B.p(X, Y0, Z0), B.p(X, Y1, Z0), B.p(X, Y1, Z1), B.p(X, Y0, Z1)};
}

void fillPoly(IsoBrush& B, const std::vector<Pt>& PTS, Rgb C, double LINE = 0, double ALPHA = 1.0) {
    screenPath(B.cr(), PTS);
    if (LINE > 0)
        B.fillOutlined(C, LINE, ALPHA);
    else {
        B.setColor(C, ALPHA);
        cairo_fill(B.cr());
    }
}

// A ground decal: a soft-edged patch with a darker rim, lighter towards the upper left.
void patch(IsoBrush& B, double X, double Y, double R, int SEED, Rgb C, double ALPHA = 1.0,
           double WOBBLE = 0.18, double LINE = 1.3) {
    cairo_t* cr = B.cr();
    B.patchPath(X, Y, R, SEED, WOBBLE);
    const Pt c = B.p(X, Y);
    // The gradient runs in screen space from the upper left to the lower right: with R 40 it
    // starts 40 px left and 20 px above the centre and ends as far on the other side. A world
    // radius R is about 1.13 R wide on the screen, and the strips beyond both ends keep the end
    // colours.
    cairo_pattern_t* g = cairo_pattern_create_linear(c.x - R, c.y - R * 0.5, c.x + R, c.y + R * 0.5);
    const Rgb l = shade(C, 1.08), d = shade(C, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 0, l.r, l.g, l.b, ALPHA);
    cairo_pattern_add_color_stop_rgba(g, 1, d.r, d.g, d.b, ALPHA);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    // The fill has kept the outline for the rim. Without a rim the path is dropped instead, so
    // that no later path gets joined to it.
    if (LINE > 0) {
        B.setColor(shade(C, 0.72), ALPHA * 0.85);
        cairo_set_line_width(cr, LINE);
        cairo_stroke(cr);
    } else
        cairo_new_path(cr);
}

// A tapered stroke through screen points (branches, trunks, tubes).
void taper(IsoBrush& B, const std::vector<Pt>& PTS, double W0, double W1, Rgb C) {
    for (size_t i = 0; i + 1 < PTS.size(); ++i) {
        // The width changes from segment to segment and reaches W1 on the last one: four points
        // make three segments with t 0, 0.5 and 1, so widths 10 and 3 give 10, 6.5 and 3. Two
        // points make a single segment, where the division would be by zero, so it keeps W0. Fewer
        // than two points draw nothing.
        const double t = PTS.size() > 2 ? static_cast<double>(i) / (PTS.size() - 2) : 0;
        B.line(PTS[i], PTS[i + 1], C, W0 + (W1 - W0) * t);
    }
}

// Vertical capsule in screen space (cactus arms, posts): a rounded bar lit from the left.
void capsule(IsoBrush& B, double X, double Y0, double Y1, double W, Rgb C) {
    cairo_t* cr = B.cr();
    // Y0 is the top and Y1 the bottom, both measured to the tips of the round ends, so the bar
    // should be at least W long or the two end circles run into each other.
    const double r = W / 2;
    cairo_new_path(cr);
    // The first arc goes from the left over the top to the right, the second from the right
    // through the bottom to the left. Closing the path draws the left side.
    cairo_arc(cr, X, Y0 + r, r, PI, 2 * PI);
    cairo_line_to(cr, X + r, Y1 - r);
    cairo_arc(cr, X, Y1 - r, r, 0, PI);
    cairo_close_path(cr);
    // Both ends of the gradient have the same y, so the shade changes across the bar alone and it
    // reads as round over its full height.
    cairo_pattern_t* g = cairo_pattern_create_linear(X - r, 0, X + r, 0);
    const Rgb l = shade(C, 1.2), d = shade(C, 0.66);
    cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 0.4, C.r, C.g, C.b);
    cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    B.outline(C, 1.6);
}

// A tree crown of balls around screen (X, Y), about R across half.
void crown(IsoBrush& B, double X, double Y, double R, Rgb C, int SEED, int BALLS = 7) {
    Scatter s(static_cast<uint32_t>(SEED));
    std::vector<Circle> cs{{X, Y, R * 0.62}};
    for (int i = 0; i < BALLS; ++i) {
        // The outer balls stand on a ring around the larger middle one. Seven balls are 51 degrees
        // apart, and the jitter of 0.3 rad moves each by up to 17 degrees, so the gaps stay uneven
        // without two balls swapping places.
        const double a = 2 * PI * i / BALLS + s.range(-0.3, 0.3);
        const double d = R * s.range(0.42, 0.55);
        // Ring distance and ball radius together are at most 0.55 R + 0.52 R, so the crown stays
        // within 1.07 R of its centre sideways. Upwards the squash of 0.85 brings that to about
        // 0.99 R, which is what counts for the frame height.
        cs.push_back({X + std::cos(a) * d, Y + std::sin(a) * d * 0.85, R * s.range(0.4, 0.52)});
    }
    cluster(B, cs, C);
    // Light dabs on the upper left.
    for (int i = 0; i < 3; ++i) {
        // The dabs stand at 1.1, 1.32 and 1.54 PI, from just above the left side round to just
        // past the top, the side that faces the light.
        const double a = PI * (1.1 + 0.22 * i);
        circle(B.cr(), X + std::cos(a) * R * 0.5, Y + std::sin(a) * R * 0.45, R * 0.14);
        B.setColor(shade(C, 1.3), 0.7);
        cairo_fill(B.cr());
    }
}

// The trunk is rooted at the cell centre, so painters place the crown by its height above B.cy()
// and draw it afterwards to cover the upper end.
void trunk(IsoBrush& B, double H, double R, Rgb C) {
    B.cylinder(0, 0, 0, R, H, C, 1.4);
}

// ---------------------------------------------------------------------------------------------- pack 0
const Rgb GRASS = hex(0x5fae3e), GRASS_DARK = hex(0x458f2e), LEAF = hex(0x4faa38), BARK = hex(0x8a5a32);

void meadowGrass(IsoBrush& B, int, int) {
    patch(B, 0, 0, 38, 11, GRASS_DARK, 0.9, 0.22, 0);
    Scatter s(3);
    for (int i = 0; i < 14; ++i) {
        // The distance is drawn evenly from 0 to 30, which crowds the tufts near the middle and
        // lets the meadow thin out towards its edge. Taking the square root, as the gravel does,
        // would spread them evenly instead. Each third tuft, starting with the first, is light.
        const double a = s.range(0, 2 * PI), d = s.range(0, 30);
        tuft(B, std::cos(a) * d, std::sin(a) * d, i % 3 ? hex(0x3c8228) : hex(0x8ccf5c), s.range(5, 8));
    }
}

// Five petals lie a fifth of a turn apart on a ring that is squashed to 0.7, so the blossom looks
// tilted. With R 2.4 each petal has a radius of 1.8 px and neighbours overlap. The yellow centre
// is drawn last because it has to cover the inner ends of the petals.
void flower(IsoBrush& B, Pt C, double R, Rgb PETAL) {
    for (int k = 0; k < 5; ++k) {
        const double a = 2 * PI * k / 5;
        circle(B.cr(), C.x + std::cos(a) * R, C.y + std::sin(a) * R * 0.7, R * 0.75);
        B.setColor(PETAL);
        cairo_fill(B.cr());
    }
    circle(B.cr(), C.x, C.y, R * 0.55);
    B.setColor(hex(0xf4b41a));
    cairo_fill(B.cr());
}

void meadowFlowers(IsoBrush& B, int, int) {
    // Two layers of soil: a dark bed with a rim, then a smaller, partly transparent lighter patch
    // moved to -3, -3, which is 2.4 px straight up on the screen. The darker bed therefore shows
    // more at the front.
    patch(B, 0, 0, 36, 5, hex(0x7b5634), 1.0, 0.15);
    patch(B, -3, -3, 30, 6, hex(0x8e6540), 0.7, 0.15, 0);
    const Rgb petals[] = {hex(0xff7eb6), hex(0xffffff), hex(0xffd84a), hex(0xb58cff)};
    Scatter s(9);
    for (int i = 0; i < 20; ++i) {
        const double x = s.range(-28, 28), y = s.range(-28, 28);
        // Points are drawn from a square and those outside the circle of radius 30 are dropped:
        // 25, 20 gives 1025, above 900, and is skipped. Fewer than 20 flowers can therefore
        // appear. Both random numbers are taken before the test, so a dropped flower does not
        // shift the places of the later ones.
        if (x * x + y * y > 30 * 30) continue;
        const Pt p = B.p(x, y);
        // The green dot goes under the blossom, 1 px right and 1.5 px down, while the blossom
        // itself is lifted by 2 px. The part that peeks out reads as leaves.
        circle(B.cr(), p.x + 1, p.y + 1.5, 3.2);
        B.setColor(hex(0x3f8a2a));
        cairo_fill(B.cr());
        flower(B, {p.x, p.y - 2}, 2.4, petals[i % 4]);
    }
}

void water(IsoBrush& B, double X, double Y, double R, int SEED, Rgb C) {
    patch(B, X, Y, R, SEED, C, 1.0, 0.15, 1.6);
    const Pt c = B.p(X, Y);
    cairo_t* cr = B.cr();
    for (int i = 0; i < 3; ++i) {
        cairo_new_path(cr);
        // The three wave lines get shorter and fainter towards the viewer: half widths of 0.5, 0.4
        // and 0.3 R at heights of -0.18, -0.02 and 0.14 R from the centre. For R 33 that is 16.5,
        // 13.2 and 9.9 px. Each is also moved 6 px further right, so they do not line up as a
        // stack.
        const double w = R * (0.5 - i * 0.1), y = c.y - R * 0.18 + i * R * 0.16;
        cairo_move_to(cr, c.x - w + i * 6, y);
        cairo_curve_to(cr, c.x - w * 0.3 + i * 6, y - 2, c.x + w * 0.3 + i * 6, y + 2, c.x + w + i * 6, y);
        B.setColor({1, 1, 1}, 0.55 - i * 0.12);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
}

void meadowPond(IsoBrush& B, int, int) {
    // A green bank of radius 42 goes under the water of 33 and is left visible as a strip of grass
    // round the pond.
    patch(B, 0, 0, 42, 21, hex(0x7fbf4f), 1.0, 0.14, 0);
    water(B, 2, 2, 33, 22, hex(0x4aa8e0));
    const Pt l = B.p(-8, 12);
    cairo_t* cr = B.cr();
    cairo_new_path(cr);
    // The arc leaves out the angles from -0.2 to 0.3 rad, and the line to the centre turns that
    // gap into the notch of a lily pad, pointing right.
    cairo_arc(cr, l.x, l.y, 6, 0.3, 2 * PI - 0.2);
    cairo_line_to(cr, l.x, l.y);
    cairo_close_path(cr);
    B.fillOutlined(hex(0x5cb845), 1.0);
    flower(B, {l.x + 2, l.y - 1}, 1.6, hex(0xff9ccc));
    for (int i = 0; i < 4; ++i)
        tuft(B, -30 + i * 4, 24 - i * 9, hex(0x3c8228), 9);
}

void meadowTree(IsoBrush& B, int, int) {
    B.shadow(6, 6, 40, 18);
    trunk(B, 46, 5, BARK);
    crown(B, B.cx(), B.cy() - 92, 50, LEAF, 4);
    // A few apples.
    Scatter s(7);
    for (int i = 0; i < 5; ++i) {
        // The offsets keep an apple within 39 px of the crown centre, well inside its radius of
        // about 50. The apples come after the crown because its balls would otherwise paint over
        // them.
        circle(B.cr(), B.cx() + s.range(-30, 30), B.cy() - 92 + s.range(-25, 25), 3.4);
        B.fillOutlined(hex(0xe4432f), 1.0);
    }
}

void meadowBarn(IsoBrush& B, int, int) {
    const Rgb red = hex(0xc8382e), white = hex(0xf5efe4);
    B.shadow(6, 6, 52, 26);
    // The walls span x -30..30 and y -24..24, so the lit face is the plane y = 24 and the shaded
    // one x = 30. Trim, door and loft window repeat these numbers and have to move with the box.
    B.box(-30, -24, 0, 60, 48, 52, red);
    // White corner trim and the door on the lit face.
    const Rgb trim = white;
    B.line(B.p(-30, 24, 0), B.p(-30, 24, 52), trim, 2.4);
    B.line(B.p(30, 24, 0), B.p(30, 24, 52), trim, 2.4);
    fillPoly(B, faceY(B, 24, -14, 14, 0, 34), hex(0x8d2a22), 1.2);
    // The two braces run between the corners of the door, -14 and 14 across and 0 to 34 up, and
    // form its white cross.
    B.line(B.p(-14, 24, 0), B.p(14, 24, 34), trim, 2.2);
    B.line(B.p(14, 24, 0), B.p(-14, 24, 34), trim, 2.2);
    fillPoly(B, faceY(B, 24, -14, 14, 0, 34), trim, 0, 0);
    cairo_new_path(B.cr());
    auto frame = faceY(B, 24, -14, 14, 0, 34);
    cairo_move_to(B.cr(), frame[0].x, frame[0].y);
    for (const Pt& p : frame)
        cairo_line_to(B.cr(), p.x, p.y);
    cairo_close_path(B.cr());
    B.setColor(trim);
    cairo_set_line_width(B.cr(), 2.2);
    cairo_stroke(B.cr());
    // Hay loft window on the shaded face.
    fillPoly(B, faceX(B, 30, -10, 10, 30, 44), hex(0x6e211b), 1.2);
    // The ridge runs along y, so the gable end faces the viewer on the lit side and takes the red
    // of the wall. With the overhang of 4 its corners lie at x -34 and 34 on the plane y = 28, and
    // the ridge is at 52 + 30 = 82. The trim lines below use exactly these points.
    B.roof(-30, -24, 52, 60, 48, 30, hex(0x6b4f4a), true, 4, hex(0xc8382e));
    // Gable trim.
    B.line(B.p(-34, 28, 52), B.p(0, 28, 82), trim, 2.2);
    B.line(B.p(0, 28, 82), B.p(34, 28, 52), trim, 2.2);
}

void hayBale(IsoBrush& B, double X, double Y, double Z) {
    const Rgb hay = hex(0xe7bf4e);
    B.cylinder(X, Y, Z, 15, 20, hay, 1.5);
    const Pt t = B.p(X, Y, Z + 20);
    cairo_t* cr = B.cr();
    for (int i = 1; i <= 3; ++i) {
        cairo_save(cr);
        // Scaling by 1.13 and 0.565 turns a circle into the ellipse that a circle on the ground
        // makes on the screen: world units count 0.8 px across and 0.4 px down, and along the
        // diagonal both grow by the root of two. The scale is taken back before the stroke, so the
        // line keeps its width of 1.1 all the way round.
        cairo_translate(cr, t.x, t.y);
        cairo_scale(cr, 1.13, 0.565);
        cairo_new_path(cr);
        // The rings have radii 4, 8 and 12 inside the bale of 15. Each is left open and starts 0.2
        // rad later than the one before, so together they look like rolled straw and not like a
        // target.
        cairo_arc(cr, 0, 0, 4.0 * i, 0.2 * i, 2 * PI - 0.5);
        cairo_restore(cr);
        B.setColor(hex(0xb88a2a), 0.8);
        cairo_set_line_width(cr, 1.1);
        cairo_stroke(cr);
    }
    // Straw strokes on the side.
    const Pt b = B.p(X, Y, Z);
    // The outer straw strokes sit up to 2.4 px higher than the middle one, following the curve of
    // the front of the drum.
    for (int i = -2; i <= 2; ++i)
        B.line({b.x + i * 5.5, b.y + 4 - std::abs(i) * 1.2}, {b.x + i * 5.5, b.y - 12 - std::abs(i) * 1.2},
               hex(0xc99a34), 1.0, 0.7);
}

void meadowHay(IsoBrush& B, int, int) {
    B.shadow(8, 8, 42, 20);
    // Three bales stand on the ground. The fourth is drawn last at height 20, the height of a bale
    // in hayBale(), so it rests on the others; changing that height means changing this call too.
    hayBale(B, -14, 10, 0);
    hayBale(B, 14, -10, 0);
    hayBale(B, 12, 18, 0);
    hayBale(B, 4, 4, 20);
}

void meadowWindmill(IsoBrush& B, int FRAME, int FRAMES) {
    const Rgb body = hex(0xf1e6cf), cap = hex(0xb5402f), wood = hex(0x8f6238), cloth = hex(0xfbf7ee);
    B.shadow(8, 8, 38, 18);
    // The tower narrows from radius 24 to 14 over a height of 118. The cap further down starts at
    // that same height with radius 17, so it juts out over the wall by 3.
    B.cone(0, 0, 0, 24, 118, body, 14);
    fillPoly(B, faceY(B, 17, -6, 6, 0, 18), hex(0x7a4f2c), 1.2);
    // Small windows on the lit side.
    for (int i = 0; i < 2; ++i) {
        // The windows sit at heights 50 and 84. The world point gives just the place; the panes
        // are upright rectangles in screen pixels and do not follow the slant of the wall.
        const Pt w = B.p(-6, 14, 50 + i * 34);
        cairo_new_path(B.cr());
        cairo_rectangle(B.cr(), w.x - 3, w.y - 8, 7, 9);
        B.fillOutlined(hex(0x4a6fa0), 1.0);
    }
    B.cone(0, 0, 118, 17, 24, cap, 0);
    // Sails turn in the plane facing the viewer; four blades, a quarter turn repeats.
    const Pt hub = B.p(14, 14, 122);
    // Four equal blades look the same after a quarter turn, so the loop covers just PI / 2. With 8
    // frames the sails move 11.25 degrees from one to the next.
    const double turn = phase(FRAME, FRAMES) * PI / 2;
    cairo_t* cr = B.cr();
    for (int k = 0; k < 4; ++k) {
        const double a = turn + k * PI / 2 + 0.3;
        const double ca = std::cos(a), sa = std::sin(a);
        // Turns blade coordinates into screen points: ALONG counts from the hub outwards, ACROSS
        // sideways from the spar. The sideways stretch of 1.08 is applied after the rotation, so
        // the sails sweep a slightly wide ellipse.
        auto at = [&](double ALONG, double ACROSS) {
            return Pt{hub.x + (ca * ALONG - sa * ACROSS) * 1.08, hub.y + (sa * ALONG + ca * ACROSS)};
        };
        fillPoly(B, {at(12, 0), at(64, 0), at(64, 15), at(12, 12)}, cloth, 1.4);
        for (int j = 1; j < 4; ++j)
            B.line(at(12 + j * 13, 0), at(12 + j * 13, 12 + j * 0.8), wood, 1.0);
        // A wide dark line under a narrower light one gives an outlined bar, here with a rim of
        // 0.8 px on each side. The same pair is used for poles, masts and branches further down,
        // and the dark line has to come first.
        B.line(at(0, 0), at(66, 0), shade(wood, 0.6), 3.6);
        B.line(at(0, 0), at(66, 0), wood, 2.0);
    }
    circle(cr, hub.x, hub.y, 4.5);
    B.fillOutlined(wood, 1.2);
}

// ---------------------------------------------------------------------------------------------- pack 1
const Rgb SAND = hex(0xe9b66c), CACTUS = hex(0x5aa04a), RED_ROCK = hex(0xc25a32);

void ripples(IsoBrush& B, double R, Rgb C, int SEED) {
    Scatter s(static_cast<uint32_t>(SEED));
    cairo_t* cr = B.cr();
    for (int i = 0; i < 6; ++i) {
        const double y = -R * 0.75 + i * R * 0.3;
        // Half the chord of the circle at this y, shortened so the ripple ends before the edge.
        // For R 36 the first ripple lies at y -27, where the chord half is 23.8 and the ripple
        // half 20.2. The max keeps a negative value out of the square root.
        const double half = std::sqrt(std::max(0.0, R * R - y * y)) * 0.85;
        std::vector<Pt> pts;
        for (int k = 0; k <= 16; ++k) {
            const double x = -half + 2 * half * k / 16;
            // The ripple is built in world units and projected point by point, so it lies flat on
            // the ground. The random phase is drawn anew for each of the 17 points, which roughens
            // the sine into a hand-drawn line.
            pts.push_back(B.p(x, y + std::sin(x * 0.18 + s.range(0, 1)) * 3));
        }
        cairo_new_path(cr);
        for (size_t k = 0; k < pts.size(); ++k)
            if (k == 0)
                cairo_move_to(cr, pts[k].x, pts[k].y);
            else
                cairo_line_to(cr, pts[k].x, pts[k].y);
        B.setColor(shade(C, 0.82), 0.9);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke_preserve(cr);
        cairo_translate(cr, -0.6, -1.4);
        B.setColor(shade(C, 1.25), 0.8);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        cairo_translate(cr, 0.6, 1.4);
    }
}

void desertSand(IsoBrush& B, int, int) {
    patch(B, 0, 0, 40, 31, hex(0xf0c47e), 0.95, 0.16, 0);
    ripples(B, 36, hex(0xf0c47e), 2);
}

void desertCracks(IsoBrush& B, int, int) {
    const Rgb earth = hex(0xcf9356);
    patch(B, 0, 0, 38, 41, earth, 1.0, 0.2, 1.2);
    Scatter s(5);
    // Plates of dry mud: a jittered grid of cells, each outlined by the cracks.
    for (int gx = -2; gx <= 2; ++gx)
        for (int gy = -2; gy <= 2; ++gy) {
            // The plates stand on a grid of 15 units and are moved by up to 3 either way.
            const double x = gx * 15 + s.range(-3, 3), y = gy * 15 + s.range(-3, 3);
            // Rounds the square grid off: without jitter 30, 0 gives exactly 900 and stays, while
            // 30, 15 gives 1125 and goes. The test comes before the corner points are drawn, so a
            // different limit also changes the shapes of the plates that follow.
            if (x * x + y * y > 30 * 30) continue;
            std::vector<Pt> plate;
            for (int k = 0; k < 6; ++k) {
                const double a = 2 * PI * k / 6 + s.range(-0.2, 0.2);
                // Each corner lies 5.5 to 7.5 from the middle. With cells 15 apart that mostly
                // leaves a strip between neighbours where the darker earth patch shows through as
                // a crack.
                const double d = s.range(5.5, 7.5);
                plate.push_back({x + std::cos(a) * d, y + std::sin(a) * d});
            }
            B.polyPath(plate);
            B.setColor(shade(earth, 1.1));
            cairo_fill_preserve(B.cr());
            B.setColor(hex(0x8a5a30), 0.9);
            cairo_set_line_width(B.cr(), 1.2);
            cairo_stroke(B.cr());
        }
}

void desertOasis(IsoBrush& B, int, int) {
    // Three layers from the outside in: sand of radius 42, grass of 38 and water of 28. Each
    // covers the middle of the one before and leaves a ring of it.
    patch(B, 0, 0, 42, 51, hex(0xd8b36a), 1.0, 0.12, 0);
    patch(B, 0, 0, 38, 52, hex(0x8fb85a), 1.0, 0.16, 0);
    water(B, 2, 2, 28, 53, hex(0x3db6cc));
    for (int i = 0; i < 6; ++i) {
        // The tufts go from 0.6 PI to 2 PI in world angles. The part left out, between the x and
        // the y direction, is the side nearest the viewer, so no grass stands in front of the
        // water. Radius 34 puts them on the grass ring between the water and the sand.
        const double a = PI * (0.6 + i * 0.28);
        tuft(B, std::cos(a) * 34, std::sin(a) * 34, hex(0x4f8f34), 10);
    }
}

void desertCactus(IsoBrush& B, int, int) {
    B.shadow(4, 4, 22, 10);
    const double x = B.cx(), g = B.cy();
    // Arms first, so the trunk overlaps their joints.
    capsule(B, x - 18, g - 82, g - 44, 12, CACTUS);
    capsule(B, x + 17, g - 100, g - 58, 12, shade(CACTUS, 0.92));
    // Each arm is joined to the trunk by a short bar, dark at 13.6 and then coloured at 10, which
    // leaves a rim of 1.8. The bar ends 6 px from the trunk axis. The trunk drawn next has a half
    // width of 10, so it hides that end together with its rim.
    B.line({x - 18, g - 50}, {x - 6, g - 50}, shade(CACTUS, 0.5), 13.6);
    B.line({x - 18, g - 50}, {x - 6, g - 50}, CACTUS, 10);
    B.line({x + 17, g - 64}, {x + 6, g - 64}, shade(CACTUS, 0.5), 13.6);
    B.line({x + 17, g - 64}, {x + 6, g - 64}, shade(CACTUS, 0.92), 10);
    capsule(B, x, g - 118, g + 2, 20, CACTUS);
    // Three ribs, 5 px apart: the left one is lighter than the skin, the middle and right ones
    // darker, in line with the light from the left.
    for (int i = -1; i <= 1; ++i)
        B.line({x + i * 5.0, g - 112}, {x + i * 5.0, g - 4}, shade(CACTUS, i < 0 ? 1.2 : 0.78), 1.1, 0.8);
    // A flower on top.
    circle(B.cr(), x - 2, g - 118, 4);
    B.fillOutlined(hex(0xff6f91), 1.0);
}

void rockPile(IsoBrush& B, Rgb C, int SEED, double SIZE) {
    Scatter s(static_cast<uint32_t>(SEED));
    std::vector<Circle> cs;
    const Pt c = B.p(0, 0);
    // The sizes are shares of SIZE and the three balls reach 0.07, 0.17 and 0.16 SIZE below the
    // ground centre. For SIZE 34 that is 2.4, 5.8 and 5.4 px, so the pile sits in the ground and
    // does not hover. The middle ball is the highest, with smaller ones leaning against it.
    cs.push_back({c.x - SIZE * 0.1, c.y - SIZE * 0.55, SIZE * 0.62});
    cs.push_back({c.x + SIZE * 0.5, c.y - SIZE * 0.25, SIZE * 0.42});
    cs.push_back({c.x - SIZE * 0.6, c.y - SIZE * 0.2, SIZE * 0.36});
    cluster(B, cs, C, 1.8);
    // Facet lines.
    B.line({c.x - SIZE * 0.3, c.y - SIZE * 0.9}, {c.x + SIZE * 0.05, c.y - SIZE * 0.5}, shade(C, 1.3), 1.4,
           0.8);
    // This line starts where the light one ends, so both read as one edge that goes from lit to
    // shaded as it bends downwards.
    B.line({c.x + SIZE * 0.05, c.y - SIZE * 0.5}, {c.x + SIZE * 0.1, c.y - SIZE * 0.05}, shade(C, 0.6), 1.2,
           0.7);
    (void)s;
}

void desertRock(IsoBrush& B, int, int) {
    B.shadow(6, 6, 36, 15);
    rockPile(B, RED_ROCK, 3, 34);
}

void desertMesa(IsoBrush& B, int, int) {
    B.shadow(8, 8, 52, 22);
    const Rgb rock = hex(0xc8643a);
    B.cone(0, 0, 0, 46, 78, rock, 36, 1.8);
    // Strata bands round the side.
    cairo_t* cr = B.cr();
    for (int i = 1; i <= 3; ++i) {
        // The bands follow the slope of the cone, which narrows from 46 to 36 over 78: at z 19 the
        // radius is 46 - 10 * 19 / 78 = 43.6. The sizes are repeated from the cone call and have
        // to stay equal to it, or the bands leave the rock.
        const double z = i * 19, r = 46 - (46 - 36) * z / 78;
        const Pt c = B.p(0, 0, z);
        cairo_save(cr);
        cairo_translate(cr, c.x, c.y);
        cairo_scale(cr, r * 1.1314, r * 0.5657);
        cairo_new_path(cr);
        // Angles between 0 and PI are the lower half of the ellipse, the side the viewer sees. The
        // small gap at both ends keeps the thick stroke from sticking out past the outline.
        cairo_arc(cr, 0, 0, 1, 0.05, PI - 0.05);
        cairo_restore(cr);
        B.setColor(i % 2 ? hex(0xe89a5e) : hex(0x9c4426), 0.85);
        cairo_set_line_width(cr, 3.0);
        cairo_stroke(cr);
    }
    // Scrub on the flat top.
    const Pt t = B.p(-6, -4, 78);
    cluster(B, {{t.x, t.y, 6}, {t.x + 7, t.y + 2, 5}}, hex(0x7d9a45), 1.2);
}

void desertTumbleweed(IsoBrush& B, int FRAME, int FRAMES) {
    const double t = phase(FRAME, FRAMES);
    // The absolute sine touches zero at t 0 and 0.5, so the weed hops twice per loop and is 7 px
    // up at t 0.25 and 0.75.
    const double hop = std::abs(std::sin(PI * t * 2)) * 7;
    // The shadow shrinks as the weed rises: at the top of a hop it is 15.8 x 6.25 instead of 20 x
    // 8.
    B.shadow(2, 2, 20 - hop * 0.6, 8 - hop * 0.25, 0.24);
    // The centre rides 22 px above the ground for a radius of 21, so the ball all but touches the
    // ground between hops.
    const Pt c{B.cx(), B.cy() - 22 - hop};
    const Rgb twig = hex(0xb08850);
    cairo_t* cr = B.cr();
    circle(cr, c.x, c.y, 21);
    B.setColor(hex(0x7a5a30), 0.35);
    cairo_fill(cr);
    Scatter s(12);
    // Twigs turn with the roll: a third of a turn repeats the pattern.
    const double spin = t * 2 * PI / 3;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 6; ++k) {
            // The Scatter starts from the same seed for each picture, so a twig keeps its radius
            // and its base angle from frame to frame and the spin alone moves it. Seeding by frame
            // would make the twigs flicker.
            const double a = spin + 2 * PI * i / 3 + s.range(0, 2 * PI / 3);
            const double r = s.range(8, 19);
            cairo_new_path(cr);
            // The arc of radius r is centred 21 - r from the middle, so it touches the outer
            // circle from the inside and a twig cannot stick out of the ball.
            cairo_arc(cr, c.x + std::cos(a) * (21 - r), c.y + std::sin(a) * (21 - r), r, a + 0.4, a + 2.4);
            B.setColor(k % 2 ? twig : shade(twig, 0.7));
            cairo_set_line_width(cr, 1.4);
            cairo_stroke(cr);
        }
    circle(cr, c.x, c.y, 21);
    B.setColor(shade(twig, 0.55));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
}

// ---------------------------------------------------------------------------------------------- pack 2
const Rgb SNOW = hex(0xf4f8fd), PINE = hex(0x2f7d5e);

void snowDrift(IsoBrush& B, int, int) {
    // The bluish patch lies at 2, 2 and the smaller white one at -2, -2, which is 1.6 px below and
    // 1.6 px above the centre on the screen. The blue therefore shows mostly along the front edge
    // and gives the drift its thickness.
    patch(B, 2, 2, 40, 61, hex(0xc4d6ea), 0.8, 0.2, 0);
    patch(B, -2, -2, 36, 62, SNOW, 1.0, 0.2, 0);
    Scatter s(8);
    for (int i = 0; i < 3; ++i) {
        const Pt p = B.p(s.range(-20, 20), s.range(-20, 20), 3);
        cairo_save(B.cr());
        cairo_translate(B.cr(), p.x, p.y);
        cairo_scale(B.cr(), 1, 0.5);
        // A circle of 14 under a vertical scale of 0.5 makes a soft lump 28 px wide and 14 high.
        // The blue line drawn 5 px below its middle marks the shaded foot.
        circle(B.cr(), 0, 0, 14);
        cairo_restore(B.cr());
        B.setColor({1, 1, 1}, 0.9);
        cairo_fill(B.cr());
        B.line({p.x - 6, p.y + 5}, {p.x + 10, p.y + 5}, hex(0xb5c9e2), 1.4, 0.8);
    }
}

void snowIce(IsoBrush& B, int, int) {
    // White snow of radius 38 surrounds the ice of 31, and just the ice gets a dark rim so that
    // its edge looks cut into the snow.
    patch(B, 0, 0, 38, 71, hex(0xe8f1fa), 1.0, 0.2, 0);
    patch(B, 0, 0, 31, 72, hex(0xa6dcf2), 1.0, 0.16, 1.4);
    const Pt c = B.p(0, 0);
    // Three parallel glints, each starting 12 px further right and 5 px higher than the last. They
    // climb 8 px over 16, the same slope as the edges of the cell, so they seem to lie on the ice.
    for (int i = 0; i < 3; ++i)
        B.line({c.x - 28 + i * 12, c.y + 2 - i * 5}, {c.x - 12 + i * 12, c.y - 6 - i * 5}, {1, 1, 1}, 2.0,
               0.85);
    // The two strokes share the point 16, 2 from the centre and so make one bent crack.
    B.line({c.x + 4, c.y + 10}, {c.x + 16, c.y + 2}, hex(0x6fb3d6), 1.0);
    B.line({c.x + 16, c.y + 2}, {c.x + 26, c.y + 5}, hex(0x6fb3d6), 1.0);
}

void snowTracks(IsoBrush& B, int, int) {
    cairo_t* cr = B.cr();
    for (int i = 0; i < 7; ++i) {
        const double t = -42 + i * 14;
        // Left and right foot alternate: the sign of side moves the print across the walking line,
        // while t advances 14 units per step from -42 to 42. The small share of t in y makes the
        // track drift slightly.
        const double side = i % 2 ? 5 : -5;
        const Pt p = B.p(t + side * 0.5, t * 0.1 + side);
        cairo_save(cr);
        cairo_translate(cr, p.x, p.y);
        // 0.46 rad is close to the angle of the world x axis on the screen, which falls 0.4 px for
        // 0.8 px across (0.464 rad). The scale set after the rotation acts on the circle first, so
        // the long side of the print points along the walk.
        cairo_rotate(cr, 0.46);
        cairo_scale(cr, 1, 0.55);
        circle(cr, 0, 0, 5.4);
        cairo_restore(cr);
        B.setColor(hex(0x9bb6d6), 0.95);
        cairo_fill_preserve(cr);
        B.setColor(hex(0x7391bb), 0.9);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
}

void pineTree(IsoBrush& B, double X, double Y, double SCALE) {
    const Pt base = B.p(X, Y);
    B.line(base, {base.x, base.y - 16 * SCALE}, shade(BARK, 0.5), 8 * SCALE);
    B.line(base, {base.x, base.y - 16 * SCALE}, BARK, 5 * SCALE);
    for (int tier = 0; tier < 3; ++tier) {
        // The three tiers start 14, 44 and 74 px above the ground, are 56, 48 and 40 high and 40,
        // 31 and 22 to each side, all times SCALE. The lowest comes first and reaches up to 70, so
        // the next one, starting at 44, overlaps its tip. The tree ends at 114, or about 125 px
        // for the scale of 1.1 used by snowPine().
        const double y0 = base.y - (14 + tier * 30) * SCALE, h = (56 - tier * 8) * SCALE;
        const double w = (40 - tier * 9) * SCALE;
        cairo_t* cr = B.cr();
        cairo_new_path(cr);
        cairo_move_to(cr, base.x, y0 - h);
        cairo_curve_to(cr, base.x - w * 0.4, y0 - h * 0.5, base.x - w * 0.8, y0 - h * 0.15, base.x - w, y0);
        // The lower edge sags by 6 px between the two corners, which makes the tier look like a
        // round skirt seen from slightly above.
        cairo_curve_to(cr, base.x - w * 0.4, y0 + 6 * SCALE, base.x + w * 0.4, y0 + 6 * SCALE, base.x + w,
                       y0);
        cairo_curve_to(cr, base.x + w * 0.8, y0 - h * 0.15, base.x + w * 0.4, y0 - h * 0.5, base.x, y0 - h);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(base.x - w, 0, base.x + w, 0);
        const Rgb l = shade(PINE, 1.18), d = shade(PINE, 0.68);
        cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
        cairo_pattern_add_color_stop_rgb(g, 0.4, PINE.r, PINE.g, PINE.b);
        cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        B.outline(PINE, 1.6);
        // Snow lying on the tier, heavier on the lit side.
        cairo_new_path(cr);
        // The snow starts at the tip, runs down the left to 0.7 w, comes back in uneven scallops
        // and leaves the right side at 0.45 w. It uses the same tip and width as the tier, so it
        // scales with it.
        cairo_move_to(cr, base.x, y0 - h);
        cairo_curve_to(cr, base.x - w * 0.35, y0 - h * 0.5, base.x - w * 0.55, y0 - h * 0.3, base.x - w * 0.7,
                       y0 - h * 0.12);
        cairo_curve_to(cr, base.x - w * 0.4, y0 - h * 0.28, base.x - w * 0.15, y0 - h * 0.15, base.x,
                       y0 - h * 0.35);
        cairo_curve_to(cr, base.x + w * 0.15, y0 - h * 0.2, base.x + w * 0.3, y0 - h * 0.35,
                       base.x + w * 0.45, y0 - h * 0.3);
        cairo_curve_to(cr, base.x + w * 0.3, y0 - h * 0.55, base.x + w * 0.15, y0 - h * 0.75, base.x, y0 - h);
        cairo_close_path(cr);
        B.fillOutlined(SNOW, 1.0);
    }
}

void snowPine(IsoBrush& B, int, int) {
    B.shadow(6, 6, 36, 16);
    pineTree(B, 0, 0, 1.1);
}

void snowSnowman(IsoBrush& B, int, int) {
    B.shadow(4, 4, 28, 12);
    const Rgb white = hex(0xf7fbff);
    const double x = B.cx(), g = B.cy();
    // Drawn at 0.85 about the ground point so the hat stays in the frame.
    cairo_t* cr = B.cr();
    cairo_save(cr);
    // Moving the ground point to the origin, scaling and moving back keeps that point fixed:
    // something 100 px above it ends up 85 px above it, and the feet stay on the shadow.
    cairo_translate(cr, x, g);
    cairo_scale(cr, 0.85, 0.85);
    cairo_translate(cr, -x, -g);
    // The balls go from the ground up, so each later one covers the top of the one below.
    B.ball(x, g - 22, 24, white, 1.6, 0.92);
    B.ball(x, g - 58, 17, white, 1.6);
    B.ball(x, g - 84, 12, white, 1.6);
    // Scarf, eyes, carrot, buttons, hat.
    cairo_new_path(cr);
    cairo_move_to(cr, x - 13, g - 73);
    cairo_curve_to(cr, x - 4, g - 68, x + 4, g - 68, x + 13, g - 73);
    B.setColor(hex(0xd8392f));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    B.line({x + 6, g - 71}, {x + 9, g - 56}, hex(0xd8392f), 4.5);
    for (int i = 0; i < 2; ++i) {
        circle(cr, x - 5 + i * 8, g - 88, 1.7);
        B.setColor(hex(0x28283a));
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, x - 1, g - 85);
    cairo_line_to(cr, x + 13, g - 82);
    cairo_line_to(cr, x - 1, g - 81);
    cairo_close_path(cr);
    B.fillOutlined(hex(0xf28a1e), 1.0);
    for (int i = 0; i < 3; ++i) {
        circle(cr, x - 2, g - 64 + i * 7, 2);
        B.setColor(hex(0x28283a));
        cairo_fill(cr);
    }
    // The brush draws through the same context, so the hat is scaled together with the balls
    // although its position comes from world coordinates. The brim at 92 cuts into the head, whose
    // centre is at 84 with radius 12, and the crown stands on the brim at 92 + 3 = 95.
    B.cylinder(0, 0, 92, 9, 3, hex(0x2f2f44), 1.2);
    B.cylinder(0, 0, 95, 6.5, 12, hex(0x2f2f44), 1.2);
    cairo_restore(cr);
}

void snowIgloo(IsoBrush& B, int, int) {
    B.shadow(6, 6, 44, 18);
    const Rgb ice = hex(0xeef5fc);
    const double x = B.cx(), g = B.cy();
    cairo_t* cr = B.cr();
    // Dome: a half ball squashed onto its footprint.
    cairo_new_path(cr);
    // The outline is made of two half ellipses of the same width: the front of the footprint, 20
    // px deep, from right to left, then the dome, 54 px high, back from left to right. They meet
    // at 44 px on both sides. The path outlives cairo_save and cairo_restore, so each half can
    // have its own scale and the rim is still stroked without one.
    cairo_save(cr);
    cairo_translate(cr, x, g);
    cairo_scale(cr, 44, 20);
    cairo_arc(cr, 0, 0, 1, 0, PI);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x, g);
    cairo_scale(cr, 44, 54);
    cairo_arc(cr, 0, 0, 1, PI, 2 * PI);
    cairo_restore(cr);
    cairo_close_path(cr);
    cairo_pattern_t* gr = cairo_pattern_create_radial(x - 16, g - 40, 2, x - 4, g - 24, 58);
    const Rgb l = shade(ice, 1.5), d = hex(0xa9c2de);
    cairo_pattern_add_color_stop_rgb(gr, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(gr, 0.55, ice.r, ice.g, ice.b);
    cairo_pattern_add_color_stop_rgb(gr, 1, d.r, d.g, d.b);
    cairo_set_source(cr, gr);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gr);
    B.outline(hex(0xb8cde6), 1.8);
    // Block courses.
    for (int i = 1; i <= 3; ++i) {
        // Each course is a slice through the dome. At i 2 the height is 27 and the half width 44 *
        // sqrt(1 - 0.25) = 38.1. The depth shrinks in the same ratio, so the curves stay parallel
        // to the footprint.
        const double h = 54 * i / 4.0, w = 44 * std::sqrt(1 - (i / 4.0) * (i / 4.0));
        cairo_save(cr);
        cairo_translate(cr, x, g - h);
        cairo_scale(cr, w, 20 * w / 44);
        cairo_new_path(cr);
        // Just the front half of the ring is drawn, with 0.1 rad left free at both ends so that
        // the line stops before the rim.
        cairo_arc(cr, 0, 0, 1, 0.1, PI - 0.1);
        cairo_restore(cr);
        B.setColor(hex(0x9fb8d6), 0.85);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        for (int k = 0; k < 5; ++k) {
            // The joints of odd courses are turned by 0.08 PI, about half the distance of 0.17 PI
            // between two joints, so the blocks are staggered as in a wall. With the shift the
            // last one stands at 0.91 PI, still on the front.
            const double a = PI * (0.15 + 0.17 * k + (i % 2) * 0.08);
            const double bx = x + std::cos(a) * w, by = g - h + std::sin(a) * 20 * w / 44;
            // A joint hangs down from its course by a quarter of the dome height less 1 px, so it
            // ends just above the next course.
            B.line({bx, by}, {bx, by + 54 / 4.0 - 1}, hex(0x9fb8d6), 1.0, 0.8);
        }
    }
    // Entrance tunnel on the lit side.
    const Pt e = B.p(-2, 34, 0);
    // The point e lies about 29 px left of and 13 px below the centre. The tunnel outline goes up
    // the left side, over a half circle of radius 14 and down the right side, which ends 8 px
    // higher than the left, so the foot of the arch slants like the ground.
    cairo_new_path(cr);
    cairo_move_to(cr, e.x - 14, e.y + 2);
    cairo_line_to(cr, e.x - 14, e.y - 12);
    cairo_arc(cr, e.x, e.y - 12, 14, PI, 2 * PI);
    cairo_line_to(cr, e.x + 14, e.y - 6);
    cairo_close_path(cr);
    B.fillOutlined(ice, 1.6);
    // The dark opening repeats the shape with radius 8 and a slanted foot of its own. It is drawn
    // on top and leaves about 6 px of ice as the arch.
    cairo_new_path(cr);
    cairo_move_to(cr, e.x - 8, e.y + 1);
    cairo_line_to(cr, e.x - 8, e.y - 10);
    cairo_arc(cr, e.x, e.y - 10, 8, PI, 2 * PI);
    cairo_line_to(cr, e.x + 8, e.y - 3);
    cairo_close_path(cr);
    B.fillOutlined(hex(0x3d4f72), 1.0);
}

void snowFlag(IsoBrush& B, int FRAME, int FRAMES) {
    B.shadow(4, 4, 22, 9);
    const double x = B.cx(), g = B.cy();
    cairo_t* cr = B.cr();
    // Snow mound.
    cairo_save(cr);
    cairo_translate(cr, x, g - 2);
    cairo_scale(cr, 18, 8);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    B.fillOutlined(SNOW, 1.4);
    B.line({x, g - 2}, {x, g - 116}, hex(0x55586a), 4.6);
    // The light line is moved 0.6 px to the left of the dark one, so more of the dark shows on the
    // right and the pole looks round.
    B.line({x - 0.6, g - 2}, {x - 0.6, g - 116}, hex(0xc9ccd8), 2.4);
    circle(cr, x, g - 118, 3.2);
    B.fillOutlined(hex(0xf2c23a), 1.0);
    // The pennant waves: a travelling sine along its length.
    const double t = phase(FRAME, FRAMES) * 2 * PI;
    std::vector<Pt> top, bottom;
    for (int k = 0; k <= 12; ++k) {
        const double u = k / 12.0;
        // The wave grows with u, so the cloth is fixed at the pole and swings up to 5 px at the
        // tip. As t grows the crests move away from the pole, and since t covers a full turn the
        // last frame leads back into the first.
        const double wave = std::sin(u * 5 - t) * 5 * u;
        // Half the height of the pennant: 15 px at the pole, 1 px at the tip, 58 px further out.
        const double half = 14 * (1 - u) + 1;
        top.push_back({x + 2 + u * 58, g - 110 + wave - half + u * 6});
        bottom.push_back({x + 2 + u * 58, g - 110 + wave + half + u * 6});
    }
    cairo_new_path(cr);
    for (size_t k = 0; k < top.size(); ++k)
        if (k == 0)
            cairo_move_to(cr, top[k].x, top[k].y);
        else
            cairo_line_to(cr, top[k].x, top[k].y);
    // The lower edge is walked back from the tip to the pole, so upper and lower edge form one
    // closed outline. The test decrements inside the condition because an unsigned index cannot go
    // below zero.
    for (size_t k = bottom.size(); k-- > 0;)
        cairo_line_to(cr, bottom[k].x, bottom[k].y);
    cairo_close_path(cr);
    B.fillOutlined(hex(0xe0413a), 1.4);
    // A white stripe along the middle, with the shading of the folds.
    cairo_new_path(cr);
    for (size_t k = 0; k < top.size(); ++k) {
        // The middle between the two edges follows the wave without computing it again.
        const Pt m{(top[k].x + bottom[k].x) / 2, (top[k].y + bottom[k].y) / 2};
        if (k == 0)
            cairo_move_to(cr, m.x, m.y);
        else
            cairo_line_to(cr, m.x, m.y);
    }
    B.setColor({1, 1, 1}, 0.95);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    for (int k = 1; k < 12; ++k) {
        const double u = k / 12.0;
        // The cosine of the same angle is the slope of the wave. Folds are shaded where it is 0.3
        // or more, and the steeper the cloth the darker the streak, up to an alpha of 0.25. The
        // streaks therefore travel with the wave.
        const double slope = std::cos(u * 5 - t);
        if (slope < 0.3) continue;
        B.line(top[k], bottom[k], hex(0x9e231d), 2.0, 0.25 * slope);
    }
}

// ---------------------------------------------------------------------------------------------- pack 3
const Rgb DUSK_STONE = hex(0xa898b8), LIT = hex(0xffd66b);

// A rounded square on the ground, world half-size H, as the current path.
void groundSquare(IsoBrush& B, double H, double ROUND) {
    std::vector<Pt> pts;
    for (int c = 0; c < 4; ++c) {
        // The corners are visited in order round the square, and each starts its quarter turn
        // where the last one stopped, so the points form one outline without crossings. With H 44
        // and ROUND 8 the first corner has its centre at -36, -36 and its first point at -44, -36.
        const double sx = (c == 0 || c == 3) ? -1 : 1, sy = c < 2 ? -1 : 1;
        const double start = PI * (1 + 0.5 * c);
        // Seven points per corner; the straight sides arise from joining the last point of one
        // corner to the first of the next.
        for (int k = 0; k <= 6; ++k) {
            const double a = start + PI / 2 * k / 6;
            pts.push_back({sx * (H - ROUND) + std::cos(a) * ROUND, sy * (H - ROUND) + std::sin(a) * ROUND});
        }
    }
    B.polyPath(pts);
}

void cityPlaza(IsoBrush& B, int, int) {
    groundSquare(B, 44, 8);
    B.fillOutlined(DUSK_STONE, 1.4);
    cairo_t* cr = B.cr();
    cairo_save(cr);
    // The outline is built a second time, now as a clip, so the joints between the slabs stop at
    // the rounded corners. The restore below removes the clip before the planter is drawn.
    groundSquare(B, 44, 8);
    cairo_clip(cr);
    for (int i = -3; i <= 3; ++i) {
        B.line(B.p(i * 12.5, -44), B.p(i * 12.5, 44), shade(DUSK_STONE, 0.75), 1.0);
        B.line(B.p(-44, i * 12.5), B.p(44, i * 12.5), shade(DUSK_STONE, 0.75), 1.0);
        // A light line one unit beside the dark one makes the joint look like a groove. It is
        // added in one direction alone, which is enough for the paving to catch the light.
        B.line(B.p(i * 12.5 + 1, -44), B.p(i * 12.5 + 1, 44), shade(DUSK_STONE, 1.2), 0.8, 0.6);
    }
    cairo_restore(cr);
    // A round planter in the middle.
    B.disc(0, 0, 0, 12, hex(0x8c7c9c), 1.4);
    B.disc(0, 0, 2, 9, hex(0x4f8a4a), 1.0);
}

void cityCrossing(IsoBrush& B, int, int) {
    groundSquare(B, 44, 6);
    B.fillOutlined(hex(0x4b475b), 1.2);
    for (int i = 0; i < 5; ++i) {
        // The stripes start at -36, -20, -4, 12 and 28 and are 8 deep with gaps of 8. The last
        // ends at 36, so the pattern sits in the middle of the road. They are filled without a
        // rim, as paint has no thickness.
        const double y = -36 + i * 16;
        B.polyPath({{-34, y}, {34, y}, {34, y + 8}, {-34, y + 8}});
        B.setColor(hex(0xf2eee8));
        cairo_fill(B.cr());
    }
}

void cityPark(IsoBrush& B, int, int) {
    groundSquare(B, 44, 14);
    B.fillOutlined(hex(0x8a7f98), 1.2);
    // The lawn is 5 units smaller on each side than the paving, and its corners are rounded by 11
    // instead of 14, so an even kerb stays visible.
    groundSquare(B, 39, 11);
    B.fillOutlined(hex(0x5a9a50), 1.0);
    const Pt c = B.p(12, -10);
    cluster(B, {{c.x, c.y - 8, 9}, {c.x + 9, c.y - 5, 7}, {c.x - 8, c.y - 4, 7}}, hex(0x3f7f3c), 1.4);
    Scatter s(4);
    for (int i = 0; i < 7; ++i) {
        // Negative x and positive y lie to the left on the screen, so the flowers keep away from
        // the bushes, which stand to the right at 12, -10.
        const Pt p = B.p(s.range(-30, 0), s.range(0, 30));
        flower(B, p, 1.6, i % 2 ? hex(0xffd84a) : hex(0xff8fc0));
    }
}

// A grid of COLS × ROWS windows on a box face spanning A0..A1 across and Z0..Z1 up; FACE gives the quad of
// one window, and a share LIT_SHARE of them (seeded) glow.
template <typename Face>
void windows(IsoBrush& B, double A0, double A1, double Z0, double Z1, int COLS, int ROWS, uint32_t SEED,
             double LIT_SHARE, Rgb LIT_COLOR, Rgb DARK_COLOR, Face FACE) {
    Scatter s(SEED);
    // The face is cut into equal cells, and a window leaves 22 % free on both sides, 25 % below
    // and 15 % above. On the tower a cell is 52 / 4 = 13 wide, so the first window goes from
    // -23.14 to -15.86.
    const double w = (A1 - A0) / COLS, h = (Z1 - Z0) / ROWS;
    for (int c = 0; c < COLS; ++c)
        for (int r = 0; r < ROWS; ++r) {
            // One number is drawn per window, column by column from the bottom up, so another
            // count of rows or columns changes which windows glow. As unit() stays below 1, a
            // share of 1 lights them all and a share of 0 none.
            const bool lit = s.unit() < LIT_SHARE;
            fillPoly(B,
                     FACE(A0 + c * w + w * 0.22, A0 + (c + 1) * w - w * 0.22, Z0 + r * h + h * 0.25,
                          Z0 + (r + 1) * h - h * 0.15),
                     lit ? LIT_COLOR : DARK_COLOR, 0.9);
        }
}

// Ties the window grid to the plane y = Y through faceY(). The lambda takes its surroundings by
// reference, which works because windows() calls it before it returns.
void windowsY(IsoBrush& B, double Y, double X0, double X1, double Z0, double Z1, int COLS, int ROWS,
              uint32_t SEED, double LIT_SHARE) {
    windows(B, X0, X1, Z0, Z1, COLS, ROWS, SEED, LIT_SHARE, LIT, hex(0x3a3f63),
            [&](double A0, double A1, double ZA, double ZB) { return faceY(B, Y, A0, A1, ZA, ZB); });
}

// The counterpart for the plane x = X. Lit and dark panes are both a little darker than in
// windowsY, since this side of a box lies in shade.
void windowsX(IsoBrush& B, double X, double Y0, double Y1, double Z0, double Z1, int COLS, int ROWS,
              uint32_t SEED, double LIT_SHARE) {
    windows(B, Y0, Y1, Z0, Z1, COLS, ROWS, SEED, LIT_SHARE, shade(LIT, 0.9), hex(0x2e3354),
            [&](double A0, double A1, double ZA, double ZB) { return faceX(B, X, A0, A1, ZA, ZB); });
}

void cityHouse(IsoBrush& B, int, int) {
    const Rgb brick = hex(0xc0674e);
    B.shadow(8, 8, 50, 24);
    B.box(-28, -24, 0, 56, 48, 74, brick);
    windowsY(B, 24, -28, 28, 6, 70, 3, 3, 5, 0.6);
    windowsX(B, 28, -24, 24, 6, 70, 3, 3, 9, 0.45);
    // The door comes after the windows because it overlaps one: the middle window of the lowest
    // row starts at height 11.3, and the door reaches up to 16.
    fillPoly(B, faceY(B, 24, -6, 6, 0, 16), hex(0x5a3528), 1.0);
    // The chimney stands behind the ridge, which runs along y = 0, and rises to 102 against a
    // ridge height of 100. Drawn before the roof, its lower part disappears behind the front
    // slope.
    B.box(8, -16, 74, 8, 8, 28, hex(0x8c4a3c), 1.2);
    B.roof(-28, -24, 74, 56, 48, 26, hex(0x4b4a6e), false, 3, hex(0xc0674e));
}

void cityTower(IsoBrush& B, int, int) {
    const Rgb wall = hex(0x5e6f92);
    B.shadow(10, 10, 50, 24);
    // The tower spans -26 to 26 in both directions, and the window calls use the same planes.
    // Their grid starts at height 8 to leave room for most of the lit entrance below.
    B.box(-26, -26, 0, 52, 52, 160, wall);
    windowsY(B, 26, -26, 26, 8, 154, 4, 8, 15, 0.42);
    windowsX(B, 26, -26, 26, 8, 154, 4, 8, 17, 0.3);
    fillPoly(B, faceY(B, 26, -10, 10, 0, 12), hex(0xffe9a8), 1.0);
    B.box(-16, -16, 160, 22, 22, 10, hex(0x6e7ea0), 1.2);
    // The box on the roof covers -16 to 6 in both directions, so -5, -5 is its middle and 170 its
    // top, where the aerial has to start.
    const Pt a = B.p(-5, -5, 170);
    B.line(a, {a.x, a.y - 20}, hex(0x2e3354), 2.2);
    glow(B, a.x, a.y - 21, 7, hex(0xff4040), 0.8);
    circle(B.cr(), a.x, a.y - 21, 2.2);
    B.setColor(hex(0xff5050));
    cairo_fill(B.cr());
}

void cityLamp(IsoBrush& B, int, int) {
    const Rgb iron = hex(0x3b3a52);
    const Pt base = B.p(0, 0);
    // Light pool on the ground below the lamp head.
    cairo_t* cr = B.cr();
    cairo_save(cr);
    cairo_translate(cr, base.x + 10, base.y + 2);
    // The gradient is defined on a unit circle. cairo ties a pattern to the scale in force when it
    // becomes the source, so the light pool turns into an ellipse of 80 x 36 px that fades evenly
    // in each direction.
    cairo_scale(cr, 40, 18);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.86, 0.45, 0.45);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.86, 0.45, 0);
    cairo_set_source(cr, g);
    circle(cr, 0, 0, 1);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
    B.disc(0, 0, 0, 6, iron, 1.2);
    B.line(base, {base.x, base.y - 92}, shade(iron, 0.5), 5.2);
    B.line(base, {base.x, base.y - 92}, iron, 3.2);
    cairo_new_path(cr);
    cairo_move_to(cr, base.x, base.y - 88);
    cairo_curve_to(cr, base.x, base.y - 104, base.x + 14, base.y - 104, base.x + 18, base.y - 94);
    B.setColor(iron);
    cairo_set_line_width(cr, 3.2);
    cairo_stroke(cr);
    // The glow comes before the iron shade and the bulb, so the shade stays dark against it and
    // the bulb keeps a sharp edge.
    glow(B, base.x + 18, base.y - 88, 26, hex(0xffd66b), 0.55);
    cairo_new_path(cr);
    cairo_move_to(cr, base.x + 11, base.y - 90);
    cairo_line_to(cr, base.x + 25, base.y - 90);
    cairo_line_to(cr, base.x + 21, base.y - 96);
    cairo_line_to(cr, base.x + 15, base.y - 96);
    cairo_close_path(cr);
    B.fillOutlined(iron, 1.0);
    circle(cr, base.x + 18, base.y - 88, 3.6);
    B.setColor(hex(0xfff3c4));
    cairo_fill(cr);
}

void citySign(IsoBrush& B, int FRAME, int) {
    const Rgb post = hex(0x3b3a52);
    B.shadow(4, 4, 30, 12);
    const double x = B.cx(), g = B.cy();
    // The posts are drawn first and end behind the board: at x - 20 its lower edge is about 62 px
    // up while the post reaches 70, and on the right it is about 70 against 78.
    B.line({x - 20, g + 4}, {x - 20, g - 70}, shade(post, 0.5), 5);
    B.line({x + 20, g - 4}, {x + 20, g - 78}, shade(post, 0.5), 5);
    B.line({x - 20, g + 4}, {x - 20, g - 70}, post, 3);
    B.line({x + 20, g - 4}, {x + 20, g - 78}, post, 3);
    // The board leans with the cell's x axis so it reads as standing in the world.
    std::vector<Pt> board{{x - 44, g - 116}, {x + 44, g - 132}, {x + 44, g - 74}, {x - 44, g - 58}};
    fillPoly(B, board, hex(0x25223a), 2.0);
    // Neon: a star and a wavy line; frames: on, flicker, off, on.
    const double levels[] = {1.0, 0.55, 0.12, 0.9};
    // The level follows from the frame number alone, so a frame count that is a multiple of four
    // loops evenly. FRAME must not be negative, as it would then index in front of the array.
    const double on = levels[FRAME % 4];
    const Rgb pink = hex(0xff4fa8), cyan = hex(0x46e6ff);
    cairo_t* cr = B.cr();
    // One path is stroked three times, from a wide faint halo to a thin bright core. The first two
    // strokes keep the path and the last one uses it up. LEVEL mixes body and core between a dark
    // and a bright shade, so a tube that is nearly off stays visible as glass.
    auto tube = [&](const std::vector<Pt>& PTS, Rgb C, double LEVEL, bool CLOSE) {
        screenPath(cr, PTS, CLOSE);
        B.setColor(C, 0.25 * LEVEL);
        cairo_set_line_width(cr, 9);
        cairo_stroke_preserve(cr);
        B.setColor(mix(shade(C, 0.35), C, LEVEL));
        cairo_set_line_width(cr, 3);
        cairo_stroke_preserve(cr);
        B.setColor(mix(shade(C, 0.45), shade(C, 1.6), LEVEL));
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    };
    std::vector<Pt> star;
    const double sx = x - 22, sy = g - 92;
    for (int k = 0; k < 10; ++k) {
        // Points alternate between radius 16 and 7 every 36 degrees, beginning with an outer point
        // straight up, which gives a star with five tips.
        const double a = -PI / 2 + PI * k / 5, r = k % 2 ? 7 : 16;
        star.push_back({sx + std::cos(a) * r, sy + std::sin(a) * r - k * 0.0});
    }
    tube(star, pink, on, true);
    std::vector<Pt> wave;
    for (int k = 0; k <= 12; ++k) {
        const double u = k / 12.0;
        // One and a half waves over 40 px, rising 8 px on the way to go with the slant of the
        // board; the line under it rises by the same amount.
        wave.push_back({x - 2 + u * 40, g - 96 - u * 8 + std::sin(u * 2 * PI * 1.5) * 6});
    }
    // In the flicker frame the cyan tubes stay at full level while the star drops to 0.55, so the
    // two colours do not blink in step.
    tube(wave, cyan, FRAME % 4 == 1 ? 1.0 : on, false);
    std::vector<Pt> under{{x - 2, g - 80}, {x + 38, g - 88}};
    tube(under, cyan, FRAME % 4 == 1 ? 1.0 : on, false);
}

// ---------------------------------------------------------------------------------------------- pack 4
const Rgb BEACH = hex(0xf1d99c), SEA = hex(0x38a6da), WOOD = hex(0xb07a45);

void beachSand(IsoBrush& B, int, int) {
    patch(B, 0, 0, 40, 81, hex(0xf6e3b0), 0.95, 0.2, 0);
    Scatter s(6);
    for (int i = 0; i < 6; ++i) {
        const Pt p = B.p(s.range(-28, 28), s.range(-28, 28));
        // The first and the fourth item are shells, half circles closed by a flat base. The others
        // are pebbles, circles squashed to 0.6 whose scale is taken back before the rim is drawn.
        if (i % 3 == 0) {
            // A shell.
            cairo_new_path(B.cr());
            cairo_arc(B.cr(), p.x, p.y, 3.4, PI, 2 * PI);
            cairo_close_path(B.cr());
            B.fillOutlined(hex(0xffb4a0), 0.9);
        } else {
            cairo_save(B.cr());
            cairo_translate(B.cr(), p.x, p.y);
            cairo_scale(B.cr(), 1, 0.6);
            circle(B.cr(), 0, 0, 2.4);
            cairo_restore(B.cr());
            B.fillOutlined(hex(0xd2b27a), 0.8);
        }
    }
}

void beachWater(IsoBrush& B, int, int) {
    // The pale patch is 6 units larger than the water drawn over it and remains as a line of foam.
    // The two use different seeds, so the foam is wider in some places than in others.
    patch(B, 0, 0, 44, 91, hex(0xe9f6fb), 0.85, 0.14, 0);
    water(B, 0, 0, 38, 92, SEA);
}

void beachPier(IsoBrush& B, int, int) {
    // Posts under the deck edge, then the planks.
    for (int i = 0; i < 2; ++i) {
        // The posts stand at both ends of the two front edges of the deck and go 10 px below
        // ground level. They come first so that the planks overlap them.
        B.box(-44 + i * 80, 38, -10, 8, 8, 14, shade(WOOD, 0.8), 1.0);
        B.box(38, -44 + i * 80, -10, 8, 8, 14, shade(WOOD, 0.8), 1.0);
    }
    for (int k = 0; k < 8; ++k) {
        // Planks are 10 deep at a distance of 11, which leaves a gap of one unit. They are drawn
        // from the back to the front, so each one covers the hidden side of the one behind it.
        const double y = -44 + k * 11;
        B.box(-44, y, 0, 88, 10, 3, k % 2 ? WOOD : shade(WOOD, 1.08), 1.0);
    }
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 2; ++j) {
            // Plank k reaches from -44 + 11 k to -34 + 11 k, so -39 + 11 k is its middle. The
            // height 3 is the top of the plank.
            const Pt n = B.p(-36 + j * 72, -39 + k * 11, 3);
            circle(B.cr(), n.x, n.y, 0.9);
            B.setColor(hex(0x5a3a22));
            cairo_fill(B.cr());
        }
}

void palmTree(IsoBrush& B, double X, double Y, double SCALE, int SEED) {
    const Pt b = B.p(X, Y);
    const Rgb trunkC = hex(0xa77b4c), frond = hex(0x3fa83a);
    // A gently curved trunk of rings.
    std::vector<Pt> pts;
    for (int i = 0; i <= 10; ++i) {
        const double u = i / 10.0;
        // The trunk bends to the right by 16 * sin(1.3 u): at the top, 140 px up, it is 15.4 px
        // off its foot. Both values scale with SCALE.
        pts.push_back({b.x + std::sin(u * 1.3) * 16 * SCALE, b.y - u * 140 * SCALE});
    }
    // The same points are drawn twice, 3 px wider in the dark shade and then in the bark colour,
    // which outlines the whole curve. At the top the difference is 2.5 px.
    taper(B, pts, 13 * SCALE, 9 * SCALE, shade(trunkC, 0.5));
    taper(B, pts, 10 * SCALE, 6.5 * SCALE, trunkC);
    for (size_t i = 1; i < pts.size(); ++i)
        B.line({pts[i].x - 4 * SCALE, pts[i].y + 1}, {pts[i].x + 4 * SCALE, pts[i].y - 1}, shade(trunkC, 0.6),
               1.2);
    // The fronds and nuts hang on the last trunk point, so they follow when the bend or the height
    // changes.
    const Pt top = pts.back();
    Scatter s(static_cast<uint32_t>(SEED));
    cairo_t* cr = B.cr();
    // Fronds reach out in world directions and droop; the ones pointing away are drawn first and darker.
    struct Frond {
        // The world direction of a frond, and how far that direction points down the screen. A
        // negative depth means the frond points away from the viewer.
        double a, depth;
    };
    std::vector<Frond> fronds;
    for (int k = 0; k < 8; ++k) {
        const double a = 2 * PI * k / 8 + s.range(-0.15, 0.15);
        fronds.push_back({a, std::cos(a) + std::sin(a)});
    }
    // Ascending depth puts the fronds at the back first, so those at the front cover them.
    std::sort(fronds.begin(), fronds.end(), [](const Frond& A, const Frond& F) { return A.depth < F.depth; });
    for (const Frond& f : fronds) {
        const double len = 50 * SCALE;
        // The same projection as for ground points, 0.8 px across and 0.4 px down per unit,
        // applied to a direction without a height. Fronds pointing sideways thus look longer than
        // those pointing to the viewer.
        const double dx = 0.8 * (std::cos(f.a) - std::sin(f.a)) * len;
        const double dy = 0.4 * (std::cos(f.a) + std::sin(f.a)) * len;
        // The tip hangs 22 px below its straight course while the middle is raised by 10, and the
        // curve between them gives the droop.
        const Pt tip{top.x + dx, top.y + dy + 22 * SCALE};
        const Pt mid{top.x + dx * 0.6, top.y + dy * 0.6 - 10 * SCALE};
        // The lower limit of 1 keeps the division for the side direction below from blowing up
        // when a frond is very short.
        const double l = std::max(1.0, std::hypot(dx, dy));
        // A vector at right angles to the frond, 15 px long before SCALE, spreads the leaf to both
        // sides of its middle. It is reduced to 0.3 near the tip, so the leaf ends in a point.
        const double nx = -dy / l * 15 * SCALE, ny = dx / l * 15 * SCALE + 5 * SCALE;
        cairo_new_path(cr);
        cairo_move_to(cr, top.x, top.y);
        cairo_curve_to(cr, mid.x + nx, mid.y + ny - 3, tip.x + nx * 0.3, tip.y, tip.x, tip.y);
        cairo_curve_to(cr, tip.x - nx * 0.3, tip.y, mid.x - nx, mid.y - ny - 3, top.x, top.y);
        cairo_close_path(cr);
        B.fillOutlined(f.depth < 0 ? shade(frond, 0.78) : frond, 1.4);
        cairo_new_path(cr);
        cairo_move_to(cr, top.x, top.y);
        cairo_curve_to(cr, mid.x, mid.y - 3, tip.x, tip.y, tip.x, tip.y);
        B.setColor(shade(frond, 0.6), 0.8);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    for (int k = 0; k < 3; ++k) {
        circle(cr, top.x - 4 + k * 4, top.y + 6 + (k % 2) * 2, 3.8 * SCALE);
        B.fillOutlined(hex(0x7a5230), 1.0);
    }
}

void beachPalm(IsoBrush& B, int, int) {
    B.shadow(18, 6, 40, 15);
    palmTree(B, 0, 0, 1.0, 3);
}

void beachHut(IsoBrush& B, int, int) {
    B.shadow(8, 8, 44, 20);
    const Rgb wall = hex(0xf7f3ea), stripe = hex(0x3a8fd6);
    B.box(-24, -20, 0, 48, 40, 50, wall);
    for (int i = 0; i < 4; ++i) {
        // The wall is divided into four fields of 12, each with a stripe of 6 and a margin of 3:
        // the first goes from -21 to -15. The other face has fields of 10 with stripes of 5 in a
        // darker blue. The door follows later and covers the stripes behind it.
        fillPoly(B, faceY(B, 20, -24 + i * 12 + 3, -24 + i * 12 + 9, 0, 50), stripe);
        fillPoly(B, faceX(B, 24, -20 + i * 10 + 2.5, -20 + i * 10 + 7.5, 0, 50), shade(stripe, 0.72));
    }
    fillPoly(B, faceY(B, 20, -8, 8, 0, 30), hex(0xf0b23a), 1.2);
    // The ridge runs along x here, and the gable end takes the white of the wall so that it reads
    // as part of it.
    B.roof(-24, -20, 50, 48, 40, 22, hex(0xe05a4a), false, 4, hex(0xf7f3ea));
    // Little steps.
    B.box(-10, 20, 0, 20, 6, 3, WOOD, 1.0);
}

void beachBoat(IsoBrush& B, int, int) {
    const double x = B.cx(), g = B.cy();
    cairo_t* cr = B.cr();
    // Ripples round the hull (the whole picture bobs together).
    cairo_save(cr);
    cairo_translate(cr, x, g);
    cairo_scale(cr, 56, 22);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    B.setColor(hex(0x2b86c0), 0.5);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, x, g);
    cairo_scale(cr, 52, 19);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    B.setColor({1, 1, 1}, 0.7);
    cairo_set_line_width(cr, 0.08);
    cairo_stroke(cr);
    // Hull along the cell's x axis: bow towards +x.
    const Rgb hull = hex(0xf6f6f2), band = hex(0x2f6fc0);
    auto at = [&](double U, double V, double Z) { return B.p(U, V, Z); };
    // The deck outline runs from the stern along the far side to the bow and back along the near
    // side. The bow at 44, 0 lies 2 px higher than the rest, which gives the boat its raised nose.
    std::vector<Pt> deck{at(-38, -12, 18), at(18, -13, 18), at(44, 0, 20), at(18, 13, 18), at(-38, 12, 18)};
    // The near side follows the deck edge to the bow and returns along the waterline, which is
    // shorter and closer to the middle, so the hull narrows downwards. The upper points have to
    // match the deck, or a gap opens between the two.
    std::vector<Pt> side{at(-38, 12, 18), at(18, 13, 18), at(44, 0, 20),
                         at(40, 0, 2),    at(16, 10, 0),  at(-34, 9, 0)};
    fillPoly(B, side, hull, 1.6);
    std::vector<Pt> bandPts{at(-37, 11.6, 12), at(17, 12.4, 12), at(42, 0, 14),
                            at(43, 0, 17),     at(18, 13, 15),   at(-38, 12, 15)};
    // The band lies on the hull side and is filled without a rim. The deck comes after it and
    // covers its upper edge where the two meet.
    fillPoly(B, bandPts, band);
    fillPoly(B, deck, hex(0xd9b27c), 1.6);
    // Cabin and mast.
    B.box(-24, -8, 18, 22, 16, 16, hull, 1.4);
    fillPoly(B, faceY(B, 8, -20, -6, 24, 31), hex(0x4a6fa0), 0.9);
    fillPoly(B, faceX(B, -2, -5, 5, 24, 31), hex(0x3c5b86), 0.9);
    const Pt m = at(8, 0, 20);
    B.line(m, {m.x, m.y - 48}, hex(0x6b4a2c), 2.6);
    std::vector<Pt> flag{{m.x, m.y - 48}, {m.x + 12, m.y - 44}, {m.x, m.y - 40}};
    fillPoly(B, flag, hex(0xe0413a), 1.0);
}

void beachLighthouse(IsoBrush& B, int FRAME, int FRAMES) {
    B.shadow(8, 8, 40, 18);
    const Rgb red = hex(0xd83a32), white = hex(0xf6f2ea);
    // Rock base, striped tower.
    const Pt b = B.p(0, 0);
    cluster(B, {{b.x - 14, b.y - 6, 14}, {b.x + 12, b.y - 4, 12}, {b.x, b.y + 2, 13}}, hex(0x8a8f9a), 1.6);
    for (int i = 0; i < 5; ++i) {
        // Each section narrows by 2.4 and the next one starts with the radius the last one ended
        // with: 22, 19.6, 17.2, 14.8, 12.4 and 10. Five sections of 30 from height 8 end at 158,
        // where the gallery begins.
        const double z0 = 8 + i * 30, r0 = 22 - i * 2.4, r1 = 22 - (i + 1) * 2.4;
        B.cone(0, 0, z0, r0, 30, i % 2 ? white : red, r1, 1.4);
    }
    B.cylinder(0, 0, 158, 14, 4, hex(0x3a3f4c), 1.2);
    // Lamp room: glass with the lamp.
    const double t = phase(FRAME, FRAMES) * 2 * PI;
    const Pt lamp = B.p(0, 0, 172);
    // The glass starts on top of the gallery at 158 + 4 = 162 and ends at 180 under the roof. The
    // lamp height of 172 lies inside it, so beam and glow seem to come out of the glass.
    B.cylinder(0, 0, 162, 9, 18, hex(0xfff2b0), 1.2);
    B.cone(0, 0, 180, 12, 14, red, 0, 1.4);
    // Beam: a light wedge turning about the lamp; it is brightest when it swings towards the viewer.
    const double dx = std::cos(t), dy = std::sin(t);
    // The sum of both parts is largest when the beam points at the viewer, halfway between the x
    // and the y direction. Divided by the root of two it runs from -1 to 1, and the line brings it
    // to 0..1.
    const double facing = 0.5 + 0.5 * (dx + dy) / 1.41421356237;
    cairo_t* cr = B.cr();
    const double len = 62;
    // The far end of the beam lies 62 units out with 20 to either side, measured in world units at
    // lamp height. The projection then shortens and widens the wedge by itself as it turns.
    const Pt tip1 = B.p(dx * len - dy * 20, dy * len + dx * 20, 172);
    const Pt tip2 = B.p(dx * len + dy * 20, dy * len - dx * 20, 172);
    const Pt far{(tip1.x + tip2.x) / 2, (tip1.y + tip2.y) / 2};
    // The gradient goes from the lamp to the middle of the far end and reaches alpha 0 there, so
    // the beam dissolves instead of stopping at an edge.
    cairo_pattern_t* g = cairo_pattern_create_linear(lamp.x, lamp.y, far.x, far.y);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.97, 0.75, 0.95);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 0.97, 0.75, 0.5);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.97, 0.75, 0);
    cairo_new_path(cr);
    cairo_move_to(cr, lamp.x, lamp.y - 4);
    cairo_line_to(cr, tip1.x, tip1.y - 10);
    cairo_line_to(cr, tip2.x, tip2.y + 10);
    cairo_line_to(cr, lamp.x, lamp.y + 4);
    cairo_close_path(cr);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The glow grows from 12 to 22 px and from 0.5 to 0.95 alpha as the beam turns towards the
    // viewer. It is drawn over the wedge and hides its blunt start.
    glow(B, lamp.x, lamp.y, 12 + 10 * facing, hex(0xfff0a0), 0.5 + 0.45 * facing);
}

// ---------------------------------------------------------------------------------------------- pack 5
const Rgb ASH = hex(0x5c5256), BASALT = hex(0x55505e), LAVA = hex(0xff6a1f), LAVA_HOT = hex(0xffd23f);

void volcanoAsh(IsoBrush& B, int, int) {
    patch(B, 0, 0, 40, 101, hex(0x6e6468), 0.7, 0.22, 0);
    Scatter s(10);
    for (int i = 0; i < 26; ++i) {
        // Distances are drawn evenly, so the cinders are densest in the middle. One in four is
        // pale, the others dark.
        const double a = s.range(0, 2 * PI), d = s.range(0, 34);
        const Pt p = B.p(std::cos(a) * d, std::sin(a) * d);
        circle(B.cr(), p.x, p.y, s.range(0.8, 2.0));
        B.setColor(i % 4 ? hex(0x3f373b) : hex(0xa59a9c), 0.9);
        cairo_fill(B.cr());
    }
}

void volcanoLava(IsoBrush& B, int FRAME, int FRAMES) {
    const double t = phase(FRAME, FRAMES);
    // The pulse is 1 at the start of the loop, 0 halfway and back at 1 at the end, so colour and
    // glow swell without a jump.
    const double pulse = 0.5 + 0.5 * std::cos(t * 2 * PI);
    patch(B, 0, 0, 42, 111, hex(0x2e2628), 1.0, 0.16, 1.4);
    // The lava surface uses the patch outline with a gradient of its own, since patch() shades for
    // light falling on the ground and the lava has to look bright from within. The dark patch of
    // radius 42 before it stays visible as the shore.
    B.patchPath(0, 0, 33, 112, 0.2);
    const Pt c = B.p(0, 0);
    cairo_t* cr = B.cr();
    cairo_pattern_t* g = cairo_pattern_create_radial(c.x - 6, c.y - 3, 2, c.x, c.y, 40);
    const Rgb hot = mix(LAVA, LAVA_HOT, 0.6 + 0.4 * pulse);
    cairo_pattern_add_color_stop_rgb(g, 0, hot.r, hot.g, hot.b);
    cairo_pattern_add_color_stop_rgb(g, 1, hex(0xd8401a).r, hex(0xd8401a).g, hex(0xd8401a).b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    B.setColor(hex(0x8a2a12));
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    // Crust plates drifting, and bubbles that swell and pop across the loop.
    for (int i = 0; i < 3; ++i) {
        // The plates sway 1.5 units to either side and are back in place when the loop ends. Each
        // has a fixed seed, so its outline stays the same while it moves; the sizes are 6, 5 and
        // 4.
        B.patchPath(-18 + i * 16 + std::sin(t * 2 * PI + i) * 1.5, -8 + i * 9, 6 - i, 113 + i, 0.3);
        B.setColor(hex(0x3a2a26), 0.9);
        cairo_fill(cr);
    }
    for (int i = 0; i < 3; ++i) {
        // The bubbles run through the same cycle a third of a loop apart. At t 0.5 the last one
        // has 0.5 + 0.667, which wraps to 0.167. At the wrap the radius falls from nearly 5.5 back
        // to 1, and that is the pop.
        const double u = std::fmod(t + i / 3.0, 1.0);
        const Pt p = B.p(-10 + i * 12, 10 - i * 8);
        const double r = 1 + u * 4.5;
        circle(cr, p.x, p.y, r);
        B.setColor(LAVA_HOT, 1 - u * 0.6);
        cairo_fill_preserve(cr);
        B.setColor(hex(0xc8401a), 1 - u * 0.5);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    glow(B, c.x, c.y, 34, hex(0xffa030), 0.18 + 0.14 * pulse);
}

void volcanoRocks(IsoBrush& B, int, int) {
    Scatter s(20);
    for (int i = 0; i < 11; ++i) {
        const double x = s.range(-32, 32), y = s.range(-32, 32);
        // Rocks outside the circle of 34 are skipped before their size and corners are drawn, so
        // changing the limit alters the rocks after them as well.
        if (x * x + y * y > 34 * 34) continue;
        const Pt p = B.p(x, y);
        const double r = s.range(4, 9);
        std::vector<Pt> rock;
        for (int k = 0; k < 6; ++k) {
            const double a = 2 * PI * k / 6 + s.range(-0.25, 0.25);
            // The corners are computed in screen pixels, flattened to 0.62 and lifted by 0.3 r, so
            // the rock stands on its ground point instead of being centred on it. That is why they
            // go to fillPoly() and not through polyPath().
            rock.push_back({p.x + std::cos(a) * r, p.y + std::sin(a) * r * 0.62 - r * 0.3});
        }
        fillPoly(B, rock, i % 3 ? BASALT : hex(0x6a6474), 1.2);
        B.line({p.x - r * 0.5, p.y - r * 0.6}, {p.x + r * 0.1, p.y - r * 0.8}, hex(0x7b7586), 1.0, 0.8);
    }
}

void volcanoCone(IsoBrush& B, int, int) {
    B.shadow(10, 10, 56, 24);
    const Rgb rock = hex(0x4a3a3c);
    B.cone(0, 0, 0, 54, 112, rock, 15, 1.8);
    // Glowing crater and lava streaks down the front.
    const Pt top = B.p(0, 0, 112);
    cairo_t* cr = B.cr();
    cairo_save(cr);
    cairo_translate(cr, top.x, top.y);
    // The scale gives the ellipse of the cone's upper end, radius 15. The circle of 0.8 inside it
    // leaves a ring of rock as the lip of the crater.
    cairo_scale(cr, 15 * 1.13, 15 * 0.565);
    circle(cr, 0, 0, 0.8);
    cairo_restore(cr);
    B.setColor(LAVA_HOT);
    cairo_fill(cr);
    const Pt base = B.p(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        const double off = -8 + i * 8;
        std::vector<Pt> pts;
        for (int k = 0; k <= 8; ++k) {
            const double u = k / 8.0;
            // The streams start 4 px apart near the crater and spread on the way down: the outer
            // ones move from 4 to about 15 px off the centre, with a sine of 3 px on top. They
            // also differ in length: with a cone of 112 px they run 61, 75 and 86 px.
            pts.push_back({top.x + off * (0.5 + u * 1.4) + std::sin(u * 7 + i) * 3,
                           top.y + 4 + (base.y - top.y - 10 - i * 8) * u * (0.6 + 0.2 * i)});
        }
        // The broad dark red stroke goes first and the thin bright one follows on the same points,
        // so each stream has a hot core and cooler edges.
        taper(B, pts, 4.5, 1.5, hex(0xd8401a));
        taper(B, pts, 2.4, 0.6, LAVA_HOT);
    }
    glow(B, top.x, top.y - 2, 26, hex(0xff8a30), 0.5);
    // A lazy smoke plume.
    cluster(B, {{top.x + 6, top.y - 24, 9}, {top.x + 14, top.y - 34, 8}, {top.x + 24, top.y - 40, 7}},
            hex(0x8a8088), 1.2, 0.85);
}

void volcanoBoulder(IsoBrush& B, int, int) {
    B.shadow(6, 6, 34, 14);
    rockPile(B, BASALT, 5, 32);
    const Pt c = B.p(0, 0);
    // The two strokes meet at -2, -24 from the centre and form one bent crack over the rock, in
    // the colour of lava.
    B.line({c.x - 12, c.y - 16}, {c.x - 2, c.y - 24}, LAVA, 1.6, 0.9);
    B.line({c.x - 2, c.y - 24}, {c.x + 6, c.y - 18}, LAVA, 1.4, 0.9);
}

void volcanoDeadTree(IsoBrush& B, int, int) {
    B.shadow(6, 6, 24, 10);
    // Lighter than the dark ground it stands on, with a near-black rim.
    const Rgb coal = hex(0x54464a);
    const Pt b = B.p(0, 0);
    // Draws a limb twice, first 2.2 px wider in near black and then in the bark colour, so the rim
    // is 1.1 px on each side. Each limb is finished before the next begins, so a later one lies
    // over the joint with an earlier one.
    auto branch = [&](std::vector<Pt> PTS, double W0, double W1) {
        taper(B, PTS, W0 + 2.2, W1 + 2.2, hex(0x120e10));
        taper(B, PTS, W0, W1, coal);
    };
    branch({{b.x, b.y}, {b.x + 2, b.y - 40}, {b.x - 2, b.y - 80}, {b.x + 3, b.y - 118}}, 10, 3);
    branch({{b.x, b.y - 58}, {b.x - 18, b.y - 84}, {b.x - 34, b.y - 96}}, 5, 1.5);
    branch({{b.x + 1, b.y - 74}, {b.x + 20, b.y - 96}, {b.x + 30, b.y - 122}}, 4.5, 1.4);
    // The two twigs begin at the bends of the side branches, -18, -84 and 20, -96. If a bend
    // moves, the start of its twig has to move with it.
    branch({{b.x - 18, b.y - 84}, {b.x - 18, b.y - 108}}, 2.4, 1);
    branch({{b.x + 20, b.y - 96}, {b.x + 38, b.y - 100}}, 2.4, 1);
    // Embers in the bark.
    const double embers[][2] = {{-1, -30}, {2, -66}, {-14, -80}};
    for (const auto& e : embers) {
        // The embers are offsets in pixels from the foot of the tree, placed on the trunk and the
        // left branch.
        glow(B, b.x + e[0], b.y + e[1], 6, LAVA, 0.7);
        circle(B.cr(), b.x + e[0], b.y + e[1], 1.4);
        B.setColor(LAVA_HOT);
        cairo_fill(B.cr());
    }
}

void volcanoSmoke(IsoBrush& B, int FRAME, int FRAMES) {
    const double t = phase(FRAME, FRAMES);
    const Pt b = B.p(0, 0);
    // Vent: a ring of dark rock with a glowing throat.
    cluster(B,
            {{b.x - 16, b.y - 4, 9},
             {b.x + 16, b.y - 4, 9},
             {b.x, b.y + 4, 9},
             {b.x - 8, b.y - 10, 7},
             {b.x + 8, b.y - 10, 7}},
            BASALT, 1.6);
    cairo_t* cr = B.cr();
    cairo_save(cr);
    // The throat is an ellipse of 18 x 8 px over the middle of the rocks. The puffs are drawn
    // after it and so rise in front of the vent.
    cairo_translate(cr, b.x, b.y - 4);
    cairo_scale(cr, 9, 4);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    B.setColor(LAVA);
    cairo_fill(cr);
    // Puffs rise, swell and fade; three of them a third of a loop apart.
    for (int i = 2; i >= 0; --i) {
        // At t 0 the three puffs are at 0, a third and two thirds of their way. Counting i
        // downwards draws that set with the highest puff first, so the fresh one lies in front.
        const double u = std::fmod(t + i / 3.0, 1.0);
        // A puff climbs 120 px from 14 px above the vent while its radius grows from 8 to 24.
        const double y = b.y - 14 - u * 120, r = 8 + u * 16;
        const double x = b.x + std::sin(u * 3 + 0.5) * 8 + u * 8;
        // The three balls of a puff go through one cluster, so the alpha, falling from 0.9 to
        // 0.35, fades them as a single cloud and no overlaps show.
        cluster(B, {{x, y, r}, {x + r * 0.6, y + r * 0.2, r * 0.7}, {x - r * 0.6, y + r * 0.25, r * 0.65}},
                mix(hex(0x9a9098), hex(0x6a6068), u), 1.2, 0.9 - u * 0.55);
    }
}

// ---------------------------------------------------------------------------------------------- pack 6
const Rgb STEEL = hex(0x8e96a2), CRANE = hex(0xf2b51d), HAZARD = hex(0xff7a1a);

void docksGravel(IsoBrush& B, int, int) {
    patch(B, 0, 0, 40, 121, hex(0xb0a590), 0.95, 0.2, 0);
    Scatter s(30);
    for (int i = 0; i < 40; ++i) {
        // The square root spreads the stones evenly over the area: half of them lie beyond
        // sqrt(0.5) * 34 = 24 units. Without it they would pile up in the middle.
        const double a = s.range(0, 2 * PI), d = std::sqrt(s.unit()) * 34;
        const Pt p = B.p(std::cos(a) * d, std::sin(a) * d);
        cairo_save(B.cr());
        cairo_translate(B.cr(), p.x, p.y);
        cairo_scale(B.cr(), 1, 0.65);
        // The stone is flattened to 0.65 while the path is built. The restore comes before the
        // fill so that the rim has the same width all round.
        circle(B.cr(), 0, 0, s.range(1.2, 2.6));
        cairo_restore(B.cr());
        B.fillOutlined(i % 3 ? hex(0x8f8573) : hex(0xcfc6b2), 0.7);
    }
}

void docksPuddle(IsoBrush& B, int, int) {
    patch(B, 0, 0, 36, 131, hex(0x3c4150), 0.95, 0.24, 1.3);
    cairo_t* cr = B.cr();
    const Rgb sheen[] = {hex(0xc06adf), hex(0x4fc1e0), hex(0x9fe07a), hex(0xf0c75a)};
    const Pt c = B.p(0, 0);
    for (int i = 0; i < 4; ++i) {
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, c.x - 4, c.y);
        cairo_scale(cr, 1, 0.5);
        // Four bands with radii 10, 13.5, 17 and 20.5 run from the left over the top to the upper
        // right. The strokes are 2.2 px wide at most 3.5 apart, so the puddle shows between the
        // colours.
        cairo_arc(cr, 0, 0, 10 + i * 3.5, PI * 1.05, PI * 1.75);
        cairo_restore(cr);
        B.setColor(sheen[i], 0.6);
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
    }
    B.line({c.x + 8, c.y + 6}, {c.x + 22, c.y + 2}, {1, 1, 1}, 1.4, 0.5);
}

void docksPlates(IsoBrush& B, int, int) {
    auto plate = [&](double X, double Y, double S, Rgb C) {
        B.box(X, Y, 0, S, S, 2.5, C, 1.2);
        const double in = 4;
        for (int k = 0; k < 4; ++k) {
            // The lowest bit of k picks the left or right bolt, and k below 2 the back row. The
            // bolts sit 4 units in from the edges at height 2.5, the top of the plate.
            const double px = k % 2 ? X + S - in : X + in, py = k < 2 ? Y + in : Y + S - in;
            const Pt r = B.p(px, py, 2.5);
            circle(B.cr(), r.x, r.y, 1.4);
            B.fillOutlined(shade(C, 1.2), 0.8);
        }
        // Tread pattern.
        for (int i = 1; i < 5; ++i)
            for (int j = 1; j < 5; ++j) {
                // The marks divide the plate in fifths, so they keep the same distance from the
                // edges for each size S. The parity of i + j turns every second mark the other
                // way.
                const Pt d = B.p(X + S * i / 5.0, Y + S * j / 5.0, 2.5);
                B.line({d.x - 2, d.y + ((i + j) % 2 ? 1 : -1)}, {d.x + 2, d.y - ((i + j) % 2 ? 1 : -1)},
                       shade(C, 0.7), 1.0);
            }
    };
    // The plates share the area x -4..6, y -6..8. The second is drawn later, so it looks as if it
    // were lying on the corner of the first.
    plate(-42, -40, 48, STEEL);
    plate(-4, -6, 46, shade(STEEL, 1.06));
}

// Lattice truss between two screen points (crane masts and jibs).
void truss(IsoBrush& B, Pt A0, Pt A1, Pt B0, Pt B1, int N, Rgb C) {
    // The rails are drawn dark and wide, then the bracing, then the rails again in full colour.
    // The last pass hides the ends of the braces, which would otherwise cut across the rails.
    B.line(A0, A1, shade(C, 0.5), 3.2);
    B.line(B0, B1, shade(C, 0.5), 3.2);
    auto at = [](Pt P, Pt Q, double T) { return Pt{P.x + (Q.x - P.x) * T, P.y + (Q.y - P.y) * T}; };
    for (int i = 0; i < N; ++i) {
        // Each of the N bays has a diagonal from the A rail at its start to the B rail at its end,
        // and a rung that closes it. The rails may taper, as the points are taken as shares of
        // each rail.
        const double t0 = static_cast<double>(i) / N, t1 = static_cast<double>(i + 1) / N;
        B.line(at(A0, A1, t0), at(B0, B1, t1), shade(C, 0.75), 1.3);
        B.line(at(A0, A1, t1), at(B0, B1, t1), shade(C, 0.75), 1.1);
    }
    B.line(A0, A1, C, 1.8);
    B.line(B0, B1, C, 1.8);
}

void docksTowerCrane(IsoBrush& B, int FRAME, int FRAMES) {
    B.shadow(8, 8, 36, 16);
    const double H = 150;
    // Concrete footing and the lattice mast.
    B.box(-14, -14, 0, 28, 28, 8, hex(0xa8a8a0), 1.4);
    // Half the width of the mast. The two trusses cover its two visible sides and share the edge
    // at m, m; the second is darker because it lies on the shaded side.
    const double m = 6;
    truss(B, B.p(-m, m, 8), B.p(-m, m, H), B.p(m, m, 8), B.p(m, m, H), 12, CRANE);
    truss(B, B.p(m, m, 8), B.p(m, m, H), B.p(m, -m, 8), B.p(m, -m, H), 12, shade(CRANE, 0.8));
    // The jib slews back and forth about the mast.
    const double a = -PI / 4 + 0.45 * std::sin(phase(FRAME, FRAMES) * 2 * PI);
    const double ux = std::cos(a), uy = std::sin(a);
    // Gives a point on the jib line from its distance to the mast and its height. Negative
    // distances lie on the counterweight side, so both arms turn together.
    auto along = [&](double D, double Z) { return B.p(ux * D, uy * D, Z); };
    // Cab and slewing ring.
    B.box(-8, -8, H, 16, 16, 8, hex(0xe0e0da), 1.2);
    // Counter jib with its weights.
    const Pt cw0 = along(-34, H + 10);
    B.line(along(0, H + 10), cw0, shade(CRANE, 0.5), 4.2);
    B.line(along(0, H + 10), cw0, CRANE, 2.6);
    // The box takes its corner, not its middle, so 6 is subtracted for the width of 12 and the
    // weight stays centred on the end of the counter jib. The trolley further down does the same
    // with 3 for 6.
    B.box(ux * -34 - 6, uy * -34 - 6, H + 2, 12, 12, 12, hex(0x9a9a94), 1.2);
    // Apex and ties.
    const Pt apex = B.p(0, 0, H + 36);
    B.line(B.p(0, 0, H + 8), apex, shade(CRANE, 0.5), 3.6);
    B.line(B.p(0, 0, H + 8), apex, CRANE, 2.0);
    // The ties end on the upper side of the two arms and follow them as they turn, while the apex
    // stays above the mast.
    B.line(apex, along(58, H + 14), hex(0x4a4a50), 1.0);
    B.line(apex, along(-32, H + 16), hex(0x4a4a50), 1.0);
    // Jib truss.
    truss(B, along(0, H + 8), along(64, H + 8), along(0, H + 16), along(62, H + 14), 8, CRANE);
    // Trolley, cable and hook.
    const Pt tr = along(44, H + 8);
    B.box(ux * 44 - 3, uy * 44 - 3, H + 4, 6, 6, 4, hex(0x4a4a50), 1.0);
    // The cable hangs straight down the screen by 60 px whatever the angle of the jib, and the
    // hook is an open arc just below its end.
    B.line(tr, {tr.x, tr.y + 60}, hex(0x3a3a40), 1.2);
    cairo_t* cr = B.cr();
    cairo_new_path(cr);
    cairo_arc(cr, tr.x + 2.5, tr.y + 64, 3.5, -0.5, PI);
    B.setColor(hex(0x3a3a40));
    cairo_set_line_width(cr, 2.0);
    cairo_stroke(cr);
    circle(cr, B.p(0, 0, H + 36).x, B.p(0, 0, H + 36).y, 2.4);
    B.setColor(hex(0xff3a2a));
    cairo_fill(cr);
}

void docksBeacon(IsoBrush& B, int FRAME, int) {
    B.shadow(4, 4, 24, 10);
    // Striped barrier block with an amber lamp; frames: bright, half, dark, half.
    const double levels[] = {1.0, 0.5, 0.0, 0.5};
    // The lamp level repeats after four frames, so the frame count should be a multiple of four.
    // FRAME must be 0 or more to stay inside the array.
    const double on = levels[FRAME % 4];
    B.box(-16, -10, 0, 32, 20, 26, hex(0xf4f0e6), 1.6);
    for (int i = 0; i < 3; ++i)
        fillPoly(B,
                 {B.p(-16 + i * 12, 10, 0), B.p(-10 + i * 12, 10, 0), B.p(-4 + i * 12, 10, 26),
                  B.p(-10 + i * 12, 10, 26)},
                 hex(0xe2402e));
    B.cylinder(0, 0, 26, 6, 5, hex(0x3a3a40), 1.2);
    const Pt l = B.p(0, 0, 38);
    const Rgb dark = hex(0x9a4a10);
    B.ball(l.x, l.y, 8, mix(dark, HAZARD, on), 1.4);
    // In the dark frame glow, rays and highlight are left out altogether, and the ball shows its
    // unlit colour.
    if (on > 0) {
        glow(B, l.x, l.y, 30, hex(0xffb040), 0.6 * on);
        cairo_t* cr = B.cr();
        for (int k = 0; k < 8; ++k) {
            const double a = k * PI / 4;
            // The rays start 12 px from the middle, outside the lamp of radius 8, and are 9 px
            // long at full level and 4.5 at half.
            B.line({l.x + std::cos(a) * 12, l.y + std::sin(a) * 12},
                   {l.x + std::cos(a) * (12 + 9 * on), l.y + std::sin(a) * (12 + 9 * on)}, hex(0xffd070), 2.0,
                   on);
        }
        circle(cr, l.x - 2, l.y - 2.5, 2.6);
        B.setColor({1, 1, 0.85}, on);
        cairo_fill(cr);
    }
}

void docksHarbourCrane(IsoBrush& B, int FRAME, int) {
    const Rgb blue = hex(0x2f6db3);
    B.shadow(8, 8, 34, 15);
    B.box(-12, -12, 0, 24, 24, 6, hex(0xa8a8a0), 1.4);
    // The tower goes from the footing at 6 up to 124. The arm starts at that height with a
    // thickness of 10, and the cab stands on it at 134.
    B.box(-7, -7, 6, 14, 14, 118, blue, 1.6);
    // Arm reaching towards +x (screen lower right).
    B.box(-10, -5, 124, 64, 10, 10, blue, 1.6);
    B.box(-10, -10, 134, 14, 20, 16, hex(0xf2f2ec), 1.4);
    fillPoly(B, faceY(B, 10, -8, 2, 138, 146), hex(0x4a6fa0), 0.8);
    // Hook swings as a pendulum: left, middle, right, middle.
    const double swing[] = {-0.22, 0, 0.22, 0};
    const double a = swing[FRAME % 4];
    const Pt pivot = B.p(48, 0, 124);
    const double len = 70;
    // The hook swings on a circle of 70 px round the pivot in screen space. At 0.22 rad it is 15.3
    // px to the right and 68.3 px down, so the cable keeps its length.
    const Pt hook{pivot.x + std::sin(a) * len, pivot.y + std::cos(a) * len};
    B.line(pivot, hook, hex(0x3a3a40), 1.4);
    // A crate on the hook.
    cairo_t* cr = B.cr();
    cairo_save(cr);
    cairo_translate(cr, hook.x, hook.y);
    // A turn by -a points the local downward axis along the cable, so the crate tilts with it.
    // Turning by a would lean it the wrong way.
    cairo_rotate(cr, -a);
    // A second brush with its ground point at the origin draws relative to the hook, because the
    // context has already been moved there. The heights from -16 to -2 place the crate below the
    // hook.
    IsoBrush crate(cr, 0, 0);
    crate.box(-9, -9, -16, 18, 18, 14, hex(0xc88a3c), 1.4);
    crate.line(crate.p(-9, 9, -16), crate.p(9, 9, -2), hex(0x8a5a22), 1.2);
    cairo_new_path(cr);
    cairo_arc(cr, 0, -3.5, 3, PI, 2 * PI);
    B.setColor(hex(0x3a3a40));
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
    cairo_restore(cr);
    circle(cr, pivot.x, pivot.y, 2.4);
    B.fillOutlined(hex(0x3a3a40), 1.0);
}

void container(IsoBrush& B, double X, double Y, double Z, bool ALONG_X, Rgb C) {
    const double l = 64, w = 26, h = 28;
    // The long side goes along x or along y, and the other direction takes the width.
    const double dx = ALONG_X ? l : w, dy = ALONG_X ? w : l;
    B.box(X, Y, Z, dx, dy, h, C, 1.5);
    // Corrugation ribs on both faces.
    for (int i = 1; i < 8; ++i) {
        // The long side has seven ribs and the short end two. Which of them is the lit face
        // depends on ALONG_X, so the shade goes with the face: 0.78 for ribs on the side towards
        // +y, 0.55 for those towards +x. The ribs stop 2 px short of the upper and lower edge.
        if (ALONG_X)
            B.line(B.p(X + dx * i / 8, Y + dy, Z + 2), B.p(X + dx * i / 8, Y + dy, Z + h - 2), shade(C, 0.78),
                   1.1);
        else
            B.line(B.p(X + dx, Y + dy * i / 8, Z + 2), B.p(X + dx, Y + dy * i / 8, Z + h - 2), shade(C, 0.55),
                   1.1);
    }
    for (int i = 1; i < 3; ++i) {
        if (ALONG_X)
            B.line(B.p(X + dx, Y + dy * i / 3, Z + 2), B.p(X + dx, Y + dy * i / 3, Z + h - 2), shade(C, 0.55),
                   1.1);
        else
            B.line(B.p(X + dx * i / 3, Y + dy, Z + 2), B.p(X + dx * i / 3, Y + dy, Z + h - 2), shade(C, 0.78),
                   1.1);
    }
}

void docksContainers(IsoBrush& B, int, int) {
    B.shadow(10, 10, 52, 24);
    // The two lower containers lie side by side with a gap of 2 units: the first ends at -30 + 26
    // = -4, the second starts at -2. The third rests at 28, the height of a container, and spans
    // both, so it has to be drawn last.
    container(B, -34, -30, 0, true, hex(0xd8432f));
    container(B, -34, -2, 0, true, hex(0x2f7fc8));
    container(B, -30, -16, 28, true, hex(0x3fa65a));
}

void docksCones(IsoBrush& B, int, int) {
    // Back to front.
    const double pos[][2] = {{-16, -4}, {18, -10}, {6, 16}};
    for (const auto& p : pos) {
        B.shadow(p[0] + 2, p[1] + 2, 11, 5, 0.25);
        // The foot is 16 wide and centred on the position, and its height of 2.5 is where the cone
        // starts.
        B.box(p[0] - 8, p[1] - 8, 0, 16, 16, 2.5, hex(0x3a3a40), 1.0);
        B.cone(p[0], p[1], 2.5, 7, 21, HAZARD, 1.2, 1.3);
        const Pt s0 = B.p(p[0], p[1], 9), s1 = B.p(p[0], p[1], 14);
        cairo_t* cr = B.cr();
        cairo_new_path(cr);
        // The white band is a flat trapezoid between heights 9 and 14. The cone is there about 5.9
        // and 4.3 px wide to each side, so half widths of 5.2 and 3.6 leave its dark outline free.
        cairo_move_to(cr, s0.x - 5.2, s0.y);
        cairo_line_to(cr, s0.x + 5.2, s0.y);
        cairo_line_to(cr, s1.x + 3.6, s1.y);
        cairo_line_to(cr, s1.x - 3.6, s1.y);
        cairo_close_path(cr);
        B.setColor({1, 1, 1}, 0.95);
        cairo_fill(cr);
    }
}

// ---------------------------------------------------------------------------------------------- pack 7
const Rgb OAK = hex(0xdc7a2c), BIRCH_LEAF = hex(0xf2c23a), MAPLE = hex(0xd5432a);

void leaf(IsoBrush& B, Pt P, double A, double S, Rgb C) {
    cairo_t* cr = B.cr();
    cairo_save(cr);
    // The leaf is drawn from -1 to 1 and gets its size from S, so S 6 makes it 12 px long. The
    // scale acts first and the rotation after it, so the leaf keeps its narrow shape at each
    // angle. Both are undone before the outline, which would otherwise be S times as thick.
    cairo_translate(cr, P.x, P.y);
    cairo_rotate(cr, A);
    cairo_scale(cr, S, S * 0.6);
    cairo_new_path(cr);
    cairo_move_to(cr, -1, 0);
    cairo_curve_to(cr, -0.4, -0.7, 0.5, -0.6, 1, 0);
    cairo_curve_to(cr, 0.5, 0.6, -0.4, 0.7, -1, 0);
    cairo_close_path(cr);
    cairo_restore(cr);
    B.fillOutlined(C, 0.8);
}

void forestLeaves(IsoBrush& B, int, int) {
    const Rgb colours[] = {OAK, MAPLE, BIRCH_LEAF, hex(0xa8542a)};
    Scatter s(40);
    for (int i = 0; i < 34; ++i) {
        // The square root keeps the leaves evenly spread up to radius 40 and not heaped in the
        // middle.
        const double a = s.range(0, 2 * PI), d = std::sqrt(s.unit()) * 40;
        leaf(B, B.p(std::cos(a) * d, std::sin(a) * d), s.range(0, PI), s.range(4.5, 6.5), colours[i % 4]);
    }
}

void forestMoss(IsoBrush& B, int, int) {
    const Rgb moss = hex(0x6f9a3a);
    patch(B, 0, 0, 38, 141, shade(moss, 0.85), 0.95, 0.22, 0);
    Scatter s(41);
    for (int i = 0; i < 9; ++i) {
        // Even distances gather the cushions near the middle, where they overlap into one mass,
        // and leave the edge of the patch to thin out.
        const double a = s.range(0, 2 * PI), d = s.range(0, 26);
        const Pt p = B.p(std::cos(a) * d, std::sin(a) * d);
        const double r = s.range(5, 9);
        cairo_save(B.cr());
        cairo_translate(B.cr(), p.x, p.y);
        cairo_scale(B.cr(), 1, 0.6);
        circle(B.cr(), 0, 0, r);
        cairo_restore(B.cr());
        B.fillOutlined(i % 2 ? moss : shade(moss, 1.12), 1.0);
    }
}

void forestPath(IsoBrush& B, int, int) {
    const Rgb dirt = hex(0xa87c52);
    std::vector<Pt> pts;
    for (int i = 0; i < 48; ++i) {
        const double a = 2 * PI * i / 48;
        // Three gentle bumps per round make the edge uneven. The widest point is 46 * 1.08 = 49.7
        // from the centre, just inside the cell border at 50, so the path nearly meets the one of
        // a neighbouring cell along x.
        const double wob = 1 + 0.08 * std::sin(3 * a + 1);
        pts.push_back({std::cos(a) * 46 * wob, std::sin(a) * 20 * wob});
    }
    B.polyPath(pts);
    B.fillOutlined(dirt, 1.2, 0.95);
    Scatter s(42);
    for (int i = 0; i < 10; ++i) {
        // The stones stay within 36 and 12 units of the centre, clear of the edge at about 46 and
        // 20.
        const Pt p = B.p(s.range(-36, 36), s.range(-12, 12));
        cairo_save(B.cr());
        cairo_translate(B.cr(), p.x, p.y);
        cairo_scale(B.cr(), 1, 0.6);
        circle(B.cr(), 0, 0, s.range(1.5, 3));
        cairo_restore(B.cr());
        B.fillOutlined(hex(0xc8b89a), 0.8);
    }
    leaf(B, B.p(10, -4), 0.6, 4.5, OAK);
    leaf(B, B.p(-18, 6), 2.2, 4, MAPLE);
}

void forestOak(IsoBrush& B, int, int) {
    B.shadow(8, 8, 44, 19);
    trunk(B, 54, 7, hex(0x7a5030));
    // The crown reaches at most about 57 px above its centre, so with its rim the tree ends about
    // 167 px above the ground. The frame in the library has to be high enough for that.
    crown(B, B.cx(), B.cy() - 108, 58, OAK, 17, 8);
}

void forestBirch(IsoBrush& B, int, int) {
    B.shadow(6, 6, 34, 15);
    const Pt b = B.p(0, 0);
    B.line(b, {b.x, b.y - 100}, hex(0x6a6a70), 10);
    B.line(b, {b.x, b.y - 100}, hex(0xf4f2ea), 7);
    Scatter s(51);
    for (int i = 0; i < 7; ++i) {
        // The marks climb in steps of 14 with up to 6 px of jitter. The highest lies at most 100
        // px up, the end of the trunk. They start at the left edge of the trunk, 3.5 px from its
        // axis, and end at different lengths.
        const double y = b.y - 10 - i * 14 - s.range(0, 6);
        B.line({b.x - 3.5, y}, {b.x + s.range(-1, 3), y - 1}, hex(0x2a2a30), 2.0);
    }
    // A tall crown: stacked smaller masses.
    crown(B, b.x - 2, b.y - 132, 30, BIRCH_LEAF, 53, 6);
    // The lower and wider mass is drawn second, so it covers the foot of the upper one as well as
    // the top of the trunk.
    crown(B, b.x + 3, b.y - 104, 36, shade(BIRCH_LEAF, 0.95), 52, 6);
}

void forestMushrooms(IsoBrush& B, int, int) {
    // World position and size of each mushroom; the size scales shadow, stem, cap and dots alike.
    const double spots[][3] = {{-16, -6, 1.0}, {6, -16, 0.6}, {12, 10, 0.8}};
    for (const auto& m : spots) {
        const Pt p = B.p(m[0], m[1]);
        const double s = m[2];
        B.shadow(m[0] + 2, m[1] + 2, 14 * s, 6 * s, 0.22);
        B.line(p, {p.x, p.y - 20 * s}, shade(hex(0xf2ead8), 0.55), 9 * s + 1.6);
        B.line(p, {p.x, p.y - 20 * s}, hex(0xf2ead8), 9 * s);
        cairo_t* cr = B.cr();
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, p.x, p.y - 20 * s);
        // The cap is the upper half of an ellipse, 17 px to each side and 14 high, closed by a
        // straight lower edge. It is centred on the top of the stem, which it covers.
        cairo_scale(cr, 17 * s, 14 * s);
        cairo_arc(cr, 0, 0, 1, PI, 2 * PI);
        cairo_restore(cr);
        cairo_close_path(cr);
        B.fillOutlined(hex(0xd8392f), 1.4);
        // The dots are given as shares of the cap's half width and height. Each pair lies well
        // inside the unit circle, so the dots stay on the cap at each size.
        const double dots[][2] = {{-0.5, -0.35}, {0.1, -0.7}, {0.55, -0.3}};
        for (const auto& d : dots) {
            circle(cr, p.x + d[0] * 17 * s, p.y - 20 * s + d[1] * 14 * s, 2.4 * s);
            B.setColor({1, 1, 1});
            cairo_fill(cr);
        }
    }
}

void forestLeafFall(IsoBrush& B, int FRAME, int FRAMES) {
    const double t = phase(FRAME, FRAMES);
    B.shadow(8, 8, 42, 18);
    trunk(B, 52, 6.5, hex(0x6e4a2e));
    crown(B, B.cx(), B.cy() - 106, 54, MAPLE, 61, 8);
    // Leaves drifting down in a loop; each starts under the crown and lands by the trunk.
    Scatter s(62);
    for (int i = 0; i < 5; ++i) {
        // The five leaves are a fifth of the loop apart, so one is near the top whenever another
        // is about to land.
        const double u = std::fmod(t + i / 5.0, 1.0);
        // Drawn from the same seed in each frame, so a leaf keeps its column throughout the fall.
        const double x0 = s.range(-40, 40);
        const double y = B.cy() - 70 + u * 70;
        // Sway and turn both cover a full circle while u goes from 0 to 1. At the wrap just the
        // height jumps back to the top.
        const double x = B.cx() + x0 + std::sin(u * 2 * PI + i) * 8;
        leaf(B, {x, y}, u * 2 * PI + i, 6, i % 2 ? MAPLE : OAK);
    }
}

// ---------------------------------------------------------------------------------------------- pack 9
const Rgb TOY_RED = hex(0xe8423a), TOY_BLUE = hex(0x3a7fe0), TOY_YELLOW = hex(0xf7c531),
          TOY_GREEN = hex(0x4cb85a);

void toyRug(IsoBrush& B, int, int) {
    const Rgb bands[] = {TOY_RED, hex(0xf6efe0), TOY_BLUE, TOY_YELLOW};
    for (int i = 0; i < 4; ++i) {
        // The discs get smaller by 9 from 42 down to 15, and each covers the middle of the one
        // before, which leaves rings. The fringe starts at the outer radius of 42.
        B.disc(0, 0, 0, 42 - i * 9, bands[i], i == 0 ? 1.6 : 0.8);
    }
    // Fringe.
    for (int k = 0; k < 24; ++k) {
        const double a = 2 * PI * k / 24;
        B.line(B.p(std::cos(a) * 42, std::sin(a) * 42), B.p(std::cos(a) * 46, std::sin(a) * 46),
               hex(0xf6efe0), 1.2);
    }
}

void toyPuzzle(IsoBrush& B, int, int) {
    const Rgb colours[] = {TOY_RED, TOY_BLUE, TOY_GREEN, TOY_YELLOW};
    for (int i = 0; i < 4; ++i) {
        // The lowest bit of i picks the column and i below 2 the back row. Pieces are 38 wide in
        // cells of 40, so a seam of 2 units stays open.
        const double x = i % 2 ? 0 : -40, y = i < 2 ? -40 : 0;
        B.box(x + 1, y + 1, 0, 38, 38, 3, colours[i], 1.2);
        // Knob joining the next piece.
        const Pt n = i % 2 ? B.p(x + 1, y + 20, 3) : B.p(x + 39, y + 20, 3);
        cairo_save(B.cr());
        cairo_translate(B.cr(), n.x, n.y);
        cairo_scale(B.cr(), 1.13, 0.565);
        circle(B.cr(), 0, 0, 5);
        cairo_restore(B.cr());
        B.fillOutlined(shade(colours[i], 1.16), 0.8);
    }
}

void crayon(IsoBrush& B, double X, double Y, double A, Rgb C) {
    const double ux = std::cos(A), uy = std::sin(A);
    // The direction is a world angle, so the crayon lies on the ground and is foreshortened with
    // it. From X, Y it reaches 24 back to its tail and 25 forward to its tip.
    const Pt tail = B.p(X - ux * 24, Y - uy * 24, 4), body = B.p(X + ux * 14, Y + uy * 14, 4);
    const Pt tip = B.p(X + ux * 25, Y + uy * 25, 3);
    B.line({tail.x + 2, tail.y + 4}, {tip.x + 2, tip.y + 4}, hex(0x101830), 8, 0.18);
    // Both dark strokes come before both coloured ones. Finishing the body first would leave the
    // rim of the point as a line across the joint.
    B.line(body, tip, shade(C, 0.5), 6.5);
    B.line(tail, body, shade(C, 0.5), 10);
    B.line(body, tip, hex(0xf0d8b0), 4.4);
    B.line(tail, body, C, 8);
    B.line({tail.x, tail.y - 2}, {body.x, body.y - 2}, shade(C, 1.35), 2);
    const Pt w0 = B.p(X - ux * 12, Y - uy * 12, 4), w1 = B.p(X - ux * 4, Y - uy * 4, 4);
    // The band is as wide as the coloured body, 8 px, so the dark rim stays visible beside it.
    B.line(w0, w1, shade(C, 0.62), 8);
    circle(B.cr(), tip.x, tip.y, 2.4);
    B.setColor(C);
    cairo_fill(B.cr());
}

void toyCrayons(IsoBrush& B, int, int) {
    // Back to front.
    crayon(B, 4, -22, 0.15, TOY_YELLOW);
    crayon(B, -12, -4, 0.5, TOY_RED);
    crayon(B, 14, 4, 2.0, TOY_BLUE);
    crayon(B, -4, 20, -0.25, TOY_GREEN);
}

void toyBlocks(IsoBrush& B, int, int) {
    B.shadow(8, 8, 40, 18);
    const Rgb colours[] = {TOY_RED, TOY_BLUE, TOY_YELLOW, TOY_GREEN};
    // C is an index into colours. The box spans 28 in each direction, so the face towards +y lies
    // at Y + 28 and the one towards +x at X + 28, where the shapes go.
    auto cube = [&](double X, double Y, double Z, int C) {
        B.box(X, Y, Z, 28, 28, 28, colours[C], 1.6);
        // A raised shape on each face: circle on the lit face, triangle on the shaded one.
        const Pt c = B.p(X + 14, Y + 28, Z + 14);
        cairo_save(B.cr());
        cairo_translate(B.cr(), c.x, c.y);
        cairo_matrix_t m;
        // The matrix sends x to 0.8 across and 0.4 down, the direction of the world x axis, and
        // leaves y upright. The circle thus appears as if painted on the lit face.
        cairo_matrix_init(&m, 0.8, 0.4, 0, 1, 0, 0);
        cairo_transform(B.cr(), &m);
        circle(B.cr(), 0, 0, 7);
        cairo_restore(B.cr());
        B.fillOutlined(hex(0xfaf6ec), 1.0);
        B.polyPath({{X + 28, Y + 6}, {X + 28, Y + 22}, {X + 28, Y + 14}});
        const Pt t0 = B.p(X + 28, Y + 7, Z + 6), t1 = B.p(X + 28, Y + 21, Z + 6),
                 t2 = B.p(X + 28, Y + 14, Z + 22);
        fillPoly(B, {t0, t1, t2}, shade(hex(0xfaf6ec), 0.8), 1.0);
    };
    cube(-30, -10, 0, 0);
    cube(0, -20, 0, 1);
    // The third cube rests on the first two at height 28. The last one stands on the ground but
    // nearer to the viewer, so it is drawn after the raised one.
    cube(-16, -16, 28, 2);
    cube(-8, 12, 0, 3);
}

void toyTeddy(IsoBrush& B, int, int) {
    B.shadow(4, 4, 32, 14);
    const Rgb fur = hex(0xb9783e), muzzle = hex(0xeccf9f);
    const double x = B.cx(), g = B.cy();
    // Legs, body, arms, head, ears.
    B.ball(x - 14, g - 8, 10, fur, 1.6, 0.85);
    B.ball(x + 14, g - 6, 10, shade(fur, 0.92), 1.6, 0.85);
    // The body comes after the legs and before the arms and the head, so it covers the tops of the
    // legs while the arms and the head lie in front. Parts on the right are slightly darker
    // throughout.
    B.ball(x, g - 34, 24, fur, 1.8, 1.05);
    B.ball(x - 22, g - 42, 8.5, fur, 1.5);
    B.ball(x + 22, g - 40, 8.5, shade(fur, 0.9), 1.5);
    B.ball(x, g - 76, 20, fur, 1.8);
    B.ball(x - 15, g - 92, 7.5, fur, 1.5);
    B.ball(x + 15, g - 92, 7.5, shade(fur, 0.9), 1.5);
    circle(B.cr(), x - 15, g - 92, 3.6);
    B.setColor(muzzle);
    cairo_fill(B.cr());
    circle(B.cr(), x + 15, g - 92, 3.6);
    B.setColor(shade(muzzle, 0.9));
    cairo_fill(B.cr());
    B.ball(x + 1, g - 69, 8, muzzle, 1.2, 0.8);
    // The pale soles are placed a little off the middle of each foot, so the feet seem to point
    // forwards.
    B.ball(x - 12, g - 14, 5, muzzle, 1.0, 0.8);
    B.ball(x + 16, g - 12, 5, muzzle, 1.0, 0.8);
    B.ball(x, g - 28, 10, muzzle, 0, 1.1);
    for (int i = 0; i < 2; ++i) {
        circle(B.cr(), x - 7 + i * 14, g - 80, 2.4);
        B.setColor(hex(0x2a2026));
        cairo_fill(B.cr());
    }
    circle(B.cr(), x + 1, g - 71, 3);
    B.setColor(hex(0x2a2026));
    cairo_fill(B.cr());
    // A red bow.
    fillPoly(B, {{x - 12, g - 62}, {x, g - 56}, {x - 12, g - 50}}, TOY_RED, 1.0);
    fillPoly(B, {{x + 12, g - 62}, {x, g - 56}, {x + 12, g - 50}}, shade(TOY_RED, 0.85), 1.0);
}

void toyBall(IsoBrush& B, int, int) {
    B.shadow(4, 4, 28, 12);
    const double x = B.cx(), y = B.cy() - 26, r = 26;
    cairo_t* cr = B.cr();
    B.ball(x, y, r, hex(0xfaf6ec), 1.8);
    cairo_save(cr);
    // The clip keeps the segments inside the ball. They fan out from a point 0.1 r above its
    // centre with radius 1.3 r, which is past the edge in each direction, so the clip and not the
    // fan forms the outer border.
    circle(cr, x, y, r);
    cairo_clip(cr);
    const Rgb colours[] = {TOY_RED, TOY_BLUE, TOY_YELLOW};
    for (int k = 0; k < 3; ++k) {
        // Three coloured segments of 60 degrees start 120 degrees apart, so the white of the ball
        // shows between them in equal parts.
        const double a = k * 2 * PI / 3 + 0.3;
        cairo_new_path(cr);
        cairo_move_to(cr, x, y - r * 0.1);
        cairo_arc(cr, x, y - r * 0.1, r * 1.3, a, a + PI / 3);
        cairo_close_path(cr);
        B.setColor(colours[k], 0.92);
        cairo_fill(cr);
    }
    // Shading over the segments.
    cairo_pattern_t* g = cairo_pattern_create_radial(x - r * 0.4, y - r * 0.45, 0, x, y, r * 1.1);
    // A white highlight fades out at 0.35 and a dark shade sets in at 0.75, with nothing in
    // between. That shades white and coloured parts alike without dulling the middle.
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(g, 0.35, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(g, 0.75, 0, 0, 0.1, 0);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0.1, 0.35);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // The clip has to go before the rim is stroked, or the outer half of the line would be cut
    // off.
    cairo_restore(cr);
    circle(cr, x, y - r * 0.1, 3.5);
    B.fillOutlined(hex(0xfaf6ec), 1.0);
    circle(cr, x, y, r);
    B.setColor(hex(0x6a5a52));
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
}

void toySpinner(IsoBrush& B, int FRAME, int FRAMES) {
    const double t = phase(FRAME, FRAMES);
    B.shadow(2, 2, 24, 10);
    const double wob = std::sin(t * 2 * PI) * 0.08;
    const double x = B.cx(), g = B.cy();
    cairo_t* cr = B.cr();
    cairo_save(cr);
    // The origin moves to the tip of the toy, so the wobble of at most 0.08 rad turns about the
    // point on the ground. From here on coordinates are local, with negative y upwards.
    cairo_translate(cr, x, g - 2);
    cairo_rotate(cr, wob);
    // Body: two cones back to back, drawn as one lens shape.
    const double w = 30, top = -58, mid = -30;
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, -w * 0.6, mid + 12, -w, mid + 4, -w, mid);
    cairo_curve_to(cr, -w * 0.8, mid - 14, -w * 0.3, top + 6, 0, top);
    cairo_curve_to(cr, w * 0.3, top + 6, w * 0.8, mid - 14, w, mid);
    cairo_curve_to(cr, w, mid + 4, w * 0.6, mid + 12, 0, 0);
    cairo_close_path(cr);
    // The outline is needed three times: for the base colour, as a clip for the stripes and for
    // the rim. The fill uses it up, so a copy is kept, and it has to be destroyed once the last
    // use is done.
    cairo_path_t* body = cairo_copy_path(cr);
    B.setColor(TOY_YELLOW);
    cairo_fill(cr);
    // Stripes sweep round as it spins: a sixth of a turn per frame moves each band one place.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, body);
    cairo_clip(cr);
    const Rgb colours[] = {TOY_RED, TOY_BLUE, TOY_GREEN};
    for (int k = -3; k < 6; ++k) {
        // Stripes are a quarter of the body width apart, 15 px, and move three places while t goes
        // from 0 to 1. As there are three colours, each stripe then stands where one of the same
        // colour stood, and the loop closes. Starting at -3 supplies the stripes that enter from
        // the left.
        const double u = (k + t * 3) / 4.0;
        const double sx = -w + u * 2 * w;
        cairo_new_path(cr);
        cairo_move_to(cr, sx, top);
        cairo_line_to(cr, sx + 7, top);
        cairo_line_to(cr, sx + 7 + 8, 0);
        cairo_line_to(cr, sx + 8, 0);
        cairo_close_path(cr);
        // The remainder of a negative number is negative or zero in C++, so 3 is added before
        // taking it again: -2 gives 1.
        B.setColor(colours[((k % 3) + 3) % 3]);
        cairo_fill(cr);
    }
    // The shade is painted over the stripes while the clip is still set, so it stays within the
    // body.
    cairo_pattern_t* gr = cairo_pattern_create_linear(-w, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(gr, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(gr, 0.4, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(gr, 1, 0, 0, 0.12, 0.4);
    cairo_set_source(cr, gr);
    cairo_paint(cr);
    cairo_pattern_destroy(gr);
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, body);
    cairo_path_destroy(body);
    B.setColor(hex(0x7a5a1a));
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
    // Handle.
    B.line({0, top + 2}, {0, top - 16}, hex(0x6a4a2a), 5.4);
    B.line({-0.5, top + 2}, {-0.5, top - 16}, hex(0xb07a45), 3.4);
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------- pack 99
const Rgb DECK = hex(0x3e4a66), NEON = hex(0x3ef0ff), MAGENTA = hex(0xff4fd8), HULL = hex(0xd8dde8);

void spacePanel(IsoBrush& B, int, int) {
    B.box(-44, -44, 0, 88, 88, 3, DECK, 1.4);
    for (int i = -1; i <= 1; i += 2) {
        // Seams and light strips are drawn at height 3, the top of the box. They stop at 40 while
        // the plate goes to 44, which leaves a plain border.
        B.line(B.p(i * 22, -40, 3), B.p(i * 22, 40, 3), shade(DECK, 0.6), 1.2);
        B.line(B.p(-40, i * 22, 3), B.p(40, i * 22, 3), shade(DECK, 0.6), 1.2);
    }
    B.line(B.p(-40, 0, 3), B.p(40, 0, 3), NEON, 1.6, 0.8);
    B.line(B.p(0, -40, 3), B.p(0, 40, 3), NEON, 1.6, 0.8);
    for (int k = 0; k < 4; ++k) {
        const Pt b = B.p(k % 2 ? 38 : -38, k < 2 ? -38 : 38, 3);
        circle(B.cr(), b.x, b.y, 1.8);
        B.fillOutlined(shade(DECK, 1.3), 0.8);
    }
}

void spaceGrate(IsoBrush& B, int, int) {
    B.box(-40, -40, 0, 80, 80, 3, shade(DECK, 0.8), 1.4);
    // A faint glow below the slots.
    const Pt c = B.p(0, 0, 3);
    // The glow lies on the plate before the slots are cut, so the bars between them carry the
    // light and the slots stay dark.
    glow(B, c.x, c.y, 34, NEON, 0.22);
    for (int i = 0; i < 7; ++i) {
        // Seven slots of depth 5 with bars of 5 between them, from -32 to 33. The height of 3 puts
        // them on the upper side of the plate.
        const double y = -32 + i * 10;
        B.polyPath({{-32, y}, {32, y}, {32, y + 5}, {-32, y + 5}}, 3);
        B.setColor(hex(0x141a28));
        cairo_fill(B.cr());
    }
}

void spaceGlow(IsoBrush& B, int FRAME, int) {
    const double levels[] = {1.0, 0.65, 0.35, 0.65};
    // Full, medium, low, medium: the light breathes up and down over four frames. FRAME must not
    // be negative.
    const double on = levels[FRAME % 4];
    B.box(-40, -40, 0, 80, 80, 3, DECK, 1.4);
    B.disc(0, 0, 3, 22, hex(0x20283a), 1.4);
    B.disc(0, 0, 3, 16, mix(hex(0x1f6f80), NEON, on), 1.0);
    const Pt c = B.p(0, 0, 3);
    glow(B, c.x, c.y, 34, NEON, 0.55 * on);
    // The core is drawn over the glow and shifts towards white with the level, up to 80 %, so it
    // looks hotter and not merely brighter.
    B.disc(0, 0, 3, 7, mix(NEON, {1, 1, 1}, on * 0.8), 0);
}

void spaceDome(IsoBrush& B, int, int) {
    B.shadow(8, 8, 44, 19);
    B.cylinder(0, 0, 0, 38, 10, HULL, 1.6);
    // The top of the base ring, from which garden, glass and ribs are all measured.
    const Pt c = B.p(0, 0, 10);
    // Inside: a little garden lit by the glass.
    cluster(B, {{c.x - 8, c.y - 12, 9}, {c.x + 6, c.y - 10, 8}, {c.x - 1, c.y - 20, 8}}, hex(0x4cc46a), 1.2);
    cairo_t* cr = B.cr();
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    // The glass is built like an outline of two halves: the front of the base circle and a dome 50
    // px high. Both use the half width 38 * 1.13, so they join without a step.
    cairo_scale(cr, 38 * 1.13, 38 * 0.565);
    cairo_arc(cr, 0, 0, 1, 0, PI);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, 38 * 1.13, 50);
    cairo_arc(cr, 0, 0, 1, PI, 2 * PI);
    cairo_restore(cr);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_radial(c.x - 14, c.y - 34, 2, c.x, c.y - 16, 52);
    // The glass is most transparent midway, with an alpha of 0.38, and denser at the highlight and
    // towards the edge. The garden drawn before it therefore shines through the middle.
    cairo_pattern_add_color_stop_rgba(g, 0, 0.85, 0.98, 1, 0.75);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 0.35, 0.75, 0.95, 0.38);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.2, 0.45, 0.8, 0.6);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    B.setColor(hex(0x9fe8ff));
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
    // Frame ribs.
    for (int k = 1; k < 4; ++k) {
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, c.x, c.y);
        // Half ellipses of equal height but smaller width, about 31, 18 and 5 px, meet at the top
        // and look like the ribs of a round frame.
        cairo_scale(cr, 38 * 1.13 * (1 - k * 0.3) + 1, 50);
        cairo_arc(cr, 0, 0, 1, PI, 2 * PI);
        cairo_restore(cr);
        B.setColor(hex(0xcfefff), 0.55);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    B.line({c.x - 36, c.y - 22}, {c.x - 26, c.y - 38}, {1, 1, 1}, 3, 0.7);
}

void spaceAntenna(IsoBrush& B, int, int) {
    B.shadow(6, 6, 30, 13);
    B.cylinder(0, 0, 0, 14, 8, HULL, 1.4);
    const Rgb mast = hex(0x9aa4b8);
    B.cylinder(0, 0, 8, 4, 132, mast, 1.4);
    // Collars at heights 34, 60, 86 and 112, with a radius of 5.5 round the mast of 4. They come
    // after the mast so that they wrap round it.
    for (int i = 1; i < 5; ++i)
        B.cylinder(0, 0, 8 + i * 26, 5.5, 3, shade(mast, 0.8), 1.0);
    // Dish on an arm, its bowl open to the upper left; the back shows as a darker rim.
    const Pt d = B.p(0, 0, 100);
    cairo_t* cr = B.cr();
    B.line(d, {d.x - 12, d.y - 4}, shade(mast, 0.6), 3.0);
    cairo_save(cr);
    cairo_translate(cr, d.x - 16, d.y - 6);
    // The dish is drawn about its own centre and tilted as a whole. The inner pairs of save and
    // restore hold just the scale of each ellipse, so the tilt stays in force for the feed arm and
    // the receiver.
    cairo_rotate(cr, 0.55);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_scale(cr, 11, 24);
    cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
    cairo_restore(cr);
    B.fillOutlined(shade(HULL, 0.75), 1.6);
    cairo_new_path(cr);
    cairo_save(cr);
    // The bowl is smaller than the back and moved 2.5 px to the left. At the left edge the two
    // nearly meet, while 5.5 px of the darker back stay visible on the right.
    cairo_translate(cr, -2.5, 0);
    cairo_scale(cr, 8, 21);
    cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
    cairo_restore(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(-10, -20, 6, 20);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.98, 0.99, 1);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.72, 0.76, 0.86);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    B.line({-2.5, 0}, {-16, -3}, hex(0x6a7488), 1.6);
    circle(cr, -16, -3, 2);
    B.setColor(NEON);
    cairo_fill(cr);
    cairo_restore(cr);
    const Pt tip = B.p(0, 0, 146);
    // The mast ends at 8 + 132 = 140, so the thin rod starts 2 px inside it and carries the
    // warning light at 146.
    B.line(B.p(0, 0, 138), tip, mast, 2.0);
    glow(B, tip.x, tip.y, 12, hex(0xff4050), 0.8);
    circle(cr, tip.x, tip.y, 2.6);
    B.setColor(hex(0xff6070));
    cairo_fill(cr);
}

void spaceTank(IsoBrush& B, int, int) {
    B.shadow(8, 8, 44, 19);
    B.box(-30, -30, 0, 60, 60, 6, hex(0x5a6480), 1.4);
    B.cylinder(0, 0, 6, 28, 58, HULL, 1.8);
    // The tank starts at 6 and is 58 high, so 64 is its upper end and the base line of the cap.
    const Pt top = B.p(0, 0, 64);
    cairo_t* cr = B.cr();
    // Domed cap.
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, top.x, top.y);
    // The cap rises 16 px. Its lower half repeats the ellipse of the tank's upper end, so it
    // covers that edge and closes against the wall.
    cairo_scale(cr, 28 * 1.13, 16);
    cairo_arc(cr, 0, 0, 1, PI, 2 * PI);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, top.x, top.y);
    cairo_scale(cr, 28 * 1.13, 28 * 0.565);
    cairo_arc(cr, 0, 0, 1, 0, PI);
    cairo_restore(cr);
    cairo_close_path(cr);
    B.fillOutlined(shade(HULL, 1.15), 1.6);
    // Bands: hazard stripe and a glowing gauge.
    for (int i = 0; i < 2; ++i) {
        // The bands lie at heights 18 and 44. Just the front half of the ring is stroked,
        // following the curve of the wall.
        const Pt b = B.p(0, 0, 18 + i * 26);
        cairo_save(cr);
        cairo_translate(cr, b.x, b.y);
        cairo_scale(cr, 28 * 1.13, 28 * 0.565);
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, 1, 0.02, PI - 0.02);
        cairo_restore(cr);
        B.setColor(i ? MAGENTA : hex(0xffb020));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
    }
    // The point -4, 26 is 26.3 units from the axis, slightly less than the radius of 28, so the
    // gauge sits on the front wall.
    const Pt gauge = B.p(-4, 26, 34);
    cairo_new_path(cr);
    cairo_rectangle(cr, gauge.x - 3, gauge.y - 10, 6, 12);
    B.fillOutlined(hex(0x20283a), 1.0);
    cairo_new_path(cr);
    cairo_rectangle(cr, gauge.x - 1.5, gauge.y - 4, 3, 5);
    B.setColor(NEON);
    cairo_fill(cr);
}

void spaceBeacon(IsoBrush& B, int FRAME, int FRAMES) {
    const double t = phase(FRAME, FRAMES);
    B.shadow(4, 4, 24, 10);
    B.cylinder(0, 0, 0, 14, 8, HULL, 1.4);
    B.cylinder(0, 0, 8, 5, 70, hex(0x9aa4b8), 1.4);
    const Pt o = B.p(0, 0, 92);
    // The level is 1 at the start of the loop and falls to 0.1 halfway, so the orb does not go out
    // completely.
    const double on = 0.55 + 0.45 * std::cos(t * 2 * PI);
    // Rings spread from the orb across the loop.
    cairo_t* cr = B.cr();
    for (int i = 0; i < 2; ++i) {
        // The two rings are half a loop apart and grow from 14 to 54 px. Their alpha has faded to
        // 0 when they start again, so the jump back is not seen. They come before the orb, which
        // covers their middle.
        const double u = std::fmod(t + i * 0.5, 1.0);
        cairo_save(cr);
        cairo_translate(cr, o.x, o.y);
        cairo_scale(cr, 1, 0.5);
        circle(cr, 0, 0, 14 + u * 40);
        cairo_restore(cr);
        B.setColor(MAGENTA, 0.7 * (1 - u));
        cairo_set_line_width(cr, 2.4);
        cairo_stroke(cr);
    }
    glow(B, o.x, o.y, 30, MAGENTA, 0.6 * on);
    // The column ends at 78 and the orb of radius 10 is centred at 92, so it hovers 4 px above it.
    B.ball(o.x, o.y, 10, mix(hex(0x8a2a78), MAGENTA, on), 1.4);
    circle(cr, o.x - 3, o.y - 3.5, 3);
    B.setColor({1, 1, 1}, 0.5 + 0.5 * on);
    cairo_fill(cr);
}

// The table is built on the first call and kept. C++ makes that first initialisation safe when
// several threads arrive at once, which the atlas writer relies on, and later calls merely read
// it. A new picture needs its entry here, with the same id as in the library, or has() reports it
// as unknown.
const std::map<std::string, Paint>& painters() {
    static const std::map<std::string, Paint> table{
        {"p0_grass", meadowGrass},
        {"p0_flowers", meadowFlowers},
        {"p0_pond", meadowPond},
        {"p0_tree", meadowTree},
        {"p0_barn", meadowBarn},
        {"p0_hay", meadowHay},
        {"p0_windmill", meadowWindmill},
        {"p1_sand", desertSand},
        {"p1_cracks", desertCracks},
        {"p1_oasis", desertOasis},
        {"p1_cactus", desertCactus},
        {"p1_rock", desertRock},
        {"p1_mesa", desertMesa},
        {"p1_tumbleweed", desertTumbleweed},
        {"p2_snow", snowDrift},
        {"p2_ice", snowIce},
        {"p2_tracks", snowTracks},
        {"p2_pine", snowPine},
        {"p2_snowman", snowSnowman},
        {"p2_igloo", snowIgloo},
        {"p2_flag", snowFlag},
        {"p3_plaza", cityPlaza},
        {"p3_crossing", cityCrossing},
        {"p3_park", cityPark},
        {"p3_house", cityHouse},
        {"p3_tower", cityTower},
        {"p3_lamp", cityLamp},
        {"p3_sign", citySign},
        {"p4_sand", beachSand},
        {"p4_water", beachWater},
        {"p4_pier", beachPier},
        {"p4_palm", beachPalm},
        {"p4_hut", beachHut},
        {"p4_boat", beachBoat},
        {"p4_lighthouse", beachLighthouse},
        {"p5_ash", volcanoAsh},
        {"p5_lava", volcanoLava},
        {"p5_rocks", volcanoRocks},
        {"p5_volcano", volcanoCone},
        {"p5_boulder", volcanoBoulder},
        {"p5_deadtree", volcanoDeadTree},
        {"p5_smoke", volcanoSmoke},
        {"p6_gravel", docksGravel},
        {"p6_puddle", docksPuddle},
        {"p6_plates", docksPlates},
        {"28", docksTowerCrane},
        {"32", docksBeacon},
        {"33", docksHarbourCrane},
        {"p6_containers", docksContainers},
        {"p6_cones", docksCones},
        {"p7_leaves", forestLeaves},
        {"p7_moss", forestMoss},
        {"p7_path", forestPath},
        {"p7_oak", forestOak},
        {"p7_birch", forestBirch},
        {"p7_mushroom", forestMushrooms},
        {"p7_leaffall", forestLeafFall},
        {"p9_rug", toyRug},
        {"p9_puzzle", toyPuzzle},
        {"p9_crayons", toyCrayons},
        {"p9_blocks", toyBlocks},
        {"p9_teddy", toyTeddy},
        {"p9_ball", toyBall},
        {"p9_spinner", toySpinner},
        {"p99_panel", spacePanel},
        {"p99_grate", spaceGrate},
        {"p99_glow", spaceGlow},
        {"p99_dome", spaceDome},
        {"p99_antenna", spaceAntenna},
        {"p99_tank", spaceTank},
        {"p99_beacon", spaceBeacon},
    };
    return table;
}

} // namespace

// The ids come out in the string order of the map and not by pack number: "28" stands before the
// ids that begin with p, and "p99_beacon" before "p9_ball".
std::vector<std::string> SceneryPainter::ids() {
    std::vector<std::string> out;
    for (const auto& [id, paint] : painters())
        out.push_back(id);
    return out;
}

// The match is exact, including case. Callers use it to tell an unknown id from a picture before
// they set up a canvas.
bool SceneryPainter::has(const std::string& ID) {
    return painters().count(ID) > 0;
}

// An unknown id returns false before the context is touched. FRAME is passed on unchecked and
// should lie between 0 and FRAMES - 1.
bool SceneryPainter::paint(cairo_t* CR, const std::string& ID, double GROUND_X, double GROUND_Y, int FRAME,
                           int FRAMES) {
    auto it = painters().find(ID);
    if (it == painters().end()) return false;
    // Saving here and restoring below keeps the painter's colours, line widths and transforms from
    // reaching the caller or the next picture.
    cairo_save(CR);
    IsoBrush brush(CR, GROUND_X, GROUND_Y);
    // A still picture may arrive with FRAMES 0; it is raised to 1, so frame 0 is drawn at phase 0.
    it->second(brush, FRAME, FRAMES < 1 ? 1 : FRAMES);
    cairo_restore(CR);
    return true;
}

} // namespace art
