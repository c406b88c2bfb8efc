/*
 * Fills the platform's extension slot with a host whose contexts are always the empty Created
 * value.
 */
#include "platform/native/DesktopExtensionHost.h"

#include "platform/Platform.h"

namespace platform::native {

DesktopExtensionHost& DesktopExtensionHost::install(Platform& PLATFORM) {
    auto host = std::make_unique<DesktopExtensionHost>();
    // Taken before the move, which leaves host empty; the slot then owns the object.
    DesktopExtensionHost& installed = *host;
    PLATFORM.native.fill<ExtensionHost>(std::move(host));
    return installed;
}

ExtensionHost::Created
DesktopExtensionHost::createContext(const std::string& /*EXTENSION_ID*/,
                                    const std::optional<std::string>& /*CONTEXT_TYPE*/) {
    return {};
}

} // namespace platform::native
