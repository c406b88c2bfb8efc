// The real game as a player meets it on a device: "android" on a fresh storage folder, on the desktop window
// under the offscreen driver, driven by mouse events pushed into the window's event queue. The first-run
// race of track 0 to its result and "again", then track 101 from its start overlay; the frames a player
// would look at are written as PNGs under the build's previews.
#include "Engine.h"
#include "SkidLoop.h"
#include "core/GPUSprite.h"
#include "logic/SimCar.h"
#include "logic/Simulation.h"
#include "model/Model.h"
#include "model/TrackData.h"
#include "pages/GPUSpriteButton.h"
#include "pages/PageFactory.h"
#include "pages/game/LayerGameEnd.h"
#include "pages/game/LayerGameStart.h"
#include "pages/game/LayerUI.h"
#include "pages/game/PageGame.h"
#include "platform/DesktopHost.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Png.h"
#include "support/EngineTestPlatform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

class RaceLook {
public:
    explicit RaceLook(const std::filesystem::path& DIR) {
        platform::Folders folders;
        folders.application = SKIDLOOP_ASSETS_DIR;
        folders.storage = DIR / "storage";
        folders.cache = DIR / "cache";
        folders.desktop = DIR / "desktop";
        platform::DesktopRuntime::Options window;
        window.width = 1024;
        window.height = 768;
        window.hidden = true;
        platform::DesktopHost desktop = platform::DesktopHost::open(window, folders);
        if (!desktop.platform) return;
        runtime = desktop.runtime;
        host = std::move(desktop.platform);
        game = std::make_unique<SkidLoop>(*host, "android");
        game->onPresent = [this](platform::GPUContext& CONTEXT) {
            if (shoot) frame = CONTEXT.readBackBuffer();
            shoot = false;
        };
    }
    ~RaceLook() {
        game.reset();
        host.reset();
    }

    // Pumps frames (as fast as they come) until PREDICATE holds; the wall clock is only a hang guard.
    bool until(const std::function<bool()>& PREDICATE, int SECONDS = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(SECONDS);
        while (!PREDICATE()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            step();
        }
        return true;
    }
    void frames(int N) {
        for (int i = 0; i < N; ++i)
            step();
    }
    void step() {
        if (drive) drive();
        runtime->pump();
    }

    PageGame* page() const {
        Engine* engine = Engine::instance;
        return engine ? dynamic_cast<PageGame*>(engine->page()) : nullptr;
    }

    void mouse(bool DOWN, double X, double Y) {
        SDL_Event event{};
        event.type = DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = DOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = static_cast<int>(X);
        event.button.y = static_cast<int>(Y);
        event.button.windowID = SDL_GetWindowID(runtime->window());
        SDL_PushEvent(&event);
        held = DOWN;
    }
    // A tap on a button, in stage units.
    void click(const GPUSprite& BUTTON) {
        const double x = BUTTON.x() * Engine::SCALE_STAGE, y = BUTTON.y() * Engine::SCALE_STAGE;
        mouse(true, x, y);
        frames(2);
        mouse(false, x, y);
        frames(2);
    }

    // A driver for the player's car that holds the throttle below a speed and lifts above it.
    void driveAt(double SPEED) {
        drive = [this, SPEED] {
            PageGame* p = page();
            if (!p || !p->sim || !p->sim->running || p->paused()) return;
            const bool want = p->sim->car->speed() < SPEED;
            if (want != held) mouse(want, 500, 450);
        };
    }

    bool shot(const std::string& NAME) {
        shoot = true;
        frame.reset();
        // The race page is drawn only every second or third frame at the low qualities.
        for (int i = 0; i < 4 && !frame; ++i)
            frames(1);
        if (!frame || frame->width <= 0) return false;
        std::vector<std::uint8_t> pixels = std::move(frame->pixels);
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        const auto previews = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
        std::filesystem::create_directories(previews);
        platform::Bitmap picture =
            platform::Bitmap::fromPixels(frame->width, frame->height, std::move(pixels), false);
        return platform::Png::writeFile((previews / (NAME + ".png")).string(), picture);
    }

    platform::DesktopRuntime* runtime = nullptr;
    std::unique_ptr<platform::Platform> host;
    std::unique_ptr<SkidLoop> game;
    std::function<void()> drive;
    bool held = false;
    bool shoot = false;
    std::optional<platform::RgbaImage> frame;
};

} // namespace

TEST(RaceLook, FirstRunRaceAgainAndAnotherTrackFromItsStartOverlay) {
    const std::filesystem::path dir = engine_test::freshDir("skidloop-look-");
    RaceLook look(dir);
    ASSERT_NE(look.runtime, nullptr);

    // Shorter races: one lap each is enough to see every phase.
    ASSERT_TRUE(look.until(
        [] { return Engine::instance && Engine::instance->model && Engine::instance->model->inited(); }));
    Model& model = *Engine::instance->model;
    model.getTrack(0)->laps = 1;
    model.getTrack(101)->laps = 1;

    // The first run opens track 0 and races at once, with the tutorial.
    ASSERT_TRUE(look.until([&] { return look.page() && look.page()->phase() == PageGame::PHASE_GAME; }));
    PageGame* race = look.page();
    EXPECT_EQ(race->trackId(), 0);
    look.frames(40);
    ASSERT_TRUE(look.shot("race-1-tutorial"));
    // The first press begins the race.
    look.mouse(true, 500, 450);
    look.driveAt(9);
    ASSERT_TRUE(look.until([&] { return race->sim->car->runningFrames > 300; }));
    ASSERT_TRUE(look.shot("race-2-racing"));

    // The back key pauses.
    look.drive = nullptr;
    look.mouse(false, 500, 400);
    SDL_Event back{};
    back.type = SDL_KEYDOWN;
    back.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&back);
    back.type = SDL_KEYUP;
    SDL_PushEvent(&back);
    ASSERT_TRUE(look.until([&] { return race->paused(); }));
    look.frames(45);
    ASSERT_TRUE(look.shot("race-3-pause"));
    // A press on the race resumes it.
    look.driveAt(9);
    look.mouse(true, 500, 400);
    ASSERT_TRUE(look.until([&] { return !race->paused(); }));
    ASSERT_TRUE(look.until([&] { return race->layerGameEnd && race->layerGameEnd->touchable; }, 120));
    look.drive = nullptr;
    if (look.held) look.mouse(false, 500, 400);
    // The buttons grow in after the overlay takes touches, and the cups pop.
    look.frames(150);
    ASSERT_TRUE(look.shot("race-4-result"));

    // Again: the start overlay of the same track.
    look.click(*race->layerGameEnd->btnRestart);
    ASSERT_TRUE(look.until([&] { return race->layerGameStart && race->layerGameStart->touchable; }));
    EXPECT_EQ(race->phase(), PageGame::PHASE_INTRO);

    // Track 101 from its start overlay; told from the first race by its serial, not its address.
    const std::uint64_t first = race->serial;
    Engine::instance->setPage(PageFactory::make("game", model.getTrack(101), false));
    ASSERT_TRUE(look.until([&] {
        PageGame* p = look.page();
        return p && p->serial != first && p->layerGameStart && p->layerGameStart->touchable;
    }));
    race = look.page();
    look.frames(30);
    ASSERT_TRUE(look.shot("race-5-start-overlay"));
    look.click(*race->layerGameStart->btnPlay);
    ASSERT_TRUE(look.until([&] { return race->phase() == PageGame::PHASE_GAME; }));
    look.frames(60);
    look.mouse(true, 500, 400);
    look.driveAt(9);
    ASSERT_TRUE(look.until([&] { return race->sim->car->runningFrames > 300; }));
    ASSERT_TRUE(look.shot("race-6-track101"));
    ASSERT_TRUE(look.until([&] { return race->layerGameEnd && race->layerGameEnd->touchable; }, 120));
    look.drive = nullptr;
    look.frames(210);
    ASSERT_TRUE(look.shot("race-7-track101-result"));
    std::filesystem::remove_all(dir);
}
