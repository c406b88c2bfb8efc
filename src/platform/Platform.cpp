#include "platform/Platform.h"

namespace platform {

namespace {
Platform* current = nullptr;
}

Platform::Platform(std::unique_ptr<Runtime> RUNTIME, Folders FOLDERS)
    : _runtime(std::move(RUNTIME)), _folders(std::move(FOLDERS)) {
    current = this;
}

Platform::~Platform() {
    // The pieces may still call back into the platform while they close.
    net.clear();
    native.clear();
    audio.clear();
    raster.clear();
    gpu.clear();
    if (current == this) current = nullptr;
}

Platform* Platform::instance() {
    return current;
}

std::unique_ptr<store::KeyValueStore> Platform::openStore(const std::string& NAME) const {
    return std::make_unique<store::KeyValueStore>(_folders.storage, NAME);
}

} // namespace platform
