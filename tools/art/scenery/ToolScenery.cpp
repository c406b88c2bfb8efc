// skidloop-tools scenery LIBRARY.json OUT_DIR: the pack scenery atlases of every pack theme at every scale.
#include "ToolRegistry.h"
#include "art/scenery/SceneryAtlas.h"

#include <cstdio>
#include <fstream>

namespace {

// Exit code 2 marks wrong usage; 1 marks a library that cannot be used or atlases that cannot be
// written.
int scenery(const std::vector<std::string>& ARGS) {
    if (ARGS.size() != 2) {
        std::fprintf(stderr, "usage: skidloop-tools scenery LIBRARY.json OUT_DIR\n");
        return 2;
    }
    std::ifstream in(ARGS[0], std::ios::binary);
    // With exceptions off, a file that does not open or parse gives a discarded value instead of
    // throwing. The contains() test is also false for JSON that is not an object.
    const nlohmann::json library = nlohmann::json::parse(in, nullptr, false);
    if (library.is_discarded() || !library.contains("scenery")) {
        std::fprintf(stderr, "scenery: %s is not a picture library\n", ARGS[0].c_str());
        return 1;
    }
    std::string error;
    if (!art::SceneryAtlas::writeAll(library, ARGS[1], error)) {
        std::fprintf(stderr, "scenery: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

tools::ToolRegistrar registrar("scenery", "pack scenery atlases: LIBRARY.json OUT_DIR", scenery);

} // namespace
