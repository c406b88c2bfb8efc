// The race world's tile layers on the recording context: where tiles stand, the order they draw in, waves,
// frame animations, boost arrows, ramps, the background quad and the single ground layer's three draws.
#include "Engine.h"
#include "model/PackData.h"
#include "model/RoadData.h"
#include "model/TrackData.h"
#include "pages/game/LayerFlat.h"
#include "pages/game/LayerGround.h"
#include "pages/game/LayerGround2.h"
#include "pages/game/LayerRoad.h"
#include "support/StageFixture.h"

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace {

using nlohmann::json;

// Builds small JSON layouts and atlases, constructs the ground, road and background layers from
// them, and checks the result at three levels: child sprites, computed vertices, and the draws and
// constants recorded by the fake context. race and atlasOf make the input, while names, box and
// textureNamed turn the output into comparable values. Engine's statics and the ids in pack and
// road are inputs too, so a test sets them before it constructs the layer. The fixture restores
// the Engine statics after each test.
class WorldLayersTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        Engine::SCALE = 1;
        Engine::WIDTH = 800;
        Engine::HEIGHT = 600;
        Engine::QUALITY_ANIMATIONS = true;
    }
    void TearDown() override {
        Engine::SCALE = scale;
        Engine::WIDTH = width;
        Engine::HEIGHT = height;
        Engine::QUALITY_ANIMATIONS = animations;
        StageFixture::TearDown();
    }

    // An atlas of PAGE x PAGE with the named textures (name, width, height) side by side.
    static std::shared_ptr<GPUAtlas> atlasOf(const std::string& ID,
                                             const std::vector<std::tuple<std::string, int, int>>& NAMES,
                                             int PAGE = 1024) {
        auto made = std::make_shared<GPUAtlas>(ID, nullptr, std::make_shared<platform::Bitmap>(PAGE, PAGE));
        made->load();
        // Each texture starts where the previous one ended, so their rectangles never overlap:
        // widths 160, 320, 320 start at 0, 160 and 480.
        int x = 0;
        for (const auto& [name, w, h] : NAMES) {
            made->addTexture(name, x, 0, w, h, NAN, NAN, NAN, NAN);
            x += w;
        }
        return made;
    }
    // A WIDTH x HEIGHT layout with CELLS at their indices; LIBRARY maps ids to their anchor (x, y).
    static json race(int WIDTH, int HEIGHT, const std::map<std::string, std::pair<double, double>>& LIBRARY,
                     const std::map<int, json>& CELLS) {
        // Created as an object explicitly, so an empty LIBRARY still yields an object and not a
        // JSON null.
        json library = json::object();
        for (const auto& [id, xy] : LIBRARY)
            library[id] = {{"id", id}, {"x", xy.first}, {"y", xy.second}};
        // Cells are numbered row by row, so index 5 in a layout 4 wide is row 1, column 1. A cell
        // missing from CELLS becomes an empty array, which keeps the later indices in place.
        json tiles = json::array();
        for (int i = 0; i < WIDTH * HEIGHT; ++i)
            tiles.push_back(CELLS.contains(i) ? CELLS.at(i) : json::array());
        return {{"width", WIDTH}, {"height", HEIGHT}, {"library", library}, {"tiles", tiles}};
    }
    static std::string nameOf(const GPUSprite* SPRITE) {
        // An atlas's whole-page texture has no name, so a sprite showing it reads as "<default>",
        // which is how the tests recognise a background quad.
        return SPRITE->texture() && SPRITE->texture()->name ? *SPRITE->texture()->name : "<default>";
    }
    static std::vector<std::string> names(const GPULayer& LAYER) {
        std::vector<std::string> out;
        for (const GPUSprite* s : LAYER.children())
            out.push_back(nameOf(s));
        return out;
    }
    // The drawn box of quad Q after the layer computed its vertices: left, top, right, bottom.
    static std::array<double, 4> box(GPULayer& LAYER, std::size_t Q) {
        LAYER.prepare();
        const float* v = LAYER.vertexData().data() + Q * GPULayer::DATA_PER_QUAD;
        // Starts inside out, so the first corner replaces all four values. Taking minimum and
        // maximum also gives the right box for a mirrored sprite, whose left and right corners
        // change places.
        std::array<double, 4> b{1e9, 1e9, -1e9, -1e9};
        for (int c = 0; c < 4; ++c) {
            const double x = v[c * GPULayer::DATA_PER_VERTEX], y = v[c * GPULayer::DATA_PER_VERTEX + 1];
            b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        }
        return b;
    }
    // The fake context's name of the texture uploaded for an atlas of W x H.
    std::string textureNamed(int W, int H) const {
        // Textures are told apart by size alone and the first match wins, so atlases looked up
        // this way need different sizes within one test.
        for (const auto& call : gpu->callsStartingWith("createTexture ")) {
            std::istringstream in(call);
            std::string word, name;
            int w = 0, h = 0;
            in >> word >> name >> w >> h;
            if (w == W && h == H) return name;
        }
        return "<none>";
    }
    // The fake context names the manager's programs in the order it built them.
    static std::string programNamed(unsigned ID) { return "prog" + std::to_string(ID + 1); }

    PackData pack{0, "", std::nullopt, std::nullopt, "@{STORAGE}/packs/p0", "", "", ""};
    RoadData road{1, 0, "", ""};
    // The track holds pointers to pack and road, so changing pack.id or road.id in a test reaches
    // the layers built from this track afterwards.
    TrackData track{1, std::nullopt, "t", 3, "", "", "", std::nullopt, &pack, &pack, nullptr, &road};
    // These copies are taken while the fixture is constructed, before SetUp changes the statics;
    // TearDown writes them back.
    double scale = Engine::SCALE;
    int width = Engine::WIDTH, height = Engine::HEIGHT;
    bool animations = Engine::QUALITY_ANIMATIONS;
};

TEST_F(WorldLayersTest, TilesStandOnTheirCellsByTheirAnchors) {
    struct Case {
        double scale;
        int cell;
        std::string texture; // "w<frame width>"
        double libX, libY, lift;
        bool mirrored;
        double x, y;
    };
    // Expected x is the cell's x minus libX times scale plus half the frame width; y is the cell's
    // y minus libY and lift, both times scale. Cell 11 at scale 1 with the 320 frame gives 240 -
    // 80 + 160 = 320 and 40 - 80 - 80 = -120. With anchor 80.5 in cell 0, x is -0.5 and rounds up
    // to 0.
    const std::vector<Case> cases = {
        // Width 10: cell 0 at (0, 0), 10 at (80, 40), 11 at (240, 40), 20 at (0, 80) at scale 1.
        {1, 0, "w160", 0, 40, 0, false, 80, -40},
        {1, 10, "w160", 80, 80, 0, false, 80, -40},
        {1, 11, "w320", 80, 80, 80, true, 320, -120},
        {1, 20, "w161", 0, 0, 0, false, 81, 80},
        // Halves go up, also below zero.
        {1, 0, "w160", 80.5, 0.5, 0, false, 0, 0},
        {1, 21, "w160", 80.5, 0.5, 0, true, 160, 80},
        // Scale 2: cells of 320 by rows of 80; frames at twice the design size.
        {2, 11, "w320", 80, 80, 0, false, 480, -80},
        {2, 11, "w320", 80, 80, 80, true, 480, -240},
        {2, 20, "w640", 0, 40, 0, false, 320, 80},
        {0.5, 11, "w80", 80, 80, 0, false, 120, -20},
    };
    auto atlas = atlasOf(
        "pack",
        {{"w80", 80, 48}, {"w160", 160, 96}, {"w161", 161, 96}, {"w320", 320, 96}, {"w640", 640, 96}});
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " cell " + std::to_string(c.cell) + " " +
                     c.texture + (c.mirrored ? " mirrored" : ""));
        Engine::SCALE = c.scale;
        json cell = json::array({{{"id", "T"}, {"l", 0}, {"y", c.lift}, {"f", c.mirrored ? 1 : 0}}});
        json layout = race(10, 3, {{"T", {c.libX, c.libY}}}, {{c.cell, cell}});
        // The cell refers to the library key "T", while the entry's own id now names the texture.
        // The lookup therefore has to go from key to entry to texture, not straight from key to
        // texture.
        layout["library"]["T"]["id"] = c.texture;
        LayerGround layer(&track, layout, 0, atlas, false);
        ASSERT_EQ(layer.numChildren, 1);
        GPUSprite* s = layer.children()[0];
        EXPECT_EQ(nameOf(s), c.texture);
        EXPECT_DOUBLE_EQ(s->x(), c.x);
        EXPECT_DOUBLE_EQ(s->y(), c.y);
        EXPECT_EQ(s->pivotX(), 0.5);
        EXPECT_EQ(s->pivotY(), 0);
        EXPECT_EQ(s->scaleX(), c.mirrored ? -1 : 1);
        // The mirror keeps the frame where it was: the sprite's position is its top centre.
        const double fw = s->frame().width;
        const auto b = box(layer, 0);
        EXPECT_DOUBLE_EQ(b[0], c.x - fw / 2);
        EXPECT_DOUBLE_EQ(b[1], c.y);
        EXPECT_DOUBLE_EQ(b[2], c.x + fw / 2);
        layer.destroy();
    }
}

TEST_F(WorldLayersTest, CellsDrawInIndexOrderAndStacksFromTheirLastEntry) {
    auto atlas = atlasOf("pack", {{"A", 20, 20}, {"B", 20, 20}, {"C", 20, 20}, {"D", 20, 20}, {"E", 20, 20}});
    const std::map<std::string, std::pair<double, double>> lib = {
        {"A", {0, 0}}, {"B", {0, 0}}, {"C", {0, 0}}, {"D", {0, 0}}, {"E", {0, 0}}};
    // The field l picks the layer an entry belongs to, matched against the constructor's third
    // argument. Cell 0 lists A, B, C, D, and layer 0 takes D, B, A from it, leaving C to layer 2.
    // Cell 5 is written before cell 1 here, but the layout is ordered by index.
    json layout = race(4, 2, lib,
                       {{0, json::array({{{"id", "A"}, {"l", 0}},
                                         {{"id", "B"}, {"l", 0}},
                                         {{"id", "C"}, {"l", 2}},
                                         {{"id", "D"}, {"l", 0}}})},
                        {5, json::array({{{"id", "E"}, {"l", 0}}})},
                        {1, json::array({{{"id", "C"}, {"l", 2}}, {{"id", "A"}, {"l", 2}}})}});
    LayerGround ground(&track, layout, 0, atlas, true);
    LayerGround objects(&track, layout, 2, atlas, true);
    EXPECT_EQ(names(ground), (std::vector<std::string>{"D", "B", "A", "E"}));
    EXPECT_EQ(names(objects), (std::vector<std::string>{"C", "A", "C"}));
    ground.destroy();
    objects.destroy();
}

TEST_F(WorldLayersTest, AnEntryWithoutLibraryEntryIsSkippedAndLoggedOnce) {
    auto atlas = atlasOf("pack", {{"A", 20, 20}});
    // The unknown id stands in two cells, so a message per occurrence would be counted twice
    // below. The valid entry beside it must still be built.
    json layout = race(3, 1, {{"A", {0, 0}}},
                       {{0, json::array({{{"id", "ghost"}, {"l", 0}}, {{"id", "A"}, {"l", 0}}})},
                        {1, json::array({{{"id", "ghost"}, {"l", 0}}})}});
    LayerGround ground(&track, layout, 0, atlas, true);
    EXPECT_EQ(names(ground), (std::vector<std::string>{"A"}));
    int lines = 0;
    for (const auto& line : log)
        lines += line.find("no library entry for tile id ghost") != std::string::npos;
    EXPECT_EQ(lines, 1);
    ground.destroy();
}

TEST_F(WorldLayersTest, WaveNumberSelectsTheSpriteVariable) {
    // A null means the entry has no "a" at all. Fractions are cut off, so 2.9 gives 2, but a
    // positive value below 1 still gives wave 1. Negative numbers become 0, anything above 7
    // becomes 7, and a numeric string is read as its number.
    const std::vector<std::pair<json, int>> cases = {
        {json(), 0}, {0, 0}, {-2, 0}, {0.5, 1}, {1, 1}, {2.9, 2}, {7, 7}, {9, 7}, {"3", 3},
    };
    auto atlas = atlasOf("pack", {{"A", 20, 20}});
    std::map<int, json> cells;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        json entry = {{"id", "A"}, {"l", 2}};
        if (!cases[i].first.is_null()) entry["a"] = cases[i].first;
        cells[static_cast<int>(i)] = json::array({entry});
    }
    LayerGround objects(&track, race(static_cast<int>(cases.size()), 1, {{"A", {0, 0}}}, cells), 2, atlas,
                        true);
    // Each case fills one cell with one sprite, so child i belongs to case i. The loop relies on
    // this count.
    ASSERT_EQ(objects.numChildren, static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(objects.children()[i]->variable(), 8 + cases[i].second) << "a = " << cases[i].first.dump();
    objects.destroy();
}

TEST_F(WorldLayersTest, WavesMoveInOneDrawThroughEightConstantsAndKeepTheirProgram) {
    Engine::SCALE = 2;
    auto atlas = atlasOf("pack", {{"A", 20, 20}});
    json layout = race(2, 1, {{"A", {0, 0}}}, {{0, json::array({{{"id", "A"}, {"l", 2}, {"a", 3}}})}});
    auto objects = std::make_shared<LayerGround>(&track, layout, 2, atlas, true);
    // The quality drops after the layer is made: its program stays.
    Engine::QUALITY_ANIMATIONS = false;
    EXPECT_EQ(objects->programId0, GPUManager::PROG_ANIMATION);
    stage->addLayer(objects);
    const int frames = 90;
    for (int f = 0; f < frames; ++f)
        stage->draw();
    // One draw per frame shows that the moving tile needs no extra call; the movement comes from
    // the constants.
    ASSERT_EQ(gpu->draws.size(), static_cast<std::size_t>(frames));
    EXPECT_EQ(gpu->draws.back().program, programNamed(GPUManager::PROG_ANIMATION));
    EXPECT_EQ(gpu->draws.back().numTriangles, 2);
    // The columns are the starting phase, the phase added per frame, and the amplitude. Row 0 is
    // all zeros, so tiles on wave 0 stand still.
    const double table[8][3] = {{0, 0, 0},        {0.1, 0.0095, 5}, {0.3, 0.012, 6},  {0.41, 0.013, 7},
                                {0.52, 0.011, 5}, {0.63, 0.01, 8},  {0.74, 0.009, 6}, {0.85, 0.008, 7}};
    for (int r = 0; r < 8; ++r) {
        SCOPED_TRACE("wave " + std::to_string(r));
        // The phase wraps at 1: wave 3 reaches 0.41 + 90 * 0.013 = 1.58, stored as 0.58. For wave
        // 1 the phase is 0.955, and the offset sin(2 pi * 0.955) * 5 * 2 / 600 is about -0.00465.
        // The 600 is Engine::HEIGHT.
        const double phase = std::fmod(table[r][0] + frames * table[r][1], 1.0);
        const double offset = r == 0 ? 0 : std::sin(2 * std::numbers::pi * phase) * table[r][2] * 2 / 600;
        const auto reg = gpu->vertexConstant(LayerGround::WAVE_REGISTER + r);
        EXPECT_NEAR(reg[0], phase, 1e-5);
        EXPECT_NEAR(reg[1], table[r][1], 1e-7);
        EXPECT_NEAR(reg[2], table[r][2], 1e-7);
        EXPECT_NEAR(reg[3], offset, 1e-6);
    }

    // Built while animations are off: the plain program, no constants.
    gpu->draws.clear();
    auto still = std::make_shared<LayerGround>(&track, layout, 2, atlas, false);
    EXPECT_EQ(still->programId0, GPUManager::PROG_DEFAULT);
    stage->removeLayer(objects);
    stage->addLayer(still);
    // Taken after the animated layer has left the stage. If the register is unchanged after the
    // next draw, the plain layer did not move the wave on.
    const auto before = gpu->vertexConstant(LayerGround::WAVE_REGISTER + 3);
    stage->draw();
    ASSERT_EQ(gpu->draws.size(), 1u);
    EXPECT_EQ(gpu->draws[0].program, programNamed(GPUManager::PROG_DEFAULT));
    EXPECT_EQ(gpu->vertexConstant(LayerGround::WAVE_REGISTER + 3), before);
    objects->destroy();
}

TEST_F(WorldLayersTest, FrameAnimationsAndThePackSixRule) {
    // Start frame from the first number, step from the second: 0.6 of 4 frames is frame 2, 0.7 steps up.
    auto numbers = [](std::vector<double> VALUES) {
        // The position lives behind a shared pointer, so copies of the returned function continue
        // one sequence instead of each starting again. The modulo repeats the list when more
        // numbers are asked for than it holds.
        auto at = std::make_shared<std::size_t>(0);
        return [VALUES, at] { return VALUES[(*at)++ % VALUES.size()]; };
    };
    auto atlas = atlasOf("pack", {{"32", 20, 20},
                                  {"32_0", 20, 20},
                                  {"32_1", 20, 20},
                                  {"32_2", 20, 20},
                                  {"32_3", 20, 20},
                                  {"28", 20, 20},
                                  {"28_0", 20, 20},
                                  {"28_1", 20, 20},
                                  {"flag", 20, 20},
                                  {"flag_0", 20, 20},
                                  {"flag_1", 20, 20},
                                  {"flag_2", 20, 20}});
    json layout = race(3, 1, {{"32", {0, 0}}, {"28", {0, 0}}, {"flag", {0, 0}}},
                       {{0, json::array({{{"id", "32"}, {"l", 2}}})},
                        {1, json::array({{{"id", "28"}, {"l", 2}}})},
                        {2, json::array({{{"id", "flag"}, {"l", 2}}})}});
    // Only flag is marked in the library. The ids 32 and 28 carry no mark, so their frames can run
    // only through the rule for pack 6.
    layout["library"]["flag"]["animate"] = true;
    struct Case {
        const char* name;
        int pack;
        bool quality3;
        std::vector<std::string> first;
        std::vector<std::string> afterSix;
    };
    // Before the first change an animated tile shows frame 0, whatever its start frame: 32 starts
    // at frame 2 yet shows 32_0, then jumps to 32_3 on the sixth step. For flag, 0.1 of 3 frames
    // is frame 0, and stepping up gives flag_1.
    const std::vector<Case> cases = {
        {"pack 6, quality 3: all three run", 6, true, {"32_0", "28_0", "flag_0"}, {"32_3", "28_0", "flag_1"}},
        {"pack 6, quality 1: frames stand still, 28 keeps its still picture",
         6,
         false,
         {"32_0", "28", "flag_0"},
         {"32_0", "28", "flag_0"}},
        {"another pack: only what the library marks",
         5,
         true,
         {"32", "28", "flag_0"},
         {"32", "28", "flag_1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pack id and quality are both set before the layer is built, since its program and its
        // set of animated tiles are checked straight after construction.
        pack.id = c.pack;
        Engine::QUALITY_ANIMATIONS = c.quality3;
        // 32: frame 2 of 4, up; 28: frame 1 of 2, down (1 - 1 = 0); flag: frame 0 of 3, up.
        LayerGround objects(&track, layout, 2, atlas, Engine::QUALITY_ANIMATIONS,
                            numbers(c.pack == 6 ? std::vector<double>{0.6, 0.7, 0.5, 0.2, 0.1, 0.9}
                                                : std::vector<double>{0.1, 0.9}));
        EXPECT_EQ(objects.programId0, c.quality3 ? GPUManager::PROG_ANIMATION : GPUManager::PROG_DEFAULT);
        EXPECT_EQ(names(objects), c.first);
        for (int i = 0; i < 5; ++i)
            objects.step();
        EXPECT_EQ(names(objects), c.first) << "nothing changes before the sixth step";
        objects.step();
        EXPECT_EQ(names(objects), c.afterSix);
        objects.destroy();
    }

    // Frames wrap both ways.
    pack.id = 6;
    Engine::QUALITY_ANIMATIONS = true;
    // The two numbers repeat for all three tiles, so each starts at frame 0 and steps down. The
    // first change of 32 therefore has to wrap from 0 to 3.
    LayerGround down(&track, layout, 2, atlas, true, numbers({0.0, 0.2}));
    std::vector<std::string> seen;
    for (int i = 0; i < 5 * 6; ++i) {
        down.step();
        // Recorded after every sixth step, when the picture changes, so thirty steps give five
        // pictures.
        if (i % 6 == 5) seen.push_back(nameOf(down.children()[0]));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"32_3", "32_2", "32_1", "32_0", "32_3"}));
    down.destroy();
    // A wrap that went one too far would ask the atlas for a name such as 32_4 and leave this
    // message in the log.
    EXPECT_FALSE(logged("NO TEXTURE"));
}

TEST_F(WorldLayersTest, AnAnimatedTileWithoutFramesShowsTheDefaultPictureAndStaysPut) {
    // The atlas has a plain "lonely" but no "lonely_0". The tile must show the whole-page texture,
    // neither its plain picture nor the first named one.
    auto atlas = atlasOf("pack", {{"first", 20, 20}, {"lonely", 20, 20}});
    json layout = race(1, 1, {{"lonely", {0, 0}}}, {{0, json::array({{{"id", "lonely"}, {"l", 0}}})}});
    layout["library"]["lonely"]["animate"] = true;
    LayerGround ground(&track, layout, 0, atlas, true);
    EXPECT_TRUE(logged("NO TEXTURE with name lonely_0"));
    EXPECT_TRUE(ground.animations().empty());
    // Twelve steps cover two picture changes of a running animation, and the tile must pass both
    // without changing.
    for (int i = 0; i < 12; ++i)
        ground.step();
    EXPECT_EQ(ground.children()[0]->texture(), atlas->getTexture());
    ground.destroy();
}

// Road pictures, their arrows and ramp companions.
class RoadLayerTest : public WorldLayersTest {
protected:
    std::shared_ptr<GPUAtlas> roadAtlas() {
        // $17_fix is 200 wide against 320 for $17. If both shared a centre, their left edges would
        // lie 60 apart, so the ramp test can tell edge alignment from centre alignment.
        return atlasOf("road", {{"$01", 160, 96},
                                {"$07", 320, 136},
                                {"$08", 320, 136},
                                {"$17", 320, 216},
                                {"$17_fix", 200, 216},
                                {"speed0", 20, 12},
                                {"speed1", 20, 12}});
    }
    json layoutOf(const std::string& ID, bool MIRRORED) {
        // The library gets a "_fix" entry for whatever ID is passed. For $08 that entry has no
        // matching texture, and the boost test expects no companion sprite for it.
        json layout = race(4, 3, {{"$01", {0, 40}}, {ID, {80, 80}}, {ID + "_fix", {80, 80}}},
                           {{5, json::array({{{"id", ID}, {"l", 1}, {"f", MIRRORED ? 1 : 0}, {"y", 0}}})},
                            {6, json::array({{{"id", "$01"}, {"l", 1}}})}});
        return layout;
    }
};

TEST_F(RoadLayerTest, BoostArrowsStandOnADiagonalAndFollowTheMirror) {
    struct Case {
        std::string id;
        bool mirrored;
        int road;
        double scale;
    };
    for (const Case& c : std::vector<Case>{{"$08", false, 1, 1},
                                           {"$08", true, 1, 1},
                                           {"$07", false, 1, 1},
                                           {"$08", true, 1, 2},
                                           {"$08", false, 2, 1}}) {
        SCOPED_TRACE(c.id + (c.mirrored ? " mirrored" : "") + " road " + std::to_string(c.road) + " scale " +
                     std::to_string(c.scale));
        Engine::SCALE = c.scale;
        road.id = c.road;
        LayerRoad layer(&track, layoutOf(c.id, c.mirrored), roadAtlas());
        // Boost arrows belong to road id 1. On road 2 the same tile stands alone and registers no
        // light set.
        if (c.road != 1) {
            EXPECT_EQ(names(layer), (std::vector<std::string>{c.id, "$01"}));
            EXPECT_TRUE(layer.animSpeeds().empty());
            layer.destroy();
            continue;
        }
        ASSERT_EQ(names(layer),
                  (std::vector<std::string>{c.id, "speed0", "speed0", "speed0", "speed0", "$01"}));
        const GPUSprite* tile = layer.children()[0];
        // Arrow k lies (0.5 - 2k) * d from the tile's centre line, and half as far in y, which
        // makes the diagonal. At scale 1 the x offsets are 6.65, -19.95, -46.55 and -73.15, around
        // a height 78 below the tile's top. Mirroring changes the sign of x only.
        const double d = 13.3 * c.scale, dir = c.mirrored ? -1 : 1;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("arrow " + std::to_string(k));
            const GPUSprite* arrow = layer.children()[1 + k];
            EXPECT_NEAR(arrow->x(), tile->x() + (0.5 - 2 * k) * d * dir, 1e-9);
            EXPECT_NEAR(arrow->y(), tile->y() + 80 * c.scale - 2 * c.scale + (0.5 - 2 * k) * d / 2, 1e-9);
            EXPECT_EQ(arrow->pivotX(), 0.5);
            EXPECT_EQ(arrow->pivotY(), 0.5);
            // Arrows are mirrored through flipX while scaleX stays 1, unlike the tiles, which are
            // mirrored with scaleX -1.
            EXPECT_EQ(arrow->flipX(), c.mirrored);
            EXPECT_EQ(arrow->scaleX(), 1);
            EXPECT_DOUBLE_EQ(arrow->rotation(), c.id == "$07" ? std::numbers::pi : 0);
        }
        ASSERT_EQ(layer.animSpeeds().size(), 1u);
        const auto& order = layer.animSpeeds()[0].sprites;
        // The lighting order depends on the tile. For $08 it runs from the last arrow added to the
        // first, so order[0] is child 4; for $07 it follows the order of adding, so order[0] is
        // child 1.
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(order[j], layer.children()[1 + (c.id == "$07" ? j : 3 - j)]) << "lit " << j << "th";
        layer.destroy();
    }
}

TEST_F(RoadLayerTest, TheArrowLightRunsOverTheFourArrowsThenRests) {
    // Two boost tiles in different cells give two light sets, and both must show the same state at
    // every checked step.
    json layout =
        race(4, 2, {{"$08", {80, 80}}},
             {{1, json::array({{{"id", "$08"}, {"l", 1}}})}, {6, json::array({{{"id", "$08"}, {"l", 1}}})}});
    LayerRoad layer(&track, layout, roadAtlas());
    ASSERT_EQ(layer.animSpeeds().size(), 2u);
    // Steps taken so far, and which arrow of the lighting order is lit (-1: none).
    const std::vector<std::pair<int, int>> cycle = {{0, -1}, {1, 0},  {4, 0},  {5, 1},   {13, 1},  {14, 2},
                                                    {22, 2}, {23, 3}, {31, 3}, {32, -1}, {72, -1}, {73, 0}};
    int steps = 0;
    for (const auto& [at, lit] : cycle) {
        // The layer is only ever stepped forward, so the entries of cycle must be in rising order;
        // an earlier step number would be checked against a later state.
        while (steps < at) {
            layer.step();
            ++steps;
        }
        for (const AnimSpeed& set : layer.animSpeeds())
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(nameOf(set.sprites[j]), j == lit ? "speed1" : "speed0")
                    << "step " << at << " arrow " << j;
    }
    layer.destroy();
}

TEST_F(RoadLayerTest, ARampIsFollowedByItsCompanionOnTheSameLeftEdgeAndTop) {
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "plain");
        LayerRoad layer(&track, layoutOf("$17", mirrored), roadAtlas());
        ASSERT_EQ(names(layer), (std::vector<std::string>{"$17", "$17_fix", "$01"}));
        // Positions refer to the top centre, so sprites of different widths need different x
        // values to share a left edge. Comparing the boxes covers this in the mirrored case too,
        // where both sprites flip around their own centres.
        const auto ramp = box(layer, 0), fix = box(layer, 1);
        EXPECT_EQ(fix[0], ramp[0]);
        EXPECT_EQ(fix[1], ramp[1]);
        EXPECT_EQ(layer.children()[1]->scaleX(), mirrored ? -1 : 1);
        layer.destroy();
    }
}

TEST_F(WorldLayersTest, TheFlatQuadRepeatsThePictureOverTheLevelAndReplacesWhatIsBelow) {
    for (double s : {1.0, 2.0}) {
        SCOPED_TRACE("scale " + std::to_string(s));
        Engine::SCALE = s;
        auto atlas = std::make_shared<GPUAtlas>(
            "flat", nullptr,
            std::make_shared<platform::Bitmap>(static_cast<int>(320 * s), static_cast<int>(320 * s)));
        atlas->load();
        const auto uvBefore = atlas->getTexture()->uv;
        auto layer = std::make_shared<LayerFlat>(race(10, 20, {}, {}), atlas);
        ASSERT_NE(layer->flat, nullptr);
        EXPECT_FALSE(layer->isUI);
        // The quad reaches 4 columns and 8 rows beyond the 10 by 20 level on each side, giving 18
        // columns of 160 and 36 rows of 40. At scale 1 that is 2880 by 1440, starting at (-640,
        // -320).
        const auto b = box(*layer, 0);
        EXPECT_EQ(
            b, (std::array<double, 4>{-640 * s, -320 * s, -640 * s + 18 * 160 * s, -320 * s + 36 * 40 * s}));
        // The vertices can be read directly because box has just run prepare on this layer.
        const float* v = layer->vertexData().data();
        // Repeats are the quad's size over the picture's: 2880 / 320 = 9 across and 1440 / 320 =
        // 4.5 down. Quad and picture both grow with the scale, so these hold for scale 2 as well.
        // The corners run bottom left, top left, top right, bottom right.
        const std::array<float, 8> uv{0, 4.5f, 0, 0, 9, 0, 9, 4.5f};
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(v[c * GPULayer::DATA_PER_VERTEX + 2], uv[c * 2]);
            EXPECT_FLOAT_EQ(v[c * GPULayer::DATA_PER_VERTEX + 3], uv[c * 2 + 1]);
        }
        EXPECT_EQ(atlas->getTexture()->uv, uvBefore) << "the atlas's own texture keeps its coordinates";
        gpu->draws.clear();
        stage->addLayer(layer);
        // An ordinary layer above the background gives a second draw to compare with: it must
        // blend with what lies below, while the background's destination factor ZERO discards it.
        addLayer()->addChild(sprite());
        stage->draw();
        ASSERT_EQ(gpu->draws.size(), 2u);
        EXPECT_EQ(gpu->draws[0].program, programNamed(GPUManager::PROG_FLAT));
        EXPECT_EQ(gpu->draws[0].numTriangles, 2);
        EXPECT_EQ(gpu->draws[0].destination, platform::BlendFactor::ZERO);
        EXPECT_EQ(gpu->draws[1].destination, platform::BlendFactor::ONE_MINUS_SOURCE_ALPHA);
        // Iterates over a copy, because removeLayer changes the stage's own list. The stage has to
        // be empty before the next scale, which expects exactly two draws.
        for (const auto& l : std::vector(stage->layers())) {
            stage->removeLayer(l);
            l->destroy();
        }
    }
}

TEST_F(WorldLayersTest, TheSingleGroundLayerDrawsFlatGroundAndRoadInThreeCalls) {
    // The pages are 256 and 512 here and 96 for the background, so textureNamed can identify each
    // upload by its size.
    auto ground = atlasOf("pack", {{"g", 160, 80}, {"anim", 160, 80}, {"anim_0", 160, 80}}, 256);
    auto roadTiles = atlasOf("road",
                             {{"$01", 160, 96},
                              {"$08", 320, 136},
                              {"$17", 320, 216},
                              {"$17_fix", 320, 216},
                              {"speed0", 20, 12},
                              {"speed1", 20, 12}},
                             512);
    // Cell 0 mixes road and ground, and cell 9 holds a ground picture with l 2 that this layer
    // must leave out. The wave number 4 and the animate mark are there to be ignored.
    json layout = race(4, 4,
                       {{"g", {0, 0}},
                        {"anim", {0, 0}},
                        {"$01", {0, 40}},
                        {"$08", {80, 80}},
                        {"$17", {80, 80}},
                        {"$17_fix", {80, 80}}},
                       {{0, json::array({{{"id", "$01"}, {"l", 1}}, {{"id", "g"}, {"l", 0}, {"a", 4}}})},
                        {1, json::array({{{"id", "anim"}, {"l", 0}}})},
                        {5, json::array({{{"id", "$08"}, {"l", 1}}})},
                        {9, json::array({{{"id", "$17"}, {"l", 1}}, {{"id", "g"}, {"l", 2}}})}});
    layout["library"]["anim"]["animate"] = true;
    for (bool withFlat : {true, false}) {
        SCOPED_TRACE(withFlat ? "with a background" : "without a background");
        // Stays null in the second pass, and the layer must then begin directly with its ground
        // tiles.
        std::shared_ptr<GPUAtlas> flat;
        if (withFlat) {
            flat = std::make_shared<GPUAtlas>("flat", nullptr, std::make_shared<platform::Bitmap>(96, 96));
            flat->load();
        }
        auto layer = std::make_shared<LayerGround2>(&track, layout, 0, ground, flat, roadTiles);
        // Shifts every expected child and quad index by one when the background quad is present.
        const int nFlat = withFlat ? 1 : 0;
        EXPECT_EQ(layer->flatCount(), nFlat);
        EXPECT_EQ(layer->groundCount(), 2);
        // $01, $08 and its four arrows, $17 and its companion.
        EXPECT_EQ(layer->roadCount(), 8);
        // Sprites are grouped by kind first and by cell only within a group: $01 from cell 0 comes
        // after anim from cell 1. Keeping each atlas's quads together is what lets one call draw
        // each group.
        std::vector<std::string> expected = {"g",      "anim",   "$01",    "$08", "speed0",
                                             "speed0", "speed0", "speed0", "$17", "$17_fix"};
        if (withFlat) expected.insert(expected.begin(), "<default>");
        EXPECT_EQ(names(*layer), expected);
        // No waves, no animation frames.
        for (int q = nFlat; q < nFlat + 2; ++q)
            EXPECT_EQ(layer->children()[q]->variable(), 0);
        gpu->draws.clear();
        stage->addLayer(layer);
        // In the road layer the light starts at step 1 and returns at step 73, so 80 steps would
        // reveal a running arrow light.
        for (int f = 0; f < 80; ++f) {
            layer->step();
            stage->draw();
        }
        struct Call {
            unsigned program;
            std::string texture;
            int firstQuad, quads;
        };
        // Each group is one unbroken range of quads, at six indices and two triangles per quad.
        // With a background, the ground starts at index 6 with 4 triangles and the road at index
        // 18 with 16.
        std::vector<Call> calls = {{GPUManager::PROG_DEFAULT, textureNamed(256, 256), nFlat, 2},
                                   {GPUManager::PROG_DEFAULT, textureNamed(512, 512), nFlat + 2, 8}};
        if (withFlat) calls.insert(calls.begin(), {GPUManager::PROG_FLAT, textureNamed(96, 96), 0, 1});
        ASSERT_EQ(gpu->draws.size(), 80 * calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // Looks at the last frame only: with three calls per frame there are 240 draws, and
            // the comparison starts at draw 237.
            const auto& got = gpu->draws[gpu->draws.size() - calls.size() + i];
            EXPECT_EQ(got.program, programNamed(calls[i].program)) << i;
            EXPECT_EQ(got.texture0, calls[i].texture) << i;
            EXPECT_EQ(got.firstIndex, 6 * calls[i].firstQuad) << i;
            EXPECT_EQ(got.numTriangles, 2 * calls[i].quads) << i;
            // This holds for the background call as well, so here it blends like the rest, whereas
            // LayerFlat draws with destination ZERO.
            EXPECT_EQ(got.destination, platform::BlendFactor::ONE_MINUS_SOURCE_ALPHA) << i;
        }
        EXPECT_EQ(names(*layer), expected) << "the arrows never light";
        EXPECT_EQ(gpu->callsStartingWith("setProgramConstantsFromVector vertex 8").size(), 0u);
        // Removed and destroyed before the next pass, which counts draws and would otherwise
        // include this layer's calls.
        stage->removeLayer(layer);
        layer->destroy();
    }
}

} // namespace
