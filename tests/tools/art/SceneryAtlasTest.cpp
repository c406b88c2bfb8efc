// The pack scenery atlases: every picture the demo layouts name, at the three scales, read back through the
// game's own atlas; and the preview sheets and composed scenes to look at.
#include "art/scenery/SceneryAtlas.h"
#include "art/AtlasWriter.h"
#include "art/Canvas.h"
#include "art/scenery/SceneryPainter.h"
#include "core/GPUAtlas.h"
#include "core/GPUTexture.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

nlohmann::json readJson(const fs::path& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    return nlohmann::json::parse(in, nullptr, false);
}

const nlohmann::json& library() {
    static const nlohmann::json lib = readJson(fs::path(SKIDLOOP_SOURCE_DIR) / "content" / "library.json");
    return lib;
}

// A layout's library as an object keyed by id, whichever form the file holds.
std::map<std::string, nlohmann::json> layoutLibrary(const nlohmann::json& LAYOUT) {
    std::map<std::string, nlohmann::json> out;
    for (const auto& e : LAYOUT["library"])
        out[e["id"].get<std::string>()] = e;
    return out;
}

struct LayoutUse {
    // Ids on the ground and objects levels, and whether the layout asks for frames.
    std::map<std::string, bool> ids;
};

// Per pack: every id its demo layouts draw on levels 0 and 2 (pack = track id / 100).
std::map<int, LayoutUse> layoutUses() {
    std::map<int, LayoutUse> out;
    for (const auto& f : fs::directory_iterator(fs::path(SKIDLOOP_SOURCE_DIR) / "content" / "race")) {
        const std::string stem = f.path().stem().string();
        if (stem.rfind("track", 0) != 0) continue;
        const int pack = std::stoi(stem.substr(5)) / 100;
        const nlohmann::json layout = readJson(f.path());
        const auto lib = layoutLibrary(layout);
        for (const auto& cell : layout["tiles"])
            for (const auto& e : cell) {
                const int level = e.value("l", 0);
                if (level != 0 && level != 2) continue;
                const std::string id = e["id"].get<std::string>();
                const auto it = lib.find(id);
                const bool animate = it != lib.end() && it->second.value("animate", false);
                out[pack].ids[id] = out[pack].ids[id] || animate;
            }
    }
    return out;
}

std::shared_ptr<GPUAtlas> readAtlas(const fs::path& FOLDER) {
    auto page = platform::Png::readFile((FOLDER / "scenery.png").string());
    auto doc = std::make_shared<pugi::xml_document>();
    if (!page || !doc->load_file((FOLDER / "scenery.xml").c_str())) return nullptr;
    auto atlas = std::make_shared<GPUAtlas>("pack", doc, std::make_shared<platform::Bitmap>(*page));
    atlas->load();
    return atlas;
}

// Whether the stored pixels of TEXTURE are all fully transparent.
bool blank(const GPUAtlas& ATLAS, const GPUTexture& TEXTURE) {
    const platform::Bitmap& page = *ATLAS.dataBD();
    for (int y = 0; y < TEXTURE.rect.height; ++y)
        for (int x = 0; x < TEXTURE.rect.width; ++x)
            if (page.getPixel32(static_cast<int>(TEXTURE.rect.x) + x, static_cast<int>(TEXTURE.rect.y) + y) >>
                24)
                return false;
    return true;
}

} // namespace

// The shipped atlases (scripts/gen-content writes them): every id of every demo layout at every scale, its
// frame the library's size, animated ones with their frames, pack 6's animated ids, the blank first entry.
TEST(SceneryAtlas, ShippedAtlasesHoldEveryLayoutPicture) {
    const auto uses = layoutUses();
    ASSERT_FALSE(uses.empty());
    const auto& scenery = library()["scenery"];
    for (const auto& [pack, use] : uses)
        for (const art::Scale& scale : art::SCALES) {
            const fs::path folder =
                fs::path(SKIDLOOP_ASSETS_DIR) / "packs" / ("p" + std::to_string(pack)) / scale.folder;
            const auto atlas = readAtlas(folder);
            ASSERT_TRUE(atlas && atlas->loaded()) << folder << ": the build makes it";
            ASSERT_TRUE(atlas->textureDefault());
            EXPECT_TRUE(blank(*atlas, *atlas->textureDefault())) << folder;
            std::map<std::string, bool> ids = use.ids;
            // The race animates these in pack 6 whatever the layout says.
            if (pack == 6)
                for (const char* id : {"28", "32", "33"})
                    if (ids.count(id)) ids[id] = true;
            for (const auto& [id, animate] : ids) {
                SCOPED_TRACE(folder.string() + " " + id);
                ASSERT_TRUE(scenery.contains(id));
                const auto& entry = scenery[id];
                ASSERT_TRUE(atlas->hasTexture(id));
                const auto still = atlas->getTexture(id);
                EXPECT_EQ(still->frame.width, std::lround(entry["w"].get<int>() * scale.factor));
                EXPECT_EQ(still->frame.height, std::lround(entry["h"].get<int>() * scale.factor));
                EXPECT_FALSE(blank(*atlas, *still));
                const int frames = entry.value("frames", 0);
                if (animate) {
                    EXPECT_GT(frames, 1);
                }
                EXPECT_EQ(atlas->getTextureAnimationFrameCount(id + "_"), frames);
                for (int f = 0; f < frames; ++f) {
                    const auto t = atlas->getTexture(id + "_" + std::to_string(f));
                    EXPECT_EQ(t->frame.width, still->frame.width);
                    EXPECT_EQ(t->frame.height, still->frame.height);
                }
            }
        }
}

// Every library picture draws something inside its frame, and the frames of an animation differ from one
// another (a loop that never changes is a missed drawing).
TEST(SceneryAtlas, EveryPictureDrawsAndAnimationsMove) {
    for (const auto& [id, entry] : library()["scenery"].items()) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(art::SceneryPainter::has(id));
        const platform::Bitmap still = art::SceneryAtlas::picture(id, entry, 1.0);
        ASSERT_EQ(still.width(), entry["w"].get<int>());
        ASSERT_EQ(still.height(), entry["h"].get<int>());
        const platform::PixelRect used = art::opaqueBounds(still);
        EXPECT_GT(used.width * used.height, 0);
        // Nothing drawn is cut by the frame edge, so nothing is lost when trimming.
        EXPECT_GT(used.x, 0);
        EXPECT_GT(used.y, 0);
        EXPECT_LT(used.x + used.width, still.width());
        EXPECT_LE(used.y + used.height, still.height());
        const int frames = entry.value("frames", 0);
        std::set<std::vector<uint8_t>> distinct;
        for (int f = 0; f < frames; ++f)
            distinct.insert(art::SceneryAtlas::picture(id, entry, 1.0, f).data());
        if (frames > 1) {
            EXPECT_GE(distinct.size(), 2u);
        }
    }
    std::vector<art::Picture> none;
    std::string error;
    nlohmann::json unknown = {{"scenery", {{"p0_nothing", {{"pack", 0}, {"w", 160}, {"h", 80}}}}}};
    EXPECT_FALSE(art::SceneryAtlas::pictures(unknown, 0, 1.0, none, error));
    EXPECT_NE(error.find("p0_nothing"), std::string::npos) << error;
}

namespace {

// Draws one sub-texture with its top-left frame corner at (LEFT, TOP), mirrored about the frame centre.
void blit(platform::Bitmap& OUT, const GPUAtlas& ATLAS, const GPUTexture& T, double LEFT, double TOP,
          bool MIRROR) {
    const platform::Bitmap& page = *ATLAS.dataBD();
    const int rx = static_cast<int>(T.rect.x), ry = static_cast<int>(T.rect.y);
    const int left = static_cast<int>(std::lround(LEFT)), top = static_cast<int>(std::lround(TOP));
    for (int y = 0; y < T.rect.height; ++y) {
        const int oy = top + y - static_cast<int>(T.frame.y);
        if (oy < 0 || oy >= OUT.height()) continue;
        const uint8_t* src = page.pixels() + ((ry + y) * page.width() + rx) * 4;
        for (int x = 0; x < T.rect.width; ++x, src += 4) {
            const uint32_t a = src[3];
            if (!a) continue;
            int fx = x - static_cast<int>(T.frame.x);
            if (MIRROR) fx = static_cast<int>(T.frame.width) - 1 - fx;
            const int ox = left + fx;
            if (ox < 0 || ox >= OUT.width()) continue;
            uint8_t* dst = OUT.pixels() + (oy * OUT.width() + ox) * 4;
            for (int c = 0; c < 3; ++c)
                dst[c] = static_cast<uint8_t>((src[c] * a + dst[c] * (255 - a) + 127) / 255);
        }
    }
}

// A race layout's ground and objects as the world layers place them at SCALE, over the pack's flat ground
// and the road.
platform::Bitmap composeScene(const nlohmann::json& LAYOUT, double SCALE, const GPUAtlas& PACK,
                              const GPUAtlas& ROAD, const platform::Bitmap& FLAT) {
    const int width = LAYOUT["width"], height = LAYOUT["height"];
    const int cw = static_cast<int>(160 * SCALE), ch = static_cast<int>(80 * SCALE);
    const double padX = cw / 2.0, padY = 3 * ch;
    platform::Bitmap out(static_cast<int>(width * cw + cw / 2 + 2 * padX),
                         static_cast<int>(height * ch / 2 + 2 * padY), false, 0xFF7A8A6A);
    if (!FLAT.isEmpty())
        for (int y = 0; y < out.height(); y += FLAT.height())
            for (int x = 0; x < out.width(); x += FLAT.width())
                out.copyPixels(FLAT, FLAT.rect(), x, y);
    const auto lib = layoutLibrary(LAYOUT);
    auto level = [&](int LEVEL, const GPUAtlas& ATLAS) {
        const auto& tiles = LAYOUT["tiles"];
        for (size_t i = 0; i < tiles.size(); ++i) {
            const int col = static_cast<int>(i % width), row = static_cast<int>(i / width);
            const double ox = col * cw + (row % 2) * (cw / 2) + padX, oy = row * (ch / 2) + padY;
            const auto& stack = tiles[i];
            for (size_t k = stack.size(); k-- > 0;) {
                const auto& e = stack[k];
                if (e.value("l", 0) != LEVEL) continue;
                const std::string id = e["id"];
                const auto& l = lib.at(id);
                const auto t = ATLAS.getTexture(id);
                const double left = ox - l.value("x", 0) * SCALE;
                const double top = oy - (l.value("y", 0) + e.value("y", 0)) * SCALE;
                blit(out, ATLAS, *t, left, top, e.value("f", 0) != 0);
                if (LEVEL == 1 && (id == "$17" || id == "$18") && ATLAS.hasTexture(id + "_fix"))
                    blit(out, ATLAS, *ATLAS.getTexture(id + "_fix"), left, top, e.value("f", 0) != 0);
            }
        }
    };
    level(0, PACK);
    level(1, ROAD);
    level(2, PACK);
    return out;
}

} // namespace

// Pictures to look at: per pack a contact sheet of its 1x pictures after the 16-bit upload, and the pack's
// second demo track composed from its packed 0x atlas as the race places it (small, so it stays quick).
TEST(SceneryAtlas, PreviewSheetsAndScenes) {
    const fs::path out = fs::path(SKIDLOOP_BINARY_DIR) / "previews" / "scenery";
    fs::create_directories(out);
    const fs::path assets(SKIDLOOP_ASSETS_DIR);
    const auto tracks = readJson(fs::path(SKIDLOOP_SOURCE_DIR) / "content" / "tracks.json");
    for (int pack : art::SceneryAtlas::packs(library())) {
        SCOPED_TRACE(pack);
        std::vector<art::Picture> pictures;
        std::string error;
        ASSERT_TRUE(art::SceneryAtlas::pictures(library(), pack, 1.0, pictures, error)) << error;
        std::vector<art::Picture> shown;
        for (const art::Picture& p : pictures)
            shown.push_back({p.name, art::quantise16(p.bitmap), p.trim});
        const std::string name = "p" + std::to_string(pack);
        ASSERT_TRUE(
            platform::Png::writeFile((out / (name + "_sheet.png")).string(), art::contactSheet(shown)));

        pictures.clear();
        ASSERT_TRUE(art::SceneryAtlas::pictures(library(), pack, 0.5, pictures, error)) << error;
        art::AtlasWriter writer("scenery");
        for (art::Picture& p : pictures)
            writer.add(std::move(p));
        platform::Bitmap page;
        std::string xml;
        ASSERT_TRUE(writer.build(page, xml, error)) << error;
        auto doc = std::make_shared<pugi::xml_document>();
        ASSERT_TRUE(doc->load_string(xml.c_str()));
        GPUAtlas atlas("pack", doc, std::make_shared<platform::Bitmap>(art::quantise16(page)));
        atlas.load();
        ASSERT_TRUE(atlas.loaded());

        const int trackId = pack * 100 + 1;
        const auto layout = readJson(fs::path(SKIDLOOP_SOURCE_DIR) / "content" / "race" /
                                     ("track" + std::to_string(trackId) + ".json"));
        ASSERT_FALSE(layout.is_discarded());
        int roadId = 1;
        for (const auto& p : tracks["packs"])
            if (p.value("id", -1) == pack && p.contains("tracks") && p["tracks"].size() > 1)
                roadId = p["tracks"][1].value("road", 1);
        // The road and the flat ground are the build's own content: a missing one fails, not a bare scene.
        const fs::path roadFolder = assets / "packs" / "p0" / "0x";
        const fs::path roadPng = roadFolder / ("road" + std::to_string(roadId) + ".png");
        const fs::path roadXml = roadFolder / ("road" + std::to_string(roadId) + ".xml");
        const fs::path flatPng = assets / "0x" / "backs" / ("flat" + std::to_string(pack) + ".png");
        for (const fs::path& file : {roadPng, roadXml, flatPng})
            ASSERT_TRUE(fs::exists(file)) << file << " is missing: the build makes it";
        auto roadPage = platform::Png::readFile(roadPng.string());
        ASSERT_TRUE(roadPage) << roadPng;
        auto roadDoc = std::make_shared<pugi::xml_document>();
        ASSERT_TRUE(roadDoc->load_file(roadXml.c_str())) << roadXml;
        auto road =
            std::make_shared<GPUAtlas>("road", roadDoc, std::make_shared<platform::Bitmap>(*roadPage));
        road->load();
        auto flat = platform::Png::readFile(flatPng.string());
        ASSERT_TRUE(flat) << flatPng;
        const platform::Bitmap scene = composeScene(layout, 0.5, atlas, *road, *flat);
        ASSERT_TRUE(platform::Png::writeFile((out / (name + "_scene.png")).string(), scene));
    }
}
