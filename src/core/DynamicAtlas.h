#pragma once
// A bitmap font made at run time: every distinct character of a string drawn with the text rasteriser,
// placed in rows on one canvas, and the bitmap-font XML that tells GPUFont where each glyph lies. A page
// inserts the canvas into its cached text atlas with a copy of the XML (GPUAtlas::insertTexture).
#include "core/TextureItem.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/ColorTransform.h"
#include "platform/raster/GlowFilter.h"
#include "platform/raster/PixelRect.h"
#include "platform/raster/TextField.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DynamicAtlas {
public:
    // A display item that is not a text field: a picture at a place in its parent, with its filters.
    struct Picture {
        platform::Bitmap bitmap;
        double x = 0;
        double y = 0;
        std::vector<platform::GlowFilter> filters;
    };
    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };

    // -1: 1020 x Engine::SCALE; any other value as it comes.
    explicit DynamicAtlas(double CANVAS_WIDTH = -1);

    void bitmapFontFromString(const std::u16string& STRING, const std::string& FONT, std::uint32_t COLOR,
                              double SIZE = 12, double SPACING_X = 0, double SPACING_Y = 0,
                              const std::string& FONT_ID = "",
                              const std::vector<platform::GlowFilter>& FILTERS = {},
                              std::uint32_t BACK_COLOR = 0);
    void bitmapFontFromString(const std::string& STRING, const std::string& FONT, std::uint32_t COLOR,
                              double SIZE = 12, double SPACING_X = 0, double SPACING_Y = 0,
                              const std::string& FONT_ID = "",
                              const std::vector<platform::GlowFilter>& FILTERS = {},
                              std::uint32_t BACK_COLOR = 0);

    // Draws one item into a bitmap of its own and adds it to the items and the canvas; null (logged) when
    // its captured area is empty. baseName plays no part.
    TextureItem* drawItem(const platform::TextField& CLIP, const std::string& NAME = "",
                          const std::string& BASE_NAME = "",
                          const std::optional<platform::ColorTransform>& CLIP_COLOR_TRANSFORM = std::nullopt,
                          const std::optional<Rect>& FRAME_BOUNDS = std::nullopt);
    TextureItem* drawItem(const Picture& CLIP, const std::string& NAME = "",
                          const std::string& BASE_NAME = "",
                          const std::optional<platform::ColorTransform>& CLIP_COLOR_TRANSFORM = std::nullopt,
                          const std::optional<Rect>& FRAME_BOUNDS = std::nullopt);
    // Places the items in rows, 1 pixel apart, starting a row where the next item would pass the width.
    void layoutChildren();
    static bool isEmbedded(const std::string& FONT_FAMILY);
    // The area drawItem captures: (2, 2, text width + 1, text height) for a text field.
    Rect getRealBounds(const platform::TextField& CLIP) const;
    Rect getRealBounds(const Picture& CLIP) const;

    double DEFAULT_CANVAS_WIDTH;
    // The items of the current build, in drawing order; the canvas holds them while they are placed.
    std::vector<std::unique_ptr<TextureItem>> _items;
    std::vector<TextureItem*> _canvas;
    double _margin = 0;
    bool _preserveColor = true;

    std::string fontId;
    platform::Bitmap canvasData;
    std::shared_ptr<pugi::xml_document> xml;

private:
    TextureItem* addItem(platform::Bitmap BITMAP, const std::string& NAME, const Rect& R,
                         const std::optional<Rect>& FRAME_BOUNDS);
};
