// skidloop-tools preview-layout LAYOUT.json... OUT_FOLDER: a PNG per layout to look at.
#include "ToolRegistry.h"
#include "layout/LayoutPreview.h"
#include "logic/LayoutJson.h"
#include "platform/raster/Png.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Renders each layout named before the last argument into a PNG in the folder named last. A layout
// that fails is reported and counted while the rest still run, and one failure is enough to make
// the exit code 1.
int previewLayouts(const std::vector<std::string>& ARGS) {
    if (ARGS.size() < 2) {
        std::fprintf(stderr, "usage: skidloop-tools preview-layout LAYOUT.json... OUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = ARGS.back();
    std::filesystem::create_directories(out);
    int failed = 0;
    // Stops one short of the end, since the last argument is the output folder: three arguments
    // mean two layouts.
    for (size_t i = 0; i + 1 < ARGS.size(); ++i) {
        std::string refusal;
        const auto text = readLayoutFile(ARGS[i], &refusal);
        const nlohmann::json layout = text ? parseLayout(*text, &refusal) : nlohmann::json();
        if (!refusal.empty())
            std::fprintf(stderr, "preview-layout: %s: %s\n", ARGS[i].c_str(), refusal.c_str());
        // Only the stem is kept, so race/a.json becomes a.png directly in the output folder.
        const auto png = out / (std::filesystem::path(ARGS[i]).stem().string() + ".png");
        if (layout.is_discarded() || !platform::Png::writeFile(png.string(), LayoutPreview::render(layout))) {
            std::fprintf(stderr, "preview-layout: cannot preview %s\n", ARGS[i].c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

tools::ToolRegistrar registrar("preview-layout", "picture of race layouts: LAYOUT.json... OUT_FOLDER",
                               previewLayouts);

} // namespace
