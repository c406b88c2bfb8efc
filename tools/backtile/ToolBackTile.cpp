// skidloop-tools back-tile OUT_DIR: the menu backdrop's tile, gui/backTile.png in each scale folder.
#include "ToolRegistry.h"
#include "backtile/BackTile.h"

#include <cstdio>

namespace {

int backTile(const std::vector<std::string>& ARGS) {
    if (ARGS.size() != 1) {
        std::fprintf(stderr, "usage: skidloop-tools back-tile OUT_DIR\n");
        return 2;
    }
    std::string error;
    if (!backtile::writeAll(ARGS[0], error)) {
        std::fprintf(stderr, "back-tile: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

tools::ToolRegistrar registrar("back-tile", "the menu backdrop's tile in each scale folder: OUT_DIR",
                               backTile);

} // namespace
