#include "backtile/BackTile.h"

#include "art/Canvas.h"
#include "platform/raster/Png.h"

#include <cmath>

namespace backtile {

namespace {

// The menus' sea colour.
constexpr std::uint32_t WATER = 0xFF3DAEE3;
constexpr std::uint32_t PATCH = 0x1CFFFFFF;
constexpr std::uint32_t CREST = 0x80FFFFFF;
constexpr std::uint32_t TROUGH = 0x2E0B4F80;

struct Patch {
    double x, y, radius;
};
// Broad, faint light patches so the repeat is not read as a grid.
constexpr Patch PATCHES[] = {{60, 50, 70}, {190, 150, 85}, {90, 210, 55}, {230, 30, 45}};

struct Ripple {
    double x, y, width;
};
// Scattered by hand over the 1x tile: sizes and gaps vary so no row or column lines up.
constexpr Ripple RIPPLES[] = {{34, 30, 26},   {118, 18, 18},  {200, 58, 30},  {70, 92, 20},
                              {150, 110, 34}, {232, 128, 18}, {28, 160, 30},  {106, 178, 22},
                              {186, 204, 26}, {56, 236, 16},  {140, 242, 20}, {244, 222, 22}};

// Draws DRAW at every offset of one tile around, so whatever crosses an edge comes back on the other side.
template <typename F> void wrapped(double SIZE, F DRAW) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            DRAW(dx * SIZE, dy * SIZE);
}

// One ripple: a shaded trough under a light crest, the crest a single soft hump.
void ripple(cairo_t* CR, double X, double Y, double W, double S) {
    auto hump = [&](double OX, double OY) {
        cairo_move_to(CR, X - W / 2 + OX, Y + OY);
        cairo_curve_to(CR, X - W / 4 + OX, Y - W / 5 + OY, X + W / 4 + OX, Y - W / 5 + OY, X + W / 2 + OX,
                       Y + OY);
    };
    cairo_set_line_cap(CR, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(CR, 3 * S);
    art::setColor(CR, TROUGH);
    hump(1.5 * S, 2.5 * S);
    cairo_stroke(CR);
    art::setColor(CR, CREST);
    hump(0, 0);
    cairo_stroke(CR);
}

} // namespace

platform::Bitmap draw(double SCALE) {
    const int size = static_cast<int>(std::lround(TILE_SIZE * SCALE));
    const double s = static_cast<double>(size) / TILE_SIZE;
    art::Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    art::setColor(cr, WATER);
    cairo_paint(cr);
    for (const Patch& p : PATCHES)
        wrapped(size, [&](double DX, double DY) {
            cairo_new_path(cr);
            cairo_arc(cr, p.x * s + DX, p.y * s + DY, p.radius * s, 0, 2 * M_PI);
            art::fillRadial(cr, p.x * s + DX, p.y * s + DY, p.radius * s, PATCH, PATCH & 0x00FFFFFF);
        });
    for (const Ripple& r : RIPPLES)
        wrapped(size, [&](double DX, double DY) { ripple(cr, r.x * s + DX, r.y * s + DY, r.width * s, s); });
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
