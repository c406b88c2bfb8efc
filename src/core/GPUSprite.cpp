/*
 * Keeps the state of textured quads, turns it into a transform and raises touch signals. A
 * sprite's memory sits in owned() from creation; destroy either puts the sprite in the pool for
 * getInstance to reuse or moves it to the graveyard, which freeReleased empties. Until then a
 * destroyed sprite is still allocated, so a listener may destroy the sprite whose touch is being
 * handled. Setters only change fields and mark the sprite dirty.
 */
#include "core/GPUSprite.h"

#include "core/GPULayer.h"

#include "debug.h"
#include "platform/Clock.h"
#include "utils/Rounding.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_map>

int GPUSprite::instance = 0;
std::vector<GPUSprite*> GPUSprite::_pool;

namespace {
// Every sprite's memory: pooled ones stay for the process, released ones wait in the graveyard for the
// next safe point.
std::unordered_map<GPUSprite*, std::unique_ptr<GPUSprite>>& owned() {
    static std::unordered_map<GPUSprite*, std::unique_ptr<GPUSprite>> map;
    return map;
}
std::vector<std::unique_ptr<GPUSprite>>& graveyard() {
    static std::vector<std::unique_ptr<GPUSprite>> list;
    return list;
}
constexpr int TAP_MS = 500;
} // namespace

// The first sprite gets 0; numbers repeat after resetPool restarts the counter.
GPUSprite::GPUSprite() : pid(instance++) {}

// Keyed by the plain pointer so that destroy can find the owning entry from `this`.
void GPUSprite::adopt(std::unique_ptr<GPUSprite> SPRITE) {
    GPUSprite* key = SPRITE.get();
    owned().emplace(key, std::move(SPRITE));
}

GPUSprite* GPUSprite::getInstance(std::shared_ptr<GPUTexture> TEXTURE) {
    GPUSprite* sprite;
    if (!_pool.empty()) {
        sprite = _pool.back();
        _pool.pop_back();
    } else {
        sprite = make<GPUSprite>();
    }
    sprite->init(std::move(TEXTURE));
    return sprite;
}

void GPUSprite::freeReleased() {
    // A destructor may release further sprites: swap out first.
    while (!graveyard().empty()) {
        std::vector<std::unique_ptr<GPUSprite>> dead;
        dead.swap(graveyard());
    }
}

void GPUSprite::resetPool() {
    // With the flag cleared, a sprite dropped from the pool can enter it again through a later
    // destroy.
    for (GPUSprite* sprite : _pool)
        sprite->_inPool = false;
    _pool.clear();
    instance = 0;
}

// Clears what an earlier user of a pooled sprite left behind. Signals and params are not touched
// here because destroy has already dropped them. A null texture is logged and accepted.
GPUSprite* GPUSprite::init(std::shared_ptr<GPUTexture> TEXTURE) {
    id = 0;
    layer = nullptr;
    channel = 0;
    _x = _y = 0;
    _pivotX = _pivotY = 0;
    _scaleX = _scaleY = 1;
    _flipX = false;
    _rotation = 0;
    _alpha = 1;
    _variable = 0;
    _visible = true;
    dirty = true;
    dirtyUV = false;
    tileable = false;
    touchable = false;
    stopPropagation = true;
    touchBeginTime = -1;
    hitMarginTop = hitMarginLeft = hitMarginRight = hitMarginBottom = 0;
    _inPool = false;
    if (!TEXTURE) debug("TEXTURE IS NULL");
    _texture = std::move(TEXTURE);
    return this;
}

void GPUSprite::destroy(bool POOL) {
    params.reset();
    for (auto* signal : {&_signalTouchPress, &_signalTouchRelease, &_signalTouchClick, &_signalTouchTap}) {
        if (!*signal) continue;
        (*signal)->removeAll();
        signal->reset();
    }
    // A sprite already waiting to be freed is gone for good: pooling it again would hand out freed memory.
    for (const auto& dead : graveyard())
        if (dead.get() == this) return;
    if (layer) {
        // The layer would otherwise keep drawing and touching a sprite that is reused or freed.
        debug("GPUSprite " + std::to_string(pid) + " destroyed while still in a layer");
        layer->removeChild(this);
    }
    layer = nullptr;
    _texture.reset();
    if (POOL) {
        // A second destroy must not add the sprite again, or getInstance would hand it out twice.
        if (_inPool) return;
        _inPool = true;
        _pool.push_back(this);
        return;
    }
    // A pooled sprite that is now released has to leave the pool first, so that the pool keeps no
    // pointer to freed memory.
    if (_inPool) {
        _pool.erase(std::remove(_pool.begin(), _pool.end(), this), _pool.end());
        _inPool = false;
    }
    auto it = owned().find(this);
    if (it == owned().end()) return; // not made by the class: its owner frees it
    graveyard().push_back(std::move(it->second));
    owned().erase(it);
}

// Moves the pivot to the origin, then scales, mirrors and rotates around it, and only then moves
// to the position; another order would turn the sprite around the wrong point. The frame's own
// offset is removed in the first step: a frame at x 64, 32 wide, with pivot 0.5 shifts by -80,
// which puts its centre at 0.
void GPUSprite::getTransformMatrix(Matrix& MATRIX) {
    const Utils::Rect f = frame();
    MATRIX.translate(-_pivotX * f.width - f.x, -_pivotY * f.height - f.y);
    if (_scaleX != 1 || _scaleY != 1 || _flipX) MATRIX.scale(_flipX ? -_scaleX : _scaleX, _scaleY);
    if (_rotation != 0) MATRIX.rotate(_rotation);
    MATRIX.translate(_x, _y);
}

// The scale stays, so a frame of another size changes the drawn size; GPUPanel9::cut sets the size
// again for that reason.
void GPUSprite::setTexture(std::shared_ptr<GPUTexture> TEXTURE) {
    if (TEXTURE == _texture) return;
    _texture = std::move(TEXTURE);
    dirty = true;
    dirtyUV = true;
}

// Tests the unrotated, unmirrored rectangle with all edges included. With x 100, drawn width 40,
// pivot 0.5 and side margins of 10, X hits from 70 to 130.
bool GPUSprite::hitTest(double X, double Y) {
    const Utils::Rect f = frame();
    const double w = f.width * _scaleX, h = f.height * _scaleY;
    // A sprite shrunk to nothing (a button still waiting to grow in) has no inside to touch.
    if (w + hitMarginLeft + hitMarginRight <= 0 || h + hitMarginTop + hitMarginBottom <= 0) return false;
    const double left = _x - _pivotX * w, top = _y - _pivotY * h;
    return left - hitMarginLeft <= X && X <= left + w + hitMarginRight && top - hitMarginTop <= Y &&
           Y <= top + h + hitMarginBottom;
}

void GPUSprite::raise(const std::shared_ptr<TouchSignal>& SIGNAL) {
    // Keep the signal alive through its own dispatch: a listener may destroy the sprite.
    if (std::shared_ptr<TouchSignal> held = SIGNAL) held->dispatch(this);
}

// A touchBeginTime of -1 means no press is under way, so a mouseUp or mouseOut without one returns
// false. A press at 1000 ms let go at 1300 raises release, tap and click; let go at 1600 it raises
// release and click. Leaving the sprite raises release alone.
bool GPUSprite::onTouch(const std::string& PHASE, double, double, int) {
    const int now = static_cast<int>(platform::Clock::getTimer());
    if (PHASE == "mouseDown") {
        touchBeginTime = now;
        raise(_signalTouchPress);
        return stopPropagation;
    }
    if (PHASE == "mouseUp") {
        if (touchBeginTime == -1) return false;
        // Copied because a release listener may change the field. One that sets it back to -1, as
        // init does on reuse, also suppresses the click.
        const int began = touchBeginTime;
        raise(_signalTouchRelease);
        if (_signalTouchTap && now - began < TAP_MS) raise(_signalTouchTap);
        if (_signalTouchClick && touchBeginTime != -1) raise(_signalTouchClick);
        touchBeginTime = -1;
        return stopPropagation;
    }
    if (PHASE == "mouseOut") {
        if (touchBeginTime == -1) return false;
        touchBeginTime = -1;
        raise(_signalTouchRelease);
        return stopPropagation;
    }
    return stopPropagation;
}

// Stores the size as a scale of the frame, so it needs a texture with a nonempty frame: width 50
// on a frame 100 wide gives 0.5.
void GPUSprite::setSize(double X, double Y, double WIDTH, double HEIGHT, double PIVOT_X, double PIVOT_Y) {
    const Utils::Rect f = frame();
    _x = roundHalfUp(X);
    _y = roundHalfUp(Y);
    _scaleX = roundHalfUp(WIDTH) / f.width;
    _scaleY = roundHalfUp(HEIGHT) / f.height;
    _pivotX = PIVOT_X;
    _pivotY = PIVOT_Y;
    dirty = true;
}

Utils::Rect GPUSprite::frame() const {
    return _texture ? _texture->frame : Utils::Rect{};
}

void GPUSprite::xR(double VALUE) {
    x(roundHalfUp(VALUE));
}
void GPUSprite::yR(double VALUE) {
    y(roundHalfUp(VALUE));
}

void GPUSprite::pivot(double VALUE) {
    if (_pivotX == VALUE && _pivotY == VALUE) return;
    _pivotX = _pivotY = VALUE;
    dirty = true;
}

void GPUSprite::scale(double VALUE) {
    if (_scaleX == VALUE && _scaleY == VALUE) return;
    _scaleX = _scaleY = VALUE;
    dirty = true;
}

// Solves the edge formula for the position, using the current scale and pivot, so set those first.
// The position is rounded, not the edge: left 10 with width 25 and pivot 0.5 gives 22.5, stored as
// 23, and left() then reads 10.5.
void GPUSprite::left(double VALUE) {
    _x = roundHalfUp(VALUE + _scaleX * frame().width * _pivotX);
    dirty = true;
}
void GPUSprite::right(double VALUE) {
    // The part right of the pivot is taken off: right 100 with width 40 and pivot 0.25 puts x at
    // 70.
    _x = roundHalfUp(VALUE - _scaleX * frame().width * (1 - _pivotX));
    dirty = true;
}
void GPUSprite::top(double VALUE) {
    _y = roundHalfUp(VALUE + _scaleY * frame().height * _pivotY);
    dirty = true;
}
void GPUSprite::bottom(double VALUE) {
    _y = roundHalfUp(VALUE - _scaleY * frame().height * (1 - _pivotY));
    dirty = true;
}

std::string GPUSprite::dump() const {
    std::ostringstream out;
    out << "id: " << id << "\n"
        << "pid: " << pid << "\n"
        << "pivot: " << _pivotX << ", " << _pivotY << "\n"
        << "position: " << _x << ", " << _y << "\n"
        << "scale: " << _scaleX << ", " << _scaleY << "\n"
        << "flipX: " << (_flipX ? "true" : "false") << "\n"
        << "tileable: " << (tileable ? "true" : "false") << "\n"
        << "alpha: " << _alpha << "\n"
        << "variable: " << _variable << "\n"
        << "texture: " << (_texture ? _texture->toString() : "null");
    return out.str();
}
