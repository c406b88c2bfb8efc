#pragma once
// The road level of a race layout as sprites: each road tile, the four light arrows on road 1's boost
// tiles, and the second sprite of each ramp. Shared by the road layer and the single ground layer.
#include "pages/game/TilePlacement.h"

#include <array>
#include <memory>
#include <vector>

class GPUAtlas;
class GPULayer;
class GPUSprite;
class GPUTexture;
class TrackData;

// One boost tile's arrows in lighting order, and where the light runs.
struct AnimSpeed {
    std::array<GPUSprite*, 4> sprites{};
    std::shared_ptr<GPUTexture> textureOff;
    std::shared_ptr<GPUTexture> textureOn;
    double position = 0;
};

class RoadTiles {
public:
    static constexpr double ARROW_SPEED = 0.11;

    // The road's id is 1: its boost tiles carry arrows.
    static bool hasArrows(const TrackData* TRACK);
    // Adds every road sprite of PLACEMENT's level 1 to LAYER's CHANNEL in draw order, each boost tile's
    // arrows (unlit) and each ramp's companion right after it; the arrow sets go to ARROWS. Answers how many
    // sprites were added.
    static int add(TilePlacement& PLACEMENT, const TrackData* TRACK, GPUAtlas& ATLAS, GPULayer& LAYER,
                   std::vector<AnimSpeed>& ARROWS, int CHANNEL = 0);
    // Moves the light of SET one step on.
    static void step(AnimSpeed& SET);
};
