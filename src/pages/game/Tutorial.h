#pragma once
// The base of the in-race tutorials: a sprite group of animated cards the HUD lays over the race and takes
// out again. It owns its sprites and takes no touches. Made with its own constructor, so it belongs to its
// maker (the HUD) and is destroyed with POOL false.
#include "core/GPUSpriteGroup.h"

#include <functional>

class Tutorial : public GPUSpriteGroup {
public:
    Tutorial() = default;

    virtual void animateIn() {}
    // CALLBACK runs once the tutorial may be removed.
    virtual void animateOut(double /*DELAY*/ = 0, std::function<void()> /*CALLBACK*/ = nullptr) {}
};
