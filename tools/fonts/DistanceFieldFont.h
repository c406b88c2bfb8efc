#pragma once
// The distance-field font generator: FreeType's SDF renderer over one face, the glyphs packed on shelves
// into one alpha image, and the bitmap-font XML that GPUFont reads. It needs nothing but FreeType and the
// standard library, because the build runs it (tools/fonts/embed-main.cpp) to compile the descriptors into
// the game's library before that library exists; the content step draws the images with the same code from
// the same inputs, and checks that its descriptors equal the compiled ones.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace fonts {

struct DistanceFieldSettings {
    // Face size in pixels. The largest preset text (52 design px, 104 px at 2x) is drawn about twice this.
    int size = 56;
    // Distance in pixels that the 8 bits span each way from the edge. The white outline reaches down to an
    // alpha of about 0.22 (0.5 - 2 x smoothing - outline at the smallest asset scale), i.e. 0.56 x spread
    // outside the edge; 8 keeps it well inside the range and still leaves 1 px per alpha step of 1/16, so
    // the edge survives a 4-bit upload within half a pixel.
    int spread = 8;
    // Image width; the height is the next power of two that holds the shelves.
    int width = 1024;
    // Empty pixels between glyph bitmaps, so bilinear sampling never reaches a neighbour.
    int gap = 2;
    // Glyphs that a text swaps in place of one another (GPUText::setGlyph keeps the laid-out position and
    // changes only the picture): each group's members get one box, the union of theirs, so that each is drawn
    // where the layout would have put it. The lap split swaps its digits and its sign (U+2212 and "+", which
    // share one advance); the clock digits come from the bitmap font.
    std::vector<std::u16string> sharedBoxes = {u"0123456789", u"+\u2212"};
};

struct DistanceFieldGlyph {
    char16_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xoffset = 0, yoffset = 0;
    double xadvance = 0;
};

struct DistanceFieldFont {
    std::string face;
    int size = 0;
    int lineHeight = 0;
    int base = 0;
    int width = 0;
    int height = 0;
    // In code order; blanks have no bitmap (width and height 0).
    std::vector<DistanceFieldGlyph> glyphs;
    // width x height, the distance with the edge at 128 (GPUText::BASE); colour channels are black.
    std::vector<std::uint8_t> alpha;
    // Characters asked for that the face has no glyph for.
    std::u16string missing;

    // Bitmap-font XML: info (face, size), common (lineHeight, base), pages, chars. No "padding": the first
    // line starts at the ascender, so a single line centres on its box.
    std::string descriptor() const;
};

// Whether a glyph's distance field (WIDTH x HEIGHT, edge at 128, inside above, its top left at LEFT, TOP
// from the pen and baseline, y up) has the glyph's fully covered pixels inside and its empty ones outside,
// compared with FreeType's coverage of the same unhinted glyph at the face's size. Reloads the glyph slot.
bool fieldMatchesCoverage(FT_Face FACE, unsigned GLYPH_INDEX, const std::vector<std::uint8_t>& FIELD,
                          int WIDTH, int HEIGHT, int LEFT, int TOP);

// False with ERROR when the face does not load or the glyphs do not fit an image of 8192 rows.
bool buildDistanceFieldFont(const std::string& FONT_FILE, const std::u16string& CHARS,
                            const DistanceFieldSettings& SETTINGS, DistanceFieldFont& OUT,
                            std::string& ERROR);

} // namespace fonts
