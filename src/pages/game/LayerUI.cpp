/*
 * Builds the race's heads-up display and reacts to the page's calls by sliding its parts in and
 * out with frame-based tweens. The constructor lays out everything that lasts (buttons, clock
 * panel, lap panels, resume and drag texts) and parks most of it hidden or above the screen, while
 * sound and time notices are made on demand and destroyed when they leave. Sound, time and drag
 * notices share the top row, so showing one first clears the others. Clicks leave through the
 * signals, except the sound button, which is handled here. Timers and tweens are tied to _alive,
 * which destroy() resets before the base class gives the sprites back.
 */
#include "pages/game/LayerUI.h"

#include "Engine.h"
#include "core/GPUManager.h"
#include "core/GPUText.h"
#include "debug.h"
#include "model/Model.h"
#include "model/TrackData.h"
#include "pages/GPUSpriteButton.h"
#include "pages/PageBase.h"
#include "pages/game/LayerUITime.h"
#include "pages/game/SpriteTweens.h"
#include "pages/game/TutorialBasic.h"
#include "platform/tween/Ease.h"
#include "sound/SoundManager.h"
#include "translations/Translation.h"
#include "utils/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tw = sprite_tweens;
using platform::tween::Ease;

namespace {

SoundManager* sounds() {
    return Engine::instance ? Engine::instance->sounds : nullptr;
}

// Without a sound manager this reports 2, so the third picture and text stand for that case too.
// The clamp keeps the result usable as the suffix of a "btnSound" texture name.
int soundMode() {
    const SoundManager* manager = sounds();
    return manager ? std::clamp(manager->mute(), 0, 2) : 2;
}

const std::string& soundText(int MODE) {
    return MODE == 0   ? Translation::GAME_SOUND_0
           : MODE == 1 ? Translation::GAME_SOUND_1
                       : Translation::GAME_SOUND_2;
}

// Gives the last decimal digit, so 37 becomes '7'. VALUE must not be negative, as the remainder
// would then fall below '0'.
char16_t digit(long long VALUE) {
    return static_cast<char16_t>(u'0' + VALUE % 10);
}

} // namespace

LayerUI::LayerUI(TrackData* TRACK, std::shared_ptr<GPUAtlas> ATLAS, std::shared_ptr<LayerUITime> LAYER_TIME,
                 std::shared_ptr<GPUAtlas> ATLAS_FONT_DF)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_DEFAULT, std::move(ATLAS_FONT_DF),
               GPUManager::PROG_FONT_DF),
      _track(TRACK), _layerTime(std::move(LAYER_TIME)) {
    isUI = true;
    touchable = true;
    const double s = Engine::SCALE, W = Engine::WIDTH, H = Engine::HEIGHT;
    // The font may be null. Each text is then an empty GPUText instead of a null pointer, so the
    // rest of the layer can position, show and hide texts without checking.
    _font = GPUManager::instance ? GPUManager::instance->getFont("fontDF") : nullptr;
    if (!_font) debug("LayerUI: the font \"fontDF\" is not registered; the HUD shows no texts");
    auto texture = [this](const std::string& NAME) { return _atlas0 ? _atlas0->getTexture(NAME) : nullptr; };

    btnRestart =
        GPUSprite::make<GPUSpriteButton>(texture("btnRestart"), [this] { signalRestart.dispatch(); });
    const double wRestart = btnRestart->frame().width;
    btnRestart->x(W - wRestart / 2 - 10 * s);
    btnRestart->y(10 * s + wRestart / 2);
    addChild(btnRestart);

    btnPause = GPUSprite::make<GPUSpriteButton>(texture("btnPause"), [this] { signalPause.dispatch(); });
    btnPause->x(210 * s + btnPause->frame().width / 2);
    btnPause->y(46 * s);
    addChild(btnPause);

    // Quitting destroys this layer inside the click: nothing of it may be touched after the dispatch.
    btnMenu = GPUSprite::make<GPUSpriteButton>(texture("btnMenu"), [this] { signalMenu.dispatch(); });
    btnMenu->x(btnPause->x());
    btnMenu->y(-80 * s);
    addChild(btnMenu);

    btnSound = GPUSprite::make<GPUSpriteButton>(texture("btnSound" + std::to_string(soundMode())),
                                                [this] { cycleSound(); });
    // The position is measured with the width of the btnSound2 picture whatever the current mode
    // is, so the button's place does not depend on the mode the race starts with.
    const double wSound2 = texture("btnSound2") ? texture("btnSound2")->frame.width : btnSound->frame().width;
    btnSound->x(btnMenu->x() + btnMenu->frame().width / 2 + 20 * s + wSound2 / 2);
    btnSound->y(-80 * s);
    addChild(btnSound);

    panelTime = GPUPanel9::getInstance(texture("panelS"), 170 * s, 70 * s);
    panelTime->setChannel(0);
    panelTime->x(10 * s);
    panelTime->y(10 * s);
    addGroup(*panelTime);
    // The bounds are relative to the panel, so its position is added to get the layer coordinates
    // that onTouch compares with. They are taken once: moving the panel later would leave the
    // touch area behind.
    const Utils::Rect drawn = panelTime->bounds();
    _panelBounds = {panelTime->x() + drawn.x, panelTime->y() + drawn.y, drawn.width, drawn.height};

    if (_track && _track->id == 0) {
        _tutorialLabel = text(170 * s, H, Translation::GAME_TUTORIAL, GPUText::SIZE_13, "left", "top");
        _tutorialLabel->x(10 * s);
        _tutorialLabel->y(84 * s);
        addGroup(*_tutorialLabel, 1);
    }

    // Both lap panels take the width of the banner's text, at least 160 units.
    const double cx = roundHalfUp(W / 2);
    // Laid out in a box of the full width W, because the panel width B is only known once this
    // text has been measured. Centring that box on cx then also centres the words on the panel.
    GPUText* lastLap =
        text(W, 30 * s, Translation::GAME_LAST_LAP, GPUText::SIZE_13, "center", "center", 0, 1);
    lastLap->setColor(GPUText::BLUE);
    // With a scale of 1, a text 143.6 wide gives 160 + 20 = 180, and one 171.5 wide gives 191.5,
    // cut to 191.
    const double B = std::trunc(std::max(160 * s, lastLap->textWidth) + 20 * s);
    // The panel's centre line is rounded first and half its height of 30 taken off after. With H =
    // 640 and a scale of 1 that is 140 - 15 = 125.
    const double lastTop = roundHalfUp(H / 2 - 180 * s) - 15 * s;
    GPUPanel9* lastBack = GPUPanel9::getInstance(texture("panelS"), B, 30 * s);
    lastBack->setChannel(0);
    lastBack->x(cx - B / 2);
    lastBack->y(lastTop);
    lastLap->x(cx - W / 2);
    lastLap->y(lastTop);
    lapLastPanel = GPUSpriteGroup::getInstance();
    lapLastPanel->mergeGroup(lastBack, true);
    lapLastPanel->mergeGroup(lastLap, true);
    addGroup(*lapLastPanel, -1);
    lapLastPanel->visible(false);

    const double splitTop = roundHalfUp(H / 2 - 140 * s) - 20 * s;
    GPUPanel9* splitBack = GPUPanel9::getInstance(texture("panelS"), B, 40 * s);
    splitBack->setChannel(0);
    splitBack->x(cx - B / 2);
    splitBack->y(splitTop);
    // Laid out with the minus sign, which shares its box with "+" in the font, so either sign swaps into the
    // first place (the hyphen's narrow place let the "+" run into the digit).
    lapTxt = _font ? _font->getText(B, 40 * s, std::u16string(1, MINUS) + u"0:00.000", GPUText::SIZE_20,
                                    "center", "center", false, 0, 0, 1)
                   : GPUText::getInstance();
    lapTxt->setChannel(1);
    lapTxt->x(cx - B / 2);
    lapTxt->y(splitTop);
    lapPanel = GPUSpriteGroup::getInstance();
    lapPanel->mergeGroup(splitBack, true);
    // lapTxt keeps its glyph list for the digit swaps.
    lapPanel->mergeGroup(lapTxt);
    addGroup(*lapPanel, -1);
    lapPanel->visible(false);

    _notifyResume = text(400 * s, 120 * s, Translation::GAME_PRESS_TO_RESUME, GPUText::SIZE_26, "center",
                         "center", 4 * s);
    // Starts just past the right edge, where paused() also puts it before each slide in.
    _notifyResume->x(W);
    _notifyResume->y(roundHalfUp((H - 80 * s) / 2));
    addGroup(*_notifyResume, 1);
    _notifyResume->visible(false);

    const double hPause = btnPause->frame().height;
    _notifyDrag = text(400 * s, hPause, Translation::GAME_NO_DRAG, GPUText::SIZE_20, "left", "center");
    _notifyDrag->x(btnPause->x() + btnPause->frame().width / 2 + 30 * s);
    _notifyDrag->y(-hPause - 10 * s);
    addGroup(*_notifyDrag, 1);
    _notifyDrag->visible(false);

    if (_track && _track->showPressIndicator) {
        pressIndicator = GPUSprite::getInstance(texture("tapHere"));
        // The centre pivot makes the scale tweens of showPress grow and shrink the picture around
        // the point given to setPress.
        pressIndicator->pivot(0.5);
        pressIndicator->visible(false);
        addChild(pressIndicator);
    }
}

// Covers a layer that is dropped without destroy(). The qualified name states that this class's
// own version runs, as virtual dispatch reaches no further down from a destructor.
LayerUI::~LayerUI() {
    if (!_destroyed) LayerUI::destroy();
}

// Every text made here starts white and in channel 1, the font's channel. A caller that wants
// another colour sets it afterwards, as the last lap banner does.
GPUText* LayerUI::text(double W, double H, const std::string& TEXT, double SIZE, const std::string& H_ALIGN,
                       const std::string& V_ALIGN, double LEADING, int LINES) {
    GPUText* made = _font ? _font->getText(W, H, TEXT, SIZE, H_ALIGN, V_ALIGN, true, 0, LEADING, LINES)
                          : GPUText::getInstance();
    made->setColor(GPUText::WHITE);
    made->setChannel(1);
    return made;
}

void LayerUI::paused(bool VALUE) {
    if (_destroyed) return;
    const double s = Engine::SCALE, W = Engine::WIDTH;
    // Touches stay off until _transitionEnd fires. The earlier timer has to be killed first: a
    // leftover one from a resume would hide the notice and turn touches on in the middle of the
    // new pause.
    touchable = false;
    tw::kill(_transitionEnd);
    for (const void* target : {static_cast<const void*>(btnPause), static_cast<const void*>(btnSound),
                               static_cast<const void*>(btnMenu), static_cast<const void*>(_notifyResume)})
        tw::killTweensOf(target);
    const std::weak_ptr<const void> alive = _alive;
    // The scale returns to 1 together with the move, because the kill above also drops a scale
    // tween that was still running and would leave the button at an in-between size.
    auto move = [&](GPUSpriteButton* BUTTON, double FRAMES, double Y, double DELAY,
                    platform::tween::EaseFunction EASE) {
        tw::to(alive, BUTTON, FRAMES, {{tw::scale(BUTTON), 1}, {tw::y(BUTTON), Y}},
               {.delay = DELAY, .useFrames = true, .ease = EASE});
    };
    if (VALUE) {
        updateSoundPicture();
        _notifyResume->x(W);
        _notifyResume->visible(true);
        tw::to(alive, _notifyResume, 18, {{tw::x(_notifyResume), (W - 400 * s) / 2}},
               {.useFrames = true, .ease = &Ease::backOut});
        // Pause leaves during frames 0 to 12, then Menu (15 to 33) and Sound (18 to 36) drop in,
        // so the buttons sharing that corner do not cross.
        move(btnPause, 12, -46 * s, 0, Ease::DEFAULT);
        move(btnMenu, 18, 46 * s, 15, &Ease::backOut);
        move(btnSound, 18, 46 * s, 18, &Ease::backOut);
        _transitionEnd = tw::delayedCall(
            alive, PAUSE_FRAMES, [this] { touchable = true; }, true);
    } else {
        move(btnMenu, 12, -46 * s, 0, Ease::DEFAULT);
        move(btnSound, 12, -46 * s, 3, Ease::DEFAULT);
        move(btnPause, 18, 46 * s, 12, &Ease::backOut);
        tw::to(alive, _notifyResume, 18, {{tw::x(_notifyResume), -400 * s}},
               {.useFrames = true, .ease = &Ease::quadIn});
        // The resume text stays visible until this timer ends, after its own slide of 18 frames.
        // notifyTime reads that visibility, so a time notice raised in between is still placed
        // beside the sound button.
        _transitionEnd = tw::delayedCall(
            alive, RESUME_FRAMES,
            [this] {
                _notifyResume->visible(false);
                touchable = true;
            },
            true);
    }
    // Both directions clear the notices, since they were placed beside buttons that are now
    // moving.
    releaseNotice(_notifySound);
    releaseNotice(_notifyTime);
    hideDrag();
    destroyTutorial();
}

void LayerUI::updateSoundPicture() {
    if (btnSound && _atlas0)
        btnSound->setTexture(_atlas0->getTexture("btnSound" + std::to_string(soundMode())));
}

// Steps 0, 1, 2 and back to 0. The manager gets the new mode before updateSoundPicture, which
// reads the mode back from it.
void LayerUI::cycleSound() {
    const int mode = (soundMode() + 1) % 3;
    if (SoundManager* manager = sounds()) manager->mute(mode);
    if (_destroyed) return;
    showSoundNotice(soundText(mode));
    updateSoundPicture();
}

// Notices begin 20 units right of the button's right edge. A button centred at 250 and 80 wide
// gives 250 + 40 + 20 = 310 at a scale of 1.
double LayerUI::noticeLeft(bool AFTER_SOUND) const {
    const GPUSprite* button = AFTER_SOUND ? btnSound : btnPause;
    return std::trunc(button->x() + button->frame().width / 2 + 20 * Engine::SCALE);
}

// The room left up to 20 units before the restart button. With that button centred at 900 and 80
// wide, and LEFT at 310, it is 900 - 40 - 20 - 310 = 530.
double LayerUI::noticeWidth(double LEFT) const {
    return std::trunc(btnRestart->x() - btnRestart->frame().width / 2 - 20 * Engine::SCALE - LEFT);
}

// Takes the member by reference and clears it before anything else, so a repeated call finds null
// and returns. The tweens go before the text is destroyed, because they still write to its y; the
// notice's own closing tween also ends up here.
void LayerUI::releaseNotice(GPUText*& NOTICE) {
    if (!NOTICE) return;
    GPUText* notice = NOTICE;
    NOTICE = nullptr;
    tw::killTweensOf(notice);
    removeGroup(*notice);
    notice->destroy();
}

// Unlike the other two, the drag notice is kept and reused. It is put back above the screen so
// that the next slide starts from there.
void LayerUI::hideDrag() {
    if (!_notifyDrag) return;
    tw::killTweensOf(_notifyDrag);
    _notifyDrag->visible(false);
    _notifyDrag->y(-btnPause->frame().height - 10 * Engine::SCALE);
}

void LayerUI::showSoundNotice(const std::string& TEXT) {
    releaseNotice(_notifySound);
    hideDrag();
    releaseNotice(_notifyTime);
    const double h = btnSound->frame().height, left = noticeLeft(true);
    // A text's y is its top edge while a button's is its centre, hence the half height: a button
    // at 46 with a height of 80 puts the notice at 6.
    const double shown = btnSound->y() - h / 2, hidden = -h - 10 * Engine::SCALE;
    GPUText* notice = text(noticeWidth(left), h, TEXT, GPUText::SIZE_20, "left", "center");
    notice->x(left);
    notice->y(hidden);
    addGroup(*notice, 1);
    _notifySound = notice;
    const std::weak_ptr<const void> alive = _alive;
    tw::to(alive, notice, 18, {{tw::y(notice), shown}}, {.useFrames = true, .ease = &Ease::backOut});
    // Both tweens drive the same y, so this one must not overwrite the first. The notice arrives
    // by frame 18, starts leaving at 120 and is released at 138.
    tw::to(alive, notice, 18, {{tw::y(notice), hidden}},
           {.delay = 120, .useFrames = true, .ease = &Ease::backIn, .overwrite = false, .onComplete = [this] {
                releaseNotice(_notifySound);
            }});
}

// An empty TEXT only removes the notice that is showing. DELAY is in seconds at 60 frames each:
// 0.5 gives 30 frames, so the notice slides in over frames 30 to 48 and out over 150 to 168.
void LayerUI::notifyTime(std::optional<std::string> TEXT, double DELAY) {
    if (_destroyed) return;
    releaseNotice(_notifyTime);
    if (!TEXT) return;
    releaseNotice(_notifySound);
    hideDrag();
    const double h = btnPause->frame().height, left = noticeLeft(_notifyResume->visible());
    // Uses the fixed resting height of 46 instead of the pause button's current y, since that
    // button is off its place while the game is paused or resuming.
    const double shown = 46 * Engine::SCALE - h / 2, hidden = -h - 10 * Engine::SCALE;
    GPUText* notice = text(noticeWidth(left), h, *TEXT, GPUText::SIZE_20, "left", "center");
    notice->x(left);
    notice->y(hidden);
    addGroup(*notice, 1);
    _notifyTime = notice;
    const std::weak_ptr<const void> alive = _alive;
    const double delay = DELAY * 60;
    tw::to(alive, notice, 18, {{tw::y(notice), shown}},
           {.delay = delay, .useFrames = true, .ease = &Ease::backOut});
    tw::to(alive, notice, 18, {{tw::y(notice), hidden}},
           {.delay = delay + 120,
            .useFrames = true,
            .ease = &Ease::backIn,
            .overwrite = false,
            .onComplete = [this] { releaseNotice(_notifyTime); }});
}

// Only the presence of TEXT counts: a value shows the notice, none hides it. The words are those
// laid out in the constructor.
void LayerUI::notifyDrag(std::optional<std::string> TEXT) {
    if (_destroyed) return;
    if (!TEXT) {
        hideDrag();
        return;
    }
    // Not restarted while it shows.
    if (_notifyDrag->visible()) return;
    tw::killTweensOf(_notifyDrag);
    releaseNotice(_notifySound);
    releaseNotice(_notifyTime);
    const double h = btnPause->frame().height;
    const double shown = btnPause->y() - h / 2, hidden = -h - 10 * Engine::SCALE;
    _notifyDrag->visible(true);
    const std::weak_ptr<const void> alive = _alive;
    tw::to(alive, _notifyDrag, 18, {{tw::y(_notifyDrag), shown}},
           {.useFrames = true, .ease = &Ease::backOut});
    tw::to(alive, _notifyDrag, 18, {{tw::y(_notifyDrag), hidden}},
           {.delay = 120, .useFrames = true, .ease = &Ease::backIn, .overwrite = false, .onComplete = [this] {
                _notifyDrag->visible(false);
            }});
}

void LayerUI::showIntermediateLapTime(int DIFF, bool LAST_LAP) {
    if (_destroyed) return;
    // A call without LAST_LAP leaves a banner that is already up alone; it goes when
    // hideIntermediateLapTime runs.
    if (LAST_LAP) {
        lapLastPanel->visible(true);
        if (SoundManager* manager = sounds()) manager->play(SoundManager::LAST_LAP);
    }
    // Restarting the timer gives each new split its full SPLIT_FRAMES, even when the previous one
    // is still showing.
    tw::kill(_splitHide);
    _splitHide = tw::delayedCall(
        _alive, SPLIT_FRAMES, [this] { hideIntermediateLapTime(); }, true);
    lapPanel->visible(true);
    // Widened before the sign is dropped, because the absolute value of the smallest int does not
    // fit in an int.
    const long long D = std::llabs(static_cast<long long>(DIFF));
    // DIFF is in milliseconds. For -75432, D is 75432, giving m = 1, ss = 75 % 60 = 15 and mmm =
    // 432, shown as minus 1:15.432 in green. Minutes have a single place and stop at 9. A
    // difference of zero gets the plus sign and red.
    const long long m = std::min(9LL, D / 60000), ss = D / 1000 % 60, mmm = D % 1000;
    const char16_t glyphs[9] = {DIFF < 0 ? MINUS : u'+', digit(m),        u':',
                                digit(ss / 10),          digit(ss),       u'.',
                                digit(mmm / 100),        digit(mmm / 10), digit(mmm)};
    // The nine places match the text lapTxt was laid out with in the constructor, sign first.
    // Changing that layout means changing this list as well.
    for (std::size_t i = 0; i < 9; ++i)
        lapTxt->setGlyph(i, glyphs[i]);
    lapTxt->setColor(DIFF < 0 ? GPUText::GREEN : GPUText::RED);
}

void LayerUI::hideIntermediateLapTime() {
    if (_destroyed) return;
    tw::kill(_splitHide);
    lapPanel->visible(false);
    lapLastPanel->visible(false);
}

void LayerUI::setPress(double X, double Y) {
    if (!pressIndicator) return;
    pressIndicator->x(roundHalfUp(X));
    pressIndicator->y(roundHalfUp(Y));
}

// Hiding waits 6 frames and then shrinks for 6, so a new press within that time cancels it through
// the kill above the branch. The sprite must be visible before it grows and is hidden only once
// the shrinking has finished.
void LayerUI::showPress(bool VAL) {
    if (!pressIndicator) return;
    GPUSprite* indicator = pressIndicator;
    tw::killTweensOf(indicator);
    if (VAL) {
        indicator->visible(true);
        tw::to(_alive, indicator, 12, {{tw::scale(indicator), 1}},
               {.useFrames = true, .ease = &Ease::backOut});
    } else {
        tw::to(_alive, indicator, 6, {{tw::scale(indicator), 0}},
               {.delay = 6, .useFrames = true, .ease = &Ease::backIn, .onComplete = [indicator] {
                    indicator->visible(false);
                }});
    }
}

// With a tutorial up, -1 lets it animate out and any other ID removes it at once. Only 0 then
// builds a new one, so other values just clear.
void LayerUI::showTutorial(int ID) {
    if (_destroyed) return;
    if (_tutorial) {
        if (ID != -1) {
            destroyTutorial();
        } else {
            const std::weak_ptr<const void> alive = _alive;
            // The callback runs later, so it checks that the layer has not been destroyed before
            // using it.
            _tutorial->animateOut(0, [this, alive] {
                if (!alive.expired()) destroyTutorial();
            });
        }
    }
    if (ID != 0) return;
    _tutorial = std::make_unique<TutorialBasic>(_atlas0);
    addGroup(*_tutorial, -1);
    _tutorial->animateIn();
}

void LayerUI::destroyTutorial() {
    if (!_tutorial) return;
    // The press indicator returns once the tutorial is gone. destroy() takes the tutorial down
    // itself without this step.
    showPress(true);
    // Out of the member first: its own leave callback may be what runs this.
    std::unique_ptr<Tutorial> gone = std::move(_tutorial);
    removeGroup(*gone);
    gone->destroy(false);
}

bool LayerUI::onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool, int TOUCH_ID) {
    if (_destroyed) return false;
    // A click may make the page drop its last reference to this layer. The local one keeps the
    // object in memory until the call returns.
    const std::shared_ptr<GPULayer> hold = weak_from_this().lock();
    // The developers' tap on the clock ends the race at once.
    if (Model::DEBUG && PHASE == "mouseUp" && X >= _panelBounds.x &&
        X <= _panelBounds.x + _panelBounds.width && Y >= _panelBounds.y &&
        Y <= _panelBounds.y + _panelBounds.height) {
        PageBase* page = Engine::instance ? Engine::instance->page() : nullptr;
        if (page && page->id == "game") page->endRace(-1);
        // Ending the race can destroy this layer, so the touch is not passed on in that case.
        if (_destroyed) return false;
    }
    // Only the primary touch arrives here.
    return GPULayer::onTouch(PHASE, X, Y, DELTA, true, TOUCH_ID);
}

void LayerUI::destroy() {
    if (_destroyed) return;
    _track = nullptr;
    _layerTime.reset();
    if (pressIndicator) tw::killTweensOf(pressIndicator);
    pressIndicator = nullptr;
    tw::kill(_transitionEnd);
    tw::kill(_splitHide);
    // The tweens must stop before the base class returns the sprites to their pool, or they would
    // go on moving sprites that may already be in use elsewhere.
    for (const void* target : {static_cast<const void*>(btnPause), static_cast<const void*>(btnSound),
                               static_cast<const void*>(btnMenu), static_cast<const void*>(_notifyResume),
                               static_cast<const void*>(_notifyDrag)})
        tw::killTweensOf(target);
    if (_tutorial) {
        std::unique_ptr<Tutorial> gone = std::move(_tutorial);
        removeGroup(*gone);
        gone->destroy(false);
    }
    releaseNotice(_notifyTime);
    releaseNotice(_notifySound);
    signalRestart.removeAll();
    signalMenu.removeAll();
    signalPause.removeAll();
    // The groups only forget their members: the base destroy returns every sprite to its pool.
    if (panelTime) panelTime->dispose();
    panelTime = nullptr;
    // Looping over the addresses of the members lets each one be set to null as well as disposed.
    for (GPUSpriteGroup** group : {&lapLastPanel, &lapPanel}) {
        if (*group) (*group)->dispose();
        *group = nullptr;
    }
    for (GPUText** group : {&lapTxt, &_notifyResume, &_notifyDrag, &_tutorialLabel}) {
        if (*group) (*group)->dispose();
        *group = nullptr;
    }
    btnRestart = btnPause = btnMenu = btnSound = nullptr;
    // Expires the weak references held by tweens and callbacks, which is how the tutorial's leave
    // callback learns that the layer is gone.
    _alive.reset();
    _font.reset();
    // Comes last, because the steps above still need the sprites and groups that it gives up.
    GPULayer::destroy();
}
