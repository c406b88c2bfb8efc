/*
 * Builds, animates and tears down the result shown after a race: a word for the outcome, the
 * trophies, the time, buttons and, if something was unlocked, a panel for it. The constructor only
 * dims the screen and plays the sound; init2 then builds the panels, at once or after a picture
 * has loaded, and signalInited tells when they are ready. After that animateIn brings them in and
 * turns touch on. A button goes through animateOut, and its signal follows once the panels have
 * left. Callbacks that may come late watch _alive, which destroy resets.
 */
#include "pages/game/LayerGameEnd.h"

#include "Engine.h"
#include "core/GPUPanel9.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/TrackData.h"
#include "model/dataservice/FBLib.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "pages/game/OverlayKit.h"
#include "pages/game/SpriteTweens.h"
#include "platform/Platform.h"
#include "platform/files/AsyncFiles.h"
#include "translations/Translation.h"
#include "utils/Rounding.h"
#include "utils/Utils.h"

#include <algorithm>

using platform::tween::Ease;

namespace {

Model* model() {
    return Engine::instance ? Engine::instance->model : nullptr;
}

// A name as the unlock panels show it: lower case, on one line.
std::string oneLine(const std::string& NAME) {
    std::string out = Translation::sanitize(NAME, true);
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

} // namespace

// The new trophy count is capped at 3 and then raised to the count held before, if that is larger:
// 1 held and 4 reported gives 3, 2 held and 0 reported stays 2. Touch stays off until the entry
// animation has finished.
LayerGameEnd::LayerGameEnd(std::shared_ptr<GPUAtlas> ATLAS, std::shared_ptr<GPUAtlas> ATLAS_FONT_DF,
                           std::shared_ptr<GPUAtlas> ATLAS_EPIC,
                           std::shared_ptr<platform::GPUContext> CONTEXT, TrackData* TRACK,
                           TrackData* TRACK_NEXT, bool PACK_UNLOCKED, bool TRACK_UNLOCKED, int TIME,
                           int TIME_DIFF, int TROPHY_CURRENT, int TROPHY_NEW, int TROPHY_TARGET,
                           bool PERSONAL_RECORD)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_ALPHA, std::move(ATLAS_FONT_DF), GPUManager::PROG_FONT_DF),
      _atlasEpic(std::move(ATLAS_EPIC)), _track(TRACK), _trackNext(TRACK_NEXT), _time(TIME),
      _timeDiff(TIME_DIFF), _trophyCurrent(TROPHY_CURRENT),
      _trophyNew(std::max(TROPHY_CURRENT, std::min(3, TROPHY_NEW))), _trophyTarget(TROPHY_TARGET),
      _trackUnlocked(TRACK_UNLOCKED), _packUnlocked(PACK_UNLOCKED) {
    isUI = true;
    touchable = false;
    _gpuContext = std::move(CONTEXT);
    debug("END RACE", "time:", TIME, "diff:", TIME_DIFF, "trophies before:", TROPHY_CURRENT,
          "trophies:", TROPHY_NEW, "target:", TROPHY_TARGET, "record:", PERSONAL_RECORD,
          "track unlocked:", TRACK_UNLOCKED, "pack unlocked:", PACK_UNLOCKED);
    // The music is turned down here, and the delayed call at the end of animateIn brings it back.
    if (Engine::instance && Engine::instance->sounds) Engine::instance->sounds->musicFade(0.01, 1, 0);
    overlay::play(won() ? "win" : "fail");
    if (!_atlas0) return;
    shade = GPUSprite::getInstance(_atlas0->getTexture(std::string("shade")));
    shade->width(Engine::WIDTH);
    shade->height(Engine::HEIGHT);
    addChild(shade);
    if (auto* tw = sprite_tweens::tweens())
        tw->from(shade, 0.4, {{sprite_tweens::alpha(shade), 0}}, {.delay = 0.1, .alive = _alive});
}

// Inside a destructor the call reaches this class's own destroy, not an override in a subclass.
// The flag test skips it if the owner has already destroyed the layer.
LayerGameEnd::~LayerGameEnd() {
    if (!_destroyed) destroy();
}

// The returned word is also the name of the texture that buildRest looks up in _atlasEpic, so a
// new word needs a picture of the same name there.
const char* LayerGameEnd::wordFor(bool WON, int TROPHIES) {
    if (!WON) return "oops";
    return TROPHIES >= 3 ? "epic" : TROPHIES == 2 ? "nice" : "fine";
}

// Target 4 is the run against the personal best and has its own three messages. For the other
// targets a win is answered by the trophies now held: with 1 the second "again" message comes, and
// with 3 or more the "completed" one.
const std::string& LayerGameEnd::messageFor(bool WON, int TIME_DIFF, int TARGET, int TROPHIES) {
    if (TARGET == 4) {
        if (!WON) return Translation::GAME_END_LOSE;
        return TIME_DIFF == 0 ? Translation::GAME_END_EQUAL_PB : Translation::GAME_END_NEW_PB;
    }
    if (!WON) return Translation::GAME_TARGET_COMPLETE;
    switch (TROPHIES) {
    case 0:
        return Translation::GAME_END_AGAIN_1;
    case 1:
        return Translation::GAME_END_AGAIN_2;
    case 2:
        return Translation::GAME_END_AGAIN_3;
    default:
        return Translation::GAME_END_COMPLETED;
    }
}

// The size is the one the layout reckons with. It is given by the caller and not measured from the
// sprites, so a picture may stick out beyond it.
LayerGameEnd::Panel LayerGameEnd::makePanel(int WIDTH, int HEIGHT) {
    return Panel{WIDTH, HEIGHT, GPUSpriteGroup::getInstance()};
}

// The part's sprites go into the panel's group, but the part itself remains a separate object, so
// it is remembered here for destroy to dispose of. A null part is skipped, which lets callers pass
// on a text that could not be made.
void LayerGameEnd::keep(Panel& PANEL, GPUSpriteGroup* PART) {
    if (!PART) return;
    PANEL.panel->mergeGroup(PART);
    _parts.push_back(PART);
}

// _building blocks a second call while the unlock picture is still loading, and _built blocks it
// afterwards. A pack unlock takes precedence: the track panel is made only when no pack was
// unlocked. Each path ends in buildRest, directly or through loadUnlock.
void LayerGameEnd::init2() {
    if (_building || _built || _destroyed || !_atlas0) return;
    _building = true;
    if (!_packUnlocked) {
        if (_trackUnlocked && _trackNext) {
            makeTrackPanel();
            // Takes 70 scaled units off the height in which top and animateIn centre the panels,
            // so the stack sits 35 units higher.
            _mttOffset = 70 * Engine::SCALE;
        }
        buildRest();
        return;
    }
    Model* m = model();
    // The following pack is found by its id, one above the current one. If the model has no such
    // pack, there is no picture to load and the result is built without an unlock panel.
    const int next = _track && _track->pack ? _track->pack->id + 1 : -1;
    if (!m || !m->getPack(next)) {
        buildRest();
        return;
    }
    loadUnlock(next);
}

void LayerGameEnd::loadUnlock(int PACK_ID) {
    platform::Platform* host = platform::Platform::instance();
    const std::filesystem::path file =
        host ? host->folders().application /
                   (Engine::ASSETS_ROOT + "packs/" + std::to_string(PACK_ID) + "_unlock.png")
             : std::filesystem::path();
    _unlockAtlas = std::make_shared<GPUAtlas>("unlock", nullptr, file, false, false);
    // The callbacks below hold a raw this, so each of them first checks this weak pointer, which
    // expires as soon as destroy resets _alive.
    std::weak_ptr<int> alive = _alive;
    // Without the picture the result is built as when no pack follows, so the buttons still come.
    auto withoutPicture = [this, alive](const std::string& WHY) {
        if (alive.expired() || _built) return;
        debug("LayerGameEnd: no unlock picture (" + WHY + "); the result goes on without it");
        // The atlas may be reporting right now: it goes on a later turn.
        if (auto dead = std::move(_unlockAtlas)) platform::AsyncFiles::later([dead] { dead->dispose(); });
        buildRest();
    };
    _unlockAtlas->signalFailed.addOnce([withoutPicture](const std::string& WHY) { withoutPicture(WHY); });
    _unlockAtlas->signalLoaded.addOnce([this, alive, withoutPicture](bool) {
        if (alive.expired()) return;
        if (!_gpuContext) {
            withoutPicture("no GPU context to upload it to");
            return;
        }
        _unlockAtlas->uploadTexture(*_gpuContext, [this, alive, withoutPicture](bool) {
            if (alive.expired() || _built) return;
            // The callback's own argument is ignored; the atlas is asked directly whether it has a
            // texture to draw.
            if (!_unlockAtlas->uploaded() || !_unlockAtlas->texture) {
                withoutPicture("the upload failed");
                return;
            }
            // The unlock panel has to exist before buildRest runs, because buildRest sets its
            // starting place above the screen.
            makePackPanel();
            buildRest();
        });
    });
    _unlockAtlas->load();
}

// The panel's height follows from its texts. At scale 1, with a title 24 high and a name 30 high,
// the name starts at 10 + 24 = 34 and the panel is 24 + 30 + 20 = 74 high. The background is kept
// first, so that the panel can be sized once both texts are measured.
void LayerGameEnd::makeTrackPanel() {
    const double s = Engine::SCALE;
    const int P = static_cast<int>(440 * s);
    GPUText* title = overlay::text(P - 20 * s, 40 * s, Translation::GAME_END_TRACK_UNLOCKED, GPUText::SIZE_20,
                                   "center", "top", true, GPUText::BLUE, 10 * s, 10 * s, 1);
    const double first = title ? title->textHeight : 0;
    GPUText* name = overlay::text(P - 20 * s, 60 * s, oneLine(_trackNext->name()), GPUText::SIZE_26, "center",
                                  "top", true, GPUText::GREEN, 10 * s, 10 * s + first, 1);
    const double second = name ? name->textHeight : 0;
    panelUnlock = makePanel(P, static_cast<int>(first + second + 20 * s));
    keep(*panelUnlock,
         GPUPanel9::getInstance(_atlas0->getTexture(std::string("panelD")), P, panelUnlock->height));
    keep(*panelUnlock, title);
    keep(*panelUnlock, name);
    addGroup(*panelUnlock->panel, -1);
}

void LayerGameEnd::makePackPanel() {
    const double s = Engine::SCALE;
    panelUnlock = makePanel(static_cast<int>(436 * s), static_cast<int>(236 * s));
    GPUSprite* picture = GPUSprite::getInstance(_unlockAtlas->getTexture());
    picture->x(-10 * s);
    picture->y(-10 * s);
    // Channel 2 is the one draw pairs with _unlockAtlas; in another channel the picture would be
    // drawn from the wrong atlas.
    picture->channel = 2;
    panelUnlock->panel->addSprite(picture);
    Model* m = model();
    if (PackData* next = m && _track && _track->pack ? m->getPackNext(_track->pack->id) : nullptr) {
        std::string line = Translation::GAME_END_PACK_UNLOCKED;
        const std::string name = oneLine(next->name());
        // Puts the pack's name in place of each '#'. The search goes on behind the inserted name,
        // since a '#' inside the name would otherwise be replaced again without end: with the name
        // "c#", found at 0, it continues at 2.
        for (std::size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + name.size()))
            line.replace(at, 1, name);
        keep(*panelUnlock, overlay::text(416 * s, 196 * s, line, GPUText::SIZE_26, "center", "bottom", true,
                                         GPUText::WHITE, 10 * s, 20 * s));
    }
    addGroup(*panelUnlock->panel, -1);
}

// Builds everything except the unlock panel, and does so once, however many of the loading
// callbacks arrive. The order matters: the panels need their sizes before top can be used, and
// btnNext must be placed before the share button and its label, which are laid out around it.
void LayerGameEnd::buildRest() {
    if (_built) return;
    _built = true;
    const double s = Engine::SCALE;
    const double W = Engine::WIDTH, H = Engine::HEIGHT;
    const int P = static_cast<int>(440 * s);
    auto tex = [this](const char* NAME) { return _atlas0->getTexture(std::string(NAME)); };
    std::weak_ptr<const void> alive = _alive;

    panelWin = makePanel(P, static_cast<int>(110 * s));
    if (_atlasEpic) {
        GPUSprite* word =
            GPUSprite::getInstance(_atlasEpic->getTexture(std::string(wordFor(won(), _trophyNew))));
        word->x(-4 * s);
        word->y(-4 * s);
        // Channel 4 is drawn last and from _atlasEpic, so the word covers the other panels.
        word->channel = 4;
        panelWin.panel->addSprite(word);
    }
    addGroup(*panelWin.panel, -1);

    panelTrophy = makePanel(P, static_cast<int>(210 * s));
    keep(panelTrophy, GPUPanel9::getInstance(tex("panelS"), P, panelTrophy.height));
    const int c = static_cast<int>(22 * s);
    double cupsBottom = 20 * s;
    auto placeCup = [&](const char* NAME, int I) {
        GPUSprite* cup = GPUSprite::getInstance(tex(NAME));
        // The pivot lies low in the cup, so a cup that pops in grows from near its foot. Scale and
        // pivot are set before left and top, which depend on them.
        cup->pivotX(0.5);
        cup->pivotY(0.8);
        cup->scale(0.8);
        const double w = cup->frame().width;
        // Centres three cups with a gap of c between them. At scale 1, with cups 100 wide, the
        // first starts at (440 - 44 - 300) / 2 = 48, the next at 170 and 292, and the last ends at
        // 392, leaving 48 on the right too.
        cup->left((P - 2 * c - 3 * w) / 2 + I * (c + w));
        cup->top(20 * s);
        panelTrophy.panel->addSprite(cup);
        return cup;
    };
    // The empty cups are placed whatever the result, and their lower edge decides where the
    // message below them begins. The full ones are then laid over them at the same places.
    for (int i = 0; i < 3; ++i)
        cupsBottom = placeCup("cupBigEmpty", i)->bottom();
    if (won())
        for (int i = 0; i < _trophyNew; ++i) {
            GPUSprite* cup = placeCup("cupBig", i);
            cups.push_back(cup);
            // Cups held before stand there from the start. With 1 held and 3 now, cup 1 pops in
            // after 2.5 seconds and cup 2 after 3. The cup is placed at its final scale first and
            // shrunk to 0 only then, so that it grows into the right spot.
            if (i < _trophyCurrent) continue;
            // A newly won cup pops in on its own time, counted from now.
            cup->scale(0);
            if (auto* tw = sprite_tweens::tweens())
                tw->to(cup, 0.4, {{sprite_tweens::scale(cup), 0.8}},
                       {.delay = 2.5 + (i - _trophyCurrent) * 0.5,
                        .ease = &Ease::backOut,
                        .onStart = [i] { overlay::play("cup" + std::to_string(i + 1)); },
                        .alive = alive});
        }
    const double b = cupsBottom;
    // The text box takes what is left of the panel's 210 units below the cups, less a margin of 10
    // above and 10 below.
    keep(panelTrophy, overlay::text(P - 20 * s, 210 * s - b - 20 * s,
                                    messageFor(won(), _timeDiff, _trophyTarget, _trophyNew), GPUText::SIZE_20,
                                    "center", "center", true, GPUText::BLUE, 10 * s, b + 10 * s));
    addGroup(*panelTrophy.panel, -1);

    panelTime = makePanel(P, static_cast<int>(80 * s));
    keep(panelTime, GPUPanel9::getInstance(tex("panelS"), P, panelTime.height));
    keep(panelTime, overlay::text(P, 70 * s, Utils::toTime(_time, true, true), GPUText::SIZE_26, "center",
                                  "top", false, GPUText::BLUE, 0, 8 * s));
    keep(panelTime,
         overlay::text(P, 70 * s, (_timeDiff > 0 ? "+" : "") + Utils::toTime(_timeDiff, true, true),
                       GPUText::SIZE_20, "center", "bottom", false, won() ? GPUText::GREEN : GPUText::RED, 0,
                       0));
    addGroup(*panelTime.panel, -1);

    // Off screen until the entry moves them in.
    const double right = W + 10 * s;
    panelTrophy.panel->x(right);
    panelTime.panel->x(right);
    panelWin.panel->x(roundHalfUp((W - panelWin.width) / 2));
    panelWin.panel->y(-panelWin.height - 10 * s);
    if (panelUnlock) {
        panelUnlock->panel->x(roundHalfUp((W - panelUnlock->width) / 2));
        panelUnlock->panel->y(-panelUnlock->height - 10 * s);
    }
    // top reads the heights of the trophy and time panels, so it can be called only after both
    // have been made.
    panelTrophy.panel->y(top());
    panelTime.panel->y(top() + panelTrophy.height + static_cast<int>(10 * s));

    // The buttons do not dispatch their signals directly: animateOut does it when the panels are
    // gone, and only if the layer is still alive.
    btnMenu = GPUSprite::make<GPUSpriteButton>(tex("btnMenu"),
                                               [this] { animateOut(0, [this] { signalMenu.dispatch(); }); });
    btnMenu->left(10 * s);
    btnMenu->bottom(H - 10 * s);
    addChild(btnMenu);
    // A restart asks for the next target after the trophies now held: with 2 it is 3, and with 3
    // it is 4, the personal best.
    btnRestart = GPUSprite::make<GPUSpriteButton>(
        tex("btnRestart"), [this] { animateOut(0, [this] { signalPlay.dispatch(_trophyNew + 1); }); });
    btnRestart->right(W - 10 * s);
    btnRestart->top(10 * s);
    addChild(btnRestart);
    btnNext = GPUSprite::make<GPUSpriteButton>(tex("btnForwardBig"),
                                               [this] { animateOut(0, [this] { signalNext.dispatch(); }); });
    btnNext->right(W - 6 * s);
    btnNext->bottom(H - 6 * s);
    // Going on needs a win now or a trophy from before, and a next track that is unlocked itself
    // and does not belong to a locked pack.
    btnNext->visible((won() || _trophyCurrent > 0) && _trackNext && !_trackNext->locked &&
                     !(_trackNext->pack && _trackNext->pack->locked));
    addChild(btnNext);

    if (won()) {
        Model* m = model();
        // Sharing is offered after a win, where the platform supports it. The button is made even
        // without a connection but stays hidden then; pressing it hides it as well, and
        // positionShare takes the label away with it.
        if (m && m->facebook && m->facebook->isSupported()) {
            btnFB = GPUSprite::make<GPUSpriteButton>(tex("btnShareFB"), [this] {
                btnFB->visible(false);
                positionShare();
                signalFB.dispatch();
            });
            btnFB->visible(m->slLibrary && m->slLibrary->isInternet());
            addChild(btnFB);
        }
        txtShare = overlay::text(btnNext->width(), btnNext->height(), Translation::GAME_END_SHARE,
                                 GPUText::SIZE_13, "center", "bottom", false, GPUText::WHITE, 0, 0);
        if (txtShare) addGroup(*txtShare, 1);
        positionShare();
    }
    // The signal comes last, when _built is set and all parts are in place, so a listener may call
    // animateIn straight away.
    _building = false;
    signalInited.dispatch();
}

// Stacks the share button and its label above btnNext, or above the screen's lower edge when
// btnNext is hidden: at scale 1 and a height of 640 the button's bottom is then at 624. The label
// is shown only together with the button, so this has to run again whenever the button's
// visibility changes.
void LayerGameEnd::positionShare() {
    if (!btnNext) return;
    const double s = Engine::SCALE;
    double y = (btnNext->visible() ? btnNext->top() : Engine::HEIGHT) - 16 * s;
    bool show = false;
    if (btnFB && btnFB->visible()) {
        btnFB->x(roundHalfUp((btnNext->left() + btnNext->right()) / 2));
        btnFB->bottom(y);
        y = btnFB->top() + 6 * s;
        show = true;
    }
    if (!txtShare) return;
    txtShare->visible(show);
    if (!show) return;
    txtShare->x(btnNext->left() + 8 * s);
    // The label's box is as high as btnNext and its text sits at the bottom. With the 6 units
    // added to y above, the box ends 12 - 6 = 6 units over the share button.
    txtShare->y(roundHalfUp(y - btnNext->height() - 12 * s));
}

// Gives the y at which the trophy and time panels are centred as a pair. At scale 1 and a height
// of 640 that is (640 - 300) / 2 = 170; with the offset of 70 for a track panel it is 135.
double LayerGameEnd::top() const {
    const double g = static_cast<int>(10 * Engine::SCALE);
    const double E = Engine::HEIGHT - _mttOffset;
    return roundHalfUp((E - (panelTrophy.height + g + panelTime.height)) / 2);
}

// Called on each update of a panel falling from above. Once its lower edge and the gap pass top,
// the trophy panel is set right under it and the time panel under that, so they seem to be shoved
// down. At scale 1 a win panel 110 high at y 100 puts them at 220 and 440. HIT belongs to the
// falling panel and lets the sound play once.
void LayerGameEnd::push(const Panel& PANEL, bool& HIT) {
    const double g = static_cast<int>(10 * Engine::SCALE);
    const double bottom = PANEL.panel->y() + PANEL.height + g;
    if (bottom <= top()) return;
    panelTrophy.panel->y(roundHalfUp(bottom));
    panelTime.panel->y(roundHalfUp(panelTrophy.panel->y() + panelTrophy.height + g));
    if (!HIT) {
        HIT = true;
        overlay::play("boom");
    }
}

// Needs the panels of buildRest, so before that it does nothing. All times count from DELAY: the
// trophy and time panels slide in from the right, then the win panel drops on them, and an unlock
// panel takes its place later.
void LayerGameEnd::animateIn(double DELAY) {
    auto* tw = sprite_tweens::tweens();
    if (!tw || !_built || _destroyed) return;
    const double s = Engine::SCALE, W = Engine::WIDTH, D = DELAY;
    const double g = static_cast<int>(10 * s);
    const double E = Engine::HEIGHT - _mttOffset;
    const double T = top();
    const double Ht = panelTrophy.height, Hm = panelTime.height, Hw = panelWin.height;
    std::weak_ptr<const void> alive = _alive;
    auto centred = [W](const Panel& PANEL) { return roundHalfUp((W - PANEL.width) / 2); };
    auto swoosh = [] { overlay::play("swoosh_2"); };

    tw->to(panelTrophy.panel, 0.4, {{sprite_tweens::x(panelTrophy.panel), centred(panelTrophy)}},
           {.delay = D + 0.4, .ease = &Ease::backOut, .onStart = swoosh, .alive = alive});
    tw->to(panelTime.panel, 0.4, {{sprite_tweens::x(panelTime.panel), centred(panelTime)}},
           {.delay = D + 0.5, .ease = &Ease::backOut, .onStart = swoosh, .alive = alive});
    // Aims at the top of a centred stack of three. At scale 1 and a height of 640 that is (640 -
    // 420) / 2 = 110, and push carries the other two panels along to make room.
    tw->to(panelWin.panel, 0.4, {{sprite_tweens::y(panelWin.panel), (E - (Ht + g + Hm + g + Hw)) / 2}},
           {.delay = D + 1.2,
            .ease = &Ease::backOut,
            .onUpdate = [this] { push(panelWin, _winHit); },
            .alive = alive});
    if (panelUnlock) {
        const double Hu = panelUnlock->height;
        // The win panel leaves upwards while the other two return to the places top gives them,
        // half a second before the unlock panel starts to fall and pushes them down again.
        // Overwriting is off because this panel already has a tween for the same property waiting
        // at D + 1.2.
        tw->to(
            panelWin.panel, 0.4, {{sprite_tweens::y(panelWin.panel), -Hw - 10 * s}},
            {.delay = D + 3, .ease = &Ease::quadIn, .overwrite = false, .onStart = swoosh, .alive = alive});
        tw->to(panelTrophy.panel, 0.4, {{sprite_tweens::y(panelTrophy.panel), T}},
               {.delay = D + 3, .ease = &Ease::quadIn, .overwrite = false, .alive = alive});
        tw->to(panelTime.panel, 0.4, {{sprite_tweens::y(panelTime.panel), T + Ht + g}},
               {.delay = D + 3, .ease = &Ease::quadIn, .overwrite = false, .alive = alive});
        tw->to(panelUnlock->panel, 0.5,
               {{sprite_tweens::y(panelUnlock->panel), (E - (Hu + g + Ht + g + Hm)) / 2}},
               {.delay = D + 3.5,
                .ease = &Ease::backOut,
                .onUpdate = [this] { push(*panelUnlock, _unlockHit); },
                .alive = alive});
    }
    // The buttons wait for the unlock panel, and touch waits for the share button. With D at 0 and
    // both present, btnNext grows at 3 seconds, btnMenu at 3.1, btnRestart at 3.2 and btnFB at
    // 3.2, and touch comes on at 3.6.
    const double D1 = D + (panelUnlock ? 2 : 0);
    const double D2 = D1 + (btnFB ? 1.2 : 0);
    const std::pair<GPUSpriteButton*, double> grow[] = {{btnNext, 1}, {btnMenu, 1.1}, {btnRestart, 1.2}};
    for (const auto& [button, at] : grow)
        tw->from(button, 0.4, {{sprite_tweens::scale(button), 0}},
                 {.delay = D1 + at, .ease = &Ease::backOut, .alive = alive});
    if (btnFB)
        tw->from(btnFB, 0.4, {{sprite_tweens::scale(btnFB), 0}},
                 {.delay = D2, .ease = &Ease::backOut, .alive = alive});
    if (txtShare)
        tw->from(txtShare, 0.4, {{sprite_tweens::x(txtShare), W + 10 * s}},
                 {.delay = D2, .ease = &Ease::backOut, .alive = alive});

    // Runs at its time even after a destroy (the music comes back, the rating is asked); it reads the layer
    // only while the layer lives.
    const bool firstTrophies = won() && _trophyCurrent == 0 && _trophyNew > 0;
    tw->delayedCall(D2 + 0.4, [this, alive, firstTrophies] {
        if (!alive.expired()) touchable = true;
        if (Engine::instance && Engine::instance->sounds) Engine::instance->sounds->musicFade(1, 2, 1.5);
        if (firstTrophies)
            if (Model* m = model()) m->gameWon();
    });
}

// Touch goes off first, so that a second press cannot start another exit. The buttons shrink, the
// win and unlock panels leave upwards, and the trophy and time panels leave to the left.
void LayerGameEnd::animateOut(double DELAY, std::function<void()> CALLBACK) {
    touchable = false;
    auto* tw = sprite_tweens::tweens();
    if (!tw) return;
    const double s = Engine::SCALE, D = DELAY;
    // A panel's width and a margin beyond the left edge: -450 at scale 1.
    const double away = -static_cast<int>(440 * s) - 10 * s;
    std::weak_ptr<const void> alive = _alive;
    auto swoosh = [] { overlay::play("swoosh_2"); };
    for (GPUSprite* button : {static_cast<GPUSprite*>(btnMenu), static_cast<GPUSprite*>(btnNext),
                              static_cast<GPUSprite*>(btnRestart), static_cast<GPUSprite*>(btnFB)})
        if (button)
            tw->to(button, 0.2, {{sprite_tweens::scale(button), 0}},
                   {.delay = D, .ease = &Ease::quadIn, .alive = alive});
    if (txtShare)
        tw->to(txtShare, 0.4, {{sprite_tweens::x(txtShare), Engine::WIDTH + 10 * s}},
               {.delay = D, .ease = &Ease::backOut, .alive = alive});
    tw->to(panelWin.panel, 0.4, {{sprite_tweens::y(panelWin.panel), -panelWin.height - 10 * s}},
           {.delay = D + 0.4, .ease = &Ease::quadIn, .onStart = swoosh, .alive = alive});
    if (panelUnlock)
        tw->to(panelUnlock->panel, 0.4,
               {{sprite_tweens::y(panelUnlock->panel), -panelUnlock->height - 10 * s}},
               {.delay = D + 0.4, .ease = &Ease::quadIn, .alive = alive});
    tw->to(panelTrophy.panel, 0.6, {{sprite_tweens::x(panelTrophy.panel), away}},
           {.delay = D + 0.5, .ease = &Ease::backIn, .onStart = swoosh, .alive = alive});
    tw->to(panelTime.panel, 0.6, {{sprite_tweens::x(panelTime.panel), away}},
           {.delay = D + 0.7, .ease = &Ease::backIn, .alive = alive});
    if (shade) tw->to(shade, 0.6, {{sprite_tweens::alpha(shade), 0}}, {.delay = D + 0.7, .alive = alive});
    // Dropping an earlier delayed call leaves one callback pending, the latest. It is due at D +
    // 1.4, just after the last movement, which starts at D + 0.7 and takes 0.6 seconds.
    tw->kill(_delayTween);
    _delayTween = tw->delayedCall(
        D + 1.4,
        [alive, CALLBACK = std::move(CALLBACK)] {
            // The buttons' callbacks hold a raw this, so they must not run once the layer is
            // destroyed.
            if (!alive.expired() && CALLBACK) CALLBACK();
        },
        false, this);
}

void LayerGameEnd::draw() {
    if (!bindStreams()) return;
    // The next pack's text over its picture, the result word over everything.
    drawChannel(0, _atlas0, GPUManager::PROG_ALPHA);
    // Channel numbers tell which atlas and program a sprite belongs to, not its depth: channel 2
    // comes before channel 1 here.
    drawChannel(2, _unlockAtlas, GPUManager::PROG_ALPHA);
    drawChannel(1, _atlas1, GPUManager::PROG_FONT_DF);
    drawChannel(4, _atlasEpic, GPUManager::PROG_ALPHA);
}

// May run before buildRest has, so panels and buttons can still be null and are tested. Resetting
// _alive comes first and silences the pending loading callbacks; then the tweens are killed while
// their targets still exist, and only after that are the targets disposed of.
void LayerGameEnd::destroy() {
    if (_destroyed) return;
    _alive.reset();
    for (const void* target :
         {static_cast<const void*>(panelTrophy.panel), static_cast<const void*>(panelTime.panel),
          static_cast<const void*>(panelWin.panel), static_cast<const void*>(shade),
          static_cast<const void*>(btnMenu), static_cast<const void*>(btnNext),
          static_cast<const void*>(btnRestart), static_cast<const void*>(btnFB),
          static_cast<const void*>(txtShare)})
        if (target) sprite_tweens::killTweensOf(target);
    if (panelUnlock) sprite_tweens::killTweensOf(panelUnlock->panel);
    for (GPUSprite* cup : cups)
        sprite_tweens::killTweensOf(cup);
    cups.clear();
    // These are the texts and backgrounds that keep merged into the panels; disposing of a panel's
    // group is a separate step below.
    for (GPUSpriteGroup* part : _parts)
        part->dispose();
    _parts.clear();
    if (txtShare) txtShare->dispose();
    txtShare = nullptr;
    for (Panel* p : {&panelTrophy, &panelTime, &panelWin})
        if (p->panel) {
            // The emptied Panel leaves no pointer to the disposed group behind.
            p->panel->dispose();
            *p = Panel{};
        }
    if (panelUnlock && panelUnlock->panel) panelUnlock->panel->dispose();
    panelUnlock.reset();
    if (_unlockAtlas) _unlockAtlas->dispose();
    _unlockAtlas.reset();
    _atlasEpic.reset();
    signalInited.removeAll();
    signalMenu.removeAll();
    signalPlay.removeAll();
    signalNext.removeAll();
    signalFB.removeAll();
    shade = btnMenu = btnNext = btnRestart = btnFB = nullptr;
    GPULayer::destroy();
}
