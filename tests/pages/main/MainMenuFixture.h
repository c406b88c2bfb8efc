/*
 * Builds a whole menu environment for each test and takes it down again, with no window, sound
 * device or real service. SetUp replaces the engine's static settings, then makes the platform
 * host, the engine with its stage, the sound manager and the model, in that order because the
 * later ones use the earlier. A test then adds layers to the stage, moves time on with frames(),
 * sends touches with tap(), and reads the results from the recorders. TearDown lets go in an order
 * that leaves no object using one already gone, and puts the static settings back for the next
 * test.
 */
#pragma once
// The main menu's tests: a fake runtime whose frames run the tweens, an engine with a recording sound
// backend, a model with recording service facades, and a stage over the recording GPU context. The screen
// is 960 x 640 at asset scale 1 unless a test sets its own.
#include "Engine.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "model/Model.h"
#include "model/dataservice/gamecenter/GameLib.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/gpu/FakeGPUContext.h"
#include "sound/SoundManager.h"
#include "support/EngineTestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace main_menu_test {

class FakeSLLib : public SLLib {
public:
    void showSettings() override { calls.push_back("showSettings"); }
    std::vector<std::string> calls;
};

// Starts as disabled and signed out; a test sets the two flags to play another state, then reads
// calls for what the menu asked of the service, in order.
class FakeGameLib : public GameLib {
public:
    bool enabled() const override { return isEnabled; }
    bool authenticated() const override { return isSignedIn; }
    // The listener is added before the dispatch, so a disabled service's immediate answer reaches
    // it. With an enabled service the test dispatches signalAuthenticated itself, and addOnce
    // means that the listener hears only the first answer.
    void authenticate(bool FORCE, Signal<>::Listener CALLBACK = {}) override {
        calls.push_back(FORCE ? "authenticate(true)" : "authenticate(false)");
        if (CALLBACK) signalAuthenticated.addOnce(CALLBACK);
        // A disabled service answers at once; an enabled one when the test says.
        if (!isEnabled) signalAuthenticated.dispatch();
    }
    void showLeaderboards(const std::optional<std::string>& LEADERBOARD = std::nullopt) override {
        calls.push_back(LEADERBOARD ? "showLeaderboards(" + *LEADERBOARD + ")" : "showLeaderboards()");
    }
    void showAchievements() override { calls.push_back("showAchievements()"); }
    bool isEnabled = false;
    bool isSignedIn = false;
    std::vector<std::string> calls;
};

class MainMenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // These are statics that outlive the fixture, so the old values are kept for TearDown to
        // restore.
        width = Engine::WIDTH;
        height = Engine::HEIGHT;
        scale = Engine::SCALE;
        root = Engine::ASSETS_ROOT;
        Engine::WIDTH = 960;
        Engine::HEIGHT = 640;
        Engine::SCALE = 1;
        Engine::ASSETS_ROOT = "1x/";
        Model::DEBUG = true;
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        GPUSprite::resetPool();
        dir = engine_test::freshDir("skidloop-main-menu-");
        folders.application = SKIDLOOP_ASSETS_DIR;
        folders.storage = dir / "storage";
        folders.cache = dir / "cache";
        std::filesystem::create_directories(folders.storage);
        std::filesystem::create_directories(folders.cache);
        auto fake = std::make_unique<platform::FakeRuntime>();
        // The pointer is taken before the runtime moves into the host, which owns it from then on;
        // it is valid only while host lives. The audio recorder below is handled the same way.
        runtime = fake.get();
        host = std::make_unique<platform::Platform>(std::move(fake), folders);
        auto recording = std::make_unique<platform::RecordingAudio>(host->tasks());
        audio = recording.get();
        host->audio.fill<platform::Audio>(std::move(recording));
        engine = std::make_unique<Engine>();
        engine->stageGPU = std::make_unique<GPUStage>(nullptr, nullptr, Utils::Rect{0, 0, 960, 640}, 1);
        // The recording context has to be in place before recreateContext(), so that the stage
        // sets itself up on it.
        engine->stageGPU->gpuContext = gpu;
        engine->stageGPU->recreateContext();
        stage = engine->stageGPU.get();
        manager = std::make_unique<GPUManager>(*stage);
        // Stores sound settings through the engine, so the engine must exist before the first mode
        // is set.
        sounds = std::make_unique<SoundManager>(
            [this](const std::string& KEY, int VALUE) { engine->soSetInt(KEY, VALUE); });
        sounds->mute(2);
        sounds->appMuted(false);
        sounds->appActive(true);
        engine->sounds = sounds.get();
        model = std::make_unique<Model>();
        // The model and the fixture share each fake, so a test can read its calls without going
        // through the model.
        model->slLibrary = slLib = std::make_shared<FakeSLLib>();
        model->gameCenter = gameLib = std::make_shared<FakeGameLib>();
        engine->model = model.get();
        // Frames run the tweens, then the engine's frame (touches, draw, the page's step).
        engine->takeFramePump();
    }
    void TearDown() override {
        engine->setPage(nullptr);
        // Walks a copy of the list, because removeLayer() changes the stage's own while the loop
        // runs.
        for (const auto& layer : std::vector(stage->layers())) {
            stage->removeLayer(layer);
            layer->destroy();
        }
        // Tweens left over from the test are dropped while the host that runs them still exists.
        host->tweens().clear();
        GPUSprite::freeReleased();
        manager.reset();
        // The engine holds a plain pointer to the sound manager, so it is cleared before the
        // manager goes. The model is likewise destroyed after the engine that points to it.
        engine->sounds = nullptr;
        sounds.reset();
        engine.reset();
        model.reset();
        host.reset();
        Engine::WIDTH = width;
        Engine::HEIGHT = height;
        Engine::SCALE = scale;
        Engine::ASSETS_ROOT = root;
        engine_test::resetQualityAndSettings();
        std::filesystem::remove_all(dir);
    }

    // Moves time on by N frames of a sixtieth of a second, so 12 frames are 0.2 seconds.
    void frames(int N) { runtime->runFrames(N); }
    // A touch going down and up at (X, Y), given to the stage as the engine hands it over.
    void tap(double X, double Y) {
        stage->onTouch("mouseDown", X, Y);
        stage->onTouch("mouseUp", X, Y);
    }
    // Effects started with ID, in order.
    int played(const std::string& ID) const {
        int n = 0;
        for (const auto& playback : audio->playbacks())
            n += playback.path.ends_with(SoundManager::effectFile(ID));
        return n;
    }

    int width = 0, height = 0;
    double scale = 1;
    std::string root;
    std::vector<std::string> log;
    std::filesystem::path dir;
    platform::Folders folders;
    platform::FakeRuntime* runtime = nullptr;
    std::unique_ptr<platform::Platform> host;
    platform::RecordingAudio* audio = nullptr;
    std::shared_ptr<platform::FakeGPUContext> gpu = platform::FakeGPUContext::create();
    std::unique_ptr<Engine> engine;
    GPUStage* stage = nullptr;
    std::unique_ptr<GPUManager> manager;
    std::unique_ptr<SoundManager> sounds;
    std::unique_ptr<Model> model;
    std::shared_ptr<FakeSLLib> slLib;
    std::shared_ptr<FakeGameLib> gameLib;
};

} // namespace main_menu_test
