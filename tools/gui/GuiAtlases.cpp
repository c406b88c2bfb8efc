#include "gui/GuiAtlases.h"

#include "Converter.h"
#include "art/Canvas.h"
#include "gui/GuiDraw.h"
#include "gui/PackArt.h"
#include "logic/LayoutJson.h"
#include "platform/raster/Png.h"

#if __has_include("art/CarIcon.h")
#include "art/CarIcon.h"
#define SKIDLOOP_HAS_CAR_ICONS 1
#endif
#if __has_include("fonts/Font20.h")
#include "fonts/Font20.h"
#define SKIDLOOP_HAS_FONT20 1
#endif

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <optional>

namespace art::gui {

namespace fs = std::filesystem;

namespace {

constexpr double PI = 3.14159265358979323846;

// Design length to whole pixels, at least 1 so that a picture cannot lose a side at the small
// scale. Halves round up: 15 at scale 0.5 is 7.5 and gives 8.
int px(double D, double S) {
    return std::max(1, static_cast<int>(std::lround(D * S)));
}

// W and H are design units. The context is scaled before DRAW runs, so DRAW uses the same
// coordinates at every scale. DRAW is called before this returns, which is why callers can capture
// locals by reference.
template <class F> platform::Bitmap paint(double W, double H, double S, F&& DRAW) {
    Canvas canvas(px(W, S), px(H, S));
    cairo_t* cr = canvas.cr();
    cairo_scale(cr, S, S);
    DRAW(cr);
    return canvas.toBitmap();
}

Picture button(const std::string& NAME, double SIZE, double S, uint32_t BODY, const Glyph& GLYPH) {
    return {NAME, paint(SIZE, SIZE, S,
                        [&](cairo_t* cr) { roundButton(cr, SIZE / 2, SIZE / 2, SIZE / 2, BODY, GLYPH); })};
}

void tapTarget(cairo_t* cr) {
    cairo_arc(cr, 55, 55, 38, 0, 2 * PI);
    rgb(cr, colour::WHITE, 0.35);
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_arc(cr, 55, 55, 46, 0, 2 * PI);
    inkedStroke(cr, 7, colour::WHITE, 5);
    // cairo_arc() draws a line from an existing current point to its start; emptying the path
    // first keeps such a spoke out of the ring.
    cairo_new_path(cr);
    cairo_arc(cr, 55, 55, 24, 0, 2 * PI);
    inkedStroke(cr, 5, colour::WHITE, 4);
    cairo_arc(cr, 55, 55, 8, 0, 2 * PI);
    inked(cr, colour::ORANGE, 4);
}

// A pointing hand whose fingertip is at (35, 15) of its 70 × 120 frame.
void finger(cairo_t* cr) {
    // The parts are painted from back to front, cuff, palm, folded fingers, thumb, pointing
    // finger, and each covers the outlines beneath it. Reordering them changes which part seems to
    // lie on top.
    const double ink = 4.5;
    const uint32_t glove = colour::WHITE, fold = 0xDCE3EE;
    roundedRect(cr, 19, 98, 40, 19, 5);
    inked(cr, colour::BLUE, ink);
    roundedRect(cr, 16, 52, 44, 50, 15);
    inked(cr, glove, ink);
    // Folded fingers.
    for (int i = 0; i < 3; ++i) {
        // Steps of 13 with a height of 15 make neighbours overlap by 2 (y 54 to 69, 67 to 82, 80
        // to 95), so no gap shows between the fingers.
        roundedRect(cr, 42, 54 + i * 13, 20, 15, 7);
        inked(cr, glove, ink);
    }
    // Thumb across the palm.
    cairo_save(cr);
    // Only the path is turned, by about 20 degrees anticlockwise. Cairo keeps the points already
    // placed when the matrix is restored, so the outline is then inked in the frame's own
    // coordinates.
    cairo_translate(cr, 18, 76);
    cairo_rotate(cr, -0.35);
    roundedRect(cr, -6, -8, 26, 15, 7.5);
    cairo_restore(cr);
    inked(cr, glove, ink);
    // The pointing finger.
    roundedRect(cr, 26, 8, 19, 62, 9.5);
    inked(cr, glove, ink);
    roundedRect(cr, 38, 16, 4, 44, 2);
    rgb(cr, fold);
    cairo_fill(cr);
    cairo_move_to(cr, 29, 40);
    cairo_line_to(cr, 38, 40);
    rgb(cr, fold);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void shadowDiamond(cairo_t* cr, double W, double H, double ALPHA) {
    // Stacked diamonds make a soft edge without a blur.
    for (int i = 0; i < 6; ++i) {
        // The layers shrink from full size to 0.65 and add up towards the middle. With ALPHA 0.42
        // each has 0.07, so the rim shows 0.07 and the centre 1 - 0.93^6, about 0.35, a little
        // less than ALPHA itself.
        const double f = 1 - i * 0.07;
        cairo_move_to(cr, W / 2, H / 2 - H / 2 * f);
        cairo_line_to(cr, W / 2 + W / 2 * f, H / 2);
        cairo_line_to(cr, W / 2, H / 2 + H / 2 * f);
        cairo_line_to(cr, W / 2 - W / 2 * f, H / 2);
        cairo_close_path(cr);
        rgb(cr, 0x000000, ALPHA / 6);
        cairo_fill(cr);
    }
}

// An isometric block button in a 160 × 80 frame with its glyph lying on the top face.
void block(cairo_t* cr, uint32_t TOP, const Glyph& GLYPH) {
    const double ink = 3;
    // The top face spans x 12 to 148 and y 1 to 69, and the side faces reach down to y 79. That
    // nearly fills the 160 × 80 frame, so larger values would be cut off.
    const double cx = 80, cy = 35, hw = 68, hh = 34, depth = 10;
    cairo_move_to(cr, cx - hw, cy);
    cairo_line_to(cr, cx, cy + hh);
    cairo_line_to(cr, cx, cy + hh + depth);
    cairo_line_to(cr, cx - hw, cy + depth);
    cairo_close_path(cr);
    inked(cr, shade(TOP, 0.82), ink);
    cairo_move_to(cr, cx, cy + hh);
    cairo_line_to(cr, cx + hw, cy);
    cairo_line_to(cr, cx + hw, cy + depth);
    cairo_line_to(cr, cx, cy + hh + depth);
    cairo_close_path(cr);
    inked(cr, shade(TOP, 0.66), ink);
    // The top face comes after both sides, so its outline runs unbroken over the edges it shares
    // with them.
    cairo_move_to(cr, cx, cy - hh);
    cairo_line_to(cr, cx + hw, cy);
    cairo_line_to(cr, cx, cy + hh);
    cairo_line_to(cr, cx - hw, cy);
    cairo_close_path(cr);
    inked(cr, TOP, ink);
    cairo_move_to(cr, cx, cy - hh + 7);
    cairo_line_to(cr, cx + hw - 14, cy);
    cairo_line_to(cr, cx, cy + hh - 7);
    cairo_line_to(cr, cx - hw + 14, cy);
    cairo_close_path(cr);
    rgb(cr, 0xFFFFFF, 0.45);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_save(cr);
    // Cairo applies these to the glyph in reverse order: enlarge by 1.6, turn 45 degrees
    // anticlockwise, halve the height, move to the centre. The glyph point (10, 0) becomes (16,
    // 0), then (11.3, -11.3), then (11.3, -5.7), so the glyph's x axis runs parallel to the upper
    // left edge of the face. Swapping the turn and the halving would break this.
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 1, 0.5);
    cairo_rotate(cr, -PI / 4);
    cairo_scale(cr, 1.6, 1.6);
    GLYPH(cr);
    cairo_restore(cr);
}

void logoWord(cairo_t* cr, const char* TEXT, uint32_t FILL) {
    // With hinting off, the measured extents and the letter shapes scale evenly, so the word keeps
    // its proportions at every asset scale.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 100);
    cairo_text_extents_t e;
    cairo_text_extents(cr, TEXT, &e);
    // The largest scale at which the word's ink fits 270 × 64; the rest of the 300 × 90 frame is
    // left for the outlines and the extrusion. TEXT must have ink, because the extents are
    // divisors.
    const double fit = std::min(270 / e.width, 64 / e.height);
    cairo_save(cr);
    // Puts the middle of the ink, not the pen origin, at (150, 42). The bearings lead from the pen
    // to the ink's top left, and y_bearing is negative for letters above the baseline: with
    // y_bearing -73, height 75 and a fit of 0.85 the baseline lands at 42 + 35.5 × 0.85, about 72.
    cairo_translate(cr, 150 - (e.x_bearing + e.width / 2) * fit, 42 - (e.y_bearing + e.height / 2) * fit);
    cairo_scale(cr, fit, fit);
    // Extruded body, then the white and ink outlines, then the face with a lighter top.
    for (int d = 7; d >= 1; --d) {
        // The restore undoes the shift but keeps the path, so seven copies, from (3.5, 7.7) to
        // (0.5, 1.1), gather in one path. The stroke and fill after the loop then paint them as a
        // single solid body.
        cairo_save(cr);
        cairo_translate(cr, d * 0.5, d * 1.1);
        cairo_move_to(cr, 0, 0);
        cairo_text_path(cr, TEXT);
        cairo_restore(cr);
    }
    rgb(cr, colour::INK);
    cairo_set_line_width(cr, 16);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
    cairo_move_to(cr, 0, 0);
    cairo_text_path(cr, TEXT);
    // The fill below consumes the path, so a copy is kept for the clip that follows. It belongs to
    // this function and is destroyed at the end.
    cairo_path_t* face = cairo_copy_path(cr);
    // A stroke lies half outside its path: ink of width 16 shows 8 units beyond the letters, white
    // of width 8 covers the inner 4 of these, and the fill hides the inner halves. The order has
    // to go from wide to narrow.
    rgb(cr, colour::INK);
    cairo_set_line_width(cr, 16);
    cairo_stroke_preserve(cr);
    rgb(cr, colour::WHITE);
    cairo_set_line_width(cr, 8);
    cairo_stroke_preserve(cr);
    rgb(cr, shade(FILL, 0.85));
    cairo_fill(cr);
    // Clipped to the letters, the rectangle lightens their upper part. It ends at 0.45 of the
    // height above the baseline: with y_bearing -73 that is y -33. It covers x -20 to 380, so a
    // word wider than that at font size 100 would keep a darker end. The matrix must still be the
    // one the path was copied under.
    cairo_save(cr);
    cairo_append_path(cr, face);
    cairo_clip(cr);
    cairo_rectangle(cr, -20, -200, 400, 200 + e.y_bearing * 0.45);
    rgb(cr, FILL);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_path_destroy(face);
    cairo_restore(cr);
}

void waves(cairo_t* cr, double W, double H, int COUNT, int SEED) {
    // Hashes two numbers to a value from 0 to 1. Using this instead of a random generator puts the
    // waves in the same places at every scale and in every run. The unsigned arithmetic wraps by
    // design of the type, so large products are well defined.
    auto h = [](int A, int B) {
        uint32_t v = static_cast<uint32_t>(A) * 2654435761u ^ static_cast<uint32_t>(B) * 40503u;
        v ^= v >> 15;
        v *= 0x2c1b3c6dU;
        v ^= v >> 12;
        return (v & 0xFFFF) / 65535.0;
    };
    rgb(cr, 0xFFFFFF, 0.35);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < COUNT; ++i) {
        // The hash treats its two arguments differently, so swapping them gives y a value of its
        // own instead of repeating x. w lies between 14 and 24 and is half the length of a wave.
        const double x = h(i, SEED) * W, y = h(SEED, i) * H, w = 14 + 10 * h(i, i + SEED);
        cairo_move_to(cr, x - w, y);
        cairo_curve_to(cr, x - w / 2, y - 5, x, y - 5, x, y);
        cairo_curve_to(cr, x + w / 2, y - 5, x + w, y - 5, x + w, y);
        cairo_stroke(cr);
    }
}

constexpr uint32_t WATER = 0x3DAEE3;

// Adds a closed outline without clearing the path, so several calls can collect diamonds for one
// fill, as the board cells do. A caller who wants just one must start with an empty path.
void diamondPath(cairo_t* cr, double CX, double CY, double HW, double HH) {
    cairo_move_to(cr, CX, CY - HH);
    cairo_line_to(cr, CX + HW, CY);
    cairo_line_to(cr, CX, CY + HH);
    cairo_line_to(cr, CX - HW, CY);
    cairo_close_path(cr);
}

// The main menu's island: water, a board of grass cells, a slot-car loop and trees around it.
void backdrop(cairo_t* cr) {
    // The picture is built up from the water to the props, and later shapes hide earlier ones; the
    // waves, for instance, are spread over the whole frame and the island covers those in the
    // middle. W and H must match the frame that backPictures() asks for.
    const double W = 960, H = 640;
    rgb(cr, WATER);
    cairo_paint(cr);
    waves(cr, W, H, 46, 3);
    // Life on the water in the corners the island leaves free.
    const PackTheme& harbour = packTheme(4);
    paintProp(cr, harbour, 1, 120, 120, 56);
    paintProp(cr, harbour, 1, 850, 560, 48);
    const double buoys[][2] = {{820, 110}, {150, 540}, {70, 250}};
    for (const auto& b : buoys) {
        cairo_arc(cr, b[0], b[1], 7, 0, 2 * PI);
        inked(cr, colour::RED, 3);
        cairo_rectangle(cr, b[0] - 7, b[1] - 1.5, 14, 3);
        rgb(cr, colour::WHITE);
        cairo_fill(cr);
    }
    // Centre of the island's surface. With half axes of 452 and 226 and a cliff 30 deep, the
    // island takes x 28 to 932 and y 119 to 601 of the 960 × 640 frame.
    const double cx = 480, cy = 345;
    // Cliff, sand rim, grass.
    cairo_move_to(cr, cx - 452, cy);
    cairo_line_to(cr, cx, cy + 226);
    cairo_line_to(cr, cx + 452, cy);
    cairo_line_to(cr, cx + 452, cy + 30);
    cairo_line_to(cr, cx, cy + 256);
    cairo_line_to(cr, cx - 452, cy + 30);
    cairo_close_path(cr);
    inked(cr, 0xC98B45, 4);
    // The cliff is first inked as one shape, then its right half is painted over in a darker tone,
    // which gives the two faces different light.
    cairo_move_to(cr, cx, cy + 226);
    cairo_line_to(cr, cx + 452, cy);
    cairo_line_to(cr, cx + 452, cy + 30);
    cairo_line_to(cr, cx, cy + 256);
    cairo_close_path(cr);
    rgb(cr, 0xA8703A);
    cairo_fill(cr);
    diamondPath(cr, cx, cy, 452, 226);
    inked(cr, 0xF3DCA0, 4);
    // 28 less in half width and 14 less in half height than the sand, so the rim keeps the 2:1
    // slope of the board.
    diamondPath(cr, cx, cy, 424, 212);
    rgb(cr, 0x7CCB4E);
    cairo_fill(cr);
    // The grid of cells is larger than the island; the clip cuts it to the grass and must be
    // lifted before the road is drawn.
    cairo_save(cr);
    diamondPath(cr, cx, cy, 424, 212);
    cairo_clip(cr);
    // Board cells of 80 × 40 in two greens.
    for (int r = -12; r < 12; ++r)
        for (int c = -12; c < 12; ++c) {
            // Leaves out every other cell, where the base green shows. The remainder of a negative
            // odd sum is -1, so the test against 0 also works left of and above the centre. The
            // cell r 0, c 1 is drawn at (520, 365), one half cell right and down from the centre.
            if ((r + c) % 2 == 0) continue;
            const double x = cx + (c - r) * 40, y = cy + (c + r) * 20;
            diamondPath(cr, x, y, 40, 20);
        }
    rgb(cr, 0x88D358);
    cairo_fill(cr);
    cairo_restore(cr);
    // The loop: a rounded square of the board seen isometrically.
    auto loop = [&](double HALF, double RADIUS) {
        cairo_save(cr);
        cairo_matrix_t iso;
        // Maps board (u, v) to x = cx + u - v and y = cy + 8 + (u + v) / 2, so the corner (160,
        // 160) lands at (480, 513). The matrix is restored before the caller strokes, so the pen
        // stays round and the road is equally wide in all directions.
        cairo_matrix_init(&iso, 1, 0.5, -1, 0.5, cx, cy + 8);
        cairo_transform(cr, &iso);
        roundedRect(cr, -HALF, -HALF, 2 * HALF, 2 * HALF, RADIUS);
        cairo_restore(cr);
    };
    const double widths[3] = {46, 40, 32};
    const uint32_t colours[3] = {colour::INK, 0xF2F4F7, 0x4B5160};
    // Strokes of the same path, each narrower than the one before: 3 units of ink and 4 of light
    // border stay visible on either side of the road, which is 32 wide.
    for (int i = 0; i < 3; ++i) {
        loop(160, 70);
        rgb(cr, colours[i]);
        cairo_set_line_width(cr, widths[i]);
        cairo_stroke(cr);
    }
    // Red and white kerbs on the outer edge, the two slots in the lanes.
    const double dash[] = {14, 14};
    cairo_set_dash(cr, dash, 2, 0);
    // Half size and radius grow by the same amount, so the corner centres stay 90 from the middle
    // (160 - 70 and 172.5 - 82.5) and the kerb runs parallel to the road. The slots below follow
    // the same rule.
    loop(160 + 12.5, 70 + 12.5);
    rgb(cr, colour::RED);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    const double slots[] = {10, 10};
    cairo_set_dash(cr, slots, 2, 0);
    for (double off : {-5.0, 5.0}) {
        loop(160 + off, 70 + off);
        rgb(cr, 0xFFFFFF, 0.75);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
    }
    // The dash pattern stays in the context; without this reset the outlines of the props drawn
    // later would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
    // Chequered start line across the near straight.
    cairo_save(cr);
    cairo_matrix_t iso;
    cairo_matrix_init(&iso, 1, 0.5, -1, 0.5, cx, cy + 8);
    cairo_transform(cr, &iso);
    // The squares lie on the board under the same mapping as the loop. They span 142 to 178 across
    // the road: the mapping shortens distances across a straight to about 0.89, so 36 board units
    // cover its width of 32.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 2; ++j) {
            cairo_rectangle(cr, 160 - 18 + i * 6, -12 + j * 6, 6, 6);
            rgb(cr, (i + j) % 2 ? colour::INK : colour::WHITE);
            cairo_fill(cr);
        }
    cairo_restore(cr);
    const PackTheme& meadow = packTheme(0);
    // Trees in the corners of the board outside the loop, a village inside it; the middle stays free for
    // the play button. Places are board coordinates, turned like the loop.
    auto onBoard = [&](double U, double V, double& X, double& Y) {
        // The loop's mapping worked out for a single point, so a prop is placed on the board but
        // drawn upright, not sheared. The tree at (190, 175) stands at (495, 535.5). A change to
        // the loop's matrix has to be repeated here.
        X = cx + U - V;
        Y = cy + 8 + (U + V) / 2;
    };
    const double trees[][3] = {{190, 175, 40},   {172, 198, 30},   {200, 150, 28},   {-195, -180, 40},
                               {-172, -200, 30}, {-200, -150, 30}, {195, -185, 36},  {170, -200, 28},
                               {-190, 190, 36},  {-200, 160, 28},  {-100, -105, 30}, {-70, -112, 24},
                               {-110, -70, 24}};
    for (const auto& t : trees) {
        double x = 0, y = 0;
        onBoard(t[0], t[1], x, y);
        paintProp(cr, meadow, 0, x, y, t[2]);
    }
    const double houses[][3] = {{105, 95, 40}, {70, 110, 32}, {110, 55, 30}};
    for (const auto& h : houses) {
        double x = 0, y = 0;
        onBoard(h[0], h[1], x, y);
        paintProp(cr, meadow, 1, x, y, h[2]);
    }
}

void backStrip(cairo_t* cr) {
    rgb(cr, WATER);
    cairo_paint(cr);
    waves(cr, 480, 214, 14, 11);
    paintProp(cr, packTheme(4), 1, 300, 150, 70);
}

} // namespace

// The folder names end in a slash and are joined to the output path as they are. At scale 1 a
// design unit is one pixel. The list is built on the first call and then shared.
const std::vector<AssetScale>& assetScales() {
    static const std::vector<AssetScale> SCALES = {{"0x/", 0.5}, {"1x/", 1}, {"2x/", 2}};
    return SCALES;
}

// Fills PACKS in display order and UNLOCKS with the ids that need an unlock picture. Both stay
// untouched when data.xml cannot be read.
bool packInfos(const fs::path& CONTENT, std::vector<PackInfo>& PACKS, std::vector<int>& UNLOCKS,
               std::string& ERROR) {
    pugi::xml_document doc;
    const fs::path file = CONTENT / "data.xml";
    if (!doc.load_file(file.c_str())) {
        ERROR = "gui-art: cannot read " + file.string();
        return false;
    }
    std::vector<std::pair<int, PackInfo>> ordered;
    for (pugi::xml_node pack : doc.document_element().child("packs").children("pack")) {
        PackInfo info;
        info.id = pack.attribute("id").as_int();
        info.premium = pack.attribute("premium").as_int() != 0;
        info.hasTracks = pack.child("tracks").child("track");
        ordered.emplace_back(pack.attribute("order").as_int(), info);
    }
    // Stable, so packs with the same order value keep their sequence from the file and the output
    // does not vary. The positions given below are places in this sorted list, not ids.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    PACKS.clear();
    for (auto& [order, info] : ordered) {
        info.position = static_cast<int>(PACKS.size());
        PACKS.push_back(info);
    }
    UNLOCKS.clear();
    // A pack gets an unlock picture when the pack whose id is one lower has tracks. With tracks in
    // packs 1 and 2 and a pack 3 without any, the result is 2 and 3. The ids count here, not the
    // display order.
    for (const PackInfo& raced : PACKS) {
        if (!raced.hasTracks) continue;
        for (const PackInfo& next : PACKS)
            if (next.id == raced.id + 1) UNLOCKS.push_back(next.id);
    }
    std::sort(UNLOCKS.begin(), UNLOCKS.end());
    return true;
}

bool thumbnailSources(const fs::path& CONTENT, std::vector<ThumbnailSource>& OUT, std::string& ERROR) {
    pugi::xml_document doc;
    const fs::path file = CONTENT / "data.xml";
    if (!doc.load_file(file.c_str())) {
        ERROR = "gui-art: cannot read " + file.string();
        return false;
    }
    std::map<std::string, std::pair<int, ThumbnailSource>> first;
    for (pugi::xml_node pack : doc.document_element().child("packs").children("pack"))
        for (pugi::xml_node track : pack.child("tracks").children("track")) {
            const std::string name = track.attribute("selectorTexture").as_string();
            if (name.empty()) continue;
            const int id = track.attribute("id").as_int();
            auto it = first.find(name);
            if (it != first.end() && it->second.first <= id) continue;
            ThumbnailSource src;
            src.name = name;
            src.packId = pack.attribute("id").as_int();
            src.roadId = track.attribute("roadId").as_int(1);
            // A file of the race folder, as the converter takes it: no other file is read as a layout.
            const std::string file = track.attribute("data").as_string();
            if (!Converter::safeRaceFileName(file)) {
                ERROR = "gui-art: thumbnail " + name + ": refused race file name \"" + file + "\"";
                return false;
            }
            src.layout = CONTENT / "race" / file;
            first[name] = {id, src};
        }
    OUT.clear();
    for (auto& [name, entry] : first) {
        if (!fs::exists(entry.second.layout)) {
            ERROR = "gui-art: thumbnail " + name + ": no layout " + entry.second.layout.string();
            return false;
        }
        OUT.push_back(entry.second);
    }
    return true;
}

// Size in design units. For packs that are not premium it depends on the position, so packInfos()
// has to have sorted and numbered them first: positions 0 to 4 are 180 wide, later ones 200.
void packPictureSize(const PackInfo& PACK, double& W, double& H) {
    if (PACK.premium) {
        W = 270;
        H = 120;
    } else {
        W = PACK.position >= 5 ? 200 : 180;
        H = 90;
    }
}

// Shared by the gui atlas, the selector atlas and the loose panelS.png, so the panel looks the
// same in all of them.
platform::Bitmap panelSPicture(double S) {
    return paint(32, 32, S, [](cairo_t* cr) { panel(cr, 32, 4, colour::PANEL, colour::PANEL_EDGE); });
}

std::vector<Picture> guiPictures(double S) {
    std::vector<Picture> p;
    p.push_back(button("btnRestart", 72, S, colour::ORANGE, glyph::restart));
    p.push_back(button("btnPause", 72, S, colour::BLUE, glyph::pause));
    p.push_back(button("btnMenu", 72, S, colour::BLUE, glyph::menu));
    for (int mode = 0; mode < 3; ++mode)
        p.push_back(button("btnSound" + std::to_string(mode), 72, S, colour::BLUE,
                           [mode](cairo_t* cr) { glyph::sound(cr, mode); }));
    p.push_back({"panelS", panelSPicture(S), false});
    p.push_back(
        {"panelD", paint(32, 32, S, [](cairo_t* cr) { panel(cr, 32, 4, 0xC3CCDA, 0x8A97AD); }), false});
    p.push_back({"tapHere", paint(110, 110, S, tapTarget)});
    p.push_back({"finger", paint(70, 120, S, finger)});
    p.push_back({"shade",
                 paint(16, 16, S,
                       [](cairo_t* cr) {
                           rgb(cr, 0x0A1020, 0.55);
                           cairo_paint(cr);
                       }),
                 false});
    p.push_back(button("btnPlayBig", 140, S, colour::GREEN, glyph::play));
    p.push_back(button("btnForwardBig", 140, S, colour::GREEN, glyph::next));
    p.push_back(button("btnShareFB", 96, S, colour::VIOLET, glyph::share));
    p.push_back({"cup", paint(36, 40, S, [](cairo_t* cr) { cup(cr, 0, 0, 36, 40, false); })});
    p.push_back({"cupEmpty", paint(36, 40, S, [](cairo_t* cr) { cup(cr, 0, 0, 36, 40, true); })});
    p.push_back({"timer", paint(56, 56, S, [](cairo_t* cr) { stopwatch(cr, 0, 0, 56); })});
    p.push_back({"cupBig", paint(120, 130, S, [](cairo_t* cr) { cup(cr, 4, 4, 112, 124, false); })});
    p.push_back({"cupBigEmpty", paint(120, 130, S, [](cairo_t* cr) { cup(cr, 4, 4, 112, 124, true); })});
#ifdef SKIDLOOP_HAS_FONT20
    // The digit sheets go in whole: the embedded descriptors hold their glyph places.
    for (auto& sheet : fonts::font20Sheets(S))
        p.push_back({sheet.name, std::move(sheet.bitmap), false});
#endif
    return p;
}

std::vector<Picture> backPictures(double S) {
    std::vector<Picture> p;
    // The frame sizes repeat the numbers inside backdrop() and backStrip(); changing one side
    // alone would leave part of the picture empty or cut off.
    p.push_back({"back0", paint(960, 640, S, backdrop), false});
    p.push_back({"back1", paint(480, 214, S, backStrip), false});
    return p;
}

std::vector<Picture> mainPictures(double S) {
    std::vector<Picture> p;
    p.push_back({"shadow", paint(176, 88, S, [](cairo_t* cr) { shadowDiamond(cr, 176, 88, 0.42); })});
    p.push_back({"logo0", paint(300, 90, S, [](cairo_t* cr) { logoWord(cr, "SKID", colour::GOLD); })});
    p.push_back({"logo1", paint(300, 90, S, [](cairo_t* cr) { logoWord(cr, "LOOP", 0x4FA3FF); })});
    // The blocks keep their whole 2:1 frame: the hit area is derived from it.
    for (int mode = 0; mode < 3; ++mode)
        p.push_back({"btnSound" + std::to_string(mode),
                     paint(160, 80, S,
                           [mode](cairo_t* cr) {
                               block(cr, colour::ORANGE, [mode](cairo_t* c) { glyph::sound(c, mode); });
                           }),
                     false});
    p.push_back(
        {"btnSettings", paint(160, 80, S, [](cairo_t* cr) { block(cr, 0x5B9BEA, glyph::gear); }), false});
    p.push_back(button("btnGPlus", 80, S, colour::GREEN, glyph::signIn));
    p.push_back(button("btnController", 80, S, colour::GREEN, glyph::gamepad));
    p.push_back(button("btnLead", 80, S, colour::BLUE, glyph::podium));
    p.push_back(button("btnAch", 80, S, colour::ORANGE, glyph::medal));
    return p;
}

std::vector<Picture> selectorPictures(double S, const std::vector<PackInfo>& PACKS,
                                      const std::vector<ThumbnailSource>& THUMBNAILS) {
    std::vector<Picture> p;
    for (const PackInfo& pack : PACKS) {
        double w = 0, h = 0;
        packPictureSize(pack, w, h);
        p.push_back({"pack" + std::to_string(pack.id),
                     paint(w, h, S, [&](cairo_t* cr) { paintPackScene(cr, pack.id, w, h); })});
    }
    for (const ThumbnailSource& t : THUMBNAILS) {
        // Within a layout's bounds, as the game reads it; a refused one pictures an empty track.
        const std::optional<std::string> text = readLayoutFile(t.layout);
        const nlohmann::json layout =
            text ? parseLayout<nlohmann::json>(*text) : nlohmann::json(nlohmann::json::value_t::discarded);
        p.push_back({t.name, paint(THUMB_W, THUMB_H, S, [&](cairo_t* cr) {
                         paintThumbnail(cr, packTheme(t.packId), t.name,
                                        layout.is_discarded() ? nlohmann::json::object() : layout, t.roadId);
                     })});
    }
    p.push_back({"panelS", panelSPicture(S), false});
    p.push_back(
        {"panelD", paint(32, 32, S, [](cairo_t* cr) { panel(cr, 32, 4, 0x7D889C, 0x4E586C); }), false});
    p.push_back(
        {"panelDS", paint(32, 32, S, [](cairo_t* cr) { panel(cr, 32, 4, 0x27365C, 0x111A33); }), false});
    p.push_back(
        {"panelDD", paint(32, 32, S, [](cairo_t* cr) { panel(cr, 32, 4, 0xD6DCE6, 0x97A3B7); }), false});
    p.push_back({"lock", paint(30, 38, S, [](cairo_t* cr) { lock(cr, 0, 0, 30, 38); })});
    p.push_back({"cup", paint(34, 34, S, [](cairo_t* cr) { cup(cr, 2, 0, 30, 34, false); })});
    p.push_back({"cupEmpty", paint(34, 34, S, [](cairo_t* cr) { cup(cr, 2, 0, 30, 34, true); })});
    p.push_back({"facebook", paint(30, 30, S, [](cairo_t* cr) {
                     cairo_arc(cr, 15, 15, 13.5, 0, 2 * PI);
                     inked(cr, colour::BLUE, 2);
                     cairo_translate(cr, 15, 16);
                     cairo_scale(cr, 0.5, 0.5);
                     glyph::people(cr);
                 })});
    p.push_back(button("btnBack", 80, S, colour::BLUE, [](cairo_t* cr) { glyph::arrow(cr, false); }));
    p.push_back(button("btnForward", 90, S, colour::GREEN, [](cairo_t* cr) { glyph::arrow(cr, true); }));
    p.push_back({"play", paint(40, 30, S, [](cairo_t* cr) {
                     roundedRect(cr, 2, 2, 36, 26, 7);
                     inked(cr, colour::ORANGE, 3);
                     cairo_translate(cr, 21, 15);
                     cairo_scale(cr, 0.42, 0.42);
                     glyph::play(cr);
                 })});
#ifdef SKIDLOOP_HAS_CAR_ICONS
    for (int id : carIconIds()) {
        platform::Bitmap icon = drawCarIcon(id, S);
        if (!icon.isEmpty()) p.push_back({"car_" + std::to_string(id), std::move(icon)});
    }
#endif
    return p;
}

platform::Bitmap unlockPicture(int PACK_ID, double S) {
    return paint(456, 256, S, [PACK_ID](cairo_t* cr) {
        paintPackScene(cr, PACK_ID, 456, 256);
        // A darker band at the foot so the overlay's white "unlocked" text reads.
        cairo_save(cr);
        // The clip gives the band the rounded lower corners of this frame. The band itself reaches
        // to y 262, but is cut at 247.
        roundedRect(cr, 9, 9, 438, 238, 30);
        cairo_clip(cr);
        cairo_rectangle(cr, 0, 182, 456, 80);
        rgb(cr, colour::INK, 0.4);
        cairo_fill(cr);
        cairo_restore(cr);
        // Sparkles of a new pack.
        const double sparks[][3] = {{40, 40, 9}, {416, 52, 7}, {60, 150, 6}, {396, 150, 8}};
        for (const auto& s : sparks) {
            cairo_new_path(cr);
            for (int i = 0; i < 8; ++i) {
                // Even steps are tips and odd ones notches at 0.3 of the radius, 45 degrees apart
                // from the top, which makes a star with four points. The spark {40, 40, 9} starts
                // at (40, 31) and has its notches 2.7 from the centre.
                const double r = i % 2 ? s[2] * 0.3 : s[2], a = -PI / 2 + i * PI / 4;
                cairo_line_to(cr, s[0] + r * std::cos(a), s[1] + r * std::sin(a));
            }
            cairo_close_path(cr);
            inked(cr, colour::WHITE, 2);
        }
    });
}

namespace {

// Takes the pictures by value, so they can be moved into the writer instead of copied.
bool writeAtlas(const std::string& NAME, std::vector<Picture> PICTURES, const fs::path& FOLDER,
                std::string& ERROR) {
    AtlasWriter writer(NAME);
    for (Picture& p : PICTURES)
        writer.add(std::move(p));
    if (!writer.write(FOLDER, ERROR)) return false;
    // The pages read "<name>_atlas.xml" beside "<name>.png".
    std::error_code ec;
    const fs::path plain = FOLDER / (NAME + ".xml"), atlas = FOLDER / (NAME + "_atlas.xml");
    // Renaming replaces an atlas description left by an earlier run, so the step can be repeated
    // in the same folder.
    if (fs::exists(plain)) fs::rename(plain, atlas, ec);
    if (ec) {
        ERROR = "gui-art: cannot name " + atlas.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool writeScale(const AssetScale& SCALE, const fs::path& OUT, const std::vector<PackInfo>& PACKS,
                const std::vector<int>& UNLOCKS, const std::vector<ThumbnailSource>& THUMBS,
                std::string& ERROR) {
    const double s = SCALE.scale;
    const fs::path root = OUT / SCALE.folder, gui = root / "gui", packs = root / "packs";
    std::error_code ec;
    // The error code keeps these calls from throwing and is not examined; a folder that could not
    // be made shows up when files are written into it.
    fs::create_directories(gui, ec);
    fs::create_directories(packs, ec);
    // The atlases are written in this order and the chain stops at the first failure, so ERROR
    // keeps the message of the one that failed.
    if (!writeAtlas("gui", guiPictures(s), gui, ERROR) || !writeAtlas("back", backPictures(s), gui, ERROR) ||
        !writeAtlas("main", mainPictures(s), gui, ERROR) ||
        !writeAtlas("selector", selectorPictures(s, PACKS, THUMBS), gui, ERROR))
        return false;
    auto save = [&](const fs::path& FILE, const platform::Bitmap& B) {
        if (platform::Png::writeFile(FILE.string(), B)) return true;
        ERROR = "gui-art: cannot write " + FILE.string();
        return false;
    };
    // gui/backTile.png, the menu backdrop, is drawn by the back-tile step.
    if (!save(gui / "panelS.png", panelSPicture(s))) return false;
    for (int id : UNLOCKS)
        if (!save(packs / (std::to_string(id) + "_unlock.png"), unlockPicture(id, s))) return false;
    return true;
}

} // namespace

bool writeGuiArt(const fs::path& OUT, const fs::path& CONTENT, std::string& ERROR) {
    std::vector<PackInfo> packs;
    std::vector<int> unlocks;
    std::vector<ThumbnailSource> thumbs;
    // Both lists are complete before a task starts. The tasks only read them, so they need no
    // lock.
    if (!packInfos(CONTENT, packs, unlocks, ERROR) || !thumbnailSources(CONTENT, thumbs, ERROR)) return false;
    // One thread per scale; the 2x one is the long pole.
    std::vector<std::future<std::pair<bool, std::string>>> jobs;
    for (const AssetScale& scale : assetScales())
        jobs.push_back(std::async(std::launch::async, [&, scale] {
            // Each task reports through its own string; writing to ERROR directly would let the
            // tasks overwrite each other's messages at the same time.
            std::string error;
            const bool ok = writeScale(scale, OUT, packs, unlocks, thumbs, error);
            return std::make_pair(ok, error);
        }));
    bool ok = true;
    // Waits for all tasks even after one has failed, because they hold references to the local
    // lists. ERROR gets the first failure in the order of the scales, not in the order of time.
    for (auto& job : jobs) {
        auto [done, error] = job.get();
        if (!done && ok) {
            ok = false;
            ERROR = error;
        }
    }
    return ok;
}

} // namespace art::gui
