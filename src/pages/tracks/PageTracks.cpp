/*
 * Shows one pack's track grid and arranges the change to the next page. init checks the pack and
 * queues the atlases, onLoaded has the model refresh the tracks, and onTracksData builds the grid
 * and its header. step then passes the grid's scroll to the camera and the backdrop. Track taps,
 * neighbour packs and the back button go through leave, where _leaving admits a single exit and
 * the next page is set once the slide has ended. The debug shortcut winTracksUpTo changes the page
 * without a slide but respects the same flag.
 */
#include "pages/tracks/PageTracks.h"

#include "Engine.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "debug.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/TrackData.h"
#include "model/dataservice/gamecenter/GameLib.h"
#include "pages/LayerBackground.h"
#include "pages/PageFactory.h"
#include "pages/tracks/LayerTracks.h"
#include "pages/tracks/LayerTracksUI.h"
#include "platform/Platform.h"
#include "sound/SoundManager.h"
#include "utils/Rounding.h"

#include <filesystem>

namespace {

// The background moves a fifth of the grid's way.
constexpr double PARALLAX = 0.2;

Model* model() {
    return Engine::instance ? Engine::instance->model : nullptr;
}

} // namespace

PageTracks::PageTracks(int PACK_ID, bool ANIMATE_IN_LEFT)
    : PageBase(ID), _packId(PACK_ID), _animateInLeft(ANIMATE_IN_LEFT) {
    constructorData = PACK_ID;
    Model* m = model();
    // init has not checked the id yet, so the pack can be null here. The rank is requested only
    // for a completed pack that has a leaderboard id.
    PackData* pack = m ? m->getPack(PACK_ID) : nullptr;
    // The games service keeps the rank on the pack; the grid itself shows none.
    if (pack && pack->gameCenterId && pack->isCompleted() && m->gameCenter)
        m->gameCenter->getLeaderboardRank(pack->gameCenterId);
}

void PageTracks::init(std::function<void()> ON_COMPLETE) {
    PageBase::init(std::move(ON_COMPLETE));
    Model* m = model();
    // Checked before fonts and atlases are touched, so an unknown id goes back to the list without
    // starting a load.
    if (!m || !m->getPack(_packId)) {
        debug("PageTracks: the model has no pack " + std::to_string(_packId) + "; the pack list opens");
        _leaving = true;
        if (Engine::instance) Engine::instance->setPage(PageFactory::make("packs"));
        return;
    }
    if (Engine::instance && Engine::instance->sounds) Engine::instance->sounds->setMusic("theme");
    GPUManager* manager = GPUManager::instance;
    if (!manager) {
        debug("PageTracks: no resource manager; the grid cannot load");
        return;
    }
    manager->clearFonts();
    GPUManager::Atlases atlases{
        std::make_shared<GPUAtlas>("fontDF", nullptr, applicationFile(GPUFont::getFontImage())),
        std::make_shared<GPUAtlas>("selector",
                                   applicationFile(Engine::ASSETS_ROOT + "gui/selector_atlas.xml"),
                                   applicationFile(Engine::ASSETS_ROOT + "gui/selector.png"), false, true)};
    manager->setAtlases(atlases);
    std::weak_ptr<int> alive = _alive;
    manager->loadAtlases([this, alive](bool) {
        // The token alone is enough, as destroy resets it before anything else.
        if (!alive.expired()) onLoaded();
    });
}

void PageTracks::onLoaded() {
    // Without its tiles or its words the grid has nothing to show: the pack list opens instead.
    if (!atlasesUsable({}, [] { return PageFactory::make("packs"); })) return;
    GPUManager* manager = GPUManager::instance;
    std::shared_ptr<GPUAtlas> fontAtlas = manager ? manager->getAtlas("fontDF") : nullptr;
    if (fontAtlas)
        manager->addFont(
            std::make_shared<GPUFont>("fontDF", GPUFont::fontDF, fontAtlas->getTexture(), Engine::SCALE));
    std::weak_ptr<int> alive = _alive;
    // Relies on init having returned early when there was no model or no such pack.
    model()->updateTracksData(_packId, [this, alive] {
        if (!alive.expired()) onTracksData();
    });
}

void PageTracks::onTracksData() {
    // From here on destroy leaves the manager's atlases alone; a page destroyed earlier clears
    // them.
    _loaded = true;
    PackData* pack = model()->getPack(_packId);
    GPUManager* manager = GPUManager::instance;
    std::shared_ptr<GPUAtlas> selector = manager ? manager->getAtlas("selector") : nullptr;
    std::shared_ptr<GPUAtlas> fontDF = manager ? manager->getAtlas("fontDF") : nullptr;
    layerTracks = std::make_shared<LayerTracks>(pack, selector, fontDF);
    layerTracksUI = std::make_shared<LayerTracksUI>(pack, selector, fontDF);
    layerTracks->signalSelectTrack.add(this, &PageTracks::onSelectTrack);
    layerTracks->signalSelectPackNext.add([this](PackData* PACK) { onSelectPack(PACK, true); });
    layerTracks->signalSelectPackPrevious.add([this](PackData* PACK) { onSelectPack(PACK, false); });
    layerTracksUI->signalMenu.add(this, &PageTracks::onMenu);
    if (stage) {
        stage->addLayer(layerTracks);
        stage->addLayer(layerTracksUI);
    }
    // Comes before savePos and step, which read the scroll that the slide starts from.
    layerTracks->animateIn(_animateInLeft, SLIDE_TIME, 0);
    layerTracksUI->animateIn(0.2);
    // The backdrop goes on from where the last page left it and follows the slide from its start.
    if (Engine::instance && Engine::instance->layerBackground)
        Engine::instance->layerBackground->savePos(PARALLAX * layerTracks->scroll);
    step();
    signalComplete.dispatch();
}

void PageTracks::step() {
    // Set even while loading, so the page has a plain identity camera before the grid exists. A
    // scroll of one full Engine::WIDTH later gives an x offset of -2, one screen to the left.
    cameraMatrix = GPUStage::identity4();
    if (!layerTracks) return;
    // Whole pixels, so the tiles stay sharp while they slide.
    cameraMatrix[3] = -2 * roundHalfUp(layerTracks->scroll) / Engine::WIDTH;
    if (Engine::instance && Engine::instance->layerBackground)
        Engine::instance->layerBackground->setTarget(PARALLAX * layerTracks->scroll);
}

void PageTracks::backButtonPressed(const platform::KeyEvent&) {
    // Before the layers exist there is nothing to slide away.
    if (!layerTracks) return;
    onMenu();
}

void PageTracks::onMenu() {
    leave(false, [] { return PageFactory::make("packs"); });
}

void PageTracks::onSelectTrack(TrackData* TRACK) {
    if (!TRACK) return;
    if (TRACK->locked) {
        if (Model::DEBUG) winTracksUpTo(TRACK);
        return;
    }
    // The track pointer is used only after the slide, so the model's TrackData must stay valid
    // until then.
    leave(true, [TRACK] { return PageFactory::make("game", TRACK, false); });
}

void PageTracks::onSelectPack(PackData* PACK, bool NEXT) {
    if (!PACK || PACK->locked) return;
    // The id is enough, since the new page looks its pack up in the model again.
    const int id = PACK->id;
    // Going on moves the content left and the new grid comes from the right; going back the other way.
    leave(NEXT, [id, NEXT] { return PageFactory::make("tracks", id, !NEXT); });
}

// Returns false, without calling OPEN, before the grid exists or when an exit is already under
// way. OPEN runs after the slide, so the next page's constructor does no work until then.
bool PageTracks::leave(bool LEFT, std::function<std::shared_ptr<PageBase>()> OPEN) {
    // One slide and one page change, whatever else is pressed meanwhile.
    if (_leaving || !layerTracks) return false;
    _leaving = true;
    layerTracksUI->animateOut(0);
    std::weak_ptr<int> alive = _alive;
    layerTracks->animateOut(LEFT, SLIDE_TIME, [this, alive, OPEN = std::move(OPEN)] {
        if (alive.expired() || !Engine::instance) return;
        // Kept as the last statement, because changing the page can destroy this one.
        Engine::instance->setPage(OPEN());
    });
    return true;
}

// Gives a record to each track from the start of the tapped track's hundred up to the track
// itself, then reloads the grid. Tapping id 307 gives first = 307 - 7 = 300 and last = 307.
void PageTracks::winTracksUpTo(TrackData* TRACK) {
    Model* m = model();
    if (!m || _leaving) return;
    const int first = TRACK->id - TRACK->id % 100, last = TRACK->id;
    std::weak_ptr<int> alive = _alive;
    // Each record is written before the next starts; the chain holds itself only through the pending call.
    auto next = std::make_shared<std::function<void(int)>>();
    // A strong pointer inside the function it points to would form a cycle and never be freed. The
    // weak one is locked on each run, and the callback given to addRecord carries the strong one
    // onward.
    std::weak_ptr<std::function<void(int)>> self = next;
    *next = [this, alive, m, last, self](int ID) {
        if (alive.expired()) return;
        auto chain = self.lock();
        if (!chain) return;
        // Passes over ids that cannot take a record, then starts one write and returns. If 300 is
        // missing and 301 is valid, the callback resumes at 302.
        for (; ID <= last; ++ID) {
            TrackData* track = m->getTrack(ID);
            if (!track) continue;
            // lapTimes3 must hold exactly one time per lap. The sign is tested first, so a
            // negative lap count is not converted to a huge unsigned size.
            if (track->laps <= 0 || track->lapTimes3.size() != static_cast<std::size_t>(track->laps)) {
                debug("PageTracks: track " + std::to_string(ID) + " has no known laps; no record given");
                continue;
            }
            m->addRecord(track, track->lapTimes3, 3, {0}, [chain, ID] { (*chain)(ID + 1); });
            return;
        }
        // Reached once ID has passed last. _leaving is tested again because another exit may have
        // begun during the writes, and that exit wins.
        if (_leaving || !Engine::instance) return;
        _leaving = true;
        Engine::instance->setPage(PageFactory::make("tracks", _packId, false));
    };
    (*next)(first);
}

void PageTracks::destroy() {
    if (_destroyed) return;
    _alive.reset();
    if (!_loaded)
        if (GPUManager* manager = GPUManager::instance) manager->clearAtlases();
    // Cast to the common base so one loop handles both; a layer that was not built stays null and
    // is skipped.
    for (std::shared_ptr<GPULayer> layer : {std::static_pointer_cast<GPULayer>(layerTracks),
                                            std::static_pointer_cast<GPULayer>(layerTracksUI)}) {
        if (!layer) continue;
        if (stage) stage->removeLayer(layer);
        layer->destroy();
    }
    layerTracks.reset();
    layerTracksUI.reset();
    PageBase::destroy();
}
