/*
 * Keeps the loading and destroyed state that pages share and resolves asset paths; init only
 * queues the callback, and a derived page dispatches signalComplete when it is ready.
 */
#include "pages/PageBase.h"

#include "platform/Folders.h"
#include "platform/Platform.h"

#include <utility>

PageBase::PageBase(std::string ID) : id(std::move(ID)) {
    // First of the listeners, so completion callbacks already see the page as loaded.
    signalComplete.addOnce([this] { _inited = true; });
}

void PageBase::init(std::function<void()> ON_COMPLETE) {
    if (ON_COMPLETE) signalComplete.addOnce(std::move(ON_COMPLETE));
}

void PageBase::destroy() {
    cameraMatrix = GPUStage::identity4();
    // Callbacks still waiting are dropped, so a later dispatch cannot reach the opener.
    signalComplete.removeAll();
    _destroyed = true;
}

std::filesystem::path PageBase::applicationFile(const std::string& RELATIVE) {
    if (platform::Platform* host = platform::Platform::instance())
        if (auto joined = platform::Folders::join(host->folders().application, RELATIVE)) return *joined;
    return RELATIVE;
}
