// skidloop-tools roads LIBRARY OUT_FOLDER: the road atlases of roads 1 and 2 at every scale, from the road
// pictures of the shared picture library (content/library.json).
#include "ToolRegistry.h"
#include "art/RoadArt.h"

#include <cstdio>

namespace {

int runRoads(const std::vector<std::string>& ARGS) {
    if (ARGS.size() != 2) {
        std::fprintf(stderr, "usage: skidloop-tools roads LIBRARY OUT_FOLDER\n");
        return 2;
    }
    std::string error;
    if (!art::RoadArt::writeAll(ARGS[0], ARGS[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

const tools::ToolRegistrar
    registrar("roads", "LIBRARY OUT_FOLDER -> packs/p0/<scale>/road1 and road2 atlases", runRoads);

} // namespace
