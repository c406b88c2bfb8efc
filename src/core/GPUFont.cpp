/*
 * Turns a bitmap-font descriptor into glyph textures and sets strings as sprites. A constructor
 * picks the descriptor and keeps it parsed until setTexture supplies the picture, when parseFont
 * fills _chars and the metrics. getText works in font units: it runs arrangeChars at smaller and
 * smaller sizes until the text fits, then aligns the lines, scales them and makes a sprite for
 * each glyph that has an area. The two methods share _lines, built from pooled CharLocation
 * objects, so a font lays out one text at a time.
 */
#include "core/GPUFont.h"

#include "core/EmbeddedFonts.h"
#include "core/GPUAtlas.h"
#include "debug.h"
#include "translations/Translation.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

GPUFont::Embedded GPUFont::fontDF{"fontDF", embeddedFontDescriptor("fontDF")};
GPUFont::Embedded GPUFont::font20{"font20", embeddedFontDescriptor("font20")};
GPUFont::Embedded GPUFont::fontDF_zh{"fontDF_zh", embeddedFontDescriptor("fontDF_zh")};
GPUFont::Embedded GPUFont::fontDF_ko{"fontDF_ko", embeddedFontDescriptor("fontDF_ko")};
GPUFont::Embedded GPUFont::fontDF_ar{"fontDF_ar", embeddedFontDescriptor("fontDF_ar")};
GPUFont::Embedded GPUFont::font20_0x{"font20_0x", embeddedFontDescriptor("font20_0x")};

// Replaces the text only. A font parses its descriptor in its constructor, so fonts that exist
// already keep the old one.
bool GPUFont::setDescriptor(const std::string& NAME, std::string XML) {
    for (Embedded* e : {&fontDF, &font20, &fontDF_zh, &fontDF_ko, &fontDF_ar, &font20_0x}) {
        if (e->name == NAME) {
            e->xml = std::move(XML);
            return true;
        }
    }
    return false;
}

// The language cases must match those of the constructor below: the glyph rectangles of a
// descriptor fit only the image that belongs to it.
std::string GPUFont::getFontImage() {
    const std::string& language = Translation::language;
    if (language == "ja" || language == "zh") return "fontDF_zh.png";
    if (language == "ko") return "fontDF_ko.png";
    if (language == "ar") return "fontDF_ar.png";
    return "fontDF.png";
}

GPUFont::GPUFont(std::string ID, const Embedded& FONT_DATA, std::shared_ptr<GPUTexture> TEXTURE,
                 double XML_SCALE)
    : id(std::move(ID)) {
    const Embedded* chosen = &FONT_DATA;
    // The test compares addresses, not names: a copy of fontDF is taken as it is, without the
    // switch to the language's descriptor.
    if (&FONT_DATA == &fontDF) {
        const std::string& language = Translation::language;
        if (language == "ja" || language == "zh")
            chosen = &fontDF_zh;
        else if (language == "ko")
            chosen = &fontDF_ko;
        else if (language == "ar")
            chosen = &fontDF_ar;
    }
    // XML_SCALE counts for font20 alone; other fonts stay at _scale 1. At 0.5 a descriptor of its
    // own is used, whose numbers are taken unscaled. At another scale, say 2, a glyph at x 10 in
    // the XML is looked for at 20.
    if (&FONT_DATA == &font20) {
        _scale = XML_SCALE;
        if (XML_SCALE == 0.5) {
            chosen = &font20_0x;
            _scale = 1;
        }
    }
    _descriptor = std::make_shared<pugi::xml_document>();
    // A failed parse is logged and construction goes on. If the parser kept nothing, parseFont
    // later finds no glyphs and falls back to size 16.
    if (!_descriptor->load_string(chosen->xml.c_str()))
        debug("GPUFont: descriptor '" + chosen->name + "' is not XML");
    if (TEXTURE) setTexture(std::move(TEXTURE));
}

GPUFont::GPUFont(std::string ID, std::shared_ptr<pugi::xml_document> FONT_DATA,
                 std::shared_ptr<GPUTexture> TEXTURE, double)
    : id(std::move(ID)), _descriptor(std::move(FONT_DATA)) {
    if (TEXTURE) setTexture(std::move(TEXTURE));
}

// The first texture wins and later calls do nothing, because the glyph rectangles and UVs are
// worked out once, over that texture. The member is set before parseFont runs, since parseFont
// reads it.
void GPUFont::setTexture(std::shared_ptr<GPUTexture> TEXTURE) {
    if (texture || !TEXTURE) return;
    texture = std::move(TEXTURE);
    if (_descriptor) {
        // A descriptor may have its info, common and chars elements inside a font element or
        // directly under the document.
        pugi::xml_node root = _descriptor->child("font");
        parseFont(root ? root : _descriptor->root());
    }
    _descriptor.reset();
}

std::shared_ptr<GPUChar> GPUFont::getChar(const std::u16string& ID) const {
    if (ID.empty()) return nullptr;
    auto found = _chars.find(ID[0]);
    // What could not be decoded (a damaged text) still shows where it was, as a question mark when the font
    // has no replacement character of its own.
    if (found == _chars.end() && ID[0] == REPLACEMENT) found = _chars.find('?');
    return found == _chars.end() ? nullptr : found->second;
}

std::shared_ptr<GPUChar> GPUFont::getChar(const std::string& ID) const {
    return getChar(utf8ToUtf16(ID));
}

void GPUFont::parseFont(const pugi::xml_node& DATA) {
    const double s = _scale;
    pugi::xml_node info = DATA.child("info");
    pugi::xml_node common = DATA.child("common");
    _name = info.attribute("face").as_string();
    _size = info.attribute("size").as_double() * s;
    _lineHeight = common.attribute("lineHeight").as_double() * s;
    _offsetY = 0;
    std::string padding = info.attribute("padding").as_string();
    std::size_t comma = padding.find(',');
    // The second number of the padding list lifts the first line: "1,2,3,4" at scale 0.5 gives
    // _offsetY = -1. strtod stops at the next comma, and a list without a readable second number
    // leaves the offset at 0.
    if (comma != std::string::npos && comma + 1 < padding.size()) {
        char* end = nullptr;
        const char* start = padding.c_str() + comma + 1;
        double top = std::strtod(start, &end);
        if (end != start) _offsetY = -top * s;
    }
    // getText divides by _size, so it must end up positive: -32 becomes 32, and a missing or zero
    // size becomes 16.
    if (_size <= 0) {
        debug("Warning: invalid font size in '" + _name + "' font.");
        _size = _size == 0 ? 16 : std::abs(_size);
    }
    double fx = 0, fy = 0, rx = 0, ry = 0, atlasW = 0, atlasH = 0;
    GPUAtlas* atlas = nullptr;
    if (texture) {
        fx = texture->frame.x, fy = texture->frame.y, rx = texture->rect.x, ry = texture->rect.y;
        atlas = texture->atlas;
        if (atlas) atlasW = atlas->width, atlasH = atlas->height;
    }
    for (pugi::xml_node c : DATA.child("chars").children("char")) {
        auto glyph = std::make_shared<GPUChar>();
        glyph->id = c.attribute("id").as_int();
        glyph->offsetX = c.attribute("xoffset").as_double() * s;
        glyph->offsetY = c.attribute("yoffset").as_double() * s;
        glyph->advanceX = c.attribute("xadvance").as_double() * s;
        // Descriptor coordinates count from the font's sub-texture, so its place in the atlas is
        // added: x 10 at scale 1 with frame.x 0 and rect.x 100 gives 110. The UVs are fixed here
        // from the atlas's present width and height; a later change of these does not reach the
        // glyphs.
        Utils::Rect rect{c.attribute("x").as_double() * s + fx + rx,
                         c.attribute("y").as_double() * s + fy + ry, c.attribute("width").as_double() * s,
                         c.attribute("height").as_double() * s};
        glyph->texture = std::make_shared<GPUTexture>(atlas, std::nullopt,
                                                      Utils::Rect{0, 0, rect.width, rect.height}, rect);
        glyph->texture->uv = GPUTexture::uvOf(rect, atlasW, atlasH);
        // When an id occurs twice, the later glyph replaces the earlier one.
        _chars[glyph->id] = std::move(glyph);
    }
}

// _locations owns the placements and _freeLocations lists the idle ones. A reused placement still
// holds its old values, so the caller must set every field. Growth of _locations leaves the
// handed-out pointers valid, as each object is allocated on its own.
CharLocation* GPUFont::takeLocation() {
    if (_freeLocations.empty()) {
        _locations.push_back(std::make_unique<CharLocation>());
        return _locations.back().get();
    }
    CharLocation* location = _freeLocations.back();
    _freeLocations.pop_back();
    return location;
}

void GPUFont::releaseLines() {
    for (Line& line : _lines)
        for (CharLocation* location : line)
            _freeLocations.push_back(location);
    _lines.clear();
}

// Places glyphs from left to right and wraps when a right edge passes W. False asks getText for a
// smaller size, but the lines finished so far stay in _lines and are drawn if no further attempt
// follows.
bool GPUFont::arrangeChars(const std::u16string& TEXT, double W, double H, int KERNING, double LEADING,
                           std::int32_t LIMIT, bool AUTO_SCALE, double& Y) {
    releaseLines();
    double y = _offsetY;
    Y = y;
    // A box lower than one line fails at once, with no lines at all.
    if (_lineHeight > H) return false;
    double x = 0;
    Line line;
    // Placements of the line in progress go back to the pool when the attempt fails.
    auto fail = [&] {
        for (CharLocation* location : line)
            _freeLocations.push_back(location);
        Y = y;
        return false;
    };
    long blank = -1;
    const long last = static_cast<long>(TEXT.size()) - 1;
    for (long i = 0; i <= last; ++i) {
        const char16_t c = TEXT[static_cast<std::size_t>(i)];
        const std::shared_ptr<GPUChar> found = getChar(std::u16string(1, c));
        GPUChar* glyph = found.get();
        bool ended = false;
        CharLocation* placed = nullptr;
        if (c == 10 || c == 13) {
            // A carriage return moves down half as far as a line feed: with line height 20 and no
            // leading, 10 against 20.
            if (c == 13) y -= (_lineHeight + LEADING) / 2;
            ended = true;
        } else if (!glyph) {
            debug("Missing character: " + std::to_string(c) + " (" + utf16ToUtf8(TEXT) + ")");
        } else {
            if (c == 32 || c == 9) blank = i;
            placed = takeLocation();
            placed->char_ = found;
            placed->x = x + glyph->offsetX;
            placed->y = y + glyph->offsetY;
            placed->scale = 1;
            line.push_back(placed);
            x += glyph->advanceX + KERNING;
            // A LIMIT of 1 turns wrapping off, though line breaks in the text still start new
            // lines.
            if (LIMIT != 1 && placed->x + glyph->texture->frame.width > W) {
                long n = 1;
                if (Translation::BRAKE_ON_WHITELINES_ONLY) {
                    if (blank < 0) return fail();
                    // Takes back what follows the last blank. In "ab cd" with d too wide, i is 4
                    // and blank 2, so c and d are removed and i returns to 2; the loop goes on
                    // with c on the next line. A blank that itself overflows gives 0 and is
                    // dropped below.
                    n = i - blank;
                }
                for (long k = 0; k < n && !line.empty(); ++k) {
                    _freeLocations.push_back(line.back());
                    line.pop_back();
                }
                // Nothing is left on the line, so even its first piece is too wide. Failing here
                // also keeps the loop from trying the same characters for ever.
                if (line.empty()) return fail();
                i -= n;
                ended = true;
                // The placement has gone back to the pool and must not be read for the width test
                // below.
                if (n > 0) placed = nullptr;
            }
        }
        if (i == last) {
            _lines.push_back(std::move(line));
            Y = y;
            bool beyond = placed && placed->x + glyph->texture->frame.width > W;
            if (LIMIT == 1) return !beyond;
            if (!AUTO_SCALE) return true;
            bool tooMany = static_cast<long>(_lines.size()) > LIMIT;
            // The last line needs a spare line height beneath it: with line height 20 and H 60 it
            // may start at 20 but not at 21.
            return !(y + 2 * _lineHeight > H || beyond || tooMany);
        }
        if (ended) {
            // The blank at a wrap is dropped so that it does not count in the line's width when
            // the line is aligned.
            if (i == blank && !line.empty()) {
                _freeLocations.push_back(line.back());
                line.pop_back();
            }
            _lines.push_back(std::move(line));
            line.clear();
            x = 0;
            y += _lineHeight + LEADING;
            blank = -1;
        }
    }
    Y = y;
    return true;
}

GPUText* GPUFont::getText(double width, double height, const std::u16string& text, double fontSize,
                          const std::string& hAlign, const std::string& vAlign, bool autoScale, int kerning,
                          double leading, std::int32_t multiline) {
    GPUText* result = GPUText::getInstance();
    result->font = this;
    result->width = width;
    result->height = height;
    // 0 means no line limit. Any value but 1 forces shrinking on, whatever the caller passed for
    // autoScale.
    if (multiline == 0) multiline = 2147483647;
    if (multiline != 1) autoScale = true;
    if (text.empty()) return result;

    double s = fontSize < 0 ? _size : fontSize;
    double k = 1, W = 0, H = 0, y = 0;
    while (true) {
        // The box is converted to font units, so it grows as the text shrinks: size 16 of a font
        // of size 32 gives k 0.5, and a width of 100 becomes 200. The size falls by 1 per attempt;
        // at 1 or below the last attempt is used even if it does not fit.
        k = s / _size;
        W = width / k;
        H = height / k;
        bool ok = arrangeChars(text, W, H, kerning, leading, multiline, autoScale, y);
        if (ok || !autoScale || s <= 1) break;
        s -= 1;
    }

    double blockHeight = y + _lineHeight;
    double dy = vAlign == "bottom" ? H - blockHeight : vAlign == "center" ? (H - blockHeight) / 2 : 0;
    bool first = true;
    double top = 0, bottom = 0, left = 0, right = 0;
    for (Line& line : _lines) {
        if (line.empty()) continue;
        const CharLocation* L = line.back();
        double lineRight = L->x + L->char_->texture->frame.width;
        // The shift is in font units, before scaling by k: a line ending at 120 in a W of 200
        // moves by 40 when centred.
        double dx = hAlign == "right"    ? W - lineRight - L->char_->offsetX
                    : hAlign == "center" ? (W - lineRight) / 2
                                         : 0;
        for (CharLocation* location : line) {
            location->x = k * (location->x + dx);
            location->y = k * (location->y + dy);
            location->scale = k;
            const Utils::Rect& frame = location->char_->texture->frame;
            // Glyphs without area, such as a space, have already moved the pen; they need no
            // sprite and do not widen the measured text.
            if (frame.width <= 0 || frame.height <= 0) continue;
            GPUSprite* sprite = GPUSprite::getInstance(location->char_->texture);
            sprite->x(location->x);
            sprite->y(location->y);
            sprite->scale(k);
            result->addSprite(sprite);
            double l = sprite->x(), t = sprite->y(), r = l + sprite->width(), b = t + sprite->height();
            if (first) {
                left = l, top = t, right = r, bottom = b;
                first = false;
            } else {
                left = std::min(left, l), top = std::min(top, t);
                right = std::max(right, r), bottom = std::max(bottom, b);
            }
        }
    }
    releaseLines();
    if (!first) {
        // Both edges are truncated before the subtraction: 1.2 to 10.9 measures 9.
        result->textWidth = std::trunc(right) - std::trunc(left);
        result->textHeight = std::trunc(bottom) - std::trunc(top);
    }
    return result;
}

GPUText* GPUFont::getText(double width, double height, const std::string& text, double fontSize,
                          const std::string& hAlign, const std::string& vAlign, bool autoScale, int kerning,
                          double leading, std::int32_t multiline) {
    return getText(width, height, utf8ToUtf16(text), fontSize, hAlign, vAlign, autoScale, kerning, leading,
                   multiline);
}

void GPUFont::dispose() {
    _descriptor.reset();
    id.clear();
    texture.reset();
    for (auto& [code, glyph] : _chars)
        glyph->destroy();
    _chars.clear();
    // releaseLines puts pointers into _freeLocations, so that list is cleared after it, and
    // _locations, which owns the objects, goes last.
    releaseLines();
    _freeLocations.clear();
    _locations.clear();
}
