/*
 * Ties a page's life to one signal: the constructor's listener marks the page loaded, init queues
 * the opener's callback behind it, and destroy drops whatever has not fired yet.
 */
#include "pages/PageBase.h"

#include "Engine.h"
#include "core/GPUManager.h"
#include "debug.h"
#include "platform/Folders.h"
#include "platform/Platform.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {
// Incremented before use, so the first page gets serial 1.
std::atomic<std::uint64_t> pagesMade{0};
}

PageBase::PageBase(std::string ID) : id(std::move(ID)), serial(++pagesMade) {
    // First of the listeners, so completion callbacks already see the page as loaded.
    signalComplete.addOnce([this] { _inited = true; });
}

void PageBase::init(std::function<void()> ON_COMPLETE) {
    if (ON_COMPLETE) signalComplete.addOnce(std::move(ON_COMPLETE));
}

void PageBase::destroy() {
    cameraMatrix = GPUStage::identity4();
    // A page destroyed while still loading keeps _inited false, and a later dispatch no longer
    // reaches the opener's callback.
    signalComplete.removeAll();
    _destroyed = true;
}

std::filesystem::path PageBase::applicationFile(const std::string& RELATIVE) {
    if (platform::Platform* host = platform::Platform::instance())
        if (auto joined = platform::Folders::join(host->folders().application, RELATIVE)) return *joined;
    return RELATIVE;
}

bool PageBase::atlasesUsable(const std::vector<std::string>& OPTIONAL,
                             std::function<std::shared_ptr<PageBase>()> FALLBACK) {
    GPUManager* manager = GPUManager::instance;
    if (!manager) return true;
    for (const GPUManager::Failure& failed : manager->failures()) {
        if (std::find(OPTIONAL.begin(), OPTIONAL.end(), failed.atlas) != OPTIONAL.end()) {
            debug("Page " + id + ": goes on without the atlas " + failed.atlas + ": " + failed.why);
            continue;
        }
        // The first failure not listed in OPTIONAL ends the loop, so FALLBACK is moved from at
        // most once; without an engine the answer is still false.
        if (Engine::instance)
            Engine::instance->pageFileFailed(*this, failed.file, failed.why, std::move(FALLBACK));
        return false;
    }
    return true;
}
