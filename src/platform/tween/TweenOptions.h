#pragma once
#include "platform/tween/Ease.h"

#include <functional>
#include <memory>

namespace platform::tween {

// How a tween runs. Aggregate, so calls read `{.delay = 6, .useFrames = true, .onComplete = ...}`.
struct TweenOptions {
    // Waiting time before the tween starts, in the unit of the duration.
    double delay = 0.0;
    // Duration and delay count frames; otherwise seconds, a second being 60 frames of the pump.
    bool useFrames = false;
    EaseFunction ease = Ease::DEFAULT;
    // A new tween ends every tween already running on its target (their completions never run);
    // false starts it beside them.
    bool overwrite = true;
    std::function<void()> onStart{};
    std::function<void()> onUpdate{};
    std::function<void()> onComplete{};
    // When set, the tween silently ends once this owner is gone: no setter, no callback.
    std::weak_ptr<const void> alive{};
};

} // namespace platform::tween
