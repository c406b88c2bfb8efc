#pragma once
// The few tweens the track grid and its header run, on the platform's tweening facility. Without a
// platform (tools, bare layer tests) a tween jumps to its end value and a delayed call never runs.
#include "core/GPUSprite.h"
#include "core/GPUSpriteGroup.h"
#include "platform/Platform.h"
#include "platform/tween/Tweens.h"

#include <functional>
#include <memory>

namespace grid_tweens {

using platform::tween::EaseFunction;
using platform::tween::TweenHandle;
using platform::tween::TweenProperty;

inline platform::tween::Tweens* tweens() {
    platform::Platform* host = platform::Platform::instance();
    return host ? &host->tweens() : nullptr;
}

inline TweenProperty groupX(GPUSpriteGroup* GROUP) {
    return {[GROUP] { return GROUP->x(); }, [GROUP](double VALUE) { GROUP->x(VALUE); }};
}
inline TweenProperty groupY(GPUSpriteGroup* GROUP) {
    return {[GROUP] { return GROUP->y(); }, [GROUP](double VALUE) { GROUP->y(VALUE); }};
}
inline TweenProperty spriteY(GPUSprite* SPRITE) {
    return {[SPRITE] { return SPRITE->y(); }, [SPRITE](double VALUE) { SPRITE->y(VALUE); }};
}
inline TweenProperty spriteScale(GPUSprite* SPRITE) {
    return {[SPRITE] { return SPRITE->scale(); }, [SPRITE](double VALUE) { SPRITE->scale(VALUE); }};
}

// Seconds, as every menu animation is given; ALIVE ends the tween silently with its owner.
inline TweenHandle to(const void* TARGET, const TweenProperty& PROPERTY, double VALUE, double SECONDS,
                      EaseFunction EASE, std::weak_ptr<const void> ALIVE, double DELAY = 0,
                      bool OVERWRITE = true, std::function<void()> ON_COMPLETE = nullptr) {
    platform::tween::Tweens* all = tweens();
    if (!all) {
        PROPERTY.set(VALUE);
        if (ON_COMPLETE) ON_COMPLETE();
        return {};
    }
    return all->to(TARGET, SECONDS, {{PROPERTY, VALUE}},
                   {.delay = DELAY,
                    .ease = EASE,
                    .overwrite = OVERWRITE,
                    .onComplete = std::move(ON_COMPLETE),
                    .alive = std::move(ALIVE)});
}

inline TweenHandle from(const void* TARGET, const TweenProperty& PROPERTY, double VALUE, double SECONDS,
                        EaseFunction EASE, std::weak_ptr<const void> ALIVE, double DELAY = 0,
                        std::function<void()> ON_COMPLETE = nullptr) {
    platform::tween::Tweens* all = tweens();
    if (!all) {
        if (ON_COMPLETE) ON_COMPLETE();
        return {};
    }
    return all->from(
        TARGET, SECONDS, {{PROPERTY, VALUE}},
        {.delay = DELAY, .ease = EASE, .onComplete = std::move(ON_COMPLETE), .alive = std::move(ALIVE)});
}

// After FRAMES frames, unless ALIVE has gone by then.
inline TweenHandle delayedFrames(double FRAMES, std::function<void()> CALL, std::weak_ptr<const void> ALIVE,
                                 const void* OWNER) {
    platform::tween::Tweens* all = tweens();
    if (!all) return {};
    return all->delayedCall(
        FRAMES,
        [ALIVE = std::move(ALIVE), CALL = std::move(CALL)] {
            if (!ALIVE.expired()) CALL();
        },
        true, OWNER);
}

inline void kill(TweenHandle& HANDLE) {
    if (platform::tween::Tweens* all = tweens(); all && !HANDLE.empty()) all->kill(HANDLE);
    HANDLE = {};
}

inline void killTweensOf(const void* TARGET) {
    if (platform::tween::Tweens* all = tweens()) all->killTweensOf(TARGET);
}

} // namespace grid_tweens
