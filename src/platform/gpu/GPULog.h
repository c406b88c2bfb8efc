#pragma once
// Every GPU complaint goes to the game log under one tag.
#include "debug.h"

#include <string>

namespace platform {
inline void gpuLog(const std::string& TEXT) {
    debug("OGL", TEXT);
}
} // namespace platform
