/*
 * Draws the player's car through a single program and channel, and passes primary touches on as a
 * signal until destroy drops the listeners, which it does before the base class lets go of the
 * sprites.
 */
#include "pages/game/LayerCar.h"

#include "core/GPUManager.h"

LayerCar::LayerCar(const CarData& CAR, std::shared_ptr<GPUAtlas> ATLAS, ScreenRandom::Source RANDOM)
    : LayerCarBase("LayerCar", CAR, std::move(ATLAS), GPUManager::PROG_DEFAULT, nullptr, 0, 0, 0,
                   std::move(RANDOM)) {
    touchable = true;
}

bool LayerCar::onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH, int) {
    if (!PRIMARY_TOUCH || destroyed()) return false;
    signalTouch.dispatch(PHASE, X, Y, DELTA);
    return true;
}

void LayerCar::destroy() {
    signalTouch.removeAll();
    LayerCarBase::destroy();
}
