/*
 * Builds the pack list through a chain of callbacks: init queues the atlases, onAtlasesLoaded
 * registers the font and asks the model for fresh states, and onPacksData creates both layers and
 * reports completion. From then on step passes the pack layer's scroll to the camera, the dots and
 * the backdrop. gotoTracks and onMenu slide the rows out first and change the page in the slide's
 * callback, while a successful login sets the new page directly. The asynchronous completions test
 * _alive or _destroyed, because the page can be gone when they arrive.
 */
#include "pages/packs/PagePacks.h"

#include "Engine.h"
#include "core/GPUAtlas.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/dataservice/FBLib.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "pages/LayerBackground.h"
#include "pages/PageFactory.h"
#include "pages/packs/LayerPacks.h"
#include "pages/packs/LayerPacksUI.h"
#include "platform/Platform.h"
#include "sound/SoundManager.h"
#include "utils/Rounding.h"

#include <filesystem>
#include <system_error>

namespace {

Model* model() {
    return Engine::instance ? Engine::instance->model : nullptr;
}

} // namespace

PagePacks::PagePacks() : PageBase("packs") {}

void PagePacks::init(std::function<void()> ON_COMPLETE) {
    PageBase::init(std::move(ON_COMPLETE));
    if (Engine::instance && Engine::instance->sounds) Engine::instance->sounds->setMusic("theme");
    GPUManager* manager = GPUManager::instance;
    if (!manager) {
        debug("PagePacks: no resource manager; the page cannot load");
        // No layer is built on this path, so step and the back key return at their null checks.
        return;
    }
    // A GPUFont is built on its atlas's texture, so the old fonts go before the atlas list is
    // replaced.
    manager->clearFonts();
    GPUManager::Atlases atlases{
        std::make_shared<GPUAtlas>("fontDF", nullptr, applicationFile(GPUFont::getFontImage()), false, true),
        std::make_shared<GPUAtlas>("selector",
                                   applicationFile(Engine::ASSETS_ROOT + "gui/selector_atlas.xml"),
                                   applicationFile(Engine::ASSETS_ROOT + "gui/selector.png"), false, true)};
    manager->setAtlases(atlases);
    std::weak_ptr<int> alive = _alive;
    // The load result is ignored here because onAtlasesLoaded checks the atlases itself. The token
    // is tested before _destroyed: once the page is freed, reading its member would be invalid.
    manager->loadAtlases([this, alive](bool) {
        if (!alive.expired() && !_destroyed) onAtlasesLoaded();
    });
}

void PagePacks::onAtlasesLoaded() {
    // Without its tiles or its words the list has nothing to show: the main menu opens instead.
    if (!atlasesUsable({}, [] { return PageFactory::make("main"); })) return;
    GPUManager* manager = GPUManager::instance;
    if (std::shared_ptr<GPUAtlas> font = manager ? manager->getAtlas("fontDF") : nullptr)
        manager->addFont(
            std::make_shared<GPUFont>("fontDF", GPUFont::fontDF, font->getTexture(), Engine::SCALE));
    Model* data = model();
    if (!data) {
        debug("PagePacks: no model; the list is built empty");
        // Called directly, so the page still builds its layers and dispatches signalComplete.
        onPacksData();
        return;
    }
    std::weak_ptr<int> alive = _alive;
    // Called back also when the query fails: the packs keep the values of the last update.
    data->updatePacksData([this, alive] {
        if (!alive.expired() && !_destroyed) onPacksData();
    });
}

void PagePacks::onPacksData() {
    GPUManager* manager = GPUManager::instance;
    std::shared_ptr<GPUAtlas> selector = manager ? manager->getAtlas("selector") : nullptr;
    std::shared_ptr<GPUAtlas> font = manager ? manager->getAtlas("fontDF") : nullptr;
    layerPacks = std::make_shared<LayerPacks>(selector, font);
    // A permanent listener, unlike the menu's addOnce: a tap can leave the list open (offline,
    // failed login, missing folder), and later taps must still arrive.
    layerPacks->signalPackSelect.add(this, &PagePacks::onPackSelect);
    layerUI = std::make_shared<LayerPacksUI>(layerPacks, selector);
    layerUI->signalMenu.addOnce(this, &PagePacks::onMenu);

    // With no previous page the id is empty and takes the second branch, which keeps the saved
    // scroll.
    const std::string previous = Engine::instance ? Engine::instance->pagePreviousId().value_or("") : "";
    if (previous == "main") {
        LayerPacks::scrollSave = 0;
        // The flag pairs with animateOut: false is used to and from the main menu, true on the way
        // to a track grid and on the other entries.
        layerPacks->animateIn(false, SLIDE_TIME, 0);
        layerUI->animateIn(0.6);
    } else {
        layerPacks->animateIn(true, SLIDE_TIME, 0);
        layerUI->animateIn(0.2);
    }
    // The backdrop goes on from where the previous page left it.
    if (Engine::instance && Engine::instance->layerBackground)
        Engine::instance->layerBackground->savePos(layerPacks->scroll * PARALLAX);
    if (stage) {
        stage->addLayer(layerPacks);
        stage->addLayer(layerUI);
    }
    // Run once by hand so that camera, dots and backdrop target already match the scroll when
    // signalComplete is dispatched.
    step();
    signalComplete.dispatch();
}

void PagePacks::step() {
    if (!layerPacks || _destroyed) return;
    layerPacks->step();
    const double scroll = layerPacks->scroll;
    // Starts from identity each time, so offsets do not add up. The x offset set below counts the
    // screen as 2 wide: scroll 0 gives 1, a scroll of half of Engine::WIDTH gives 0.
    cameraMatrix = GPUStage::identity4();
    // Layer x 0 is the middle of the screen at scroll 0; whole pixels keep the texts sharp.
    cameraMatrix[3] = -2 * roundHalfUp(scroll) / Engine::WIDTH + 1;
    if (layerUI) layerUI->setIndicator(scroll);
    if (Engine::instance && Engine::instance->layerBackground)
        Engine::instance->layerBackground->setTarget(scroll * PARALLAX);
}

void PagePacks::backButtonPressed(const platform::KeyEvent&) {
    if (!layerPacks || !layerUI || _destroyed) return;
    onMenu();
}

void PagePacks::onPackSelect(PackData* PACK) {
    if (!PACK) return;
    Model* data = model();
    // Locked social packs are handled before the plain lock test; the other order would swallow
    // the tap that starts the login.
    if (PACK->locked && PACK->social) {
        if (!data || !data->slLibrary || !data->facebook) return;
        if (data->slLibrary->isInternet())
            data->facebook->facebookLogin(Signal<bool>::Listener(this, &PagePacks::onFBLogin));
        else
            data->slLibrary->notifyNoInternet();
        return;
    }
    if (PACK->locked) return;
    gotoTracks(PACK);
}

void PagePacks::onFBLogin(bool SUCCESS) {
    if (_destroyed) return;
    if (!SUCCESS) {
        debug("FB LOGIN FAILED");
        return;
    }
    debug("FB LOGIN SUCCESSFUL");
    // The model's own listener has opened the pack already; the new page reloads the states. This page is
    // destroyed inside the call and freed by the engine after the frame.
    if (Engine::instance) Engine::instance->setPage(PageFactory::make("packs"));
}

void PagePacks::gotoTracks(PackData* PACK) {
    std::error_code error;
    // The error_code overload reports a failed lookup as "not a directory" instead of throwing.
    // The check comes before the animations, so a refused pack leaves the list in place.
    if (PACK->packRoot.empty() || !std::filesystem::is_directory(PACK->packRoot, error)) {
        debug("PagePacks: the folder of pack " + std::to_string(PACK->id) + " is missing (" +
              PACK->packRoot.string() + "); the pack does not open");
        return;
    }
    layerUI->animateOut(0);
    std::weak_ptr<int> alive = _alive;
    // Only the id is captured, so the callback does not need PACK to outlive the slide.
    const int id = PACK->id;
    layerPacks->animateOut(SLIDE_TIME, true, [this, alive, id] {
        if (alive.expired() || _destroyed || !Engine::instance) return;
        Engine::instance->setPage(PageFactory::make("tracks", id, false));
    });
}

void PagePacks::onMenu() {
    if (!layerPacks || !layerUI || _destroyed) return;
    layerUI->animateOut(0);
    std::weak_ptr<int> alive = _alive;
    layerPacks->animateOut(SLIDE_TIME, false, [this, alive] {
        if (alive.expired() || _destroyed || !Engine::instance) return;
        Engine::instance->setPage(PageFactory::make("main"));
    });
}

void PagePacks::destroy() {
    if (_destroyed) return;
    // The login can still be pending in a library that belongs to the model, so this page's
    // listener is taken off before the page goes.
    if (Model* data = model(); data && data->facebook)
        data->facebook->signalFacebookLogin.remove(this, &PagePacks::onFBLogin);
    if (!_inited)
        if (GPUManager* manager = GPUManager::instance) manager->clearAtlases();
    // Expires the token before the teardown, so a completion arriving from here on finds it gone.
    _alive.reset();
    // These copies keep each layer alive until it has been taken off the stage and destroyed.
    const std::shared_ptr<GPULayer> layers[] = {layerPacks, layerUI};
    for (const auto& layer : layers) {
        if (!layer) continue;
        if (stage) stage->removeLayer(layer);
        layer->destroy();
    }
    layerPacks.reset();
    layerUI.reset();
    PageBase::destroy();
}
