#pragma once
// The quality 0 to 2 world below the cars in one layer: the background quad, the ground tiles and the road
// tiles in one vertex buffer, drawn in three calls (one per atlas) and never changed after it is built.
#include "core/GPULayer.h"
#include "pages/game/RoadTiles.h"

#include <nlohmann/json.hpp>

#include <vector>

class TrackData;

class LayerGround2 : public GPULayer {
public:
    // ATLAS_FLAT may be null (a track without background): then there is no background quad.
    LayerGround2(TrackData* TRACK, const nlohmann::json& RACE, int LEVEL,
                 std::shared_ptr<GPUAtlas> ATLAS_GROUND, std::shared_ptr<GPUAtlas> ATLAS_FLAT,
                 std::shared_ptr<GPUAtlas> ATLAS_ROAD);

    // Nothing moves here.
    void step() {}
    void draw() override;
    void destroy() override;

    int flatCount() const { return _flatCount; }
    int groundCount() const { return _groundCount; }
    int roadCount() const { return _roadCount; }

    GPUSprite* flat = nullptr;

private:
    int _flatCount = 0;
    int _groundCount = 0;
    int _roadCount = 0;
    // Built like the road layer's, never lit.
    std::vector<AnimSpeed> _animSpeeds;
};
