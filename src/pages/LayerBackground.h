#pragma once
// STAND-IN until the shared background lands: an empty layer over the "backTile" atlas with the parallax
// calls the menu pages make. Its own issue replaces this file (and LayerBackground.cpp) with the real layer.
#include "core/GPULayer.h"

#include <memory>

class LayerBackground : public GPULayer {
public:
    explicit LayerBackground(std::shared_ptr<GPUAtlas> ATLAS) : GPULayer(std::move(ATLAS)) {}
    void savePos(double /*SCROLL*/) {}
    void setTarget(double /*SCROLL*/) {}
};
