/*
 * Brings the game up in steps that each start the next: init() asks for a GPU context, its arrival
 * builds the stage and loads the background, then the start quality is decided and the model
 * created. After that, setPage() swaps the one current page, and the page's ready callback hooks
 * onFrame() to signalEnterFrame. Each pump tick runs the tweens, dispatches that signal and then
 * frees pages destroyed meanwhile. Nearly every late callback holds a weak pointer to _alive or a
 * page serial, because the engine or page it was made for may be gone. All of it belongs to the
 * game thread; log lines from workers are posted there first.
 */
#include "Engine.h"

#include "ConsoleOverlay.h"
#include "Converter.h"
#include "ConverterTranslation.h"
#include "FPSDisplay.h"
#include "core/GPUAtlas.h"
#include "core/GPUManager.h"
#include "core/GPUPanel9.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "logic/Simulation.h"
#include "model/Model.h"
#include "model/PerformanceCheck.h"
#include "model/TrackData.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "pages/LayerBackground.h"
#include "pages/PageBase.h"
#include "pages/PageFactory.h"
#include "pages/preload/PagePreload.h"
#include "platform/Clock.h"
#include "platform/KeyCode.h"
#include "platform/Platform.h"
#include "platform/audio/Audio.h"
#include "platform/gpu/GPUSurface.h"
#include "platform/store/KeyValueStore.h"
#include "sound/SoundManager.h"
#include "translations/Translation.h"
#include "utils/DeviceIdentifier.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <utility>

double Engine::SCALE_STAGE = 1;
double Engine::SCALE = 1;
std::string Engine::ASSETS_ROOT = "1x/";
std::string Engine::PLATFORM = "ios";
// These four start values match row 3 of the table in setQuality(), so classes that read them
// before a level is applied see a consistent set.
std::int32_t Engine::QUALITY = 3;
std::int32_t Engine::QUALITY_MAX = 3;
std::int32_t Engine::QUALITY_FPS = 1;
bool Engine::QUALITY_WEATHER = false;
bool Engine::QUALITY_ANIMATIONS = true;
std::int32_t Engine::WIDTH_NATIVE = 1024;
std::int32_t Engine::HEIGHT_NATIVE = 768;
std::int32_t Engine::WIDTH = 1024;
std::int32_t Engine::HEIGHT = 768;
std::vector<platform::GlowFilter> Engine::FILTERS_SHADOW;
Engine* Engine::instance = nullptr;

namespace {

// Used both to look up the loaded atlas and to ask the manager why it failed, so it has to be the
// name the background's atlas is registered under.
const std::string BACK_TILE = "backTile";
constexpr std::int64_t BACK_KEY_INTERVAL_MS = 300;
// Below this start-up test rate a device starts at level 1 and is never raised above it.
constexpr int START_TEST_SLOW_RATE = 50;

bool desktop() {
    return Engine::PLATFORM == "win";
}

// Atomic because worker threads read it in forwardDebug() to find out whether they may touch the
// engine.
std::atomic<std::thread::id> gameThread;

// The log's lines also go to the native side once the model is ready. The bridge lives on the game thread,
// so a line logged on a worker thread goes there first.
void forwardDebug(const std::vector<std::string>& ARGS) {
    // The posted lambda owns a copy of the lines, since the caller's vector may be gone when it
    // runs. On the game thread the same function passes this test and goes on below.
    if (std::this_thread::get_id() != gameThread.load()) {
        platform::MainThreadQueue::instance().post([ARGS] { forwardDebug(ARGS); });
        return;
    }
    // Whatever the native side logs while it sends stays here.
    static bool forwarding = false;
    Engine* engine = Engine::instance;
    // Lines logged before the model is ready are not sent later; they are simply not forwarded.
    // The static flag needs no lock because only the game thread gets this far.
    if (forwarding || !engine || !engine->model || !engine->model->inited()) return;
    forwarding = true;
    engine->model->sendDebugTexts(ARGS);
    forwarding = false;
}

// The text the native side gets with a page: the pack id of a track grid, the track id of a race.
std::optional<std::string> nativePageData(const PageBase& PAGE) {
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a page
    // opened with other data yields no text. A "tracks" page holding the int 2 gives "2"; a "game"
    // page holding a null track gives nothing.
    if (PAGE.id == "tracks") {
        if (const int* pack = std::any_cast<int>(&PAGE.constructorData)) return std::to_string(*pack);
    } else if (PAGE.id == "game") {
        if (TrackData* const* track = std::any_cast<TrackData*>(&PAGE.constructorData); track && *track)
            return std::to_string((*track)->id);
    }
    return std::nullopt;
}

} // namespace

Engine::Engine() : performance(std::make_unique<PerformanceCheck>()) {
    // Both the instance and the thread id are set before the forwarder is installed, because
    // forwardDebug() reads them on its first line of log.
    instance = this;
    gameThread = std::this_thread::get_id();
    setDebugForwarder(forwardDebug);
    if (platform::Platform* host = platform::Platform::instance()) {
        _so = host->openStore("skid-loop");
        if (_so) _so->setExcludedFromBackup(true);
    }
    // The "ambient" playback mode (game sounds mix with other audio and follow the silent switch) is the only
    // mode our audio backends have.
}

// Teardown goes from users to what they use: frame and input handlers first, so nothing calls in
// any more, then the page, background, sounds and overlays, then the manager, and last the stage
// that they draw on. Changing the order would let a destroy() reach an object already freed.
Engine::~Engine() {
    setFrameHandler(false);
    for (auto& disconnect : _disconnect)
        disconnect();
    _disconnect.clear();
    if (_page) _page->destroy();
    _page.reset();
    _destroyedPages.clear();
    if (layerBackground) layerBackground->destroy();
    layerBackground.reset();
    if (_sounds) _sounds->destroy();
    _sounds.reset();
    if (_fpsDisplay) _fpsDisplay->destroy();
    _fpsDisplay.reset();
    _console.reset();
    _manager.reset();
    stageGPU.reset();
    // A newer engine may have taken over the static pointer; then its instance and its log
    // forwarder are left alone.
    if (instance == this) {
        instance = nullptr;
        setDebugForwarder(nullptr);
    }
}

platform::GPUSurface* Engine::surface() const {
    platform::Platform* host = platform::Platform::instance();
    return host ? platform::GPUSurface::of(*host) : nullptr;
}

void Engine::init() {
    debug("*** init");
    if (platform::GPUSurface* gpu = surface()) {
        // The handlers capture this, which a signal could outlive. Once _alive is freed with the
        // engine the weak pointer expires and they do nothing.
        std::weak_ptr<int> alive = _alive;
        auto created = gpu->signalContextCreated.add([this, alive] {
            if (!alive.expired()) onContextCreated();
        });
        auto error = gpu->signalError.add([this, alive](const std::string& TEXT) {
            if (!alive.expired()) onSurfaceError(TEXT);
        });
        // The surface is looked up again at disconnect time: if the platform is gone or has
        // another surface, the captured pointer must not be used.
        _disconnect.push_back([gpu, created, error] {
            if (platform::Platform::instance() &&
                platform::GPUSurface::of(*platform::Platform::instance()) == gpu) {
                gpu->signalContextCreated.remove(created);
                gpu->signalError.remove(error);
            }
        });
        // Requested only after both handlers are connected, so a context or an error reported
        // during this call is not missed. The profiles are listed with the extended one first.
        gpu->requestContext({std::string(platform::GPUSurface::PROFILE_EXTENDED),
                             std::string(platform::GPUSurface::PROFILE_BASELINE)});
    } else {
        debug("Engine.init(): no GPU surface; nothing can be drawn");
    }
    // SCALE is read here once, so it must have its final value before init(). With SCALE 2 both 4
    // * SCALE arguments become 8; a later change would not reach this filter.
    FILTERS_SHADOW = {platform::GlowFilter(0x000000, 1, 4 * SCALE, 4 * SCALE, 0.4, 3)};
    std::vector<std::string> preferred;
    if (platform::Platform* host = platform::Platform::instance())
        preferred = host->runtime().deviceInfo().languages;
    Translation::setLanguage(Translation::chooseLanguage(preferred, desktop()));
}

void Engine::onSurfaceError(const std::string& TEXT) {
    debug("OGL", TEXT);
}

void Engine::onContextCreated() {
    // The first context builds the stage and starts the start-up chain; each later one means the
    // earlier context was lost, and only the GPU side and the page are made again.
    if (!_contextSeen) {
        _contextSeen = true;
        onFirstContext();
    } else if (stageGPU) {
        onContextRebuild();
    }
}

void Engine::onFirstContext() {
    // These defaults follow SCALE, like the shadow filter. The padding is cut to a whole number:
    // SCALE 0.5 gives 2, SCALE 2 gives 8.
    GPUPanel9::defaultMargin = Margin(8 * SCALE, 8 * SCALE, 8 * SCALE, 8 * SCALE);
    GPUPanel9::defaultPadding = static_cast<int>(4 * SCALE);
    stageGPU = std::make_unique<GPUStage>(
        this, surface(),
        Utils::Rect{0, 0, static_cast<double>(WIDTH_NATIVE), static_cast<double>(HEIGHT_NATIVE)},
        SCALE_STAGE);
    _manager = std::make_unique<GPUManager>(*stageGPU);
    // The nested callbacks fix the order: the background exists before the start-up test may show
    // its page, and the model is created only once the level is known. _qualityDecided tells
    // onContextRebuild() which of these steps a context loss interrupted.
    loadBackground([this] {
        addBackground();
        PerformanceCheck::enabled = true;
        decideStartQuality([this] {
            _qualityDecided = true;
            createModel();
        });
    });
}

void Engine::loadBackground(std::function<void()> THEN) {
    auto tile = LayerBackground::makeAtlas();
    GPUManager::Atlases atlases{tile};
    _manager->setAtlases(atlases);
    std::weak_ptr<int> alive = _alive;
    // Whether it loaded is not looked at: the start goes on either way, once.
    auto goOn = [alive, done = std::make_shared<bool>(false), THEN = std::move(THEN)] {
        if (alive.expired() || *done) return;
        *done = true;
        THEN();
    };
    _manager->loadAtlases([this, alive, goOn](bool) {
        if (alive.expired()) return;
        // Said where it shows whatever the traces switch says: the water is plain from here on.
        if (const GPUManager::Failure* failed = _manager->failure(BACK_TILE))
            trace("Engine: the background tile did not load, the start goes on without it: " + failed->why);
        goOn();
    });
}

// Without a platform this only writes the line and returns, so callers must leave their own
// function after it, as pageFileFailed() does.
void Engine::cannotStart(const std::string& WHY) {
    trace("Skid Loop cannot start: " + WHY);
    if (platform::Platform* host = platform::Platform::instance()) host->runtime().exit(1);
}

void Engine::pageFileFailed(const PageBase& PAGE, const std::filesystem::path& FILE, const std::string& WHY,
                            std::function<std::shared_ptr<PageBase>()> FALLBACK) {
    if (pageSerial() != PAGE.serial) return; // a page already replaced decides nothing
    const std::string damaged = FILE.string() + " is damaged: reinstall the game";
    debug("Engine: the page " + PAGE.id + " cannot be shown: " + WHY);
    // Nothing but the start-up test has been shown yet, so there is no earlier page to return to,
    // and FALLBACK is ignored even when given.
    if (!_pageShown) {
        cannotStart(damaged);
        return;
    }
    if (!FALLBACK) {
        // No page left to go back to: ending says why, where waiting would show a frozen screen.
        trace("Skid Loop cannot go on: " + damaged);
        if (platform::Platform* host = platform::Platform::instance()) host->runtime().exit(1);
        return;
    }
    trace("Engine: the page " + PAGE.id + " cannot be shown, " + damaged + "; back to a page without it");
    std::weak_ptr<int> alive = _alive;
    const std::uint64_t shown = PAGE.serial;
    // Later: the page is inside its own load's report, which the page change would destroy.
    platform::MainThreadQueue::instance().post([this, alive, shown, FALLBACK = std::move(FALLBACK)] {
        if (alive.expired()) return;
        // Everything is checked again because a turn has passed: the user may have left the page,
        // in which case the serials differ and FALLBACK is not even called.
        if (pageSerial() == shown && !_page->destroyed()) setPage(FALLBACK());
    });
}

void Engine::addBackground() {
    layerBackground = std::make_shared<LayerBackground>(_manager->getAtlas(BACK_TILE));
    // Added first and moved afterwards, since the layer has to be on the stage before it can be
    // placed below another. As the only layer it needs no move.
    stageGPU->addLayer(layerBackground);
    // The shared background is the stage's first layer, below whatever a page already added.
    const auto& layers = stageGPU->layers();
    if (layers.size() > 1 && layers.front() != layerBackground)
        stageGPU->setLayerBelow(layerBackground, layers.front());
}

std::optional<Engine::StartQuality> Engine::startQuality(const std::string& PLATFORM_NAME,
                                                         const Device* DEVICE) {
    // An Android row fixes the level and the ceiling alike: rate 2 starts at 2 and the watch
    // cannot go above 2. An iOS row sets only the start and leaves QUALITY_MAX as it was. No
    // Android row returns nothing, which sends decideStartQuality() to the test; every other case
    // starts at SUPER.
    if (PLATFORM_NAME == "android") {
        if (!DEVICE) return std::nullopt;
        return StartQuality{DEVICE->rate, DEVICE->rate};
    }
    if (PLATFORM_NAME == "ios" && DEVICE) return StartQuality{DEVICE->rate, std::nullopt};
    return StartQuality{DeviceIdentifier::SUPER, std::nullopt};
}

Engine::StartQuality Engine::startQualityFromTest(int RATE) {
    // A test that found no stable rate does not show the device is slow: the middle level, which the
    // in-race watch may still raise.
    if (RATE == PagePreload::NO_RATE) return {DeviceIdentifier::MID, std::nullopt};
    // The threshold itself counts as fast: 49 gives MID with MID as ceiling, 50 gives SUPER with
    // the ceiling unchanged.
    if (RATE < START_TEST_SLOW_RATE) return {DeviceIdentifier::MID, DeviceIdentifier::MID};
    return {DeviceIdentifier::SUPER, std::nullopt};
}

// On an Android device the table lacks, the start-up test runs at every start: the stored level is not read.
void Engine::decideStartQuality(std::function<void()> THEN) {
    // Set only when still empty, so a source installed earlier wins. The lambda reads the two
    // sizes when it is called, not now, and so follows later changes to them.
    if (!DeviceIdentifier::NATIVE_SIZE_SOURCE)
        DeviceIdentifier::NATIVE_SIZE_SOURCE = [] { return std::pair{WIDTH_NATIVE, HEIGHT_NATIVE}; };
    const Device* device =
        PLATFORM == "android" || PLATFORM == "ios" ? DeviceIdentifier::getDevice() : nullptr;
    // On this path THEN runs before the function returns; on the test path below it runs later,
    // from the test page's callback. Callers must cope with both.
    if (std::optional<StartQuality> start = startQuality(PLATFORM, device)) {
        applyStartQuality(*start, device ? "the device table's " + device->toString() : PLATFORM);
        THEN();
        return;
    }
    std::weak_ptr<int> alive = _alive;
    setPage(std::make_shared<PagePreload>([this, alive, THEN = std::move(THEN)](int RATE) {
        if (alive.expired()) return;
        // This removes the page whose callback is running. setPage() keeps the object in
        // _destroyedPages until the end of the frame, so it is not freed under the running call.
        setPage(nullptr);
        applyStartQuality(startQualityFromTest(RATE),
                          RATE == PagePreload::NO_RATE
                              ? "the start-up test found no stable rate"
                              : "the start-up test measured " + std::to_string(RATE));
        THEN();
    }));
}

void Engine::applyStartQuality(const StartQuality& START, const std::string& WHY) {
    // The ceiling is set first so that the log line shows both final values. Without a maximum the
    // current ceiling stays.
    if (START.max) QUALITY_MAX = *START.max;
    setQuality(START.level);
    debug("Start quality " + DeviceIdentifier::getQualityString(QUALITY) + " (highest " +
          DeviceIdentifier::getQualityString(QUALITY_MAX) + "), from " + WHY);
}

void Engine::setQuality(int LEVEL) {
    // Level: race drawn every Nth frame, weather, animated scenery.
    struct Flags {
        int fps;
        bool weather;
        bool animations;
    };
    static constexpr Flags LEVELS[] = {
        {3, false, false}, {2, false, false}, {1, false, false}, {1, false, true}, {1, true, true}};
    // Clamped before it indexes LEVELS, which has five rows. A request of 7 becomes 4: every frame
    // drawn, weather and animations on. A request of -1 becomes 0: every third frame, neither.
    // QUALITY_MAX is not consulted here.
    QUALITY = std::clamp(LEVEL, 0, 4);
    soSetInt("quality", QUALITY);
    QUALITY_FPS = LEVELS[QUALITY].fps;
    QUALITY_WEATHER = LEVELS[QUALITY].weather;
    QUALITY_ANIMATIONS = LEVELS[QUALITY].animations;
}

void Engine::createModel() {
    // A context loss during the start can lead here again; a model that already exists is kept and
    // not initialised twice.
    if (_model) return;
    _model = std::make_unique<Model>();
    // The public pointer is set before init(), so code that init() runs can already find the model
    // through the engine.
    model = _model.get();
    std::weak_ptr<int> alive = _alive;
    _model->init([this, alive] {
        if (!alive.expired()) onModelReady();
    });
}

void Engine::onModelReady() {
    _sounds =
        std::make_unique<SoundManager>([this](const std::string& KEY, int VALUE) { soSetInt(KEY, VALUE); });
    sounds = _sounds.get();
    // A value from an older or damaged store must still be a sound mode.
    _sounds->mute(Simulation::USE_FAST_SIM ? 0 : std::clamp(soGetInt("mute", 2), 0, 2));
    _sounds->appMuted(false);
    connectInput();
    // Must come before followFpsSwitch(), which shows no box while _inited is false.
    _inited = true;
    followFpsSwitch();
}

void Engine::followFpsSwitch() {
    // Runs on every tick, so the existence of _fpsDisplay serves as the record of what is shown:
    // the box is made or destroyed only when the switch and that state differ.
    if (Model::FPS_DISPLAY && !_fpsDisplay && _inited && stageGPU) {
        _fpsDisplay = std::make_unique<FPSDisplay>();
        _fpsDisplay->attach(*stageGPU);
    } else if (!Model::FPS_DISPLAY && _fpsDisplay) {
        _fpsDisplay->destroy();
        _fpsDisplay.reset();
    }
}

void Engine::connectInput() {
    platform::Platform* host = platform::Platform::instance();
    if (!host || _inputConnected) return;
    _inputConnected = true;
    platform::Runtime& runtime = host->runtime();
    // Desktop listens to the mouse alone and the other platforms to touch alone, so one press is
    // never delivered twice. Each disconnect entry compares the platform with the one it connected
    // to before using it.
    if (desktop()) {
        auto mouse = runtime.signalMouse.add(this, &Engine::onMouse);
        _disconnect.push_back([host, mouse] {
            if (platform::Platform::instance() == host) host->runtime().signalMouse.remove(mouse);
        });
    } else {
        auto touch = runtime.signalTouch.add(this, &Engine::onTouch);
        _disconnect.push_back([host, touch] {
            if (platform::Platform::instance() == host) host->runtime().signalTouch.remove(touch);
        });
    }
}

void Engine::run() {
    if (_sounds) _sounds->appActive(true);
    if (desktop()) {
        if (Simulation::USE_FAST_SIM && _model) {
            TrackData* track = _model->getTrackNextSimulation(-1, Simulation::TROPHY_TARGET);
            setPage(PageFactory::make("game", track, false));
        } else {
            setPage(PageFactory::make("tracks", 0, true));
        }
        return;
    }
    // A second track that is still locked stands for a player without progress. Only then, and
    // only once per store, the game opens straight in the first track's race; the flag is stored
    // before the page is made.
    TrackData* second = _model ? _model->getTrack(1) : nullptr;
    if (soGetInt("firstRun", 0) == 0 && second && second->locked) {
        soSetInt("firstRun", 1);
        Model::FIRST_SESSION = true;
        setPage(PageFactory::make("game", _model->getTrack(0), true));
    } else {
        setPage(PageFactory::make("main"));
    }
}

std::uint64_t Engine::pageSerial() const {
    return _page ? _page->serial : 0;
}

void Engine::setPage(std::shared_ptr<PageBase> PAGE) {
    // The loop is detached before anything else, so onFrame() is not called for a page that is
    // being torn down or is not ready yet. onPageReady() attaches it again.
    signalEnterFrame.remove(this, &Engine::onFrame);
    _loopAttached = false;
    if (_page) {
        // The start-up test is not remembered as a previous page, so a context rebuild never tries
        // to reopen it.
        if (_page->id != "preload") {
            _pagePreviousId = _page->id;
            _pagePreviousData = _page->constructorData;
        }
        // Moved out before destroy(), so code that runs inside destroy() finds no current page.
        // The list then keeps the object alive, since the caller may be one of its own methods.
        std::shared_ptr<PageBase> old = std::move(_page);
        _page.reset();
        old->destroy();
        _destroyedPages.push_back(std::move(old));
    }
    // No collector to hint: freed memory goes back at once (destroyed pages at the end of the frame).
    _page = std::move(PAGE);
    if (!_page) return;
    if (_model && _model->slLibrary) _model->slLibrary->setPage(_page->id, nativePageData(*_page));
    _page->stage = stageGPU.get();
    // A page may report ready long after init() returned. If another page has taken its place by
    // then, the serials differ and the report is dropped.
    const std::uint64_t shown = _page->serial;
    _page->init([this, shown] {
        if (pageSerial() == shown) onPageReady();
    });
}

void Engine::onPageReady() {
    _running = true;
    if (_page->id != "preload") _pageShown = true;
    debug("Engine: the page " + _page->id + " is shown");
    // The race page is shown without the shared background; every other page gets it back here.
    if (layerBackground) layerBackground->visible = _page->id != "game";
    signalEnterFrame.add(this, &Engine::onFrame);
    _loopAttached = true;
}

void Engine::onTweenStep() {
    // Tweens move first, so the page draws and steps with this tick's values. Freeing comes last,
    // when no page method is left on the call stack from the dispatch.
    if (platform::Platform* host = platform::Platform::instance()) host->tweens().update();
    signalEnterFrame.dispatch();
    followFpsSwitch();
    freeDestroyed();
}

void Engine::freeDestroyed() {
    _destroyedPages.clear();
}

void Engine::onFrame() {
    replayTouches();
    updateConsole();
    // A click may have switched the page: the new one is not ready, or the loop was detached.
    if (!_loopAttached) return;
    if (!_active || _paused || !_page) return;
    // A second owner for this call: the page may replace itself while it is drawn or stepped, and
    // _page would then no longer hold it.
    std::shared_ptr<PageBase> page = _page;
    // With QUALITY_FPS 3 the counter runs 1, 2, 0, so a race is drawn on each third call, while
    // step() still runs on every one and the race keeps its speed. The max() keeps the modulo from
    // dividing by zero.
    _cnt = (_cnt + 1) % std::max(1, QUALITY_FPS);
    if (_cnt == 0 || page->id != "game")
        if (stageGPU) stageGPU->draw(page->cameraMatrix);
    if (!page->destroyed()) page->step();
}

void Engine::replayTouches() {
    if (!_touch) return;
    // The queue is copied and cleared before any event goes out, because a handler may change the
    // page; touches that arrive meanwhile then count for the next frame.
    const bool down = _touchDown, move = _touchMove, up = _touchUp, upFirst = _touchUpFirst;
    const double downX = _touchDownX, downY = _touchDownY, moveX = _touchMoveX, moveY = _touchMoveY,
                 upX = _touchUpX, upY = _touchUpY;
    _touch = _touchDown = _touchMove = _touchUp = _touchUpFirst = false;
    if (!stageGPU) return;
    // A press and release within one frame are replayed as down, up. A release followed by a new
    // press is replayed as up, down, so the finger ends as pressed.
    if (up && upFirst) stageGPU->onTouch("mouseUp", upX, upY, 0, true, 0);
    if (down) stageGPU->onTouch("mouseDown", downX, downY, 0, true, 0);
    if (move) stageGPU->onTouch("mouseMove", moveX, moveY, 0, true, 0);
    if (up && !upFirst) stageGPU->onTouch("mouseUp", upX, upY, 0, true, 0);
}

void Engine::onTouch(const platform::TouchEvent& EVENT) {
    // Only the primary finger is followed. Each phase has one slot, so of three moves within a
    // frame just the last position is replayed.
    if (!EVENT.primary) return;
    switch (EVENT.phase) {
    case platform::TouchEvent::Phase::BEGIN:
        // A release queued before this press belongs to the earlier press and is replayed first.
        if (_touchUp) _touchUpFirst = true;
        _touchDown = true;
        _touchDownX = EVENT.x;
        _touchDownY = EVENT.y;
        _touchMoving = true;
        break;
    case platform::TouchEvent::Phase::MOVE:
        // Moves without a press in progress are dropped and do not mark the queue as filled.
        if (!_touchMoving) return;
        _touchMove = true;
        _touchMoveX = EVENT.x;
        _touchMoveY = EVENT.y;
        break;
    case platform::TouchEvent::Phase::END:
        _touchUp = true;
        // This release now follows the press. For up, down, up within one frame, the first up sets
        // the flag and the last one clears it and overwrites the position, so the replay is down,
        // up.
        _touchUpFirst = false;
        _touchUpX = EVENT.x;
        _touchUpY = EVENT.y;
        _touchMoving = false;
        break;
    }
    _touch = true;
}

// Unlike touches, mouse events go to the stage at once instead of waiting for onFrame(). Moves
// pass only while the button is held, and the wheel delta is cut to a whole number.
void Engine::onMouse(const platform::MouseEvent& EVENT) {
    if (!stageGPU) return;
    switch (EVENT.phase) {
    case platform::MouseEvent::Phase::DOWN:
        _mouseMoving = true;
        stageGPU->onTouch("mouseDown", EVENT.x, EVENT.y, 0, true, 0);
        break;
    case platform::MouseEvent::Phase::MOVE:
        if (_mouseMoving) stageGPU->onTouch("mouseMove", EVENT.x, EVENT.y, 0, true, 0);
        break;
    case platform::MouseEvent::Phase::UP:
        _mouseMoving = false;
        stageGPU->onTouch("mouseUp", EVENT.x, EVENT.y, 0, true, 0);
        break;
    case platform::MouseEvent::Phase::WHEEL:
        stageGPU->onTouch("mouseWheel", EVENT.x, EVENT.y, static_cast<int>(EVENT.delta), true, 0);
        break;
    }
}

void Engine::onContextRebuild() {
    // Going through setPage() stores the lost page's id and data as the previous page, which is
    // what the choice further down reads.
    setPage(nullptr);
    if (layerBackground) {
        stageGPU->removeLayer(layerBackground);
        layerBackground->destroy();
        layerBackground.reset();
    }
    // Both overlays let go of the stage before its context is replaced. The frame-rate box is
    // attached again below; the console waits for updateConsole().
    if (_fpsDisplay) _fpsDisplay->detach();
    if (_console) _console->detach();
    stageGPU->recreateContext();
    // The previous manager goes with its atlases and programs before the new one registers.
    _manager.reset();
    _manager = std::make_unique<GPUManager>(*stageGPU);
    if (_fpsDisplay) _fpsDisplay->attach(*stageGPU);
    loadBackground([this] {
        addBackground();
        // Lost before the start finished: the step that was waiting goes on, no page is opened by id.
        if (!_qualityDecided) {
            decideStartQuality([this] {
                _qualityDecided = true;
                createModel();
            });
            return;
        }
        // The level is decided but the model is still loading: no page was open, so none is
        // restored.
        if (!_inited) return;
        std::shared_ptr<PageBase> page;
        // The data type is checked along with the id, as the factory needs the matching argument.
        // An unknown id, no id or data of another type ends at "main".
        const std::string previous = _pagePreviousId.value_or("");
        if (previous == "packs") {
            page = PageFactory::make("packs");
        } else if (previous == "tracks" && std::any_cast<int>(&_pagePreviousData)) {
            page = PageFactory::make("tracks", _pagePreviousData, false);
        } else if (previous == "game" && std::any_cast<TrackData*>(&_pagePreviousData)) {
            page = PageFactory::make("game", _pagePreviousData, false);
        } else {
            page = PageFactory::make("main");
        }
        // setPage() takes the pointer over, so a second one is kept to mark the new page.
        std::shared_ptr<PageBase> opened = page;
        setPage(std::move(page));
        opened->recreated = true;
    });
}

void Engine::setFrameHandler(bool ON) {
    platform::Platform* host = platform::Platform::instance();
    // Does nothing until takeFramePump() was called, so pause() and resume() cannot attach a
    // second handler while the main class still drives the frames.
    if (!host || !_framePump) return;
    if (ON)
        host->runtime().signalEnterFrame.add(this, &Engine::onTweenStep);
    else
        host->runtime().signalEnterFrame.remove(this, &Engine::onTweenStep);
}

void Engine::takeFramePump() {
    _framePump = true;
    // If the game is paused or inactive now, attaching is left to resume() or activate().
    if (_active && !_paused) setFrameHandler(true);
}

void Engine::pause() {
    _paused = true;
    if (_sounds) _sounds->appActive(false);
    // Stops tweens as well as pages, since both run from this handler. Only a race is told to
    // pause itself.
    setFrameHandler(false);
    if (_page && _page->id == "game") _page->pause();
}

void Engine::resume() {
    _paused = false;
    // Pause and inactivity are separate states, and frames run only when neither holds. Resuming
    // in the background just clears the flag; activate() later finds _paused false and starts
    // sound and frames.
    if (_active) {
        if (_sounds) _sounds->appActive(true);
        setFrameHandler(true);
    }
}

void Engine::activate() {
    // Recorded before the early returns, so an activation during the start still counts when the
    // first page appears.
    _active = true;
    if (!_inited || !_running) return;
    if (Simulation::USE_FAST_SIM) return;
    performance->activate();
    if (_model) _model->appActivated();
    if (!_paused) {
        if (_sounds) _sounds->appActive(true);
        setFrameHandler(true);
    }
    // A page that is still loading is skipped, because onPageReady() attaches the loop when it is
    // done.
    if (_page && _page->_inited) {
        signalEnterFrame.add(this, &Engine::onFrame);
        _loopAttached = true;
    }
}

void Engine::deactivate() {
    // Sound stops before the early returns, so the app falls silent even when it leaves the
    // foreground during the start. In that case the frame pump stays attached, and the false
    // _active keeps onFrame() from drawing.
    if (platform::Platform* host = platform::Platform::instance())
        if (auto* audio = host->audio.get<platform::Audio>()) audio->stopAll();
    _active = false;
    if (_sounds) _sounds->appActive(false);
    if (!_inited || !_running) return;
    if (Simulation::USE_FAST_SIM) return;
    if (_page) {
        signalEnterFrame.remove(this, &Engine::onFrame);
        _loopAttached = false;
    }
    performance->deactivate();
    if (_model) _model->appDeactivated();
    setFrameHandler(false);
    if (_page && _page->id == "game") _page->deactivate();
}

void Engine::onBackPressed(const platform::KeyEvent& EVENT) {
    // Whole milliseconds: a press exactly the interval after the last is never refused by a rounding.
    const std::int64_t now = platform::Clock::getTimer();
    // A refused press does not move _lastBackPress. After a press at 0, one at 200 is swallowed
    // and one at 300 is accepted. The large negative start value lets the first press through.
    if (now - _lastBackPress < BACK_KEY_INTERVAL_MS) {
        EVENT.preventDefault();
        EVENT.stopPropagation();
        return;
    }
    _lastBackPress = now;
    // The library is asked first; the page sees the key only if the library did not take it.
    const bool taken = _model && _model->slLibrary && _model->slLibrary->backButtonPressed();
    if (!taken && _page) _page->backButtonPressed(EVENT);
}

void Engine::onKeyUp(const platform::KeyEvent& EVENT) {
    using platform::KeyCode;
    static const std::map<int, std::string> LANGUAGES = {
        {KeyCode::Q, "en"}, {KeyCode::W, "de"}, {KeyCode::E, "es"}, {KeyCode::R, "it"}, {KeyCode::T, "ar"},
        {KeyCode::Z, "fr"}, {KeyCode::U, "ja"}, {KeyCode::I, "ko"}, {KeyCode::O, "ru"}, {KeyCode::P, "zh"},
        {KeyCode::A, "tr"}, {KeyCode::S, "pt"}, {KeyCode::D, "mx"}};
    const int code = EVENT.keyCode;
    // Digits 1 to 4 pass their own value on: key 3 calls endRace(3), and only during a race.
    if (code >= KeyCode::NUMBER_0 + 1 && code <= KeyCode::NUMBER_0 + 4) {
        if (_page && _page->id == "game") _page->endRace(code - KeyCode::NUMBER_0);
    } else if (code == KeyCode::UP) {
        performance->qualityRaise();
    } else if (code == KeyCode::DOWN) {
        performance->qualityLower();
    } else if (code == KeyCode::NUMBER_0) {
        if (platform::GPUSurface* gpu = surface(); gpu && stageGPU) gpu->loseContext();
    } else if (auto language = LANGUAGES.find(code); language != LANGUAGES.end()) {
        Translation::setLanguage(language->second);
    } else if (code == Converter::KEY_CODE) {
        if (_converter) _earlierConverters.push_back(std::move(_converter));
        _converter = std::make_unique<Converter>();
        _converter->run();
        openConsole(false);
    } else if (code == KeyCode::F2) {
        if (_converterTranslation) _earlierTranslationTools.push_back(std::move(_converterTranslation));
        _converterTranslation = std::make_unique<ConverterTranslation>();
        _converterTranslation->run();
        openConsole(true);
    }
}

void Engine::openConsole(bool TRANSLATION) {
    // The flag picks the tool whose text is shown, and the tool must already exist:
    // updateConsole() drops the console when it finds none. An open overlay is reused.
    _consoleTranslation = TRANSLATION;
    if (!_console) _console = std::make_unique<ConsoleOverlay>();
    updateConsole();
}

void Engine::updateConsole() {
    if (!_console) return;
    // Read anew on every frame, so lines the tool adds while it works appear without a notice from
    // it.
    const std::string* text = _consoleTranslation
                                  ? (_converterTranslation ? &_converterTranslation->txt : nullptr)
                                  : (_converter ? &_converter->txt : nullptr);
    if (!text) {
        _console.reset();
        return;
    }
    // Attached again here after a context loss, once the stage has the new context.
    if (!_console->attached() && stageGPU && _manager)
        _console->attach(*stageGPU, WIDTH_NATIVE, HEIGHT_NATIVE);
    _console->show(*text, _fpsDisplay ? _fpsDisplay->layer() : nullptr);
}

std::int32_t Engine::soGetInt(const std::string& ID, std::int32_t DEFAULT) const {
    // DEFAULT covers three cases: no open store, an absent key and a value that cannot be read as
    // an integer.
    if (!_so || !_so->has(ID)) return DEFAULT;
    return _so->getInt(ID).value_or(DEFAULT);
}

void Engine::soSetInt(const std::string& ID, std::int32_t VALUE) {
    // Without a store the write is dropped, and later reads go on giving their defaults.
    if (_so) _so->setInt(ID, VALUE);
}

std::optional<std::string> Engine::soGetString(const std::string& ID,
                                               std::optional<std::string> DEFAULT) const {
    // DEFAULT stands in for a closed store or an absent key; for a key that is present, the
    // store's answer is returned as it is.
    if (!_so || !_so->has(ID)) return DEFAULT;
    return _so->getString(ID);
}

void Engine::soSetString(const std::string& ID, const std::string& VALUE) {
    if (_so) _so->setString(ID, VALUE);
}
