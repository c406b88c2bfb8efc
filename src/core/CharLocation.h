#pragma once
// One glyph placement of a layout. Placements come from their font's pool and go back at the end of each
// layout, so they are valid only until the next layout with the same font.
#include "core/GPUChar.h"

#include <memory>

class CharLocation {
public:
    std::shared_ptr<GPUChar> char_;
    double x = 0;
    double y = 0;
    double scale = 1;
};
