/*
 * Runs one race from loading to result: it fetches the track, builds the simulation and the
 * layers, steps them each frame and swaps the overlays. Loading is a chain of callbacks, init(),
 * onTrackData(), onTextAtlas(), loadAtlases(), onAtlasesLoaded() and doInit(), and a failing link
 * opens another page instead. After that phase() moves between intro, game and end; chooseTarget()
 * starts a race, onLap() counts it out, raceEnd() stores the record and onRecordStored() shows the
 * result. The flags _paused, _finishing and _destroyed decide what input and steps may still do.
 * Callbacks that can arrive late hold a weak copy of _alive, which destroy() drops first.
 */
#include "pages/game/PageGame.h"

#include "Engine.h"
#include "core/GPUAtlas.h"
#include "core/GPUFont.h"
#include "core/GPULayer.h"
#include "core/GPUManager.h"
#include "debug.h"
#include "logic/CarAI.h"
#include "logic/HeadlessRace.h"
#include "logic/SimCar.h"
#include "logic/Simulation.h"
#include "logic/Tile.h"
#include "model/CarData.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/PerformanceCheck.h"
#include "model/RoadData.h"
#include "model/TrackData.h"
#include "model/dataservice/FBLib.h"
#include "model/dataservice/gamecenter/GameLib.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "pages/CachedTextAtlas.h"
#include "pages/PageFactory.h"
#include "pages/game/CarEffectsGame.h"
#include "platform/MainThreadQueue.h"
#include "platform/Platform.h"
#include "platform/tween/Tweens.h"
#include "sound/SoundItem.h"
#include "sound/SoundManager.h"
#include "translations/Translation.h"
#include "utils/DelayCall.h"
#include "utils/Rounding.h"

#include "pages/game/LayerCar.h"
#include "pages/game/LayerCarOpp.h"
#include "pages/game/LayerFlat.h"
#include "pages/game/LayerGameEnd.h"
#include "pages/game/LayerGameStart.h"
#include "pages/game/LayerGround.h"
#include "pages/game/LayerGround2.h"
#include "pages/game/LayerRoad.h"
#include "pages/game/LayerUI.h"
#include "pages/game/LayerUITime.h"
#include "pages/game/LayerWeather.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// This and the next helpers return null when the engine or the service is absent, so each use
// below tests the pointer and the page still runs in tools without them.
Model* model() {
    return Engine::instance ? Engine::instance->model : nullptr;
}

SLLib* library() {
    Model* m = model();
    return m ? m->slLibrary.get() : nullptr;
}

SoundManager* sounds() {
    return Engine::instance ? Engine::instance->sounds : nullptr;
}

PerformanceCheck* performance() {
    return Engine::instance ? Engine::instance->performance.get() : nullptr;
}

platform::tween::Tweens* tweens() {
    platform::Platform* host = platform::Platform::instance();
    return host ? &host->tweens() : nullptr;
}

// Simulation frames, 60 to the second, as whole milliseconds: 90 frames give 1500, 100 frames give
// 1666.67 and so 1667. Lap times, targets and the final time are compared in this unit.
int toMs(int FRAMES) {
    return roundToInt32(FRAMES * 1000.0 / 60);
}

} // namespace

PageGame::PageGame(TrackData* TRACK, bool SKIP_INTRO) : PageBase(ID), _track(TRACK), _skipIntro(SKIP_INTRO) {
    constructorData = TRACK;
    if (Model::FIRST_SESSION) trackEvent("First session", "Open");
    if (Model* m = model()) m->lastTrackPlayed = TRACK;
    _effects = std::make_unique<CarEffectsGame>();
    // The effects are reached through a global pointer while this page owns the object, so the
    // pointer must not outlive the page. destroy() clears it, unless another race page has put its
    // own in place by then.
    CarEffects::setInstance(_effects.get());
    if (SoundManager* manager = sounds()) {
        // The sound manager outlives the page, so its listener holds a weak reference and tests it
        // before touching any member.
        std::weak_ptr<int> alive = _alive;
        auto listener = manager->signalMuteChange.add([this, alive](int MODE) {
            if (!alive.expired()) onMuteChange(MODE);
        });
        // The manager is compared with the engine's current one before it is used: if the engine
        // has gone or holds another manager, the captured pointer may dangle and there is nothing
        // left to remove.
        _unlistenMute = [manager, listener] {
            if (Engine::instance && Engine::instance->sounds == manager)
                manager->signalMuteChange.remove(listener);
        };
    }
    // Read once: the atlas list and the layers must agree even when the in-race watch changes the level.
    _cloud = _track && _track->isCloud();
    _rain = _track && _track->isRain();
    // The ambience is set up here, before loading, and needs the weather quality setting as well
    // as a sound file on the track. _ambience remembers the item so that destroy() can tell its
    // own from a successor's.
    if (const auto file = _track && Engine::QUALITY_WEATHER ? _track->soundFile() : std::nullopt)
        if (SoundManager* manager = sounds()) {
            // Endless (loop count 0), so that a mute or a deactivation restarts it rather than losing it.
            _ambience = manager->setChannelItem(
                "trackLoop", std::make_shared<SoundItem>("trackLoop", nullptr, file->string(), 0, 0.15));
        }
}

PageGame::~PageGame() {
    // destroy() takes the layers off the stage and stops the engine sound, so it has to run even
    // when the owner just drops the page; the flag keeps it from running twice.
    if (!_destroyed) destroy();
}

int PageGame::trackId() const {
    return _track ? _track->id : -1;
}

// Wraps a callback so that it does nothing once the page is gone. The order of the test matters:
// _destroyed is a member and may be read only after the weak pointer has shown that the object
// still exists.
std::function<void()> PageGame::guarded(std::function<void()> CALL) {
    std::weak_ptr<int> alive = _alive;
    return [this, alive, CALL = std::move(CALL)] {
        if (!alive.expired() && !_destroyed) CALL();
    };
}

// ---- Loading

void PageGame::init(std::function<void()> ON_COMPLETE) {
    PageBase::init(std::move(ON_COMPLETE));
    if (SLLib* native = library()) native->showLoader(true);
    if (SoundManager* manager = sounds()) manager->setMusic(SoundManager::THEME);
    if (!_track) {
        debug("PageGame: Error in track data");
        openPage("main");
        return;
    }
    if (!_track->data) {
        // Track data is fetched on demand and may arrive later. Without a model the code falls
        // through to onTrackData(), which finds no data and opens the main page.
        if (Model* m = model()) {
            m->getTrackData(_track->id, guarded([this] { onTrackData(); }));
            return;
        }
    }
    onTrackData();
}

void PageGame::onTrackData() {
    if (!_track->data) {
        debug("PageGame: Error in track data");
        openPage("main");
        return;
    }
    // Fonts of an earlier page are dropped before this one loads; onAtlasesLoaded() registers the
    // new set once its textures are there.
    if (GPUManager::instance) GPUManager::instance->clearFonts();
    _textAtlas = std::make_unique<CachedTextAtlas>(CachedTextAtlas::KEY_GAME, CachedTextAtlas::gameWords());
    std::weak_ptr<int> alive = _alive;
    _textAtlas->obtain([this, alive](std::shared_ptr<GPUAtlas> ATLAS) {
        if (!alive.expired() && !_destroyed) onTextAtlas(std::move(ATLAS));
    });
}

void PageGame::onTextAtlas(std::shared_ptr<GPUAtlas> ATLAS) {
    _atlasFontGame = std::move(ATLAS);
    std::string error;
    // The simulation is made before any picture is loaded, so a broken layout is noticed early and
    // the page leaves for the main page with the reason logged.
    sim = Simulation::make(_track, &error);
    if (!sim) {
        debug("PageGame: Error in track layout: " + error);
        openPage("main");
        return;
    }
    sim->signalLap.add([this](SimCar* CAR) { onLap(CAR); });
    // The layers do not exist yet at this point, and the opponent's comes and goes with the
    // target, hence the null test inside each handler instead of one here.
    sim->car->signalAcceleration.add([this](bool VALUE) {
        if (layerCar) layerCar->acceleration(VALUE);
    });
    if (sim->carOpp)
        sim->carOpp->signalAcceleration.add([this](bool VALUE) {
            if (layerCarOpp) layerCarOpp->acceleration(VALUE);
        });
    loadAtlases();
}

void PageGame::loadAtlases() {
    GPUManager* manager = GPUManager::instance;
    if (!manager) {
        debug("PageGame: no resource manager; the race cannot load");
        return;
    }
    const std::string root = Engine::ASSETS_ROOT;
    // The list depends on the track: pack, road, car, background and weather are added only where
    // the track has them. The ids given here are the ones atlas() is asked for when the layers are
    // built.
    _atlases.clear();
    if (_atlasFontGame) _atlases.push_back(_atlasFontGame);
    _atlases.push_back(std::make_shared<GPUAtlas>("fontDF", nullptr, applicationFile(GPUFont::getFontImage()),
                                                  false, false));
    _atlases.push_back(std::make_shared<GPUAtlas>("gui", applicationFile(root + "gui/gui_atlas.xml"),
                                                  applicationFile(root + "gui/gui.png"), false, true));
    if (_track->atlasPack)
        _atlases.push_back(std::make_shared<GPUAtlas>("pack", _track->atlasPack->fileXml,
                                                      _track->atlasPack->fileImage, false, true));
    if (_track->road)
        _atlases.push_back(
            std::make_shared<GPUAtlas>("road", _track->road->fileXml, _track->road->fileImage, false, true));
    if (_track->car)
        _atlases.push_back(
            std::make_shared<GPUAtlas>("car", _track->car->fileXml, _track->car->fileImage, false, true));
    if (_track->fileBackground)
        _atlases.push_back(std::make_shared<GPUAtlas>("flat", nullptr, *_track->fileBackground, false, true));
    if (_cloud)
        _atlases.push_back(
            std::make_shared<GPUAtlas>("cloud", nullptr, applicationFile("cloud.png"), false, false));
    if (_rain)
        _atlases.push_back(
            std::make_shared<GPUAtlas>("rain", nullptr, applicationFile("rain.png"), false, true));
    // The manager gets the whole list first and then loads it. The callback ignores the overall
    // result, because one failed scenery picture must not stop the race; atlasesUsable() judges by
    // id.
    manager->setAtlases(_atlases);
    std::weak_ptr<int> alive = _alive;
    manager->loadAtlases([this, alive](bool) {
        if (alive.expired() || _destroyed) return;
        // The ground picture and the weather are scenery: the race runs without them. Without the others
        // there is no race to show, and the grid it came from opens again.
        TrackData* track = _track;
        if (!atlasesUsable({"flat", "cloud", "rain"}, [track] {
                return PageFactory::make("tracks", track && track->pack ? track->pack->id : 0, false);
            }))
            return;
        // What failed is no longer in the manager: the list holds what the layers will find.
        std::erase_if(_atlases, [](const std::shared_ptr<GPUAtlas>& ATLAS) { return !ATLAS->loaded(); });
        onAtlasesLoaded();
    });
}

std::shared_ptr<GPUAtlas> PageGame::atlas(const std::string& ATLAS_ID) const {
    return GPUManager::instance ? GPUManager::instance->getAtlas(ATLAS_ID) : nullptr;
}

void PageGame::onAtlasesLoaded() {
    // The manager uploads what it loads; a text atlas drawn in memory counts as loaded from the start and
    // would reach the result overlay's own channel without a texture.
    if (stage && stage->gpuContext)
        for (const auto& item : _atlases)
            if (item->loaded() && !item->uploaded()) item->uploadTexture(*stage->gpuContext);
    if (GPUManager* manager = GPUManager::instance) {
        if (_atlasFontGame) CachedTextAtlas::registerFonts(*_atlasFontGame);
        // The distance-field font serves the overlays and the HUD; the digit fonts below are cut
        // from the gui atlas for the clock. Both must be registered before buildHud() and
        // openIntro() lay out text.
        if (auto fontDF = atlas("fontDF"))
            manager->addFont(
                std::make_shared<GPUFont>("fontDF", GPUFont::fontDF, fontDF->getTexture(), Engine::SCALE));
        if (auto gui = atlas("gui")) {
            const std::pair<const char*, const char*> fonts[] = {{"font20BlueTime", "font_20_blue"},
                                                                 {"font20RedTime", "font_20_red"},
                                                                 {"font20WhiteTime", "font_20_white"}};
            for (const auto& [fontId, texture] : fonts)
                manager->addFont(std::make_shared<GPUFont>(fontId, GPUFont::font20, gui->getTexture(texture),
                                                           Engine::SCALE));
        }
    }
    // The last link of the chain. It runs after the pack's tracks are updated, or at once when
    // there is no model or no pack, and _initReady tells doInit() that the atlases and fonts are
    // in place.
    auto ready = guarded([this] {
        _initReady = true;
        doInit();
    });
    if (Model* m = model(); m && _track->pack)
        m->updateTracksData(_track->pack->id, ready);
    else
        ready();
}

// ---- Layers and the first phase

void PageGame::doInit() {
    // Refuses to run before loading is done and refuses a second run, so the layers are built and
    // added to the stage once.
    if (!_initReady || _ready || _destroyed) return;
    _ready = true;
    buildWorld();
    buildHud();
    if (stage) {
        // The order is the drawing order from back to front: ground and road, then the car, then
        // objects and weather over it. Entries the quality setting or the track left out are null
        // and skipped. The opponent's car is slotted in later by chooseTarget().
        const std::shared_ptr<GPULayer> order[] = {layerFlat, layerGround, layerRoad,  layerGround2,
                                                   layerCar,  layerObject, layerCloud, layerRain};
        for (const auto& layer : order)
            if (layer) stage->addLayer(layer);
    }
    if (Simulation::USE_FAST_SIM) {
        // The developer tuner: its target at once, and a press half a second later starts its races.
        chooseTarget(Simulation::TROPHY_TARGET);
        _tunerTouch = std::make_unique<DelayCall>(0.5, guarded([this] { onTouch("mouseDown", 10, 10, 0); }));
    } else if (_skipIntro) {
        // The call is registered with this page as its target, which lets destroy() kill it
        // together with the result overlay's delayed call.
        if (auto* t = tweens())
            _skipIntroCall = t->delayedCall(
                1, guarded([this] { chooseTarget(_track->getNextTrophyCount()); }), true, this);
    } else {
        // openIntro() resets the simulation, so the car's position is read after it; setting the
        // camera straight onto the car spares a slide from its old point.
        openIntro(0.3);
        sim->cameraPos->x = sim->car->position->x;
        sim->cameraPos->y = sim->car->position->y;
    }
    if (SLLib* native = library()) native->showLoader(false);
    signalComplete.dispatch();
}

// Builds the world in one of two forms. With animations on, ground and road are separate layers
// that step() advances each frame; with them off, a single LayerGround2 takes the pack, background
// and road pictures together, and layerGround and layerRoad stay null.
void PageGame::buildWorld() {
    nlohmann::json& race = sim->raceData();
    if (_track->fileBackground) layerFlat = std::make_shared<LayerFlat>(race, atlas("flat"));
    if (Engine::QUALITY_ANIMATIONS) {
        layerGround = std::make_shared<LayerGround>(_track, race, 0, atlas("pack"), true);
        layerRoad = std::make_shared<LayerRoad>(_track, race, atlas("road"));
    } else {
        layerGround2 =
            std::make_shared<LayerGround2>(_track, race, 0, atlas("pack"), atlas("flat"), atlas("road"));
    }
    layerObject = std::make_shared<LayerGround>(_track, race, 2, atlas("pack"), Engine::QUALITY_ANIMATIONS);
    if (_cloud) layerCloud = std::make_shared<LayerCloud>(atlas("cloud"));
    if (_rain) layerRain = std::make_shared<LayerRain>(atlas("rain"));
    layerCar = std::make_shared<LayerCar>(*_track->car, atlas("car"));
    // Touches reach the race through the car layer, which lies below the HUD, so a press on a HUD
    // button does not also accelerate the car.
    layerCar->signalTouch.add(
        [this](const std::string& PHASE, double X, double Y, int DELTA) { onTouch(PHASE, X, Y, DELTA); });
}

void PageGame::buildHud() {
    layerUITime = std::make_shared<LayerUITime>(atlas("gui"));
    layerUI = std::make_shared<LayerUI>(_track, atlas("gui"), layerUITime, atlas("fontDF"));
    // Menu and restart are ignored while _finishing is set. chooseTarget() would clear that flag
    // and start a new race, and the result of the old one would then come up over it when its
    // record is stored.
    layerUI->signalMenu.add([this] {
        if (!_finishing) quit();
    });
    layerUI->signalRestart.add([this] {
        if (!_finishing) chooseTarget(_targetCups);
    });
    layerUI->signalPause.add([this] { pause(); });
}

// The overlay has to exist before phase() is called, since phase() is what puts it on the stage.
// reset() comes after it and so sees the intro as the current phase: a resume in there does not
// start the engine sound.
void PageGame::openIntro(double DELAY) {
    layerGameStart = std::make_shared<LayerGameStart>(_track, atlas("gui"), atlas("car"), atlas("fontDF"));
    layerGameStart->signalMenu.add([this] { openTracks(); });
    layerGameStart->signalPlay.add([this](int TARGET) { chooseTarget(TARGET); });
    phase(PHASE_INTRO);
    layerGameStart->animateIn(DELAY);
    reset();
}

// ---- Phases

void PageGame::removeLayer(const std::shared_ptr<GPULayer>& LAYER) {
    if (LAYER && stage) stage->removeLayer(LAYER);
}

// Takes the layer off the stage, destroys it and leaves the member null, which is what the null
// tests throughout the class rely on. A null layer is accepted, so callers need not know which
// layers this track has.
template <typename Layer> void PageGame::destroyLayer(std::shared_ptr<Layer>& LAYER) {
    if (!LAYER) return;
    removeLayer(LAYER);
    LAYER->destroy();
    // An overlay is dropped from inside its own signal: its memory goes on a later turn.
    platform::MainThreadQueue::instance().post([held = std::move(LAYER)] {});
    LAYER.reset();
}

// Switches what lies over the world. The overlays are destroyed when their phase ends, while the
// HUD and the clock are just taken off the stage and kept, so reset() can write to them in the
// intro too. An overlay to be shown must be made by the caller beforehand. An unknown name leaves
// the phase as it was.
void PageGame::phase(const std::string& PHASE) {
    if (PHASE == PHASE_GAME) {
        watchStop();
        engineStart();
        destroyLayer(layerGameStart);
        destroyLayer(layerGameEnd);
        if (stage) {
            // The HUD goes on the stage after the world, and the clock after the HUD, because the
            // clock's digits lie over the HUD's time panel.
            stage->addLayer(layerUI);
            stage->addLayer(layerUITime);
        }
        if (!Simulation::USE_FAST_SIM) layerUI->showTutorial(_track->getTutorialId());
    } else if (PHASE == PHASE_INTRO) {
        watchStop();
        engineStop(false);
        removeLayer(layerUITime);
        removeLayer(layerUI);
        destroyLayer(layerGameEnd);
        if (stage && layerGameStart) stage->addLayer(layerGameStart);
    } else if (PHASE == PHASE_END) {
        watchStop();
        engineStop(true);
        removeLayer(layerUITime);
        removeLayer(layerUI);
        destroyLayer(layerGameStart);
        if (stage && layerGameEnd) stage->addLayer(layerGameEnd);
    } else {
        debug("PageGame: no phase " + PHASE);
        return;
    }
    _phase = PHASE;
}

// Sets up a race against TARGET and starts it; also the way a restart runs, with the same target.
// On a track without lapTimes the target is held to 1 to 3, otherwise to 1 to 4, so 4 becomes 3 on
// the former and 0 becomes 1 on both. Later code indexes by _targetCups - 1 and depends on this
// range.
void PageGame::chooseTarget(int TARGET) {
    if (!sim || _destroyed) return;
    _finishing = false;
    int target = TARGET;
    if (!_track->lapTimes) target = std::clamp(target, 1, 3);
    _targetCups = std::clamp(target, 1, 4);
    _targetLapTimes = _track->getLapTimes(_targetCups);
    sim->targetCups(_targetCups);
    // The fourth target is the player's record, and its opponent is driven by ghost data.
    if (_targetCups == 4 && !_track->getGhostData()) {
        // Nothing to race against but the record's time: no opponent car at all, seen or unseen.
        destroyLayer(layerCarOpp);
        sim->useAI(false);
        restart();
        return;
    }
    sim->useAI(true);
    if (!layerCarOpp) {
        layerCarOpp = std::make_shared<LayerCarOpp>(*_track->car, atlas("car"));
        if (stage) {
            stage->addLayer(layerCarOpp);
            // The new layer is moved right under the player's car, as otherwise it would lie over
            // the objects and the weather, which were added earlier.
            stage->setLayerBelow(layerCarOpp, layerCar);
        }
    }
    layerCarOpp->trophyTarget(_targetCups);
    // For the record's ghost the drawing order stops depending on position; stepOpponent() reads
    // the flag and then keeps the player's car above this one.
    if (sim->carOpp) sim->carOpp->alwaysOnTop = _targetCups == 4;
    restart();
}

// The phase is switched only when it differs, so a restart during a race does not start the engine
// sound or the tutorial anew. It must come before reset(), where resume() looks at the phase to
// decide about the engine.
void PageGame::restart() {
    if (_phase != PHASE_GAME) phase(PHASE_GAME);
    reset();
    // The first two tracks get no target notice.
    if (_track->id >= 2) {
        const std::string* targets[] = {&Translation::GAME_TARGET_1, &Translation::GAME_TARGET_2,
                                        &Translation::GAME_TARGET_3, &Translation::GAME_TARGET_4};
        layerUI->notifyTime(*targets[_targetCups - 1], 0.5);
    }
}

// Brings the HUD and the simulation back to the start line without starting the race: the clock at
// zero, lap 1 and the press indicator shown until a press is released. Needs the HUD, so it cannot
// run before buildHud().
void PageGame::reset() {
    resume();
    layerUI->hideIntermediateLapTime();
    layerUITime->setTime(0);
    layerUITime->setLaps(1, _track->laps);
    const double s = Engine::SCALE;
    if (_track->id == 0)
        layerUI->setPress(0.8 * Engine::WIDTH, Engine::HEIGHT - 180 * s);
    else
        layerUI->setPress(Engine::WIDTH - 84 * s, Engine::HEIGHT - 86 * s);
    layerUI->showPress(true);
    sim->reset();
}

// ---- Input

void PageGame::onTouch(const std::string& PHASE, double X, double Y, int DELTA) {
    // Touches count only during a race; from its last line crossing until the result is stored
    // _finishing blocks them.
    if (_phase != PHASE_GAME || _finishing || !sim) return;
    if (PHASE == "mouseDown") {
        if (_paused) resume();
        // One press can do everything: leave the pause, start the race if the simulation is ready,
        // and accelerate. The state is tested again below, because the calls made here may have
        // ended the page or left no race running.
        if (!sim->running && sim->ready) beginRace();
        if (_destroyed || !sim->running) return;
        sim->car->acceleration(true);
        if (_track->showPressIndicator) {
            layerUI->setPress(X, Y);
            layerUI->showPress(true);
        }
        _moveStartX = X;
        _moveStartY = Y;
    } else if (PHASE == "mouseMove") {
        if (!sim->running) return;
        if (_track->showPressIndicator) layerUI->setPress(X, Y);
        // Squared lengths are compared, which saves the root: at scale 1 a drag of 200 by 150 is
        // 250 long and passes the limit of 245. The start point then moves to the finger, so the
        // notice needs another full stretch to appear again.
        const double dx = X - _moveStartX, dy = Y - _moveStartY, far = 245 * Engine::SCALE;
        if (dx * dx + dy * dy > far * far) {
            _moveStartX = X;
            _moveStartY = Y;
            layerUI->notifyDrag("drag");
        }
    } else if (PHASE == "mouseWheel") {
        // A wheel delta of 100 changes the zoom by 1 before the clamp. During a race step() draws
        // the zoom back to its own value by a tenth of the gap per frame, so the change fades.
        _zoom = std::clamp(_zoom + DELTA / 100.0, ZOOM_MIN, ZOOM_MAX);
    } else if (PHASE == "mouseUp") {
        if (!sim->running) return;
        sim->car->acceleration(false);
        layerUI->showPress(false);
    }
}

void PageGame::beginRace() {
    const std::string trackText = std::to_string(_track->id);
    const std::string label = "Target " + std::to_string(_targetCups);
    if (Model::FIRST_SESSION) trackEvent("First session", "Race", trackText);
    // _firstStart is true when the page opens and again after each stored result, so the first
    // race after either is reported as a play or replay and the following ones as restarts. The
    // restart count begins at 0 with it.
    if (_firstStart) {
        if (_track->firstStart) {
            trackEvent("Track Play", trackText, label, 0);
            _track->clearFirstStart();
        } else {
            trackEvent("Track Replay", trackText, label, 0);
        }
        _firstStart = false;
        _levelRestarts = 0;
    } else {
        trackEvent("Track Restart", trackText, label, 0);
        ++_levelRestarts;
        // Equality, not a threshold: each achievement is reported on the very restart that reaches
        // its number, not on the ones after.
        if (_levelRestarts == 30)
            achievement("RESTART_30");
        else if (_levelRestarts == 20)
            achievement("RESTART_20");
        else if (_levelRestarts == 10)
            achievement("RESTART_10");
    }
    if (Simulation::USE_FAST_SIM) {
        runTuner();
        return;
    }
    sim->beginRace();
    layerUI->showTutorial(-1);
}

// Runs whole races without drawing, a batch per call, and then schedules itself again a tenth of a
// second later. The gap lets the main thread handle events between batches; the loop ends when
// CarAI::RUNNING turns false.
void PageGame::runTuner() {
    if (!sim) return;
    for (int race = 0; race < TUNER_RACES_PER_CALL && CarAI::RUNNING; ++race) {
        sim->beginRace();
        // A hang guard: an opponent that never finishes is cut off like a headless race.
        for (int frame = 0; sim->carOpp && sim->carOpp->running() && frame < HeadlessRace::MAX_FRAMES;
             ++frame)
            sim->step(false);
        if (sim->carOpp && sim->carOpp->running()) sim->carOpp->endRace();
    }
    if (CarAI::RUNNING) _tunerCall = std::make_unique<DelayCall>(0.1, guarded([this] { runTuner(); }));
}

// The sounds are silenced even if the race is already paused, while the HUD transition and the
// flag are handled once. A race that is finishing cannot be paused.
void PageGame::pause() {
    if (_phase != PHASE_GAME || !sim || _finishing) return;
    watchStop();
    if (SoundManager* manager = sounds())
        if (auto skid = manager->getChannel("skid")) skid->volume(0);
    if (SLLib* native = library()) {
        native->engineVolume(0);
        if (native->engineRunning()) native->engineStop(false);
    }
    if (_paused) return;
    layerUI->paused(true);
    // The press is let go here, as its release may never arrive during the pause. After a resume
    // the car accelerates again with the next press.
    if (sim->running) sim->car->acceleration(false);
    _paused = true;
}

// Does nothing unless paused, so reset() and onTouch() can call it freely. The engine sound starts
// again only in a race, with the sound not muted (mode 0 is mute) and the engine not already
// running.
void PageGame::resume() {
    if (!_paused) return;
    if (SLLib* native = library()) {
        native->engineVolume(1);
        SoundManager* manager = sounds();
        if (_phase == PHASE_GAME && manager && manager->mute() != 0 && !native->engineRunning())
            native->engineStart(_track->car ? _track->car->sound : "");
    }
    layerUI->paused(false);
    _paused = false;
    watchStop();
}

void PageGame::deactivate() {
    debug("PageGame: deactivated");
    pause();
}

void PageGame::onMuteChange(int MODE) {
    // Outside a race the engine is silent anyway, and during a pause resume() checks the mute mode
    // itself, so a change made in the pause menu takes effect then.
    if (_phase != PHASE_GAME || _paused) return;
    SLLib* native = library();
    if (!native) return;
    if (MODE == 0) {
        if (native->engineRunning()) native->engineStop(false);
    } else if (!native->engineRunning()) {
        engineStart();
    }
}

void PageGame::backButtonPressed(const platform::KeyEvent& /*EVENT*/) {
    // The result overlay goes back to the track grid, a running race is paused first, and the
    // intro or a paused race is left at once.
    if (_finishing) return;
    if (layerGameEnd) {
        openTracks();
        return;
    }
    if (_phase == PHASE_GAME && !_paused)
        pause();
    else
        quit();
}

void PageGame::quit() {
    // Without a race begun since the page opened or since the last result, there is nothing to
    // report as quit. Otherwise the event carries the number of restarts.
    if (!_firstStart)
        trackEvent("Track Quit", std::to_string(_track->id), "Target " + std::to_string(_targetCups),
                   _levelRestarts);
    openTracks();
}

void PageGame::openTracks() {
    openPage("tracks", _track && _track->pack ? _track->pack->id : 0, false);
}

// Leads to the place where the player can go on: the pack list when the next track's pack is
// locked, that pack's grid when just the track is locked, else straight into its race.
void PageGame::openNext() {
    Model* m = model();
    TrackData* next = m ? m->getTrackNext(_track->id) : nullptr;
    if (!next) {
        debug("PageGame: no next track");
        return;
    }
    if (next->pack && next->pack->locked)
        openPage("packs");
    else if (next->locked)
        openPage("tracks", next->pack ? next->pack->id : 0, false);
    else
        openPage("game", next, false);
}

void PageGame::openPage(const std::string& PAGE_ID, const std::any& DATA, bool FLAG) {
    // setPage() may destroy this page, so callers return right after this and touch no members.
    if (_destroyed) return;
    if (Engine::instance)
        Engine::instance->setPage(PageFactory::make(PAGE_ID, DATA, FLAG));
    else
        debug("PageGame: no engine to open \"" + PAGE_ID + "\"");
}

// ---- The frame step

void PageGame::step() {
    // A paused page stops here entirely, the simulation included, so the frame counts that lap
    // times are made of stand still.
    if (Simulation::USE_FAST_SIM || _paused || !_ready || _destroyed || !sim) return;
    if (Engine::QUALITY_ANIMATIONS) {
        if (layerRoad) layerRoad->step();
        if (layerGround) layerGround->step();
        if (layerObject) layerObject->step();
    }
    if (_phase != PHASE_GAME) {
        // Outside a race the zoom closes a twentieth of its distance to 0.8 each frame, and _idle
        // counts frames until the simulation is told to start its idle tour.
        _zoom += (0.8 - _zoom) * 0.05;
        _idle += 1;
    } else {
        _idle = 0;
        if (PerformanceCheck* watch = performance()) watch->step();
        // A cosine turns speedupCount into a smooth 0 to 1. At 0 the zoom heads for 1.1, at half
        // way (s = 0.5) for 1.05 and at the full count for 0.9, so the view widens as the car
        // speeds up. The zoom covers a tenth of the gap per frame.
        const double s = (1 - std::cos(std::numbers::pi * speedupCount / SPEEDUP_COUNT_MAX)) / 2;
        _zoom = 0.9 * _zoom + 0.1 * (1.1 - 0.2 * s * s);
    }
    sim->step(_idle > IDLE_TOUR_FRAMES);
    if (layerCar) layerCar->setCarPos(*sim->car->position);
    if (layerCarOpp && sim->carOpp) layerCarOpp->setCarPos(*sim->carOpp->position);
    // The clock takes an unsigned count; a negative frame number would wrap to a huge time, so it
    // is held at 0.
    if (sim->running) layerUITime->setTime(static_cast<std::uint32_t>(std::max(0, sim->car->runningFrames)));
    updateCameraScale(sim->car->onTrack() && sim->car->acceleration());
    const Vect& camera = *sim->cameraPos;
    GPUStage::Matrix4 move = GPUStage::identity4();
    // Clip space runs from -1 to 1 with y upward, while world pixels run from the top left. A
    // camera point at half the screen width gives an offset of -1 + 1 = 0, and y has the opposite
    // sign for the flip. This puts the camera point in the middle of the screen.
    move[3] = -camera.x * Engine::SCALE / Engine::WIDTH * 2 + 1;
    move[7] = camera.y * Engine::SCALE / Engine::HEIGHT * 2 - 1;
    GPUStage::Matrix4 scale = GPUStage::identity4();
    scale[0] = _zoom;
    scale[5] = _zoom;
    cameraMatrix = GPUStage::multiply(move, scale);
    if (layerCloud) layerCloud->step(camera, _zoom);
    if (layerRain) layerRain->step(camera, _zoom);
    stepOpponent();
}

void PageGame::stepOpponent() {
    if (!layerCarOpp || !sim->carOpp || !stage) return;
    const SimCar& car = *sim->car;
    const SimCar& opp = *sim->carOpp;
    // The car further down the screen is drawn over the other. With alwaysOnTop set on the
    // opponent the first branch is taken regardless, and the player's car stays in front.
    if (opp.alwaysOnTop || car.position->y > opp.position->y)
        stage->setLayerAbove(layerCar, layerCarOpp);
    else
        stage->setLayerBelow(layerCar, layerCarOpp);
    const bool single =
        (car.tileCurrent && car.tileCurrent->isSingle) || (opp.tileCurrent && opp.tileCurrent->isSingle);
    const double d =
        opponentDistance(car.progressPixel, opp.progressPixel, sim->path.distanceTotal(), single);
    // The nearness value drops towards 0.4 while the cars are within 150 pixels of path and climbs
    // back to 1 beyond that. At 0.08 a frame the whole way takes 8 frames, which keeps it from
    // flickering at the limit.
    _distance = d < 150 ? std::max(0.4, _distance - 0.08) : std::min(1.0, _distance + 0.08);
    layerCarOpp->distance(_distance);
    // In its first 100 frames the opponent fades in from 0.4 to 1; at frame 50 its alpha is 0.7.
    // This follows distance(), so the fade has the last word during that time.
    if (opp.runningFrames <= 100) layerCarOpp->alpha(0.4 + 0.6 * opp.runningFrames / 100.0);
}

// Distance along the path between two progress values. On a one-lane piece of a path 1000 long,
// cars at 100 and 600 are 500 apart by progress; less half the path that is -500 - 500 = -1000,
// whose size modulo 1000 is 0, so they count as side by side.
double PageGame::opponentDistance(double PLAYER, double OPPONENT, double TOTAL, bool SINGLE) {
    double d = std::fabs(PLAYER - OPPONENT);
    // On a one-lane piece the lanes' progress is half a path apart for cars side by side.
    if (SINGLE) d = std::min(d, std::fmod(std::fabs(PLAYER - OPPONENT - TOTAL / 2), TOTAL));
    if (d > TOTAL) d -= TOTAL;
    return d;
}

void PageGame::updateCameraScale(bool UP) {
    // A change of acceleration counts after it has been seen on CAMERA_SCALE_CHANGE_TIME frames,
    // so short taps do not shake the zoom. While a change is pending the function returns early
    // and speedupCount stands still; otherwise it moves by one step per frame within 0 and its
    // maximum.
    if (UP && !acc) {
        if (--cameraScaleChange > 0) return;
        cameraScaleChange = CAMERA_SCALE_CHANGE_TIME;
        acc = true;
    } else if (!UP && acc) {
        if (--cameraScaleChange > 0) return;
        cameraScaleChange = CAMERA_SCALE_CHANGE_TIME;
        acc = false;
    }
    if (acc)
        speedupCount = std::min(SPEEDUP_COUNT_MAX, speedupCount + 1);
    else
        speedupCount = std::max(0, speedupCount - 1);
}

// ---- Laps and the end of a race

void PageGame::onLap(SimCar* CAR) {
    // A car that is not racing (before the start, after its last lap) rolls over the line without a lap.
    if (!CAR || !CAR->running() || _finishing) return;
    CAR->runningLaps += 1;
    const int split = toMs(CAR->runningFrames);
    CAR->lapTimes.push_back(split);
    const int laps = _track->laps;
    // The opponent just stops after its last lap; the race goes on until the player finishes.
    if (CAR != sim->car.get()) {
        if (CAR->runningLaps >= laps) CAR->endRace();
        return;
    }
    if (CAR->runningLaps >= laps) {
        raceEnd();
        return;
    }
    // Target times are running totals, like split, so after lap 1 the first entry is compared.
    // With three laps, the line crossed after lap 2 begins the last lap, as 2 == 3 - 1, and shows
    // the banner.
    const auto done = static_cast<std::size_t>(CAR->runningLaps);
    if (done <= _targetLapTimes.size())
        layerUI->showIntermediateLapTime(split - _targetLapTimes[done - 1], CAR->runningLaps == laps - 1);
    else
        debug("PageGame: no target time for lap " + std::to_string(done));
    layerUITime->setLaps(CAR->runningLaps + 1, laps);
}

// Settles the result and hands it to the model. _finishing is raised first: it blocks touches,
// pause, menu and further laps until onRecordStored() clears it, which may be some frames later.
void PageGame::raceEnd() {
    _finishing = true;
    sim->endRace();
    SimCar& car = *sim->car;
    const int time = toMs(car.runningFrames);
    const int laps = std::max(1, _track->laps);
    int diff = 0;
    if (_targetLapTimes.size() >= static_cast<std::size_t>(laps)) {
        diff = time - _targetLapTimes.back();
    } else {
        // A target without a time for the last lap cannot be beaten.
        debug("PageGame: the target has " + std::to_string(_targetLapTimes.size()) + " lap times for " +
              std::to_string(laps) + " laps; the race counts as lost");
        diff = std::max(1, time - (_targetLapTimes.empty() ? 0 : _targetLapTimes.back()));
    }
    // Trophies and the lock of the next track are read now, because addRecord() may change both.
    // onRecordStored() compares these earlier values with the state afterwards to see what this
    // race unlocked.
    const int trophiesCurrent = _track->trophies;
    int cups = _track->getTrophiesForTime(time);
    const int record = _track->getTimeForTrophy(4);
    // Equalling the record counts too; a time of 0 or less means there is no record. The fourth
    // cup is given just to a player who already held three trophies before this race.
    const bool personalRecord = record > 0 && time <= record;
    if (trophiesCurrent == 3 && personalRecord) cups = 4;
    trackEvent("Track Finish", std::to_string(_track->id), "Trophies " + std::to_string(cups),
               diff <= 0 ? 1 : 0);
    Model* m = model();
    TrackData* next = m ? m->getTrackNext(_track->id) : nullptr;
    const bool nextLocked = next && next->locked;
    bool newPack = false;
    if (next && next->pack && next->pack != _track->pack) {
        const PackData& pack = *next->pack;
        // A new pack is announced only when the next track begins a different, still locked,
        // ordinary pack, and, by the two lines below, when the race was won and the track has a
        // trophy.
        newPack = pack.locked && !pack.bonus && !pack.comingSoon && !pack.social;
    }
    if (trophiesCurrent == 0 && cups == 0) newPack = false;
    if (diff > 0) newPack = false;
    reportRaceEnd(diff, trophiesCurrent, cups);
    auto stored = guarded([=, this] {
        onRecordStored(time, diff, trophiesCurrent, cups, personalRecord, next, nextLocked, newPack);
    });
    // A lost race is stored with 0 cups. The continuation may run at once or later, so everything
    // it needs is captured by value and nothing after this call relies on the page.
    if (m)
        m->addRecord(_track, car.lapTimes, diff <= 0 ? cups : 0, car.ghostData, stored);
    else
        stored();
}

void PageGame::reportRaceEnd(int DIFF, int TROPHIES_CURRENT, int CUPS) {
    Model* m = model();
    PackData* pack = _track->pack;
    if (pack && DIFF <= 0 && TROPHIES_CURRENT == 0) {
        // This is the first win on this track; if each other track of the pack already has a
        // trophy, the pack is now finished.
        bool others = true;
        for (const TrackData* other : pack->tracks)
            if (other != _track && other->trophies < 1) others = false;
        if (others) achievement("FINISH_" + std::to_string(pack->id));
    }
    if (m) achievement("COLLECTOR_210", m->getTrophiesCount());
    if (pack) {
        // The pack's total is worked out in advance, as the record is not stored yet: with 20
        // trophies in the pack and this track going from 1 to 3, the value is 20 - 1 + 3 = 22. A
        // fourth cup counts as 3, and a worse or lost race keeps the old number.
        const int after = std::max(TROPHIES_CURRENT, DIFF <= 0 ? std::min(3, CUPS) : 0);
        achievement("COMPLETE_" + std::to_string(pack->id), pack->trophies - TROPHIES_CURRENT + after);
    }
    if (_track->getTutorialId() == 0) return;
    // Just the highest step reached is reported: 12 crashes give CRASH_10, and 1 to 9 give none.
    const int crashes = sim->car->crashes;
    if (crashes >= 30)
        achievement("CRASH_30");
    else if (crashes >= 10)
        achievement("CRASH_10");
    else if (crashes == 0)
        achievement("CRASH_0");
    if (TROPHIES_CURRENT == 0 && CUPS == 0) achievement("TROPHIES_0");
    if (TROPHIES_CURRENT == 0 && CUPS == 3) achievement("TROPHIES_3");
}

void PageGame::onRecordStored(int TIME, int DIFF, int TROPHIES_CURRENT, int CUPS, bool PERSONAL_RECORD,
                              TrackData* NEXT, bool NEXT_LOCKED, bool NEW_PACK) {
    // The next race on this page counts as a fresh play again, and the controls blocked by
    // _finishing are released.
    _firstStart = true;
    _finishing = false;
    const bool trackUnlocked = DIFF <= 0 && NEXT && !NEXT->locked && NEXT_LOCKED;
    layerGameEnd = std::make_shared<LayerGameEnd>(
        atlas("gui"), atlas("fontDF"), _atlasFontGame, stage ? stage->gpuContext : nullptr, _track, NEXT,
        NEW_PACK, trackUnlocked, TIME, DIFF, TROPHIES_CURRENT, CUPS, _targetCups, PERSONAL_RECORD);
    layerGameEnd->signalMenu.add([this] { openTracks(); });
    layerGameEnd->signalPlay.add([this] { openIntro(0.3); });
    layerGameEnd->signalNext.add([this] { openNext(); });
    layerGameEnd->signalFB.add([] {
        if (Model* m = model(); m && m->facebook) m->facebook->facebookShare();
    });
    // The overlay's own signal and the delayed call hold it weakly: a strong pointer inside its
    // own signal would keep the overlay alive for good.
    std::weak_ptr<LayerGameEnd> shown = layerGameEnd;
    layerGameEnd->signalInited.addOnce([shown] {
        if (auto overlay = shown.lock()) overlay->animateIn(0);
    });
    phase(PHASE_END);
    // The rest of the result is built a little later. By then the player may have left for the
    // intro or another result may be up, so the overlay must still exist and still be the current
    // one.
    if (auto* t = tweens())
        _resultContentCall =
            t->delayedCall(RESULT_CONTENT_FRAMES, guarded([this, shown] {
                               if (auto overlay = shown.lock(); overlay && overlay == layerGameEnd)
                                   overlay->init2();
                           }),
                           true, this);
}

// Ends a running race as if the player had driven the times of TROPHIES; -1 takes the current
// target. It fills in the car's laps and goes through raceEnd() like a real finish.
void PageGame::endRace(int TROPHIES) {
    if (!sim || !sim->running || _finishing) return;
    SimCar& car = *sim->car;
    car.lapTimes.clear();
    int trophies = TROPHIES;
    if (trophies == -1) trophies = _targetCups > 0 ? _targetCups : 3;
    // 4 is the record's times, or the one-trophy times on a track without a record.
    car.lapTimes = _track->getLapTimes(std::clamp(trophies, 1, 4));
    if (car.lapTimes.empty()) {
        debug("PageGame: no lap times to end the race with");
        return;
    }
    // Five frames are taken off so that the target is beaten: a last time of 30000 ms is 1800
    // frames, less 5 is 1795, which makes 29917 ms. The last lap time is recomputed from the
    // frames so that both agree.
    car.runningFrames = roundToInt32(car.lapTimes.back() * 60.0 / 1000 - 5);
    car.lapTimes.back() = toMs(car.runningFrames);
    car.runningLaps = _track->laps;
    raceEnd();
}

// ---- Services

void PageGame::engineStart() {
    if (SLLib* native = library()) native->engineStart(_track->car ? _track->car->sound : "");
}

void PageGame::engineStop(bool FADE) {
    if (SLLib* native = library()) native->engineStop(FADE);
}

void PageGame::trackEvent(const std::string& CATEGORY, const std::string& ACTION,
                          const std::optional<std::string>& LABEL, int VALUE) {
    if (SLLib* native = library()) native->trackEvent(CATEGORY, ACTION, LABEL, VALUE);
}

void PageGame::achievement(const std::string& NAME, std::optional<int> VALUE) {
    Model* m = model();
    if (!m || !m->gameCenter) return;
    // With a value the achievement is reported as progress, without one as reached.
    if (VALUE)
        m->gameCenter->setAchievement(NAME, *VALUE);
    else
        m->gameCenter->setAchievement(NAME);
}

void PageGame::watchStop() {
    if (PerformanceCheck* watch = performance()) watch->stop();
}

// ---- Destroy

void PageGame::destroy() {
    if (_destroyed) return;
    // Dropped before anything else, so that a callback arriving during the teardown finds the page
    // gone.
    _alive.reset();
    // A page that goes before its loading is complete still has the loader showing and its atlases
    // in the manager, so both are cleared here.
    if (!_inited) {
        if (SLLib* native = library()) native->showLoader(false);
        if (GPUManager::instance) GPUManager::instance->clearAtlases();
    }
    if (_textAtlas) _textAtlas->destroy();
    _textAtlas.reset();
    if (_unlistenMute) _unlistenMute();
    _unlistenMute = nullptr;
    if (SLLib* native = library()) native->engineStop(false);
    // Covers the skipped intro and the result content, both registered with this page as target.
    // The two DelayCall timers below are owned by the page and stopped one by one.
    if (auto* t = tweens()) t->killDelayedCallsTo(this);
    if (_tunerCall) _tunerCall->destroy();
    if (_tunerTouch) _tunerTouch->destroy();
    // The simulation's signal handlers point at this page and its layers, so it goes before the
    // layers do.
    if (sim) sim->destroy();
    sim.reset();
    destroyLayer(layerFlat);
    destroyLayer(layerGround2);
    destroyLayer(layerGround);
    destroyLayer(layerRoad);
    destroyLayer(layerObject);
    destroyLayer(layerUI);
    destroyLayer(layerUITime);
    destroyLayer(layerCar);
    destroyLayer(layerCarOpp);
    destroyLayer(layerCloud);
    destroyLayer(layerRain);
    destroyLayer(layerGameEnd);
    destroyLayer(layerGameStart);
    // The next race page is made before this one goes: its own ambience stays.
    if (SoundManager* manager = sounds();
        manager && _ambience && manager->getChannel("trackLoop") == _ambience)
        manager->removeChannel("trackLoop");
    _ambience.reset();
    // The effects object is freed with the page, so the global pointer is cleared if it still
    // refers to it; a successor's object is left in place.
    if (&CarEffects::instance() == _effects.get()) CarEffects::setInstance(nullptr);
    PageBase::destroy();
}
