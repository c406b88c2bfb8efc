/*
 * Covers the screen with two copies of one picture and makes them drift by rewriting texture
 * coordinates; the sprites themselves stay still. Each step advances both scroll offsets, then
 * works out which part of the repeating picture the camera sees at its position and zoom. The
 * copies have their own drift, repeat and zoom factors from Kind, and the cloud and rain layers
 * add nothing but the KIND they pass.
 */
#include "pages/game/LayerWeather.h"

#include "Engine.h"
#include "core/GPUManager.h"
#include "logic/Vect.h"

#include <cmath>

namespace {

// Wraps into the range from 0 up to 1, also for negative drift: -0.25 becomes 0.75. Whole repeats
// look the same, so the wrap causes no visible jump and the offsets never grow.
double fraction(double VALUE) {
    return VALUE - std::floor(VALUE);
}

GPUSprite* screenSprite(std::shared_ptr<GPUTexture> TEXTURE) {
    GPUSprite* sprite = GPUSprite::getInstance(TEXTURE);
    if (TEXTURE && TEXTURE->frame.width > 0 && TEXTURE->frame.height > 0)
        sprite->setSize(0, 0, Engine::WIDTH, Engine::HEIGHT);
    return sprite;
}

// The span of the screen around the camera point at ZOOM, in picture repeats, shifted by the drift.
void writeSpan(GPUSprite& SPRITE, const Vect& POSITION, double ZOOM, double REPEAT, double SCROLL_X,
             double SCROLL_Y) {
    const std::shared_ptr<GPUTexture>& texture = SPRITE.texture();
    if (!texture || texture->frame.width <= 0 || texture->frame.height <= 0) return;
    const double W = Engine::WIDTH, H = Engine::HEIGHT;
    // The factor W / H makes a square picture repeat equally often along both axes. On a 1000 by
    // 500 screen with a 500 by 500 picture, REPEAT 1 and ZOOM 1, both spans are 2 repeats.
    const double ku = REPEAT / texture->frame.width, kv = REPEAT / texture->frame.height * (W / H);
    const double uL = (POSITION.x - W * 0.5 / ZOOM) * ku + SCROLL_X;
    const double uR = (POSITION.x + W * 0.5 / ZOOM) * ku + SCROLL_X;
    const double vT = (POSITION.y - H * 0.5 / ZOOM) * kv + SCROLL_Y;
    const double vB = (POSITION.y + H * 0.5 / ZOOM) * kv + SCROLL_Y;
    texture->uv = {uL, vB, uL, vT, uR, vT, uR, vB};
    SPRITE.dirty = true;
    SPRITE.dirtyUV = true;
}

} // namespace

LayerWeather::LayerWeather(std::shared_ptr<GPUAtlas> ATLAS, const Kind& KIND, ScreenRandom::Source RANDOM)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_FLAT), _kind(KIND) {
    isUI = true;
    touchable = false;
    if (!RANDOM) RANDOM = ScreenRandom::shared();
    // Random starting offsets keep the two copies from beginning in line with each other.
    _scrollX = RANDOM();
    _scrollY = RANDOM();
    _scroll0X = RANDOM();
    _scroll0Y = RANDOM();
    if (!_atlas0) return;
    // The first sprite writes its coordinates into the picture's own texture, the second into a copy.
    std::shared_ptr<GPUTexture> texture = _atlas0->getTexture();
    cloud = addChild(screenSprite(texture));
    cloud0 = addChild(screenSprite(texture ? texture->clone() : nullptr));
}

void LayerWeather::step(const Vect& POSITION, double ZOOM) {
    _scrollX = fraction(_scrollX + _kind.drift.x);
    _scrollY = fraction(_scrollY + _kind.drift.y);
    _scroll0X = fraction(_scroll0X + _kind.drift0.x);
    _scroll0Y = fraction(_scroll0Y + _kind.drift0.y);
    if (!cloud || !cloud0) return;
    const double zoom = ZOOM * _kind.zoom;
    writeSpan(*cloud, POSITION, zoom, _kind.repeat, _scrollX, _scrollY);
    writeSpan(*cloud0, POSITION, zoom * _kind.zoom0, _kind.repeat0, _scroll0X, _scroll0Y);
}

void LayerWeather::destroy() {
    cloud = nullptr;
    cloud0 = nullptr;
    GPULayer::destroy();
}

LayerCloud::LayerCloud(std::shared_ptr<GPUAtlas> ATLAS, ScreenRandom::Source RANDOM)
    : LayerWeather(std::move(ATLAS), KIND, std::move(RANDOM)) {}

LayerRain::LayerRain(std::shared_ptr<GPUAtlas> ATLAS, ScreenRandom::Source RANDOM)
    : LayerWeather(std::move(ATLAS), KIND, std::move(RANDOM)) {}
