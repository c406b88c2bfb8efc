#pragma once
// The track grid's and its header's tweens, in seconds as every menu animation is given, each with its
// owner's liveness token (the sprite and group properties and the plumbing are the race layers' own).
#include "pages/game/SpriteTweens.h"
#include "platform/tween/Ease.h"

#include <functional>
#include <memory>

namespace grid_tweens {

using namespace sprite_tweens;
using platform::tween::EaseFunction;

inline TweenHandle to(const void* TARGET, const TweenProperty& PROPERTY, double VALUE, double SECONDS,
                      EaseFunction EASE, const std::weak_ptr<const void>& ALIVE, double DELAY = 0,
                      bool OVERWRITE = true, std::function<void()> ON_COMPLETE = nullptr) {
    return sprite_tweens::to(
        ALIVE, TARGET, SECONDS, {{PROPERTY, VALUE}},
        {.delay = DELAY, .ease = EASE, .overwrite = OVERWRITE, .onComplete = std::move(ON_COMPLETE)});
}

// Shows VALUE at once, holds it through DELAY, then goes back to where the property was.
inline TweenHandle from(const void* TARGET, const TweenProperty& PROPERTY, double VALUE, double SECONDS,
                        EaseFunction EASE, const std::weak_ptr<const void>& ALIVE, double DELAY = 0,
                        std::function<void()> ON_COMPLETE = nullptr) {
    platform::tween::Tweens* all = tweens();
    if (!all) return {};
    return all->from(TARGET, SECONDS, {{PROPERTY, VALUE}},
                     {.delay = DELAY, .ease = EASE, .onComplete = std::move(ON_COMPLETE), .alive = ALIVE});
}

// After FRAMES frames, unless the owner has gone by then.
inline TweenHandle delayedFrames(double FRAMES, std::function<void()> CALL,
                                 const std::weak_ptr<const void>& ALIVE) {
    return delayedCall(ALIVE, FRAMES, std::move(CALL), true);
}

} // namespace grid_tweens
