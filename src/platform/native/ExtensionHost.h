#pragma once
#include "platform/native/ExtensionContext.h"
#include "platform/native/SocialExtension.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::native {

// The platform's native extensions: contexts by extension id and context type, and the social-network
// extension. Game code finds it in the platform's native slot:
//   platform.native.fill<native::ExtensionHost>(std::make_unique<native::DesktopExtensionHost>());
class ExtensionHost {
public:
    // What creating a context gave: a context, or none; a failure also carries its message.
    struct Created {
        std::shared_ptr<ExtensionContext> context;
        std::string error;
    };

    ExtensionHost() = default;
    virtual ~ExtensionHost() = default;
    ExtensionHost(const ExtensionHost&) = delete;
    ExtensionHost& operator=(const ExtensionHost&) = delete;

    // No CONTEXT_TYPE: the extension's default context.
    virtual Created createContext(const std::string& EXTENSION_ID,
                                  const std::optional<std::string>& CONTEXT_TYPE = std::nullopt) = 0;
    // Null when the device does not support the social-network extension.
    virtual std::shared_ptr<SocialExtension> socialExtension() = 0;
};

// The host in the current platform's native slot, or null (no platform, or nothing filled in).
ExtensionHost* currentExtensionHost();

} // namespace platform::native
