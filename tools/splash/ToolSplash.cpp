// skidloop-tools splash OUT_DIR: the start-up splash tt.png in each scale folder of the application folder.
#include "ToolRegistry.h"
#include "splash/SplashArt.h"

#include <cstdio>

namespace {

int runSplash(const std::vector<std::string>& ARGS) {
    if (ARGS.size() != 1) {
        std::fprintf(stderr, "usage: skidloop-tools splash OUT_DIR\n");
        return 2;
    }
    std::string error;
    if (!art::writeSplashes(ARGS[0], error)) {
        std::fprintf(stderr, "splash: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

const tools::ToolRegistrar registrar("splash", "start-up splash -> OUT_DIR/{0x,1x,2x}/tt.png", runSplash);

} // namespace
