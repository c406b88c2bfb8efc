/*
 * Turns a string into one canvas bitmap and a matching font XML document. bitmapFontFromString()
 * resets the working lists, draws each distinct character through drawItem(), places the results
 * with layoutChildren(), copies them onto canvasData and writes one char entry per item. The items
 * are dropped at the end, so canvasData, xml and fontId are what a build leaves behind. _items
 * owns the items and _canvas merely points at them, so a pointer in _canvas must not outlive its
 * owner. drawItem() and getRealBounds() also depend on _margin and _preserveColor, which a build
 * sets to 0 and true.
 */
#include "core/DynamicAtlas.h"

#include "Engine.h"
#include "debug.h"
#include "platform/raster/AffineMatrix.h"
#include "platform/raster/FontRegistry.h"
#include "translations/Translation.h"
#include "utils/NumberText.h"
#include "utils/Utf16.h"

#include <algorithm>
#include <cmath>
#include <set>

// Engine::SCALE is read once, here, so an object made before the scale is set keeps the width of
// the earlier scale.
DynamicAtlas::DynamicAtlas(double CANVAS_WIDTH)
    : DEFAULT_CANVAS_WIDTH(CANVAS_WIDTH == -1 ? 1020 * Engine::SCALE : CANVAS_WIDTH) {}

bool DynamicAtlas::isEmbedded(const std::string& FONT_FAMILY) {
    return platform::FontRegistry::isEmbedded(FONT_FAMILY);
}

DynamicAtlas::Rect DynamicAtlas::getRealBounds(const platform::TextField& CLIP) const {
    // The field's 2-pixel gutter at the left and top is left out; one pixel is added to the text width.
    return Rect{2, 2, CLIP.textWidth() + 1, CLIP.textHeight()};
}

// Position is rounded down and size up, then each glow widens the area on both sides. With no
// margin, x = 3.4, width 10 and one glow reaching 4 pixels, x becomes 3 - 4 = -1 and the width 10
// + 8 = 18.
DynamicAtlas::Rect DynamicAtlas::getRealBounds(const Picture& CLIP) const {
    Rect r{std::floor(CLIP.x) - _margin, std::floor(CLIP.y) - _margin,
           std::ceil(static_cast<double>(CLIP.bitmap.width())) + 2 * _margin,
           std::ceil(static_cast<double>(CLIP.bitmap.height())) + 2 * _margin};
    for (const platform::GlowFilter& f : CLIP.filters) {
        r.x -= f.extraX();
        r.y -= f.extraY();
        r.width += 2 * f.extraX();
        r.height += 2 * f.extraY();
    }
    // At least one pixel each way, so the size cut to whole pixels in drawItem() cannot come out
    // as zero.
    r.width = std::max(r.width, 1.0);
    r.height = std::max(r.height, 1.0);
    return r;
}

TextureItem* DynamicAtlas::addItem(platform::Bitmap BITMAP, const std::string& NAME, const Rect& R,
                                   const std::optional<Rect>& FRAME_BOUNDS) {
    // Given frame bounds are made relative to the captured area; without them the area itself
    // serves as the frame, position included.
    Rect frame = FRAME_BOUNDS ? Rect{FRAME_BOUNDS->x - R.x, FRAME_BOUNDS->y - R.y, FRAME_BOUNDS->width,
                                     FRAME_BOUNDS->height}
                              : R;
    // Held by unique_ptr, so the raw pointers in _canvas and the one returned stay valid while the
    // vector grows. They end when the next build clears _items.
    _items.push_back(std::make_unique<TextureItem>(std::move(BITMAP), NAME, "", static_cast<int>(frame.x),
                                                   static_cast<int>(frame.y), static_cast<int>(frame.width),
                                                   static_cast<int>(frame.height)));
    _canvas.push_back(_items.back().get());
    return _items.back().get();
}

TextureItem* DynamicAtlas::drawItem(const platform::TextField& CLIP, const std::string& NAME,
                                    const std::string& /*BASE_NAME*/,
                                    const std::optional<platform::ColorTransform>& CLIP_COLOR_TRANSFORM,
                                    const std::optional<Rect>& FRAME_BOUNDS) {
    // The size is cut, not rounded: a text width of 20.6 gives 21.6 here and a bitmap 21 pixels
    // wide.
    const Rect r = getRealBounds(CLIP);
    // Bitmap sizes are whole pixels, cut toward zero.
    const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
    if (w <= 0 || h <= 0) {
        debug("DynamicAtlas.drawItem() : Invalid character:  " + utf16ToUtf8(CLIP.text()));
        return nullptr;
    }
    const std::optional<platform::ColorTransform> color =
        _preserveColor ? CLIP_COLOR_TRANSFORM : std::optional<platform::ColorTransform>{};
    // Shifts the text so that the corner of the captured area, (2, 2) in the field, falls on the
    // bitmap's corner when the margin is 0.
    const auto moved = platform::AffineMatrix::translation(-r.x + _margin, -r.y + _margin);
    platform::Bitmap bitmap(w, h, true, 0);
    if (!CLIP.embedFonts || !platform::FontRegistry::isEmbedded(CLIP.format.font)) {
        // A device font is drawn at twice the size and halved, which smooths its hinted outlines.
        platform::Bitmap twice(2 * w, 2 * h, true, 0);
        platform::AffineMatrix doubled = moved;
        doubled.scale(2, 2);
        twice.draw(CLIP, doubled, color, std::nullopt, true);
        bitmap.draw(twice, platform::AffineMatrix::scaling(0.5, 0.5), std::nullopt, std::nullopt, true);
    } else {
        bitmap.draw(CLIP, moved, color, std::nullopt, true);
    }
    return addItem(std::move(bitmap), NAME, r, FRAME_BOUNDS);
}

TextureItem* DynamicAtlas::drawItem(const Picture& CLIP, const std::string& NAME,
                                    const std::string& /*BASE_NAME*/,
                                    const std::optional<platform::ColorTransform>& CLIP_COLOR_TRANSFORM,
                                    const std::optional<Rect>& FRAME_BOUNDS) {
    const Rect r = getRealBounds(CLIP);
    const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
    if (CLIP.bitmap.isEmpty() || w <= 0 || h <= 0) {
        debug("DynamicAtlas.drawItem() : Invalid item");
        return nullptr;
    }
    platform::Bitmap bitmap(w, h, true, 0);
    // The fraction of the position survives: with x = 3.4, an area starting at -1 and no margin
    // the picture is drawn at 4.4, which leaves 4 pixels for the glow and keeps the 0.4.
    bitmap.draw(CLIP.bitmap,
                platform::AffineMatrix::translation(CLIP.x - r.x + _margin, CLIP.y - r.y + _margin),
                _preserveColor ? CLIP_COLOR_TRANSFORM : std::nullopt, std::nullopt, true);
    // Applied in order, each filter working on the result of the one before; getRealBounds() has
    // made room for their extents added together.
    for (const platform::GlowFilter& f : CLIP.filters)
        bitmap.applyFilter(f);
    return addItem(std::move(bitmap), NAME, r, FRAME_BOUNDS);
}

void DynamicAtlas::layoutChildren() {
    double x = 0, y = 0, rowHeight = 0;
    for (TextureItem* item : _canvas) {
        // With a canvas 100 wide and items 40 wide, the first two go to x = 0 and 41; the third
        // would end at 82 + 40 = 122, so it starts a new row. An item wider than the canvas still
        // gets placed, at x = 0, and sticks out.
        if (x + item->width() > DEFAULT_CANVAS_WIDTH) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, item->height() + 1.0);
        item->x = x;
        item->y = y;
        x += item->width() + 1;
    }
}

void DynamicAtlas::bitmapFontFromString(const std::string& STRING, const std::string& FONT,
                                        std::uint32_t COLOR, double SIZE, double SPACING_X, double SPACING_Y,
                                        const std::string& FONT_ID,
                                        const std::vector<platform::GlowFilter>& FILTERS,
                                        std::uint32_t BACK_COLOR) {
    bitmapFontFromString(utf8ToUtf16(STRING), FONT, COLOR, SIZE, SPACING_X, SPACING_Y, FONT_ID, FILTERS,
                         BACK_COLOR);
}

void DynamicAtlas::bitmapFontFromString(const std::u16string& STRING, const std::string& FONT,
                                        std::uint32_t COLOR, double SIZE, double SPACING_X, double SPACING_Y,
                                        const std::string& FONT_ID,
                                        const std::vector<platform::GlowFilter>& FILTERS,
                                        std::uint32_t BACK_COLOR) {
    // The set drops repeats and sorts by code, so "ABBA" yields two glyphs; the loop below walks
    // it backwards and draws B before A.
    const std::set<char16_t> chars(STRING.begin(), STRING.end());

    platform::TextField field;
    // FONT decides the grid fitting, the antialiasing and the default fontId. Which font draws a
    // character is settled for each one in the loop, which also sets embedFonts again.
    const bool embedded = isEmbedded(FONT);
    if (embedded) {
        field.gridFitType = platform::GridFitType::PIXEL;
        field.antiAliasType = platform::AntiAliasType::ADVANCED;
        field.embedFonts = true;
    }
    field.autoSize = platform::TextFieldAutoSize::LEFT;
    field.filters = FILTERS;

    fontId = FONT_ID.empty() ? FONT : FONT_ID;
    const platform::TextFormat latin(Translation::FONT_LATIN, SIZE, COLOR, false);
    const platform::TextFormat device("_sans", SIZE, COLOR, true);

    _margin = 0;
    _preserveColor = true;
    _items.clear();
    _canvas.clear();

    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        const std::u16string text(1, *it);
        // Tested per character, so one string may mix glyphs of the Latin font with bold ones of
        // the device font.
        if (platform::FontRegistry::hasGlyphs(Translation::FONT_LATIN, text)) {
            field.format = latin;
            field.embedFonts = true;
        } else {
            field.format = device;
            field.embedFonts = false;
        }
        field.setText(text);
        // The item's name is the character code in decimal, "65" for A, and becomes the id
        // attribute of its char entry.
        drawItem(field, numberToText(static_cast<int>(*it)));
    }
    layoutChildren();

    // The canvas is cut to the space in use, without the gap after the last item: items 40 wide at
    // 0 and 41 need 81 pixels.
    int width = 0, height = 0;
    for (const TextureItem* item : _canvas) {
        width = std::max(width, static_cast<int>(item->x) + item->width());
        height = std::max(height, static_cast<int>(item->y) + item->height());
    }
    if (_canvas.empty()) {
        // Nothing drawable: there is no canvas to make (a bitmap needs a size).
        debug("DynamicAtlas.bitmapFontFromString(): no character of the string can be drawn");
        canvasData = platform::Bitmap();
    } else {
        canvasData = platform::Bitmap(width, height, true, BACK_COLOR);
        for (const TextureItem* item : _canvas)
            canvasData.draw(item->graphic, platform::AffineMatrix::translation(item->x, item->y),
                            std::nullopt, std::nullopt, true);
    }
    _canvas.clear();

    // A new document for each build, so whoever still holds the previous one keeps it unchanged.
    xml = std::make_shared<pugi::xml_document>();
    pugi::xml_node font = xml->append_child("font");
    pugi::xml_node info = font.append_child("info");
    info.append_attribute("face") = fontId.c_str();
    info.append_attribute("size") = numberToText(SIZE).c_str();
    font.append_child("common").append_attribute("lineHeight") = numberToText(SIZE + SPACING_Y).c_str();
    pugi::xml_node page = font.append_child("pages").append_child("page");
    page.append_attribute("id") = "0";
    page.append_attribute("file") = "texture.png";
    pugi::xml_node list = font.append_child("chars");
    list.append_attribute("count") = numberToText(_items.size()).c_str();
    for (std::unique_ptr<TextureItem>& item : _items) {
        pugi::xml_node c = list.append_child("char");
        c.append_attribute("page") = "0";
        c.append_attribute("xoffset") = "0";
        c.append_attribute("yoffset") = "0";
        c.append_attribute("id") = item->textureName.c_str();
        c.append_attribute("x") = numberToText(item->x).c_str();
        c.append_attribute("y") = numberToText(item->y).c_str();
        c.append_attribute("width") = numberToText(item->width()).c_str();
        c.append_attribute("height") = numberToText(item->height()).c_str();
        // Takes off the pixel that getRealBounds() added to the text width and counts the spacing
        // twice: width 21 and SPACING_X 2 give 21 - 1 + 4 = 24.
        c.append_attribute("xadvance") = numberToText(item->width() - 1 + 2 * SPACING_X).c_str();
        // The pixels are on canvasData by now, so the item's own copy can go.
        item->graphic = platform::Bitmap();
    }
    _items.clear();
}
