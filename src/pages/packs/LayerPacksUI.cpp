/*
 * Draws the fixed overlay of the pack list: a back button that dispatches signalMenu, and a row of
 * dots whose sizes show how far the list is scrolled. The list layer is held weakly and asked for
 * its column count once, then for its scroll percentage at each setIndicator call. Touch opens
 * when the button's entry tween ends and closes as soon as the exit starts.
 */
#include "pages/packs/LayerPacksUI.h"

#include "Engine.h"
#include "core/GPUManager.h"
#include "pages/GPUSpriteButton.h"
#include "pages/packs/LayerPacks.h"
#include "platform/Platform.h"
#include "platform/tween/Tweens.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::tween::Ease;
using platform::tween::TweenProperty;

constexpr double DOT_SPACING = 30;
constexpr double DOT_SCALE = 0.25;

platform::tween::Tweens* tweens() {
    platform::Platform* host = platform::Platform::instance();
    return host ? &host->tweens() : nullptr;
}

// Reads and writes y through a raw pointer, so a tween built on it has to end before the sprite
// does; destroy sees to that. scaleOf works the same way.
TweenProperty yOf(GPUSprite* SPRITE) {
    return {[SPRITE] { return SPRITE->y(); }, [SPRITE](double VALUE) { SPRITE->y(VALUE); }};
}

TweenProperty scaleOf(GPUSprite* SPRITE) {
    return {[SPRITE] { return SPRITE->scale(); }, [SPRITE](double VALUE) { SPRITE->scale(VALUE); }};
}

} // namespace

LayerPacksUI::LayerPacksUI(std::shared_ptr<LayerPacks> LAYER_PACKS, std::shared_ptr<GPUAtlas> ATLAS)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_DEFAULT), _layerPacks(LAYER_PACKS) {
    isUI = true;
    touchable = false;
    // Without an atlas there is neither a button nor a dot; the other methods test for both.
    if (!_atlas0) return;
    const double S = Engine::SCALE;
    btnBack =
        GPUSprite::make<GPUSpriteButton>(_atlas0->getTexture("btnBack"), [this] { signalMenu.dispatch(); });
    const Utils::Rect frame = btnBack->frame();
    // The position is the button's centre: at scale 1 a frame 80 wide with a margin of 10 gives x
    // = 50.
    btnBack->x(10 * S + frame.width / 2);
    btnBack->y(Engine::HEIGHT - 10 * S - frame.height / 2);
    addChild(btnBack);

    const int n = LAYER_PACKS ? LAYER_PACKS->packsColumns() : 0;
    auto dot = _atlas0->getTexture("panelS");
    for (int i = 0; i < n; ++i) {
        GPUSprite* sprite = GPUSprite::getInstance(dot);
        sprite->pivot(0.5);
        sprite->scale(DOT_SCALE);
        sprite->x(dotX(n, i));
        sprite->y(Engine::HEIGHT - 24 * S);
        addChild(sprite);
        indicator.push_back(sprite);
    }
}

double LayerPacksUI::dotX(int COUNT, int INDEX) {
    const double S = Engine::SCALE;
    // The row stands half a spacing left of the middle.
    return Engine::WIDTH / 2.0 - COUNT / 2.0 * DOT_SPACING * S + INDEX * DOT_SPACING * S;
}

// Ignores its argument and asks the list for its percentage; once the list is gone the dots keep
// their last size.
void LayerPacksUI::setIndicator(double) {
    std::shared_ptr<LayerPacks> packs = _layerPacks.lock();
    if (!packs || indicator.empty()) return;
    // The scroll as a fractional dot index. With three dots at 50 percent p is 1: the middle dot
    // gets 0.3 + 0.35 * 2 = 1, its neighbours 0.65. From a distance of two on, a dot stays at 0.3.
    const double p = packs->scrollPercent() * (static_cast<double>(indicator.size()) - 1);
    for (std::size_t i = 0; i < indicator.size(); ++i)
        indicator[i]->scale(0.3 + 0.35 * (2 - std::min(2.0, std::abs(p - static_cast<double>(i)))));
}

void LayerPacksUI::animateIn(double DELAY) {
    platform::tween::Tweens* all = tweens();
    const double S = Engine::SCALE;
    if (!all) {
        touchable = true;
        return;
    }
    for (std::size_t i = 0; i < indicator.size(); ++i)
        all->from(indicator[i], 0.2, {{yOf(indicator[i]), Engine::HEIGHT + 10 * S}},
                  {.delay = DELAY + 0.05 * static_cast<double>(i), .ease = &Ease::backOut});
    // Without a button nothing here can be touched, so touchable stays off.
    if (!btnBack) return;
    // Set at once, so the button is hidden during the delay as well.
    btnBack->scale(0);
    all->to(btnBack, 0.3, {{scaleOf(btnBack), 1}},
            {.delay = DELAY, .ease = &Ease::backOut, .onComplete = [this] {
                 if (!_destroyed) touchable = true;
             }});
}

// Reports no completion: the caller has to allow for the delay, the 0.2 s and the stagger of the
// dots itself.
void LayerPacksUI::animateOut(double DELAY) {
    touchable = false;
    platform::tween::Tweens* all = tweens();
    if (!all) return;
    if (btnBack) all->to(btnBack, 0.2, {{scaleOf(btnBack), 0}}, {.delay = DELAY});
    const double S = Engine::SCALE;
    for (std::size_t i = 0; i < indicator.size(); ++i)
        all->to(indicator[i], 0.2, {{yOf(indicator[i]), Engine::HEIGHT + 10 * S}},
                {.delay = DELAY + 0.05 * static_cast<double>(i)});
}

void LayerPacksUI::destroy() {
    if (_destroyed) return;
    // The tweens hold raw sprite pointers, and the button's completion captures this, so they end
    // before the base layer is destroyed.
    if (platform::tween::Tweens* all = tweens()) {
        if (btnBack) all->killTweensOf(btnBack);
        for (GPUSprite* dot : indicator)
            all->killTweensOf(dot);
    }
    signalMenu.removeAll();
    btnBack = nullptr;
    indicator.clear();
    _layerPacks.reset();
    GPULayer::destroy();
}
