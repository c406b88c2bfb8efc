/*
 * Paints cairo pictures for track packs: a scenic card for each pack, and a thumbnail that shows a
 * track's real course. packTheme supplies the colours, and both pictures build up from back to
 * front, finishing with a frame drawn outside the clip. The card composes sky, horizon, ground and
 * a stylised loop from fixed proportions. The thumbnail samples the parsed layout, fits the
 * samples to the picture, strokes the road and then looks for free ground for scenery. Both get
 * their scenery from paintProp, and all variation comes from hash01, so the same input gives the
 * same picture.
 */
#include "gui/PackArt.h"

#include "gui/GuiDraw.h"
#include "logic/BezierTool.h"
#include "logic/Matrix.h"
#include "logic/Tile.h"
#include "logic/TrackParser.h"
#include "logic/Vect.h"
#include "pages/tracks/LayerTracks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace art::gui {

namespace {

constexpr double PI = 3.14159265358979323846;

// A tiny deterministic hash for prop placement.
double hash01(int A, int B) {
    // The casts to unsigned make negative arguments acceptable and let the multiplications wrap,
    // which signed overflow may not do. hash01(0, 0) is exactly 0, since nothing in the mixing
    // changes a zero.
    uint32_t h = static_cast<uint32_t>(A) * 73856093u ^ static_cast<uint32_t>(B) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Keeps 16 bits, so the result runs from 0 to 1 with both ends possible.
    return (h & 0xFFFF) / 65535.0;
}

// The map is built on the first call and lives until the program ends, so references into it stay
// valid. Each key is repeated as the first value of its entry. Keep the two equal: paintProp
// switches on the id inside the theme, while paintPackScene switches on the id it was given.
const std::map<int, PackTheme>& themes() {
    static const std::map<int, PackTheme> T = {
        {0, {0, 0x8FD8F7, 0xCDEFFC, 0x7CCB4E, 0x5AAE3C, 0x4B5160, 0xF2F4F7, 0xD9463B, false}},
        {1, {1, 0xF6B96B, 0xFFE2A8, 0xE8B46A, 0xC98B45, 0x5B4B45, 0xF6E6CC, 0xC9602F, false}},
        {2, {2, 0x9ED4F2, 0xE1F2FC, 0xEEF5FB, 0xC2D6EA, 0x4A5568, 0xFFFFFF, 0x3BA7E0, false}},
        {3, {3, 0x5B4A8C, 0xF08A5D, 0x5E6280, 0x444760, 0x2F3242, 0xE7E2F0, 0xFFD36B, true}},
        {4, {4, 0x7FD6F7, 0xD2F3FF, 0xF3DCA0, 0xDDBF7A, 0x4B5160, 0xFFFFFF, 0x2FA9DF, false}},
        {5, {5, 0x1C1430, 0x4A2340, 0x4D3B46, 0x302531, 0x2A2228, 0xFF8A2A, 0xFF6A1A, true}},
        {6, {6, 0x9CCFEA, 0xDCEFF8, 0xCDB78A, 0xA8915E, 0x50545C, 0xFFC21A, 0xFFC21A, false}},
        {7, {7, 0xF5C58A, 0xFDE7C4, 0xC9A24B, 0xA67F33, 0x4E4A48, 0xF4EBDD, 0xE8742A, false}},
        {8, {8, 0x0F1428, 0x27304F, 0xBFC3CC, 0x8E939E, 0x5B606C, 0xE6E8EE, 0x5FA8FF, true}},
        {9, {9, 0x9ED2F0, 0xC8E8FA, 0xDCA468, 0xB9834C, 0x3E4A7A, 0xFFFFFF, 0xE85D75, false}},
        {99, {99, 0x090A1E, 0x1E1548, 0x23265A, 0x16183E, 0x191B3A, 0x3CF2FF, 0xFF3CC8, true}},
    };
    return T;
}

// cairo_fill uses up the current path, so a shape that needs a second coat has to be traced again.
void fill(cairo_t* CR, uint32_t C, double A = 1) {
    rgb(CR, C, A);
    cairo_fill(CR);
}

// Only adds the path; the caller fills or strokes it. The scale is undone before returning,
// because cairo keeps the traced points but applies the line width at stroke time. With the scale
// still active, an outline would come out thicker along the longer axis.
void ellipse(cairo_t* CR, double X, double Y, double RX, double RY) {
    cairo_save(CR);
    cairo_translate(CR, X, Y);
    cairo_scale(CR, RX, RY);
    // Without this, cairo would join any existing current point to the start of the arc with a
    // straight line.
    cairo_new_sub_path(CR);
    cairo_arc(CR, 0, 0, 1, 0, 2 * PI);
    cairo_restore(CR);
}

// An isometric box standing on (X, Y) (the front corner), W across each side, H high.
void isoBox(cairo_t* CR, double X, double Y, double W, double H, uint32_t TOP, double INK) {
    // Sides run two across for one up. With W = 20, dx is 10 and dy is 5, so the box covers X - 10
    // to X + 10 and its rear top corner lies at Y - H - 10.
    const double dx = W * 0.5, dy = W * 0.25;
    cairo_move_to(CR, X - dx, Y - dy);
    cairo_line_to(CR, X, Y);
    cairo_line_to(CR, X, Y - H);
    cairo_line_to(CR, X - dx, Y - dy - H);
    cairo_close_path(CR);
    // The top keeps the plain colour while the left side gets factor 0.86 and the right 0.72,
    // which puts the light on the upper left. house repeats this by shading its right roof slope.
    inked(CR, shade(TOP, 0.86), INK);
    cairo_move_to(CR, X, Y);
    cairo_line_to(CR, X + dx, Y - dy);
    cairo_line_to(CR, X + dx, Y - dy - H);
    cairo_line_to(CR, X, Y - H);
    cairo_close_path(CR);
    inked(CR, shade(TOP, 0.72), INK);
    cairo_move_to(CR, X, Y - H);
    cairo_line_to(CR, X + dx, Y - dy - H);
    cairo_line_to(CR, X, Y - 2 * dy - H);
    cairo_line_to(CR, X - dx, Y - dy - H);
    cairo_close_path(CR);
    inked(CR, TOP, INK);
}

// A cottage: white walls under a hipped roof in ROOF.
void house(cairo_t* CR, double X, double Y, double S, uint32_t ROOF, double INK) {
    const double w = S * 0.6, h = S * 0.35, dx = w * 0.5, dy = w * 0.25;
    isoBox(CR, X, Y, w, h, 0xF4EFE6, INK);
    cairo_rectangle(CR, X + dx * 0.3, Y - h * 0.75 - dy * 0.3, dx * 0.25, h * 0.4);
    rgb(CR, 0x5FA8FF);
    cairo_fill(CR);
    // top - dy is the centre of the wall-top diamond, so the apex stands over the middle of the
    // house. With S = 100, h is 35 and dy is 15, which puts the apex at Y - 82. The two roof
    // triangles overhang the walls slightly and cover the whole top face of the box.
    const double top = Y - h, apex = top - dy - S * 0.32;
    cairo_move_to(CR, X - dx - S * 0.04, top - dy + S * 0.02);
    cairo_line_to(CR, X, top + S * 0.04);
    cairo_line_to(CR, X, apex);
    cairo_close_path(CR);
    inked(CR, ROOF, INK);
    cairo_move_to(CR, X, top + S * 0.04);
    cairo_line_to(CR, X + dx + S * 0.04, top - dy + S * 0.02);
    cairo_line_to(CR, X, apex);
    cairo_close_path(CR);
    inked(CR, shade(ROOF, 0.75), INK);
}

// As with the other props, (X, Y) is the point on the ground and S sets the size, roughly the
// height. The trunk reaches Y - 0.45 S and the crown starts at Y - 0.29 S, so drawing the crown
// second hides the trunk's upper end.
void roundTree(cairo_t* CR, double X, double Y, double S, uint32_t LEAF, double INK) {
    roundedRect(CR, X - S * 0.07, Y - S * 0.45, S * 0.14, S * 0.45, S * 0.04);
    inked(CR, 0x7A5234, INK);
    ellipse(CR, X, Y - S * 0.62, S * 0.3, S * 0.33);
    inked(CR, LEAF, INK);
    ellipse(CR, X - S * 0.09, Y - S * 0.72, S * 0.12, S * 0.1);
    fill(CR, shade(LEAF, 1.25));
}

void pine(cairo_t* CR, double X, double Y, double S, uint32_t LEAF, bool SNOW, double INK) {
    roundedRect(CR, X - S * 0.06, Y - S * 0.22, S * 0.12, S * 0.22, S * 0.03);
    inked(CR, 0x6B4A2E, INK);
    for (int i = 0; i < 3; ++i) {
        // Tiers go from the bottom up, each narrower and covering the tip of the one below. The
        // first spans 0.18 S to 0.54 S above the ground, and the second already starts at 0.42 S.
        const double base = Y - S * (0.18 + i * 0.24), half = S * (0.3 - i * 0.07);
        cairo_move_to(CR, X - half, base);
        cairo_line_to(CR, X, base - S * 0.36);
        cairo_line_to(CR, X + half, base);
        cairo_close_path(CR);
        inked(CR, LEAF, INK);
        if (SNOW) {
            // The cap starts 0.2 S up a tier that is 0.36 S high, where the tier has narrowed to
            // 0.16 / 0.36 = 0.44 of its half-width. The factor 0.45 therefore keeps the snow flush
            // with the sloping edges.
            cairo_move_to(CR, X - half * 0.45, base - S * 0.2);
            cairo_line_to(CR, X, base - S * 0.36);
            cairo_line_to(CR, X + half * 0.45, base - S * 0.2);
            cairo_close_path(CR);
            fill(CR, 0xFFFFFF);
        }
    }
}

void cactus(cairo_t* CR, double X, double Y, double S, double INK) {
    const uint32_t g = 0x5E9E48;
    roundedRect(CR, X - S * 0.32, Y - S * 0.62, S * 0.14, S * 0.34, S * 0.07);
    inked(CR, g, INK);
    roundedRect(CR, X + S * 0.18, Y - S * 0.78, S * 0.14, S * 0.36, S * 0.07);
    inked(CR, g, INK);
    roundedRect(CR, X - S * 0.32, Y - S * 0.36, S * 0.64, S * 0.12, S * 0.06);
    inked(CR, g, INK);
    // The stem comes after the arms and the crossbar so that it covers the place where they meet.
    roundedRect(CR, X - S * 0.1, Y - S, S * 0.2, S, S * 0.1);
    inked(CR, g, INK);
    cairo_rectangle(CR, X - S * 0.02, Y - S * 0.9, S * 0.04, S * 0.8);
    fill(CR, shade(g, 1.3));
}

void rockPile(cairo_t* CR, double X, double Y, double S, uint32_t C, double INK) {
    cairo_move_to(CR, X - S * 0.5, Y);
    cairo_line_to(CR, X - S * 0.38, Y - S * 0.5);
    cairo_line_to(CR, X - S * 0.05, Y - S * 0.62);
    cairo_line_to(CR, X + S * 0.3, Y - S * 0.45);
    cairo_line_to(CR, X + S * 0.5, Y);
    cairo_close_path(CR);
    inked(CR, C, INK);
    // The shaded side reuses the outline's ridge points, so a change to the silhouette has to be
    // made in both polygons.
    cairo_move_to(CR, X - S * 0.05, Y - S * 0.62);
    cairo_line_to(CR, X + S * 0.3, Y - S * 0.45);
    cairo_line_to(CR, X + S * 0.5, Y);
    cairo_line_to(CR, X + S * 0.05, Y);
    cairo_close_path(CR);
    fill(CR, shade(C, 0.8));
}

void snowman(cairo_t* CR, double X, double Y, double S, double INK) {
    cairo_arc(CR, X, Y - S * 0.25, S * 0.25, 0, 2 * PI);
    inked(CR, 0xFFFFFF, INK);
    cairo_arc(CR, X, Y - S * 0.66, S * 0.18, 0, 2 * PI);
    inked(CR, 0xFFFFFF, INK);
    cairo_move_to(CR, X, Y - S * 0.68);
    cairo_line_to(CR, X + S * 0.18, Y - S * 0.64);
    cairo_line_to(CR, X, Y - S * 0.61);
    // The carrot has only three points and no closing call, because cairo_fill closes an open path
    // by itself.
    fill(CR, 0xFF8A2A);
    roundedRect(CR, X - S * 0.16, Y - S * 0.95, S * 0.32, S * 0.14, S * 0.03);
    inked(CR, 0x2F3242, INK);
}

void tower(cairo_t* CR, double X, double Y, double S, uint32_t WALL, uint32_t LIGHT, double INK) {
    isoBox(CR, X, Y, S * 0.5, S * 0.8, WALL, INK);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) {
            // Leaves roughly three windows in ten dark. The choice depends on the window slot and
            // the whole part of X, so a tower keeps its pattern when redrawn in place, while
            // towers elsewhere can differ.
            if (hash01(r * 7 + c, static_cast<int>(X)) < 0.3) continue;
            // The second column sits 0.1 S further right and 0.05 S higher, the same slope as the
            // right wall of isoBox, so the rows run parallel to the wall's edges.
            const double wx = X + S * (0.05 + c * 0.1), wy = Y - S * (0.2 + r * 0.16) - c * S * 0.05;
            cairo_rectangle(CR, wx, wy, S * 0.05, S * 0.07);
            fill(CR, LIGHT);
        }
}

void lamp(cairo_t* CR, double X, double Y, double S, uint32_t LIGHT, double INK) {
    // The translucent glow goes first so that the post and the bulb stay crisp on top of it.
    ellipse(CR, X, Y - S * 0.86, S * 0.26, S * 0.16);
    fill(CR, LIGHT, 0.35);
    roundedRect(CR, X - S * 0.04, Y - S * 0.85, S * 0.08, S * 0.85, S * 0.03);
    inked(CR, 0x3A3F55, INK);
    cairo_arc(CR, X, Y - S * 0.88, S * 0.09, 0, 2 * PI);
    inked(CR, LIGHT, INK);
}

void palm(cairo_t* CR, double X, double Y, double S, double INK) {
    cairo_move_to(CR, X - S * 0.05, Y);
    cairo_curve_to(CR, X - S * 0.02, Y - S * 0.4, X + S * 0.1, Y - S * 0.7, X + S * 0.12, Y - S * 0.8);
    cairo_line_to(CR, X + S * 0.2, Y - S * 0.78);
    cairo_curve_to(CR, X + S * 0.15, Y - S * 0.6, X + S * 0.08, Y - S * 0.3, X + S * 0.07, Y);
    cairo_close_path(CR);
    inked(CR, 0xA8773F, INK);
    for (int i = 0; i < 5; ++i) {
        // The angles run from -180 to 0 degrees in steps of 45. Since y grows downwards, negative
        // sines point up and the fronds fan from left over the top to right. The extra 0.1 S lets
        // the tips droop: the first ends at X - 0.26 S, Y - 0.7 S.
        const double a = -PI + i * PI / 4;
        const double ex = X + S * 0.16 + std::cos(a) * S * 0.42,
                     ey = Y - S * 0.8 + std::sin(a) * S * 0.22 + S * 0.1;
        cairo_move_to(CR, X + S * 0.16, Y - S * 0.82);
        cairo_curve_to(CR, X + S * 0.16 + std::cos(a) * S * 0.2, Y - S * 0.95, ex, ey - S * 0.1, ex, ey);
        // The return edge runs lower than the outward one, and the space between the two curves
        // gives the frond its thickness.
        cairo_curve_to(CR, ex, ey, X + S * 0.16 + std::cos(a) * S * 0.18, Y - S * 0.82, X + S * 0.16,
                       Y - S * 0.78);
        cairo_close_path(CR);
        inked(CR, 0x3FA04A, INK);
    }
}

void sailboat(cairo_t* CR, double X, double Y, double S, uint32_t SAIL, double INK) {
    cairo_move_to(CR, X - S * 0.45, Y - S * 0.2);
    cairo_line_to(CR, X + S * 0.45, Y - S * 0.2);
    cairo_line_to(CR, X + S * 0.3, Y);
    cairo_line_to(CR, X - S * 0.32, Y);
    cairo_close_path(CR);
    inked(CR, 0xD9463B, INK);
    cairo_move_to(CR, X - S * 0.02, Y - S * 0.26);
    cairo_line_to(CR, X - S * 0.02, Y - S);
    cairo_line_to(CR, X + S * 0.36, Y - S * 0.3);
    cairo_close_path(CR);
    inked(CR, SAIL, INK);
    cairo_move_to(CR, X - S * 0.08, Y - S * 0.9);
    cairo_line_to(CR, X - S * 0.08, Y - S * 0.3);
    cairo_line_to(CR, X - S * 0.36, Y - S * 0.3);
    cairo_close_path(CR);
    inked(CR, 0xFFFFFF, INK);
}

void volcano(cairo_t* CR, double X, double Y, double S, uint32_t LAVA, double INK) {
    cairo_move_to(CR, X - S * 0.6, Y);
    cairo_line_to(CR, X - S * 0.16, Y - S * 0.75);
    cairo_line_to(CR, X + S * 0.16, Y - S * 0.75);
    cairo_line_to(CR, X + S * 0.6, Y);
    cairo_close_path(CR);
    inked(CR, 0x5A4550, INK);
    cairo_move_to(CR, X - S * 0.16, Y - S * 0.75);
    cairo_line_to(CR, X + S * 0.16, Y - S * 0.75);
    cairo_line_to(CR, X + S * 0.05, Y - S * 0.5);
    cairo_line_to(CR, X + S * 0.1, Y - S * 0.3);
    cairo_line_to(CR, X - S * 0.04, Y - S * 0.45);
    cairo_line_to(CR, X - S * 0.1, Y - S * 0.6);
    cairo_close_path(CR);
    fill(CR, LAVA);
    ellipse(CR, X, Y - S * 0.9, S * 0.2, S * 0.12);
    fill(CR, 0x8A7A88, 0.8);
}

void trafficCone(cairo_t* CR, double X, double Y, double S, double INK) {
    cairo_move_to(CR, X - S * 0.1, Y - S * 0.8);
    cairo_line_to(CR, X + S * 0.1, Y - S * 0.8);
    cairo_line_to(CR, X + S * 0.26, Y - S * 0.1);
    cairo_line_to(CR, X - S * 0.26, Y - S * 0.1);
    cairo_close_path(CR);
    inked(CR, 0xFF7A1A, INK);
    // At the band's upper edge the cone's half-width is 0.1 + 0.16 * 0.3 / 0.7, about 0.17 of S,
    // which matches the band. A wider band would stick out past the sloping sides.
    cairo_rectangle(CR, X - S * 0.17, Y - S * 0.5, S * 0.34, S * 0.12);
    fill(CR, 0xFFFFFF);
    roundedRect(CR, X - S * 0.36, Y - S * 0.12, S * 0.72, S * 0.12, S * 0.03);
    inked(CR, 0xE0600A, INK);
}

void crane(cairo_t* CR, double X, double Y, double S, uint32_t C, double INK) {
    roundedRect(CR, X - S * 0.06, Y - S, S * 0.12, S, S * 0.02);
    inked(CR, C, INK);
    roundedRect(CR, X - S * 0.5, Y - S * 1.02, S * 0.95, S * 0.09, S * 0.02);
    inked(CR, C, INK);
    cairo_move_to(CR, X + S * 0.3, Y - S * 0.95);
    cairo_line_to(CR, X + S * 0.3, Y - S * 0.55);
    rgb(CR, colour::INK);
    // The floor keeps the cable visible on small cranes: at S = 19 the proportional width would be
    // only 0.475.
    cairo_set_line_width(CR, std::max(0.6, S * 0.025));
    cairo_stroke(CR);
    cairo_rectangle(CR, X + S * 0.22, Y - S * 0.55, S * 0.16, S * 0.12);
    inked(CR, 0x3A7BD5, INK);
    cairo_rectangle(CR, X - S * 0.48, Y - S * 0.93, S * 0.16, S * 0.14);
    inked(CR, 0x6A6F7A, INK);
}

void crater(cairo_t* CR, double X, double Y, double S, uint32_t C, double INK) {
    ellipse(CR, X, Y - S * 0.12, S * 0.45, S * 0.2);
    inked(CR, shade(C, 1.1), INK);
    ellipse(CR, X + S * 0.03, Y - S * 0.1, S * 0.32, S * 0.13);
    fill(CR, shade(C, 0.78));
}

void toyBlock(cairo_t* CR, double X, double Y, double S, uint32_t C, double INK) {
    isoBox(CR, X, Y, S * 0.55, S * 0.5, C, INK);
    cairo_arc(CR, X - S * 0.14, Y - S * 0.32, S * 0.08, 0, 2 * PI);
    fill(CR, 0xFFFFFF);
}

void ball(cairo_t* CR, double X, double Y, double S, double INK) {
    cairo_arc(CR, X, Y - S * 0.3, S * 0.3, 0, 2 * PI);
    inked(CR, 0xFFD23F, INK);
    cairo_save(CR);
    // The same circle becomes the clip, because the stripe is 0.8 S wide and the ball only 0.6 S.
    // The restore afterwards lifts the clip again; without it, everything drawn later would be cut
    // to the ball.
    cairo_arc(CR, X, Y - S * 0.3, S * 0.3, 0, 2 * PI);
    cairo_clip(CR);
    cairo_rectangle(CR, X - S * 0.4, Y - S * 0.38, S * 0.8, S * 0.14);
    fill(CR, 0xE85D75);
    cairo_restore(CR);
}

void pylon(cairo_t* CR, double X, double Y, double S, uint32_t NEON, double INK) {
    ellipse(CR, X, Y - S * 0.05, S * 0.3, S * 0.12);
    fill(CR, NEON, 0.3);
    roundedRect(CR, X - S * 0.09, Y - S * 0.9, S * 0.18, S * 0.9, S * 0.05);
    inked(CR, 0x2C2F66, INK);
    cairo_rectangle(CR, X - S * 0.04, Y - S * 0.8, S * 0.08, S * 0.65);
    fill(CR, NEON);
    cairo_arc(CR, X, Y - S * 0.95, S * 0.1, 0, 2 * PI);
    inked(CR, NEON, INK);
}

// Positions cover the W by H area from the origin, with different hash arguments for x and y so
// that the stars do not line up on a diagonal. Radii run from 0.5 to 1.4 and do not scale with the
// picture.
void stars(cairo_t* CR, double W, double H, int COUNT, int SEED) {
    for (int i = 0; i < COUNT; ++i) {
        const double x = hash01(i, SEED) * W, y = hash01(SEED, i * 3 + 1) * H;
        const double r = 0.5 + hash01(i * 5, SEED + 2) * 0.9;
        cairo_arc(CR, x, y, r, 0, 2 * PI);
        fill(CR, 0xFFFFFF, 0.85);
    }
}

// A row of bumps along the horizon (hills, tree lines, snowy peaks).
void bumps(cairo_t* CR, double W, double BASE, double HEIGHT, int COUNT, uint32_t C, int SEED, bool PEAKS,
           double INK) {
    // The silhouette extends 10 past both sides and 20 below BASE, which pushes its side and
    // bottom outlines out of view. This relies on the caller clipping the sides and painting the
    // ground afterwards.
    cairo_move_to(CR, -10, BASE + 20);
    cairo_line_to(CR, -10, BASE);
    // With W = 140 and COUNT = 4 the step is 40, so bumps begin at -10, 30, 70 and 110 and the
    // last ends at 150, which is W + 10.
    const double step = (W + 20) / COUNT;
    for (int i = 0; i < COUNT; ++i) {
        const double x0 = -10 + i * step, h = HEIGHT * (0.6 + 0.4 * hash01(i, SEED));
        if (PEAKS) {
            cairo_line_to(CR, x0 + step * 0.5, BASE - h);
            cairo_line_to(CR, x0 + step, BASE);
        } else {
            // A curve with both control points at height h rises only to three quarters of it, so
            // rounded hills come out lower than peaks drawn with the same HEIGHT.
            cairo_curve_to(CR, x0, BASE - h, x0 + step, BASE - h, x0 + step, BASE);
        }
    }
    cairo_line_to(CR, W + 10, BASE + 20);
    cairo_close_path(CR);
    inked(CR, C, INK);
}

} // namespace

// An unknown id falls back to the theme of pack 0, so that entry has to stay in the table: at(0)
// would throw without it. The returned reference can be kept, as the table is static.
const PackTheme& packTheme(int PACK_ID) {
    const auto& t = themes();
    auto it = t.find(PACK_ID);
    return it == t.end() ? t.at(0) : it->second;
}

void paintProp(cairo_t* CR, const PackTheme& T, int VARIANT, double X, double Y, double S) {
    // Taken from S before the per-prop factors below, so props that are drawn smaller keep the
    // same line weight as their neighbours. The floor of 0.8 takes over when S is under about 13.
    const double ink = std::max(0.8, S * 0.06);
    // Odd variants choose the second prop of a pack. Packs 7 and 99 have one shape each and change
    // its colour instead.
    const bool second = VARIANT % 2 == 1;
    switch (T.id) {
    case 1:
        second ? rockPile(CR, X, Y, S, 0xC9683A, ink) : cactus(CR, X, Y, S * 0.9, ink);
        break;
    case 2:
        second ? snowman(CR, X, Y, S * 0.8, ink) : pine(CR, X, Y, S, 0x2F7A5A, true, ink);
        break;
    case 3:
        second ? lamp(CR, X, Y, S * 0.9, T.accent, ink) : tower(CR, X, Y, S, 0x4A4570, T.accent, ink);
        break;
    case 4:
        second ? sailboat(CR, X, Y, S * 0.7, 0xFFFFFF, ink) : palm(CR, X, Y, S, ink);
        break;
    case 5:
        second ? rockPile(CR, X, Y, S * 0.7, 0x5A4550, ink) : volcano(CR, X, Y, S * 0.8, T.accent, ink);
        break;
    case 6:
        second ? crane(CR, X, Y, S, T.accent, ink) : trafficCone(CR, X, Y, S * 0.6, ink);
        break;
    case 7:
        roundTree(CR, X, Y, S, second ? 0xC8402F : 0xE8742A, ink);
        break;
    case 8:
        second ? rockPile(CR, X, Y, S * 0.5, 0xA2A7B2, ink) : crater(CR, X, Y, S, T.ground, ink);
        break;
    case 9:
        // The block is reached only with even variants, so testing VARIANT % 4 alternates its two
        // colours: 0 and 4 take the first, 2 and 6 the second.
        second ? ball(CR, X, Y, S * 0.8, ink)
               : toyBlock(CR, X, Y, S * 0.8, VARIANT % 4 == 0 ? 0x3A7BD5 : 0x38C257, ink);
        break;
    case 99:
        pylon(CR, X, Y, S * 0.8, second ? T.accent : T.roadEdge, ink);
        break;
    default:
        second ? house(CR, X, Y, S, T.accent, ink) : roundTree(CR, X, Y, S, 0x3E9B3A, ink);
        break;
    }
}

void paintPackScene(cairo_t* CR, int PACK_ID, double W, double H) {
    // For an unknown id, T holds the colours of pack 0, but the switches below still test PACK_ID
    // and take their default branches: a plain sun and no horizon shapes.
    const PackTheme& T = packTheme(PACK_ID);
    // Sizes multiplied by k grow with the height, while positions given as a share of W spread
    // with the width. At H = 180, k is 2 and the 3-unit frame becomes 6 wide.
    const double k = H / 90; // the scenes are composed at a height of 90
    const double ink = 1.6 * k;
    const double r = 12 * k;
    cairo_save(CR);
    roundedRect(CR, 1.5 * k, 1.5 * k, W - 3 * k, H - 3 * k, r);
    cairo_clip(CR);
    // Sky in flat bands.
    const double horizon = H * 0.5;
    // Each band is one pixel too tall so that rounding leaves no seam between neighbours. The
    // blend factor i / 3.0 takes the values 0, 1/3, 2/3 and 1, which gives both theme colours a
    // band of their own.
    for (int i = 0; i < 4; ++i) {
        cairo_rectangle(CR, 0, horizon * i / 4, W, horizon / 4 + 1);
        fill(CR, mix(T.skyTop, T.skyLow, i / 3.0));
    }
    // The count follows the width, for example 26 stars at W = 160, and the pack id as seed gives
    // each night pack its own pattern. The stars come before the moon or planet so that the disc
    // covers them.
    if (T.night) stars(CR, W, horizon, static_cast<int>(W / 6), PACK_ID);
    // Sun, moon or planet.
    const double sx = W * 0.78, sy = H * 0.2;
    switch (PACK_ID) {
    case 3:
        // The centre is just above the horizon and the radius is 16 k, so the ground painted later
        // hides the lower part and the sun appears to set.
        cairo_arc(CR, sx, horizon * 0.95, 16 * k, 0, 2 * PI);
        fill(CR, 0xFFB36B);
        break;
    case 5:
        cairo_arc(CR, sx, sy, 7 * k, 0, 2 * PI);
        fill(CR, 0xF4E9D8);
        break;
    case 8:
        cairo_arc(CR, sx, sy + 4 * k, 11 * k, 0, 2 * PI);
        inked(CR, 0x3E7FD9, ink);
        ellipse(CR, sx - 3 * k, sy + 1 * k, 5 * k, 3.5 * k);
        fill(CR, 0x49B35A);
        ellipse(CR, sx + 5 * k, sy + 9 * k, 3 * k, 2 * k);
        fill(CR, 0x49B35A);
        break;
    case 9:
        // A window on the wall of the toy room.
        roundedRect(CR, W * 0.66, H * 0.08, W * 0.22, H * 0.3, 3 * k);
        inked(CR, 0xFFFFFF, ink);
        roundedRect(CR, W * 0.68, H * 0.11, W * 0.18, H * 0.24, 2 * k);
        fill(CR, 0xFFF3B0);
        break;
    case 99:
        cairo_arc(CR, sx, sy + 3 * k, 9 * k, 0, 2 * PI);
        inked(CR, 0xB85CFF, ink);
        ellipse(CR, sx, sy + 3 * k, 16 * k, 4 * k);
        rgb(CR, 0x3CF2FF);
        cairo_set_line_width(CR, 1.6 * k);
        cairo_stroke(CR);
        break;
    default:
        cairo_arc(CR, sx, sy, 9 * k, 0, 2 * PI);
        fill(CR, PACK_ID == 1 ? 0xFFF1B8 : 0xFFE66B);
        break;
    }
    // Horizon shapes.
    switch (PACK_ID) {
    case 0:
        // The base lies 4 k below the horizon on purpose. The ground is painted after these shapes
        // and cuts them off at the horizon, which hides their lower outline; the other packs'
        // shapes use the same trick.
        bumps(CR, W, horizon + 4 * k, 14 * k, 4, 0x9BDC6A, 3, false, ink);
        break;
    case 1:
        for (int i = 0; i < 3; ++i) {
            // Widths vary from 0.18 W to 0.24 W and the starts are 0.34 W apart, so neighbours
            // never touch and the last one ends at W at the latest.
            const double x = W * (0.08 + i * 0.34), w = W * (0.18 + 0.06 * hash01(i, 7)),
                         h = (14 + 8 * hash01(i, 9)) * k;
            cairo_move_to(CR, x, horizon + 4 * k);
            cairo_line_to(CR, x + w * 0.15, horizon - h);
            cairo_line_to(CR, x + w * 0.85, horizon - h);
            cairo_line_to(CR, x + w, horizon + 4 * k);
            cairo_close_path(CR);
            inked(CR, 0xD0784A, ink);
        }
        break;
    case 2:
        bumps(CR, W, horizon + 4 * k, 28 * k, 4, 0xD8E8F6, 11, true, ink);
        break;
    case 3:
        for (int i = 0; i < 9; ++i) {
            const double x = i * W / 8 - 6 * k, w = W / 10, h = (14 + 22 * hash01(i, 4)) * k;
            cairo_rectangle(CR, x, horizon + 4 * k - h, w, h);
            inked(CR, 0x3A3552, ink);
            for (int j = 0; j < 3; ++j)
                if (hash01(i, j) > 0.4) {
                    // Windows count down from the roof, so on a low building the lower ones fall
                    // behind the ground. With h = 14 k, the third starts 6 k below the horizon and
                    // is covered.
                    cairo_rectangle(CR, x + w * 0.3, horizon - h + (6 + j * 7) * k, w * 0.18, 3 * k);
                    fill(CR, T.accent);
                }
        }
        break;
    case 4:
        cairo_rectangle(CR, 0, horizon - 6 * k, W, 14 * k);
        fill(CR, 0x2FA9DF);
        for (int i = 0; i < 5; ++i) {
            cairo_rectangle(CR, W * (0.1 + i * 0.2), horizon - 2 * k, 8 * k, 1.4 * k);
            fill(CR, 0xFFFFFF, 0.7);
        }
        sailboat(CR, W * 0.3, horizon + 2 * k, 16 * k, 0xFFFFFF, ink);
        break;
    case 5:
        volcano(CR, W * 0.35, horizon + 6 * k, 46 * k, T.accent, ink);
        break;
    case 6:
        crane(CR, W * 0.2, horizon + 6 * k, 34 * k, T.accent, ink);
        for (int i = 0; i < 3; ++i) {
            cairo_rectangle(CR, W * (0.55 + i * 0.12), horizon - 6 * k, W * 0.11, 10 * k);
            inked(CR, i == 1 ? 0x3A7BD5 : 0xD9463B, ink);
        }
        break;
    case 7:
        bumps(CR, W, horizon + 4 * k, 16 * k, 7, 0xD9862F, 5, false, ink);
        break;
    case 9:
        cairo_rectangle(CR, 0, horizon - 4 * k, W, 6 * k);
        inked(CR, 0xFFFFFF, ink);
        break;
    case 99:
        for (int i = 0; i < 4; ++i) {
            const double x = W * (0.1 + i * 0.25);
            // The same 6 * (i % 2) goes into both the rise and the height, so short and tall
            // blocks alike end 4 k below the horizon.
            roundedRect(CR, x, horizon - (10 + 6 * (i % 2)) * k, 14 * k, (14 + 6 * (i % 2)) * k, 3 * k);
            inked(CR, 0x2C2F66, ink);
            cairo_rectangle(CR, x + 3 * k, horizon - (6 + 6 * (i % 2)) * k, 8 * k, 1.5 * k);
            fill(CR, i % 2 ? T.accent : T.roadEdge);
        }
        break;
    default:
        break;
    }
    // Ground.
    cairo_rectangle(CR, 0, horizon, W, H - horizon);
    // Has to follow the horizon shapes, whose feet it covers, and precede the loop and the props
    // that stand on it.
    fill(CR, T.ground);
    cairo_rectangle(CR, 0, H * 0.9, W, H * 0.1);
    fill(CR, T.groundDark);
    if (PACK_ID == 9) {
        for (int i = 1; i < 6; ++i) {
            cairo_move_to(CR, 0, horizon + i * (H - horizon) / 6);
            cairo_line_to(CR, W, horizon + i * (H - horizon) / 6);
        }
        rgb(CR, T.groundDark);
        cairo_set_line_width(CR, 1 * k);
        cairo_stroke(CR);
        // The rug is larger than the loop drawn over it, 0.4 W against 0.34 W, so it shows all
        // round the track.
        ellipse(CR, W * 0.5, H * 0.74, W * 0.4, H * 0.2);
        fill(CR, T.accent, 0.85);
    }
    if (PACK_ID == 99) {
        rgb(CR, T.roadEdge, 0.35);
        cairo_set_line_width(CR, 0.8 * k);
        // Lines leave the horizon to both sides, moving 90 k sideways on the way down. The last
        // leftward line ends at 210 k, so the lattice fills the ground for widths up to about 2.3
        // times the height. They share one stroke, so the translucent colour does not build up
        // where they cross.
        for (int i = -8; i < 16; ++i) {
            cairo_move_to(CR, i * 20 * k, horizon);
            cairo_line_to(CR, i * 20 * k + (H - horizon) * 2, H);
            cairo_move_to(CR, i * 20 * k, horizon);
            cairo_line_to(CR, i * 20 * k - (H - horizon) * 2, H);
        }
        cairo_stroke(CR);
    }
    if (PACK_ID == 8) {
        crater(CR, W * 0.15, H * 0.68, 18 * k, T.ground, ink);
        crater(CR, W * 0.86, H * 0.86, 22 * k, T.ground, ink);
        // Coming soon: a flag on the moon instead of a track.
        cairo_move_to(CR, W * 0.5, H * 0.8);
        cairo_line_to(CR, W * 0.5, H * 0.45);
        rgb(CR, colour::INK);
        cairo_set_line_width(CR, 1.8 * k);
        cairo_stroke(CR);
        cairo_rectangle(CR, W * 0.5, H * 0.45, 18 * k, 11 * k);
        inked(CR, colour::ORANGE, ink);
        // Drawn after the pole so that the mound hides its foot.
        ellipse(CR, W * 0.5, H * 0.8, 8 * k, 2.5 * k);
        fill(CR, T.groundDark);
    } else {
        // The slot-car loop every pack is about.
        const double cx = W * 0.5, cy = H * 0.72, rx = W * 0.34, ry = H * 0.14;
        // The road is built from ever narrower strokes along the same ellipse, widths 15, 12.5 and
        // 9.5. That leaves 1.25 k of ink and 1.5 k of edge on each side. The ellipse is traced
        // before each stroke because cairo_stroke uses up the path.
        ellipse(CR, cx, cy, rx, ry);
        rgb(CR, colour::INK);
        cairo_set_line_width(CR, 15 * k);
        cairo_stroke(CR);
        ellipse(CR, cx, cy, rx, ry);
        rgb(CR, T.roadEdge);
        cairo_set_line_width(CR, 12.5 * k);
        cairo_stroke(CR);
        ellipse(CR, cx, cy, rx, ry);
        rgb(CR, T.road);
        cairo_set_line_width(CR, 9.5 * k);
        cairo_stroke(CR);
        const double dash[] = {3 * k, 3 * k};
        cairo_set_dash(CR, dash, 2, 0);
        ellipse(CR, cx, cy, rx, ry);
        rgb(CR, 0xFFFFFF, 0.8);
        cairo_set_line_width(CR, 1 * k);
        cairo_stroke(CR);
        // The dash pattern stays in the cairo state, so without this reset the outlines of the
        // props below would be dashed as well.
        cairo_set_dash(CR, nullptr, 0, 0);
        // Start line, chequered.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 2; ++j) {
                // Four rows of 2.4 k make 9.6 k, just covering the 9.5 k road surface, and the two
                // columns are centred on cx. The line crosses the loop at its lowest point, cy +
                // ry.
                cairo_rectangle(CR, cx - 2 * k + j * 2 * k, cy + ry - 4.75 * k + i * 2.4 * k, 2 * k, 2.4 * k);
                fill(CR, (i + j) % 2 ? 0x1F2A44 : 0xFFFFFF);
            }
        paintProp(CR, T, 0, W * 0.1, H * 0.72, 30 * k);
        paintProp(CR, T, 1, W * 0.9, H * 0.7, 26 * k);
        // Stands inside the loop and comes last, so it overlaps the far side of the road as a
        // nearer object should.
        paintProp(CR, T, 0, W * 0.5, H * 0.68, 22 * k);
    }
    cairo_restore(CR);
    // Frame: ink, then a white inner line.
    roundedRect(CR, 1.5 * k, 1.5 * k, W - 3 * k, H - 3 * k, r);
    // This outline matches the clip, but the restore has lifted the clip by now. Otherwise the
    // outer half of the 3 k stroke would be cut away.
    rgb(CR, colour::INK);
    cairo_set_line_width(CR, 3 * k);
    cairo_stroke(CR);
    roundedRect(CR, 4 * k, 4 * k, W - 8 * k, H - 8 * k, r - 2.5 * k);
    rgb(CR, 0xFFFFFF, 0.9);
    cairo_set_line_width(CR, 2 * k);
    cairo_stroke(CR);
}

// Returns false and leaves SPOT untouched when the track has no placement, so its fields may be
// read only after a true result.
bool carIconSpot(const std::string& NAME, IconSpot& SPOT) {
    // The track grid's own placement of the car icon (x, y, mirrored) and the icon's 64 × 40 frame.
    const std::optional<LayerTracks::CarPlacement> place = LayerTracks::carPlacement(NAME);
    if (!place) return false;
    // The casts drop fractions, so scaleX has to be at least 1 in size for its sign to survive.
    const int x = static_cast<int>(place->x), y = static_cast<int>(place->y),
              sx = static_cast<int>(place->scaleX);
    // A mirrored icon extends to the left of its anchor: x = 100 covers 100 to 164 normally, but
    // 36 to 100 with a negative scale.
    SPOT.left = sx > 0 ? x : x - 64;
    SPOT.right = sx > 0 ? x + 64 : x;
    SPOT.top = y;
    SPOT.bottom = y + 40;
    SPOT.mirrored = sx < 0;
    return true;
}

// Paints at the origin in the fixed thumbnail size. If the layout does not parse, samples stays
// empty and the picture still gets its ground, scenery and frame, only without road and start
// line. ROAD_ID affects just the road surface colour.
void paintThumbnail(cairo_t* CR, const PackTheme& T, const std::string& NAME, const nlohmann::json& LAYOUT,
                    int ROAD_ID) {
    const double W = THUMB_W, H = THUMB_H, r = 14;
    IconSpot spot;
    const bool hasSpot = carIconSpot(NAME, spot);
    // The rail, sampled in layout screen pixels, lifted by its height.
    struct Sample {
        // x and y are already lifted to where the point appears on screen; z is kept so that the
        // road can be split into lower and raised parts.
        double x, y, z;
    };
    std::vector<Sample> samples;
    // The parser works on a copy, so the caller's LAYOUT stays as it was whatever parsing does to
    // its argument.
    nlohmann::json layout = LAYOUT;
    std::vector<std::unique_ptr<Tile>> tiles;
    BezierTool path;
    Matrix world;
    if (TrackParser::parseTrack(layout, tiles, path, world)) {
        Vect v;
        const int n = path.numSegments();
        for (int s = 0; s < n; ++s)
            for (int i = 0; i < 12; ++i) {
                // The whole part of the position selects the piece and the fraction the place
                // along it. Each piece gives points at 0, 1/12 up to 11/12; its end is left to the
                // start of the next piece.
                path.getVectorAtNext(s + i / 12.0, 0, v);
                samples.push_back({world.transformX(v.x, v.y), world.transformY(v.x, v.y) - v.z, v.z});
            }
    }
    // The bounds start inside out so that the first sample replaces all four. They are used only
    // when there are samples.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const Sample& p : samples) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const double margin = 14;
    double fit = 1, ox = 0, oy = 0;
    if (!samples.empty()) {
        // Given in layout pixels and added before scaling. It exceeds 46, half the road width of
        // 92 used below, so a road along the outer edge still fits, and it also keeps the divisors
        // above zero.
        const double pad = 50; // half a road beyond the rails
        // Taking the smaller ratio makes both directions fit without distorting the track.
        fit = std::min((W - 2 * margin) / (x1 - x0 + 2 * pad), (H - 2 * margin) / (y1 - y0 + 2 * pad));
        // Moves the middle of the bounds to the middle of the picture. For x from 100 to 500 and
        // fit = 0.2, ox is W / 2 - 60, and the midpoint 300 lands at 60 + ox = W / 2.
        ox = W / 2 - (x0 + x1) / 2 * fit;
        oy = H / 2 - (y0 + y1) / 2 * fit;
    }
    auto at = [&](const Sample& P) { return std::make_pair(ox + P.x * fit, oy + P.y * fit); };

    cairo_save(CR);
    roundedRect(CR, 1.5, 1.5, W - 3, H - 3, r);
    cairo_clip(CR);
    rgb(CR, T.ground);
    cairo_paint(CR);
    // A faint diamond lattice: the cells of the toy world.
    rgb(CR, T.groundDark, 0.35);
    cairo_set_line_width(CR, 1);
    // Each line moves 2 H sideways over the height H, the same two-to-one slope as the sides of
    // isoBox.
    for (int i = -12; i < 12; ++i) {
        cairo_move_to(CR, i * 24, 0);
        cairo_line_to(CR, i * 24 + H * 2, H);
        cairo_move_to(CR, i * 24 + W, 0);
        cairo_line_to(CR, i * 24 + W - H * 2, H);
    }
    cairo_stroke(CR);
    // The road: lower parts first so bridges pass over them.
    const double roadW = std::max(5.0, 92 * fit);
    // All three passes finish for the lower level before the raised one starts, so a bridge
    // carries its own dark outline across the road beneath. Swapping the two loops would merge the
    // surfaces at the crossing.
    for (int level = 0; level < 2; ++level) {
        for (int pass = 0; pass < 3; ++pass) {
            bool drawing = false;
            for (const Sample& p : samples) {
                // Samples with z up to 1 belong to level 0, higher ones to level 1, so each sample
                // is drawn on exactly one level.
                const bool mine = (p.z > 1) == (level == 1);
                if (!mine) {
                    // Ends the run, so the next sample of this level begins with a move. Otherwise
                    // a straight road would be drawn across the stretch that belongs to the other
                    // level.
                    drawing = false;
                    continue;
                }
                const auto [px, py] = at(p);
                if (!drawing)
                    cairo_move_to(CR, px, py);
                else
                    cairo_line_to(CR, px, py);
                drawing = true;
            }
            // Widths of +3, +1 and -1.5 around roadW leave 1 pixel of ink and 1.25 pixels of edge
            // on each side.
            if (pass == 0) {
                rgb(CR, colour::INK);
                cairo_set_line_width(CR, roadW + 3);
            } else if (pass == 1) {
                rgb(CR, T.roadEdge);
                cairo_set_line_width(CR, roadW + 1);
            } else {
                rgb(CR, ROAD_ID == 2 ? shade(T.road, 0.8) : T.road);
                cairo_set_line_width(CR, roadW - 1.5);
            }
            // Round caps reach half a line width beyond each run, which helps to close the joint
            // where the road changes level, since neither level draws the segment between the two
            // samples.
            cairo_set_line_cap(CR, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(CR, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(CR);
        }
    }
    // Chequered start line across the road at the middle of the first piece.
    if (!samples.empty()) {
        Vect v;
        // The path is queried only when samples exist, which means that parsing succeeded and the
        // path has at least one piece.
        path.getVectorAtNext(0.5, 0, v);
        const auto [px, py] = at({world.transformX(v.x, v.y), world.transformY(v.x, v.y) - v.z, v.z});
        Vect ahead;
        path.getVectorAtNext(0.5, 20, ahead);
        // Along and across the road in the world, turned to the picture by the layout's transform.
        double ux = ahead.x - v.x, uy = ahead.y - v.y;
        // Dividing by the length gives a unit vector, so one unit in the matrix below equals one
        // world unit along the road, scaled by fit.
        const double len = std::max(1e-9, std::hypot(ux, uy));
        ux /= len;
        uy /= len;
        // Where the transform sends the origin. Subtracting it from transformed directions removes
        // the translation and leaves only rotation and scale; px and py supply the position
        // instead.
        const double ox0 = world.transformX(0, 0), oy0 = world.transformY(0, 0);
        cairo_matrix_t m;
        // The matrix makes x run along the road and y across it. For a road along world x, (ux,
        // uy) is (1, 0) and the across direction (-uy, ux) is (0, 1).
        cairo_matrix_init(&m, (world.transformX(ux, uy) - ox0) * fit, (world.transformY(ux, uy) - oy0) * fit,
                          (world.transformX(-uy, ux) - ox0) * fit, (world.transformY(-uy, ux) - oy0) * fit,
                          px, py);
        cairo_save(CR);
        cairo_transform(CR, &m);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 2; ++j) {
                cairo_rectangle(CR, -12 + j * 12, -46 + i * 23, 12, 23);
                rgb(CR, (i + j) % 2 ? colour::INK : colour::WHITE);
                cairo_fill(CR);
            }
        cairo_restore(CR);
    }
    // Props on free ground, never under the car icon.
    int placed = 0;
    // Rows go from top to bottom, so nearer props overlap those behind. The jitter of at most 5 is
    // smaller than the row step of 18, which keeps this order. Upper rows also get the first claim
    // on the seven places.
    for (int gy = 0; gy < 6 && placed < 7; ++gy)
        for (int gx = 0; gx < 6 && placed < 7; ++gx) {
            // Odd rows shift by half a cell to avoid straight columns. For gx = 0 and gy = 1, px
            // lies between 22 and 28 and py between 40 and 45.
            const double px = 12 + (gx + 0.5 * (gy % 2)) * 20 + hash01(gx, gy) * 6,
                         py = 22 + gy * 18 + hash01(gy, gx + 9) * 5;
            if (px > W - 10 || py > H - 6) continue;
            // The grid writes the track's number over the upper left of the thumbnail.
            if (px < 46 && py > 30 && py - 20 < 74) continue;
            // (px, py) is the prop's foot, so its height counts too: a prop standing below the
            // icon is refused if 16 pixels up would still reach it.
            if (hasSpot && px > spot.left - 8 && px < spot.right + 8 && py > spot.top - 2 &&
                py - 16 < spot.bottom + 4)
                continue;
            bool clear = true;
            for (const Sample& p : samples) {
                const auto [sx, sy] = at(p);
                // The first test keeps the foot off the road, the second the body, taken as a
                // point 10 pixels higher. With roadW = 10 the foot needs 14 pixels sideways but
                // only 10 vertically, because of the factor 1.4, and the body needs 11 in every
                // direction.
                if (std::hypot(sx - px, (sy - py) * 1.4) < roadW / 2 + 9 ||
                    std::hypot(sx - px, sy - (py - 10)) < roadW / 2 + 6) {
                    clear = false;
                    break;
                }
            }
            // Skips about a third of the free cells so that the planting looks irregular. Only the
            // length of NAME enters the hash, so names of equal length thin out the same cells.
            if (!clear || hash01(gx * 3 + 1, gy * 5 + NAME.size()) < 0.35) continue;
            // Counting only placed props keeps the two kinds alternating, whatever cells were
            // skipped in between.
            paintProp(CR, T, placed, px, py, 19);
            ++placed;
        }
    // The clip has to go before the frame is stroked, as half of the outer line lies outside it.
    cairo_restore(CR);
    roundedRect(CR, 1.5, 1.5, W - 3, H - 3, r);
    rgb(CR, colour::INK);
    cairo_set_line_width(CR, 3);
    cairo_stroke(CR);
    roundedRect(CR, 4.5, 4.5, W - 9, H - 9, r - 3);
    rgb(CR, 0xFFFFFF, 0.85);
    cairo_set_line_width(CR, 2);
    cairo_stroke(CR);
}

} // namespace art::gui
