#pragma once
#include "platform/native/ExtensionHost.h"

namespace platform {
class Platform;
}

namespace platform::native {

// The desktop build has no native extensions: every context creation gives no context (without an error),
// and there is no social-network extension, so the game takes its "extension missing" paths.
class DesktopExtensionHost : public ExtensionHost {
public:
    // Puts a desktop host into the platform's native slot, where game code finds it.
    static DesktopExtensionHost& install(Platform& PLATFORM);

    Created createContext(const std::string& EXTENSION_ID,
                          const std::optional<std::string>& CONTEXT_TYPE = std::nullopt) override;
    std::shared_ptr<SocialExtension> socialExtension() override { return nullptr; }
};

} // namespace platform::native
