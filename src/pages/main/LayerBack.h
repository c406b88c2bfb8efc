#pragma once
// The main menu's backdrop: a strip of two pictures that slides in from the left and out to the left. The
// page moves the shared tiled background with it, one pixel per pixel.
#include "core/GPULayer.h"
#include "platform/tween/TweenHandle.h"

#include <memory>

class GPUSpriteGroup;

class LayerBack : public GPULayer {
public:
    explicit LayerBack(std::shared_ptr<GPUAtlas> ATLAS);

    // DELAY in seconds.
    void animateIn(double DELAY = 0);
    void animateOut(double DELAY = 0);
    // How far the strip is left of its place; 0 while it is in place.
    double scroll() const;
    void destroy() override;

    GPUSprite* b0 = nullptr;
    GPUSprite* b1 = nullptr;

private:
    void slide(double X, double DELAY);
    // Scaled width of both pictures.
    double stripWidth() const;

    GPUSpriteGroup* _strip = nullptr;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
