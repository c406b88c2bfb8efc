#pragma once
// One glyph of a font: its rectangle in the atlas (frame 0, 0, width, height) and its metrics in font units.
#include "core/GPUTexture.h"

#include <memory>

class GPUChar {
public:
    // Drops the texture reference.
    void destroy() { texture.reset(); }

    // A UTF-16 code unit.
    int id = 0;
    std::shared_ptr<GPUTexture> texture;
    double offsetX = 0;
    double offsetY = 0;
    double advanceX = 0;
};
