#include "platform/native/DesktopExtensionHost.h"

namespace platform::native {

ExtensionHost::Created
DesktopExtensionHost::createContext(const std::string& /*EXTENSION_ID*/,
                                    const std::optional<std::string>& /*CONTEXT_TYPE*/) {
    return {};
}

} // namespace platform::native
