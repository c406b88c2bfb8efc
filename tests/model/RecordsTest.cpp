/*
 * Checks how track, car and road records turn constructor arguments and assigned texts into what
 * callers read: trophy counts, target lap times, parsed driving and ghost data, file paths and
 * tints. The fixture puts one pack into a model, hangs the model on an engine and publishes that
 * engine through the static Engine::instance before each test. Tests that change the platform
 * name, the asset root or the weather switch rely on the tear-down to reset those statics.
 */
#include "Engine.h"
#include "model/CarData.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/RoadData.h"
#include "model/TrackData.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "utils/UtilsColor.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// The engine and model the records reach: one pack 3 with its folder.
struct Records : ::testing::Test {
    Engine engine;
    Model model;
    // Copied while the fixture object is built, so before a test body can change the two statics.
    std::string assets = Engine::ASSETS_ROOT, platform = Engine::PLATFORM;
    void SetUp() override {
        auto pack = std::make_shared<PackData>(3, "", std::nullopt, std::nullopt, "@{STORAGE}/packs/p3", "", "",
                                               "");
        // The car and road paths expected below start with this folder.
        pack->packRoot = "/app/packs/p3";
        model.packs.push_back(pack);
        engine.model = &model;
        Engine::instance = &engine;
    }
    void TearDown() override {
        // The engine is a member of the fixture and dies with it, so the static pointer must not
        // outlive the test.
        Engine::instance = nullptr;
        Engine::ASSETS_ROOT = assets;
        Engine::PLATFORM = platform;
        Engine::QUALITY_WEATHER = false;
    }
    static TrackData track(int ID = 5, const std::string& TYPE = "") {
        return TrackData(ID, std::nullopt, "", 3, TYPE, "0_1", "", std::nullopt, nullptr, nullptr, nullptr,
                         nullptr);
    }
};
} // namespace

TEST_F(Records, TrophiesForTime) {
    TrackData t = track();
    // The lists run cumulatively, so the last entry is the total to beat: 300, 270 and 240 here. A
    // time equal to a total still earns it: 240 gives 3 trophies, 241 gives 2, 301 gives none.
    t.lapTimes1 = {100, 200, 300};
    t.lapTimes2 = {90, 180, 270};
    t.lapTimes3 = {80, 160, 240};
    struct Case {
        int time, trophies;
    } cases[] = {{239, 3}, {240, 3}, {241, 2}, {270, 2}, {300, 1}, {301, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(t.getTrophiesForTime(c.time), c.trophies) << c.time;
    // Equal totals: the higher count wins.
    t.lapTimes2 = t.lapTimes3;
    EXPECT_EQ(t.getTrophiesForTime(240), 3);
}

TEST_F(Records, NextTargetFollowsTheRecord) {
    struct Case {
        // The next count is the stored trophies plus one, while the list handed out also looks at
        // the record. In the last row the record 230 already beats the three-trophy total 240
        // though the stored count is 2, so the count is 3 but the target is the record itself.
        std::optional<std::vector<int>> record;
        int trophies, next;
        int nextTotal;
    } cases[] = {
        {std::nullopt, 0, 1, 300},
        {std::vector<int>{150, 310}, 0, 1, 300}, // other number of laps than the targets
        {std::vector<int>{100, 200, 301}, 0, 1, 300},
        {std::vector<int>{100, 200, 300}, 1, 2, 270},
        {std::vector<int>{100, 200, 250}, 2, 3, 240},
        {std::vector<int>{100, 200, 240}, 3, 4, 240},
        {std::vector<int>{100, 200, 230}, 2, 3, 230},
    };
    for (const Case& c : cases) {
        TrackData t = track();
        t.lapTimes1 = {100, 200, 300};
        t.lapTimes2 = {90, 180, 270};
        t.lapTimes3 = {80, 160, 240};
        t.lapTimes = c.record;
        t.trophies = c.trophies;
        EXPECT_EQ(t.getNextTrophyCount(), c.next) << c.nextTotal;
        EXPECT_EQ(t.getNextLapTimes().back(), c.nextTotal);
    }
}

TEST_F(Records, TargetListsAndTimesByTrophyCount) {
    TrackData t = track();
    t.lapTimes1 = {100, 300};
    t.lapTimes2 = {90, 270};
    t.lapTimes3 = {80, 240};
    EXPECT_EQ(t.getLapTimes(4), t.lapTimes1);
    // Counts without a list of their own fall back to the one-trophy targets, and so does 4 while
    // there is no record.
    EXPECT_EQ(t.getLapTimes(0), t.lapTimes1);
    EXPECT_EQ(t.getLapTimes(3), t.lapTimes3);
    // Unlike the list, the time has no fallback: without a record count 4 gives 0.
    EXPECT_EQ(t.getTimeForTrophy(4), 0);
    EXPECT_EQ(t.getTimeForTrophy(2), 270);
    EXPECT_EQ(t.getTimeForTrophy(5), 0);
    // With a record set, count 4 means the player's own laps, and its time is their last entry,
    // 230.
    t.lapTimes = std::vector<int>{110, 230};
    EXPECT_EQ(t.getLapTimes(4), *t.lapTimes);
    EXPECT_EQ(t.getTimeForTrophy(4), 230);
}

TEST_F(Records, DrivingDataIsParsedOnceAndKept) {
    TrackData t = track();
    t.aiData2 = R"({"trackId":5,"params":"a"})";
    t.aiData3 = "not json";
    const nlohmann::json* a = t.getAIDAtaForTrophy(2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ((*a)["trackId"], 5);
    // The same address shows that the second call returned the kept object and did not parse
    // again.
    EXPECT_EQ(t.getAIDAtaForTrophy(2), a);
    // Text that is not JSON gives null instead of an exception. Counts 1 and 0, for which the test
    // sets no text, give null too.
    EXPECT_EQ(t.getAIDAtaForTrophy(3), nullptr);
    EXPECT_EQ(t.getAIDAtaForTrophy(1), nullptr);
    EXPECT_EQ(t.getAIDAtaForTrophy(0), nullptr);
}

TEST_F(Records, GhostFramesAreParsedOnceUntilReplaced) {
    TrackData t = track();
    EXPECT_EQ(t.getGhostData(), nullptr);
    struct Case {
        // A piece between commas is read up to its first non-digit, and an empty piece counts as
        // 0. So "12x,,7" gives 12, 0, 7, and empty text gives a single frame 0, not an empty list.
        const char* text;
        std::vector<int> frames;
    } cases[] = {{"0,35,80", {0, 35, 80}}, {"", {0}}, {"12x,,7", {12, 0, 7}}};
    for (const Case& c : cases) {
        // Setting a text must drop the earlier parse, or the second case would still read 0, 35,
        // 80.
        t.setGhostData(std::string(c.text));
        const std::vector<int>* frames = t.getGhostData();
        ASSERT_NE(frames, nullptr);
        EXPECT_EQ(*frames, c.frames) << c.text;
        EXPECT_EQ(t.getGhostData(), frames);
    }
    // No text at all is different from empty text: it gives null.
    t.setGhostData(std::nullopt);
    EXPECT_EQ(t.getGhostData(), nullptr);
}

TEST_F(Records, TrackFlagsAndFiles) {
    TrackData t = track(1, "clouds|rain");
    // The type names both kinds of weather, but they stay off until the quality switch is on.
    EXPECT_FALSE(t.isCloud());
    EXPECT_FALSE(t.isRain());
    Engine::QUALITY_WEATHER = true;
    EXPECT_TRUE(t.isCloud());
    EXPECT_TRUE(t.isRain());
    EXPECT_FALSE(t.isNight());
    EXPECT_TRUE(t.showPressIndicator);
    EXPECT_FALSE(track(3).showPressIndicator);
    EXPECT_EQ(track(0).getTutorialId(), 0);
    EXPECT_EQ(t.getTutorialId(), -1);
    EXPECT_FALSE(t.fileBackground);
    Engine::PLATFORM = "android";
    TrackData back(7, "lb", "", 2, "", "", "backs/flat#.png", std::string("ambience/wind.ogg"), nullptr,
                   nullptr, nullptr, nullptr);
    // The # in the background's name is replaced by the platform name.
    EXPECT_EQ(*back.fileBackground, "1x/backs/flatandroid.png");
    {
        // While a Platform with an application folder exists, the same background path gets that
        // folder in front.
        platform::Folders folders;
        folders.application = "/app";
        platform::Platform host(std::make_unique<platform::FakeRuntime>(), folders);
        TrackData inApp(8, std::nullopt, "", 2, "", "", "backs/flat#.png", std::nullopt, nullptr, nullptr,
                        nullptr, nullptr);
        EXPECT_EQ(*inApp.fileBackground, "/app/1x/backs/flatandroid.png");
    }
    t.firstStart = true;
    t.clearFirstStart();
    EXPECT_FALSE(t.firstStart);
    t.clearFirstStart();
    EXPECT_FALSE(t.firstStart);
}

TEST_F(Records, CarFilesSoundsAndName) {
    Engine::PLATFORM = "android";
    Engine::ASSETS_ROOT = "2x/";
    // In the image name just the first # becomes the platform name, and the XML name keeps its #.
    // Likewise the first written \n in the car's name turns into a line break and the second stays
    // as text.
    CarData car(4, "police\\ncar\\n", 120, 3, "car#_#.png", "car#.xml", "siren", "skid|Pitch|x", "");
    EXPECT_EQ(car.fileImage, "/app/packs/p3/2x/carandroid_#.png");
    EXPECT_EQ(car.fileXml, "/app/packs/p3/2x/car#.xml");
    EXPECT_EQ(car.name, "police\ncar\\n");
    EXPECT_EQ(car.scale, 0.85);
    EXPECT_TRUE(car.soundSkid);
    EXPECT_TRUE(car.soundPitch);
    // An empty tint text still gives three slots, each without a tint.
    ASSERT_EQ(car.colors.size(), 3u);
    for (const auto& slot : car.colors)
        EXPECT_FALSE(slot);
    RoadData road(2, 3, "road2.png", "road2.xml");
    EXPECT_EQ(road.fileImage, "/app/packs/p3/2x/road2.png");
}

TEST_F(Records, TintsFromHueAndSaturationGroups) {
    CarData car(1, "", 100, 3, "a.png", "a.xml", "", "", "30,-20,0,120,10,0,200,0,0");
    // Each group of three numbers makes one slot. The first is the hue with its sign turned, the
    // second a percentage added to a saturation of 1: 30,-20 gives hue -30 and saturation 0.8.
    struct Slot {
        double saturation, hue;
    } slots[] = {{0.8, -30}, {1.1, -120}, {1, -200}};
    ASSERT_EQ(car.colors.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(car.colors[k]);
        UtilsColor want(slots[k].saturation, 1, 1, slots[k].hue);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR((*car.colors[k])[i], want.matrix()[i], 1e-12) << k;
    }
    EXPECT_EQ(CarData::colorNone(), UtilsColor::IDENTITY);
}
