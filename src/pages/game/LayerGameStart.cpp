/*
 * Lays out six rows over a shade, lets a press pick the challenge to race against, and reports the
 * choice once Play's exit has run. The constructor builds the content with touch off; animateIn
 * slides it in and, after the last tag has faded in, turns touch on and selects the preset row.
 * Presses go through selectTrophyTarget, which updates both _targetTrophy and the turning
 * _carIcon. Play and Menu share animateOut, whose callback dispatches their signal. The _alive
 * token ends in destroy, so a delayed call that outlasts the layer does nothing.
 */
#include "pages/game/LayerGameStart.h"

#include "Engine.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "model/CarData.h"
#include "model/Model.h"
#include "model/TrackData.h"
#include "pages/game/OverlayKit.h"
#include "pages/game/SpriteTweens.h"
#include "pages/game/comps/CarIcon.h"
#include "translations/Translation.h"
#include "utils/Rounding.h"
#include "utils/Utils.h"

#include <algorithm>
#include <cmath>

using platform::tween::Ease;

namespace {

// The three tints of the opponent rows, then the untinted car; a slot the car lacks shows it untinted.
std::array<float, 64> tintConstants(const CarData* CAR) {
    // Four matrices of 16 floats lie end to end, so slot 2 starts at index 32. At four floats a
    // register they fill 16 registers.
    std::array<float, 64> out{};
    for (int slot = 0; slot < 4; ++slot) {
        const CarData::ColorMatrix* m = &CarData::colorNone();
        if (slot < 3 && CAR && slot < static_cast<int>(CAR->colors.size()) && CAR->colors[slot])
            m = &*CAR->colors[slot];
        for (int i = 0; i < 16; ++i)
            out[slot * 16 + i] = static_cast<float>((*m)[i]);
    }
    return out;
}

} // namespace

LayerGameStart::LayerGameStart(TrackData* TRACK, std::shared_ptr<GPUAtlas> ATLAS,
                               std::shared_ptr<GPUAtlas> ATLAS_CAR, std::shared_ptr<GPUAtlas> ATLAS_FONT_DF)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_ALPHA, std::move(ATLAS_CAR), GPUManager::PROG_COLOR_LIST),
      _track(TRACK), _atlasFont(std::move(ATLAS_FONT_DF)) {
    isUI = true;
    touchable = false;
    // ATLAS was moved from, so the test reads the member. After this return panels stays empty,
    // and animateIn, selectTrophyTarget and onTouch check for that.
    if (!_track || !_atlas0) {
        debug("LayerGameStart: no track or no gui atlas; nothing to show");
        return;
    }
    _targetTrophyPreset = presetTarget(*_track, Engine::instance ? Engine::instance->model : nullptr);
    build();
}

// The base destructor can no longer reach this class's override, so the cleanup has to start here.
LayerGameStart::~LayerGameStart() {
    if (!_destroyed) destroy();
}

// Takes the higher of one trophy more than earned and the rounded-up average, capped at 4. With 1
// trophy and a pack average of 2.4 the candidates are 2 and 3, so row 3 is chosen; with 3 trophies
// the first candidate is already 4, the record row.
int LayerGameStart::presetTarget(const TrackData& TRACK, const Model* MODEL) {
    const int a = std::clamp(TRACK.trophies + 1, 0, 4);
    double v = MODEL ? MODEL->getTrophiesAverage(TRACK.pack) : 3;
    // NaN has to go before the clamp, which would pass it on; converting it to int below would be
    // undefined.
    v = std::isnan(v) ? 3 : std::clamp(v, 0.0, 3.0);
    // A zero pack average falls back to the average taken without a pack, and a zero or NaN there
    // to 3.
    if (v == 0) {
        v = MODEL ? MODEL->getTrophiesAverage() : 0;
        if (std::isnan(v) || v == 0) v = 3;
    }
    return std::min(4, std::max(a, static_cast<int>(std::ceil(v))));
}

void LayerGameStart::build() {
    const double s = Engine::SCALE;
    const double W = Engine::WIDTH, H = Engine::HEIGHT;
    const int P = static_cast<int>(440 * s), h = static_cast<int>(80 * s), g = static_cast<int>(4 * s);
    const int tagW = static_cast<int>(1.3 * h);
    // The tag box hangs left of a row's origin, so both are centred together. At scale 1 and a
    // width of 960, tagW is 104 and x0 is 104 + 414 / 2 = 311.
    const double x0 = roundHalfUp(tagW + (W - P - tagW - 2 * s) / 2);
    const double y0 = roundHalfUp((H - 5 * (h + g) - h) / 2);
    auto tex = [this](const char* NAME) { return _atlas0->getTexture(std::string(NAME)); };
    // Sub-groups merged into a row keep their own record; they are disposed with the row.
    auto merge = [this](Panel& ROW, GPUSpriteGroup* PART) {
        if (!PART) return;
        ROW.panel->mergeGroup(PART);
        _parts.push_back(PART);
    };

    shade = GPUSprite::getInstance(tex("shade"));
    shade->width(W);
    shade->height(H);
    addChild(shade);

    // Sized once, before references into it are taken; a later resize could move the rows and
    // leave those references dangling.
    panels.resize(6);
    for (auto& row : panels)
        row.panel = GPUSpriteGroup::getInstance();

    // Header: name over the bottom edge, the track's number in its pack at the right.
    Panel& header = panels[0];
    if (GPUText* name = overlay::text(0.85 * P, h, _track->name(), GPUText::SIZE_20, "left", "top", true,
                                      GPUText::WHITE, 0, 0)) {
        name->y(h - name->textHeight - 2 * s);
        merge(header, name);
    }
    // Ids count from zero and only two digits are kept: id 203 shows as 4.
    if (GPUText* number = overlay::text(P, h, std::to_string((_track->id + 1) % 100), GPUText::SIZE_40,
                                        "right", "top", false, GPUText::WHITE, 0, 0)) {
        number->y(h - number->textHeight + 2 * s);
        merge(header, number);
    }

    // A row that a press selects: its back (whose touch area reaches over the tag box), the tag box at half
    // alpha, and the hidden "selected challenge" tag.
    auto selectable = [&](Panel& ROW) {
        ROW.back = GPUPanel9::getInstance(tex("panelS"), P, h);
        ROW.back->hitMarginLeft = tagW + g;
        merge(ROW, ROW.back);
        ROW.tagBack = GPUPanel9::getInstance(tex("panelS"), tagW, h);
        ROW.tagBack->x(-g - tagW);
        ROW.tagBack->alpha(0.5);
        merge(ROW, ROW.tagBack);
        ROW.tagText = overlay::text(P - 156 * s, h, Translation::GAME_START_SELECTED_CHALLENGE,
                                    GPUText::SIZE_13, "right", "top", true, GPUText::BLUE, 140 * s, 6 * s, 1);
        if (ROW.tagText) ROW.tagText->visible(false);
        merge(ROW, ROW.tagText);
    };
    const double rowTop0 = y0 + h;
    for (int k = 1; k <= 3; ++k) {
        Panel& row = panels[k];
        row.trophyTarget = k;
        const bool earned = k <= _track->trophies;
        selectable(row);
        for (int i = 0; i < k; ++i) {
            GPUSprite* cup = GPUSprite::getInstance(tex(earned ? "cup" : "cupEmpty"));
            cup->x(16 * s + i * 40 * s);
            cup->y(h / 2.0 - cup->frame().height / 2);
            row.panel->addSprite(cup);
        }
        merge(row,
              overlay::text(P - 32 * s, h - 10 * s, Utils::toTime(_track->getTimeForTrophy(k), true, true),
                            GPUText::SIZE_26, "right", "center", false,
                            earned ? GPUText::GREEN : GPUText::RED, 16 * s, 12 * s));
        if (_atlas1 && _track->car) {
            // The value 4 * k leads each icon to its own tint: 5 + 4 * k is register 9, 13 or 17,
            // one matrix apart.
            _icons[k - 1] = std::make_unique<CarIcon>(_atlas1, 4.0 * k, *_track->car);
            CarIcon* icon = _icons[k - 1].get();
            // Channel 2 is drawn with the car atlas and the tint program, apart from the row's
            // sprites. The icon is therefore placed in layer coordinates and does not slide with
            // its row.
            icon->setChannel(2);
            icon->alpha(0.5);
            icon->x(x0 - g - tagW / 2.0);
            icon->y(rowTop0 + (k - 1) * (h + g) + 0.63 * h);
            // The row only borrows the icon; _icons owns it.
            row.tagIcon = icon;
        }
    }

    Panel& record = panels[4];
    const int t4 = _track->getTimeForTrophy(4);
    // Without a time for the record the row keeps trophyTarget 0, so a press on it changes
    // nothing.
    if (t4 == 0) {
        record.back = GPUPanel9::getInstance(tex("panelD"), P, h);
        merge(record, record.back);
    } else {
        record.trophyTarget = 4;
        selectable(record);
        record.tagIcon = GPUSpriteGroup::getInstance();
        GPUSprite* timer = GPUSprite::getInstance(tex("timer"));
        timer->pivot(0.5);
        timer->x(-g - tagW / 2.0);
        timer->y(h / 2.0);
        record.tagIcon->addSprite(timer);
        record.tagIcon->alpha(0.5);
        merge(record, record.tagIcon);
    }
    merge(record, overlay::text(140 * s, h, Translation::GAME_START_MY_TIME, GPUText::SIZE_20, "left",
                                "center", true, GPUText::BLUE, 16 * s, 0));
    merge(record, overlay::text(P - 32 * s, h - 10 * s,
                                t4 == 0 ? std::string("-") : Utils::toTime(t4, true, true), GPUText::SIZE_26,
                                "right", "center", false, GPUText::BLUE, 16 * s, t4 == 0 ? 10 * s : 12 * s));

    Panel& note = panels[5];
    if (GPUText* complete = overlay::text(P, h, Translation::GAME_TARGET_COMPLETE, GPUText::SIZE_13, "right",
                                          "top", true, GPUText::WHITE, 0, 4 * s, 2)) {
        complete->visible(_track->trophies <= 0);
        merge(note, complete);
    }

    for (int i = 0; i < 6; ++i) {
        Panel& row = panels[i];
        row.panel->x(x0);
        // Rows 1 to 5 are h + g apart, 84 at scale 1, so row 3 lies 168 below row 1. The car icons
        // repeat this formula and must change with it.
        row.panel->y(i == 0 ? y0 : rowTop0 + (i - 1) * (h + g));
        addGroup(*row.panel, -1);
    }
    for (auto& icon : _icons)
        if (icon) addGroup(*icon, 2);

    btnPlay = GPUSprite::make<GPUSpriteButton>(tex("btnPlayBig"), [this] { onPlay(); });
    btnPlay->right(W - 6 * s);
    btnPlay->bottom(H - 6 * s);
    addChild(btnPlay);
    btnMenu = GPUSprite::make<GPUSpriteButton>(tex("btnMenu"), [this] { onMenu(); });
    btnMenu->left(10 * s);
    btnMenu->bottom(H - 10 * s);
    addChild(btnMenu);
}

// Takes DELAY in seconds and converts it to frames at 60 per second. The tweens run from the given
// value to the one build set, so build defines the resting state.
void LayerGameStart::animateIn(double DELAY) {
    auto* tw = sprite_tweens::tweens();
    if (!tw || panels.empty()) return;
    const double s = Engine::SCALE;
    const double D = DELAY * 60;
    const double offScreen = roundHalfUp(Engine::WIDTH + 100 * s);
    std::weak_ptr<const void> alive = _alive;
    tw->from(shade, 30, {{sprite_tweens::alpha(shade), 0}}, {.delay = D, .useFrames = true, .alive = alive});
    const double rowDelays[6] = {0, 0.1, 0.15, 0.2, 0.25, 0.3};
    for (int i = 0; i < 6; ++i) {
        GPUSpriteGroup* group = panels[i].panel;
        platform::tween::TweenOptions options{
            .delay = D + rowDelays[i] * 60, .useFrames = true, .ease = &Ease::backOut, .alive = alive};
        if (i == 0) options.onStart = [] { overlay::play("swoosh_0"); };
        tw->from(group, 24, {{sprite_tweens::x(group), offScreen}}, options);
    }
    for (int k = 1; k <= 4; ++k)
        if (GPUSpriteGroup* icon = panels[k].tagIcon)
            tw->from(icon, 24, {{sprite_tweens::alpha(icon), 0}},
                     {.delay = D + (0.5 + 0.05 * k) * 60, .useFrames = true, .alive = alive});
    tw->from(btnMenu, 30, {{sprite_tweens::scale(btnMenu), 0}},
             {.delay = D + 0.3 * 60, .useFrames = true, .ease = &Ease::backOut, .alive = alive});
    tw->from(btnPlay, 30, {{sprite_tweens::scale(btnPlay), 0}},
             {.delay = D + 0.4 * 60, .useFrames = true, .ease = &Ease::backOut, .alive = alive});
    // One frame after the last tag picture has faded in.
    tw->kill(_delayTween);
    // The record's tag starts last, at 0.5 + 0.05 * 4 = 0.7 seconds, and fades for 24 frames until
    // frame 66; with no DELAY this call comes at frame 67. Selecting earlier would set alphas that
    // the fades still overwrite.
    _delayTween = tw->delayedCall((DELAY + 1.1) * 60 + 1,
                                  [this, alive] {
                                      if (alive.expired()) return;
                                      touchable = true;
                                      selectTrophyTarget(_targetTrophyPreset);
                                  },
                                  true, this);
}

// Shows the chosen row's tag at full alpha and dims the others to half. Values above 4 count as 4,
// those below -1 as 0.
void LayerGameStart::selectTrophyTarget(int TARGET) {
    if (panels.size() < 6) return;
    // _targetTrophy keeps its value here, because animateOut hides the tags this way before
    // onPlay's callback sends the choice.
    if (TARGET == -1) {
        _carIcon = nullptr;
        for (int i = 1; i <= 5; ++i) {
            if (panels[i].tagIcon) panels[i].tagIcon->visible(false);
            if (panels[i].tagText) panels[i].tagText->visible(false);
        }
        return;
    }
    const int t = std::clamp(TARGET, 0, 4);
    if (t == 0) return;
    _targetTrophy = t;
    // The record row has a timer instead of a car, so nothing turns while it is selected.
    if (t == 4) _carIcon = nullptr;
    for (int i = 1; i <= 5; ++i) {
        Panel& row = panels[i];
        if (row.tagBack) row.tagBack->visible(true);
        if (row.tagIcon) row.tagIcon->visible(true);
        // The note row and a record row without a time carry target 0, while t is at least 1, so
        // they never match.
        const bool selected = row.trophyTarget == t;
        if (row.tagText) row.tagText->visible(selected);
        if (row.tagBack) row.tagBack->alpha(selected ? 1 : 0.5);
        if (row.tagIcon) row.tagIcon->alpha(selected ? 1 : 0.5);
        if (selected && i <= 3 && _icons[i - 1]) _carIcon = _icons[i - 1].get();
    }
}

// Steps only the selected row's car, once per call.
bool LayerGameStart::prepare() {
    if (_carIcon && !_destroyed) _carIcon->step();
    return GPULayer::prepare();
}

void LayerGameStart::draw() {
    if (!bindStreams()) return;
    drawChannel(0, _atlas0, GPUManager::PROG_ALPHA);
    drawChannel(1, _atlasFont, GPUManager::PROG_FONT_DF);
    if (_atlas1 && _childrenCount[2] > 0) {
        // Register 8 names the matrix rows; a sprite's variable v picks the matrix at 5 + v.
        _gpuContext->setProgramConstantsFromVector(platform::ProgramType::VERTEX, 8, _data);
        const std::array<float, 64> tints = tintConstants(_track ? _track->car : nullptr);
        // They land in registers 9 to 24. With _data holding 5 to 8, an icon whose variable is 8
        // reads registers 13 to 16, the second tint.
        _gpuContext->setProgramConstantsFromVector(platform::ProgramType::VERTEX, 9, tints);
        drawChannel(2, _atlas1, GPUManager::PROG_COLOR_LIST);
    }
}

bool LayerGameStart::onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH,
                             int TOUCH_ID) {
    if (!PRIMARY_TOUCH || _destroyed) return false;
    if (PHASE == "mouseDown" && panels.size() == 6)
        for (int i = 1; i <= 5; ++i) {
            const Panel& row = panels[i];
            // The back is tested in its row's coordinates, so the row's position is subtracted
            // first. The event still goes on to the base class afterwards.
            if (row.back && row.back->hitTest(X - row.panel->x(), Y - row.panel->y()))
                selectTrophyTarget(row.trophyTarget);
        }
    return GPULayer::onTouch(PHASE, X, Y, DELTA, PRIMARY_TOUCH, TOUCH_ID);
}

// Counts in seconds, unlike animateIn. The last row runs from 0.5 to 0.8 and the shade from 0.6 to
// 0.9, so CALLBACK at 0.91 comes after them.
void LayerGameStart::animateOut(double DELAY, std::function<void()> CALLBACK) {
    // The car icons are not part of the sliding groups and would stay behind, so the tags are
    // hidden at once.
    selectTrophyTarget(-1);
    touchable = false;
    auto* tw = sprite_tweens::tweens();
    if (!tw) return;
    const double s = Engine::SCALE;
    std::weak_ptr<const void> alive = _alive;
    for (GPUSprite* button : {static_cast<GPUSprite*>(btnMenu), static_cast<GPUSprite*>(btnPlay)})
        tw->to(button, 0.2, {{sprite_tweens::scale(button), 0}},
               {.delay = DELAY, .ease = &Ease::quadIn, .alive = alive});
    // A row is 440 wide at scale 1, so at -450 its right edge is 10 pixels beyond the left side.
    const double away = roundHalfUp(-450 * s);
    for (int i = 0; i < 6; ++i) {
        GPUSpriteGroup* group = panels[i].panel;
        platform::tween::TweenOptions options{
            .delay = DELAY + 0.1 * i, .ease = &Ease::quadIn, .alive = alive};
        if (i == 0) options.onStart = [] { overlay::play("swoosh_1"); };
        tw->to(group, 0.3, {{sprite_tweens::x(group), away}}, options);
    }
    tw->to(shade, 0.3, {{sprite_tweens::alpha(shade), 0}}, {.delay = DELAY + 0.6, .alive = alive});
    // Cancels an entry call still waiting, which would turn touch back on and show the tags during
    // the exit.
    tw->kill(_delayTween);
    _delayTween = tw->delayedCall(
        DELAY + 0.91,
        [alive, CALLBACK = std::move(CALLBACK)] {
            if (!alive.expired() && CALLBACK) CALLBACK();
        },
        false, this);
}

void LayerGameStart::onPlay() {
    animateOut(0, [this] { signalPlay.dispatch(_targetTrophy); });
}

void LayerGameStart::onMenu() {
    animateOut(0, [this] { signalMenu.dispatch(); });
}

void LayerGameStart::destroy() {
    if (_destroyed) return;
    // Goes first, so a pending delayed call finds the token expired and leaves the members alone.
    _alive.reset();
    signalMenu.removeAll();
    signalPlay.removeAll();
    sprite_tweens::killTweensOf(shade);
    sprite_tweens::killTweensOf(btnPlay);
    sprite_tweens::killTweensOf(btnMenu);
    _carIcon = nullptr;
    // Tweens are stopped before their target groups are disposed below, so none goes on moving a
    // disposed group.
    for (Panel& row : panels) {
        sprite_tweens::killTweensOf(row.panel);
        if (row.tagIcon) sprite_tweens::killTweensOf(row.tagIcon);
    }
    // The groups forget their sprites; the base class sends the sprites back to their pools.
    for (GPUSpriteGroup* part : _parts)
        part->dispose();
    _parts.clear();
    for (auto& icon : _icons)
        if (icon) icon->dispose();
    for (Panel& row : panels)
        if (row.panel) row.panel->dispose();
    // With panels empty, a late animateIn or selectTrophyTarget returns at once.
    panels.clear();
    shade = nullptr;
    btnPlay = nullptr;
    btnMenu = nullptr;
    GPULayer::destroy();
}
