#include "fonts/DistanceFieldFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>

namespace fonts {

namespace {

struct LibraryCloser {
    void operator()(FT_Library LIB) const { FT_Done_FreeType(LIB); }
};
struct FaceCloser {
    void operator()(FT_Face FACE) const { FT_Done_Face(FACE); }
};

// to_chars writes the shortest text that reads back as the same value and ignores the locale, so
// the decimal sign is always a dot and 42.0 becomes 42.
std::string number(double V) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, V);
    return std::string(buffer, result.ptr);
}

// Only VALUE is escaped; NAME goes out as it is and must already be a valid attribute name.
void attribute(std::string& OUT, const char* NAME, const std::string& VALUE) {
    OUT += ' ';
    OUT += NAME;
    OUT += "=\"";
    for (char c : VALUE) {
        switch (c) {
        case '&':
            OUT += "&amp;";
            break;
        case '<':
            OUT += "&lt;";
            break;
        case '>':
            OUT += "&gt;";
            break;
        case '"':
            OUT += "&quot;";
            break;
        default:
            OUT += c;
        }
    }
    OUT += '"';
}

// Integers arrive here too, converted to double, so a glyph's id is written as its decimal code.
void attribute(std::string& OUT, const char* NAME, double VALUE) {
    attribute(OUT, NAME, number(VALUE));
}

// Pads each group's glyphs to the union of their boxes. The field beyond a glyph's own bitmap is more than
// the spread from its outline, so the padding is 0, as the renderer would have drawn it.
bool shareBoxes(const std::vector<std::u16string>& GROUPS, std::vector<DistanceFieldGlyph>& GLYPHS,
                std::vector<std::vector<std::uint8_t>>& BITMAPS, std::string& ERROR) {
    for (const std::u16string& group : GROUPS) {
        std::vector<std::size_t> members;
        for (std::size_t i = 0; i < GLYPHS.size(); ++i)
            if (GLYPHS[i].width > 0 && group.find(GLYPHS[i].id) != std::u16string::npos) members.push_back(i);
        if (members.size() < 2) continue;
        int left = GLYPHS[members[0]].xoffset, top = GLYPHS[members[0]].yoffset;
        int right = left + GLYPHS[members[0]].width, bottom = top + GLYPHS[members[0]].height;
        for (std::size_t i : members) {
            const DistanceFieldGlyph& g = GLYPHS[i];
            // A swap keeps the pen where the first glyph's advance put it.
            if (g.xadvance != GLYPHS[members[0]].xadvance) {
                ERROR = "glyphs " + std::to_string(GLYPHS[members[0]].id) + " and " + std::to_string(g.id) +
                        " are swapped in place but advance differently";
                return false;
            }
            left = std::min(left, g.xoffset);
            top = std::min(top, g.yoffset);
            right = std::max(right, g.xoffset + g.width);
            bottom = std::max(bottom, g.yoffset + g.height);
        }
        for (std::size_t i : members) {
            DistanceFieldGlyph& g = GLYPHS[i];
            const int width = right - left, height = bottom - top;
            std::vector<std::uint8_t> padded(static_cast<std::size_t>(width) * height, 0);
            for (int row = 0; row < g.height; ++row)
                std::copy_n(BITMAPS[i].begin() + static_cast<std::ptrdiff_t>(row) * g.width, g.width,
                            padded.begin() + static_cast<std::ptrdiff_t>(row + g.yoffset - top) * width +
                                (g.xoffset - left));
            BITMAPS[i] = std::move(padded);
            g.xoffset = left;
            g.yoffset = top;
            g.width = width;
            g.height = height;
        }
    }
    return true;
}

} // namespace

// Renders the glyph again as plain coverage and looks for pixels where the field contradicts it.
// This overwrites the face's slot, so the caller must have copied the field out first. If the
// coverage cannot be rendered the answer is true, and the field is kept as it is.
bool fieldMatchesCoverage(FT_Face FACE, unsigned GLYPH_INDEX, const std::vector<std::uint8_t>& FIELD,
                          int WIDTH, int HEIGHT, int LEFT, int TOP) {
    if (FT_Load_Glyph(FACE, GLYPH_INDEX, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(FACE->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return true;
    const FT_Bitmap& cover = FACE->glyph->bitmap;
    // Shifts field pixels to coverage pixels. With a field left of -7 and a coverage left of 1, dx
    // is -8, so field column 8 meets coverage column 0. Tops are measured upwards while rows run
    // downwards, hence the reversed subtraction for dy.
    const int dx = LEFT - FACE->glyph->bitmap_left, dy = FACE->glyph->bitmap_top - TOP;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const int cx = x + dx, cy = y + dy;
            // The field reaches beyond the coverage bitmap on its sides; out there the coverage
            // counts as 0.
            const int c =
                cx >= 0 && cy >= 0 && cx < static_cast<int>(cover.width) && cy < static_cast<int>(cover.rows)
                    ? cover.buffer[static_cast<std::ptrdiff_t>(cy) * cover.pitch + cx]
                    : 0;
            const int f = FIELD[static_cast<std::size_t>(y) * WIDTH + x];
            // The centre of a pixel wholly inside or outside is at least half a pixel (8 steps of the
            // field at the usual spread) from the outline, so this leaves room for rounding.
            if ((c == 255 && f < 128) || (c == 0 && f > 128)) return false;
        }
    return true;
}

std::string DistanceFieldFont::descriptor() const {
    std::string out = "<font>\n  <info";
    attribute(out, "face", face);
    attribute(out, "size", size);
    out += "/>\n  <common";
    attribute(out, "lineHeight", lineHeight);
    attribute(out, "base", base);
    attribute(out, "scaleW", width);
    attribute(out, "scaleH", height);
    attribute(out, "pages", 1);
    out += "/>\n  <pages>\n    <page id=\"0\" file=\"texture.png\"/>\n  </pages>\n  <chars";
    attribute(out, "count", static_cast<double>(glyphs.size()));
    out += ">\n";
    for (const DistanceFieldGlyph& g : glyphs) {
        out += "    <char";
        attribute(out, "id", g.id);
        attribute(out, "x", g.x);
        attribute(out, "y", g.y);
        attribute(out, "width", g.width);
        attribute(out, "height", g.height);
        attribute(out, "xoffset", g.xoffset);
        attribute(out, "yoffset", g.yoffset);
        attribute(out, "xadvance", g.xadvance);
        attribute(out, "page", 0);
        out += "/>\n";
    }
    out += "  </chars>\n</font>\n";
    return out;
}

bool buildDistanceFieldFont(const std::string& FONT_FILE, const std::u16string& CHARS,
                            const DistanceFieldSettings& SETTINGS, DistanceFieldFont& OUT,
                            std::string& ERROR) {
    OUT = DistanceFieldFont{};
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        ERROR = "FreeType does not start";
        return false;
    }
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(rawLibrary);
    FT_Int spread = SETTINGS.spread;
    if (FT_Property_Set(rawLibrary, "sdf", "spread", &spread) != 0 ||
        FT_Property_Set(rawLibrary, "bsdf", "spread", &spread) != 0) {
        ERROR = "FreeType has no distance-field renderer with a spread of " + std::to_string(SETTINGS.spread);
        return false;
    }
    FT_Face rawFace = nullptr;
    if (FT_New_Face(rawLibrary, FONT_FILE.c_str(), 0, &rawFace) != 0) {
        ERROR = "cannot load the font " + FONT_FILE;
        return false;
    }
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(rawFace);
    if (FT_Set_Pixel_Sizes(rawFace, 0, static_cast<FT_UInt>(SETTINGS.size)) != 0) {
        ERROR = "cannot size the font " + FONT_FILE;
        return false;
    }
    OUT.face = std::string(rawFace->family_name ? rawFace->family_name : "") +
               (rawFace->style_name ? std::string(" ") + rawFace->style_name : "");
    OUT.size = SETTINGS.size;
    const FT_Size_Metrics& metrics = rawFace->size->metrics;
    OUT.base = static_cast<int>((metrics.ascender + 32) >> 6);
    OUT.lineHeight = static_cast<int>((metrics.height + 32) >> 6);

    std::u16string chars = CHARS;
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    std::vector<std::vector<std::uint8_t>> bitmaps;
    for (char16_t c : chars) {
        FT_UInt index = FT_Get_Char_Index(rawFace, c);
        if (index == 0) {
            OUT.missing += c;
            continue;
        }
        // Unhinted: the field is drawn at every size, so the outline must not be fitted to one pixel grid.
        if (FT_Load_Glyph(rawFace, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            OUT.missing += c;
            continue;
        }
        FT_GlyphSlot slot = rawFace->glyph;
        DistanceFieldGlyph glyph;
        glyph.id = c;
        glyph.xadvance = static_cast<double>(slot->advance.x) / 64.0;
        std::vector<std::uint8_t> pixels;
        if (slot->outline.n_contours > 0) {
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) != 0) {
                ERROR = "the distance-field renderer fails on character " + std::to_string(c);
                return false;
            }
            const auto take = [&] {
                const FT_Bitmap& bm = slot->bitmap;
                glyph.width = static_cast<int>(bm.width);
                glyph.height = static_cast<int>(bm.rows);
                glyph.xoffset = slot->bitmap_left;
                glyph.yoffset = OUT.base - slot->bitmap_top;
                pixels.assign(static_cast<std::size_t>(glyph.width) * glyph.height, 0);
                for (int y = 0; y < glyph.height; ++y)
                    std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, glyph.width,
                                pixels.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
            };
            take();
            if (!fieldMatchesCoverage(rawFace, index, pixels, glyph.width, glyph.height, glyph.xoffset,
                                      OUT.base - glyph.yoffset)) {
                // The outline renderer gets the inside wrong where contours overlap (a cedilla over its C):
                // such a glyph takes the field of its rasterised coverage instead.
                if (FT_Load_Glyph(rawFace, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                    FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 ||
                    FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) != 0) {
                    ERROR = "the distance-field renderer fails on character " + std::to_string(c);
                    return false;
                }
                take();
            }
        }
        OUT.glyphs.push_back(glyph);
        bitmaps.push_back(std::move(pixels));
    }

    if (!shareBoxes(SETTINGS.sharedBoxes, OUT.glyphs, bitmaps, ERROR)) return false;

    // Shelves, tallest first (ties by code), so rows waste little height and the result never depends on
    // anything but the inputs.
    std::vector<std::size_t> order(OUT.glyphs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t A, std::size_t B) {
        return OUT.glyphs[A].height > OUT.glyphs[B].height;
    });
    const int gap = SETTINGS.gap;
    int x = gap, y = gap, rowHeight = 0;
    for (std::size_t i : order) {
        DistanceFieldGlyph& g = OUT.glyphs[i];
        if (g.width == 0 || g.height == 0) continue;
        if (g.width + 2 * gap > SETTINGS.width) {
            ERROR = "glyph " + std::to_string(g.id) + " is wider than the image";
            return false;
        }
        if (x + g.width + gap > SETTINGS.width) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        g.x = x;
        g.y = y;
        x += g.width + gap;
        rowHeight = std::max(rowHeight, g.height);
    }
    const int used = y + rowHeight + gap;
    OUT.width = SETTINGS.width;
    OUT.height = 1;
    while (OUT.height < used)
        OUT.height *= 2;
    if (OUT.height > 8192) {
        ERROR = "the glyphs need more than 8192 rows";
        return false;
    }
    OUT.alpha.assign(static_cast<std::size_t>(OUT.width) * OUT.height, 0);
    for (std::size_t i = 0; i < OUT.glyphs.size(); ++i) {
        const DistanceFieldGlyph& g = OUT.glyphs[i];
        for (int row = 0; row < g.height; ++row)
            std::copy_n(bitmaps[i].begin() + static_cast<std::ptrdiff_t>(row) * g.width, g.width,
                        OUT.alpha.begin() + static_cast<std::ptrdiff_t>(g.y + row) * OUT.width + g.x);
    }
    return true;
}

} // namespace fonts
