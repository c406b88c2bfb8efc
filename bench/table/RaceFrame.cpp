// The race page as the game runs it: the main class starts the engine on the generated application folder
// (the desktop platform, its first page the track grid), then the race page of one shipped track at quality
// 4 against the computer driver, the player holding the throttle below a speed. On the recording fake
// context (the fake runtime) or on llvmpipe (the desktop runtime's hidden window).
#include "Measure.h"

#include "Engine.h"
#include "SkidLoop.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "logic/CarAI.h"
#include "logic/SimCar.h"
#include "logic/Simulation.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/PerformanceCheck.h"
#include "model/TrackData.h"
#include "pages/PageFactory.h"
#include "pages/game/PageGame.h"
#include "platform/DesktopHost.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/gpu/FakeGPUSurface.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bench {
namespace {

// Frames of racing before the timed ones (the countdown, the first shaders) and the timed frames.
constexpr int WARM_UP_FRAMES = 240;
constexpr int TIMED_FRAMES = 600;
constexpr int SURVEY_FRAMES = WARM_UP_FRAMES + TIMED_FRAMES;
// The player lifts above this speed, which keeps the car on the track through the curves.
constexpr double DRIVE_SPEED = 9;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec * 1e-6;
}

// One game on a fresh storage folder, on the fake runtime with the recording context or on a window.
class Game {
public:
    Game(const std::filesystem::path& BUILD_DIR, bool GL, int WIDTH, int HEIGHT)
        : _dir(std::filesystem::temp_directory_path() /
               ("skidloop-bench-race-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(_dir);
        platform::Folders folders;
        folders.application = BUILD_DIR / "assets";
        folders.storage = _dir / "storage";
        folders.cache = _dir / "cache";
        folders.desktop = _dir / "desktop";
        for (const auto& folder : {folders.storage, folders.cache, folders.desktop})
            std::filesystem::create_directories(folder);
        // The game's log would time the terminal, not the game.
        setDebugOutput([](const std::string&) {});
        if (GL) {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            setenv("SDL_AUDIODRIVER", "dummy", 0);
            platform::DesktopRuntime::Options window;
            window.width = WIDTH;
            window.height = HEIGHT;
            window.hidden = true;
            platform::DesktopHost desktop = platform::DesktopHost::open(window, folders);
            if (!desktop.platform) return;
            _desktop = desktop.runtime;
            _host = std::move(desktop.platform);
        } else {
            auto fake = std::make_unique<platform::FakeRuntime>();
            _fake = fake.get();
            _fake->setDisplaySize(WIDTH, HEIGHT);
            _host = std::make_unique<platform::Platform>(std::move(fake), folders);
            _surface = &platform::FakeGPUSurface::install(*_host);
            _fake->resize(WIDTH, HEIGHT);
        }
        _game = std::make_unique<SkidLoop>(*_host, "win");
    }
    ~Game() {
        _game.reset();
        _host.reset();
        resetDebug();
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }

    bool started() const { return _game != nullptr; }
    Engine* engine() const { return _game ? _game->engine.get() : nullptr; }
    PageGame* race() const { return engine() ? dynamic_cast<PageGame*>(engine()->page()) : nullptr; }

    // One frame as the runtime pumps it.
    void frame() {
        if (_fake)
            _fake->stepFrame();
        else
            _desktop->pump();
    }
    // The recording context forgets what it recorded (outside the timed frames).
    void forget() {
        if (auto context = _surface ? _surface->fakeContext() : nullptr) {
            context->clearCalls();
            context->draws.clear();
        }
    }
    // Frames until PREDICATE holds; loads finish on worker threads, so the wait is on the clock.
    bool until(const std::function<bool()>& PREDICATE, int SECONDS = 120) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(SECONDS);
        while (!PREDICATE()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            forget();
            frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    bool startUp() {
        return started() && until([this] { return _game->stage() == SkidLoop::Stage::HANDED_OVER; });
    }
    // The race page of TRACK at quality 4, loaded and racing against the computer driver.
    PageGame* openRace(TrackData* TRACK) {
        engine()->setQuality(4);
        engine()->setPage(PageFactory::make(PageGame::ID, TRACK, false));
        PageBase* page = engine()->page();
        const std::uint64_t serial = engine()->pageSerial();
        if (!until([&] { return engine()->pageSerial() != serial || page->_inited; })) return nullptr;
        PageGame* opened = race();
        if (!opened || !opened->sim) return nullptr;
        opened->chooseTarget(3);
        return opened->phase() == PageGame::PHASE_GAME ? opened : nullptr;
    }
    // The player's throttle for this frame.
    void drive(PageGame& PAGE) {
        if (!PAGE.sim || !PAGE.sim->car) return;
        const bool want = PAGE.sim->car->speed() < DRIVE_SPEED;
        if (want == _held) return;
        _held = want;
        PAGE.onTouch(want ? "mouseDown" : "mouseUp", 500, 400, 0);
    }
    // Sprites and draw calls of the frame just drawn (the recording context only).
    std::pair<int, int> drawn() const {
        int triangles = 0, draws = 0;
        if (auto context = _surface ? _surface->fakeContext() : nullptr)
            for (const auto& draw : context->draws) {
                triangles += draw.numTriangles;
                ++draws;
            }
        return {triangles / 2, draws};
    }

private:
    std::filesystem::path _dir;
    platform::FakeRuntime* _fake = nullptr;
    platform::FakeGPUSurface* _surface = nullptr;
    platform::DesktopRuntime* _desktop = nullptr;
    std::unique_ptr<platform::Platform> _host;
    std::unique_ptr<SkidLoop> _game;
    bool _held = false;
};

} // namespace

int raceFrame(const std::filesystem::path& BUILD_DIR, int TRACK, bool GL, bool DOUBLE_ASSETS,
              std::uint64_t SEED) {
    CarAI::seedRandom(SEED);
    // A display of 1536 rows takes the 2x assets, 640 the 1x.
    Game game(BUILD_DIR, GL, DOUBLE_ASSETS ? 2048 : SCENE_WIDTH, DOUBLE_ASSETS ? 1536 : SCENE_HEIGHT);
    if (!game.startUp()) return 1;
    // The frame-rate watch would lower the level on a slow frame rate: the figure is of quality 4.
    PerformanceCheck::enabled = false;
    // The race's own peak: the start's is the start figure's.
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5" << std::flush;
        // Without the reset the row would hold the start's peak too.
        if (!reset) return 1;
    }
    PageGame* race = game.openRace(game.engine()->model->getTrack(TRACK));
    if (!race) return 1;
    for (int frame = 0; frame < WARM_UP_FRAMES; ++frame) {
        game.drive(*race);
        game.forget();
        game.frame();
    }
    std::vector<double> times;
    for (int frame = 0; frame < TIMED_FRAMES && race->phase() == PageGame::PHASE_GAME; ++frame) {
        game.drive(*race);
        game.forget();
        const double before = threadCpuMs();
        game.frame();
        times.push_back(threadCpuMs() - before);
    }
    // A race over before the timed frames are done would time the result overlay.
    if (static_cast<int>(times.size()) < TIMED_FRAMES) return 1;
    if (Engine::QUALITY != 4 || (DOUBLE_ASSETS && Engine::ASSETS_ROOT != "2x/")) return 1;
    double sum = 0;
    for (double t : times)
        sum += t;
    std::printf("%.4f\n%.1f\n", sum / times.size(), peakResidentMegabytes());
    return 0;
}

int raceTracks(const std::filesystem::path& BUILD_DIR) {
    CarAI::seedRandom(1);
    Game game(BUILD_DIR, false, SCENE_WIDTH, SCENE_HEIGHT);
    if (!game.startUp()) return 1;
    std::vector<TrackData*> tracks;
    for (const auto& pack : game.engine()->model->packs)
        for (TrackData* track : pack->tracks)
            tracks.push_back(track);
    for (TrackData* track : tracks) {
        PageGame* race = game.openRace(track);
        if (!race) {
            std::printf("track %d: no race\n", track->id);
            continue;
        }
        // Sprites and draw calls over a stretch of racing (the camera follows the car along the layout):
        // the mean and the most of any frame.
        int most = 0, draws = 0, frames = 0;
        double sum = 0;
        for (int frame = 0; frame < SURVEY_FRAMES && race->phase() == PageGame::PHASE_GAME; ++frame) {
            game.drive(*race);
            game.forget();
            game.frame();
            const auto [s, d] = game.drawn();
            most = std::max(most, s);
            draws = std::max(draws, d);
            sum += s;
            ++frames;
        }
        std::printf("track %d: %.0f sprites a frame (most %d), %d draw calls, %zu layers\n", track->id,
                    frames ? sum / frames : 0.0, most, draws, race->stage ? race->stage->layers().size() : 0);
    }
    return 0;
}

} // namespace bench
