// The real game binary over the generated application folder, without a display: it must run its frames,
// end cleanly and show the splash or the first page.
#include "platform/raster/Png.h"

#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using command_test::Outcome;
using command_test::quoted;
using command_test::runCommand;

// Share of pixels in the region whose colour passes TEST.
template <typename Accept>
double share(const platform::Bitmap& SHOT, int X0, int Y0, int X1, int Y1, Accept ACCEPT) {
    int hits = 0, all = 0;
    for (int y = Y0; y < Y1; ++y)
        for (int x = X0; x < X1; ++x, ++all) {
            const uint32_t c = SHOT.getPixel32(x, y);
            hits += ACCEPT((c >> 16) & 255, (c >> 8) & 255, c & 255) ? 1 : 0;
        }
    return all ? static_cast<double>(hits) / all : 0;
}

} // namespace

TEST(GameSmoke, TheBinaryRunsItsFramesAndShowsTheSplashOrTheFirstPage) {
    const std::filesystem::path binary = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "skidloop";
    ASSERT_TRUE(std::filesystem::exists(binary)) << binary;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("skidloop-smoke-" + std::to_string(::getpid()));
    const std::filesystem::path previews = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(previews);
    // The sanitised binary carries its own list of known library leaks: it runs as a player would start it.
    // A dozen frames in the splash is up (the engine starts ten frames after it); a few hundred frames in,
    // the splash or the first page.
    for (int frames : {12, 300}) {
        SCOPED_TRACE(frames);
        const std::filesystem::path shot = dir / ("shot" + std::to_string(frames) + ".png");
        const Outcome result = runCommand(
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 300 " + quoted(binary) + " --assets " +
            quoted(SKIDLOOP_ASSETS_DIR) + " --storage " + quoted(dir / "storage") + " --cache " +
            quoted(dir / "cache") + " --frames " + std::to_string(frames) + " --screenshot " + quoted(shot));
        ASSERT_EQ(result.code, 0) << result.output;
        EXPECT_NE(result.output.find("skidloop: " + std::to_string(frames) + " frames"), std::string::npos)
            << result.output;

        auto picture = platform::Png::readFile(shot.string());
        ASSERT_TRUE(picture) << result.output;
        ASSERT_EQ(picture->width(), 1136);
        ASSERT_EQ(picture->height(), 640);
        const int w = picture->width(), h = picture->height();
        auto light = [](int R, int G, int B) { return R + G + B > 300; };
        auto white = [](int R, int G, int B) { return R > 250 && G > 250 && B > 250; };
        auto red = [](int R, int G, int B) { return R > 180 && G < 110 && B < 110; };
        auto green = [](int R, int G, int B) { return G > R + 20 && G > B + 20; };
        // Nothing drawn would read back black; the splash and every page lie on light ground.
        EXPECT_GT(share(*picture, 0, 0, w, h, light), 0.5) << result.output;
        const bool running = result.output.find("start-up running") != std::string::npos;
        EXPECT_TRUE(frames > 12 || !running) << result.output;
        // The picture loads on a worker: on a busy machine a dozen frames can pass with only its backdrop.
        const bool loading = result.output.find("start-up loading the splash") != std::string::npos;
        if (loading) {
            EXPECT_GT(share(*picture, 0, 0, w, h, white), 0.95) << "the white backdrop";
        } else if (!running) {
            // The splash: white along the edges, the red title at the top, the green island in the middle.
            EXPECT_GT(share(*picture, 0, 0, w, 10, white), 0.95);
            EXPECT_GT(share(*picture, 0, 0, w, h / 4, red), 0.05);
            EXPECT_GT(share(*picture, w / 3, h / 3, 2 * w / 3, 2 * h / 3, green), 0.1);
        }
        std::filesystem::copy_file(shot, previews / ("game-smoke-" + std::to_string(frames) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(dir);
}

// The start report ends the game on its first drawn page with one line, and the screenshot is that page.
TEST(GameSmoke, TheStartReportEndsOnTheFirstDrawnPage) {
    const std::filesystem::path binary = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "skidloop";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("skidloop-start-report-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path shot = dir / "first.png";
    const Outcome result = runCommand(
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 300 " + quoted(binary) + " --assets " +
        quoted(SKIDLOOP_ASSETS_DIR) + " --storage " + quoted(dir / "storage") + " --cache " +
        quoted(dir / "cache") + " --frames 3000 --start-report --screenshot " + quoted(shot));
    ASSERT_EQ(result.code, 0) << result.output;
    EXPECT_NE(result.output.find("skidloop: first page drawn after "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("start-up running"), std::string::npos) << result.output;
    EXPECT_TRUE(platform::Png::readFile(shot.string())) << result.output;
    std::filesystem::remove_all(dir);
}
