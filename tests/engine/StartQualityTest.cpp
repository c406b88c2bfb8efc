// The start level: the decision for every device-table row and platform, the start-up test's rates, and
// the engine's start through the test page on the fake runtime with a fast, a slow and an unsettled clock.
#include "Engine.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "model/Model.h"
#include "pages/LayerBackground.h"
#include "pages/PageBase.h"
#include "pages/PageFactory.h"
#include "pages/preload/PagePreload.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/gpu/FakeGPUSurface.h"
#include "platform/raster/Png.h"
#include "platform/store/KeyValueStore.h"
#include "support/EngineTestPlatform.h"
#include "utils/DeviceIdentifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <unistd.h>

namespace {

TEST(StartQualityDecisionTest, EveryDeviceRowOnItsPlatform) {
    const auto& rows = DeviceIdentifier::devices();
    // The row count is pinned because the platform split below goes by position: a row added or
    // removed must fail here before rows get tested on the wrong platform.
    ASSERT_EQ(rows.size(), 32u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Device& row = rows[i];
        SCOPED_TRACE(row.toString());
        // The first eleven rows are Android models, the rest Apple's.
        const bool android = i < 11;
        auto start = Engine::startQuality(android ? "android" : "ios", &row);
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(start->level, row.rate);
        // Level and ceiling are separate answers. A row rated 2 gives level 2 on both platforms,
        // but only Android also gets a ceiling of 2; on iOS the ceiling stays empty.
        if (android)
            EXPECT_EQ(start->max, row.rate) << "the watch may only lower it";
        else
            EXPECT_FALSE(start->max.has_value()) << "left at its default";
    }
}

TEST(StartQualityDecisionTest, WithoutARowAndFromTheTestsRate) {
    // An empty result means undecided, not a low level: on Android without a row the level has to
    // come from a measured rate.
    EXPECT_FALSE(Engine::startQuality("android", nullptr).has_value()) << "the start-up test decides";
    for (const char* platform : {"ios", "win"}) {
        SCOPED_TRACE(platform);
        auto start = Engine::startQuality(platform, nullptr);
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(start->level, 4);
        EXPECT_FALSE(start->max.has_value());
    }
    // The desktop never consults the table.
    EXPECT_EQ(Engine::startQuality("win", &DeviceIdentifier::devices()[3])->level, 4);

    struct Case {
        int rate, level;
        std::optional<int> max;
    };
    // The border lies above 48 and no higher than 50. Rates of 24 and 48 give level 1 and cap it
    // there, while 50 and 62 give level 4 uncapped. NO_RATE shares the low level but leaves the
    // cap empty, which is how an unsettled test differs from a slow one.
    for (const Case& c : {Case{48, 1, 1}, Case{24, 1, 1}, Case{50, 4, std::nullopt},
                          Case{62, 4, std::nullopt}, Case{PagePreload::NO_RATE, 1, std::nullopt}}) {
        SCOPED_TRACE(c.rate);
        const Engine::StartQuality start = Engine::startQualityFromTest(c.rate);
        EXPECT_EQ(start.level, c.level);
        EXPECT_EQ(start.max, c.max);
    }
}

// A page that is ready at once and does nothing.
class EmptyPage : public PageBase {
public:
    explicit EmptyPage(const std::string& ID) : PageBase(ID) {}
    // The signal goes out inside init, after the base has taken the callback, so the page has
    // reported itself complete before init returns.
    void init(std::function<void()> ON_COMPLETE) override {
        PageBase::init(std::move(ON_COMPLETE));
        signalComplete.dispatch();
    }
};

// Runs a real engine on a fake runtime whose clock moves only as far as the test sets it. Device
// model and native width must be set before start, because the level is decided during it.
class StartQualityTest : public ::testing::Test {
protected:
    void SetUp() override {
        Model::DEBUG = true;
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        GPUSprite::resetPool();
        dir = engine_test::freshDir("skidloop-quality-");
        // The pages the start may lead to are replaced by empty ones. The id "preload" is left
        // out, so the start-up test itself is not replaced.
        for (const char* id : {"main", "packs", "tracks", "game"})
            PageFactory::define(id, [id](const std::any&, bool) { return std::make_shared<EmptyPage>(id); });
        makePlatform();
    }
    // The engine goes first because it runs on the platform, and released sprites are freed once
    // both are gone. The engine's settings are static and outlive the fixture, so they are put
    // back by hand or the next test would inherit them.
    void TearDown() override {
        engine.reset();
        platformHost.reset();
        PageFactory::reset();
        GPUSprite::freeReleased();
        DeviceIdentifier::reset();
        Engine::PLATFORM = "ios";
        Engine::WIDTH_NATIVE = 1024;
        Engine::QUALITY_MAX = 3;
        engine_test::resetQualityAndSettings();
        std::filesystem::remove_all(dir);
    }
    void makePlatform() {
        auto fake = std::make_unique<platform::FakeRuntime>();
        // Ownership moves to the platform host below; this plain pointer is kept for steering the
        // clock and device, and is valid until the host is reset.
        runtime = fake.get();
        const platform::Folders folders = engine_test::makeFolders(dir);
        engine_test::storeFirstRunDone(folders);
        // A stored level from an earlier run, which the start must not read.
        platform::store::KeyValueStore(folders.storage, "skid-loop").setInt("quality", 0);
        engine_test::writeBackTile(folders, 64, 32);
        platformHost = std::make_unique<platform::Platform>(std::move(fake), folders);
        platform::FakeGPUSurface::install(*platformHost);
    }
    // Starts the engine as the main class does, its start-up pump dispatching the frame signal; FRAME_MS
    // gives each frame's length (by frame number).
    void start(const std::string& PLATFORM, std::function<double(int)> FRAME_MS = nullptr) {
        Engine::PLATFORM = PLATFORM;
        engine = std::make_unique<Engine>();
        engine->init();
        // Reads and the database key derivation finish on worker threads: wait on the wall clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int frame = 0; !engine->inited() && std::chrono::steady_clock::now() < deadline; ++frame) {
            // The length is set before the step so that it applies to this very frame. Without
            // FRAME_MS the clock runs at a steady 60 frames a second.
            runtime->setFrameMs(FRAME_MS ? FRAME_MS(frame) : 1000.0 / 60);
            runtime->stepFrame();
            engine->onTweenStep();
            if (engine->page() && engine->page()->id == "preload") sawTestPage = true;
            // Real time is given away only while no page is up and worker threads may still be
            // busy. With a page showing, the loop runs at full speed, so ten simulated seconds
            // pass quickly.
            if (!engine->page()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(engine->inited());
        engine->run();
        ASSERT_NE(engine->page(), nullptr);
        EXPECT_EQ(engine->page()->id, PLATFORM == "win" ? "tracks" : "main");
        EXPECT_FALSE(engine->pagePreviousId().has_value()) << "the test page is not remembered";
        // Only the shared background is left on the stage from the start.
        ASSERT_FALSE(engine->stageGPU->layers().empty());
        EXPECT_EQ(engine->stageGPU->layers().front(), engine->layerBackground);
    }
    // Counts matching lines, not matches: a line holding the text twice counts once.
    int logs(const std::string& TEXT) const {
        int n = 0;
        for (const auto& line : log)
            n += line.find(TEXT) != std::string::npos;
        return n;
    }
    int stored() const { return engine->soGetInt("quality"); }

    std::filesystem::path dir;
    std::vector<std::string> log;
    platform::FakeRuntime* runtime = nullptr;
    // Declared before the engine, so that plain member destruction also takes the engine down
    // first.
    std::unique_ptr<platform::Platform> platformHost;
    std::unique_ptr<Engine> engine;
    bool sawTestPage = false;
};

TEST_F(StartQualityTest, AnAndroidDeviceFromTheTableStartsAtItsRateWithoutTheTest) {
    runtime->device().deviceModel = "NEXUS 7";
    // The model name alone does not settle the row; the width does. 1920 leads to the row rated 3,
    // which sets both level and ceiling.
    Engine::WIDTH_NATIVE = 1920;
    start("android");
    EXPECT_FALSE(sawTestPage);
    EXPECT_EQ(Engine::QUALITY, 3) << "the 2013 model, by its native width";
    EXPECT_EQ(Engine::QUALITY_MAX, 3);
    EXPECT_EQ(stored(), 3);
    EXPECT_EQ(logs("TEST PERFORMANCE"), 0);
}

TEST_F(StartQualityTest, AFastUnknownAndroidDeviceStartsAtTheTop) {
    runtime->device().deviceModel = "Pixel 9";
    start("android");
    EXPECT_TRUE(sawTestPage);
    EXPECT_EQ(Engine::QUALITY, 4);
    // The level may stand above this value: a fast result brings no ceiling, so the default of 3
    // is left untouched.
    EXPECT_EQ(Engine::QUALITY_MAX, 3);
    EXPECT_TRUE(Engine::QUALITY_WEATHER);
    EXPECT_EQ(stored(), 4);
    EXPECT_EQ(logs("TEST PERFORMANCE - "), 5) << "the sixth window agrees with the five before";
}

TEST_F(StartQualityTest, ASlowUnknownAndroidDeviceStartsAtOneAndStaysThere) {
    runtime->device().deviceModel = "Pixel 9";
    // Frames of 1000 / 24 ms measure as 24 a second, which gives level 1 with a ceiling of 1.
    start("android", [](int) { return 1000.0 / 24; });
    EXPECT_TRUE(sawTestPage);
    EXPECT_EQ(Engine::QUALITY, 1);
    EXPECT_EQ(Engine::QUALITY_MAX, 1);
    EXPECT_EQ(Engine::QUALITY_FPS, 2);
    EXPECT_EQ(logs("from the start-up test measured 24"), 1);
}

// Frames 0 to 29 last 16.7 ms each, frames 30 to 59 last 50 ms each, then the pattern repeats, so
// the measured rate keeps swinging and the time limit has to end the test.
TEST_F(StartQualityTest, AnUnsettledTestEndsAfterTenSecondsAtOne) {
    runtime->device().deviceModel = "Pixel 9";
    // Half a second of fast frames, then half a second of slow ones, and so on.
    start("android", [](int FRAME) { return (FRAME / 30) % 2 ? 1000.0 / 20 : 1000.0 / 60; });
    EXPECT_EQ(logs("no stable rate within 10 s"), 1);
    EXPECT_EQ(Engine::QUALITY, 1);
    // Same level as the slow device, but the ceiling keeps its default because no rate was
    // established.
    EXPECT_EQ(Engine::QUALITY_MAX, 3);
    EXPECT_GE(runtime->nowMs(), 10000);
}

TEST_F(StartQualityTest, IosAndTheDesktopNeverRunTheTest) {
    struct Case {
        const char* platform;
        const char* model;
        int level;
    };
    for (const Case& c : {Case{"ios", "iPad2", 2}, Case{"ios", "iPhone9,1", 4}, Case{"win", "Nexus 7", 4}}) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.model);
        // Each case needs fresh statics and a fresh platform, so the fixture is rebuilt by hand.
        // SetUp does not clear sawTestPage, hence the extra reset; the framework's own TearDown
        // then cleans up after the last case.
        TearDown();
        SetUp();
        sawTestPage = false;
        runtime->device().deviceModel = c.model;
        start(c.platform);
        EXPECT_FALSE(sawTestPage);
        EXPECT_EQ(Engine::QUALITY, c.level);
        EXPECT_EQ(Engine::QUALITY_MAX, 3);
    }
}

} // namespace
