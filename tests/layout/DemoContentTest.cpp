#include "layout/ContentGenerator.h"
#include "layout/LayoutChecker.h"
#include "logic/TrackParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
const std::filesystem::path CONTENT = std::filesystem::path(SKIDLOOP_SOURCE_DIR) / "content";

std::string readFile(const std::filesystem::path& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

// The committed race files and editor export are what the track descriptions make.
TEST(DemoContent, FilesAreWhatTheDescriptionsMake) {
    std::map<std::string, std::string> files;
    std::vector<std::string> errors;
    ASSERT_TRUE(ContentGenerator::generateFrom(CONTENT, files, errors)) << (errors.empty() ? "" : errors[0]);
    for (const auto& [name, text] : files)
        EXPECT_TRUE(readFile(CONTENT / name) == text)
            << name << " is stale: run skidloop-tools gen-layouts content";
    size_t onDisk = 0;
    for (const auto& e : std::filesystem::directory_iterator(CONTENT / "race"))
        onDisk += e.path().extension() == ".json";
    EXPECT_EQ(onDisk + 1, files.size());
}

// Every demo layout passes the checker, and its rail is one continuous closed line, walks wrapping round it.
TEST(DemoContent, EveryRailIsContinuousAndClosed) {
    for (const auto& e : std::filesystem::directory_iterator(CONTENT / "race")) {
        const std::string name = e.path().filename().string();
        nlohmann::json layout = nlohmann::json::parse(readFile(e.path()), nullptr, false);
        ASSERT_FALSE(layout.is_discarded()) << name;
        const auto failures = LayoutChecker::check(layout);
        EXPECT_TRUE(failures.empty()) << name << ": " << failures.front();
        std::vector<std::unique_ptr<Tile>> tiles;
        BezierTool path;
        Matrix world;
        ASSERT_TRUE(TrackParser::parseTrack(layout, tiles, path, world)) << name;
        const int n = path.numSegments();
        Vect first, prev, v;
        path.getVectorAtNext(0, 0, first);
        prev = first;
        double worst = 0;
        for (int s = 0; s < n; ++s)
            for (double t = 0; t < 1; t += 0.01) {
                path.getVectorAtNext(s + t, 0, v);
                worst = std::max(worst, std::hypot(v.x - prev.x, v.y - prev.y, v.z - prev.z));
                prev = v;
            }
        worst = std::max(worst, std::hypot(first.x - prev.x, first.y - prev.y, first.z - prev.z));
        // A hundredth of the longest segment (a four-cell curve's outer rail) stays under 7 world pixels.
        EXPECT_LT(worst, 7) << name;
        // Walking a whole lap of the path and a little more comes round past the start.
        const double back = path.getVectorAtNext(0.5, path.distanceTotal() + 40, v);
        EXPECT_GT(back, 0.5) << name;
        EXPECT_LT(back, 1.5) << name;
    }
}
