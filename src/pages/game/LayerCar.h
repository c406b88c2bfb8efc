#pragma once
// The player's car, in one channel drawn untinted. The layer also catches every primary touch of the race
// that no layer above it took, wherever it lands, and hands it to the race page.
#include "pages/game/LayerCarBase.h"
#include "utils/Signal.h"

#include <string>

class LayerCar : public LayerCarBase {
public:
    LayerCar(const CarData& CAR, std::shared_ptr<GPUAtlas> ATLAS,
             ScreenRandom::Source RANDOM = ScreenRandom::shared());

    bool onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH,
                 int TOUCH_ID) override;
    void destroy() override;

    // Phase ("mouseDown", "mouseMove", "mouseUp"), x, y, delta.
    Signal<std::string, double, double, int> signalTouch;
};
