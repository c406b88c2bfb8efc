#pragma once
// Drawing pieces of the interface art: one palette, one outline, one button family, so the menus and the race
// interface read as one game. Everything is drawn in design pixels on a cairo context already scaled to the
// asset scale.
#include <cairo.h>

#include <cstdint>
#include <functional>

namespace art::gui {

// 0xRRGGBB colours of the interface (flat, so they survive the 16-bit upload).
namespace colour {
constexpr uint32_t INK = 0x1F2A44;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLUE = 0x2F8CF0;
constexpr uint32_t GREEN = 0x38C257;
constexpr uint32_t ORANGE = 0xFF9F1C;
constexpr uint32_t RED = 0xF0523A;
constexpr uint32_t VIOLET = 0x7B61E8;
constexpr uint32_t GOLD = 0xFFC21A;
constexpr uint32_t GOLD_DARK = 0xE08A00;
constexpr uint32_t PANEL = 0xF7F9FD;
constexpr uint32_t PANEL_EDGE = 0xA9B7CD;
constexpr uint32_t STEEL = 0x9AA6BA;
} // namespace colour

void rgb(cairo_t* CR, uint32_t RGB, double ALPHA = 1);
// FACTOR below 1 darkens, above 1 moves towards white.
uint32_t shade(uint32_t RGB, double FACTOR);
uint32_t mix(uint32_t A, uint32_t B, double T);

void roundedRect(cairo_t* CR, double X, double Y, double W, double H, double R);
// Fills the current path with FILL over an outline of OUTLINE width (half of it shows outside) and clears it.
void inked(cairo_t* CR, uint32_t FILL, double OUTLINE, uint32_t INK = colour::INK, double ALPHA = 1);
// Strokes the current path WIDTH wide in FILL over a wider stroke in INK, and clears it.
void inkedStroke(cairo_t* CR, double WIDTH, uint32_t FILL, double OUTLINE, uint32_t INK = colour::INK);

// A glyph paints itself, white with an ink outline, centred on the origin in a box of about 40 × 40.
using Glyph = std::function<void(cairo_t*)>;

// The round button of every screen: soft drop shadow, ink rim, white ring, body with a darker lip and a
// highlight, and the glyph scaled to the button.
void roundButton(cairo_t* CR, double CX, double CY, double R, uint32_t BODY, const Glyph& GLYPH);

namespace glyph {
void pause(cairo_t* CR);
void restart(cairo_t* CR);
void menu(cairo_t* CR);
void sound(cairo_t* CR, int MODE); // 0 crossed speaker, 1 speaker with waves, 2 speaker with a note
void play(cairo_t* CR);
void next(cairo_t* CR);
void share(cairo_t* CR);
void arrow(cairo_t* CR, bool RIGHT);
void signIn(cairo_t* CR);
void gamepad(cairo_t* CR);
void podium(cairo_t* CR);
void medal(cairo_t* CR);
void gear(cairo_t* CR);
void people(cairo_t* CR);
} // namespace glyph

// A trophy cup whose frame is W × H with its top-left at (X, Y); EMPTY draws the outline of a cup not won.
void cup(cairo_t* CR, double X, double Y, double W, double H, bool EMPTY);
// A padlock in the W × H box at (X, Y).
void lock(cairo_t* CR, double X, double Y, double W, double H);
// A stopwatch in the square of side D at (X, Y).
void stopwatch(cairo_t* CR, double X, double Y, double D);
// A nine-slice panel texture: a rounded plate that leaves PAD outside its nominal box on every side.
void panel(cairo_t* CR, double SIDE, double PAD, uint32_t FILL, uint32_t EDGE);

} // namespace art::gui
