#pragma once
// One drawn glyph (or other item) of a run-time font atlas, placed on the canvas by DynamicAtlas.
#include "platform/raster/Bitmap.h"

#include <string>

class TextureItem {
public:
    TextureItem(platform::Bitmap GRAPHIC, std::string TEXTURE_NAME, std::string FRAME_NAME, int FRAME_X,
                int FRAME_Y, int FRAME_WIDTH, int FRAME_HEIGHT)
        : graphic(std::move(GRAPHIC)), textureName(std::move(TEXTURE_NAME)), frameName(std::move(FRAME_NAME)),
          frameX(FRAME_X), frameY(FRAME_Y), frameWidth(FRAME_WIDTH), frameHeight(FRAME_HEIGHT) {}

    // The item's size is its bitmap's.
    int width() const { return graphic.width(); }
    int height() const { return graphic.height(); }

    platform::Bitmap graphic;
    const std::string textureName;
    const std::string frameName;
    const int frameX;
    const int frameY;
    const int frameWidth;
    const int frameHeight;
    // The place on the canvas, set by the layout.
    double x = 0;
    double y = 0;
};
