// The road atlases: every picture at every scale, the slots exactly on the simulation's rails in every demo
// layout, and previews to look at.
#include "art/RoadArt.h"
#include "art/AtlasWriter.h"
#include "art/Canvas.h"
#include "core/GPUAtlas.h"
#include "core/GPUTexture.h"
#include "logic/BezierTool.h"
#include "logic/TrackParser.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

const std::filesystem::path SOURCE = SKIDLOOP_SOURCE_DIR;
const std::filesystem::path PREVIEWS = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";

nlohmann::json readJson(const std::filesystem::path& PATH) {
    std::ifstream in(PATH);
    return nlohmann::json::parse(in);
}

const nlohmann::json& library() {
    static const nlohmann::json lib = readJson(SOURCE / "content" / "library.json").at("road");
    return lib;
}

// Both roads at 1x, drawn once for all the tests here.
const art::RoadArt::Set& roadSet(int ROAD) {
    static const art::RoadArt art(library());
    static const art::RoadArt::Set one(art, 1, 1.0), two(art, 2, 1.0);
    return ROAD == 2 ? two : one;
}

void writePreview(const std::string& NAME, const platform::Bitmap& BITMAP) {
    std::filesystem::create_directories(PREVIEWS);
    ASSERT_TRUE(platform::Png::writeFile((PREVIEWS / NAME).string(), BITMAP)) << NAME;
}

} // namespace

TEST(RoadArt, EveryPictureAtEveryScaleWithItsLibraryFrame) {
    const art::RoadArt art(library());
    for (int road : art::RoadArt::ROAD_IDS) {
        const auto names = art.names(road);
        for (const char* must : {"$01", "$06", "$09", "$17_fix", "$18_fix", "$26", "$27", "$16", "$23"})
            EXPECT_NE(std::find(names.begin(), names.end(), must), names.end()) << must;
        EXPECT_EQ(std::count(names.begin(), names.end(), "speed1"), road == 1 ? 1 : 0);
        for (const auto& scale : art::SCALES) {
            // The same drawing at every scale: the smallest shows the scaling; the shipped atlases are read
            // back at every scale below.
            if (scale.factor >= 1) continue;
            for (const auto& name : names) {
                const art::Picture p = art.draw(name, road, scale.factor);
                const auto& entry = library().at(name);
                EXPECT_EQ(p.bitmap.width(), std::lround(entry.at("w").get<double>() * scale.factor)) << name;
                EXPECT_EQ(p.bitmap.height(), std::lround(entry.at("h").get<double>() * scale.factor)) << name;
                EXPECT_GT(art::opaqueBounds(p.bitmap).width, 0) << name << " at " << scale.folder;
            }
        }
    }
    EXPECT_TRUE(art.draw("$99", 1, 1).bitmap.isEmpty());
}

// Every rail point of every demo layout, projected as the race projects the cars, lands on the drawn road,
// and (nearly every one) on a slot or its braid of its own piece's picture.
TEST(RoadArt, RailsOfEveryDemoLayoutRunInTheDrawnSlots) {
    int layouts = 0;
    for (const auto& file : std::filesystem::directory_iterator(SOURCE / "content" / "race")) {
        if (file.path().extension() != ".json") continue;
        nlohmann::json layout = readJson(file.path());
        int ox = 0, oy = 0;
        const art::Canvas road = roadSet(1).compose(layout, ox, oy);
        std::vector<std::unique_ptr<Tile>> tiles;
        BezierTool path;
        Matrix world;
        std::string error;
        ASSERT_TRUE(TrackParser::parseTrack(layout, tiles, path, world, &error)) << file.path() << error;
        std::map<std::string, nlohmann::json> lib;
        for (const auto& entry : layout.at("library"))
            lib[entry.at("id").get<std::string>()] = entry;
        const int width = layout.at("width").get<int>();
        int points = 0, offRoad = 0, offSlot = 0;
        std::map<std::string, int> offSlotBy;
        std::string firstOff;
        Vect v;
        const double end = 2.0 * static_cast<double>(tiles.size());
        // Never exactly on a joint, where a point belongs to both pieces.
        for (double progress = 0.01; progress < end; progress += 0.02) {
            path.getVectorAtNext(progress, 0, v);
            const double sx = world.a * v.x + world.c * v.y + world.tx;
            const double sy = world.b * v.x + world.d * v.y + world.ty - v.z;
            ++points;
            const Tile& tile = *tiles[static_cast<size_t>(progress) % tiles.size()];
            if (road.pixel(static_cast<int>(std::floor(sx)) + ox, static_cast<int>(std::floor(sy)) + oy) >>
                    24 !=
                255) {
                if (firstOff.empty())
                    firstOff = "progress " + std::to_string(progress) + " piece " + tile.dataId;
                ++offRoad;
            }
            // In the piece's own picture, placed as the road layer places it, the point is on a slot or braid
            // (bridges and the painter's order hide some of them in the whole track).
            const int row = static_cast<int>(std::lround((tile.pY + tile.offY) / 40));
            const int col = static_cast<int>(std::lround((tile.pX - (row % 2) * 80) / 160));
            bool mirror = false;
            for (const auto& e : layout.at("tiles").at(static_cast<size_t>(row * width + col)))
                if (e.value("id", "") == tile.dataId && e.value("l", 0) == 1 && e.value("y", 0) == tile.offY)
                    mirror = e.value("f", 0) != 0;
            const art::Picture& picture = roadSet(1).pictures().at(tile.dataId);
            const double fw = picture.bitmap.width();
            const double left =
                std::floor(tile.pX + fw / 2 - lib[tile.dataId].value("x", 0.0) + 0.5) - fw / 2;
            const double top = std::floor(tile.pY - lib[tile.dataId].value("y", 0.0) + 0.5);
            const double fx = mirror ? left + fw - sx : sx - left;
            const uint32_t px = picture.bitmap.getPixel32(static_cast<int>(std::floor(fx)),
                                                          static_cast<int>(std::floor(sy - top)));
            // The slot is near black, its braid light grey: both unlike the road's mid grey.
            const int r = px >> 16 & 0xFF, g = px >> 8 & 0xFF, b = px & 0xFF;
            const int luma = (r * 3 + g * 6 + b) / 10;
            const bool slotOrBraid = px >> 24 == 255 && (luma < 40 || (luma > 170 && std::abs(r - b) < 30));
            if (!slotOrBraid) {
                ++offSlot;
                ++offSlotBy[tile.dataId];
            }
        }
        for (auto& t : tiles)
            t->destroy();
        path.destroy();
        EXPECT_EQ(offRoad, 0) << file.path().filename() << ": " << offRoad << " of " << points
                              << " rail points off the road, first at " << firstOff;
        EXPECT_LT(offSlot, points / 200) << file.path().filename() << ": " << offSlot << " of " << points
                                         << " rail points beside the slots" << [&] {
                                                std::string by;
                                                for (auto& [id, n] : offSlotBy)
                                                    by += " " + id + ":" + std::to_string(n);
                                                return by;
                                            }();
        ++layouts;
    }
    EXPECT_GE(layouts, 100);
}

// Pictures to look at, as the game shows them after a 16-bit upload: every piece of both roads, and whole
// tracks composed as the race places them.
TEST(RoadArt, PreviewsAfterTheSixteenBitUpload) {
    for (int road : art::RoadArt::ROAD_IDS) {
        std::vector<art::Picture> sheet;
        for (auto& [name, p] : roadSet(road).pictures())
            sheet.push_back({name, art::quantise16(p.bitmap)});
        writePreview("road" + std::to_string(road) + "_pieces.png", art::contactSheet(sheet, 6));
        // A few pieces enlarged, to judge edges and slots pixel by pixel.
        std::vector<art::Picture> close;
        for (const char* name : {"$06", "$09", "$03", "$26", "$17", "$17_fix", "speed0", "speed1"})
            if (roadSet(road).pictures().count(name))
                close.push_back({name, art::quantise16(roadSet(road).pictures().at(name).bitmap)});
        writePreview("road" + std::to_string(road) + "_close.png", art::contactSheet(close, 4, 2));
    }
    for (const char* track : {"track0", "track3", "track10", "track608"}) {
        nlohmann::json layout = readJson(SOURCE / "content" / "race" / (std::string(track) + ".json"));
        int ox = 0, oy = 0;
        const platform::Bitmap road = roadSet(1).compose(layout, ox, oy).toBitmap();
        // On a grass-coloured ground, as a race shows it, cut to the road.
        const platform::PixelRect box = art::opaqueBounds(road);
        platform::Bitmap cut(box.width, box.height, true, 0);
        cut.copyPixels(road, box, 0, 0);
        platform::Bitmap ground(box.width + 40, box.height + 40, false, 0xFF6FA14E);
        ground.draw(art::quantise16(cut), platform::AffineMatrix::translation(20, 20));
        writePreview(std::string(track) + "_road1.png", ground);
    }
}

// What the build shipped: both roads at every scale, read back through the game's atlas, hold every
// picture with its library frame, behind the transparent first entry.
TEST(RoadArt, ShippedAtlasesHoldEveryPictureWithItsFrame) {
    const std::filesystem::path assets = SKIDLOOP_ASSETS_DIR;
    if (!std::filesystem::exists(assets / "packs" / "p0" / "1x" / "road1.xml"))
        GTEST_FAIL() << "no generated road atlases in " << assets << " (the build makes them)";
    const art::RoadArt art(library());
    for (int road : art::RoadArt::ROAD_IDS)
        for (const auto& scale : art::SCALES) {
            const auto folder = assets / art::RoadArt::atlasFolder(scale.folder);
            const std::string name = art::RoadArt::atlasName(road);
            auto page = platform::Png::readFile((folder / (name + ".png")).string());
            ASSERT_TRUE(page) << folder << name;
            auto doc = std::make_shared<pugi::xml_document>();
            ASSERT_TRUE(doc->load_file((folder / (name + ".xml")).c_str())) << folder << name;
            EXPECT_STREQ(doc->document_element().first_child().attribute("name").value(),
                         art::AtlasWriter::EMPTY_NAME);
            GPUAtlas atlas(name, doc, std::make_shared<platform::Bitmap>(*page));
            atlas.load();
            ASSERT_TRUE(atlas.loaded());
            const auto empty = atlas.textureDefault();
            EXPECT_EQ(
                page->getPixel32(static_cast<int>(empty->rect.x), static_cast<int>(empty->rect.y)) >> 24, 0u);
            for (const auto& picture : art.names(road)) {
                ASSERT_TRUE(atlas.hasTexture(picture))
                    << name << " at " << scale.folder << " lacks " << picture;
                const auto t = atlas.getTexture(picture);
                EXPECT_EQ(t->frame.width,
                          std::lround(library().at(picture).at("w").get<double>() * scale.factor))
                    << picture;
                EXPECT_EQ(t->frame.height,
                          std::lround(library().at(picture).at("h").get<double>() * scale.factor))
                    << picture;
            }
        }
}
