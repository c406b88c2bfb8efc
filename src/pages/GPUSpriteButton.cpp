#include "pages/GPUSpriteButton.h"

#include "Engine.h"
#include "platform/Platform.h"
#include "platform/tween/Tweens.h"
#include "sound/SoundManager.h"

GPUSpriteButton::GPUSpriteButton(std::shared_ptr<GPUTexture> TEXTURE, std::nullptr_t) {
    init(std::move(TEXTURE));
    setUp(nullptr);
}

GPUSpriteButton::GPUSpriteButton(std::shared_ptr<GPUTexture> TEXTURE, OnClick ON_CLICK) {
    init(std::move(TEXTURE));
    setUp(std::move(ON_CLICK));
}

GPUSpriteButton::GPUSpriteButton(std::shared_ptr<GPUTexture> TEXTURE, std::function<void()> ON_CLICK) {
    init(std::move(TEXTURE));
    OnClick call;
    if (ON_CLICK) call = [ON_CLICK = std::move(ON_CLICK)](GPUSpriteButton*) { ON_CLICK(); };
    setUp(std::move(call));
}

void GPUSpriteButton::setUp(OnClick ON_CLICK) {
    pivotX(0.5);
    pivotY(0.5);
    touchable = true;
    signalTouchPress().add([this](GPUSprite*) { onPress(); });
    signalTouchRelease().add([this](GPUSprite*) { onRelease(); });
    // The screen's action first, the sound after it.
    if (ON_CLICK)
        signalTouchClick().add([this, ON_CLICK = std::move(ON_CLICK)](GPUSprite*) { ON_CLICK(this); });
    signalTouchClick().add([this](GPUSprite*) { onClick(); });
}

void GPUSpriteButton::tweenScale(double SCALE) {
    platform::Platform* host = platform::Platform::instance();
    if (!host) {
        scale(SCALE);
        return;
    }
    using namespace platform::tween;
    // Only the running press or release gives way, so a release governs the scale from its first frame;
    // a screen's own tween of the button (sliding it in, fading it) goes on.
    if (host->tweens().isActive(_scaleTween)) host->tweens().kill(_scaleTween);
    _scaleTween = host->tweens().to(
        this, TWEEN_FRAMES,
        {{TweenProperty{[this] { return scale(); }, [this](double VALUE) { scale(VALUE); }}, SCALE}},
        {.useFrames = true, .ease = &Ease::backOut, .overwrite = false});
}

void GPUSpriteButton::onPress() {
    tweenScale(PRESSED_SCALE);
}

void GPUSpriteButton::onRelease() {
    tweenScale(1);
}

void GPUSpriteButton::onClick() {
    // Empty once the action destroyed the button.
    if (soundId.empty()) return;
    if (Engine::instance && Engine::instance->sounds) Engine::instance->sounds->play(soundId);
}

void GPUSpriteButton::destroy(bool) {
    soundId.clear();
    if (platform::Platform* host = platform::Platform::instance()) host->tweens().killTweensOf(this);
    GPUSprite::destroy(false);
}
