#pragma once
// Tween properties of sprites and sprite groups (their setters mark the quads dirty), and the frame-counted
// tweens and delayed calls of the race screen's layers: each one carries its owner's liveness token, so
// nothing runs once the owner is gone, even where a kill was missed.
#include "core/GPUSprite.h"
#include "core/GPUSpriteGroup.h"
#include "platform/Platform.h"
#include "platform/tween/TweenHandle.h"
#include "platform/tween/TweenOptions.h"
#include "platform/tween/TweenProperty.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sprite_tweens {

using platform::tween::TweenHandle;
using platform::tween::TweenOptions;
using platform::tween::TweenProperty;
using platform::tween::TweenValue;

inline TweenProperty x(GPUSprite* S) {
    return {[S] { return S->x(); }, [S](double V) { S->x(V); }};
}
inline TweenProperty y(GPUSprite* S) {
    return {[S] { return S->y(); }, [S](double V) { S->y(V); }};
}
inline TweenProperty scale(GPUSprite* S) {
    return {[S] { return S->scale(); }, [S](double V) { S->scale(V); }};
}
inline TweenProperty alpha(GPUSprite* S) {
    return {[S] { return S->alpha(); }, [S](double V) { S->alpha(V); }};
}
inline TweenProperty x(GPUSpriteGroup* G) {
    return {[G] { return G->x(); }, [G](double V) { G->x(V); }};
}
inline TweenProperty y(GPUSpriteGroup* G) {
    return {[G] { return G->y(); }, [G](double V) { G->y(V); }};
}

inline TweenProperty alpha(GPUSpriteGroup* G) {
    return {[G] { return G->alpha(); }, [G](double V) { G->alpha(V); }};
}

inline platform::tween::Tweens* tweens() {
    platform::Platform* host = platform::Platform::instance();
    return host ? &host->tweens() : nullptr;
}

// Without a platform (tools) nothing animates and nothing is scheduled.
inline TweenHandle to(const std::weak_ptr<const void>& ALIVE, const void* TARGET, double DURATION,
                      std::vector<TweenValue> VALUES, TweenOptions OPTIONS) {
    platform::tween::Tweens* t = tweens();
    if (!t) return {};
    OPTIONS.alive = ALIVE;
    return t->to(TARGET, DURATION, std::move(VALUES), std::move(OPTIONS));
}

inline TweenHandle delayedCall(const std::weak_ptr<const void>& ALIVE, double DELAY,
                               std::function<void()> CALL, bool USE_FRAMES) {
    platform::tween::Tweens* t = tweens();
    if (!t) return {};
    return t->delayedCall(
        DELAY,
        [ALIVE, CALL = std::move(CALL)] {
            if (!ALIVE.expired()) CALL();
        },
        USE_FRAMES);
}

inline void kill(TweenHandle& HANDLE) {
    if (platform::tween::Tweens* t = tweens()) t->kill(HANDLE);
    HANDLE = {};
}

inline void killTweensOf(const void* TARGET) {
    if (platform::tween::Tweens* t = tweens()) t->killTweensOf(TARGET);
}

} // namespace sprite_tweens
