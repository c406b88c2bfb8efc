#pragma once
// The desktop game's platform as the game binary assembles it: a window's runtime over SDL, the OpenGL
// surface on it, SDL audio, the desktop extension host and the network reachability.
#include "platform/DesktopRuntime.h"
#include "platform/Folders.h"
#include "platform/Platform.h"

#include <memory>

namespace platform {

struct DesktopHost {
    // Both empty when no window could be opened (the runtime has logged why).
    static DesktopHost open(DesktopRuntime::Options OPTIONS, const Folders& FOLDERS);

    // Owned by the platform.
    DesktopRuntime* runtime = nullptr;
    std::unique_ptr<Platform> platform;
};

} // namespace platform
