#include "fonts/Font20Layout.h"

namespace fonts {

namespace {
// Two empty pixels between cells, so the scaled, bilinear sampled sheet never bleeds into a neighbour.
constexpr int CELL_GAP = 2;

std::vector<Font20Cell> makeCells() {
    struct Glyph {
        char16_t id;
        int width;
        int xadvance;
    };
    // Digits 18 wide at the pen with two pixels of room each side for the outline; ":" and "." narrow.
    const Glyph glyphs[] = {{u'0', 22, 18}, {u'1', 22, 18}, {u'2', 22, 18}, {u'3', 22, 18}, {u'4', 22, 18},
                            {u'5', 22, 18}, {u'6', 22, 18}, {u'7', 22, 18}, {u'8', 22, 18}, {u'9', 22, 18},
                            {u':', 12, 8},  {u'.', 12, 8},  {u'/', 14, 10}, {u'+', 20, 16}, {u'-', 14, 10}};
    std::vector<Font20Cell> cells;
    int x = CELL_GAP;
    for (const Glyph& s : glyphs) {
        cells.push_back(Font20Cell{s.id, x, s.width, -(s.width - s.xadvance) / 2, s.xadvance});
        x += s.width + CELL_GAP;
    }
    // The blank the glyph swaps put where a text is shorter than its template: no picture, a digit's room
    // less than a digit, like a typeset figure space.
    cells.push_back(Font20Cell{u' ', 0, 0, 0, 8});
    return cells;
}

void add(std::string& OUT, const char* NAME, int VALUE) {
    OUT += ' ';
    OUT += NAME;
    OUT += "=\"" + std::to_string(VALUE) + '"';
}
} // namespace

const std::vector<Font20Cell>& font20Cells() {
    static const std::vector<Font20Cell> cells = makeCells();
    return cells;
}

int font20SheetWidth() {
    int right = 0;
    for (const Font20Cell& c : font20Cells())
        if (c.width > 0) right = c.x + c.width;
    return right + CELL_GAP;
}

std::string font20Descriptor(int DIVISOR) {
    const int d = DIVISOR == 2 ? 2 : 1;
    std::string out = "<font>\n  <info face=\"DejaVu Sans Bold\"";
    add(out, "size", FONT20_SIZE / d);
    out += "/>\n  <common";
    add(out, "lineHeight", FONT20_LINE_HEIGHT / d);
    add(out, "base", 22 / d);
    out += "/>\n  <pages>\n    <page id=\"0\" file=\"texture.png\"/>\n  </pages>\n  <chars";
    add(out, "count", static_cast<int>(font20Cells().size()));
    out += ">\n";
    for (const Font20Cell& c : font20Cells()) {
        out += "    <char";
        add(out, "id", c.id);
        add(out, "x", c.x / d);
        add(out, "y", 0);
        add(out, "width", c.width / d);
        add(out, "height", c.width > 0 ? FONT20_SHEET_HEIGHT / d : 0);
        add(out, "xoffset", c.xoffset / d);
        add(out, "yoffset", 0);
        add(out, "xadvance", c.xadvance / d);
        add(out, "page", 0);
        out += "/>\n";
    }
    out += "  </chars>\n</font>\n";
    return out;
}

} // namespace fonts
