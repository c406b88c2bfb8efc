/*
 * Covers the stage with copies of one background tile, in a grid sized from the tile's scaled
 * frame, and stays empty when the tile is missing or has no area.
 */
#include "pages/preload/LayerPreload.h"

#include "Engine.h"
#include "core/GPUManager.h"
#include "debug.h"

#include <cmath>

LayerPreload::LayerPreload(std::shared_ptr<GPUAtlas> ATLAS)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_DEFAULT) {
    isUI = true;
    touchable = false;
    std::shared_ptr<GPUTexture> tile = _atlas0 ? _atlas0->getTexture() : nullptr;
    if (!tile || tile->frame.width <= 0 || tile->frame.height <= 0) {
        debug("LayerPreload: the background tile is missing or empty; nothing to draw");
        return;
    }
    const double w = tile->frame.width * TILE_SCALE, h = tile->frame.height * TILE_SCALE;
    // The grid overlaps the right and bottom edges rather than leaving a gap.
    _columns = static_cast<int>(std::ceil(Engine::WIDTH / w));
    _rows = static_cast<int>(std::ceil(Engine::HEIGHT / h));
    // Filled left to right, then down: with 5 columns, index 7 lands in column 2 of row 1.
    for (int i = 0; i < _columns * _rows; ++i) {
        GPUSprite* sprite = GPUSprite::getInstance(tile);
        sprite->scale(TILE_SCALE);
        sprite->x((i % _columns) * w);
        sprite->y(std::floor(static_cast<double>(i) / _columns) * h);
        addChild(sprite);
    }
}
