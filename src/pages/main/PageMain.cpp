/*
 * Runs the main menu from loading to leaving. Loading is a chain of callbacks: init obtains the
 * text atlas, onFontAtlas queues it with the picture atlases, and onAtlasesLoaded builds the two
 * layers, wires their signals and starts the fly-in. From then on step feeds the strip's scroll to
 * the shared background, and a tap on play flies both layers out before the page changes. The
 * loading and fly-out callbacks hold a weak reference to _alive, which destroy drops first, so a
 * late one does nothing.
 */
#include "pages/main/PageMain.h"

#include "Engine.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "model/Model.h"
#include "model/dataservice/gamecenter/GameLib.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "pages/CachedTextAtlas.h"
#include "pages/LayerBackground.h"
#include "pages/PageFactory.h"
#include "pages/main/LayerBack.h"
#include "pages/main/LayerMain.h"
#include "platform/Platform.h"
#include "sound/SoundManager.h"

namespace {

// Both paths come from the ID: "back" gives gui/back_atlas.xml and gui/back.png under the assets
// root.
std::shared_ptr<GPUAtlas> guiAtlas(const std::string& ID) {
    return std::make_shared<GPUAtlas>(
        ID, PageBase::applicationFile(Engine::ASSETS_ROOT + "gui/" + ID + "_atlas.xml"),
        PageBase::applicationFile(Engine::ASSETS_ROOT + "gui/" + ID + ".png"), false, true);
}

Model* model() {
    return Engine::instance ? Engine::instance->model : nullptr;
}

} // namespace

PageMain::PageMain() : PageBase(ID) {}

// Defined here because the unique_ptr member needs the complete CachedTextAtlas, which the header
// only forward-declares.
PageMain::~PageMain() = default;

void PageMain::init(std::function<void()> ON_COMPLETE) {
    PageBase::init(std::move(ON_COMPLETE));
    if (Engine::instance && Engine::instance->sounds) Engine::instance->sounds->setMusic(SoundManager::THEME);
    if (GPUManager::instance) GPUManager::instance->clearFonts();
    _textAtlas = std::make_unique<CachedTextAtlas>(CachedTextAtlas::KEY_MAIN, CachedTextAtlas::mainPlay());
    std::weak_ptr<int> alive = _alive;
    // The expired check must stay ahead of any member access, since the atlas may arrive after
    // destroy.
    _textAtlas->obtain([this, alive](std::shared_ptr<GPUAtlas> ATLAS) {
        if (!alive.expired()) onFontAtlas(std::move(ATLAS));
    });
}

void PageMain::onFontAtlas(std::shared_ptr<GPUAtlas> ATLAS) {
    GPUManager* manager = GPUManager::instance;
    if (!manager) {
        debug("PageMain: no resource manager; the menu cannot load");
        return;
    }
    GPUManager::Atlases atlases{
        std::move(ATLAS),
        std::make_shared<GPUAtlas>("fontDF", nullptr, applicationFile(GPUFont::getFontImage()), false, true),
        guiAtlas("back"), guiAtlas("main")};
    manager->setAtlases(atlases);
    std::weak_ptr<int> alive = _alive;
    // The success flag is ignored here; onAtlasesLoaded judges the result itself through
    // atlasesUsable.
    manager->loadAtlases([this, alive](bool) {
        if (!alive.expired()) onAtlasesLoaded();
    });
}

void PageMain::onAtlasesLoaded() {
    GPUManager* manager = GPUManager::instance;
    if (!manager) return;
    // The menu is its pictures and words: it has no page below to go back to without them.
    if (!atlasesUsable({}, nullptr)) return;
    std::shared_ptr<GPUAtlas> fontMain = manager->getAtlas(CachedTextAtlas::KEY_MAIN);
    std::shared_ptr<GPUAtlas> fontDF = manager->getAtlas("fontDF");
    // init emptied the manager's fonts, so they are registered again before the layers that draw
    // with them are built.
    if (fontMain) CachedTextAtlas::registerFonts(*fontMain);
    if (fontDF)
        manager->addFont(
            std::make_shared<GPUFont>("fontDF", GPUFont::fontDF, fontDF->getTexture(), Engine::SCALE));

    backLayer = std::make_shared<LayerBack>(manager->getAtlas("back"));
    mainLayer = std::make_shared<LayerMain>(manager->getAtlas("main"), fontMain, fontDF);
    mainLayer->signalPlayClick.add([this] { onPlay(); });
    // The model is looked up at each click; without a model or library the click does nothing.
    mainLayer->signalSettingsClick.add([] {
        if (Model* m = model(); m && m->slLibrary) m->slLibrary->showSettings();
    });
    mainLayer->signalGameCenter.add([] {
        if (Model* m = model(); m && m->gameCenter) m->gameCenter->authenticate(true);
    });
    mainLayer->signalLeaderboardsClick.add([] {
        if (Model* m = model(); m && m->gameCenter) m->gameCenter->showLeaderboards();
    });
    mainLayer->signalAchievementsClick.add([] {
        if (Model* m = model(); m && m->gameCenter) m->gameCenter->showAchievements();
    });
    if (stage) {
        stage->addLayer(backLayer);
        stage->addLayer(mainLayer);
    }
    backLayer->animateIn(0);
    mainLayer->animateIn(0.2);
    // The strip now stands at its start: the shared background goes on from where it was.
    if (Engine::instance && Engine::instance->layerBackground)
        Engine::instance->layerBackground->savePos(backLayer->scroll());
    signalComplete.dispatch();
    // A listener may have destroyed the page during the dispatch. Subscribing after that would
    // leave a listener behind, because a second destroy returns at once.
    if (_destroyed) return;
    if (Model* m = model()) _gameCenter = m->gameCenter;
    if (_gameCenter) _onAuthenticated = _gameCenter->signalAuthenticated.add([this] { applyGameCenter(); });
    // The signal reports only later changes, so the present sign-in state is applied once by hand.
    applyGameCenter();
    _loaded = true;
}

void PageMain::applyGameCenter() {
    if (!mainLayer || _destroyed) return;
    // A missing, disabled or signed-out service all lead to the sign-in button.
    mainLayer->showGameCenter(_gameCenter && _gameCenter->enabled() && _gameCenter->authenticated());
}

void PageMain::onPlay() {
    // One page change, however often play is tapped while the scene flies out.
    if (_leaving || !backLayer || !mainLayer) return;
    _leaving = true;
    backLayer->animateOut(0);
    std::weak_ptr<int> alive = _alive;
    // The page changes only when the scene's fly-out completes, not at the tap.
    mainLayer->animateOut(0, [this, alive] {
        if (alive.expired() || _destroyed) return;
        if (Engine::instance) Engine::instance->setPage(PageFactory::make("packs"));
    });
}

void PageMain::step() {
    // Until the atlases are loaded there is no strip, and the shared background keeps its target.
    if (backLayer && Engine::instance && Engine::instance->layerBackground)
        Engine::instance->layerBackground->setTarget(backLayer->scroll());
}

void PageMain::backButtonPressed(const platform::KeyEvent&) {
    debug("PageMain: back key, the application quits");
    if (platform::Platform* host = platform::Platform::instance()) host->runtime().exit();
}

void PageMain::destroy() {
    if (_destroyed) return;
    _alive.reset();
    if (_textAtlas) {
        _textAtlas->destroy();
        _textAtlas.reset();
    }
    // Reached with _loaded still false when the page goes before its setup finished; a fully
    // loaded page skips this.
    if (!_loaded)
        if (GPUManager* manager = GPUManager::instance) manager->clearAtlases();
    if (_gameCenter) {
        // The service is shared and can outlive the page, and this listener captures the bare page
        // pointer without an _alive check, so it must be removed here.
        _gameCenter->signalAuthenticated.remove(_onAuthenticated);
        _gameCenter.reset();
    }
    for (std::shared_ptr<GPULayer> layer :
         {std::shared_ptr<GPULayer>(mainLayer), std::shared_ptr<GPULayer>(backLayer)}) {
        // Both layers are null if the page is destroyed before its atlases arrive.
        if (!layer) continue;
        if (stage) stage->removeLayer(layer);
        layer->destroy();
    }
    mainLayer.reset();
    backLayer.reset();
    PageBase::destroy();
}
