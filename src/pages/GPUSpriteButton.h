#pragma once
// The push button of every screen: a sprite centred on its position that shrinks while pressed, springs back
// when released, and on a click runs the screen's action and then plays its click sound. Never pooled: make
// it with GPUSprite::make<GPUSpriteButton>(texture, action) and let its layer destroy it.
#include "core/GPUSprite.h"
#include "platform/tween/TweenHandle.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class GPUSpriteButton : public GPUSprite {
public:
    static constexpr double PRESSED_SCALE = 0.9;
    // 0.2 s at 60 frames per second.
    static constexpr double TWEEN_FRAMES = 12;

    using OnClick = std::function<void(GPUSpriteButton*)>;

    explicit GPUSpriteButton(std::shared_ptr<GPUTexture> TEXTURE, std::nullptr_t = nullptr);
    GPUSpriteButton(std::shared_ptr<GPUTexture> TEXTURE, OnClick ON_CLICK);
    GPUSpriteButton(std::shared_ptr<GPUTexture> TEXTURE, std::function<void()> ON_CLICK);

    // POOL is not heeded: a button never goes back to the sprite pool.
    void destroy(bool POOL = true) override;

    // Played after each click; cleared by destroy.
    std::string soundId = "click0";

private:
    void setUp(OnClick ON_CLICK);
    void onPress();
    void onRelease();
    void onClick();
    void tweenScale(double SCALE);

    platform::tween::TweenHandle _scaleTween;
};
