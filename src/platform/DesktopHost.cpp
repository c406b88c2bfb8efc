/*
 * Creates the window's runtime, hands it to a Platform and installs graphics, audio, extensions
 * and reachability on that.
 */
#include "platform/DesktopHost.h"

#include "platform/audio/SdlAudio.h"
#include "platform/gpu/GLSurface.h"
#include "platform/native/DesktopExtensionHost.h"
#include "platform/net/DesktopReachability.h"

namespace platform {

DesktopHost DesktopHost::open(DesktopRuntime::Options OPTIONS, const Folders& FOLDERS) {
    DesktopHost host;
    OPTIONS.beforeWindow = [] { GLSurface::prepareWindowAttributes(); };
    std::unique_ptr<DesktopRuntime> made = DesktopRuntime::create(OPTIONS);
    if (!made) return host;
    // Taken before the move below empties `made`; it is valid only as long as the platform that
    // then owns the runtime.
    host.runtime = made.get();
    host.platform = std::make_unique<Platform>(std::move(made), FOLDERS);
    GLSurface::install(*host.platform, *host.runtime);
    SdlAudio::install(*host.platform);
    native::DesktopExtensionHost::install(*host.platform);
    net::DesktopReachability::install(*host.platform);
    return host;
}

} // namespace platform
