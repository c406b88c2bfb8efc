// skidloop-tools check-layout [--every-id] PATH...: checks race layouts (files, or every .json of a folder).
#include "ToolRegistry.h"
#include "layout/LayoutChecker.h"
#include "logic/LayoutJson.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace {

// Gathers layout files from the arguments, runs each through reading, parsing and the checker, and
// prints what failed to stderr. Road ids from the whole run are pooled in one set, which
// --every-id then compares with the editor's ids. The exit code is 2 when no file was found, 1 for
// a failing layout or an unused id, otherwise 0.
int checkLayouts(const std::vector<std::string>& ARGS) {
    bool everyId = false;
    std::vector<std::filesystem::path> files;
    for (const std::string& arg : ARGS) {
        if (arg == "--every-id") {
            everyId = true;
            continue;
        }
        std::error_code ec;
        // With the error code passed, a path that does not exist counts as no folder instead of
        // throwing, and is kept as a file.
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& e : std::filesystem::directory_iterator(arg, ec))
                if (e.path().extension() == ".json") files.push_back(e.path());
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: skidloop-tools check-layout [--every-id] FILE_OR_FOLDER...\n");
        return 2;
    }
    // Folder iteration has no set order, so sorting keeps the report order repeatable. Duplicates
    // stay: a file named twice is checked and counted twice.
    std::sort(files.begin(), files.end());
    int bad = 0;
    std::set<std::string> used;
    for (const auto& file : files) {
        std::string refusal;
        nlohmann::json layout;
        // Refused before reading on: a layout larger than any could be is not worth reading.
        const auto text = readLayoutFile(file, &refusal);
        if (text) layout = parseLayout(*text, &refusal);
        std::vector<std::string> failures;
        // Matches the reader's wording exactly; if that text changes, unreadable files are
        // reported as "refused: ..." instead.
        if (refusal == "it cannot be read")
            failures.push_back("cannot be read");
        else if (!refusal.empty())
            failures.push_back("refused: " + refusal);
        else
            failures = LayoutChecker::check(layout);
        for (const auto& f : failures)
            std::fprintf(stderr, "%s: %s\n", file.string().c_str(), f.c_str());
        // Counts layouts, not failures: one with three failures adds 1.
        if (!failures.empty()) ++bad;
        const auto ids = LayoutChecker::roadIds(layout);
        used.insert(ids.begin(), ids.end());
    }
    int missing = 0;
    if (everyId)
        for (const auto& id : LayoutChecker::editorIds())
            if (!used.count(id)) {
                std::fprintf(stderr, "check-layout: no layout uses the editor id \"%s\"\n", id.c_str());
                ++missing;
            }
    std::printf("check-layout: %zu layouts, %d with failures\n", files.size(), bad);
    return bad || missing ? 1 : 0;
}

tools::ToolRegistrar registrar("check-layout", "check race layouts: [--every-id] FILE_OR_FOLDER...",
                               checkLayouts);

} // namespace
