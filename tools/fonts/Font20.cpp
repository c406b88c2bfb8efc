#include "fonts/Font20.h"

#include "fonts/Font20Layout.h"
#include "platform/raster/AffineMatrix.h"
#include "platform/raster/GlowFilter.h"
#include "platform/raster/TextField.h"

#include <cmath>

namespace fonts {

namespace {

platform::TextField field(char16_t C, std::uint32_t COLOR, double SCALE) {
    platform::TextField tf;
    // The device's bold sans is DejaVu Sans Bold, the face of every other text of the game.
    tf.format = platform::TextFormat("_sans", FONT20_SIZE * SCALE, COLOR, true);
    tf.autoSize = platform::TextFieldAutoSize::LEFT;
    tf.setText(std::u16string(1, C));
    return tf;
}

// Rows of ink of a glyph drawn with its box at the top; fills TOP and BOTTOM (exclusive).
void inkRows(const platform::Bitmap& B, int& TOP, int& BOTTOM) {
    TOP = B.height();
    BOTTOM = 0;
    for (int y = 0; y < B.height(); ++y)
        for (int x = 0; x < B.width(); ++x)
            if ((B.getPixel32(x, y) >> 24) > 0) {
                TOP = std::min(TOP, y);
                BOTTOM = std::max(BOTTOM, y + 1);
            }
}

} // namespace

platform::Bitmap font20Sheet(std::uint32_t COLOR, double SCALE) {
    const int height = static_cast<int>(std::lround(FONT20_SHEET_HEIGHT * SCALE));
    platform::Bitmap sheet(static_cast<int>(std::lround(font20SheetWidth() * SCALE)), height, true, 0);

    // One baseline for every glyph: the one that centres a digit's ink in the cell.
    platform::TextField zero = field(u'0', COLOR, SCALE);
    platform::Bitmap probe(static_cast<int>(std::ceil(zero.width())),
                           static_cast<int>(std::ceil(zero.height())), true, 0);
    probe.draw(zero);
    int top = 0, bottom = 0;
    inkRows(probe, top, bottom);
    const int dy = (height - (bottom - top)) / 2 - top;

    // A thin dark edge keeps the glyphs readable on light and dark panels alike; white needs it most.
    const platform::GlowFilter edge(0x000000, COLOR == FONT20_WHITE ? 0.6 : 0.2, 2 * SCALE + 1, 2 * SCALE + 1,
                                    3, 1);
    for (const Font20Cell& c : font20Cells()) {
        if (c.width == 0) continue;
        const int cellX = static_cast<int>(std::lround(c.x * SCALE));
        const int cellW = static_cast<int>(std::lround(c.width * SCALE));
        platform::TextField tf = field(c.id, COLOR, SCALE);
        platform::Bitmap cell(cellW, height, true, 0);
        const double dx = std::round((cellW - tf.textWidth()) / 2 - platform::TextField::GUTTER);
        cell.draw(tf, platform::AffineMatrix::translation(dx, dy));
        cell.applyFilter(edge);
        sheet.copyPixels(cell, cell.rect(), cellX, 0);
    }
    return sheet;
}

std::vector<Font20Sheet> font20Sheets(double SCALE) {
    std::vector<Font20Sheet> sheets;
    sheets.push_back({"font_20_blue", font20Sheet(FONT20_BLUE, SCALE)});
    sheets.push_back({"font_20_red", font20Sheet(FONT20_RED, SCALE)});
    sheets.push_back({"font_20_white", font20Sheet(FONT20_WHITE, SCALE)});
    return sheets;
}

} // namespace fonts
