#pragma once
// The layout of the race clock's bitmap digit font: one row of fixed cells, the same at every asset scale.
// The clock and lap texts are laid out once from a template ("00:00.0") and then swap glyphs in place, so
// every digit has the same advance and each glyph is drawn centred in its cell; the descriptor is therefore
// a table and needs no face metrics. "font20" holds 1x pixels (the 2x sheet is this layout doubled, read with
// an XML scale of 2); "font20_0x" holds the 0x sheet's own pixels, exactly half of the 1x ones.
#include <string>
#include <vector>

namespace fonts {

struct Font20Cell {
    char16_t id;
    int x;        // left edge of the cell on the sheet (1x pixels)
    int width;    // cell width; the glyph stands centred in it
    int xoffset;  // cell left edge from the pen
    int xadvance; // pen advance
};

// 1x metrics; every number is even, so the 0x layout is an exact half.
constexpr int FONT20_SIZE = 24;
constexpr int FONT20_LINE_HEIGHT = 28;
constexpr int FONT20_SHEET_HEIGHT = 28;

const std::vector<Font20Cell>& font20Cells();
int font20SheetWidth(); // 1x pixels

// DIVISOR 1: the "font20" descriptor; DIVISOR 2: "font20_0x".
std::string font20Descriptor(int DIVISOR);

} // namespace fonts
