// skidloop-tools atf IN.png OUT.atf [bgra|compressed|compressedAlpha]: a PNG as the compressed texture
// container, for tests and content that want such atlases.
#include "ToolRegistry.h"
#include "atf/AtfEncoder.h"
#include "platform/raster/Png.h"

#include <cstdio>
#include <fstream>

namespace {

// The format name is checked before the PNG is read, so a mistyped name counts as wrong usage (2),
// while trouble with the files or the encoding returns 1.
int runAtf(const std::vector<std::string>& ARGS) {
    if (ARGS.size() < 2 || ARGS.size() > 3) {
        std::fprintf(stderr, "usage: skidloop-tools atf IN.png OUT.atf [bgra|compressed|compressedAlpha]\n");
        return 2;
    }
    // The default must remain a name that textureFormatFromName knows, because the error branch
    // below reads ARGS[2], which exists only when a third argument was given.
    auto format = platform::textureFormatFromName(ARGS.size() == 3 ? ARGS[2] : "compressedAlpha");
    if (!format) {
        std::fprintf(stderr, "atf: unknown format %s\n", ARGS[2].c_str());
        return 2;
    }
    auto bitmap = platform::Png::readFile(ARGS[0]);
    if (!bitmap) {
        std::fprintf(stderr, "atf: cannot read %s as a PNG\n", ARGS[0].c_str());
        return 1;
    }
    std::string error;
    auto bytes = tools::AtfEncoder::encode(*bitmap, *format, error);
    // An empty result is how encode() reports failure, with the reason in error.
    if (bytes.empty()) {
        std::fprintf(stderr, "atf: %s: %s\n", ARGS[0].c_str(), error.c_str());
        return 1;
    }
    std::ofstream out(ARGS[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Writing to a stream that never opened sets its fail state, so this test also catches an
    // output path that cannot be opened.
    if (!out) {
        std::fprintf(stderr, "atf: cannot write %s\n", ARGS[1].c_str());
        return 1;
    }
    return 0;
}

const tools::ToolRegistrar
    registrar("atf", "PNG -> compressed texture container (bgra, compressed or compressedAlpha)", runAtf);

} // namespace
