// skidloop-tools fonts OUT_DIR SHEET.csv: the game's font assets in the application folder.
// - fonts/fontLatin.ttf: the embedded Latin display font (Translation::FONT_LATIN), with its licence;
// - fontDF.png and its variants: the distance-field images of the descriptors compiled into the game, drawn
//   from the same inputs; a descriptor that differs from the compiled one stops the build;
// - the coverage check: a translated text with a character its font lacks stops the build.
// It runs after the translations step, which writes OUT_DIR/translation.json.
#include "ToolRegistry.h"
#include "core/EmbeddedFonts.h"
#include "fonts/CharacterSet.h"
#include "fonts/FontCoverage.h"
#include "fonts/FontSources.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Png.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* const LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright";

bool copyFile(const fs::path& FROM, const fs::path& TO) {
    std::error_code error;
    fs::create_directories(TO.parent_path(), error);
    fs::copy_file(FROM, TO, fs::copy_options::overwrite_existing, error);
    if (error)
        std::fprintf(stderr, "fonts: cannot copy %s to %s: %s\n", FROM.c_str(), TO.c_str(),
                     error.message().c_str());
    return !error;
}

platform::Bitmap imageOf(const fonts::DistanceFieldFont& FONT) {
    std::vector<std::uint8_t> rgba(FONT.alpha.size() * 4, 0);
    for (std::size_t i = 0; i < FONT.alpha.size(); ++i)
        rgba[i * 4 + 3] = FONT.alpha[i];
    return platform::Bitmap::fromPixels(FONT.width, FONT.height, std::move(rgba));
}

int runFonts(const std::vector<std::string>& ARGS) {
    if (ARGS.size() != 2) {
        std::fprintf(stderr, "usage: skidloop-tools fonts OUT_DIR SHEET.csv\n");
        return 2;
    }
    const fs::path out = ARGS[0];
    const std::string fontFile = embeddedFontFile();
    if (!copyFile(fontFile, out / "fonts" / "fontLatin.ttf")) return 1;
    if (fs::exists(LICENCE) && !copyFile(LICENCE, out / "fonts" / "DejaVu-LICENSE.txt")) return 1;

    std::ifstream sheetFile(ARGS[1], std::ios::binary);
    if (!sheetFile) {
        std::fprintf(stderr, "fonts: cannot read %s\n", ARGS[1].c_str());
        return 1;
    }
    std::stringstream sheet;
    sheet << sheetFile.rdbuf();
    std::vector<fonts::DistanceFieldVariant> variants;
    std::string error;
    if (!fonts::buildDistanceFieldVariants(fontFile, fonts::characterSets(sheet.str()), variants, error)) {
        std::fprintf(stderr, "fonts: %s\n", error.c_str());
        return 1;
    }
    int failures = 0;
    for (const fonts::DistanceFieldVariant& v : variants) {
        if (v.font->descriptor() != embeddedFontDescriptor(v.name)) {
            std::fprintf(stderr,
                         "fonts: the %s descriptor compiled into the game does not match %s and %s; "
                         "build the game again before generating content\n",
                         v.name.c_str(), ARGS[1].c_str(), fontFile.c_str());
            ++failures;
            continue;
        }
        if (!platform::Png::writeFile((out / v.image).string(), imageOf(*v.font))) {
            std::fprintf(stderr, "fonts: cannot write %s\n", (out / v.image).c_str());
            ++failures;
        }
    }
    for (const std::string& problem : fonts::checkCoverage((out / "translation.json").string())) {
        std::fprintf(stderr, "fonts: %s\n", problem.c_str());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

const tools::ToolRegistrar
    registrar("fonts",
              "OUT_DIR SHEET.csv: Latin display font, distance-field font images, glyph coverage check",
              runFonts);

} // namespace
