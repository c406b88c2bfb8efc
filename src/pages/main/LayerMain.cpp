/*
 * Builds the menu's sprites once at their rest positions and moves them with frame-counted tweens.
 * setHome() keeps a scene sprite's rest position in its params, and _flights adds the directions
 * from which flyPoint() finds its off-screen ends. animateIn() and animateOut() switch touches
 * off, then run through _flights and _round using tween() and later(). Clicks go out through
 * signals, while the sound mode and the pop-out are handled here. The tweens and delayed calls are
 * tied to _alive, which destroy() resets before it clears the sprite pointers.
 */
#include "pages/main/LayerMain.h"

#include "Engine.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUSpriteTransformed.h"
#include "core/GPUText.h"
#include "debug.h"
#include "pages/GPUSpriteButton.h"
#include "platform/Platform.h"
#include "platform/tween/Tweens.h"
#include "sound/SoundManager.h"
#include "translations/Translation.h"
#include "utils/Rounding.h"

#include <cmath>

using platform::tween::Ease;
using platform::tween::TweenOptions;
using platform::tween::TweenProperty;
using platform::tween::Tweens;
using platform::tween::TweenValue;

namespace {

// The getter and setter hold the bare pointer, so tweens on a sprite have to end before the sprite
// does.
TweenProperty propX(GPUSprite* S) {
    return {[S] { return S->x(); }, [S](double V) { S->x(V); }};
}
TweenProperty propY(GPUSprite* S) {
    return {[S] { return S->y(); }, [S](double V) { S->y(V); }};
}
TweenProperty propScale(GPUSprite* S) {
    return {[S] { return S->scale(); }, [S](double V) { S->scale(V); }};
}

// Null without a platform; each caller has its own way on without tweens.
Tweens* tweens() {
    platform::Platform* host = platform::Platform::instance();
    return host ? &host->tweens() : nullptr;
}

SoundManager* sounds() {
    return Engine::instance ? Engine::instance->sounds : nullptr;
}

void playSound(const std::string& ID) {
    if (SoundManager* s = sounds()) s->play(ID);
}

// The rest position setHome() stored, whatever a running tween has made of x and y. A sprite
// without one counts as being at home where it stands.
FlyPath::Point homeOf(const GPUSprite* SPRITE) {
    const auto* home = std::any_cast<FlyPath::Point>(&SPRITE->params);
    return home ? *home : FlyPath::Point{SPRITE->x(), SPRITE->y()};
}

// Seconds, turned into frames by FlyPath::frames(): 0.4 becomes 24.
constexpr double FLY_IN_SECONDS = 0.4;
constexpr double LOGO_IN_SECONDS = 0.5;
constexpr double FLY_OUT_SECONDS = 0.4;
constexpr double ROUND_IN_SECONDS = 0.3;
constexpr double ROUND_OUT_SECONDS = 0.2;
constexpr double PRESS_SECONDS = 0.2;
constexpr double TOAST_SECONDS = 0.3;
constexpr double TOAST_SHOWN_SECONDS = 2;

} // namespace

LayerMain::LayerMain(std::shared_ptr<GPUAtlas> ATLAS, std::shared_ptr<GPUAtlas> ATLAS_FONT,
                     std::shared_ptr<GPUAtlas> ATLAS_FONT_DF)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_DEFAULT, std::move(ATLAS_FONT), GPUManager::PROG_DEFAULT,
               std::move(ATLAS_FONT_DF), GPUManager::PROG_FONT_DF) {
    isUI = true;
    touchable = false;
    const double S = Engine::SCALE;
    const double W = Engine::WIDTH, H = Engine::HEIGHT;

    btnPlay = GPUSprite::make<GPUSpriteTransformed>(_atlas1 ? _atlas1->getTexture("btnPlay") : nullptr);
    btnPlay->transformImage = true;
    btnPlay->touchable = true;
    btnPlay->pivotX(0.5);
    btnPlay->pivotY(-0.5);
    btnPlay->scale(1.2);
    const Utils::Rect pf = btnPlay->frame();
    // The homes form a chain from here: shadows, logo words and blocks are placed relative to this
    // button directly or through one another, so moving it moves them all. Each home must be set
    // before the ones that read it.
    setHome(btnPlay, (W - pf.width) / 2 - 80 * S, (H - pf.height) / 2 + 45 * S);
    addPress(btnPlay, [this] { signalPlayClick.dispatch(); });

    shadowPlay = makeBlock("shadow", false);
    shadowPlay->scale(3.5);
    setHome(shadowPlay, btnPlay->x() - 10 * S, btnPlay->y() + 20 * S);

    logo1 = GPUSprite::getInstance(_atlas0 ? _atlas0->getTexture("logo1") : nullptr);
    logo1->rotation(LOGO_ROTATION);
    setHome(logo1, btnPlay->x() - 90 * S, btnPlay->y() + 120 * S);
    logo0 = GPUSprite::getInstance(_atlas0 ? _atlas0->getTexture("logo0") : nullptr);
    logo0->rotation(LOGO_ROTATION);
    setHome(logo0, logo1->x() - 86 * S, logo1->y() - 40 * S);

    // Without a sound manager the block shows mode 2.
    const int mode = sounds() ? sounds()->mute() : 2;
    btnSound = makeBlock("btnSound" + std::to_string(mode), true);
    setHome(btnSound, btnPlay->x() + 532 * S, btnPlay->y() + 60 * S);
    addPress(btnSound, [this] { onSoundClick(); });
    shadowSound = makeBlock("shadow", false);
    setHome(shadowSound, btnSound->x() - 10 * S, btnSound->y() + 20 * S);

    btnSettings = makeBlock("btnSettings", true);
    setHome(btnSettings, btnSound->x() - 100 * S, btnSound->y() - 50 * S);
    addPress(btnSettings, [this] { signalSettingsClick.dispatch(); });
    shadowSettings = makeBlock("shadow", false);
    setHome(shadowSettings, btnSettings->x() - 10 * S, btnSettings->y() + 20 * S);

    btnGPlus = makeButton("btnGPlus", [this] { signalGameCenter.dispatch(); });
    btnGPlus->right(W - 20 * S);
    btnGPlus->bottom(H - 20 * S);
    btnController = makeButton("btnController", [this] { controller(true); });
    // Shares the place of btnGPlus; showGameCenter() makes just one of the two visible.
    btnController->x(btnGPlus->x());
    btnController->y(btnGPlus->y());
    btnLead = makeButton("btnLead", [this] {
        controller(false);
        signalLeaderboardsClick.dispatch();
    });
    btnLead->right(W - 20 * S);
    // The two pop-out buttons wait below the bottom edge until controller(true) brings them up.
    btnLead->top(H + 20 * S);
    btnAch = makeButton("btnAch", [this] {
        controller(false);
        signalAchievementsClick.dispatch();
    });
    btnAch->right(btnLead->left() - 10 * S);
    btnAch->top(H + 20 * S);
    _round = {btnGPlus, btnController, btnLead, btnAch};
    for (GPUSpriteButton* button : _round)
        addChild(button);
    // Not signed in until the page says otherwise.
    showGameCenter(false);

    // Shadows fly by their button's home and frame, so both meet off screen.
    _flights = {
        {btnPlay, btnPlay, FlyPath::UP_RIGHT, FLY_IN_SECONDS, 0, FlyPath::DOWN_LEFT},
        {shadowPlay, btnPlay, FlyPath::UP_RIGHT, FLY_IN_SECONDS, 0, FlyPath::DOWN_LEFT},
        {btnSettings, btnSettings, FlyPath::DOWN_RIGHT, FLY_IN_SECONDS, 0.1, FlyPath::UP_LEFT},
        {shadowSettings, btnSettings, FlyPath::DOWN_RIGHT, FLY_IN_SECONDS, 0.1, FlyPath::UP_LEFT},
        {btnSound, btnSound, FlyPath::DOWN_RIGHT, FLY_IN_SECONDS, 0.1, FlyPath::UP_LEFT},
        {shadowSound, btnSound, FlyPath::DOWN_RIGHT, FLY_IN_SECONDS, 0.1, FlyPath::UP_LEFT},
        {logo1, logo1, FlyPath::DOWN_LEFT, LOGO_IN_SECONDS, 0.2, FlyPath::UP_RIGHT},
        {logo0, logo0, FlyPath::UP_RIGHT, LOGO_IN_SECONDS, 0.3, FlyPath::DOWN_LEFT},
    };
}

GPUSpriteTransformed* LayerMain::makeBlock(const std::string& TEXTURE, bool TOUCHABLE) {
    auto* block = GPUSprite::make<GPUSpriteTransformed>(_atlas0 ? _atlas0->getTexture(TEXTURE) : nullptr);
    block->touchable = TOUCHABLE;
    return block;
}

GPUSpriteButton* LayerMain::makeButton(const std::string& TEXTURE, std::function<void()> ON_CLICK) {
    return GPUSprite::make<GPUSpriteButton>(_atlas0 ? _atlas0->getTexture(TEXTURE) : nullptr,
                                            std::move(ON_CLICK));
}

// Rounds to whole pixels, puts the sprite there and records the point for homeOf(). Moving a
// sprite by x() and y() alone leaves the old home in force, and the next flight or press returns
// to it.
void LayerMain::setHome(GPUSprite* SPRITE, double X, double Y) {
    const FlyPath::Point home{roundHalfUp(X), roundHalfUp(Y)};
    SPRITE->x(home.x);
    SPRITE->y(home.y);
    SPRITE->params = home;
}

FlyPath::Point LayerMain::flyPoint(const Flight& FLIGHT, int DIRECTION) const {
    const FlyPath::Point home = homeOf(FLIGHT.guide);
    const Utils::Rect f = FLIGHT.guide->frame();
    return FlyPath::getPoint(DIRECTION, home.x, home.y, f.width, f.height);
}

// Without tweens the end values are set at once, and the delay, the easing and the callbacks in
// OPTIONS are dropped.
void LayerMain::tween(GPUSprite* SPRITE, double FRAMES, std::vector<TweenValue> VALUES,
                      TweenOptions OPTIONS) {
    Tweens* t = tweens();
    if (!t) {
        for (TweenValue& value : VALUES)
            value.property.set(value.value);
        return;
    }
    OPTIONS.useFrames = true;
    OPTIONS.alive = _alive;
    t->to(SPRITE, FRAMES, std::move(VALUES), std::move(OPTIONS));
}

// The call carries this as its target so that killDelayedCallsTo(this) can cancel it, and the weak
// pointer keeps it from running after destroy(). Without tweens CALL is dropped, not run at once.
void LayerMain::later(double FRAMES, std::function<void()> CALL) {
    Tweens* t = tweens();
    if (!t) return;
    std::weak_ptr<int> alive = _alive;
    t->delayedCall(
        FRAMES,
        [alive, CALL = std::move(CALL)] {
            if (!alive.expired()) CALL();
        },
        true, this);
}

void LayerMain::addPress(GPUSpriteTransformed* BUTTON, std::function<void()> ON_CLICK) {
    // The integer part of the home y, as the press feedback moves from and back to it.
    auto moveTo = [this, BUTTON](double DOWN) {
        // Measured from the home, not from the current y, so quick repeated presses can't add up.
        // With home y 200 and SCALE 2 a press aims at 220 and the release at 200.
        const double y = std::trunc(homeOf(BUTTON).y) + DOWN;
        tween(BUTTON, FlyPath::frames(PRESS_SECONDS), {{propY(BUTTON), y}});
    };
    BUTTON->signalTouchPress().add([moveTo] { moveTo(10 * Engine::SCALE); });
    BUTTON->signalTouchRelease().add([moveTo] { moveTo(0); });
    // The click sounds before the action: leaving silence, the sound block's click stays unheard.
    BUTTON->signalTouchClick().add([ON_CLICK = std::move(ON_CLICK)] {
        playSound(SoundManager::CLICK_0);
        ON_CLICK();
    });
}

void LayerMain::animateIn(double DELAY) {
    if (_destroyed) return;
    if (!_sceneAdded) {
        // The scene sprites become children on the first fly-in only, and destroy() relies on this
        // flag to know who has to destroy them.
        _sceneAdded = true;
        for (GPUSprite* sprite : std::vector<GPUSprite*>{shadowSettings, shadowSound, shadowPlay, logo0,
                                                         logo1, btnSound, btnSettings})
            addChild(sprite);
        // Index 1 because this texture comes from _atlas1; the others come from _atlas0.
        addChild(btnPlay, 1);
    }
    touchable = false;
    // Drops what an earlier animateIn() or animateOut() still had scheduled, which would otherwise
    // fire in the middle of this fly-in.
    if (Tweens* t = tweens()) t->killDelayedCallsTo(this);
    for (const Flight& flight : _flights) {
        const FlyPath::Point from = flyPoint(flight, flight.in), home = homeOf(flight.sprite);
        flight.sprite->x(from.x);
        flight.sprite->y(from.y);
        tween(flight.sprite, FlyPath::frames(flight.seconds),
              {{propX(flight.sprite), home.x}, {propY(flight.sprite), home.y}},
              {.delay = FlyPath::frames(DELAY + flight.delay), .ease = &Ease::backOut});
    }
    for (GPUSpriteButton* button : _round) {
        button->scale(0);
        tween(button, FlyPath::frames(ROUND_IN_SECONDS), {{propScale(button), 1}},
              {.delay = FlyPath::frames(DELAY), .ease = &Ease::backOut});
    }
    later(FlyPath::frames(DELAY), [] { playSound(SoundManager::SWOOSH_0); });
    // Without DELAY this is frame 37. The blocks land at frame 30 (6 of delay and 24 of flight)
    // and the play button at 24, while the logo words fly on until frames 42 and 48.
    later(FlyPath::frames(DELAY + 0.6) + 1, [this] {
        touchable = true;
        signalAnimatedIn.dispatch();
    });
}

void LayerMain::animateOut(double DELAY, std::function<void()> ON_COMPLETE) {
    if (_destroyed) return;
    removeToast();
    touchable = false;
    // Cancels a pending end of the fly-in, which would turn touches back on while the scene is
    // leaving. It has to run before ON_COMPLETE is scheduled below, or it would cancel that too.
    if (Tweens* t = tweens()) t->killDelayedCallsTo(this);
    const double delay = FlyPath::frames(DELAY);
    for (GPUSpriteButton* button : _round)
        tween(button, FlyPath::frames(ROUND_OUT_SECONDS), {{propScale(button), 0}}, {.delay = delay});
    for (const Flight& flight : _flights) {
        const FlyPath::Point to = flyPoint(flight, flight.out);
        std::function<void()> onStart;
        // Tied to one sprite so that the sound plays once and not for each of the flights.
        if (flight.sprite == logo0) onStart = [] { playSound(SoundManager::SWOOSH_1); };
        tween(flight.sprite, FlyPath::frames(FLY_OUT_SECONDS),
              {{propX(flight.sprite), to.x}, {propY(flight.sprite), to.y}},
              {.delay = delay, .onStart = std::move(onStart)});
    }
    // One frame after the flights end: without DELAY they take 24 frames and the call comes at 25.
    if (ON_COMPLETE) later(FlyPath::frames(DELAY + FLY_OUT_SECONDS) + 1, std::move(ON_COMPLETE));
}

void LayerMain::showGameCenter(bool VALUE) {
    btnGPlus->visible(!VALUE);
    btnController->visible(VALUE);
    btnLead->visible(VALUE);
    btnAch->visible(VALUE);
}

void LayerMain::popoutTouchable(bool VALUE) {
    for (GPUSpriteButton* button : {btnController, btnLead, btnAch})
        button->touchable = VALUE;
}

void LayerMain::controller(bool VALUE) {
    if (_destroyed || VALUE == _controller) return;
    _controller = VALUE;
    // Untouchable while moving; the delayed call at the end of this method turns touches on again.
    popoutTouchable(false);
    Tweens* t = tweens();
    if (t) {
        for (GPUSpriteButton* button : {btnController, btnLead, btnAch})
            t->killTweensOf(button);
        // The re-enabling call of the previous opening or closing must go, or it would make the
        // buttons touchable during the new movement.
        t->kill(_delayTween);
    }
    const double S = Engine::SCALE, H = Engine::HEIGHT;
    const double h = btnController->height();
    // Here y is the middle of the button: y1 rests 20 design pixels above the bottom edge and y2
    // hides 20 below it. With H 720, SCALE 1 and h 80 they are 660 and 780.
    const double y1 = std::trunc(H - 20 * S - h / 2), y2 = std::trunc(H + 20 * S + h / 2);
    auto move = [this](GPUSpriteButton* BUTTON, double Y, double SECONDS, double DELAY, bool BACK_OUT) {
        TweenOptions options{.delay = FlyPath::frames(DELAY)};
        if (BACK_OUT) options.ease = &Ease::backOut;
        // The scale goes to 1 as well, because the kill above may have stopped a button halfway
        // through growing in.
        tween(BUTTON, FlyPath::frames(SECONDS), {{propY(BUTTON), Y}, {propScale(BUTTON), 1}},
              std::move(options));
    };
    if (VALUE) {
        // Opening: this button is gone by frame 12, btnAch moves from 15 to 33 and btnLead from 18
        // to 36, so touches return at 37, one frame after the last.
        move(btnController, y2, 0.2, 0, false);
        move(btnLead, y1, 0.3, 0.3, true);
        move(btnAch, y1, 0.3, 0.25, true);
    } else {
        // Closing: the two leave by frames 12 and 15, and btnController rises from 12 to 30, ahead
        // of the touches at 34.
        move(btnAch, y2, 0.2, 0, false);
        move(btnLead, y2, 0.2, 0.05, false);
        move(btnController, y1, 0.3, 0.2, true);
    }
    if (!t) {
        popoutTouchable(true);
        return;
    }
    std::weak_ptr<int> alive = _alive;
    // Made without a target, so killDelayedCallsTo(this) does not cover it: _delayTween is what
    // cancels it. The check of alive matters, since destroy() sets the button pointers to null.
    _delayTween = t->delayedCall(
        VALUE ? POPOUT_OPEN_FRAMES : POPOUT_CLOSE_FRAMES,
        [this, alive] {
            if (!alive.expired()) popoutTouchable(true);
        },
        true);
}

// btnLead->touchable tells that the pop-out has come to rest, so a touch during its movement
// doesn't close it. A touch on btnLead or btnAch is left to their click handlers, which close it
// themselves.
bool LayerMain::onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH,
                        int TOUCH_ID) {
    // An open pop-out closes at a touch anywhere else, and the touch goes on to what it hits.
    if (PRIMARY_TOUCH && PHASE == "mouseDown" && _controller && btnLead->touchable &&
        !btnLead->hitTest(X, Y) && !btnAch->hitTest(X, Y))
        controller(false);
    return GPULayer::onTouch(PHASE, X, Y, DELTA, PRIMARY_TOUCH, TOUCH_ID);
}

void LayerMain::onSoundClick() {
    SoundManager* s = sounds();
    if (!s) return;
    // Goes round 0, 1, 2 and back: from 2, (2 + 1) % 3 is 0. The toast and the block's texture
    // take the same number.
    const int mode = (s->mute() + 1) % 3;
    s->mute(mode);
    showToast(mode);
    if (_atlas0) btnSound->setTexture(_atlas0->getTexture("btnSound" + std::to_string(mode)));
}

void LayerMain::showToast(int MODE) {
    // A quick second click replaces the toast, so there is one at most.
    removeToast();
    std::shared_ptr<GPUFont> font = GPUManager::instance ? GPUManager::instance->getFont("fontDF") : nullptr;
    if (!font) {
        debug("LayerMain: no \"fontDF\" font; the sound toast is not shown");
        return;
    }
    const std::string& text = MODE == 0   ? Translation::GAME_SOUND_0
                              : MODE == 1 ? Translation::GAME_SOUND_1
                                          : Translation::GAME_SOUND_2;
    const double S = Engine::SCALE;
    toast = font->getText(300 * S, 80 * S, text, GPUText::SIZE_20, "right", "top", true);
    toast->setColor(GPUText::WHITE);
    toast->x(Engine::WIDTH - 300 * S - 20 * S);
    toast->y(-90 * S);
    addGroup(*toast, 2);
    Tweens* t = tweens();
    if (!t) return;
    GPUText* shown = toast;
    const TweenProperty y{[shown] { return shown->y(); }, [shown](double V) { shown->y(V); }};
    // Down from y -90 to 20 design pixels in 18 frames; the way back starts at frame 120 and ends
    // at 138, where the toast is removed.
    t->to(shown, FlyPath::frames(TOAST_SECONDS), {{y, 20 * S}},
          {.useFrames = true, .ease = &Ease::backOut, .alive = _alive});
    // Beside the slide in, so that neither ends the other.
    t->to(shown, FlyPath::frames(TOAST_SECONDS), {{y, -90 * S}},
          {.delay = FlyPath::frames(TOAST_SHOWN_SECONDS),
           .useFrames = true,
           .ease = &Ease::backIn,
           .overwrite = false,
           .onComplete = [this] { removeToast(); },
           .alive = _alive});
}

void LayerMain::removeToast() {
    if (!toast) return;
    GPUText* gone = toast;
    // Cleared first, so a second call finds nothing to do. The tweens go before the toast is
    // destroyed, as their setters write through its pointer.
    toast = nullptr;
    if (Tweens* t = tweens()) t->killTweensOf(gone);
    removeGroup(*gone);
    gone->destroy();
}

void LayerMain::destroy() {
    if (_destroyed) return;
    // First of all, so that delayed calls holding a weak pointer see the layer as gone.
    _alive.reset();
    for (Signal<>* signal : {&signalPlayClick, &signalSettingsClick, &signalGameCenter,
                             &signalLeaderboardsClick, &signalAchievementsClick, &signalAnimatedIn})
        signal->removeAll();
    // Has to run while _flights and _round are still filled, since they list the sprites whose
    // tweens must end.
    if (Tweens* t = tweens()) {
        for (const Flight& flight : _flights)
            t->killTweensOf(flight.sprite);
        for (GPUSpriteButton* button : _round)
            t->killTweensOf(button);
        t->killDelayedCallsTo(this);
    }
    removeToast();
    // Sprites of a fly-in that never ran are not children yet.
    if (!_sceneAdded)
        for (const Flight& flight : _flights)
            flight.sprite->destroy();
    // The flights hold bare sprite pointers, so they are emptied along with the members before the
    // base class tears down the layer.
    _flights.clear();
    _round.clear();
    btnPlay = shadowPlay = btnSound = shadowSound = btnSettings = shadowSettings = nullptr;
    logo0 = logo1 = nullptr;
    btnGPlus = btnController = btnLead = btnAch = nullptr;
    GPULayer::destroy();
}
