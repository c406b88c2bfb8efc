#pragma once
// What the start and result overlay tests stand on: a stage (the recording fake context, or llvmpipe for
// the previews) of the screen size of an asset scale, the generated gui, font and car atlases, the
// "fontDF" font, the engine's sound manager over recording audio, a small model of two packs, and a
// frame pump that advances the tweens.
#include "Engine.h"
#include "core/GPUAtlas.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUPanel9.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "core/GPUText.h"
#include "debug.h"
#include "model/CarData.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/TrackData.h"
#include "platform/FakeRuntime.h"
#include "platform/MainThreadQueue.h"
#include "platform/Platform.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/gpu/FakeGPUContext.h"
#include "sound/SoundManager.h"
#include "support/AsyncFixture.h"
#include "translations/Translation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class OverlayFixture : public AsyncFixture {
protected:
    struct Scale {
        double scale;
        const char* root;
        int width;
        int height;
    };
    static constexpr Scale SCALES[] = {{0.5, "0x/", 480, 320}, {1, "1x/", 960, 640}, {2, "2x/", 2048, 1536}};

    void SetUp() override {
        AsyncFixture::SetUp();
        GPUSprite::resetPool();
        saved = {Engine::SCALE,
                 Engine::ASSETS_ROOT,
                 Engine::WIDTH,
                 Engine::HEIGHT,
                 GPUText::SIZE_13,
                 GPUText::SIZE_20,
                 GPUText::SIZE_26,
                 GPUText::SIZE_40,
                 GPUPanel9::defaultMargin,
                 GPUPanel9::defaultPadding};
        platform::Folders folders;
        folders.application = SKIDLOOP_ASSETS_DIR;
        folders.storage = dir / "storage";
        folders.cache = dir / "cache";
        std::filesystem::create_directories(folders.storage);
        host = std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
        auto recording = std::make_unique<platform::RecordingAudio>(host->tasks());
        audio = recording.get();
        host->audio.fill<platform::Audio>(std::move(recording));
        sounds = std::make_unique<SoundManager>();
        sounds->mute(2);
        sounds->appMuted(false);
        sounds->appActive(true);
        engine.sounds = sounds.get();
        engine.model = &model;
        Engine::instance = &engine;
        makeModel();
    }

    void TearDown() override {
        if (stage)
            for (const auto& layer : std::vector(stage->layers())) {
                stage->removeLayer(layer);
                layer->destroy();
            }
        GPUSprite::freeReleased();
        manager.reset();
        stage.reset();
        gui.reset();
        font.reset();
        car.reset();
        host->tweens().clear();
        Engine::instance = nullptr;
        model.slLibrary.reset();
        model.facebook.reset();
        sounds.reset();
        host.reset();
        Translation::reset();
        Engine::SCALE = saved.scale;
        Engine::ASSETS_ROOT = saved.root;
        Engine::WIDTH = saved.width;
        Engine::HEIGHT = saved.height;
        GPUText::SIZE_13 = saved.size13;
        GPUText::SIZE_20 = saved.size20;
        GPUText::SIZE_26 = saved.size26;
        GPUText::SIZE_40 = saved.size40;
        GPUPanel9::defaultMargin = saved.margin;
        GPUPanel9::defaultPadding = saved.padding;
        AsyncFixture::TearDown();
    }

    // The engine's and the text presets' values for an asset scale.
    static void setScale(const Scale& S) {
        Engine::SCALE = S.scale;
        Engine::ASSETS_ROOT = S.root;
        Engine::WIDTH = S.width;
        Engine::HEIGHT = S.height;
        GPUText::SIZE_13 = 18 * S.scale;
        GPUText::SIZE_20 = 26 * S.scale;
        GPUText::SIZE_26 = 36 * S.scale;
        GPUText::SIZE_40 = 52 * S.scale;
        GPUPanel9::defaultMargin = Margin(8 * S.scale, 8 * S.scale, 8 * S.scale, 8 * S.scale);
        GPUPanel9::defaultPadding = static_cast<int>(4 * S.scale);
    }

    // A stage of the scale's screen over CONTEXT (the recording fake when none), with the gui, font and car
    // atlases read from the generated application folder.
    void makeStage(const Scale& S, std::shared_ptr<platform::GPUContext> CONTEXT = nullptr) {
        setScale(S);
        stage = std::make_unique<GPUStage>(nullptr, nullptr,
                                           Utils::Rect{0, 0, double(S.width), double(S.height)}, 1);
        stage->gpuContext = CONTEXT ? CONTEXT : fake;
        stage->recreateContext();
        manager = std::make_unique<GPUManager>(*stage);
        const std::filesystem::path app = SKIDLOOP_ASSETS_DIR;
        // The car's files follow the asset scale.
        carData = std::make_shared<CarData>(1, "car", 0.85, 0, "car1.png", "car1.xml", "", "",
                                            "30,-20,0,120,10,0,200,0,0");
        for (const auto& track : tracks)
            track->car = carData.get();
        gui = std::make_shared<GPUAtlas>("gui", app / S.root / "gui/gui_atlas.xml",
                                         app / S.root / "gui/gui.png");
        font = std::make_shared<GPUAtlas>("fontDF", nullptr, app / "fontDF.png");
        car = std::make_shared<GPUAtlas>("car", carData->fileXml, carData->fileImage);
        for (const auto& atlas : {gui, font, car}) {
            bool ready = false;
            atlas->signalLoaded.addOnce([&] { ready = true; });
            atlas->load();
            ASSERT_TRUE(pumpUntil([&] { return ready; })) << atlas->id();
            atlas->uploadTexture(*stage->gpuContext);
        }
        addFontDF();
    }

    // The words' atlas drops every font, as on the race page: the distance-field font comes after it.
    void addFontDF() {
        manager->addFont(
            std::make_shared<GPUFont>("fontDF", GPUFont::fontDF, font->getTexture(), Engine::SCALE));
    }

    // Two packs of two tracks; the race is on the first track of the first pack.
    void makeModel() {
        pack0 =
            std::make_shared<PackData>(0, "", std::nullopt, std::nullopt, "@{STORAGE}/packs/p0", "", "", "");
        pack1 =
            std::make_shared<PackData>(1, "", std::nullopt, std::nullopt, "@{STORAGE}/packs/p1", "", "", "");
        pack0->locked = false;
        pack1->locked = true;
        for (auto* pack : {pack0.get(), pack1.get()})
            pack->trophies = pack->tracksCompleted = 0;
        model.packs = {pack0, pack1};
        for (int i = 0; i < 2; ++i) {
            auto t = std::make_shared<TrackData>(i, std::nullopt, "", 2, "", "", "", std::nullopt,
                                                 pack0.get(), pack0.get(), nullptr, nullptr);
            t->lapTimes1 = {30000, 61000};
            t->lapTimes2 = {29000, 59000};
            t->lapTimes3 = {28000, 57000};
            t->trophies = 0;
            pack0->tracks.push_back(t.get());
            tracks.push_back(t);
        }
        tracks[1]->locked = true;
    }

    // One frame of the pump: the tweens advance, then the stage draws.
    void frames(int N) {
        for (int i = 0; i < N; ++i) {
            host->tweens().update();
            if (stage) stage->draw();
            GPUSprite::freeReleased();
        }
    }

    int played(const std::string& ID) const {
        int n = 0;
        for (const auto& playback : audio->playbacks())
            n += playback.path.ends_with(SoundManager::effectFile(ID));
        return n;
    }

    // The settings a test changes, put back afterwards.
    struct Saved {
        double scale;
        std::string root;
        std::int32_t width, height;
        double size13, size20, size26, size40;
        Margin margin;
        int padding;
    } saved;
    std::unique_ptr<platform::Platform> host;
    platform::RecordingAudio* audio = nullptr;
    std::unique_ptr<SoundManager> sounds;
    Engine engine;
    Model model;
    std::shared_ptr<platform::FakeGPUContext> fake = platform::FakeGPUContext::create();
    std::unique_ptr<GPUStage> stage;
    std::unique_ptr<GPUManager> manager;
    std::shared_ptr<GPUAtlas> gui, font, car;
    std::shared_ptr<PackData> pack0, pack1;
    std::shared_ptr<CarData> carData;
    std::vector<std::shared_ptr<TrackData>> tracks;
};
