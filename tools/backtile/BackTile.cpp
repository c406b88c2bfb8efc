#include "backtile/BackTile.h"

#include "art/Canvas.h"
#include "platform/raster/Png.h"

#include <cmath>

namespace backtile {

namespace {

constexpr std::uint32_t LIGHT = 0xFF5CBCEB;
constexpr std::uint32_t DARK = 0xFF4AACE0;
constexpr std::uint32_t EDGE_LIGHT = 0x59FFFFFF;
constexpr std::uint32_t EDGE_SHADE = 0x33104A78;

void diamondPath(cairo_t* CR, double CX, double CY, double HW, double HH) {
    cairo_new_path(CR);
    cairo_move_to(CR, CX - HW, CY);
    cairo_line_to(CR, CX, CY - HH);
    cairo_line_to(CR, CX + HW, CY);
    cairo_line_to(CR, CX, CY + HH);
    cairo_close_path(CR);
}

// One diamond, lit from the upper left: a faint gradient across it and a bevel along its edges, all drawn
// inside it so neighbours never overlap.
void diamond(cairo_t* CR, double CX, double CY, double HW, double HH, std::uint32_t BASE, double SCALE) {
    cairo_save(CR);
    diamondPath(CR, CX, CY, HW, HH);
    cairo_clip_preserve(CR);
    art::fillLinear(CR, CX - HW / 2, CY - HH / 2, CX + HW / 2, CY + HH / 2, art::shade(BASE, 1.05),
                    art::shade(BASE, 0.96));
    const double bevel = 3 * SCALE;
    cairo_set_line_width(CR, 2 * bevel);
    cairo_set_line_cap(CR, CAIRO_LINE_CAP_SQUARE);
    art::setColor(CR, EDGE_LIGHT);
    cairo_move_to(CR, CX - HW, CY);
    cairo_line_to(CR, CX, CY - HH);
    cairo_line_to(CR, CX + HW, CY);
    cairo_stroke(CR);
    art::setColor(CR, EDGE_SHADE);
    cairo_move_to(CR, CX + HW, CY);
    cairo_line_to(CR, CX, CY + HH);
    cairo_line_to(CR, CX - HW, CY);
    cairo_stroke(CR);
    cairo_restore(CR);
}

} // namespace

platform::Bitmap draw(double SCALE) {
    const int w = static_cast<int>(std::lround(TILE_WIDTH * SCALE));
    const int h = static_cast<int>(std::lround(TILE_HEIGHT * SCALE));
    art::Canvas canvas(w, h);
    cairo_t* cr = canvas.cr();
    art::setColor(cr, LIGHT);
    cairo_paint(cr);
    // Rows of diamonds a half-height apart, every other row shifted by half a diamond; rows alternate light
    // and dark, which makes the checkerboard. Diamonds crossing an edge are drawn again one tile over, so the
    // tile wraps without a seam.
    const double hw = w / 4.0, hh = h / 4.0;
    for (int row = -1; row <= 4; ++row) {
        const bool odd = (row + 2) % 2 != 0;
        const std::uint32_t base = odd ? DARK : LIGHT;
        const double cy = row * hh;
        for (int column = -1; column <= 2; ++column) {
            const double cx = column * 2 * hw + (odd ? hw : 0);
            diamond(cr, cx, cy, hw, hh, base, SCALE);
        }
    }
    return canvas.toBitmap();
}

bool writeAll(const std::filesystem::path& OUT, std::string& ERROR) {
    for (const art::Scale& scale : art::SCALES) {
        const std::filesystem::path folder = OUT / scale.folder / "gui";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path file = folder / "backTile.png";
        if (error || !platform::Png::writeFile(file.string(), draw(scale.factor))) {
            ERROR = "cannot write " + file.string();
            return false;
        }
    }
    return true;
}

} // namespace backtile
