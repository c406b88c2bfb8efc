#pragma once
// The real engine over the fake runtime and the generated application folder (shipped database, selector
// atlas, distance-field font), with the real pages defined, a fresh user database per test, a recording
// games service and audio, and either the recording GPU context or a GL surface on llvmpipe.
#include "Engine.h"
#include "SkidLoop.h"
#include "core/GPUPanel9.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "core/GPUText.h"
#include "debug.h"
#include "model/CarData.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/TrackData.h"
#include "model/dataservice/DataService.h"
#include "model/dataservice/gamecenter/GameLib.h"
#include "pages/PageFactory.h"
#include "pages/Pages.h"
#include "pages/tracks/LayerTracks.h"
#include "pages/tracks/LayerTracksUI.h"
#include "pages/tracks/PageTracks.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/gpu/FakeGPUSurface.h"
#include "platform/gpu/GLSurface.h"
#include "sound/SoundItem.h"
#include "sound/SoundManager.h"
#include "support/EngineTestPlatform.h"
#include "translations/Translation.h"
#include "utils/sql/SQLQuery.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tracks_test {

// Keeps every rank request.
class RecordingGameLib : public GameLib {
public:
    void getLeaderboardRank(const std::optional<std::string>& LEADERBOARD) override {
        ranks.push_back(LEADERBOARD.value_or("-"));
    }
    std::vector<std::string> ranks;
};

// One row of the player's records: cumulative lap times, the last being the race time.
struct Record {
    int track;
    int trophies;
    std::vector<int> lapTimes;
};

class TracksFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        GPUSprite::resetPool();
        dir = engine_test::freshDir("skidloop-tracks-");
    }
    void TearDown() override {
        engine.reset();
        platformHost.reset();
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        PageFactory::reset();
        GPUSprite::freeReleased();
        Engine::PLATFORM = "ios";
        _display.reset();
        engine_test::resetQualityAndSettings();
        Translation::reset();
        std::filesystem::remove_all(dir);
    }

    // The desktop start on a window of W x H: the engine opens the grid of pack 0 from the left. GL draws
    // on llvmpipe instead of recording.
    void start(int W = 960, int H = 640, bool GL = false) {
        SkidLoop::setResources(W, H, true, {true, true, true});
        auto fake = std::make_unique<platform::FakeRuntime>();
        runtime = fake.get();
        runtime->setDisplaySize(W, H);
        platformHost =
            std::make_unique<platform::Platform>(std::move(fake), engine_test::generatedFolders(dir));
        auto recording = std::make_unique<platform::RecordingAudio>(platformHost->tasks());
        audio = recording.get();
        platformHost->audio.fill<platform::Audio>(std::move(recording));
        if (GL) {
            static const bool ready = [] {
                setenv("SDL_VIDEODRIVER", "offscreen", 0);
                return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
            }();
            ASSERT_TRUE(ready) << SDL_GetError();
            platform::GLSurface::prepareWindowAttributes();
            window = SDL_CreateWindow("tracks", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            ASSERT_NE(window, nullptr) << SDL_GetError();
            platformHost->gpu.fill<platform::GPUSurface>(
                std::make_unique<platform::GLSurface>(window, platformHost->tasks()));
        } else {
            platform::FakeGPUSurface::install(*platformHost);
        }
        // The shipped configuration's leaderboard of pack 0.
        Model::GAME_CENTER = {{"1", "LB_PACK0"}, {"10", "LB_PACK9"}};
        registerPages();
        Engine::PLATFORM = "win";
        engine = std::make_unique<Engine>();
        engine->init();
        ASSERT_TRUE(until([this] { return engine->inited(); }));
        auto games = std::make_shared<RecordingGameLib>();
        gameLib = games.get();
        engine->model->gameCenter = games;
        engine->run();
        engine->takeFramePump();
        ASSERT_TRUE(until([this] { return grid() != nullptr; }));
    }

    bool until(const std::function<bool()>& PREDICATE) { return engine_test::stepUntil(*runtime, PREDICATE); }
    void frames(int N) { runtime->runFrames(N); }

    PageTracks* page() const { return dynamic_cast<PageTracks*>(engine->page()); }
    // The grid of the page shown, once it has loaded.
    LayerTracks* grid() const {
        PageTracks* shown = page();
        return shown && shown->_inited ? shown->layerTracks.get() : nullptr;
    }
    LayerTracksUI* header() const { return page() ? page()->layerTracksUI.get() : nullptr; }
    Model& model() const { return *engine->model; }

    // Opens the grid of PACK as a page would and waits until it has loaded and taken touches.
    void open(int PACK, bool FROM_LEFT = false) {
        engine->setPage(PageFactory::make("tracks", PACK, FROM_LEFT));
        ASSERT_TRUE(until([this] { return grid() != nullptr; }));
        settle();
    }
    // Through the entry slide: the grid and the header take touches.
    void settle() {
        ASSERT_TRUE(until([this] { return grid() && grid()->touchable && header()->touchable; }));
    }

    // Writes the rows straight into the player's records and reloads the tracks and packs from them, as
    // the game has them after a race.
    void writeRecords(const std::vector<Record>& RECORDS) {
        int pending = static_cast<int>(RECORDS.size());
        for (const Record& r : RECORDS) {
            std::string laps;
            for (int t : r.lapTimes)
                laps += (laps.empty() ? "" : ",") + std::to_string(t);
            model().data->sqlQuery(
                std::make_shared<SQLQuery>(
                    "INSERT OR REPLACE INTO main.records (TRACK_ID,TIME,TROPHIES,LAPTIMES,GHOST) VALUES "
                    "(?,?,?,?,?)",
                    platform::SQLPositional{r.track, r.lapTimes.back(), r.trophies, laps, std::string("0")}),
                [&pending](const auto&) { --pending; });
        }
        ASSERT_TRUE(until([&] { return pending == 0; }));
        bool tracks = false, packs = false;
        model().updateTracksData(-1, [&] { tracks = true; });
        model().updatePacksData([&] { packs = true; });
        ASSERT_TRUE(until([&] { return tracks && packs; }));
    }

    // Screen point of the middle of a tile's thumbnail, with the grid at rest.
    std::pair<double, double> thumbnailCentre(int INDEX) const {
        const GPUSprite* t = grid()->tiles()[INDEX].thumbnail;
        return {t->x() + t->width() / 2 - grid()->scroll, t->y() + t->height() / 2};
    }
    void tap(double X, double Y) {
        runtime->mouseDown(X, Y);
        runtime->stepFrame();
        runtime->mouseUp(X, Y);
        runtime->stepFrame();
    }
    void tapTile(int INDEX) {
        auto [x, y] = thumbnailCentre(INDEX);
        tap(x, y);
    }
    int clicks() const {
        int n = 0;
        for (const auto& playback : audio->playbacks())
            n += playback.path.ends_with(SoundManager::effectFile(SoundManager::CLICK_0));
        return n;
    }
    bool logged(const std::string& TEXT) const { return engine_test::logHas(log, TEXT); }

    std::filesystem::path dir;
    std::vector<std::string> log;
    platform::FakeRuntime* runtime = nullptr;
    platform::RecordingAudio* audio = nullptr;
    RecordingGameLib* gameLib = nullptr;
    SDL_Window* window = nullptr;
    std::unique_ptr<platform::Platform> platformHost;
    std::unique_ptr<Engine> engine;

private:
    std::optional<engine_test::DisplayReset> _display{std::in_place};
};

} // namespace tracks_test
