/*
 * Draws the shapes the interface pictures are built from, by laying cairo paths and painting them
 * in layers from back to front. Shape code builds a path in the context, then hands it to a paint
 * helper that strokes the ink, fills the colour and leaves the path empty for the next shape. The
 * round button moves and scales the origin to its own centre before it calls a glyph, so glyphs
 * work in fixed units around (0, 0). The larger pieces scale a fixed design box to the size asked
 * for. Path, source colour, line cap, line join and fill rule all live in the shared context and
 * outlast a call unless a save and restore encloses it.
 */
#include "gui/GuiDraw.h"

#include <algorithm>
#include <cmath>

namespace art::gui {

namespace {
constexpr double PI = 3.14159265358979323846;
// Glyph outline width, in glyph units.
constexpr double GLYPH_INK = 2.6;
} // namespace

// Sets the one source that both strokes and fills use, so it stays in force for later painting
// until the next call. Bits above the low 24 are masked away.
void rgb(cairo_t* CR, uint32_t RGB, double ALPHA) {
    cairo_set_source_rgba(CR, ((RGB >> 16) & 255) / 255.0, ((RGB >> 8) & 255) / 255.0, (RGB & 255) / 255.0,
                          ALPHA);
}

uint32_t mix(uint32_t A, uint32_t B, double T) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = (A >> shift) & 255, b = (B >> shift) & 255;
        out |= static_cast<uint32_t>(std::clamp(std::lround(a + (b - a) * T), 0L, 255L)) << shift;
    }
    return out;
}

// Both branches give RGB itself at FACTOR 1, so the scale has no jump there. 0.78 keeps 78% of
// each channel, 1.25 goes a quarter of the way to white, and 2 or more is plain white.
uint32_t shade(uint32_t RGB, double FACTOR) {
    return FACTOR <= 1 ? mix(0x000000, RGB, FACTOR) : mix(RGB, 0xFFFFFF, FACTOR - 1);
}

// Only adds to the current path, so several boxes can be gathered and painted together. The new
// sub-path stops cairo from drawing a line from the previous shape to the first arc; the straight
// sides come from cairo joining one arc to the next.
void roundedRect(cairo_t* CR, double X, double Y, double W, double H, double R) {
    // A radius over half the shorter side would make the corner arcs overlap. At exactly half, as
    // with a 3.2 wide box and radius 1.6, the short ends become half circles.
    R = std::min({R, W / 2, H / 2});
    cairo_new_sub_path(CR);
    cairo_arc(CR, X + W - R, Y + R, R, -PI / 2, 0);
    cairo_arc(CR, X + W - R, Y + H - R, R, 0, PI / 2);
    cairo_arc(CR, X + R, Y + H - R, R, PI / 2, PI);
    cairo_arc(CR, X + R, Y + R, R, PI, 1.5 * PI);
    cairo_close_path(CR);
}

// The stroke is centred on the path and goes down first, so the fill hides its inner half: an
// OUTLINE of 5.2 shows 2.6 of ink. An OUTLINE of 0 skips the stroke. With ALPHA below 1 the hidden
// half shines through the fill a little. The round join stays set on the context afterwards.
void inked(cairo_t* CR, uint32_t FILL, double OUTLINE, uint32_t INK, double ALPHA) {
    if (OUTLINE > 0) {
        rgb(CR, INK, ALPHA);
        cairo_set_line_width(CR, OUTLINE);
        cairo_set_line_join(CR, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(CR);
    }
    rgb(CR, FILL, ALPHA);
    cairo_fill(CR);
}

void inkedStroke(cairo_t* CR, double WIDTH, uint32_t FILL, double OUTLINE, uint32_t INK) {
    // The first stroke consumes the path, so a copy is kept for the second. The copy is in user
    // coordinates, so the transform must not change before it is appended, and it has to be
    // destroyed here.
    cairo_path_t* path = cairo_copy_path(CR);
    cairo_set_line_cap(CR, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(CR, CAIRO_LINE_JOIN_ROUND);
    rgb(CR, INK);
    // Ink shows by OUTLINE / 2 on each side: a WIDTH of 4.5 with an OUTLINE of 5.2 strokes 9.7 of
    // ink under 4.5 of colour.
    cairo_set_line_width(CR, WIDTH + OUTLINE);
    cairo_stroke(CR);
    cairo_append_path(CR, path);
    rgb(CR, FILL);
    cairo_set_line_width(CR, WIDTH);
    cairo_stroke(CR);
    cairo_path_destroy(path);
}

// Expects an empty path, since the first arc would otherwise be joined to whatever is there. For R
// = 36 the discs have radii 33.5 (ink), 31 (white) and 27 (body); k scales these steps for other
// sizes.
void roundButton(cairo_t* CR, double CX, double CY, double R, uint32_t BODY, const Glyph& GLYPH) {
    const double k = R / 36; // the family is designed at a radius of 36
    // Soft shadow under the button.
    for (int i = 0; i < 3; ++i) {
        // Three shrinking discs overlap, so the shadow gets denser inwards and its edge looks
        // soft. The largest is 2k smaller and 2k lower, so its bottom ends exactly at CY + R and
        // stays within the button's radius.
        cairo_arc(CR, CX, CY + 2 * k, R - 2 * k - i * 1.2 * k, 0, 2 * PI);
        rgb(CR, 0x000000, 0.12);
        cairo_fill(CR);
    }
    cairo_arc(CR, CX, CY, R - 2.5 * k, 0, 2 * PI);
    rgb(CR, colour::INK);
    cairo_fill(CR);
    cairo_arc(CR, CX, CY - 0.5 * k, R - 5 * k, 0, 2 * PI);
    rgb(CR, colour::WHITE);
    cairo_fill(CR);
    // Body with a darker lip at the bottom.
    const double body = R - 9 * k;
    // The clip holds the body's colours inside its disc. The dark shade floods it, then a disc of
    // the same radius raised by 3.5k leaves a dark crescent at the bottom; without the clip that
    // disc would run over the white ring.
    cairo_save(CR);
    cairo_arc(CR, CX, CY, body, 0, 2 * PI);
    cairo_clip(CR);
    rgb(CR, shade(BODY, 0.78));
    cairo_paint(CR);
    cairo_arc(CR, CX, CY - 3.5 * k, body, 0, 2 * PI);
    rgb(CR, BODY);
    cairo_fill(CR);
    // Highlight on the upper left.
    cairo_save(CR);
    cairo_translate(CR, CX - body * 0.32, CY - body * 0.5);
    cairo_rotate(CR, -0.5);
    cairo_scale(CR, body * 0.45, body * 0.22);
    cairo_arc(CR, 0, 0, 1, 0, 2 * PI);
    // Restoring drops the rotation and scale but keeps the path, so the unit circle stays a tilted
    // ellipse. It is filled while the body clip still applies.
    cairo_restore(CR);
    rgb(CR, 0xFFFFFF, 0.35);
    cairo_fill(CR);
    cairo_restore(CR);
    // An empty function gives a plain button. The save and restore around the call undo the
    // glyph's transform and its line settings.
    if (GLYPH) {
        cairo_save(CR);
        cairo_translate(CR, CX, CY - 1.5 * k);
        // At R = 36 the scale is 27 / 26, so one glyph unit is about one design pixel. The 1.5k
        // lift centres the glyph on the raised face rather than on the whole disc.
        cairo_scale(CR, body / 26, body / 26);
        GLYPH(CR);
        cairo_restore(CR);
    }
}

namespace glyph {

namespace {
void fillInk(cairo_t* CR) {
    inked(CR, colour::WHITE, 2 * GLYPH_INK);
}

void speakerPath(cairo_t* CR, double DX) {
    cairo_move_to(CR, DX - 14, -6);
    cairo_line_to(CR, DX - 7, -6);
    cairo_line_to(CR, DX + 3, -14);
    cairo_line_to(CR, DX + 3, 14);
    cairo_line_to(CR, DX - 7, 6);
    cairo_line_to(CR, DX - 14, 6);
    cairo_close_path(CR);
}

// The upright side stands at X0 and reaches HALF above and below the axis; the point lies on the
// axis at TIP.
void triangle(cairo_t* CR, double X0, double HALF, double TIP) {
    cairo_move_to(CR, X0, -HALF);
    cairo_line_to(CR, TIP, 0);
    cairo_line_to(CR, X0, HALF);
    cairo_close_path(CR);
}
} // namespace

void pause(cairo_t* CR) {
    roundedRect(CR, -12, -14, 8.5, 28, 3);
    roundedRect(CR, 3.5, -14, 8.5, 28, 3);
    fillInk(CR);
}

void restart(cairo_t* CR) {
    const double a0 = -PI / 6, a1 = 1.5 * PI, r = 11.5;
    // The arc covers 300 degrees clockwise on screen, from -30 to 270, and leaves a 60 degree gap
    // for the arrowhead.
    cairo_new_path(CR);
    cairo_arc(CR, 0, 1, r, a0, a1);
    inkedStroke(CR, 5.5, colour::WHITE, 2 * GLYPH_INK);
    // Arrowhead at the end of the turn, pointing along it.
    const double px = r * std::cos(a1), py = 1 + r * std::sin(a1);
    // t is the direction of travel and n points outwards from the centre. At 270 degrees the arc
    // ends at (0, -10.5) and t is (1, 0), so the tip lands at (10, -10.5) and the base corners at
    // x = -2, y = -18 and -3.
    const double tx = -std::sin(a1), ty = std::cos(a1), nx = std::cos(a1), ny = std::sin(a1);
    cairo_move_to(CR, px + tx * 10, py + ty * 10);
    cairo_line_to(CR, px + nx * 7.5 - tx * 2, py + ny * 7.5 - ty * 2);
    cairo_line_to(CR, px - nx * 7.5 - tx * 2, py - ny * 7.5 - ty * 2);
    cairo_close_path(CR);
    fillInk(CR);
}

void menu(cairo_t* CR) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            roundedRect(CR, -13.5 + c * 10, -13.5 + r * 10, 7, 7, 1.8);
    // Squares 7 wide at a pitch of 10 leave gaps of 3. Ink of 2.6 from both sides closes these, so
    // the grid reads as white squares on one dark plate.
    fillInk(CR);
}

void sound(cairo_t* CR, int MODE) {
    // The speaker moves 2 units further left when waves or a note need room on its right. Any MODE
    // other than 0 and 1 draws the note.
    const double dx = MODE == 0 ? -3 : -5;
    speakerPath(CR, dx);
    fillInk(CR);
    if (MODE == 0) {
        cairo_move_to(CR, 6, -7);
        cairo_line_to(CR, 16, 7);
        cairo_move_to(CR, 16, -7);
        cairo_line_to(CR, 6, 7);
        inkedStroke(CR, 4.5, colour::WHITE, 2 * GLYPH_INK);
    } else if (MODE == 1) {
        cairo_new_path(CR);
        // Both waves are centred on the speaker's front edge at x = -2, so radii 9 and 16 reach x
        // = 7 and x = 14.
        cairo_arc(CR, dx + 3, 0, 9, -0.8, 0.8);
        inkedStroke(CR, 3.8, colour::WHITE, 2 * GLYPH_INK);
        cairo_new_path(CR);
        cairo_arc(CR, dx + 3, 0, 16, -0.75, 0.75);
        inkedStroke(CR, 3.8, colour::WHITE, 2 * GLYPH_INK);
    } else {
        // A quaver beside the speaker: music on.
        cairo_move_to(CR, 10, 8);
        cairo_line_to(CR, 10, -13);
        cairo_line_to(CR, 17, -9);
        inkedStroke(CR, 3.6, colour::WHITE, 2 * GLYPH_INK);
        cairo_save(CR);
        cairo_translate(CR, 7, 9);
        cairo_scale(CR, 1, 0.8);
        cairo_arc(CR, 0, 0, 4.6, 0, 2 * PI);
        // The scale must be gone before the outline is stroked, because cairo applies it to the
        // pen too: the ink would be a fifth thinner above and below the note head than at its
        // sides.
        cairo_restore(CR);
        fillInk(CR);
    }
}

void play(cairo_t* CR) {
    cairo_set_line_join(CR, CAIRO_LINE_JOIN_ROUND);
    triangle(CR, -9, 15, 15);
    fillInk(CR);
}

void next(cairo_t* CR) {
    triangle(CR, -14, 14, 6);
    fillInk(CR);
    // Painted after the triangle so that the bar's ink, which starts at x = 4.4, lies over the tip
    // at x = 6 and separates the two shapes.
    roundedRect(CR, 7, -14, 7, 28, 2.5);
    fillInk(CR);
}

void share(cairo_t* CR) {
    const double p[3][2] = {{-10, 0}, {9, -11}, {9, 11}};
    cairo_move_to(CR, p[1][0], p[1][1]);
    cairo_line_to(CR, p[0][0], p[0][1]);
    cairo_line_to(CR, p[2][0], p[2][1]);
    inkedStroke(CR, 3.5, colour::WHITE, 2 * GLYPH_INK);
    // The circles cover the ends of the links drawn before them. Each is painted before the next
    // arc is added, which would otherwise be joined to it by a line.
    for (const auto& q : p) {
        cairo_arc(CR, q[0], q[1], 6, 0, 2 * PI);
        fillInk(CR);
    }
}

void arrow(cairo_t* CR, bool RIGHT) {
    cairo_save(CR);
    // Mirroring the x axis lets one right-pointing outline serve both directions.
    if (!RIGHT) cairo_scale(CR, -1, 1);
    cairo_move_to(CR, -14, -5.5);
    cairo_line_to(CR, 1, -5.5);
    cairo_line_to(CR, 1, -14);
    cairo_line_to(CR, 16, 0);
    cairo_line_to(CR, 1, 14);
    cairo_line_to(CR, 1, 5.5);
    cairo_line_to(CR, -14, 5.5);
    cairo_close_path(CR);
    cairo_restore(CR);
    fillInk(CR);
}

void signIn(cairo_t* CR) {
    cairo_arc(CR, -4, -7, 7, 0, 2 * PI);
    fillInk(CR);
    cairo_move_to(CR, -17, 15);
    cairo_curve_to(CR, -17, 2, -11, 1, -4, 1);
    cairo_curve_to(CR, 3, 1, 9, 2, 9, 15);
    cairo_close_path(CR);
    fillInk(CR);
    // The plus of "join".
    cairo_move_to(CR, 14, -9);
    cairo_line_to(CR, 14, 3);
    cairo_move_to(CR, 8, -3);
    cairo_line_to(CR, 20, -3);
    inkedStroke(CR, 4, colour::WHITE, 2 * GLYPH_INK);
}

void gamepad(cairo_t* CR) {
    cairo_move_to(CR, -12, -8);
    cairo_line_to(CR, 12, -8);
    cairo_curve_to(CR, 19, -8, 22, 8, 18, 11);
    cairo_curve_to(CR, 14, 14, 10, 8, 6, 5);
    cairo_line_to(CR, -6, 5);
    cairo_curve_to(CR, -10, 8, -14, 14, -18, 11);
    cairo_curve_to(CR, -22, 8, -19, -8, -12, -8);
    cairo_close_path(CR);
    fillInk(CR);
    rgb(CR, colour::INK);
    cairo_rectangle(CR, -13, -2.5, 8, 3);
    // The two bars share the centre (-9, -1) and run the same way round, so under the winding rule
    // their crossing is filled; an even-odd rule would leave a hole there.
    cairo_rectangle(CR, -10.5, -5, 3, 8);
    cairo_fill(CR);
    cairo_arc(CR, 9, -3.5, 2, 0, 2 * PI);
    cairo_fill(CR);
    cairo_arc(CR, 13, 0.5, 2, 0, 2 * PI);
    cairo_fill(CR);
}

void podium(cairo_t* CR) {
    roundedRect(CR, -16, -2, 10, 16, 2);
    roundedRect(CR, -5, -14, 10, 28, 2);
    roundedRect(CR, 6, 4, 10, 10, 2);
    // All three steps end at y = 14 and stand only 1 unit apart. Painting them as one path lays
    // all the ink before any white; one by one, the ink of a later step would cover 1.6 units of
    // its neighbour.
    fillInk(CR);
}

void medal(cairo_t* CR) {
    cairo_move_to(CR, -9, -16);
    cairo_line_to(CR, -2, -2);
    cairo_line_to(CR, 2, -2);
    cairo_line_to(CR, 9, -16);
    inkedStroke(CR, 4.5, colour::WHITE, 2 * GLYPH_INK);
    // The disc's top is at y = -4, so it covers the lower end of the ribbon at y = -2 and has to
    // come after it.
    cairo_arc(CR, 0, 6, 10, 0, 2 * PI);
    fillInk(CR);
    // A star stamped into the medal.
    cairo_new_path(CR);
    // Ten corners 36 degrees apart, starting at the top, alternate between radius 6.2 and 2.6 to
    // give five points. On the empty path the first line_to acts as a move_to.
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 2.6 : 6.2, a = -PI / 2 + i * PI / 5;
        cairo_line_to(CR, r * std::cos(a), 6 + r * std::sin(a));
    }
    cairo_close_path(CR);
    rgb(CR, colour::GOLD_DARK);
    cairo_fill(CR);
}

void gear(cairo_t* CR) {
    cairo_new_path(CR);
    const int teeth = 8;
    // Each tooth takes four corners, 11.25 degrees apart: two at radius 16, then two at 11.5 for
    // the gap.
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = i * 2 * PI / (teeth * 4);
        const double r = (i % 4 == 0 || i % 4 == 1) ? 16 : 11.5;
        cairo_line_to(CR, r * std::cos(a), r * std::sin(a));
    }
    cairo_close_path(CR);
    cairo_new_sub_path(CR);
    cairo_arc_negative(CR, 0, 0, 5.5, 2 * PI, 0);
    // Even-odd turns the inner circle into a hole. The ink stroke runs round it as well, which
    // leaves an open centre of radius 2.9. The rule is set back afterwards because it stays on the
    // context and would punch holes in later overlapping shapes.
    cairo_set_fill_rule(CR, CAIRO_FILL_RULE_EVEN_ODD);
    fillInk(CR);
    cairo_set_fill_rule(CR, CAIRO_FILL_RULE_WINDING);
}

void people(cairo_t* CR) {
    for (int k = 0; k < 2; ++k) {
        // The smaller figure on the right is painted first, so the full-size one on the left
        // overlaps it and appears in front.
        const double dx = k == 0 ? 6 : -6, s = k == 0 ? 0.85 : 1;
        cairo_arc(CR, dx, -6 * s, 6 * s, 0, 2 * PI);
        fillInk(CR);
        cairo_move_to(CR, dx - 11 * s, 14);
        cairo_curve_to(CR, dx - 11 * s, 3, dx - 6 * s, 1, dx, 1);
        cairo_curve_to(CR, dx + 6 * s, 1, dx + 11 * s, 3, dx + 11 * s, 14);
        cairo_close_path(CR);
        fillInk(CR);
    }
}

} // namespace glyph

void cup(cairo_t* CR, double X, double Y, double W, double H, bool EMPTY) {
    cairo_save(CR);
    cairo_translate(CR, X, Y);
    cairo_scale(CR, W / 36, H / 40);
    // The handles' outline reaches past the 36-unit box; draw a little smaller so nothing is cut.
    cairo_translate(CR, 18, 20);
    // Shrinks about the centre of the box. The left handle's ink would reach x = 7 - 5.5 - 4.1 =
    // -2.6; scaled by 0.86 around 18 it ends near 0.3, inside the frame.
    cairo_scale(CR, 0.86, 0.9);
    cairo_translate(CR, -18, -20);
    const double ink = EMPTY ? 2.2 : 2.6;
    const uint32_t inkColour = EMPTY ? 0x6E7B93 : colour::INK;
    const uint32_t body = EMPTY ? 0xC9D2E0 : colour::GOLD;
    const uint32_t dark = EMPTY ? 0xAEB9CB : colour::GOLD_DARK;
    const double alpha = EMPTY ? 0.9 : 1;
    // Handles.
    cairo_new_path(CR);
    cairo_arc(CR, 7, 11, 5.5, PI * 0.5, PI * 1.5);
    cairo_new_sub_path(CR);
    cairo_arc_negative(CR, 29, 11, 5.5, PI * 0.5, -PI * 0.5);
    // The handles are painted twice, ink now and colour after the bowl, so their path is kept.
    cairo_path_t* handles = cairo_copy_path(CR);
    cairo_set_line_cap(CR, CAIRO_LINE_CAP_ROUND);
    rgb(CR, inkColour, alpha);
    cairo_set_line_width(CR, 3 + ink * 2);
    cairo_stroke(CR);
    // Stem and base.
    cairo_move_to(CR, 15, 24);
    cairo_line_to(CR, 21, 24);
    cairo_line_to(CR, 22, 31);
    cairo_line_to(CR, 14, 31);
    cairo_close_path(CR);
    inked(CR, dark, ink * 2, inkColour, alpha);
    roundedRect(CR, 9, 31, 18, 6.5, 2);
    inked(CR, body, ink * 2, inkColour, alpha);
    // Bowl.
    cairo_move_to(CR, 6.5, 4);
    cairo_line_to(CR, 29.5, 4);
    cairo_curve_to(CR, 29.5, 17, 25, 25, 18, 25);
    cairo_curve_to(CR, 11, 25, 6.5, 17, 6.5, 4);
    cairo_close_path(CR);
    cairo_path_t* bowl = cairo_copy_path(CR);
    inked(CR, body, ink * 2, inkColour, alpha);
    // The coloured core goes over the bowl's ink where the handles meet it, so handle and bowl
    // join without a dark line between them.
    cairo_append_path(CR, handles);
    rgb(CR, body, alpha);
    cairo_set_line_width(CR, 3);
    cairo_stroke(CR);
    // Shading on the right half and a highlight stripe on the left.
    cairo_save(CR);
    // Clipping to the saved bowl lets a plain rectangle shade everything right of x = 21 without
    // spilling over the curved side. The restore further down lifts the clip.
    cairo_append_path(CR, bowl);
    cairo_clip(CR);
    rgb(CR, dark, alpha);
    cairo_rectangle(CR, 21, 0, 20, 30);
    cairo_fill(CR);
    if (!EMPTY) {
        rgb(CR, 0xFFFFFF, 0.6);
        roundedRect(CR, 10, 6, 3.2, 11, 1.6);
        cairo_fill(CR);
    }
    cairo_restore(CR);
    cairo_path_destroy(handles);
    cairo_path_destroy(bowl);
    cairo_restore(CR);
}

void lock(cairo_t* CR, double X, double Y, double W, double H) {
    cairo_save(CR);
    cairo_translate(CR, X, Y);
    cairo_scale(CR, W / 30, H / 38);
    cairo_new_path(CR);
    // The shackle is the upper half circle with two short legs down to y = 18. The body is painted
    // later and starts at y = 16, so it hides the leg ends.
    cairo_arc(CR, 15, 14, 8, PI, 2 * PI);
    cairo_line_to(CR, 23, 18);
    cairo_move_to(CR, 7, 14);
    cairo_line_to(CR, 7, 18);
    inkedStroke(CR, 4.2, colour::STEEL, 5);
    roundedRect(CR, 2.5, 16, 25, 19.5, 4);
    inked(CR, colour::GOLD, 5);
    cairo_save(CR);
    // The darker band is a rectangle wider than the body; this clip gives it the body's rounded
    // lower corners.
    roundedRect(CR, 2.5, 16, 25, 19.5, 4);
    cairo_clip(CR);
    rgb(CR, colour::GOLD_DARK);
    cairo_rectangle(CR, 2, 28, 30, 10);
    cairo_fill(CR);
    cairo_restore(CR);
    rgb(CR, colour::INK);
    cairo_arc(CR, 15, 23.5, 3, 0, 2 * PI);
    cairo_fill(CR);
    cairo_move_to(CR, 13.5, 24);
    cairo_line_to(CR, 16.5, 24);
    cairo_line_to(CR, 17.3, 31);
    cairo_line_to(CR, 12.7, 31);
    cairo_close_path(CR);
    cairo_fill(CR);
    cairo_restore(CR);
}

void stopwatch(cairo_t* CR, double X, double Y, double D) {
    cairo_save(CR);
    cairo_translate(CR, X, Y);
    cairo_scale(CR, D / 56, D / 56);
    roundedRect(CR, 23, 2, 10, 8, 2);
    inked(CR, colour::RED, 4);
    cairo_save(CR);
    cairo_translate(CR, 45, 13);
    cairo_rotate(CR, 0.75);
    roundedRect(CR, -3.5, -4, 7, 8, 2);
    // Restored before painting, so the button keeps its tilt in the path while the ink is stroked
    // in the plain transform.
    cairo_restore(CR);
    inked(CR, colour::RED, 4);
    // The case comes after both buttons so that its rim covers their inner ends.
    cairo_arc(CR, 28, 32, 20, 0, 2 * PI);
    inked(CR, colour::RED, 5);
    cairo_arc(CR, 28, 32, 14.5, 0, 2 * PI);
    rgb(CR, colour::WHITE);
    cairo_fill(CR);
    rgb(CR, colour::INK);
    for (int i = 0; i < 12; ++i) {
        // Every third mark starts at radius 10 instead of 11.5 and is 3.5 long rather than 2. All
        // end at 13.5, just inside the dial's 14.5.
        const double a = i * PI / 6, r0 = i % 3 ? 11.5 : 10;
        cairo_move_to(CR, 28 + r0 * std::cos(a), 32 + r0 * std::sin(a));
        cairo_line_to(CR, 28 + 13.5 * std::cos(a), 32 + 13.5 * std::sin(a));
    }
    cairo_set_line_width(CR, 1.6);
    cairo_stroke(CR);
    cairo_move_to(CR, 28, 32);
    cairo_line_to(CR, 28, 21);
    cairo_move_to(CR, 28, 32);
    cairo_line_to(CR, 35, 36);
    cairo_set_line_width(CR, 3);
    cairo_set_line_cap(CR, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(CR);
    cairo_restore(CR);
}

void panel(cairo_t* CR, double SIDE, double PAD, uint32_t FILL, uint32_t EDGE) {
    // The plate reaches half the padding beyond the nominal box, so corners stay round once stretched.
    const double inset = PAD * 0.5;
    const double r = std::max(2.0, PAD * 1.6);
    // With SIDE 64 and PAD 8 the plate runs from 4 to 60 with corner radius 12.8, and the shadow
    // lies 2 lower, ending at 62, still inside the texture.
    roundedRect(CR, inset, inset + PAD * 0.25, SIDE - 2 * inset, SIDE - 2 * inset, r);
    rgb(CR, 0x000000, 0.18);
    cairo_fill(CR);
    roundedRect(CR, inset, inset, SIDE - 2 * inset, SIDE - 2 * inset, r);
    rgb(CR, EDGE);
    cairo_fill(CR);
    const double edge = std::max(1.0, PAD * 0.4);
    // Taking the edge width off the radius as well keeps the inner corners concentric with the
    // outer ones, so the rim is equally wide all round. In the same example the rim is 3.2 wide
    // and the inner radius 9.6.
    roundedRect(CR, inset + edge, inset + edge, SIDE - 2 * (inset + edge), SIDE - 2 * (inset + edge),
                r - edge);
    rgb(CR, FILL);
    cairo_fill(CR);
}

} // namespace art::gui
