/*
 * Shows a finger that presses and releases at the tap hint over and over, with a title and two
 * text cards stacked above it. The constructor computes the positions and builds the parts off to
 * the right; animateIn() slides the cards in and starts the finger's loop, which animate() keeps
 * going by scheduling itself. animateOut() ends the loop and holds the cards for their minimum
 * time before they leave and the callback is scheduled. Tweens and delayed calls carry the
 * liveness token, which destroy() drops.
 */
#include "pages/game/TutorialBasic.h"

#include "Engine.h"
#include "core/GPUAtlas.h"
#include "core/GPUManager.h"
#include "core/GPUPanel9.h"
#include "core/GPUText.h"
#include "debug.h"
#include "pages/game/SpriteTweens.h"
#include "platform/Clock.h"
#include "platform/tween/Ease.h"
#include "translations/Translation.h"
#include "utils/Rounding.h"

#include <algorithm>
#include <cmath>

namespace tw = sprite_tweens;
using platform::tween::Ease;

TutorialBasic::TutorialBasic(std::shared_ptr<GPUAtlas> ATLAS) {
    _time = platform::Clock::getTimer();
    const double s = Engine::SCALE, W = Engine::WIDTH, H = Engine::HEIGHT;
    const double P = std::trunc(360 * s), C = std::trunc(80 * s);
    _hintX = 0.8 * W;
    _hintY = H - 180 * s;
    // The cards' left edge at rest: at scale 1 and width 1280 it is 1024 - 180 - 10 = 834, and the
    // waiting position is 1290, just past the right edge.
    _leftIn = roundHalfUp(0.8 * W - P / 2 - 10 * s);
    _leftOut = roundHalfUp(W + 10 * s);
    _startX = roundHalfUp(0.8 * W + 10 * s);
    _startY = roundHalfUp(H - 180 * s + 240 * s);
    _liftX = roundHalfUp(0.8 * W + 10 * s);
    _liftY = roundHalfUp(H - 180 * s + 160 * s);
    _leaveX = 0.8 * W;
    _leaveY = H + 80 * s;

    auto texture = [&](const char* NAME) { return ATLAS ? ATLAS->getTexture(NAME) : nullptr; };
    _font = GPUManager::instance ? GPUManager::instance->getFont("fontDF") : nullptr;
    if (!_font) debug("TutorialBasic: the font \"fontDF\" is not registered; the cards show no text");

    // Only a reference for the layout: the HUD's own indicator is what the player sees there.
    _target = GPUSprite::getInstance(texture("tapHere"));
    _target->pivot(0.5);
    _target->x(_hintX);
    _target->y(_hintY);
    _target->visible(false);
    addSprite(_target);
    // The top edge of the hint, whose pivot is its centre. The cards stack upwards from here: at
    // scale 1 the red one starts at T - 100, the green one at T - 184, and the title's text ends
    // at T - 188.
    const double T = _hintY - _target->frame().height / 2;

    _finger = GPUSprite::getInstance(texture("finger"));
    _finger->pivotX(0.5);
    // The pivot lies near the top of the picture, so this point, not the centre, lands on the hint
    // and stays put while the scale changes.
    _finger->pivotY(0.125);
    _finger->rotation(-0.1);
    _finger->x(_startX);
    _finger->y(_startY);
    _finger->scale(1.5);
    addSprite(_finger);

    // Without a font an empty text stands in, so the animations and the clean-up can use the title
    // without a null check.
    _title = _font ? _font->getText(P, C, Translation::GAME_TUT0_TITLE, GPUText::SIZE_26, "left", "top", true)
                   : GPUText::getInstance();
    _title->setColor(GPUText::WHITE);
    _title->setChannel(1);
    _title->x(_leftOut);
    _title->y(T - 20 * s - C - 4 * s - C - 4 * s - _title->textHeight);
    for (GPUSprite* glyph : _title->sprites)
        addSprite(glyph);

    const std::shared_ptr<GPUTexture> panel = texture("panelS");
    _text0 = card(panel, Translation::GAME_TUT0_TEXT1, GPUText::GREEN, T - 20 * s - C - 4 * s - C);
    _text1 = card(panel, Translation::GAME_TUT0_TEXT2, GPUText::RED, T - 20 * s - C);
}

// The flag keeps the parts from being released twice when the maker has already called destroy().
TutorialBasic::~TutorialBasic() {
    if (!_destroyed) destroy(false);
}

// Builds one card, its panel with the text if there is a font, at the waiting position. Its
// sprites are listed twice: in the card, which moves them together, and in this group, which holds
// them for drawing and release.
GPUSpriteGroup* TutorialBasic::card(const std::shared_ptr<GPUTexture>& PANEL, const std::string& TEXT,
                                    int COLOR, double TOP) {
    const double s = Engine::SCALE;
    const double P = std::trunc(360 * s), C = std::trunc(80 * s);
    GPUSpriteGroup* group = GPUSpriteGroup::getInstance();
    GPUPanel9* back = GPUPanel9::getInstance(PANEL, P, C);
    back->setChannel(0);
    group->mergeGroup(back, true);
    if (_font) {
        GPUText* text = _font->getText(P - 20 * s, C, TEXT, GPUText::SIZE_20, "left", "center", true);
        text->setColor(COLOR);
        text->setChannel(1);
        text->x(10 * s);
        group->mergeGroup(text, true);
    }
    group->x(_leftOut);
    group->y(TOP);
    for (GPUSprite* sprite : group->sprites)
        addSprite(sprite);
    return group;
}

void TutorialBasic::animateIn() {
    if (_destroyed) return;
    // The minimum display time counts from here, not from construction.
    _time = platform::Clock::getTimer();
    _finger->x(_startX);
    _finger->y(_startY);
    _finger->scale(1.5);
    const std::weak_ptr<const void> alive = _alive;
    // The cards start at 0.5, 0.65 and 0.8 seconds, so the last one rests at 1.3, before the
    // finger sets off at 1.5.
    double delay = 0.5;
    for (GPUSpriteGroup* group : {static_cast<GPUSpriteGroup*>(_title), _text0, _text1}) {
        group->x(_leftOut);
        tw::to(alive, group, 0.5, {{tw::x(group), _leftIn}}, {.delay = delay, .ease = &Ease::backOut});
        delay += 0.15;
    }
    animate(1.5);
}

void TutorialBasic::animate(double DELAY) {
    if (_destroyed) return;
    tw::kill(_animateCall);
    const std::weak_ptr<const void> alive = _alive;
    // The press, then beside it the release two seconds later.
    tw::to(alive, _finger, 0.5,
           {{tw::x(_finger), _hintX}, {tw::y(_finger), _hintY}, {tw::scale(_finger), 1.25}},
           {.delay = DELAY});
    // Overwriting is off because the press on the same finger is still pending and has to survive.
    tw::to(alive, _finger, 0.5,
           {{tw::x(_finger), _liftX}, {tw::y(_finger), _liftY}, {tw::scale(_finger), 1.5}},
           {.delay = DELAY + 2, .overwrite = false});
    // The release ends at DELAY + 2.5 seconds; half a second and two frames later the next round
    // starts. The wait is counted in frames at 60 a second: the first round, with a delay of 1.5,
    // takes 272.
    _animateCall = tw::delayedCall(
        alive, (DELAY + 2.5 + 0.5) * 60 + 2, [this] { animate(); }, true);
}

// The delay argument is ignored. The finger leaves at once while the cards may still wait. A
// second call during that wait replaces the pending slide, so the first call's callback is dropped
// with it; after destroy() no callback runs.
void TutorialBasic::animateOut(double, std::function<void()> CALLBACK) {
    if (_destroyed) return;
    tw::kill(_animateCall);
    tw::kill(_slideOutCall);
    const double elapsed = static_cast<double>(platform::Clock::getTimer() - _time) / 1000;
    // Time already shown is deducted, down to zero for a tutorial shown long enough. The upper
    // bound keeps a clock that ran backwards from stretching the wait.
    const double wait = std::max(0.0, std::min(MIN_DISPLAY_SECONDS - elapsed, MIN_DISPLAY_SECONDS));
    const std::weak_ptr<const void> alive = _alive;
    if (wait > 0)
        _slideOutCall = tw::delayedCall(
            alive, wait, [this, CALLBACK] { slideOut(CALLBACK); }, false);
    else
        slideOut(CALLBACK);
    tw::to(alive, _finger, 0.2,
           {{tw::x(_finger), _leaveX}, {tw::y(_finger), _leaveY}, {tw::scale(_finger), 1}}, {});
}

// The callback is timed by its own frame count, not by the end of the slides, so CALLBACK_FRAMES
// has to cover their 0.2 seconds.
void TutorialBasic::slideOut(std::function<void()> CALLBACK) {
    const std::weak_ptr<const void> alive = _alive;
    for (GPUSpriteGroup* group : {static_cast<GPUSpriteGroup*>(_title), _text0, _text1})
        tw::to(alive, group, 0.2, {{tw::x(group), _leftOut}}, {.ease = &Ease::quadIn});
    if (!CALLBACK) return;
    tw::kill(_callbackCall);
    _callbackCall = tw::delayedCall(alive, CALLBACK_FRAMES, std::move(CALLBACK), true);
}

// Delayed calls are killed by handle, but the tweens' handles are not kept, so those are killed by
// target. This needs the part pointers and must run before destroy() clears them. Dropping the
// token last stops whatever was missed.
void TutorialBasic::killAll() {
    tw::kill(_animateCall);
    tw::kill(_slideOutCall);
    tw::kill(_callbackCall);
    for (const void* target : {static_cast<const void*>(_finger), static_cast<const void*>(_title),
                               static_cast<const void*>(_text0), static_cast<const void*>(_text1)})
        tw::killTweensOf(target);
    _alive.reset();
}

void TutorialBasic::destroy(bool) {
    if (_destroyed) return;
    // Set before anything is released, so a repeated destroy() or a late animation call returns
    // before it touches the cleared pointers.
    _destroyed = true;
    killAll();
    // The parts only forget their members: this group holds every sprite and sends them to the pool.
    if (_title) _title->dispose();
    _title = nullptr;
    for (GPUSpriteGroup** part : {&_text0, &_text1}) {
        if (*part) (*part)->dispose();
        *part = nullptr;
    }
    _target = nullptr;
    _finger = nullptr;
    _font.reset();
    // Never into the group pool: this object belongs to its maker.
    GPUSpriteGroup::destroy(false);
}
