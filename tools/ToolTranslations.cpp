// skidloop-tools translations SHEET OUT_DIR: the translation sheet converter of the desktop game, run on a
// local sheet; the build makes the application folder's translation.json with it.
#include "ConverterTranslation.h"
#include "ToolRegistry.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

int runTranslations(const std::vector<std::string>& ARGS) {
    if (ARGS.size() != 2) {
        std::fprintf(stderr, "usage: skidloop-tools translations SHEET.csv OUT_DIR\n");
        return 2;
    }
    std::ifstream in(ARGS[0], std::ios::binary);
    if (!in.is_open()) {
        std::fprintf(stderr, "translations: cannot read %s\n", ARGS[0].c_str());
        return 1;
    }
    std::stringstream sheet;
    sheet << in.rdbuf();

    ConverterTranslation converter;
    converter.setFile((std::filesystem::path(ARGS[1]) / "translation.json").string());
    converter.onLoaded(true, sheet.str());
    // A sheet that lost texts must not ship: the build stops here.
    return converter.completed() && converter.errors() == 0 ? 0 : 1;
}

const tools::ToolRegistrar registrar("translations", "translation sheet (CSV) -> OUT_DIR/translation.json",
                                     runTranslations);

} // namespace
