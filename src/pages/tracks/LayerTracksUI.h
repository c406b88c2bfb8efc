#pragma once
// The track grid's header, in screen space: the back button, the pack's name and the pack-time panel (the
// summed record times once every track has trophies and a record, else the request to complete all
// tracks).
#include "core/GPULayer.h"
#include "utils/Signal.h"

#include <memory>
#include <string>

class GPUPanel9;
class GPUSpriteButton;
class GPUSpriteGroup;
class GPUText;
class PackData;

class LayerTracksUI : public GPULayer {
public:
    LayerTracksUI(PackData* PACK, std::shared_ptr<GPUAtlas> ATLAS, std::shared_ptr<GPUAtlas> ATLAS_FONT_DF);

    // The pack's total time, or none while a track lacks trophies or a record.
    static std::string timeText(const PackData& PACK);

    void animateIn(double DELAY);
    void animateOut(double DELAY);
    void destroy() override;

    Signal<> signalMenu;

    GPUSpriteButton* buttonBack() const { return _buttonBack; }
    GPUText* title() const { return _title; }
    GPUText* time() const { return _time; }
    GPUText* label() const { return _label; }
    GPUPanel9* panel() const { return _panel; }
    // Panel, time text and label.
    GPUSpriteGroup* groupTime() const { return _groupTime; }

private:
    GPUSpriteButton* _buttonBack = nullptr;
    GPUText* _title = nullptr;
    GPUText* _time = nullptr;
    GPUText* _label = nullptr;
    GPUPanel9* _panel = nullptr;
    GPUSpriteGroup* _groupTime = nullptr;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
