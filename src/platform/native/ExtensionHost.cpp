/*
 * Resolves the host afresh at each call; without a current platform the answer is null.
 */
#include "platform/native/ExtensionHost.h"

#include "platform/Platform.h"

namespace platform::native {

ExtensionHost* currentExtensionHost() {
    Platform* platform = Platform::instance();
    return platform ? platform->native.get<ExtensionHost>() : nullptr;
}

} // namespace platform::native
