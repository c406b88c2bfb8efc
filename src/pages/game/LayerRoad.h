#pragma once
// The road tiles (level 1) of a race layout from the road atlas, with the running light arrows on the boost
// tiles of road 1 and the second sprite of each ramp.
#include "core/GPULayer.h"
#include "pages/game/RoadTiles.h"

#include <nlohmann/json.hpp>

#include <vector>

class TrackData;

class LayerRoad : public GPULayer {
public:
    LayerRoad(TrackData* TRACK, const nlohmann::json& RACE, std::shared_ptr<GPUAtlas> ATLAS);

    // Moves the arrow lights one step on.
    void step();
    void destroy() override;

    const std::vector<AnimSpeed>& animSpeeds() const { return _animSpeeds; }

private:
    TrackData* _track = nullptr;
    std::vector<AnimSpeed> _animSpeeds;
};
