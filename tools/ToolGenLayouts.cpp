// skidloop-tools gen-layouts [--check] CONTENT_FOLDER: writes race/*.json and data.xml from tracks.json and
// library.json; with --check only compares them with the files there.
#include "ToolRegistry.h"
#include "layout/ContentGenerator.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Generates all the files in memory first, so a failed generation writes nothing. It then either
// writes them or, with --check, compares them and changes nothing on disk. Returns 2 for a missing
// folder, 1 for an error or a difference, and 0 otherwise.
int genLayouts(const std::vector<std::string>& ARGS) {
    bool check = false;
    std::string folder;
    // If several folders are given, the last one counts.
    for (const auto& a : ARGS) {
        if (a == "--check")
            check = true;
        else
            folder = a;
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: skidloop-tools gen-layouts [--check] CONTENT_FOLDER\n");
        return 2;
    }
    std::map<std::string, std::string> files;
    std::vector<std::string> errors;
    const bool ok = ContentGenerator::generateFrom(folder, files, errors);
    // Messages are printed even when the generation succeeded; ok alone decides whether to go on.
    for (const auto& e : errors)
        std::fprintf(stderr, "gen-layouts: %s\n", e.c_str());
    if (!ok) return 1;
    const std::filesystem::path root(folder);
    int stale = 0;
    if (!check) std::filesystem::create_directories(root / "race");
    for (const auto& [name, text] : files) {
        if (check) {
            std::ifstream in(root / name, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            // A missing file counts as stale, and the binary mode makes a difference in line
            // endings count too. The loop goes on, so one run names every stale file.
            if (!in || s.str() != text) {
                std::fprintf(stderr, "gen-layouts: %s is not what tracks.json makes\n", name.c_str());
                ++stale;
            }
            continue;
        }
        std::ofstream out(root / name, std::ios::binary);
        out << text;
        if (!out) {
            std::fprintf(stderr, "gen-layouts: cannot write %s\n", (root / name).string().c_str());
            return 1;
        }
    }
    // A race file that no track makes any more is stale too.
    std::error_code ec;
    // With the error code a missing race folder gives an empty loop instead of an exception.
    // Leftover files are only reported here; a writing run does not delete them.
    if (check)
        for (const auto& e : std::filesystem::directory_iterator(root / "race", ec))
            if (e.path().extension() == ".json" && !files.count("race/" + e.path().filename().string())) {
                std::fprintf(stderr, "gen-layouts: race/%s is made by no track\n",
                             e.path().filename().string().c_str());
                ++stale;
            }
    std::printf("gen-layouts: %zu files %s\n", files.size(),
                check ? (stale ? "differ" : "up to date") : "written");
    return stale ? 1 : 0;
}

tools::ToolRegistrar registrar("gen-layouts",
                               "write race layouts and data.xml from tracks.json: [--check] CONTENT_FOLDER",
                               genLayouts);

} // namespace
