/*
 * Drives the start-up as a chain of stages held in _stage: the first display size loads the
 * splash, the splash starts a short delay, the delay starts the engine, and polling then waits for
 * the engine to be ready and running. The constructor fills the static settings of Model and
 * Engine and connects the runtime's signals, but makes no engine yet. onStartFrame is the motor:
 * it moves the delays on, runs the current check and presents the splash when nothing else has
 * presented. handOver stops that motor and gives the frames to the engine. Steps that run later
 * test _alive or are disconnected in the destructor.
 */
#include "SkidLoop.h"

#include "SplashOverlay.h"
#include "core/GPUStage.h"
#include "core/GPUText.h"
#include "debug.h"
#include "model/Model.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "pages/Pages.h"
#include "platform/KeyCode.h"
#include "platform/Platform.h"
#include "platform/ProcessMemory.h"
#include "platform/gpu/GPUSurface.h"
#include "platform/raster/FontRegistry.h"
#include "translations/Translation.h"
#include "utils/QueueItemBitmap.h"
#include "utils/QueueLoader.h"
#include "utils/Rounding.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

std::string SkidLoop::fontLatin = "fontLatin";

// Ordered from the smallest scale to the largest. chooseAssetRow returns an index into this table,
// and its PRESENT flags use the same order, so a changed row order or count must be carried over
// there.
const std::array<SkidLoop::AssetRow, 3> SkidLoop::ASSET_ROWS = {{
    {"0x/", 0.5, 480, 320},
    {"1x/", 1, 960, 640},
    {"2x/", 2, 2048, 1536},
}};

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char holding a non-ASCII byte can have.
std::string lower(std::string TEXT) {
    std::transform(TEXT.begin(), TEXT.end(), TEXT.begin(), [](unsigned char c) { return std::tolower(c); });
    return TEXT;
}

std::string upper(std::string TEXT) {
    std::transform(TEXT.begin(), TEXT.end(), TEXT.begin(), [](unsigned char c) { return std::toupper(c); });
    return TEXT;
}

// Case is ignored, so "TRUE" counts as true. A missing attribute has an empty value and reads as
// false, and so does other text such as "1" or "yes".
bool isTrue(const pugi::xml_attribute& ATTRIBUTE) {
    return lower(ATTRIBUTE.value()) == "true";
}

// The element's whole text: every text and CDATA child, where child_value() gives only the first.
std::string wholeText(const pugi::xml_node& NODE) {
    // A null node has no children, so a missing element gives an empty string without a check by
    // the caller.
    std::string text;
    for (pugi::xml_node child : NODE.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return text;
}

} // namespace

void SkidLoop::parseConfig(const std::string& XML) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_string(XML.c_str());
    if (!parsed)
        debug("SkidLoop: the platform configuration is not XML (" + std::string(parsed.description()) +
              "); every setting reads as empty");
    // After a failed parse this is a null node. pugixml answers child() and attribute() on a null
    // node with null ones, so the reads below need no checks and yield empty text or false.
    const pugi::xml_node config = parsed ? document.child("config") : pugi::xml_node();
    const pugi::xml_node games = config.child("google_game_service");
    const pugi::xml_node debugNode = config.child("debug");
    const pugi::xml_node facebook = config.child("facebook");
    const pugi::xml_node feed = facebook.child("feed");
    const pugi::xml_node gplus = config.child("gplus");
    const pugi::xml_node share = gplus.child("share");

    Model::ENABLE_GAME_SERVICE = isTrue(games.attribute("enabled"));
    Model::DEBUG = isTrue(debugNode.child("traces").attribute("enabled"));
    Model::DEBUG_NOTIFICATIONS = isTrue(debugNode.child("notifications").attribute("enabled"));
    Model::URL_STORE = wholeText(config.child("storeUrl"));
    Model::ANALYTICS = wholeText(config.child("analytics"));
    Model::FB_ENABLED = isTrue(facebook.attribute("enabled"));
    Model::FB_ID = facebook.attribute("id").value();
    Model::FB_URL_SCHEME_SUFFIX = facebook.attribute("urlSchemeSuffix").value();
    Model::FB_FEED_NAME = wholeText(feed.child("name"));
    Model::FB_FEED_CAPTION = wholeText(feed.child("caption"));
    Model::FB_FEED_MESSAGE = wholeText(feed.child("message"));
    Model::FB_FEED_DESCRIPTION = wholeText(feed.child("description"));
    Model::FB_FEED_LINK_URL = wholeText(feed.child("linkURL"));
    Model::FB_FEED_IMAGE_URL = wholeText(feed.child("imageURL"));
    Model::GPLUS_ENABLED = isTrue(gplus.attribute("enabled"));
    Model::GPLUS_SHARE_TEXT = wholeText(share.child("text"));
    Model::GPLUS_SHARE_LINK_URL = wholeText(share.child("linkURL"));
    // Document order: a later entry under the same key replaces an earlier one.
    for (pugi::xml_node board : games.children("leaderboard"))
        Model::GAME_CENTER[board.attribute("gc").value()] = board.attribute("id").value();
    // Keys are stored in upper case, so a lookup in ACHIEVEMENTS must use the upper-case name.
    // Entries are added to the map without clearing it first, so a second parse keeps keys that
    // its own document does not mention.
    for (pugi::xml_node achievement : games.children("achievement"))
        Model::ACHIEVEMENTS[upper(achievement.attribute("name").value())] =
            achievement.attribute("id").value();
}

// The system name is tested before the runtime version, so a desktop system gives "win" whatever
// the version text says. The searches are case-sensitive, and a device that matches none of them
// counts as "android".
std::string SkidLoop::detectPlatform(const platform::DeviceInfo& DEVICE) {
    if (DEVICE.os.find("Windows") != std::string::npos || DEVICE.os.find("Mac") != std::string::npos)
        return "win";
    if (DEVICE.runtimeVersion.find("IOS") != std::string::npos) return "ios";
    return "android";
}

int SkidLoop::chooseAssetRow(int HEIGHT_NATIVE, const std::array<bool, 3>& PRESENT) {
    // Heights up to 479 want row 0, 480 to 1079 row 1, and 1080 upwards row 2. For example, a
    // height of 1080 with only 0x/ present wants row 2, steps down and returns 0; a height of 320
    // with only 2x/ present wants row 0, finds nothing there and steps up to 2.
    const int wanted = HEIGHT_NATIVE < 480 ? 0 : HEIGHT_NATIVE < 1080 ? 1 : 2;
    // The largest folder at or below the wanted one; failing that, the smallest above it.
    for (int row = wanted; row >= 0; --row)
        if (PRESENT[row]) return row;
    for (int row = wanted + 1; row < 3; ++row)
        if (PRESENT[row]) return row;
    return -1;
}

void SkidLoop::setResources(int WIDTH, int HEIGHT, bool DESKTOP, const std::array<bool, 3>& PRESENT) {
    // A device may report its screen in portrait, so the longer side is taken as the width: 1080 x
    // 1920 becomes 1920 x 1080. A desktop display keeps its sides as they are, even when it is
    // taller than wide.
    const int nativeWidth = DESKTOP ? WIDTH : std::max(WIDTH, HEIGHT);
    const int nativeHeight = DESKTOP ? HEIGHT : std::min(WIDTH, HEIGHT);
    Engine::WIDTH_NATIVE = Engine::WIDTH = nativeWidth;
    Engine::HEIGHT_NATIVE = Engine::HEIGHT = nativeHeight;
    int row = chooseAssetRow(nativeHeight, PRESENT);
    if (row < 0) {
        debug("SkidLoop: none of the asset folders 0x/, 1x/, 2x/ exists; taking 1x/");
        row = 1;
    }
    const AssetRow& chosen = ASSET_ROWS[row];
    Engine::SCALE = chosen.scale;
    Engine::ASSETS_ROOT = chosen.folder;
    // The smaller ratio is taken so that the whole design area fits the screen; the other axis
    // then gets more than its design size. With 1800 x 960 pixels and row 1 the ratios are 1.875
    // and 1.5, so the stage scale is 1.5.
    Engine::SCALE_STAGE = std::min(static_cast<double>(nativeWidth) / chosen.designWidth,
                                   static_cast<double>(nativeHeight) / chosen.designHeight);
    // Turns the logical size into stage units: 1800 x 960 at scale 1.5 becomes 1200 x 640. A
    // display side of zero gives scale 0; the native size set above then stays, and the divisions
    // here and for the text presets are avoided.
    if (Engine::SCALE_STAGE > 0) {
        Engine::WIDTH = toInt32(nativeWidth / Engine::SCALE_STAGE);
        Engine::HEIGHT = toInt32(nativeHeight / Engine::SCALE_STAGE);
    }
    const double scale = Engine::SCALE;
    GPUText::SIZE_13 = 18 * scale;
    GPUText::SIZE_20 = 26 * scale;
    GPUText::SIZE_26 = 36 * scale;
    GPUText::SIZE_40 = 52 * scale;
    // Smoothing shrinks with the asset scale while the outline below grows with it; both are
    // divided by the stage scale. At asset scale 2 and stage scale 0.75 that gives 0.06 / 2 / 0.75
    // = 0.04 for the smoothing and 0.08 * 2 / 0.75, about 0.213, for the outline.
    GPUText::SMOOTHING = Engine::SCALE_STAGE > 0 ? 0.06 / scale / Engine::SCALE_STAGE : 0.06 / scale;
    GPUText::OUTLINE = Engine::SCALE_STAGE > 0 ? 0.08 * scale / Engine::SCALE_STAGE : 0.08 * scale;
    GPUText::OUTLINE_ALPHA = 0.12;
}

bool SkidLoop::registerFontLatin(const std::filesystem::path& APPLICATION) {
    if (platform::FontRegistry::isEmbedded(fontLatin)) return true;
    // A bold design, registered as the font's regular face: what the cut-outs and font atlases draw with.
    const std::filesystem::path shipped = APPLICATION / "fonts" / "fontLatin.ttf";
    // The error_code overload keeps exists() from throwing on a file system error; such an error
    // simply counts as a missing font file and leads on to the next choice.
    std::error_code error;
    if (std::filesystem::exists(shipped, error) &&
        platform::FontRegistry::registerEmbedded(fontLatin, shipped.string()))
        return true;
    const std::string system = platform::FontRegistry::DEVICE_FONT_DIR + "/DejaVuSans-Bold.ttf";
    if (std::filesystem::exists(system, error) &&
        platform::FontRegistry::registerEmbedded(fontLatin, system)) {
        trace("SkidLoop: " + shipped.string() + " is missing or damaged; " + fontLatin + " is the system's " +
              system);
        return true;
    }
    trace("SkidLoop: neither " + shipped.string() + " nor " + system + " loads: " + fontLatin +
          " is not embedded and texts fall back to the device font");
    return false;
}

const char* SkidLoop::stageName(Stage STAGE) {
    switch (STAGE) {
    case Stage::WAITING_FOR_SIZE:
        return "waiting for the display's size";
    case Stage::SPLASH_LOADING:
        return "loading the splash";
    case Stage::SPLASH_SHOWN:
        return "showing the splash";
    case Stage::ENGINE_INITIALISING:
        return "starting the engine";
    case Stage::POLL_INITED:
        return "waiting for the engine's start";
    case Stage::POLL_RUNNING:
        return "waiting for the first page";
    case Stage::HANDED_OVER:
        return "running";
    }
    return "";
}

// The order matters: the configuration is parsed before Model::DEBUG is read for the error
// handler, and Engine::PLATFORM is set before the first resize, whose handler chooses the display
// or the screen size by it.
SkidLoop::SkidLoop(platform::Platform& PLATFORM, std::optional<std::string> PLATFORM_OVERRIDE,
                   std::string CONFIG)
    : _platform(PLATFORM), _overlay(std::make_unique<SplashOverlay>()) {
    platform::returnLargeBlocksToTheSystem();
    platform::Runtime& runtime = _platform.runtime();
    // The game scales itself through SCALE_STAGE.
    platform::StageSettings settings;
    settings.scaleContent = false;
    settings.align = platform::StageSettings::Align::TOP_LEFT;
    settings.frameRate = 60;
    settings.landscape = true;
    settings.fullScreen = runtime.stage().fullScreen;
    runtime.setStage(settings);
    // The settings store is opened, excluded from backups, by the engine.

    parseConfig(CONFIG);
    registerFontLatin(_platform.folders().application);
    // Localisation reads its file from the application folder.
    Translation::FILE_PATH = (_platform.folders().application / "translation.json").string();

    Engine::PLATFORM = PLATFORM_OVERRIDE ? *PLATFORM_OVERRIDE : detectPlatform(runtime.deviceInfo());
    // Devices are forced to full screen, while the desktop keeps the mode the runtime already had.
    // The same settings object is sent again, so the values set above stay in force.
    if (Engine::PLATFORM != "win") {
        settings.fullScreen = true;
        runtime.setStage(settings);
    }

    std::weak_ptr<int> alive = _alive;
    auto keyDown = runtime.signalKeyDown.add(this, &SkidLoop::onKeyDown);
    auto keyUp = runtime.signalKeyUp.add(this, &SkidLoop::onKeyUp);
    auto activate = runtime.signalActivate.add(this, &SkidLoop::onActivate);
    auto deactivate = runtime.signalDeactivate.add(this, &SkidLoop::onDeactivate);
    // We are on the display from the start: the first resize sets everything up.
    auto resize = runtime.signalResize.addOnce(this, &SkidLoop::onResizeFirst);
    // The closure keeps the listener handles, so the destructor can undo the connections without a
    // field for each of them. It holds the runtime by reference, so the platform must outlive this
    // object.
    _disconnect.push_back([&runtime, keyDown, keyUp, activate, deactivate, resize] {
        runtime.signalKeyDown.remove(keyDown);
        runtime.signalKeyUp.remove(keyUp);
        runtime.signalActivate.remove(activate);
        runtime.signalDeactivate.remove(deactivate);
        runtime.signalResize.remove(resize);
    });
    // Decided once, here: turning traces on later does not add the handler.
    if (Model::DEBUG) {
        auto error = runtime.signalUncaughtError.add(this, &SkidLoop::onUncaughtError);
        _disconnect.push_back([&runtime, error] { runtime.signalUncaughtError.remove(error); });
    }
    watchSurface();
}

// The pump and the pending delay are stopped first, so neither can start another step during the
// teardown.
SkidLoop::~SkidLoop() {
    setPump(false);
    if (_platform.tweens().isActive(_delay)) _platform.tweens().kill(_delay);
    // _surface is a plain pointer that is not owned here. It is used only while the platform still
    // names the same surface, and the hook is cleared because it captures this object.
    if (_surface && platform::GPUSurface::of(_platform) == _surface && _surface->context())
        _surface->context()->beforePresent = nullptr;
    for (auto& disconnect : _disconnect)
        disconnect();
    if (_loader) _loader->destroy();
    // Done by hand because engine is declared before the private members: left to the implicit
    // order, it would be destroyed after the overlay, the loader and _alive.
    engine.reset();
}

void SkidLoop::watchSurface() {
    _surface = platform::GPUSurface::of(_platform);
    if (!_surface) return;
    platform::GPUSurface* surface = _surface;
    auto created = surface->signalContextCreated.add(this, &SkidLoop::onContextCreated);
    platform::Platform* host = &_platform;
    // Looks the surface up again at disconnect time, since it may have gone or been replaced since
    // then; the stored pointer is only compared until it is known to be current.
    _disconnect.push_back([surface, host, created] {
        if (platform::GPUSurface::of(*host) == surface) surface->signalContextCreated.remove(created);
    });
    // A context that already exists was created before the listener was added, so it gets its hook
    // here.
    if (surface->context()) onContextCreated();
}

void SkidLoop::onContextCreated() {
    if (!_surface || !_surface->context()) return;
    std::weak_ptr<int> alive = _alive;
    // The hook belongs to one context, so each newly created context must be given it again or the
    // splash would not be drawn on it.
    _surface->context()->beforePresent = [this, alive](platform::GPUContext& CONTEXT) {
        if (!alive.expired()) onPresentHook(CONTEXT);
    };
}

void SkidLoop::onPresentHook(platform::GPUContext& CONTEXT) {
    // Tells onStartFrame that this frame has already been presented, so that it does not present a
    // second time.
    _presented = true;
    if (_overlay->visible()) {
        _overlay->draw(CONTEXT);
        // The overlay has just drawn on the context outside the stage's own drawing, so state
        // remembered from before can no longer be relied on.
        GPUStage::resetCache();
    }
    if (onPresent) onPresent(CONTEXT);
}

// Draws nothing itself: present() leads to onPresentHook through the context's beforePresent hook,
// and the overlay is drawn there.
void SkidLoop::presentOverlay() {
    if (!_surface || !_surface->context() || _surface->context()->lost()) return;
    platform::GPUContext& context = *_surface->context();
    // Before the engine's stage exists nobody has sized the back buffer.
    if (context.backBufferWidth() <= 0 || context.backBufferHeight() <= 0)
        context.configureBackBuffer(_platform.runtime().displayWidth(), _platform.runtime().displayHeight());
    context.present();
}

// Runs at the first resize and again just before the engine's init, so the engine starts with the
// current size. Devices use the screen resolution and the desktop its display size.
void SkidLoop::setResources() {
    platform::Runtime& runtime = _platform.runtime();
    const bool desktop = Engine::PLATFORM == "win";
    const int width = desktop ? runtime.displayWidth() : runtime.deviceInfo().screenWidth;
    const int height = desktop ? runtime.displayHeight() : runtime.deviceInfo().screenHeight;
    std::array<bool, 3> present{};
    for (std::size_t row = 0; row < ASSET_ROWS.size(); ++row) {
        std::error_code error;
        present[row] =
            std::filesystem::is_directory(_platform.folders().application / ASSET_ROWS[row].folder, error);
    }
    // Copied before the call because the static setResources overwrites ASSETS_ROOT. The first run
    // has no earlier folder to compare with, hence the test of the stage.
    const std::string before = Engine::ASSETS_ROOT;
    setResources(width, height, desktop, present);
    if (_stage != Stage::WAITING_FOR_SIZE && Engine::ASSETS_ROOT != before)
        debug("SkidLoop: the asset folder changed from " + before + " to " + Engine::ASSETS_ROOT +
              " after the splash was loaded");
}

void SkidLoop::onResizeFirst(int /*WIDTH*/, int /*HEIGHT*/) {
    setResources();
    _overlay->backdrop = true;
    // Set before load() is called, because showSplash ignores any result that arrives in another
    // stage.
    _stage = Stage::SPLASH_LOADING;

    _loader = std::make_unique<QueueLoader>();
    _loader->addItem(std::make_shared<QueueItemBitmap>(Engine::ASSETS_ROOT + "tt.png"), "klv");
    _loader->signalQueueLoaded.add(this, &SkidLoop::onSplashLoaded);
    _loader->signalItemLoaded.add([this](QueueItem* ITEM) {
        if (ITEM && ITEM->error()) onSplashFailed(*ITEM->error());
    });
    // Started only after both listeners are in place, so a load that ends at once is still
    // noticed.
    _loader->load();

    registerPages();
    // A failed construction leaves engine null and the start-up carries on with the splash. The
    // later steps test the pointer, and checkStall finally logs that there is no engine.
    try {
        engine = std::make_unique<Engine>();
    } catch (const std::exception& ERROR) {
        trace(std::string("SkidLoop: the engine could not be made: ") + ERROR.what());
    } catch (...) {
        trace("SkidLoop: the engine could not be made");
    }
    // The desktop can show the splash at once; the engine's init asks for the context it draws on again.
    if (_surface && !_surface->context())
        _surface->requestContext({std::string(platform::GPUSurface::PROFILE_EXTENDED),
                                  std::string(platform::GPUSurface::PROFILE_BASELINE)});
    setPump(true);
    _recentre = true;
    auto resize = _platform.runtime().signalResize.add(this, &SkidLoop::onResizeLater);
    platform::Runtime* runtime = &_platform.runtime();
    _disconnect.push_back([runtime, resize] { runtime->signalResize.remove(resize); });
}

void SkidLoop::onResizeLater(int WIDTH, int HEIGHT) {
    // Does nothing without a splash picture, as after a failed load, and nothing after handOver
    // has cleared _recentre.
    if (!_recentre || !_overlay->picture()) return;
    _overlay->centre(WIDTH, HEIGHT, Engine::SCALE);
}

void SkidLoop::onSplashLoaded() {
    std::shared_ptr<platform::Bitmap> bitmap;
    // The cast gives null for a missing item or one of another type; showSplash then goes on with
    // the backdrop alone.
    if (auto item = std::dynamic_pointer_cast<QueueItemBitmap>(_loader->getItemById("klv")))
        bitmap = item->bitmapData;
    showSplash(std::move(bitmap));
}

void SkidLoop::onSplashFailed(const std::string& WHY) {
    // The queue never reports a failed item: go on without the picture rather than wait for ever.
    trace("SkidLoop: the splash " + Engine::ASSETS_ROOT + "tt.png did not load (" + WHY +
          "); starting without it");
    showSplash(nullptr);
}

void SkidLoop::showSplash(std::shared_ptr<platform::Bitmap> BITMAP) {
    // Both the loaded and the failed path end here. The first one moves the stage on, so a second
    // call cannot schedule the engine's start twice.
    if (_stage != Stage::SPLASH_LOADING) return;
    _stage = Stage::SPLASH_SHOWN;
    if (BITMAP && !BITMAP->isEmpty()) {
        _overlay->setPicture(std::move(BITMAP));
        _overlay->centre(_platform.runtime().displayWidth(), _platform.runtime().displayHeight(),
                         Engine::SCALE);
    }
    std::weak_ptr<int> alive = _alive;
    // Counted in frames and moved on by the tween update in onStartFrame. The handle is kept so
    // that the destructor can kill the call while it is pending.
    _delay = _platform.tweens().delayedCall(
        10,
        [this, alive] {
            if (alive.expired()) return;
            startEngine();
        },
        true);
}

// Goes on even without an engine, so that polling begins and the stall message can give the
// reason.
void SkidLoop::startEngine() {
    setResources();
    _stage = Stage::ENGINE_INITIALISING;
    if (engine) engine->init();
    std::weak_ptr<int> alive = _alive;
    _delay = _platform.tweens().delayedCall(
        20,
        [this, alive] {
            if (alive.expired()) return;
            // Polling starts only after this second delay; from then on onStartFrame calls the
            // check on each pump frame.
            _stage = Stage::POLL_INITED;
            _checkFunction = [this] { checkInited(); };
        },
        true);
}

void SkidLoop::setPump(bool ON) {
    // Makes repeated calls harmless: without this test, an activation while the pump is already on
    // would add the listener a second time.
    if (ON == _pumping) return;
    _pumping = ON;
    if (ON)
        _platform.runtime().signalEnterFrame.add(this, &SkidLoop::onStartFrame);
    else
        _platform.runtime().signalEnterFrame.remove(this, &SkidLoop::onStartFrame);
}

// _presented is cleared before anything that may present. The tween update can change the stage,
// so it comes before the check, and checkStall comes last to see the stage the frame ended in.
void SkidLoop::onStartFrame() {
    ++_startFrames;
    _presented = false;
    _platform.tweens().update();
    // The engine gets its frames from here until the hand-over, but only once its stage has a GPU
    // context.
    if (engine && engine->stageGPU && engine->stageGPU->gpuContext) engine->signalEnterFrame.dispatch();
    if (_checkFunction) {
        // A copy: the check may replace itself.
        auto check = _checkFunction;
        check();
    }
    // Covers the frames in which the engine has not presented, so that the backdrop and splash
    // stay on the screen.
    if (!_initComplete && _overlay->visible() && !_presented) presentOverlay();
    checkStall();
}

void SkidLoop::checkInited() {
    if (!engine || !engine->inited()) return;
    _stage = Stage::POLL_RUNNING;
    // The next check is installed before run() is called, and it is first asked on the following
    // frame.
    _checkFunction = [this] { checkRunning(); };
    engine->run();
}

void SkidLoop::checkRunning() {
    if (engine && engine->running()) handOver();
}

void SkidLoop::handOver() {
    // Stopped before the engine takes the pump, so that one display frame does not drive the
    // engine from both sides.
    setPump(false);
    _checkFunction = nullptr;
    engine->takeFramePump();
    _recentre = false;
    _overlay->removePicture();
    _overlay->backdrop = false;
    // From here on onActivate no longer restarts the start-up pump.
    _initComplete = true;
    _stage = Stage::HANDED_OVER;
    if (_loader) _loader->destroy();
    GPUStage::resetCache();
}

// Logs once for each stage that lasts too long. A stage first seen at frame 12 is reported at
// frame 612, when 612 - 12 is no longer below 600. Only pump frames count, so time spent
// deactivated is not taken for a stall.
void SkidLoop::checkStall() {
    if (_stage != _stallStage) {
        _stallStage = _stage;
        _stageSince = _startFrames;
        _stallLogged = false;
    }
    if (_stallLogged || _startFrames - _stageSince < STALL_FRAMES) return;
    _stallLogged = true;
    std::string why;
    // Tested before the missing engine, because the splash loads without one and is what holds the
    // start-up at this stage.
    if (_stage == Stage::SPLASH_LOADING) {
        why = "the splash " + Engine::ASSETS_ROOT + "tt.png has not loaded";
    } else if (!engine) {
        why = "there is no engine";
    } else if (_stage == Stage::POLL_INITED) {
        // A missing background tile holds nothing up: the engine goes on without it.
        if (!_surface)
            why = "there is no GPU surface";
        else if (!engine->stageGPU)
            why = "no GPU context has been created";
        else if (engine->model && !engine->model->inited())
            why = "the game model has not finished loading";
        else
            why = "the engine has not finished its start";
    } else if (_stage == Stage::POLL_RUNNING) {
        why = "the first page has not finished loading";
    } else {
        why = "nothing has moved on";
    }
    trace("SkidLoop: the start-up is still " + std::string(stageName(_stage)) + " after " +
          std::to_string(STALL_FRAMES) + " frames: " + why);
}

void SkidLoop::onKeyDown(const platform::KeyEvent& EVENT) {
    // Leaving the application is the game's decision, not the system's.
    if (EVENT.keyCode == platform::KeyCode::BACK) EVENT.preventDefault();
}

void SkidLoop::onKeyUp(const platform::KeyEvent& EVENT) {
    // Until the engine is initialised, a release of BACK is not handled here; onKeyDown has
    // already prevented the default for the press.
    if (EVENT.keyCode == platform::KeyCode::BACK && engine && engine->inited()) {
        engine->onBackPressed(EVENT);
        EVENT.preventDefault();
        EVENT.stopPropagation();
    }
    // On "win" every key goes to the engine as well, including a BACK that was handled above.
    if (Engine::PLATFORM == "win" && engine) engine->onKeyUp(EVENT);
}

void SkidLoop::onActivate() {
    if (engine) engine->activate();
    // Before the first resize there is nothing to pump, and onResizeFirst turns the pump on
    // itself; after the hand-over the engine has its own.
    if (!_initComplete && _stage != Stage::WAITING_FOR_SIZE) setPump(true);
}

void SkidLoop::onDeactivate() {
    if (engine) engine->deactivate();
    // Pauses the start-up delays and checks until onActivate. After the hand-over the pump is
    // already off and this changes nothing.
    setPump(false);
}

void SkidLoop::onUncaughtError(const std::string& TEXT) {
    // The pointers are tested from the outside in, because an error can arrive at any point of the
    // start-up and the dialog below needs the model's slLibrary.
    if (!engine || !engine->model || !engine->model->inited() || !engine->model->slLibrary) {
        // Too early for the report and the alert, but the error is not lost: the runtime's own line.
        debug("Runtime: uncaught error in " + TEXT);
        return;
    }
    // Our errors carry a text only: it stands for the value, and there is no numeric id or stack to take.
    debug("error text: " + TEXT + "\nerror id: 0\ntrace: " + TEXT);
    const std::string stack = TEXT;
    debug("UNCAUGHT ERROR:\n\terror: " + TEXT + "\n\tstacktrace: " + stack);
    if (!stack.empty()) engine->model->slLibrary->debugDialog(stack);
}
