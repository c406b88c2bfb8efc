// A returning player's start on a device: the game binary, started as on Android over a storage folder
// whose first race has been won, shows the main menu once the splash and the start-up test are over.
#include "Engine.h"
#include "model/Model.h"
#include "model/TrackData.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/raster/Png.h"
#include "support/EngineTestPlatform.h"

#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/wait.h>

namespace {

bool pumpUntil(platform::FakeRuntime& RUNTIME, const std::function<bool()>& DONE) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!DONE() && std::chrono::steady_clock::now() < deadline) {
        RUNTIME.stepFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return DONE();
}

// Wins the first race into the user database of FOLDERS, as the race page stores it.
void winFirstRace(const platform::Folders& FOLDERS) {
    auto fake = std::make_unique<platform::FakeRuntime>();
    platform::FakeRuntime& runtime = *fake;
    platform::Platform host(std::move(fake), FOLDERS);
    Engine engine;
    Model model;
    engine.model = &model;
    model.init();
    ASSERT_TRUE(pumpUntil(runtime, [&] { return model.inited(); }));
    TrackData* first = model.getTrack(0);
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(first->lapTimes1.empty());
    ASSERT_TRUE(model.getTrack(1) && model.getTrack(1)->locked);
    bool stored = false;
    model.addRecord(first, first->lapTimes1, 1, {30, 90}, [&] { stored = true; });
    ASSERT_TRUE(pumpUntil(runtime, [&] { return stored; }));
    EXPECT_FALSE(model.getTrack(1)->locked);
}

using command_test::Outcome;
using command_test::quoted;
using command_test::runCommand;

TEST(MainMenuDeviceStartTest, AReturningPlayerOnAndroidLandsOnTheMainMenu) {
    const std::filesystem::path dir = engine_test::freshDir("skidloop-main-device-");
    platform::Folders folders;
    folders.application = SKIDLOOP_ASSETS_DIR;
    folders.storage = dir / "storage";
    folders.cache = dir / "cache";
    std::filesystem::create_directories(folders.storage);
    std::filesystem::create_directories(folders.cache);
    winFirstRace(folders);
    engine_test::resetQualityAndSettings();
    if (HasFatalFailure()) return;

    const std::filesystem::path binary = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "skidloop";
    const std::filesystem::path shot = dir / "shot.png";
    std::ofstream(dir / "lsan.supp") << "leak:libSDL2-2.0.so\n";
    // The splash, the start-up speed test (up to its 10 s cap on a busy machine, where the rate never
    // settles) and the menu's fly-in. A device start goes full
    // screen: the window opens at the size of the offscreen driver's display.
    const Outcome result =
        runCommand("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LSAN_OPTIONS=suppressions=" +
                   quoted(dir / "lsan.supp") + " timeout 300 " + quoted(binary) +
                   " --platform android --traces --size 1024x768 --assets " + quoted(SKIDLOOP_ASSETS_DIR) +
                   " --storage " + quoted(folders.storage) + " --cache " + quoted(folders.cache) +
                   " --frames 1100 --screenshot " + quoted(shot));
    ASSERT_EQ(result.code, 0) << result.output;
    EXPECT_NE(result.output.find("start-up running"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("is not built yet"), std::string::npos) << result.output;
    // The menu's play word was drawn into the cache on the way.
    EXPECT_TRUE(std::filesystem::exists(folders.cache / "1x" / "font_main_8_en.png")) << result.output;

    auto picture = platform::Png::readFile(shot.string());
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), 1024);
    ASSERT_EQ(picture->height(), 768);
    // 960 x 720 design pixels, 16/15 screen pixels each. The play panel lies white on the island just below
    // its top corner (525, 225); the sign-in button is green in the bottom-right corner, round (900, 660).
    auto share = [&](int X0, int Y0, int X1, int Y1, auto ACCEPT) {
        int hits = 0, all = 0;
        for (int y = Y0; y < Y1; ++y)
            for (int x = X0; x < X1; ++x, ++all) {
                const uint32_t c = picture->getPixel32(x, y);
                hits += ACCEPT((c >> 16) & 255, (c >> 8) & 255, c & 255) ? 1 : 0;
            }
        return static_cast<double>(hits) / all;
    };
    EXPECT_GT(share(520, 285, 600, 310, [](int R, int G, int B) { return R > 230 && G > 230 && B > 230; }),
              0.9)
        << result.output;
    EXPECT_GT(share(930, 675, 990, 735, [](int R, int G, int B) { return G > R + 40 && G > B + 40; }), 0.2)
        << result.output;
    std::filesystem::create_directories(std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews");
    std::filesystem::copy_file(
        shot, std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews" / "main-menu-device-start.png",
        std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(dir);
}

} // namespace
