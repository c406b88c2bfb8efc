// skidloop-tools gui-art OUT_DIR [CONTENT_DIR]: the interface and menu atlases, the cut-out panel, the menu
// background tile and the pack unlock posters, for every asset scale.
#include "ToolRegistry.h"
#include "gui/GuiAtlases.h"

#include <cstdio>

namespace {

int guiArt(const std::vector<std::string>& ARGS) {
    if (ARGS.empty() || ARGS.size() > 2) {
        std::fprintf(stderr, "usage: skidloop-tools gui-art OUT_DIR [CONTENT_DIR]\n");
        return 2;
    }
    std::string error;
    if (!art::gui::writeGuiArt(ARGS[0], ARGS.size() > 1 ? ARGS[1] : "content", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

tools::ToolRegistrar registrar("gui-art", "interface and menu atlases: OUT_DIR [CONTENT_DIR]", guiArt);

} // namespace
