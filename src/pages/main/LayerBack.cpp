/*
 * Lays two pictures side by side in one group and moves only the group's x. animateIn() and
 * animateOut() choose the target and slide() runs the tween, while scroll() reads the same x, so a
 * follower stays in step with the strip at any moment of the slide.
 */
#include "pages/main/LayerBack.h"

#include "Engine.h"
#include "core/GPUManager.h"
#include "core/GPUSpriteGroup.h"
#include "pages/main/FlyPath.h"
#include "platform/Platform.h"
#include "platform/tween/Tweens.h"
#include "utils/Rounding.h"

#include <algorithm>

namespace {
constexpr double SLIDE_SECONDS = 0.4;
}

LayerBack::LayerBack(std::shared_ptr<GPUAtlas> ATLAS) : GPULayer(std::move(ATLAS), GPUManager::PROG_DEFAULT) {
    isUI = true;
    touchable = false;
    _strip = GPUSpriteGroup::getInstance();
    std::shared_ptr<GPUTexture> t0 = _atlas0 ? _atlas0->getTexture("back0") : nullptr;
    std::shared_ptr<GPUTexture> t1 = _atlas0 ? _atlas0->getTexture("back1") : nullptr;
    b0 = GPUSprite::getInstance(t0);
    b1 = GPUSprite::getInstance(t1);
    const Utils::Rect f0 = b0->frame(), f1 = b1->frame();
    // Covers the screen whatever its shape.
    const double scale =
        f0.width > 0 && f0.height > 0 ? std::max(Engine::WIDTH / f0.width, Engine::HEIGHT / f0.height) : 1.0;
    // The larger ratio wins: an 800 x 600 picture on a 1000 x 600 screen is scaled by 1.25 and,
    // being 750 high, starts at y = -75. A frame without size keeps scale 1, which avoids a
    // division by zero.
    b0->scale(scale);
    b0->x(roundHalfUp((Engine::WIDTH - f0.width * scale) / 2));
    b0->y(roundHalfUp((Engine::HEIGHT - f0.height * scale) / 2));
    b1->scale(scale);
    b1->x(b0->x() + f0.width * scale);
    // Lines up the bottom edges, as the pictures may differ in height.
    b1->y(b0->y() + f0.height * scale - f1.height * scale);
    _strip->addSprite(b0);
    _strip->addSprite(b1);
    addGroup(*_strip);
}

double LayerBack::stripWidth() const {
    return b0->width() + b1->width();
}

double LayerBack::scroll() const {
    // A strip at x = -300 gives 300; after destroy() the answer is 0.
    return _strip ? -_strip->x() : 0;
}

void LayerBack::slide(double X, double DELAY) {
    platform::Platform* host = platform::Platform::instance();
    if (!host) {
        // Without a platform there are no tweens, so the strip jumps to its target and DELAY has
        // no effect.
        _strip->x(X);
        return;
    }
    using namespace platform::tween;
    GPUSpriteGroup* strip = _strip;
    host->tweens().to(
        strip, FlyPath::frames(SLIDE_SECONDS),
        {{TweenProperty{[strip] { return strip->x(); }, [strip](double V) { strip->x(V); }}, X}},
        {.delay = FlyPath::frames(DELAY), .useFrames = true, .ease = &Ease::quadInOut, .alive = _alive});
}

void LayerBack::animateIn(double DELAY) {
    if (_destroyed) return;
    _strip->x(-stripWidth());
    slide(0, DELAY);
}

void LayerBack::animateOut(double DELAY) {
    if (_destroyed) return;
    slide(-stripWidth() - 10 * Engine::SCALE, DELAY);
}

void LayerBack::destroy() {
    if (_destroyed) return;
    _alive.reset();
    // Must come before _strip is cleared, since the pointer is the key the tweens are found by and
    // their setters write through it.
    if (platform::Platform* host = platform::Platform::instance()) host->tweens().killTweensOf(_strip);
    // The sprites go back to their pool with the layer; the group only forgets them.
    _strip->dispose();
    _strip = nullptr;
    b0 = b1 = nullptr;
    GPULayer::destroy();
}
