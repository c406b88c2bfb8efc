// The flat grounds and the weather pictures: one ground for every background a track names, seamless
// tiling, the weather pictures' sizes and alpha, and previews to look at.
#include "art/GroundArt.h"
#include "art/AtlasWriter.h"
#include "art/Canvas.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Mean channel difference between columns A and B (or rows, when ROWS).
double lineDifference(const platform::Bitmap& B, int A, int C, bool ROWS) {
    const int n = ROWS ? B.width() : B.height();
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t p = ROWS ? B.getPixel32(i, A) : B.getPixel32(A, i);
        const uint32_t q = ROWS ? B.getPixel32(i, C) : B.getPixel32(C, i);
        for (int shift = 0; shift < 32; shift += 8)
            sum += std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF));
    }
    return sum / n;
}

// The step across the wrap is no larger than the steps inside the picture.
void expectSeamless(const platform::Bitmap& B, const std::string& WHAT) {
    for (bool rows : {false, true}) {
        const int side = rows ? B.height() : B.width();
        double inside = 0;
        for (int i = 0; i + 1 < side; ++i)
            inside = std::max(inside, lineDifference(B, i, i + 1, rows));
        EXPECT_LE(lineDifference(B, side - 1, 0, rows), inside + 1)
            << WHAT << (rows ? " top to bottom" : " left to right");
    }
}

} // namespace

TEST(GroundArt, EveryTrackBackgroundHasASeamlessOpaqueGround) {
    std::ifstream in(std::filesystem::path(SKIDLOOP_SOURCE_DIR) / "content" / "data.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::set<int> named;
    const std::regex background("background=\"backs/flat([0-9]+)\\.png\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), background); it != std::sregex_iterator();
         ++it)
        named.insert(std::stoi((*it)[1]));
    ASSERT_FALSE(named.empty());
    const auto& ids = art::GroundArt::PACK_IDS();
    for (int id : named)
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "no flat ground for pack " << id;
    for (int id : ids)
        for (const auto& scale : art::SCALES) {
            if (scale.factor > 1) continue; // the same drawing, four times the pixels
            const platform::Bitmap b = art::GroundArt::flat(id, scale.factor);
            ASSERT_EQ(b.width(), std::lround(art::GroundArt::PERIOD * scale.factor));
            EXPECT_EQ(b.height(), b.width());
            EXPECT_FALSE(b.transparent());
            expectSeamless(b, "flat" + std::to_string(id) + " at " + scale.folder);
        }
    EXPECT_TRUE(art::GroundArt::flat(8, 1).isEmpty()); // the coming-soon pack has no tracks
}

TEST(GroundArt, WeatherPicturesArePowerOfTwoSeamlessAndSeeThrough) {
    const platform::Bitmap cloud = art::GroundArt::cloud(), rain = art::GroundArt::rain();
    for (const auto* b : {&cloud, &rain}) {
        EXPECT_EQ(b->width(), 512);
        EXPECT_EQ(b->height(), 512);
        EXPECT_TRUE(b->transparent());
    }
    expectSeamless(cloud, "cloud");
    expectSeamless(rain, "rain");
    int cloudMax = 0, cloudCovered = 0;
    std::set<int> rainLevels;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const int a = static_cast<int>(cloud.getPixel32(x, y) >> 24);
            cloudMax = std::max(cloudMax, a);
            cloudCovered += a > 8;
            rainLevels.insert(static_cast<int>(rain.getPixel32(x, y) >> 24));
        }
    EXPECT_LE(cloudMax, 150); // the world stays readable through the clouds
    EXPECT_GT(cloudCovered, 512 * 512 / 8);
    EXPECT_LE(rainLevels.size(), 4u); // hard steps: nothing for the 4-bit alpha to band
}

TEST(GroundArt, Previews) {
    const auto folder = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
    std::filesystem::create_directories(folder);
    std::vector<art::Picture> sheet;
    for (int id : art::GroundArt::PACK_IDS()) {
        // Two by two, to show the seams (or their absence), after the 16-bit upload.
        const platform::Bitmap tile = art::quantise16(art::GroundArt::flat(id, 1));
        platform::Bitmap four(tile.width() * 2, tile.height() * 2, false);
        for (int k = 0; k < 4; ++k)
            four.copyPixels(tile, tile.rect(), (k % 2) * tile.width(), (k / 2) * tile.height());
        sheet.push_back({"flat" + std::to_string(id), four});
    }
    ASSERT_TRUE(
        platform::Png::writeFile((folder / "flat_grounds.png").string(), art::contactSheet(sheet, 5)));
    // The weather over a mid grey, as over a track.
    std::vector<art::Picture> weather;
    for (auto [name, b] : {std::pair{"cloud", art::GroundArt::cloud()},
                           std::pair{"rain", art::quantise16(art::GroundArt::rain())}}) {
        platform::Bitmap back(1024, 512, false, 0xFF557744);
        back.draw(b);
        back.draw(b, platform::AffineMatrix::translation(512, 0));
        weather.push_back({name, back});
    }
    ASSERT_TRUE(platform::Png::writeFile((folder / "weather.png").string(), art::contactSheet(weather, 1)));
}
