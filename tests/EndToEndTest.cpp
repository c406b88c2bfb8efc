// The whole game as a player plays it: the main class, the engine and the desktop runtime over the offscreen
// video driver, driven only by SDL input events pushed into the runtime's queue, as a window receives them.
#include "Converter.h"
#include "ConverterTranslation.h"
#include "Engine.h"
#include "SkidLoop.h"
#include "debug.h"
#include "model/Model.h"
#include "model/TrackData.h"
#include "pages/PageBase.h"
#include "platform/DesktopRuntime.h"
#include "platform/Folders.h"
#include "platform/Platform.h"
#include "platform/audio/SdlAudio.h"
#include "platform/gpu/GLSurface.h"
#include "platform/native/DesktopExtensionHost.h"
#include "platform/net/DesktopReachability.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path ASSETS = SKIDLOOP_ASSETS_DIR;
const fs::path PREVIEWS = fs::path(SKIDLOOP_BINARY_DIR) / "previews" / "end-to-end";
// The offscreen driver's screen: the device start sizes the game by the screen, not the window.
constexpr int WIDTH = 1024, HEIGHT = 768;
// Hang guard for any wait: far more frames than a page needs under the sanitisers.
constexpr int PATIENCE = 3000;

// The shipped configuration with the log on, so the test reads what the game says.
std::string tracesConfig() {
    pugi::xml_document document;
    document.load_string(SkidLoop::ConfigClass);
    pugi::xml_node config = document.child("config");
    pugi::xml_node traces = config.child("debug").child("traces");
    if (!traces.attribute("enabled")) traces.append_attribute("enabled");
    traces.attribute("enabled").set_value("true");
    std::ostringstream text;
    document.save(text);
    return text.str();
}

// One start of the game on a storage folder, as main() makes it.
class Session {
public:
    Session(const fs::path& DIR, const std::string& PLATFORM) {
        setDebugOutput([this](const std::string& LINE) {
            std::lock_guard lock(_logMutex);
            _log += LINE + "\n";
        });
        platform::DesktopRuntime::Options window;
        window.width = WIDTH;
        window.height = HEIGHT;
        window.hidden = true;
        window.beforeWindow = [] { platform::GLSurface::prepareWindowAttributes(); };
        std::unique_ptr<platform::DesktopRuntime> made = platform::DesktopRuntime::create(window);
        if (!made) return;
        runtime = made.get();
        platform::Folders folders;
        folders.application = ASSETS;
        folders.storage = DIR / "storage";
        folders.cache = DIR / "cache";
        folders.desktop = DIR / "desktop";
        host = std::make_unique<platform::Platform>(std::move(made), folders);
        platform::GLSurface::install(*host, *runtime);
        platform::SdlAudio::install(*host);
        platform::native::DesktopExtensionHost::install(*host);
        platform::net::DesktopReachability::install(*host);
        game = std::make_unique<SkidLoop>(*host, PLATFORM, tracesConfig());
        game->onPresent = [this](platform::GPUContext& CONTEXT) {
            if (!_wantShot) return;
            _wantShot = false;
            _shot = CONTEXT.readBackBuffer();
        };
    }
    ~Session() {
        game.reset();
        host.reset();
        resetDebug();
    }

    bool started() const { return game != nullptr; }

    // Paced as the runtime paces a window: loads and timers run on the clock, not on the frame count.
    void frame() {
        runtime->run(1);
        const auto now = std::chrono::steady_clock::now();
        _next = std::max(_next + std::chrono::microseconds(16667), now - std::chrono::milliseconds(50));
        if (_next > now) std::this_thread::sleep_until(_next);
    }
    void frames(int N) {
        for (int i = 0; i < N; ++i)
            frame();
    }
    // Frames until CONDITION holds; false after PATIENCE frames.
    bool waitFor(const std::function<bool()>& CONDITION, int LIMIT = PATIENCE) {
        for (int i = 0; i < LIMIT; ++i) {
            if (CONDITION()) return true;
            frame();
        }
        return CONDITION();
    }
    PageBase* page() const { return game->engine ? game->engine->page() : nullptr; }
    std::string pageId() const { return page() ? page()->id : ""; }
    // The page with that id has loaded.
    bool onPage(const std::string& ID) const { return page() && page()->id == ID && page()->_inited; }
    bool waitForPage(const std::string& ID, int SETTLE = 90) {
        const bool reached = waitFor([&] { return onPage(ID); });
        frames(SETTLE);
        return reached;
    }

    void push(SDL_Event EVENT) {
        EVENT.button.windowID = SDL_GetWindowID(runtime->window());
        SDL_PushEvent(&EVENT);
    }
    void mouse(Uint32 TYPE, int X, int Y) {
        SDL_Event event{};
        event.type = TYPE;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = TYPE == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = X;
        event.button.y = Y;
        push(event);
    }
    void press(int X = WIDTH / 2, int Y = HEIGHT / 2) { mouse(SDL_MOUSEBUTTONDOWN, X, Y); }
    void release(int X = WIDTH / 2, int Y = HEIGHT / 2) { mouse(SDL_MOUSEBUTTONUP, X, Y); }
    void tap(int X, int Y) {
        press(X, Y);
        frames(3);
        release(X, Y);
        frames(2);
    }
    void key(SDL_Keycode KEY) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = KEY;
        push(event);
        frames(1);
        event.type = SDL_KEYUP;
        push(event);
        frames(1);
    }

    // The next frame shown, as PNG in the previews.
    platform::Bitmap screenshot(const std::string& NAME) {
        _wantShot = true;
        waitFor([&] { return !_wantShot; }, 10);
        std::vector<std::uint8_t> pixels = _shot.pixels;
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        platform::Bitmap shot = platform::Bitmap::fromPixels(
            std::max(1, _shot.width), std::max(1, _shot.height), std::move(pixels), false);
        fs::create_directories(PREVIEWS);
        platform::Png::writeFile((PREVIEWS / (NAME + ".png")).string(), shot);
        return shot;
    }

    std::string log() {
        std::lock_guard lock(_logMutex);
        return _log;
    }

    platform::DesktopRuntime* runtime = nullptr;
    std::unique_ptr<platform::Platform> host;
    std::unique_ptr<SkidLoop> game;

private:
    std::chrono::steady_clock::time_point _next = std::chrono::steady_clock::now();
    bool _wantShot = false;
    platform::RgbaImage _shot;
    std::mutex _logMutex;
    std::string _log;
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ASSETS / "database.db")) << ASSETS << ": the build makes it";
        dir = fs::temp_directory_path() / ("skidloop-e2e-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

// The phone's first start: the first-run race held and released to its result, the grid button, the back key
// to the pack list and to the main menu; then a second start on the same storage lands on the main menu.
TEST_F(EndToEnd, FirstRaceToTheMenusAndASecondStart) {
    {
        Session s(dir, "android");
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.waitForPage("game", 60)) << s.pageId() << s.log();
        s.screenshot("1-first-race-start");
        // Presses of about a second with short lifts: the first track's curves hold that pace.
        bool finished = false;
        for (int i = 0; i < 60 && !finished; ++i) {
            s.press();
            s.frames(50);
            s.release();
            s.frames(25);
            if (i == 4) s.screenshot("2-first-race-running");
            finished = s.log().find("Track Finish,0") != std::string::npos;
        }
        ASSERT_TRUE(finished) << s.log();
        s.frames(420);
        s.screenshot("3-first-race-result");
        // The grid button at the bottom left of the result, pressed while the overlay is still settling too.
        s.tap(48, HEIGHT - 50);
        ASSERT_TRUE(s.waitForPage("tracks")) << s.pageId();
        s.screenshot("4-track-grid");
        // The second tile, opened by the first race's trophies: its start overlay, the one-trophy driver,
        // play.
        s.tap(388, 140);
        ASSERT_TRUE(s.waitForPage("game")) << s.pageId();
        s.frames(60);
        s.screenshot("4a-start-overlay");
        s.tap(565, 250);
        s.frames(30);
        s.tap(WIDTH - 84, HEIGHT - 78);
        s.frames(30);
        s.screenshot("4b-second-race");
        const std::size_t before = s.log().size();
        finished = false;
        for (int i = 0; i < 80 && !finished; ++i) {
            s.press();
            s.frames(50);
            s.release();
            s.frames(25);
            finished = s.log().find("Track Finish,1", before) != std::string::npos;
        }
        ASSERT_TRUE(finished) << s.log().substr(before);
        EXPECT_EQ(s.log().find("Track Finish,1,Trophies 0", before), std::string::npos)
            << s.log().substr(before);
        s.frames(420);
        s.screenshot("4c-second-race-result");
        s.tap(48, HEIGHT - 50);
        ASSERT_TRUE(s.waitForPage("tracks")) << s.pageId();
        s.screenshot("4e-track-grid-again");
        s.key(SDLK_ESCAPE);
        ASSERT_TRUE(s.waitForPage("packs")) << s.pageId();
        s.screenshot("5-pack-list");
        s.frames(30);
        s.key(SDLK_ESCAPE);
        ASSERT_TRUE(s.waitForPage("main")) << s.pageId();
        s.screenshot("6-main-menu");
        EXPECT_EQ(s.log().find("is not built yet"), std::string::npos) << s.log();
    }
    Session again(dir, "android");
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.waitForPage("main")) << again.pageId() << again.log();
    again.screenshot("7-second-start");
    again.tap(WIDTH / 2, HEIGHT / 2);
    ASSERT_TRUE(again.waitForPage("packs")) << again.pageId();
    // A locked pack answers with its lock text and stays on the list.
    again.tap(445, 237);
    again.frames(20);
    again.screenshot("8-locked-pack");
    EXPECT_EQ(again.pageId(), "packs");
    again.frames(60);
    again.tap(200, 180);
    ASSERT_TRUE(again.waitForPage("tracks")) << again.pageId();
    again.screenshot("9-grid-after-restart");
    // The records the first start kept.
    ASSERT_NE(again.game->engine->model, nullptr);
    ASSERT_NE(again.game->engine->model->getTrack(0), nullptr);
    ASSERT_NE(again.game->engine->model->getTrack(1), nullptr);
    EXPECT_GE(again.game->engine->model->getTrack(0)->trophies, 1);
    EXPECT_GE(again.game->engine->model->getTrack(1)->trophies, 1);
    EXPECT_EQ(again.log().find("is not built yet"), std::string::npos) << again.log();
}

// The desktop start, where the developer keys reach the engine: a context loss (key 0) on the track grid, the
// race and the main menu (reached by back from the pack list) rebuilds the same page.
TEST_F(EndToEnd, DesktopContextLossOnEveryPageComesBackToIt) {
    Session s(dir, "win");
    ASSERT_TRUE(s.started());
    auto loseContext = [&](const std::string& ID) {
        s.key(SDLK_0);
        EXPECT_TRUE(s.waitForPage(ID)) << ID << " became " << s.pageId() << "\n" << s.log();
        s.screenshot("desktop-" + ID + "-after-context-loss");
    };
    ASSERT_TRUE(s.waitForPage("tracks")) << s.pageId() << s.log();
    // The converters' consoles over the grid while they run: the shipped sheets, written into the test
    // folder.
    const fs::path content = fs::path(SKIDLOOP_SOURCE_DIR) / "content";
    Converter::TIMES_SOURCE = (content / "times.csv").string();
    Converter::DATA_FOLDER = content.string();
    ConverterTranslation::SOURCE = (content / "translations.csv").string();
    ConverterTranslation::EMBED_FOLDER = dir.string();
    s.key(SDLK_F1);
    s.frames(3);
    s.screenshot("desktop-f1-console");
    EXPECT_TRUE(fs::exists(dir / "desktop" / "database.db"));
    s.frames(30);
    s.key(SDLK_F2);
    s.frames(3);
    s.screenshot("desktop-f2-console");
    EXPECT_TRUE(fs::exists(dir / "translation.json"));
    Converter::resetSettings();
    ConverterTranslation::SOURCE = "content/translations.csv";
    ConverterTranslation::EMBED_FOLDER.clear();
    s.frames(300);
    loseContext("tracks");
    s.tap(136, 140);
    ASSERT_TRUE(s.waitForPage("game")) << s.pageId();
    loseContext("game");
    // The rebuilt race waits on its start overlay, where one back key leaves to the grid.
    s.key(SDLK_ESCAPE);
    ASSERT_TRUE(s.waitForPage("tracks")) << s.pageId();
    s.key(SDLK_ESCAPE);
    ASSERT_TRUE(s.waitForPage("packs")) << s.pageId();
    loseContext("packs");
    s.key(SDLK_ESCAPE);
    ASSERT_TRUE(s.waitForPage("main")) << s.pageId();
    loseContext("main");
    EXPECT_EQ(s.log().find("is not built yet"), std::string::npos) << s.log();
}
