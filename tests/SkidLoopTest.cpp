// The start-up: the configuration read into the model's settings, the platform and asset-folder decisions,
// and the start sequence over the fake runtime and the recording GPU context.
#include "SkidLoop.h"
#include "SplashOverlay.h"
#include "core/GPUText.h"
#include "debug.h"
#include "model/Model.h"
#include "pages/PageBase.h"
#include "pages/PageFactory.h"
#include "platform/FakeRuntime.h"
#include "platform/KeyCode.h"
#include "platform/Platform.h"
#include "platform/gpu/FakeGPUSurface.h"
#include "platform/raster/FontRegistry.h"
#include "platform/raster/Png.h"
#include "platform/store/KeyValueStore.h"
#include "support/EngineTestPlatform.h"
#include "translations/Translation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

// Exercises the start-up at two levels. Plain tests call single steps: reading the configuration,
// choosing the platform and asset folder, computing the scale and text presets, centring the
// splash, registering the font. The fixture tests build a whole game over a fake runtime and step
// its frames by hand, so that stages can be measured in frames and not in seconds. Results land in
// statics of the model, the engine and the text presets, which outlive a test, so the tests that
// write them hold an object that puts them back.
std::string readFile(const std::filesystem::path& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that does not open puts nothing into the stream, so the result is an empty string and
    // not an exception.
    return text.str();
}

// Puts back what the start-up writes: the model's settings, the engine's display statics and the text
// presets.
class SettingsReset {
public:
    // Works by scope: a test declares one as its first local, or the fixture holds it as a member,
    // and the values return on leaving, also when an ASSERT ends the test early. The engine's
    // values are fixed defaults written here, while the text presets come from the copy in _text.
    ~SettingsReset() {
        Model::resetSettings();
        Engine::PLATFORM = "ios";
        Engine::SCALE = 1;
        Engine::SCALE_STAGE = 1;
        Engine::ASSETS_ROOT = "1x/";
        Engine::WIDTH = Engine::WIDTH_NATIVE = 1024;
        Engine::HEIGHT = Engine::HEIGHT_NATIVE = 768;
        GPUText::SIZE_13 = _text[0];
        GPUText::SIZE_20 = _text[1];
        GPUText::SIZE_26 = _text[2];
        GPUText::SIZE_40 = _text[3];
        GPUText::SMOOTHING = _text[4];
        GPUText::OUTLINE = _text[5];
        GPUText::OUTLINE_ALPHA = _text[6];
    }

private:
    // Copied when the object is built, so it has to exist before the code under test changes a
    // preset. The order here must match the indices read in the destructor.
    std::array<double, 7> _text{GPUText::SIZE_13,   GPUText::SIZE_20, GPUText::SIZE_26,      GPUText::SIZE_40,
                                GPUText::SMOOTHING, GPUText::OUTLINE, GPUText::OUTLINE_ALPHA};
};

} // namespace

// One document with an odd case for each kind of value: switches in mixed case, repeated ids,
// names in mixed case, CDATA inside text and elements that are absent.
TEST(SkidLoopConfig, SwitchesTextsAndMapsAreReadAsWritten) {
    SettingsReset reset;
    SkidLoop::parseConfig(R"(<config>
  <google_game_service enabled="TRUE">
    <leaderboard gc="1" id="first"/>
    <leaderboard gc="99" id="LB_99"/>
    <leaderboard gc="1" id="second"/>
    <achievement name="finish_3" id="ACH_F3"/>
    <achievement name="Crash_0" id="old"/>
    <achievement name="CRASH_0" id="ACH_C0"/>
  </google_game_service>
  <debug><traces enabled="True"/><notifications enabled="yes"/></debug>
  <storeUrl>https://example.invalid/<![CDATA[a&b]]>/end</storeUrl>
  <analytics>UA-1</analytics>
  <facebook enabled="1" id="42">
    <feed><name>Epic Win</name><caption><![CDATA[I <won>]]></caption></feed>
  </facebook>
  <gplus enabled="false"><share><text>shared</text></share></gplus>
</config>)");
    EXPECT_TRUE(Model::ENABLE_GAME_SERVICE);
    EXPECT_TRUE(Model::DEBUG);
    // A switch is on for "true" in whatever case, as "TRUE" and "True" above show. Other words
    // leave it off, so "yes" here and "1" for facebook both give false.
    EXPECT_FALSE(Model::DEBUG_NOTIFICATIONS);
    // The text before, inside and after the CDATA section is joined: three pieces make one
    // address, and the & needs no escaping within the section.
    EXPECT_EQ(Model::URL_STORE, "https://example.invalid/a&b/end");
    EXPECT_EQ(Model::ANALYTICS, "UA-1");
    EXPECT_FALSE(Model::FB_ENABLED);
    EXPECT_EQ(Model::FB_ID, "42");
    // An element that is absent gives an empty string, the same as the missing message and link
    // further down.
    EXPECT_EQ(Model::FB_URL_SCHEME_SUFFIX, "");
    EXPECT_EQ(Model::FB_FEED_NAME, "Epic Win");
    EXPECT_EQ(Model::FB_FEED_CAPTION, "I <won>");
    EXPECT_EQ(Model::FB_FEED_MESSAGE, "");
    EXPECT_FALSE(Model::GPLUS_ENABLED);
    EXPECT_EQ(Model::GPLUS_SHARE_TEXT, "shared");
    EXPECT_EQ(Model::GPLUS_SHARE_LINK_URL, "");
    // For a repeated gc the last entry wins: "1" is first given "first" and then "second". The 99
    // between them is not disturbed.
    EXPECT_EQ(Model::GAME_CENTER, (std::map<std::string, std::string>{{"1", "second"}, {"99", "LB_99"}}));
    // Names are put in upper case before they become keys. So Crash_0 and CRASH_0 meet in one
    // entry, where the later ACH_C0 replaces "old", and finish_3 is found as FINISH_3.
    EXPECT_EQ(Model::ACHIEVEMENTS,
              (std::map<std::string, std::string>{{"FINISH_3", "ACH_F3"}, {"CRASH_0", "ACH_C0"}}));
}

// Four ways to have no usable settings: an empty root, a root of another name, text that does not
// parse, and no text. In the second the traces switch says true, yet DEBUG must stay off because
// the root is not config. None of the four may throw.
TEST(SkidLoopConfig, MissingElementsTurnSwitchesOffAndLeaveTheMapsEmpty) {
    SettingsReset reset;
    for (const char* document :
         {"<config/>", "<other><debug><traces enabled=\"true\"/></debug></other>", "not xml <", ""}) {
        SCOPED_TRACE(document);
        // Starts each round from the defaults, so that a value set by one document cannot pass for
        // the result of the next.
        Model::resetSettings();
        SkidLoop::parseConfig(document);
        EXPECT_FALSE(Model::ENABLE_GAME_SERVICE);
        EXPECT_FALSE(Model::FB_ENABLED);
        EXPECT_FALSE(Model::GPLUS_ENABLED);
        EXPECT_FALSE(Model::DEBUG);
        EXPECT_EQ(Model::FB_FEED_NAME, "");
        EXPECT_TRUE(Model::GAME_CENTER.empty());
        EXPECT_TRUE(Model::ACHIEVEMENTS.empty());
    }
}

// Reads the configuration files from the source tree, so a change to one of them that drops an
// achievement or a leaderboard shows up here. The counts in the table have to be altered together
// with the files.
TEST(SkidLoopConfig, ShippedVariantsAndTheEmbeddedOne) {
    SettingsReset reset;
    const std::filesystem::path folder = std::filesystem::path(SKIDLOOP_SOURCE_DIR) / "content" / "config";
    struct Case {
        const char* file;
        bool traces;
        std::size_t achievements;
    };
    for (const Case& c : {Case{"android1.xml", false, 25}, Case{"android2.xml", true, 31},
                          Case{"ios1.xml", false, 31}, Case{"ios2.xml", true, 31}}) {
        SCOPED_TRACE(c.file);
        Model::resetSettings();
        SkidLoop::parseConfig(readFile(folder / c.file));
        EXPECT_EQ(Model::DEBUG, c.traces);
        EXPECT_TRUE(Model::ENABLE_GAME_SERVICE);
        EXPECT_EQ(Model::ACHIEVEMENTS.size(), c.achievements);
        // Keys are looked up in upper case, the form the parser stores them in.
        EXPECT_TRUE(Model::ACHIEVEMENTS.contains("COLLECTOR_210"));
        EXPECT_TRUE(Model::ACHIEVEMENTS.contains("TROPHIES_3"));
        EXPECT_EQ(Model::GAME_CENTER.size(), 11U);
        EXPECT_TRUE(Model::GAME_CENTER.contains("99"));
        EXPECT_EQ(Model::FB_FEED_NAME, "Epic Win");
        EXPECT_EQ(Model::FB_FEED_CAPTION, "I won a race in Skid Loop!");
        EXPECT_EQ(Model::FB_FEED_DESCRIPTION, "Come join the racing!");
    }
    // The build embeds the first Android variant unless told otherwise: traces off.
    EXPECT_EQ(std::string(SkidLoop::ConfigClass), readFile(folder / "android1.xml"));
}

// The system text is looked at before the runtime text: "Mac OS 14.1" gives win although its
// runtime text holds IOS. The match minds the case, so "windows" with "ios" matches neither and
// falls through to android, the answer for whatever is not recognised.
TEST(SkidLoopPlatform, DetectionFromTheSystemAndRuntimeTexts) {
    struct Case {
        const char* os;
        const char* runtime;
        const char* expected;
    };
    for (const Case& c : {Case{"Windows 10", "SDL 2.26", "win"}, Case{"Mac OS 14.1", "IOS-ish", "win"},
                          Case{"iPhone OS 17", "3.9 IOS", "ios"}, Case{"Linux 6.1", "SDL 2.26.5", "android"},
                          Case{"windows", "ios", "android"}}) {
        platform::DeviceInfo device;
        device.os = c.os;
        device.runtimeVersion = c.runtime;
        EXPECT_EQ(SkidLoop::detectPlatform(device), c.expected) << c.os << " / " << c.runtime;
    }
}

// Heights below 480 want row 0, from 480 up to 1079 row 1, and from 1080 on row 2; the pairs
// 479/480 and 1079/1080 pin both borders. If the wanted folder is absent, the search goes down
// first: 480 without row 1 takes row 0, though row 2 is there. With nothing below it goes up to
// the nearest one, so 320 with rows 1 and 2 takes row 1. With no folder the answer is -1.
TEST(SkidLoopAssets, FolderRowForHeightsAndPresentFolders) {
    const std::array<bool, 3> all{true, true, true};
    struct Case {
        int height;
        std::array<bool, 3> present;
        int row;
    };
    for (const Case& c : {Case{479, all, 0}, Case{480, all, 1}, Case{1079, all, 1}, Case{1080, all, 2},
                          Case{320, all, 0}, Case{480, {true, false, true}, 0},
                          Case{320, {false, false, true}, 2}, Case{320, {false, true, true}, 1},
                          Case{1536, {true, true, false}, 1}, Case{800, {false, false, false}, -1}})
        EXPECT_EQ(SkidLoop::chooseAssetRow(c.height, c.present), c.row)
            << c.height << " " << c.present[0] << c.present[1] << c.present[2];
}

// The stage scale is the screen height over the folder's own height, which is 320, 640 or 1536.
// For 1920 x 1080 with "2x/" that is 1080 / 1536 = 0.703125, and the logical width is 1920 /
// 0.703125 = 2730.67, cut to 2730. With "1x/" the same screen has 1080 / 640 = 1.6875 and a width
// of 1137.
TEST(SkidLoopAssets, ScaleStageSizesAndTextPresetsOfTheWorkedScreens) {
    SettingsReset reset;
    const std::array<bool, 3> all{true, true, true};
    struct Case {
        int width, height;
        bool desktop;
        std::array<bool, 3> present;
        const char* folder;
        double scaleStage;
        int logicalWidth, logicalHeight;
        double smoothing, outline;
    };
    for (const Case& c : {
             // The folders count as factors 0.5, 1 and 2 in the last two columns. Smoothing is
             // 0.06 / factor / stage scale, here 0.06 / 2 / 0.703125 = 0.042667. Outline is 0.08 *
             // factor / stage scale, here 0.08 * 2 / 0.703125 = 0.227556.
             Case{1920, 1080, false, all, "2x/", 0.703125, 2730, 1536, 0.042667, 0.227556},
             Case{1920, 1080, false, {true, true, false}, "1x/", 1.6875, 1137, 640, 0.035556, 0.047407},
             Case{800, 480, false, all, "1x/", 0.75, 1066, 640, 0.08, 0.106667},
             Case{480, 320, false, all, "0x/", 1, 480, 320, 0.12, 0.04},
             Case{400, 240, false, all, "0x/", 0.75, 533, 320, 0.16, 0.053333},
             Case{2048, 1536, false, all, "2x/", 1, 2048, 1536, 0.03, 0.16},
             // A device held in portrait still gives the longer side as the width.
             Case{480, 800, false, all, "1x/", 0.75, 1066, 640, 0.08, 0.106667},
             // Only "2x/": a small screen takes the smallest folder above the one it wants.
             Case{480,
                  320,
                  false,
                  {false, false, true},
                  "2x/",
                  320.0 / 1536,
                  2304,
                  1536,
                  0.06 / 2 / (320.0 / 1536),
                  0.08 * 2 / (320.0 / 1536)},
             // The desktop takes the window as it is, and the default window wants "1x/".
             Case{1136, 640, true, all, "1x/", 1, 1136, 640, 0.06, 0.08},
         }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SkidLoop::setResources(c.width, c.height, c.desktop, c.present);
        EXPECT_EQ(Engine::ASSETS_ROOT, c.folder);
        EXPECT_DOUBLE_EQ(Engine::SCALE_STAGE, c.scaleStage);
        EXPECT_EQ(Engine::WIDTH, c.logicalWidth);
        EXPECT_EQ(Engine::HEIGHT, c.logicalHeight);
        // The native size stays in screen pixels while WIDTH is in logical ones. For 480 x 800 it
        // is 800, the longer side.
        EXPECT_EQ(Engine::WIDTH_NATIVE, std::max(c.width, c.height));
        // The table's figures are rounded to six decimals, hence the tolerance; the scale above is
        // compared as an exact double.
        EXPECT_NEAR(GPUText::SMOOTHING, c.smoothing, 1e-6);
        EXPECT_NEAR(GPUText::OUTLINE, c.outline, 1e-6);
        EXPECT_DOUBLE_EQ(GPUText::SIZE_13, 18 * Engine::SCALE);
        EXPECT_DOUBLE_EQ(GPUText::SIZE_40, 52 * Engine::SCALE);
        EXPECT_DOUBLE_EQ(GPUText::OUTLINE_ALPHA, 0.12);
    }
    // No folder at all: logged, and "1x/" as the defaults have it.
    SkidLoop::setResources(1136, 640, true, {false, false, false});
    EXPECT_EQ(Engine::ASSETS_ROOT, "1x/");
    EXPECT_DOUBLE_EQ(Engine::SCALE, 1);
}

// The scale is the display width, times 2, over 2208 times the asset scale, and the picture is
// then centred with that scale. At 1920 and asset scale 2 it is 3840 / 4416 = 0.87, which makes
// 1104 x 736 into 960 x 640.
TEST(SplashOverlayTest, CentredOnWholePixelsAtTheDisplaysWidth) {
    SplashOverlay overlay;
    overlay.setPicture(std::make_shared<platform::Bitmap>(1104, 736, false));
    overlay.centre(1136, 640, 1);
    EXPECT_NEAR(overlay.scale(), 1136.0 * 2 / 2208, 1e-12);
    // It fills the width; (640 - 757.33) / 2 = -58.67 rounds to -59.
    EXPECT_EQ(overlay.x(), 0);
    EXPECT_EQ(overlay.y(), -59);
    // A 1x picture at asset scale 2 fills half the width: 960 x 640 on 1920 x 1080.
    overlay.centre(1920, 1080, 2);
    EXPECT_EQ(overlay.x(), 480);
    EXPECT_EQ(overlay.y(), 220);
    // At scale 1, halves go up: (1104 - 1105) / 2 = -0.5 gives 0 and (640 - 735) / 2 = -47.5 gives -47.
    overlay.setPicture(std::make_shared<platform::Bitmap>(1105, 735, false));
    overlay.centre(1104, 640, 1);
    // The scale does not follow the picture's own width: the bitmap is 1105 wide here, yet 1104 *
    // 2 / 2208 is exactly 1. That leaves the offsets at exact halves, which is what the rounding
    // check needs.
    EXPECT_EQ(overlay.scale(), 1);
    EXPECT_EQ(overlay.x(), 0);
    EXPECT_EQ(overlay.y(), -47);
}

// Fixture for the start sequence. The usual order in a test is make, then resize, then frames; a
// test that wants another platform calls makePlatform before make. The runtime pointer is
// borrowed: the platform owns the fake, so it must not be used once host is gone.
class SkidLoopStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback holds this fixture, so TearDown has to take it out again before the log is
        // destroyed.
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        dir = engine_test::freshDir("skidloop-start-");
        std::filesystem::create_directories(dir);
    }
    // Takes things down in the reverse of their order of building: the game was made on the
    // platform, so it goes first. The debug output is put back after both, so lines they write on
    // the way out still have a log to go to, and the folder is removed last.
    void TearDown() override {
        game.reset();
        host.reset();
        PageFactory::reset();
        Translation::reset();
        resetDebug();
        std::filesystem::remove_all(dir);
    }

    void makePlatform(bool SPLASH = true, bool GPU = true) {
        auto fake = std::make_unique<platform::FakeRuntime>();
        // The pointer has to be fetched before the move below, which leaves fake empty.
        runtime = fake.get();
        const platform::Folders folders = engine_test::makeFolders(dir);
        engine_test::storeFirstRunDone(folders);
        engine_test::writeBackTile(folders, 8, 8);
        engine_test::copyGridAssets(folders);
        // Without this file the start finds no splash, which is how the test of the missing
        // picture gets its case.
        if (SPLASH)
            platform::Png::writeFile((folders.application / "1x/tt.png").string(),
                                     platform::Bitmap(1104, 736, false, 0xFF3366CC));
        host = std::make_unique<platform::Platform>(std::move(fake), folders);
        // Without the install, surface stays null and the platform has no GPU surface, the case
        // the stall test needs.
        if (GPU) surface = &platform::FakeGPUSurface::install(*host);
    }
    // The traces switch on, so the log can be read; the embedded document otherwise.
    void make(const std::string& PLATFORM = "win", bool TRACES = true) {
        // Keeps a platform that the test has already made, with its own switches or device values.
        if (!host) makePlatform();
        std::string config = SkidLoop::ConfigClass;
        // The 23 is the length of the text searched for, so the two must change together. The
        // embedded document has to contain it: otherwise find returns npos and replace throws
        // std::out_of_range.
        if (TRACES) config.replace(config.find("<traces enabled=\"false\""), 23, "<traces enabled=\"true\"");
        game = std::make_unique<SkidLoop>(*host, PLATFORM, config);
    }
    // Steps frames until PREDICATE holds; worker threads read files and the database, so the wait is on the
    // clock.
    bool stepUntil(const std::function<bool()>& PREDICATE) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!PREDICATE()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            runtime->stepFrame();
            // Tested again so that the pause is left out once the condition holds. The pause gives
            // the worker threads time; without it the loop would spin through frames while a file
            // is still being read.
            if (!PREDICATE()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Pump frames from the splash shown to each later stage.
    void startToHandOver(std::uint64_t& INIT_AT, std::uint64_t& POLL_AT) {
        runtime->resize(1136, 640);
        ASSERT_TRUE(stepUntil([&] {
            return game->stage() != SkidLoop::Stage::SPLASH_LOADING &&
                   game->stage() != SkidLoop::Stage::WAITING_FOR_SIZE;
        }));
        ASSERT_EQ(game->stage(), SkidLoop::Stage::SPLASH_SHOWN);
        // The base for both counts. If the splash showed at 5, the engine's start began at 14 and
        // the polling at 34, then INIT_AT would be 14 - 5 = 9 and POLL_AT 34 - 5 - 9 = 20.
        const std::uint64_t shown = game->startFrames();
        // These stages end after a number of frames, so a bare loop is enough. The waits before
        // and after it depend on worker threads and use the clock.
        while (game->stage() == SkidLoop::Stage::SPLASH_SHOWN)
            runtime->stepFrame();
        INIT_AT = game->startFrames() - shown;
        ASSERT_EQ(game->stage(), SkidLoop::Stage::ENGINE_INITIALISING);
        while (game->stage() == SkidLoop::Stage::ENGINE_INITIALISING)
            runtime->stepFrame();
        POLL_AT = game->startFrames() - shown - INIT_AT;
        ASSERT_TRUE(stepUntil([&] { return game->initComplete(); }));
    }
    bool logged(const std::string& TEXT) const { return engine_test::logHas(log, TEXT); }

    std::filesystem::path dir;
    std::vector<std::string> log;
    platform::FakeRuntime* runtime = nullptr;
    platform::FakeGPUSurface* surface = nullptr;
    SettingsReset settings;
    std::unique_ptr<platform::Platform> host;
    std::unique_ptr<SkidLoop> game;
};

TEST_F(SkidLoopStartTest, SplashThenTenFramesToInitTwentyToThePollAndTheHandOver) {
    make("win");
    EXPECT_EQ(Engine::PLATFORM, "win");
    EXPECT_FALSE(runtime->stage().fullScreen);
    EXPECT_FALSE(runtime->stage().scaleContent);
    EXPECT_EQ(game->stage(), SkidLoop::Stage::WAITING_FOR_SIZE);
    // With no size given yet, frames may pass and the start must not move on to the engine.
    runtime->runFrames(3);
    EXPECT_EQ(game->engine, nullptr);

    std::uint64_t initAt = 0, pollAt = 0;
    // The frame the splash arrives in is the first of the ten.
    startToHandOver(initAt, pollAt);
    EXPECT_EQ(initAt, 9U);
    EXPECT_EQ(pollAt, 20U);
    ASSERT_NE(game->engine, nullptr);
    EXPECT_TRUE(game->engine->running());
    EXPECT_TRUE(logged("*** init"));
    EXPECT_EQ(Engine::ASSETS_ROOT, "1x/");
    EXPECT_EQ(Engine::WIDTH, 1136);
    EXPECT_FALSE(game->overlay().visible());
    // The overlay lets go of the bitmap at the hand-over and is not merely hidden.
    EXPECT_EQ(game->overlay().picture(), nullptr);

    // From the hand-over on the engine pumps: one tween step a frame, and the overlay draws nothing.
    int fired = 0;
    host->tweens().delayedCall(
        5, [&] { ++fired; }, true);
    // Four frames and then one more pin the rate: if the tweens were stepped twice a frame, the
    // call after 5 would already have fired within the first four.
    runtime->runFrames(4);
    EXPECT_EQ(fired, 0);
    runtime->stepFrame();
    EXPECT_EQ(fired, 1);
}

TEST_F(SkidLoopStartTest, TheOverlayShowsTheSplashOnWhiteUntilTheHandOver) {
    make("win");
    runtime->resize(1136, 640);
    ASSERT_TRUE(stepUntil([&] { return game->stage() == SkidLoop::Stage::SPLASH_SHOWN; }));
    // The context can arrive later than the splash, and fakeContext() is null until it does.
    ASSERT_TRUE(stepUntil([&] { return surface->fakeContext() != nullptr; }));
    // Drops what was recorded so far, so the counts below belong to the one frame stepped next.
    surface->fakeContext()->clearCalls();
    runtime->stepFrame();
    const auto presents = surface->fakeContext()->callsStartingWith("present");
    EXPECT_EQ(presents.size(), 1U);
    EXPECT_FALSE(surface->fakeContext()->callsStartingWith("clear 1 1 1 1").empty());
    EXPECT_EQ(surface->fakeContext()->callsStartingWith("drawTriangles").size(), 1U);
    ASSERT_NE(game->overlay().picture(), nullptr);
    EXPECT_EQ(game->overlay().y(), -59);
    // Resizes re-centre it until the hand-over: (900 - 736 * 1600 / 1104) / 2 = -83.3.
    runtime->resize(1600, 900);
    runtime->stepFrame();
    EXPECT_EQ(game->overlay().y(), -83);
}

TEST_F(SkidLoopStartTest, DeactivationFreezesTheCountAndActivationGoesOn) {
    make("win");
    runtime->resize(1136, 640);
    ASSERT_TRUE(stepUntil([&] { return game->stage() == SkidLoop::Stage::SPLASH_SHOWN; }));
    const std::uint64_t shown = game->startFrames();
    runtime->runFrames(3);
    runtime->deactivate();
    // Forty is far more than the frames the splash has left, so a count that still ran would have
    // changed the stage.
    runtime->runFrames(40);
    EXPECT_EQ(game->stage(), SkidLoop::Stage::SPLASH_SHOWN);
    EXPECT_EQ(game->startFrames(), shown + 3);
    runtime->activate();
    while (game->stage() == SkidLoop::Stage::SPLASH_SHOWN)
        runtime->stepFrame();
    // The same 9 as in an undisturbed start: the three frames before the pause count, the forty
    // during it do not.
    EXPECT_EQ(game->startFrames() - shown, 9U);
}

TEST_F(SkidLoopStartTest, AMissingSplashIsLoggedAndTheStartGoesOn) {
    // Must come before make, which would otherwise build a platform with the splash in it.
    makePlatform(false);
    make("win");
    runtime->resize(1136, 640);
    ASSERT_TRUE(stepUntil([&] { return game->initComplete(); }));
    EXPECT_TRUE(logged("tt.png did not load"));
    EXPECT_TRUE(game->engine->running());
}

TEST_F(SkidLoopStartTest, AStalledStartSaysWhatItWaitsFor) {
    makePlatform(true, false);
    make("win");
    runtime->resize(1136, 640);
    ASSERT_TRUE(stepUntil([&] { return game->stage() == SkidLoop::Stage::POLL_INITED; }));
    // Starts from the first frame of the polling, so the limit runs out within these frames. The
    // message expected next spells the limit as 600 and has to change with the constant.
    runtime->runFrames(static_cast<int>(SkidLoop::STALL_FRAMES));
    EXPECT_TRUE(logged("still waiting for the engine's start after 600 frames: there is no GPU surface"));
    EXPECT_FALSE(game->initComplete());
}

TEST_F(SkidLoopStartTest, BackKeyAndDeveloperKeysReachTheEngine) {
    make("win");
    // Before the engine starts the back key's release does nothing, but its press is still held back.
    runtime->key(platform::KeyCode::BACK);
    runtime->stepFrame();
    // key() delivers a press and a release, in that order, so index 0 is the press and index 1 the
    // release.
    ASSERT_EQ(runtime->deliveredKeys().size(), 2U);
    EXPECT_TRUE(runtime->deliveredKeys()[0].defaultPrevented);
    EXPECT_FALSE(runtime->deliveredKeys()[1].defaultPrevented);

    std::uint64_t initAt = 0, pollAt = 0;
    startToHandOver(initAt, pollAt);
    runtime->keyUp(platform::KeyCode::BACK);
    runtime->stepFrame();
    EXPECT_TRUE(runtime->deliveredKeys().back().defaultPrevented);
    // With the engine running, the release is taken over completely: no default action, and no
    // further listener gets it.
    EXPECT_TRUE(runtime->deliveredKeys().back().propagationStopped);
    // W is a developer key on the desktop: German.
    runtime->keyUp(platform::KeyCode::W);
    runtime->stepFrame();
    EXPECT_EQ(Translation::language, "de");
}

TEST_F(SkidLoopStartTest, DevicesGoFullScreenAndSkipTheDeveloperKeys) {
    makePlatform();
    // Set before the game is built, and in portrait, while the resize below gives landscape.
    runtime->device().screenWidth = 640;
    runtime->device().screenHeight = 1136;
    make("ios");
    // The platform text given to make decides this: the same start with "win" leaves the stage
    // windowed.
    EXPECT_TRUE(runtime->stage().fullScreen);
    runtime->resize(1136, 640);
    runtime->stepFrame();
    EXPECT_EQ(Engine::WIDTH_NATIVE, 1136);
    EXPECT_EQ(Engine::HEIGHT_NATIVE, 640);
    Translation::language = "en";
    runtime->keyUp(platform::KeyCode::W);
    runtime->stepFrame();
    EXPECT_EQ(Translation::language, "en");
}

TEST_F(SkidLoopStartTest, UncaughtErrorsAreReportedOnlyWithTracesOn) {
    make("win", true);
    // Before the model is ready there is no report nor alert, but the error still reaches the log.
    runtime->reportUncaughtError("early");
    EXPECT_TRUE(logged("uncaught error in early"));
    EXPECT_FALSE(logged("UNCAUGHT ERROR"));
    std::uint64_t initAt = 0, pollAt = 0;
    startToHandOver(initAt, pollAt);
    runtime->reportUncaughtError("boom");
    runtime->stepFrame();
    EXPECT_TRUE(logged("error text: boom\nerror id: 0\ntrace: boom"));
    EXPECT_TRUE(logged("UNCAUGHT ERROR:\n\terror: boom\n\tstacktrace: boom"));
}

TEST_F(SkidLoopStartTest, WithTracesOffNoHandlerIsAdded) {
    make("win", false);
    // Shows that the configuration is read during construction, before a single frame has run.
    EXPECT_FALSE(Model::DEBUG);
    // Turned on later, the decision made at construction stands.
    Model::DEBUG = true;
    runtime->resize(1136, 640);
    ASSERT_TRUE(stepUntil([&] { return game->initComplete(); }));
    runtime->reportUncaughtError("boom");
    runtime->stepFrame();
    EXPECT_FALSE(logged("UNCAUGHT ERROR"));
    Model::resetSettings();
}

// Two passes over the same folder, first without and then with the shipped font file. Both must
// end with the font registered; the log tells them apart, with one line for the fallback and none
// for the shipped file.
TEST(SkidLoopFont, TheShippedFontFirstThenTheSystemsWithALogLine) {
    std::vector<std::string> log;
    setDebugOutput([&](const std::string& LINE) { log.push_back(LINE); });
    const std::filesystem::path app =
        std::filesystem::temp_directory_path() / ("skidloop-font-" + std::to_string(::getpid()));
    std::filesystem::remove_all(app);
    std::filesystem::create_directories(app / "fonts");
    const std::string system = platform::FontRegistry::DEVICE_FONT_DIR + "/DejaVuSans-Bold.ttf";

    platform::FontRegistry::reset();
    EXPECT_TRUE(SkidLoop::registerFontLatin(app));
    EXPECT_TRUE(platform::FontRegistry::isEmbedded(SkidLoop::fontLatin));
    ASSERT_EQ(log.size(), 1U);
    EXPECT_NE(log[0].find("fontLatin.ttf is missing"), std::string::npos) << log[0];

    log.clear();
    // Forgets the fallback's registration, so the second pass cannot succeed on the strength of
    // the first.
    platform::FontRegistry::reset();
    // A copy of the system font plays the shipped one: what counts is the path it is found at. The
    // copy throws if the system has no such file.
    std::filesystem::copy_file(system, app / "fonts" / "fontLatin.ttf");
    EXPECT_TRUE(SkidLoop::registerFontLatin(app));
    EXPECT_TRUE(platform::FontRegistry::isEmbedded(SkidLoop::fontLatin));
    EXPECT_TRUE(log.empty());

    platform::FontRegistry::reset();
    // The callback refers to the local log, so it has to be removed before the function returns.
    resetDebug();
    std::filesystem::remove_all(app);
}
