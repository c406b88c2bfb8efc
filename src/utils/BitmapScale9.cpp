#include "utils/BitmapScale9.h"

#include "debug.h"

#include <cmath>

using platform::AffineMatrix;
using platform::Bitmap;
using platform::PixelRect;

Bitmap BitmapScale9::getBitmap(const Bitmap& SOURCE_DATA, const Utils::Rect& SCALE9, double WIDTH,
                               double HEIGHT) {
    const double sw = SOURCE_DATA.width(), sh = SOURCE_DATA.height();
    // NaN compares unequal to 0 but must copy too.
    bool sized = WIDTH == WIDTH && HEIGHT == HEIGHT && WIDTH != 0 && HEIGHT != 0;
    if (!sized || (WIDTH == sw && HEIGHT == sh)) return SOURCE_DATA;
    if (!(SCALE9.width > 0) || !(SCALE9.height > 0)) {
        debug("BitmapScale9.getBitmap: the grid's centre is empty, copy of the source returned", SCALE9.width,
              SCALE9.height);
        return SOURCE_DATA;
    }

    Bitmap out(static_cast<int>(WIDTH), static_cast<int>(HEIGHT), true, 0);
    const double L = SCALE9.x, T = SCALE9.y, CW = SCALE9.width, CH = SCALE9.height;
    const double R = sw - L - CW, B = sh - T - CH;
    const double sx = (WIDTH - L - R) / CW, sy = (HEIGHT - T - B) / CH;

    // Column and row bands: [left edge, width, source offset, scale]; the scaled band maps x to
    // L + (x - L)·s, that is scale s about the grid line.
    struct Band {
        double start, size, shift, scale;
    };
    const Band cols[3] = {{0, L, 0, 1}, {L, CW * sx, L - L * sx, sx}, {WIDTH - R, R, WIDTH - sw, 1}};
    const Band rows[3] = {{0, T, 0, 1}, {T, CH * sy, T - T * sy, sy}, {HEIGHT - B, B, HEIGHT - sh, 1}};
    for (const auto& row : rows)
        for (const auto& col : cols) {
            // Whole-pixel clip edges, cut the same way on both sides of a seam so the parts tile.
            int left = static_cast<int>(col.start), right = static_cast<int>(col.start + col.size);
            int top = static_cast<int>(row.start), bottom = static_cast<int>(row.start + row.size);
            if (right <= left || bottom <= top) continue;
            AffineMatrix m(col.scale, 0, 0, row.scale, col.shift, row.shift);
            out.draw(SOURCE_DATA, m, std::nullopt, PixelRect{left, top, right - left, bottom - top}, true);
        }
    return out;
}
