#include "splash/SplashArt.h"

#include "art/Canvas.h"
#include "platform/raster/FontRegistry.h"
#include "platform/raster/Png.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <functional>
#include <memory>
#include <system_error>

namespace art {

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t ASPHALT = 0xFF4E5560;
constexpr uint32_t ASPHALT_EDGE = 0xFF353A42;
constexpr uint32_t SLAB = 0xFF7FB05A;      // grass under the road
constexpr uint32_t SLAB_SIDE = 0xFF5E8A40; // its side, in shadow
constexpr uint32_t KERB_RED = 0xFFE0413A;
constexpr uint32_t SLOT = 0xFF23262B;
constexpr uint32_t LANE_MARK = 0xFFF2F2F2;
constexpr uint32_t TITLE = 0xFFE0413A;
constexpr uint32_t TITLE_DARK = 0xFF7A1F1A;
constexpr uint32_t CAR_RED = 0xFFE0413A;
constexpr uint32_t CAR_BLUE = 0xFF1F6FD1;

// Track-plane units: a rounded square loop, drawn through the game's isometric transform.
constexpr double LOOP_HALF = 260;
constexpr double LOOP_RADIUS = 150;
constexpr double ROAD_HALF_WIDTH = 62;
constexpr double LANE_OFFSET = 26;

// A closed rounded square centred on the origin of the track plane.
void loopPath(cairo_t* CR, double HALF, double RADIUS) {
    cairo_new_sub_path(CR);
    cairo_arc(CR, HALF - RADIUS, -HALF + RADIUS, RADIUS, -M_PI / 2, 0);
    cairo_arc(CR, HALF - RADIUS, HALF - RADIUS, RADIUS, 0, M_PI / 2);
    cairo_arc(CR, -HALF + RADIUS, HALF - RADIUS, RADIUS, M_PI / 2, M_PI);
    cairo_arc(CR, -HALF + RADIUS, -HALF + RADIUS, RADIUS, M_PI, 3 * M_PI / 2);
    cairo_close_path(CR);
}

// The game's world transform (0.8x - 0.8y, 0.4x + 0.4y), scaled, about (CX, CY).
void isometric(cairo_t* CR, double CX, double CY, double SIZE) {
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, 0.8 * SIZE, 0.4 * SIZE, -0.8 * SIZE, 0.4 * SIZE, CX, CY);
    cairo_transform(CR, &matrix);
}

// A point of the lane at OFFSET from the centre line, T from 0 to 1 around the loop's straight top edge.
void lanePoint(double OFFSET, double T, double& X, double& Y) {
    const double half = LOOP_HALF + OFFSET, radius = LOOP_RADIUS + OFFSET;
    X = -half + radius + T * 2 * (half - radius);
    Y = -half;
}

// A slot car seen from above at (X, Y) of the plane heading along +x, as a rounded body with a cockpit.
void drawCar(cairo_t* CR, double X, double Y, uint32_t COLOR) {
    cairo_save(CR);
    cairo_translate(CR, X, Y);
    cairo_scale(CR, 1.5, 1.5);
    roundedRect(CR, -34, -15, 68, 30, 12);
    setColor(CR, shade(COLOR, 0.55));
    cairo_fill(CR);
    roundedRect(CR, -32, -13, 64, 26, 11);
    fillLinear(CR, 0, -13, 0, 13, shade(COLOR, 1.25), COLOR);
    roundedRect(CR, -8, -9, 22, 18, 6);
    setColor(CR, 0xFF1C2530);
    cairo_fill(CR);
    roundedRect(CR, -5, -7, 8, 14, 3);
    setColor(CR, 0x80FFFFFF);
    cairo_fill(CR);
    cairo_restore(CR);
}

struct FontHolder {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    ~FontHolder() {
        if (cairoFace) cairo_font_face_destroy(cairoFace);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

void drawTitle(Canvas& CANVAS, double SCALE) {
    const std::string path = platform::FontRegistry::DEVICE_FONT_DIR + "/DejaVuSans-Bold.ttf";
    FontHolder font;
    cairo_t* cr = CANVAS.cr();
    if (FT_Init_FreeType(&font.library) != 0 || FT_New_Face(font.library, path.c_str(), 0, &font.face) != 0)
        return;
    font.cairoFace = cairo_ft_font_face_create_for_ft_face(font.face, 0);
    cairo_save(cr);
    cairo_set_font_face(cr, font.cairoFace);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_font_size(cr, 132 * SCALE);
    const char* title = "Skid Loop";
    cairo_text_extents_t extents;
    cairo_text_extents(cr, title, &extents);
    const double x = (CANVAS.width() - extents.width) / 2 - extents.x_bearing;
    const double y = 200 * SCALE;
    auto textPath = [&](cairo_t* CR) {
        cairo_move_to(CR, x, y);
        cairo_set_font_face(CR, font.cairoFace);
        cairo_set_font_size(CR, 132 * SCALE);
        cairo_text_path(CR, title);
    };
    softShadow(CANVAS, textPath, 0, 8 * SCALE, 10 * SCALE, 0x55000000);
    // A dark rim below, the red face with a lighter top, a thin white outline.
    cairo_save(cr);
    cairo_translate(cr, 0, 6 * SCALE);
    textPath(cr);
    setColor(cr, TITLE_DARK);
    cairo_fill(cr);
    cairo_restore(cr);
    textPath(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 10 * SCALE);
    setColor(cr, WHITE);
    cairo_stroke_preserve(cr);
    fillLinear(cr, 0, y - 100 * SCALE, 0, y, shade(TITLE, 1.3), TITLE);
    cairo_restore(cr);
}

} // namespace

platform::Bitmap drawSplash(double SCALE) {
    const int width = static_cast<int>(std::lround(SPLASH_WIDTH * SCALE));
    const int height = static_cast<int>(std::lround(SPLASH_HEIGHT * SCALE));
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    setColor(cr, WHITE);
    cairo_paint(cr);

    const double cx = width / 2.0, cy = 462 * SCALE, size = 0.64 * SCALE;
    auto slab = [&](cairo_t* CR, double HALF, double RADIUS, double DROP) {
        cairo_save(CR);
        cairo_translate(CR, 0, DROP);
        isometric(CR, cx, cy, size);
        loopPath(CR, HALF, RADIUS);
        cairo_restore(CR);
    };
    const double outer = LOOP_HALF + ROAD_HALF_WIDTH + 34, outerRadius = LOOP_RADIUS + ROAD_HALF_WIDTH + 34;
    const double thickness = 22 * SCALE;

    // The grass ring the road lies on: a soft shadow, the side in shade, then the top.
    softShadow(
        canvas, [&](cairo_t* CR) { slab(CR, outer, outerRadius, thickness); }, 10 * SCALE, 14 * SCALE,
        16 * SCALE, 0x40000000);
    for (double drop = thickness; drop > 0; drop -= 1) {
        slab(cr, outer, outerRadius, drop);
        setColor(cr, SLAB_SIDE);
        cairo_fill(cr);
    }
    slab(cr, outer, outerRadius, 0);
    fillLinear(cr, 0, cy - 220 * SCALE, 0, cy + 220 * SCALE, shade(SLAB, 1.12), SLAB);

    // The road in the plane: kerbs, asphalt, lane marks and the two slots.
    cairo_save(cr);
    isometric(cr, cx, cy, size);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    loopPath(cr, LOOP_HALF, LOOP_RADIUS);
    cairo_set_line_width(cr, 2 * ROAD_HALF_WIDTH + 16);
    setColor(cr, WHITE);
    cairo_stroke_preserve(cr);
    const double dashes[] = {28, 28};
    cairo_set_dash(cr, dashes, 2, 0);
    setColor(cr, KERB_RED);
    cairo_stroke_preserve(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_width(cr, 2 * ROAD_HALF_WIDTH);
    setColor(cr, ASPHALT_EDGE);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 2 * ROAD_HALF_WIDTH - 6);
    setColor(cr, ASPHALT);
    cairo_stroke(cr);
    const double markDashes[] = {30, 40};
    cairo_set_dash(cr, markDashes, 2, 0);
    cairo_set_line_width(cr, 4);
    loopPath(cr, LOOP_HALF, LOOP_RADIUS);
    setColor(cr, LANE_MARK);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    for (double lane : {-LANE_OFFSET, LANE_OFFSET}) {
        loopPath(cr, LOOP_HALF + lane, LOOP_RADIUS + lane);
        cairo_set_line_width(cr, 6);
        setColor(cr, SLOT);
        cairo_stroke(cr);
    }

    // Two cars racing along the far straight, the red one ahead on the outer lane.
    double x = 0, y = 0;
    lanePoint(-LANE_OFFSET, 0.62, x, y);
    for (int car = 0; car < 2; ++car) {
        if (car == 1) lanePoint(LANE_OFFSET, 0.8, x, y);
        roundedRect(cr, x - 45, y - 14, 102, 45, 18);
        setColor(cr, 0x40000000);
        cairo_fill(cr);
        drawCar(cr, x, y, car == 0 ? CAR_BLUE : CAR_RED);
    }
    cairo_restore(cr);

    // Round bushes on the island, each with its shadow on the grass; the light comes from the upper left.
    const double bushes[][3] = {{-70, -40, 46}, {100, -90, 34}, {-20, 90, 38}, {60, 30, 58}};
    for (const auto& bush : bushes) {
        const double bx = cx + (0.8 * bush[0] - 0.8 * bush[1]) * size;
        const double by = cy + (0.4 * bush[0] + 0.4 * bush[1]) * size;
        const double r = bush[2] * size;
        cairo_save(cr);
        cairo_translate(cr, bx + 0.35 * r, by + 0.1 * r);
        cairo_scale(cr, 1, 0.5);
        cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
        cairo_restore(cr);
        setColor(cr, 0x38000000);
        cairo_fill(cr);
        cairo_arc(cr, bx, by - 0.8 * r, r, 0, 2 * M_PI);
        fillRadial(cr, bx - 0.35 * r, by - 1.15 * r, 1.3 * r, 0xFF7CC257, 0xFF3F7F2C);
    }

    drawTitle(canvas, SCALE);
    platform::Bitmap bitmap = canvas.toBitmap();
    // Opaque: the splash lies on a white backdrop and is uploaded without alpha to care about.
    return platform::Bitmap::fromPixels(bitmap.width(), bitmap.height(), bitmap.data(), false);
}

bool writeSplashes(const std::filesystem::path& OUT, std::string& ERROR) {
    const std::string font = platform::FontRegistry::DEVICE_FONT_DIR + "/DejaVuSans-Bold.ttf";
    std::error_code error;
    if (!std::filesystem::exists(font, error)) {
        ERROR = "the title font " + font + " is missing (install fonts-dejavu-core)";
        return false;
    }
    for (const Scale& scale : SCALES) {
        const std::filesystem::path folder = OUT / scale.folder;
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path file = folder / "tt.png";
        if (error || !platform::Png::writeFile(file.string(), drawSplash(scale.factor))) {
            ERROR = "cannot write " + file.string();
            return false;
        }
    }
    return true;
}

} // namespace art
