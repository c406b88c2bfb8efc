#pragma once
#include <string>

namespace platform::native {

// A status report of a native extension context: a code and a level, both texts.
struct StatusEvent {
    std::string code;
    std::string level;
};

} // namespace platform::native
