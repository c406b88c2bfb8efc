/*
 * Resolves the reachability factory at each call, giving null when there is no platform.
 */
#include "platform/net/Reachability.h"

#include "platform/Platform.h"

namespace platform::net {

Reachability* currentReachability() {
    Platform* platform = Platform::instance();
    return platform ? platform->net.get<Reachability>() : nullptr;
}

} // namespace platform::net
