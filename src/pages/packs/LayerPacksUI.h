#pragma once
// The pack list's fixed controls over the rows, in screen space: the back button in the bottom-left corner
// and one dot per second-row pack, the dot nearest the scroll position drawn largest.
#include "core/GPULayer.h"
#include "utils/Signal.h"

#include <memory>
#include <vector>

class GPUSpriteButton;
class LayerPacks;

class LayerPacksUI : public GPULayer {
public:
    // Reads the dot count from LAYER_PACKS once, its scroll position every frame.
    LayerPacksUI(std::shared_ptr<LayerPacks> LAYER_PACKS, std::shared_ptr<GPUAtlas> ATLAS);

    void destroy() override;

    // Delays in seconds.
    void animateIn(double DELAY);
    void animateOut(double DELAY);
    // The dot sizes from the pack layer's scrollPercent; SCROLL is not used.
    void setIndicator(double SCROLL);

    GPUSpriteButton* btnBack = nullptr;
    std::vector<GPUSprite*> indicator;
    // The back button was clicked.
    Signal<> signalMenu;

private:
    static double dotX(int COUNT, int INDEX);

    std::weak_ptr<LayerPacks> _layerPacks;
};
