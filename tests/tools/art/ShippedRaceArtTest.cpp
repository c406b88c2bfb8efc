// The race's whole-image pictures and atlases, looked up by the names the game data gives them and under the
// folders the race reads them from: a name that the data and the art tools spell differently shows up here.
#include "art/Canvas.h"
#include "art/GroundArt.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Built from the build's macro before the tests run, and the root under which the three tests look
// up their files.
const fs::path ASSETS = SKIDLOOP_ASSETS_DIR;

// V & (V - 1) clears the lowest set bit, so 64 & 63 gives 0 while 96 & 95 leaves 64. Zero would
// pass the bit test too, hence the check on V > 0.
bool powerOfTwo(int V) {
    return V > 0 && (V & (V - 1)) == 0;
}

// A failed load leaves the document empty, so the callers must check that their queries found
// something. Nodes point into the document, so the caller keeps it alive while it walks them.
pugi::xml_document gameData() {
    pugi::xml_document doc;
    doc.load_file((fs::path(SKIDLOOP_SOURCE_DIR) / "content" / "data.xml").c_str());
    return doc;
}

} // namespace

TEST(ShippedRaceArt, EveryBackgroundLiesInEveryScaleFolderAsATileOfTheFlatLayer) {
    if (!fs::exists(ASSETS / "1x" / "backs"))
        GTEST_FAIL() << "no generated grounds in " << ASSETS << " (the build makes them)";
    const auto doc = gameData();
    // Tracks may share a background; the set checks a shared one once.
    std::set<std::string> backgrounds;
    for (const auto& track : doc.select_nodes("//track"))
        if (const std::string b = track.node().attribute("background").value(); !b.empty())
            backgrounds.insert(b);
    ASSERT_FALSE(backgrounds.empty());
    for (const std::string& name : backgrounds)
        for (const auto& scale : art::SCALES) {
            // The race reads the asset root's scale folder followed by the track's background name.
            const fs::path file = ASSETS / scale.folder / name;
            const auto b = platform::Png::readFile(file.string());
            ASSERT_TRUE(b) << "no background " << file;
            // The flat layer repeats its picture every PERIOD design pixels.
            EXPECT_EQ(b->width(), std::lround(art::GroundArt::PERIOD * scale.factor)) << file;
            // Comparing with the width holds the height to the same scaled PERIOD.
            EXPECT_EQ(b->height(), b->width()) << file;
            EXPECT_FALSE(b->transparent()) << file;
        }
}

TEST(ShippedRaceArt, CloudAndRainLieInTheApplicationFolderAsPowerOfTwoSeeThroughTiles) {
    // One missing cloud picture stands for weather that was not generated at all; a missing rain
    // picture fails in the loop instead.
    if (!fs::exists(ASSETS / "cloud.png"))
        GTEST_FAIL() << "no generated weather in " << ASSETS << " (the build makes them)";
    for (const char* name : {"cloud.png", "rain.png"}) {
        const auto b = platform::Png::readFile((ASSETS / name).string());
        ASSERT_TRUE(b) << name;
        EXPECT_TRUE(powerOfTwo(b->width()) && powerOfTwo(b->height())) << name;
        EXPECT_TRUE(b->transparent()) << name;
        for (const auto& scale : art::SCALES)
            EXPECT_FALSE(fs::exists(ASSETS / scale.folder / name)) << name << " belongs to the root only";
    }
}

TEST(ShippedRaceArt, EveryRoadAndCarAtlasTheDataNamesLiesInItsPackAtEveryScale) {
    if (!fs::exists(ASSETS / "packs" / "p0" / "1x"))
        GTEST_FAIL() << "no generated atlases in " << ASSETS << " (the build makes them)";
    const auto doc = gameData();
    int atlases = 0;
    // Both kinds of element are read alike: a packRef attribute and an atlas child whose image and
    // xml attributes hold file names.
    for (const char* path : {"//roads/road", "//cars/car"})
        for (const auto& item : doc.select_nodes(path)) {
            const pugi::xml_node node = item.node();
            const pugi::xml_node atlas = node.child("atlas");
            const fs::path pack =
                ASSETS / "packs" / ("p" + std::to_string(node.attribute("packRef").as_int()));
            for (const auto& scale : art::SCALES)
                for (const char* file : {"image", "xml"}) {
                    // A missing attribute reads as empty text, which leaves the path at the folder
                    // itself. Asking for a regular file makes that fail, where a plain existence
                    // check would pass.
                    const fs::path f = pack / scale.folder / atlas.attribute(file).value();
                    EXPECT_TRUE(fs::is_regular_file(f))
                        << path << " " << node.attribute("id").value() << ": " << f;
                }
            ++atlases;
        }
    // With no matching element the loops above check nothing, so the count keeps an empty query
    // from passing.
    EXPECT_GT(atlases, 0);
}
