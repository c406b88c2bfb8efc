#pragma once
// The backdrop of every menu screen: one quad over the whole surface that repeats the tile picture, with a
// horizontal offset the menu pages move as their content scrolls (parallax). Drawn with the background
// program, which takes clip-space positions, so the stage's matrices do not move it; the tile wraps, one
// texel per logical unit, starting at the top-left corner.
#include "core/GPULayer.h"

#include <array>
#include <memory>

class LayerBackground : public GPULayer {
public:
    // The protected "backTile" atlas of the current asset folder, as the engine and the start-up test page
    // register it.
    static std::shared_ptr<GPUAtlas> makeAtlas();

    explicit LayerBackground(std::shared_ptr<GPUAtlas> ATLAS);

    void init(GPUStage& STAGE) override;
    void draw() override;
    void destroy() override;

    // The offset becomes the saved origin plus POS (logical units).
    void setTarget(double POS);
    // Rebases the origin on the value the next page passes, so that its first setTarget keeps the offset
    // where the previous page left it (up to whole tiles).
    void savePos(double DIFF = 0);

    double tileWidth() const { return _tw; }
    double tileHeight() const { return _th; }

    // The layer's only child: it makes the stage draw the layer; its own quad is never drawn.
    GPUSprite* water = nullptr;
    std::shared_ptr<platform::VertexBuffer> postFilterVertexBuffer;
    std::shared_ptr<platform::IndexBuffer> postFilterIndexBuffer;
    // u offset, v offset, u scale, v scale: vertex constant register 8.
    std::array<float, 4> off{0, 0, 1, 1};

private:
    double _posOrigin = 0;
    double _target = 0;
    double _tw = 1;
    double _th = 1;
};
