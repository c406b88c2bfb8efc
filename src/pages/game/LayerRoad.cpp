/*
 * Fills the layer with road tiles if there is an atlas, then advances the collected arrow sets on
 * each step, but only on tracks for which RoadTiles::hasArrows holds.
 */
#include "pages/game/LayerRoad.h"

#include "core/GPUManager.h"

LayerRoad::LayerRoad(TrackData* TRACK, const nlohmann::json& RACE, std::shared_ptr<GPUAtlas> ATLAS)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_DEFAULT), _track(TRACK) {
    if (!_atlas0) return;
    TilePlacement placement(RACE);
    RoadTiles::add(placement, _track, *_atlas0, *this, _animSpeeds);
}

void LayerRoad::step() {
    if (!RoadTiles::hasArrows(_track)) return;
    for (AnimSpeed& set : _animSpeeds)
        RoadTiles::step(set);
}

void LayerRoad::destroy() {
    _animSpeeds.clear();
    _track = nullptr;
    GPULayer::destroy();
}
