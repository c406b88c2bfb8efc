#pragma once
#include "platform/native/NativeValue.h"
#include "platform/native/StatusEvent.h"
#include "utils/Signal.h"

#include <string>

namespace platform::native {

// One context of a native extension. Calls run synchronously on the game thread; status reports arrive
// through the main-thread queue, between frames, to every listener of signalStatus (several parts of the game
// may share one context). Nothing here throws.
class ExtensionContext {
public:
    ExtensionContext() = default;
    virtual ~ExtensionContext() = default;
    ExtensionContext(const ExtensionContext&) = delete;
    ExtensionContext& operator=(const ExtensionContext&) = delete;

    // Calls the extension's function by name; its answer, or null when it gives none, fails, or the context
    // is disposed.
    virtual NativeValue call(const std::string& FUNCTION, const NativeList& ARGUMENTS = {}) = 0;
    // Closes the context for good: later calls answer null and no report comes any more.
    virtual void dispose() = 0;
    virtual bool disposed() const = 0;

    Signal<StatusEvent> signalStatus;
};

} // namespace platform::native
