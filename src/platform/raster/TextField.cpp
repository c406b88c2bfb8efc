/*
 * Lays out and draws a box of text with FreeType. The text is split into lines of code points, and
 * each character gets a face from a fallback chain and a pen position, which together form a
 * layout. Size queries use a cached layout at scale 1; drawing computes a fresh one at the
 * matrix's scale, renders the glyphs into a transparent layer, runs the filters over it and
 * composites it onto the target. Faces come from the font registry, so layout and glyph rendering
 * each hold its mutex and set the pixel size again before loading glyphs.
 */
#include "platform/raster/TextField.h"

#include "debug.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/FontFace.h"
#include "platform/raster/FontRegistry.h"
#include "utils/Rounding.h"
#include "utils/Utf16.h"

#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform {

namespace {

constexpr double MIN_SIZE = 1;
constexpr double MAX_SIZE = 2048;

// Returns at least one line, and a break at the end opens another: "a" followed by a line feed
// gives "a" and an empty line. CR LF counts as one break.
std::vector<std::u32string> splitLines(const std::u16string& TEXT) {
    std::vector<std::u32string> lines(1);
    for (size_t i = 0; i < TEXT.size(); ++i) {
        char32_t c = TEXT[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < TEXT.size() && TEXT[i + 1] == u'\n') ++i;
            lines.emplace_back();
            continue;
        }
        // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600. Half a pair on its own becomes U+FFFD, the replacement character.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < TEXT.size() && TEXT[i + 1] >= 0xDC00 &&
            TEXT[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (TEXT[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // A tab shows as a blank; other control characters show as nothing, not as a missing-glyph box.
        if (c == u'\t') c = u' ';
        if (c < 0x20 || c == 0x7F) continue;
        lines.back().push_back(c);
    }
    return lines;
}

} // namespace

// Measures are in pixels at the scale the layout was computed for. An empty list of lines means
// there is nothing to draw: no text, no face, or a size the first face did not take. The face
// pointers are borrowed from the registry, which is why the cache key includes its generation.
struct TextField::Layout {
    struct Glyph {
        FontFace* face;
        FT_UInt index;
        double x; // pen position from the line start
        bool synthBold;
    };
    struct Line {
        std::vector<Glyph> glyphs;
        double width = 0;
    };
    std::vector<Line> lines;
    double pixelSize = 0;
    double ascent = 0;
    double lineHeight = 0;
    double textWidth = 0;
    double textHeight = 0;
    bool hinted = true;
    // Kept so that renderGlyphs() loads each glyph with the same flags it was measured with.
    FT_Int32 loadFlags = 0;
};

// Defined here because the unique_ptr to Layout needs the complete type to delete it.
TextField::TextField() = default;
TextField::~TextField() = default;
// The cache cannot be copied, being a unique_ptr, and the copy builds its own when first measured.
// A new field has to be added here and in the assignment by hand.
TextField::TextField(const TextField& OTHER)
    : format(OTHER.format), embedFonts(OTHER.embedFonts), gridFitType(OTHER.gridFitType),
      antiAliasType(OTHER.antiAliasType), autoSize(OTHER.autoSize), wordWrap(OTHER.wordWrap),
      filters(OTHER.filters), _text(OTHER._text), _width(OTHER._width), _height(OTHER._height) {}
TextField& TextField::operator=(const TextField& OTHER) {
    format = OTHER.format;
    embedFonts = OTHER.embedFonts;
    gridFitType = OTHER.gridFitType;
    antiAliasType = OTHER.antiAliasType;
    autoSize = OTHER.autoSize;
    wordWrap = OTHER.wordWrap;
    filters = OTHER.filters;
    _text = OTHER._text;
    _width = OTHER._width;
    _height = OTHER._height;
    _cache.reset();
    return *this;
}

// Needs no cache reset, since measured() compares the text itself.
void TextField::setText(std::u16string TEXT) {
    _text = std::move(TEXT);
}
void TextField::setTextUtf8(std::string_view TEXT) {
    _text = utf8ToUtf16(TEXT);
}

void TextField::setSize(double WIDTH, double HEIGHT) {
    // Negative, infinite and NaN sizes become 0, so wrapping and drawing work with finite widths
    // and heights.
    _width = std::isfinite(WIDTH) ? std::max(0.0, WIDTH) : 0;
    _height = std::isfinite(HEIGHT) ? std::max(0.0, HEIGHT) : 0;
}

double TextField::textWidth() const {
    return measured().textWidth;
}
double TextField::textHeight() const {
    return measured().textHeight;
}
double TextField::width() const {
    // Text 50 pixels wide in an autosized field gives a box of 50 + 2 * 2 = 54.
    return autoSize == TextFieldAutoSize::NONE ? _width : measured().textWidth + 2 * GUTTER;
}
double TextField::height() const {
    return autoSize == TextFieldAutoSize::NONE ? _height : measured().textHeight + 2 * GUTTER;
}

// The format and the other public fields can change without a call, so the cache is checked by a
// key rather than cleared. Whatever computeLayout(1) depends on must be part of that key; colour,
// alignment and filters change no measure and are left out. The returned reference holds until a
// later call finds a different key.
const TextField::Layout& TextField::measured() const {
    std::string key = utf16ToUtf8(_text);
    key += '\0' + format.font + '\0' + std::to_string(format.size) + (format.bold ? "b" : "r") +
           (embedFonts ? "e" : "d") + std::to_string(int(gridFitType)) + std::to_string(int(antiAliasType)) +
           '/' + std::to_string(FontRegistry::generation());
    // The width matters just when it decides the line breaks, so resizing a field that does not
    // wrap keeps its layout.
    if (wordWrap && autoSize == TextFieldAutoSize::NONE) key += "w" + std::to_string(_width);
    if (!_cache || key != _cacheKey) {
        _cache = std::make_unique<Layout>(computeLayout(1));
        _cacheKey = std::move(key);
    }
    return *_cache;
}

// Lays the text out at SCALE instead of enlarging a layout made at 1. Hinted metrics are rounded
// to whole pixels at the size really drawn, so a line at scale 2 need not be exactly twice as
// wide, and a wrapped line may break elsewhere.
TextField::Layout TextField::computeLayout(double SCALE) const {
    Layout l;
    if (_text.empty()) return l;
    std::lock_guard lock(FontRegistry::mutex());
    bool embedded = embedFonts && FontRegistry::isEmbedded(format.font);
    bool synthBold = false;
    std::vector<FontFace*> chain = FontRegistry::faceChain(format.font, embedded, format.bold, synthBold);
    if (chain.empty()) return l;

    double size = format.size;
    // Negated so that NaN, which fails both comparisons, is caught too. NaN and infinity become
    // 12, 0 becomes 1 and 5000 becomes 2048.
    if (!(size >= MIN_SIZE && size <= MAX_SIZE)) {
        double fixed = std::isfinite(size) ? std::clamp(size, MIN_SIZE, MAX_SIZE) : 12;
        debug("TextField: font size " + std::to_string(size) + " out of range, using " +
              std::to_string(fixed));
        size = fixed;
    }
    l.pixelSize = size * SCALE;
    l.hinted = !embedded || gridFitType != GridFitType::NONE;
    // Bitmaps stored in a font are ignored, because renderGlyphs() draws outlines and skips other
    // glyph formats.
    l.loadFlags = FT_LOAD_NO_BITMAP;
    if (!l.hinted)
        l.loadFlags |= FT_LOAD_NO_HINTING;
    else
        l.loadFlags |= antiAliasType == AntiAliasType::ADVANCED && embedded ? FT_LOAD_TARGET_NORMAL
                                                                            : FT_LOAD_TARGET_LIGHT;

    FontFace* primary = chain.front();
    if (!primary->setPixelSize(l.pixelSize)) return l;
    FT_Face pf = primary->face();
    // Font units times y_scale give 1/64 pixels. An ascender of 1900 in a font of 2048 units per
    // em comes to about 11.1 at 12 pixels, and 12 once hinted. The descender is negative below the
    // baseline, so desc is turned positive.
    double asc = FT_MulFix(pf->ascender, pf->size->metrics.y_scale) / 64.0;
    double desc = -FT_MulFix(pf->descender, pf->size->metrics.y_scale) / 64.0;
    // The font's height is its distance between baselines, so the gap is what ascent and descent
    // leave of it, and 0 if they already exceed it.
    double gap = std::max(0.0, FT_MulFix(pf->height, pf->size->metrics.y_scale) / 64.0 - asc - desc);
    if (l.hinted) {
        asc = std::ceil(asc);
        desc = std::ceil(desc);
        gap = roundHalfUp(gap);
    }
    l.ascent = asc;
    l.lineHeight = asc + desc + gap;

    const bool wrap = wordWrap && autoSize == TextFieldAutoSize::NONE;
    // A box 100 wide at scale 2 leaves (100 - 4) * 2 = 192 pixels for a line.
    const double inner = std::max(0.0, (_width - 2 * GUTTER) * SCALE);
    for (const std::u32string& chars : splitLines(_text)) {
        Layout::Line line;
        double pen = 0;
        FontFace* prevFace = nullptr;
        FT_UInt prevIndex = 0;
        // Where the line may break: the glyph after the last space, and the pen there.
        std::size_t breakAt = 0;
        // breakPen lies after the space and is where the moved glyphs start from; spacePen lies
        // before it, so the broken line's width leaves that space out.
        double breakPen = 0, spacePen = 0;
        for (char32_t c : chars) {
            FontFace* face = primary;
            FT_UInt index = 0;
            // The first face that has the character wins. If none does, the first face is used
            // with index 0, its missing-glyph shape.
            for (FontFace* f : chain) {
                if ((index = f->glyphIndex(c)) != 0) {
                    face = f;
                    break;
                }
            }
            if (!face->setPixelSize(l.pixelSize)) continue;
            FT_Face ft = face->face();
            // Kerning values belong to one font, so a pair split over two faces gets none, nor
            // does a pair with a missing glyph.
            if (face == prevFace && FT_HAS_KERNING(ft) && prevIndex && index) {
                FT_Vector k;
                if (FT_Get_Kerning(ft, prevIndex, index, l.hinted ? FT_KERNING_DEFAULT : FT_KERNING_UNFITTED,
                                   &k) == 0)
                    pen += l.hinted ? roundHalfUp(k.x / 64.0) : k.x / 64.0;
            }
            bool bold = synthBold && face == primary;
            if (FT_Load_Glyph(ft, index, l.loadFlags) != 0) continue;
            // Emboldening widens advance.x but not linearHoriAdvance, so the difference is added
            // to the unhinted advance by hand.
            FT_Pos before = ft->glyph->advance.x;
            if (bold) FT_GlyphSlot_Embolden(ft->glyph);
            double extra = (ft->glyph->advance.x - before) / 64.0;
            double advance = l.hinted ? roundHalfUp(ft->glyph->advance.x / 64.0)
                                      : ft->glyph->linearHoriAdvance / 65536.0 + extra;
            // A space may hang over the edge and does not start a wrapped line. With an inner
            // width of 100, a space from 50 to 55 and a glyph 8 wide at 95, the line keeps the
            // space but gets width 50; the glyphs after it move left by 55 and the new one lands
            // at 40. A line without glyphs takes its first one however narrow the box is.
            if (wrap && pen + advance > inner && !line.glyphs.empty() && c != U' ') {
                // The rest moves to a new line: from the last space, or from this glyph inside a long word.
                const std::size_t cut = breakAt > 0 ? breakAt : line.glyphs.size();
                const double cutPen = breakAt > 0 ? breakPen : pen;
                Layout::Line next;
                for (std::size_t g = cut; g < line.glyphs.size(); ++g) {
                    Layout::Glyph moved = line.glyphs[g];
                    moved.x -= cutPen;
                    next.glyphs.push_back(moved);
                }
                line.glyphs.resize(cut);
                line.width = breakAt > 0 ? spacePen : pen;
                l.textWidth = std::max(l.textWidth, line.width);
                l.lines.push_back(std::move(line));
                line = std::move(next);
                pen -= cutPen;
                breakAt = 0;
                prevFace = nullptr;
            }
            line.glyphs.push_back({face, index, pen, bold});
            if (c == U' ') {
                spacePen = pen;
                breakAt = line.glyphs.size();
                breakPen = pen + advance;
            }
            pen += advance;
            prevFace = face;
            prevIndex = index;
        }
        // Unlike a wrapped line, the last line of a paragraph counts its trailing spaces. An empty
        // paragraph has width 0 but still takes up a line's height.
        line.width = pen;
        l.textWidth = std::max(l.textWidth, pen);
        l.lines.push_back(std::move(line));
    }
    l.textHeight = l.lineHeight * l.lines.size();
    return l;
}

void TextField::renderGlyphs(Bitmap& INTO, double SCALE, double OFFSET_X, double OFFSET_Y,
                             const PixelRect& CLIP) const {
    Layout l = computeLayout(SCALE);
    if (l.lines.empty()) return;
    std::lock_guard lock(FontRegistry::mutex());
    // The pixel loops test against clip alone, so it is first cut down to the bitmap's own
    // rectangle.
    PixelRect clip = CLIP.intersection(INTO.rect());
    uint8_t rgb[3] = {uint8_t(format.color >> 16), uint8_t(format.color >> 8), uint8_t(format.color)};
    double inner = (width() - 2 * GUTTER) * SCALE;
    for (size_t i = 0; i < l.lines.size(); ++i) {
        const Layout::Line& line = l.lines[i];
        double x0 = OFFSET_X + GUTTER * SCALE;
        // With 96 pixels inside and a line of 40, centring shifts by 28 and right alignment by 56.
        // A line wider than the box gives a negative shift and sticks out on the left.
        if (format.align == TextAlign::CENTER) x0 += (inner - line.width) / 2;
        if (format.align == TextAlign::RIGHT) x0 += inner - line.width;
        double baseline = OFFSET_Y + GUTTER * SCALE + i * l.lineHeight + l.ascent;
        // Hinted outlines are fitted to whole pixels, so they have to start on one to stay crisp.
        if (l.hinted) {
            x0 = roundHalfUp(x0);
            baseline = roundHalfUp(baseline);
        }
        for (const Layout::Glyph& g : line.glyphs) {
            FT_Face ft = g.face->face();
            if (!g.face->setPixelSize(l.pixelSize) || FT_Load_Glyph(ft, g.index, l.loadFlags) != 0) continue;
            FT_GlyphSlot slot = ft->glyph;
            if (slot->format != FT_GLYPH_FORMAT_OUTLINE) continue;
            if (g.synthBold) FT_GlyphSlot_Embolden(slot);
            double penX = x0 + g.x;
            double px = std::floor(penX), py = std::floor(baseline);
            // The bitmap is placed on a whole pixel and the rest moves the outline: a pen at 10.25
            // gives pixel 10 and a shift of 16/64. FreeType's y axis points up, hence the minus.
            if (!l.hinted)
                FT_Outline_Translate(&slot->outline, std::lround((penX - px) * 64),
                                     -std::lround((baseline - py) * 64));
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
            const FT_Bitmap& bm = slot->bitmap;
            if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
            // bitmap_top counts upwards from the baseline to the top row, so it is subtracted.
            int left = static_cast<int>(px) + slot->bitmap_left,
                top = static_cast<int>(py) - slot->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r) {
                int y = top + static_cast<int>(r);
                if (y < clip.y || y >= clip.bottom()) continue;
                const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
                for (unsigned c = 0; c < bm.width; ++c) {
                    int x = left + static_cast<int>(c);
                    if (x < clip.x || x >= clip.right() || src[c] == 0) continue;
                    uint8_t* p = INTO.pixels() + (static_cast<size_t>(y) * INTO.width() + x) * 4;
                    // Overlapping glyphs keep the stronger coverage rather than summing.
                    if (src[c] > p[3]) {
                        p[0] = rgb[0];
                        p[1] = rgb[1];
                        p[2] = rgb[2];
                        p[3] = src[c];
                    }
                }
            }
        }
    }
}

void TextField::drawInto(Bitmap& TARGET, const AffineMatrix& MATRIX,
                         const std::optional<ColorTransform>& COLOR, const std::optional<PixelRect>& CLIP,
                         bool SMOOTHING) const {
    if (TARGET.isEmpty() || _text.empty() || !MATRIX.isInvertible()) return;
    // Rasterise at the matrix's own scale; what remains (rotation, skew, uneven scale) is a bitmap draw.
    double scale = std::clamp(std::sqrt(std::fabs(MATRIX.determinant())), 1.0 / 64, 64.0);
    // A scale of 4 by 1 is rasterised at sqrt(4) = 2, which leaves 2 by 0.5 for the bitmap draw.
    // An even scale of 2 leaves a pure translation and takes the direct way; one of 100 is held at
    // 64 and leaves 1.5625.
    AffineMatrix rest = AffineMatrix::scaling(1 / scale, 1 / scale);
    rest.concat(MATRIX);
    const double eps = 1e-9;
    bool direct = std::fabs(rest.a - 1) < eps && std::fabs(rest.b) < eps && std::fabs(rest.c) < eps &&
                  std::fabs(rest.d - 1) < eps;
    if (std::fabs(rest.tx) > 1e8 || std::fabs(rest.ty) > 1e8) return;
    double ox = 0, oy = 0, fx = 0, fy = 0;
    if (direct) {
        // Whole pixels go to the bitmap draw, the fraction into the glyph positions.
        ox = std::floor(rest.tx), oy = std::floor(rest.ty);
        // An offset of -0.25 splits into pixel -1 and a fraction of 0.75.
        fx = rest.tx - ox, fy = rest.ty - oy;
    }
    // Each filter spreads the result of the one before, so their reaches add up: two that reach 3
    // pixels need a margin of 6 on each side.
    int ex = 0, ey = 0;
    for (const GlowFilter& f : filters)
        ex += f.extraX(), ey += f.extraY();
    double bw = width() * scale, bh = height() * scale;
    int boxW = static_cast<int>(std::ceil(bw + fx)), boxH = static_cast<int>(std::ceil(bh + fy));
    if (!(bw > 0 && bh > 0)) return;
    if (boxW + 2 * ex > Bitmap::MAX_SIDE || boxH + 2 * ey > Bitmap::MAX_SIDE) {
        debug("TextField: a box of " + std::to_string(boxW) + "x" + std::to_string(boxH) +
              " is too big to draw");
        return;
    }
    Bitmap layer(boxW + 2 * ex, boxH + 2 * ey, true, 0);
    // The clip is the box without the margin, so glyphs are cut at the box's edge while a glow may
    // run on beyond it.
    renderGlyphs(layer, scale, ex + fx, ey + fy, {ex, ey, boxW, boxH});
    for (const GlowFilter& f : filters)
        layer.applyFilter(f);
    if (direct) {
        TARGET.draw(layer, AffineMatrix::translation(ox - ex, oy - ey), COLOR, CLIP, false);
    } else {
        // The margin is measured in layer pixels, so it has to come off before the remaining
        // rotation or scale applies.
        AffineMatrix m = AffineMatrix::translation(-ex, -ey);
        m.concat(rest);
        TARGET.draw(layer, m, COLOR, CLIP, SMOOTHING);
    }
}

} // namespace platform
