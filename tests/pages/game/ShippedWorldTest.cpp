// The race world over the shipped game database and art: every track builds its layers without a missing
// picture, and one track of the waves' pack drawn on llvmpipe into previews to look at.
#include "Engine.h"
#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "logic/Vect.h"
#include "model/PackData.h"
#include "model/RoadData.h"
#include "model/TrackData.h"
#include "pages/game/LayerFlat.h"
#include "pages/game/LayerGround.h"
#include "pages/game/LayerGround2.h"
#include "pages/game/LayerRoad.h"
#include "pages/game/LayerWeather.h"
#include "pages/game/TilePlacement.h"
#include "platform/gpu/GLTestWindow.h"
#include "platform/raster/Png.h"
#include "support/ReadBackLayer.h"

#include "debug.h"
#include "model/Model.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path ASSETS = SKIDLOOP_ASSETS_DIR;

// One row of the tracks table. The track's files are looked up through atlasPack; pack is passed
// on only as the track's own pack. The member order matters, since readDatabase fills the struct
// by position.
struct TrackRow {
    int id = 0, pack = 0, atlasPack = 0, road = 0;
    std::string background, type;
    json race;
};
// The packRef field names the pack whose folder holds the road's files, which need not be the pack
// of the track that uses the road.
struct RoadRow {
    int packRef = 0;
    std::string image, xml;
};
struct PackRow {
    std::string image, xml;
};
// Tracks keep the ID order of the query, so a search from the front finds the lowest matching id
// first. Roads and packs are keyed by id for the lookups in filesOf.
struct Database {
    std::vector<TrackRow> tracks;
    std::map<int, RoadRow> roads;
    std::map<int, PackRow> packs;
};

std::string column(sqlite3_stmt* S, int I) {
    // SQLite returns a null pointer for a NULL column, and a std::string must not be built from
    // one, so NULL reads as an empty string.
    const unsigned char* text = sqlite3_column_text(S, I);
    return text ? reinterpret_cast<const char*>(text) : "";
}

bool readDatabase(Database& OUT) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((ASSETS / "database.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, so it is closed on this path
        // too; closing a null handle does nothing.
        sqlite3_close(db);
        return false;
    }
    // Runs one query and hands each row to ROW. A query that cannot be prepared adds nothing; for
    // the tracks that makes readDatabase return false. Each statement is finalized here because
    // sqlite3_close refuses to close a connection that still has open statements.
    auto each = [&](const char* SQL, const std::function<void(sqlite3_stmt*)>& ROW) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, SQL, -1, &s, nullptr) != SQLITE_OK) return;
        while (sqlite3_step(s) == SQLITE_ROW)
            ROW(s);
        sqlite3_finalize(s);
    };
    each("SELECT ID, PACK_ID, ATLAS_PACK_ID, ROAD_ID, URL_BACK, TYPE, DATA FROM tracks ORDER BY ID",
         [&](sqlite3_stmt* S) {
             // Braces evaluate the columns from left to right into the members. The last parse has
             // exceptions switched off, so malformed JSON becomes a discarded value that a test
             // can report with the track's id instead of throwing here.
             TrackRow t{sqlite3_column_int(S, 0),
                        sqlite3_column_int(S, 1),
                        sqlite3_column_int(S, 2),
                        sqlite3_column_int(S, 3),
                        column(S, 4),
                        column(S, 5),
                        json::parse(column(S, 6), nullptr, false)};
             OUT.tracks.push_back(std::move(t));
         });
    each("SELECT ID, PACK_REF, URL_IMAGE, URL_XML FROM roads", [&](sqlite3_stmt* S) {
        OUT.roads[sqlite3_column_int(S, 0)] = {sqlite3_column_int(S, 1), column(S, 2), column(S, 3)};
    });
    each("SELECT ID, URL_IMAGE, URL_XML FROM packs", [&](sqlite3_stmt* S) {
        OUT.packs[sqlite3_column_int(S, 0)] = {column(S, 1), column(S, 2)};
    });
    sqlite3_close(db);
    return !OUT.tracks.empty();
}

// The picture's size from its PNG header.
std::pair<int, int> pngSize(const fs::path& FILE) {
    std::ifstream in(FILE, std::ios::binary);
    // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type,
    // so width sits at byte 16 and height at byte 20; 24 bytes cover both. A missing or shorter
    // file gives 0 by 0, which the caller rejects.
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return {0, 0};
    // PNG numbers are big-endian: the bytes 0, 0, 4, 0 give 4 << 8 = 1024.
    auto be = [&](int AT) { return head[AT] << 24 | head[AT + 1] << 16 | head[AT + 2] << 8 | head[AT + 3]; };
    return {be(16), be(20)};
}

// An atlas of the shipped files, loaded at once. Without PIXELS its page is blank (only the table counts).
std::shared_ptr<GPUAtlas> shipped(const std::string& ID, const fs::path& IMAGE,
                                  const std::optional<fs::path>& XML, bool PIXELS, bool PACKED = true) {
    std::shared_ptr<platform::Bitmap> page;
    if (PIXELS) {
        auto read = platform::Png::readFile(IMAGE.string());
        if (!read) return nullptr;
        page = std::make_shared<platform::Bitmap>(std::move(*read));
    } else {
        // The blank page still needs the real picture's size, so that the table's rectangles lie
        // on a page of the right dimensions. Reading the header alone avoids decoding the picture
        // for each atlas.
        const auto [w, h] = pngSize(IMAGE);
        if (w <= 0 || h <= 0) return nullptr;
        page = std::make_shared<platform::Bitmap>(w, h);
    }
    GPUAtlas::XmlSource table = nullptr;
    if (XML) {
        // The document lives on the heap under shared ownership because table has to keep it
        // beyond this block, until the atlas is built.
        auto doc = std::make_shared<pugi::xml_document>();
        if (!doc->load_file(XML->c_str())) return nullptr;
        table = doc;
    }
    auto atlas = std::make_shared<GPUAtlas>(ID, table, page, false, PACKED);
    atlas->load();
    return atlas;
}

// Files of one track at the asset folder FOLDER.
struct TrackFiles {
    fs::path packImage, packXml, roadImage, roadXml;
    // Empty when the track names no background; callers must check it before building a flat
    // layer.
    std::optional<fs::path> flat;
};
TrackFiles filesOf(const Database& DB, const TrackRow& T, const std::string& FOLDER) {
    TrackFiles f;
    // An id absent from the map makes at() throw, which gtest reports as a failure of the running
    // test.
    const PackRow& pack = DB.packs.at(T.atlasPack);
    const fs::path packFolder = ASSETS / "packs" / ("p" + std::to_string(T.atlasPack)) / FOLDER;
    std::string image = pack.image;
    // The first '#' stands for the extension: "tiles#" becomes "tiles.png", and a name without '#'
    // is used unchanged. Road and background names go through RoadData::platformNamed instead.
    if (auto hash = image.find('#'); hash != std::string::npos) image.replace(hash, 1, ".png");
    f.packImage = packFolder / image;
    f.packXml = packFolder / pack.xml;
    const RoadRow& road = DB.roads.at(T.road);
    // The folder comes from the road's packRef: a packRef of 3 at "1x" gives packs/p3/1x, whatever
    // pack the track itself has.
    const fs::path roadFolder = ASSETS / "packs" / ("p" + std::to_string(road.packRef)) / FOLDER;
    f.roadImage = roadFolder / RoadData::platformNamed(road.image);
    f.roadXml = roadFolder / road.xml;
    // Backgrounds lie directly in the quality folder, outside the packs.
    if (!T.background.empty()) f.flat = ASSETS / FOLDER / RoadData::platformNamed(T.background);
    return f;
}

class ShippedWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, while TearDown still runs;
        // that is harmless because saved was filled when the fixture was constructed.
        if (!fs::exists(ASSETS / "database.db") || !fs::exists(ASSETS / "packs" / "p0" / "1x"))
            GTEST_FAIL() << "no generated content in " << ASSETS << " (the build makes them)";
        ASSERT_TRUE(readDatabase(db));
        Model::DEBUG = true;
        // The sink captures this fixture, so TearDown has to call resetDebug before the fixture is
        // destroyed.
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        GPUSprite::resetPool();
        // These engine settings are static and would leak into later tests; TearDown puts back
        // each one from saved.
        Engine::SCALE = 1;
        Engine::ASSETS_ROOT = "1x/";
        Engine::WIDTH = 960;
        Engine::HEIGHT = 640;
        Engine::QUALITY_ANIMATIONS = true;
    }
    void TearDown() override {
        GPUSprite::freeReleased();
        resetDebug();
        Model::resetSettings();
        Engine::SCALE = saved.scale;
        Engine::ASSETS_ROOT = saved.root;
        Engine::WIDTH = saved.width;
        Engine::HEIGHT = saved.height;
        Engine::QUALITY_ANIMATIONS = saved.animations;
    }
    // Filters the captured debug lines down to those that report a picture not found. Whole lines
    // are returned, so comparing with an empty vector prints the offending messages when a test
    // fails.
    std::vector<std::string> missing() const {
        std::vector<std::string> out;
        for (const auto& line : log)
            if (line.find("NO TEXTURE") != std::string::npos ||
                line.find("TEXTURE IS NULL") != std::string::npos ||
                line.find("no library entry") != std::string::npos)
                out.push_back(line);
        return out;
    }
    PackData& packOf(int ID) {
        // The first request for an id inserts a null pointer, which is then filled; later requests
        // return the same object. TrackData receives raw pointers to these objects, so the fixture
        // owns them and keeps them alive for the whole test.
        auto& p = packs[ID];
        if (!p)
            p = std::make_unique<PackData>(ID, "", std::nullopt, std::nullopt,
                                           "@{STORAGE}/packs/p" + std::to_string(ID), "", "", "");
        return *p;
    }
    RoadData& roadOf(int ID) {
        auto& r = roads[ID];
        // Only the id comes from the database. The road's picture reaches the layers separately,
        // as an atlas built from the files filesOf names.
        if (!r) r = std::make_unique<RoadData>(ID, 0, "", "");
        return *r;
    }
    std::unique_ptr<TrackData> trackOf(const TrackRow& T) {
        // The new track points at the cached packs and road of the fixture, so it must not outlive
        // the fixture.
        return std::make_unique<TrackData>(T.id, std::nullopt, "t", 3, T.type, "", T.background, std::nullopt,
                                           &packOf(T.pack), &packOf(T.atlasPack), nullptr, &roadOf(T.road));
    }

    Database db;
    std::vector<std::string> log;
    std::map<int, std::unique_ptr<PackData>> packs;
    std::map<int, std::unique_ptr<RoadData>> roads;
    // The initializers run while the fixture is constructed, before SetUp changes the settings, so
    // they hold the values found at the start of the test.
    struct {
        double scale = Engine::SCALE;
        std::string root = Engine::ASSETS_ROOT;
        int width = Engine::WIDTH, height = Engine::HEIGHT;
        bool animations = Engine::QUALITY_ANIMATIONS;
    } saved;
};

TEST_F(ShippedWorldTest, EveryTrackBuildsItsLayersFromItsAtlasesWithoutAMissingPicture) {
    // Keyed by image path, because the ids "pack", "road" and "flat" are reused for different
    // files. Tracks that share a picture share its atlas, and the table given with the first
    // request stays in use.
    std::map<fs::path, std::shared_ptr<GPUAtlas>> atlases;
    auto atlas = [&](const std::string& ID, const fs::path& IMAGE, std::optional<fs::path> XML) {
        auto& a = atlases[IMAGE];
        if (!a) a = shipped(ID, IMAGE, XML, false);
        return a;
    };
    auto cloud = atlas("cloud", ASSETS / "cloud.png", std::nullopt);
    auto rain = atlas("rain", ASSETS / "rain.png", std::nullopt);
    ASSERT_TRUE(cloud && rain);
    for (const auto& [folder, scale] : {std::pair{"0x", 0.5}, std::pair{"1x", 1.0}, std::pair{"2x", 2.0}})
        for (const TrackRow& t : db.tracks) {
            SCOPED_TRACE(std::string(folder) + " track " + std::to_string(t.id));
            // Checked before the race data is used: a discarded value marks a DATA column that was
            // not valid JSON.
            ASSERT_FALSE(t.race.is_discarded());
            // The scale has to go with the folder, so that the layers are built at the scale of
            // the atlases they receive.
            Engine::SCALE = scale;
            const TrackFiles f = filesOf(db, t, folder);
            auto pack = atlas("pack", f.packImage, f.packXml);
            auto road = atlas("road", f.roadImage, f.roadXml);
            ASSERT_TRUE(pack) << f.packImage;
            ASSERT_TRUE(road) << f.roadImage;
            std::shared_ptr<GPUAtlas> flat;
            if (f.flat) {
                flat = atlas("flat", *f.flat, std::nullopt);
                ASSERT_TRUE(flat) << *f.flat;
            }
            // The layers are given a raw pointer to this track. It is declared before them, so it
            // is destroyed after them.
            auto track = trackOf(t);
            std::vector<std::shared_ptr<GPULayer>> layers;
            if (flat) layers.push_back(std::make_shared<LayerFlat>(t.race, flat));
            auto ground = std::make_shared<LayerGround>(track.get(), t.race, 0, pack, true);
            auto roadLayer = std::make_shared<LayerRoad>(track.get(), t.race, road);
            auto objects = std::make_shared<LayerGround>(track.get(), t.race, 2, pack, true);
            // The single layer combines ground and road, so its two counts must match the children
            // of the separate layers built from the same race data.
            auto single = std::make_shared<LayerGround2>(track.get(), t.race, 0, pack, flat, road);
            EXPECT_GT(ground->numChildren, 0);
            EXPECT_GT(roadLayer->numChildren, 1);
            EXPECT_GT(objects->numChildren, 0);
            EXPECT_EQ(single->groundCount(), ground->numChildren);
            EXPECT_EQ(single->roadCount(), roadLayer->numChildren);
            layers.insert(layers.end(), {ground, roadLayer, objects, single});
            if (track->isCloud()) layers.push_back(std::make_shared<LayerCloud>(cloud));
            if (track->isRain()) layers.push_back(std::make_shared<LayerRain>(rain));
            // Stepping before the log is read means that a picture requested during animation is
            // checked as well, not just those requested by the constructors.
            for (int i = 0; i < 12; ++i) {
                ground->step();
                objects->step();
                roadLayer->step();
            }
            EXPECT_EQ(missing(), std::vector<std::string>{});
            // Cleared for each track, so a missing picture is reported under the trace of the
            // track that caused it and not again for the next ones.
            log.clear();
            for (const auto& l : layers)
                l->destroy();
        }
}

// The camera of the race page: the world point CX, CY (design pixels) at the screen's centre, zoomed.
GPUStage::Matrix4 camera(double CX, double CY, double ZOOM) {
    // The shift is in clip space, where the screen is 2 wide and y points up, hence the opposite
    // signs. At scale 1 and W = 960, CX = 480 gives tx = 0, and CX = 960 gives tx = -1, moving the
    // world left by half a screen. The shift is multiplied by ZOOM as well, so the chosen point
    // stays centred at any zoom.
    const double s = Engine::SCALE, W = Engine::WIDTH, H = Engine::HEIGHT;
    const double tx = -CX * s / W * 2 + 1, ty = CY * s / H * 2 - 1;
    return {ZOOM, 0, 0, ZOOM * tx, 0, ZOOM, 0, ZOOM * ty, 0, 0, 1, 0, 0, 0, 0, 1};
}

TEST_F(ShippedWorldTest, PreviewsOfTheWorldAtEveryQuality) {
    constexpr int W = 960, H = 640;
    // Declared outside the block below, so the window with its GL context outlives the stage,
    // atlases and layers that use it.
    GLTestWindow window(W, H);
    ASSERT_TRUE(window.context()) << "no GL context under the offscreen driver";
    const auto folder = fs::path(SKIDLOOP_BINARY_DIR) / "previews";
    fs::create_directories(folder);
    // The harbour: waves under its boats, a lighthouse of frames, boost and ramps on road 1.
    const auto it =
        std::find_if(db.tracks.begin(), db.tracks.end(), [](const TrackRow& T) { return T.id == 400; });
    ASSERT_NE(it, db.tracks.end());
    const TrackRow& t = *it;
    auto track = trackOf(t);
    {
        GPUStage stage(nullptr, window.surface.get(), Utils::Rect{0, 0, W, H}, 1);
        stage.gpuContext->setErrorChecking(true);
        GPUManager manager(stage);
        const TrackFiles f = filesOf(db, t, "1x");
        auto pack = shipped("pack", f.packImage, f.packXml, true);
        auto road = shipped("road", f.roadImage, f.roadXml, true);
        // Checks f.flat as well, because the next line dereferences it.
        ASSERT_TRUE(pack && road && f.flat);
        auto flat = shipped("flat", *f.flat, std::nullopt, true);
        auto cloud = shipped("cloud", ASSETS / "cloud.png", std::nullopt, true, false);
        auto rain = shipped("rain", ASSETS / "rain.png", std::nullopt, true);
        ASSERT_TRUE(flat && cloud && rain);
        // A one-pixel page with fill 0 gives the reader layer a sprite to draw without covering
        // the picture it reads back.
        auto clear =
            std::make_shared<GPUAtlas>("clear", nullptr, std::make_shared<platform::Bitmap>(1, 1, true, 0));
        clear->load();
        auto reader = std::make_shared<ReadBackLayer>(clear, GPUManager::PROG_DEFAULT);
        reader->isUI = true;
        reader->addChild(GPUSprite::getInstance(clear->getTexture()));

        // The middle of the world in design pixels: a width of 10 gives (1600 + 80) / 2 = 840, and
        // a height of 20 gives 800 / 2 = 400.
        const double cx = (t.race.value("width", 0) * 160 + 80) / 2.0,
                     cy = t.race.value("height", 0) * 40 / 2.0;
        // Draws LAYERS in the given order and returns the pixels. The reader is added last, so it
        // sees the finished picture. Nothing is stepped here, so with FRAMES above 1 only what
        // changes by drawing itself can differ. The layers are removed again so that the next shot
        // can reuse them, and an empty NAME writes no file.
        auto shot = [&](const std::vector<std::shared_ptr<GPULayer>>& LAYERS, const GPUStage::Matrix4& CAMERA,
                        const std::string& NAME, int FRAMES = 1) {
            for (const auto& l : LAYERS)
                stage.addLayer(l);
            stage.addLayer(reader);
            for (int i = 0; i < FRAMES; ++i)
                stage.draw(CAMERA);
            for (const auto& l : LAYERS)
                stage.removeLayer(l);
            stage.removeLayer(reader);
            platform::Bitmap b = platform::Bitmap::fromPixels(W, H, reader->image.pixels, false);
            if (!NAME.empty()) {
                EXPECT_TRUE(platform::Png::writeFile((folder / NAME).string(), b));
            }
            return reader->image.pixels;
        };

        auto flatLayer = std::make_shared<LayerFlat>(t.race, flat);
        auto ground = std::make_shared<LayerGround>(track.get(), t.race, 0, pack, true);
        auto roadLayer = std::make_shared<LayerRoad>(track.get(), t.race, road);
        auto objects = std::make_shared<LayerGround>(track.get(), t.race, 2, pack, true);
        // The animations are advanced before the first shot and then left alone, so the
        // comparisons below start from a fixed state.
        for (int i = 0; i < 6 * 3; ++i) {
            objects->step();
            roadLayer->step();
        }
        const std::vector<std::shared_ptr<GPULayer>> animated = {flatLayer, ground, roadLayer, objects};
        // At zoom 0.42 the view spans about 960 / 0.42 = 2286 by 640 / 0.42 = 1524 design pixels,
        // against 960 by 640 in the close shot.
        shot(animated, camera(cx, cy, 0.42), "race_world_level.png");
        shot(animated, camera(cx, cy, 1), "race_world_close.png");

        // The waves move between two drawn frames while nothing else is stepped.
        const auto before = shot(animated, camera(cx, cy, 1), "");
        // Same layers, same camera and no step in between; the 40 draws are the sole difference
        // from the picture before.
        const auto after = shot(animated, camera(cx, cy, 1), "", 40);
        EXPECT_NE(before, after) << "the boats stand still";
        // The counterpart of the check above: without the objects layer the same 40 draws must
        // leave the pixels unchanged, which ties the movement to the objects.
        const auto stillA = shot({flatLayer, ground, roadLayer}, camera(cx, cy, 1), "");
        const auto stillB = shot({flatLayer, ground, roadLayer}, camera(cx, cy, 1), "", 40);
        EXPECT_EQ(stillA, stillB) << "the ground and road have no waves";

        // Switched off before the still layers are built, and switched on again before the
        // factory's world is built. The camera matches race_world_close.png, so the two pictures
        // can be compared.
        Engine::QUALITY_ANIMATIONS = false;
        auto single = std::make_shared<LayerGround2>(track.get(), t.race, 0, pack, flat, road);
        auto objectsStill = std::make_shared<LayerGround>(track.get(), t.race, 2, pack, false);
        shot({single, objectsStill}, camera(cx, cy, 1), "race_world_single.png");

        auto cloudLayer = std::make_shared<LayerCloud>(cloud);
        auto rainLayer = std::make_shared<LayerRain>(rain);
        const Vect at(cx, cy);
        // The weather is stepped with the same centre and zoom as the camera of the shot that
        // follows, so the clouds and rain are laid out for the view being drawn.
        for (int i = 0; i < 30; ++i) {
            cloudLayer->step(at, 0.9);
            rainLayer->step(at, 0.9);
        }
        shot({flatLayer, ground, roadLayer, objects, cloudLayer, rainLayer}, camera(cx, cy, 0.9),
             "race_world_weather.png");

        // The factory: boost arrows with their light on, both ramps with their companions, pack 6's frames
        // (on the pack's first track that has a boost and a ramp up).
        auto holds = [](const TrackRow& T, const std::string& ID) {
            // The race's tiles are an array of cells, each an array of entries that may carry an
            // id. The const operator[] does not insert, so the "tiles" key must be present.
            for (const json& cell : T.race["tiles"])
                for (const json& e : cell)
                    if (e.value("id", "") == ID) return true;
            return false;
        };
        const auto factory = std::find_if(db.tracks.begin(), db.tracks.end(), [&](const TrackRow& T) {
            // Integer division selects the ids 600 to 699, such as 617 / 100 = 6. It comes first
            // so that the tiles of other packs are not searched.
            return T.id / 100 == 6 && holds(T, "$08") && holds(T, "$17");
        });
        ASSERT_NE(factory, db.tracks.end());
        auto track6 = trackOf(*factory);
        const TrackFiles f6 = filesOf(db, *factory, "1x");
        auto pack6 = shipped("pack", f6.packImage, f6.packXml, true);
        ASSERT_TRUE(pack6 && f6.flat);
        auto flat6 = shipped("flat", *f6.flat, std::nullopt, true);
        ASSERT_TRUE(flat6);
        Engine::QUALITY_ANIMATIONS = true;
        const std::vector<std::shared_ptr<GPULayer>> world6 = {
            std::make_shared<LayerFlat>(factory->race, flat6),
            std::make_shared<LayerGround>(track6.get(), factory->race, 0, pack6, true),
            std::make_shared<LayerRoad>(track6.get(), factory->race, road),
            std::make_shared<LayerGround>(track6.get(), factory->race, 2, pack6, true)};
        // The cast is unchecked and relies on the road layer staying third in world6.
        auto* road6 = static_cast<LayerRoad*>(world6[2].get());
        // Without an animated boost the steps below would change nothing and the boost picture
        // would show no light.
        ASSERT_FALSE(road6->animSpeeds().empty());
        for (int i = 0; i < 16; ++i)
            road6->step();
        // Centred on the first cell that holds ID.
        auto cellOf = [&](const std::string& ID) {
            const json& tiles = factory->race["tiles"];
            // The cell's index and the track's width give its origin. The fallback point is not
            // reached for the two ids asked for, since the factory track was chosen for holding
            // both.
            for (std::size_t i = 0; i < tiles.size(); ++i)
                for (const json& e : tiles[i])
                    if (e.value("id", "") == ID)
                        return TilePlacement::cellOrigin(static_cast<int>(i),
                                                         factory->race.value("width", 1));
            return TilePlacement::Point{cx, cy};
        };
        const auto boost = cellOf("$08"), ramp = cellOf("$17");
        // Adding 80 moves from the cell's origin to the middle of a 160-wide cell. At zoom 1.6 the
        // view covers 600 by 400 design pixels around it.
        shot(world6, camera(boost.x + 80, boost.y, 1.6), "race_world_boost.png");
        // World y grows downwards, so subtracting 40 moves the view up and leaves more room above
        // the ramp.
        shot(world6, camera(ramp.x + 80, ramp.y - 40, 1.2), "race_world_ramp.png");
        const double w6 = (factory->race.value("width", 0) * 160 + 80) / 2.0,
                     h6 = factory->race.value("height", 0) * 40 / 2.0;
        shot(world6, camera(w6, h6, 0.42), "race_world_factory.png");
        for (const auto& l : world6)
            l->destroy();
        // The log is not cleared during this test, so this one check covers both the harbour and
        // the factory.
        EXPECT_EQ(missing(), std::vector<std::string>{});
        // Destroyed inside the block, while the stage and its GL context still exist.
        for (const auto& l : std::vector<std::shared_ptr<GPULayer>>{
                 flatLayer, ground, roadLayer, objects, single, objectsStill, cloudLayer, rainLayer, reader})
            l->destroy();
    }
}

} // namespace
