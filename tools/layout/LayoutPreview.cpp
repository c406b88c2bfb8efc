/*
 * Paints a layout into a bitmap from two sources. Ground diamonds and object posts are read
 * straight from the layout's cells, while the road and the rail come from the track parser, whose
 * world matrix turns track-plane points into design pixels. Positions stay in design pixels until
 * they are multiplied by the scale for plotting. Later drawing covers earlier drawing, so the
 * order of the steps decides what stays visible.
 */
#include "layout/LayoutPreview.h"

#include "layout/LayoutPlacer.h"
#include "logic/LayoutJson.h"
#include "logic/TrackParser.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Drops pixels outside the bitmap, so callers need no clipping of their own; the diamonds of row
// 0, for example, reach 40 design pixels above the top edge.
void plot(platform::Bitmap& B, int X, int Y, uint32_t C) {
    if (X >= 0 && Y >= 0 && X < B.width() && Y < B.height()) B.setPixel32(X, Y, C);
}

// A cell diamond whose left vertex is (LX, LY) in design pixels.
void diamond(platform::Bitmap& B, double S, double LX, double LY, uint32_t FILL, uint32_t EDGE) {
    // The diamond is 160 wide and 80 high and is filled column by column. The half height is 0 at
    // either end and 40 in the middle: at dx 40 it is 40 - 40 / 2 = 20, so that column runs from
    // LY - 20 to LY + 20.
    const int x0 = static_cast<int>(std::floor(LX * S)), x1 = static_cast<int>(std::ceil((LX + 160) * S));
    for (int x = x0; x <= x1; ++x) {
        const double dx = x / S - LX;
        if (dx < 0 || dx > 160) continue;
        const double half = 40 - std::fabs(dx - 80) / 2;
        const int y0 = static_cast<int>(std::ceil((LY - half) * S)),
                  y1 = static_cast<int>(std::floor((LY + half) * S));
        for (int y = y0; y <= y1; ++y)
            plot(B, x, y, (y == y0 || y == y1) ? EDGE : FILL);
    }
}

} // namespace

platform::Bitmap LayoutPreview::render(const nlohmann::json& LAYOUT, double SCALE) {
    nlohmann::json layout = LAYOUT;
    // At least 1, because the width divides the cell index further down and both sizes give the
    // bitmap its extent.
    const int width = std::max(1, static_cast<int>(layoutNumber(layout, "width")));
    const int height = std::max(1, static_cast<int>(layoutNumber(layout, "height")));
    const double S = SCALE;
    // The extra 80 across makes room for the odd rows, which are shifted by half a cell. A grid of
    // 10 by 20 at scale 0.5 gives 841 by 421 pixels.
    platform::Bitmap b(static_cast<int>((width * 160 + 80) * S) + 1,
                       static_cast<int>((height * 40 + 40) * S) + 1, false, 0xFFE8E4D8);
    std::vector<std::unique_ptr<Tile>> tiles;
    BezierTool path;
    Matrix world;
    const bool parsed = TrackParser::parseTrack(layout, tiles, path, world);
    // A broken layout still gets its picture (what parsed of it), never a crash.
    static const nlohmann::json noCells = nlohmann::json::array();
    const auto found = layout.is_object() ? layout.find("tiles") : layout.end();
    const nlohmann::json& cells = found != layout.end() && found->is_array() ? *found : noCells;
    // The corner (X, Y + 1) of a track-plane cell, 100 units wide, is the one diamond() takes as
    // its left vertex.
    auto screenOfCell = [&](int X, int Y) {
        return std::make_pair(world.transformX(100.0 * X, 100.0 * (Y + 1)),
                              world.transformY(100.0 * X, 100.0 * (Y + 1)));
    };
    // Ground, then road pieces by height, then objects.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < cells.size(); ++i) {
            // Cells are stored row by row. With a width of 10, index 13 is column 3 of row 1, an
            // odd row, so it starts at 3 * 160 + 80 = 560 across and 40 down.
            const int col = static_cast<int>(i % width), row = static_cast<int>(i / width);
            const double lx = col * 160 + (row % 2) * 80, ly = row * 40;
            if (!cells[i].is_array()) continue;
            // Backwards, so that the first entry of a cell is painted last and ends up on top.
            for (size_t k = cells[i].size(); k-- > 0;) {
                const auto& o = cells[i][k];
                const int level = static_cast<int>(layoutNumber(o, "l"));
                // Entries with the same id get the same shade. The mask touches only the low five
                // bits of each colour channel and leaves alpha alone.
                const uint32_t tint =
                    static_cast<uint32_t>(std::hash<std::string>{}(layoutText(o, "id"))) & 0x1F1F1F;
                if (pass == 0 && level == 0) diamond(b, S, lx, ly, 0xFF90C070 ^ tint, 0xFF709050);
                if (pass == 2 && level == 2) {
                    // An object is a post 30 wide and 70 high whose foot stands on the middle of
                    // the cell.
                    for (int y = static_cast<int>((ly - 70) * S); y <= static_cast<int>(ly * S); ++y)
                        for (int x = static_cast<int>((lx + 65) * S); x <= static_cast<int>((lx + 95) * S);
                             ++x)
                            plot(b, x, y, 0xFF805030 ^ tint);
                }
            }
        }
    if (parsed) {
        std::vector<size_t> order(tiles.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        // Higher tiles are painted later and so cover the ones they cross over; tiles of equal
        // height keep the parser's order.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t A, size_t B) { return tiles[A]->offY < tiles[B]->offY; });
        for (size_t k : order) {
            const Tile& t = *tiles[k];
            // Turns the tile's rotation by half a circle and counts it in quarter turns: 0 becomes
            // 2 and 270 becomes 1.
            const int w = ((t.rotation + 180) % 360) / 90;
            const uint32_t fill = t.isSingle ? 0xFF8A8A9A : (t.offY > 0 ? 0xFFA0A0B0 : 0xFF9A9A9A);
            for (const auto& [x, y] :
                 LayoutPlacer::footprintOf(t.id, t.x, t.y, w, static_cast<int>(t.output->w))) {
                const auto [sx, sy] = screenOfCell(x, y);
                diamond(b, S, sx, sy - t.offY, fill, 0xFF606060);
            }
        }
        // The rail: pass 1 red, pass 2 blue, height lifted.
        Vect v;
        const int n = path.numSegments();
        for (int s = 0; s < n; ++s)
            for (double t = 0; t < 1; t += 0.01) {
                // The whole part of the parameter picks the segment and the fraction the place on
                // it.
                path.getVectorAtNext(s + t, 0, v);
                const double sx = world.transformX(v.x, v.y), sy = world.transformY(v.x, v.y) - v.z;
                plot(b, static_cast<int>(sx * S), static_cast<int>(sy * S),
                     s < n / 2 ? 0xFFD02020 : 0xFF2040E0);
            }
        // A yellow square of 5 by 5 pixels marks the middle of the first segment, drawn last so
        // that the rail does not hide it.
        path.getVectorAtNext(0.5, 0, v);
        const int cx = static_cast<int>(world.transformX(v.x, v.y) * S),
                  cy = static_cast<int>((world.transformY(v.x, v.y) - v.z) * S);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                plot(b, cx + dx, cy + dy, 0xFFFFFF00);
    }
    return b;
}
