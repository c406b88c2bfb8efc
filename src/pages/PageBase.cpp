#include "pages/PageBase.h"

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
    signalComplete.removeAll();
    _destroyed = true;
}
