#pragma once
// The track's background picture repeated under the whole level, in one quad that replaces whatever lies
// below it.
#include "core/GPULayer.h"

#include <nlohmann/json.hpp>

class LayerFlat : public GPULayer {
public:
    // ATLAS: the "flat" atlas, whose whole picture is its default texture.
    LayerFlat(const nlohmann::json& RACE, std::shared_ptr<GPUAtlas> ATLAS);

    void draw() override;
    void destroy() override;

    GPUSprite* flat = nullptr;
};
