#include "pages/preload/PagePreload.h"

#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "pages/LayerBackground.h"
#include "pages/preload/LayerPreload.h"
#include "platform/Clock.h"

#include <cstdlib>

namespace {
constexpr std::size_t STABLE_WINDOWS = 5;
constexpr int STABLE_SPREAD = 2;
} // namespace

PagePreload::PagePreload(std::function<void(int)> DONE) : PageBase("preload") {
    if (DONE) signalDone.addOnce(std::move(DONE));
}

void PagePreload::init(std::function<void()> ON_COMPLETE) {
    PageBase::init(std::move(ON_COMPLETE));
    GPUManager* manager = GPUManager::instance;
    if (!manager) {
        debug("PagePreload: no resource manager; the test cannot run");
        return;
    }
    std::shared_ptr<GPUAtlas> loaded = manager->getAtlas("backTile");
    if (!loaded || !loaded->loaded()) {
        // The engine went on without its tile: a copy would wait for a file that does not load. The test
        // measures an empty stage instead of hanging.
        debug("PagePreload: no background tile; the test runs without it");
        onLoaded();
        return;
    }
    // The protected background atlas is already loaded: the manager puts it in place of this copy, so the
    // list is read back after setAtlases.
    GPUManager::Atlases atlases{LayerBackground::makeAtlas()};
    manager->setAtlases(atlases);
    std::weak_ptr<int> alive = _alive;
    manager->loadAtlases([this, alive](bool) {
        if (!alive.expired() && !_destroyed) onLoaded();
    });
}

void PagePreload::onLoaded() {
    _loaded = true;
    std::shared_ptr<GPUAtlas> atlas =
        GPUManager::instance ? GPUManager::instance->getAtlas("backTile") : nullptr;
    layer = std::make_shared<LayerPreload>(atlas);
    if (stage) stage->addLayer(layer);
    signalComplete.dispatch();
}

void PagePreload::step() {
    if (_done || _destroyed) return;
    const auto now = static_cast<std::int32_t>(platform::Clock::getTimer());
    if (_testStart == -1) _testStart = now;
    if (_windowStart == -1) _windowStart = now;
    ++_count;
    if (now - _windowStart < WINDOW_MS) return;
    bool stable = _counts.size() >= STABLE_WINDOWS;
    for (std::size_t i = 0; stable && i < STABLE_WINDOWS; ++i)
        stable = std::abs(_counts[i] - _count) <= STABLE_SPREAD;
    if (stable) {
        _done = true;
        // The engine's listener destroys this page: nothing is touched after the dispatch.
        signalDone.dispatch(_count * 2);
        return;
    }
    debug("TEST PERFORMANCE - " + std::to_string(_count * 2));
    _counts.insert(_counts.begin(), _count);
    if (_counts.size() > STABLE_WINDOWS) _counts.resize(STABLE_WINDOWS);
    _windowStart = now;
    _count = 0;
    if (now - _testStart >= MAX_DURATION_MS) {
        _done = true;
        debug("TEST PERFORMANCE - no stable rate within " + std::to_string(MAX_DURATION_MS / 1000) + " s");
        signalDone.dispatch(NO_RATE);
    }
}

void PagePreload::destroy() {
    if (_destroyed) return;
    if (!_loaded)
        if (GPUManager* manager = GPUManager::instance) manager->clearAtlases();
    if (layer) {
        if (stage) stage->removeLayer(layer);
        layer->destroy();
        layer.reset();
    }
    signalDone.removeAll();
    PageBase::destroy();
}
