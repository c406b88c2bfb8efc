// skidloop-tools grounds OUT_FOLDER: the flat grounds of every pack theme at every scale
// (<scale>/backs/flat<pack>.png) and the weather pictures cloud.png and rain.png.
#include "ToolRegistry.h"
#include "art/GroundArt.h"

#include <cstdio>

namespace {

int runGrounds(const std::vector<std::string>& ARGS) {
    if (ARGS.size() != 1) {
        std::fprintf(stderr, "usage: skidloop-tools grounds OUT_FOLDER\n");
        return 2;
    }
    std::string error;
    if (!art::GroundArt::writeAll(ARGS[0], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

const tools::ToolRegistrar
    registrar("grounds", "OUT_FOLDER -> <scale>/backs/flat<pack>.png, cloud.png, rain.png", runGrounds);

} // namespace
