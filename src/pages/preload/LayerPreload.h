#pragma once
// The start-up test's load: the whole stage covered with background tiles at 0.4 scale, in screen space.
#include "core/GPULayer.h"

#include <memory>

class LayerPreload : public GPULayer {
public:
    static constexpr double TILE_SCALE = 0.4;

    explicit LayerPreload(std::shared_ptr<GPUAtlas> ATLAS);

    int columns() const { return _columns; }
    int rows() const { return _rows; }

private:
    int _columns = 0;
    int _rows = 0;
};
