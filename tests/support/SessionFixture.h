#pragma once
// A whole game session for long-running checks: the engine started over the fake runtime and the recording
// GPU surface, the generated application folder, a fresh user database and every real page defined.
#include "Engine.h"
#include "core/GPUSprite.h"
#include "debug.h"
#include "logic/CarEffects.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/TrackData.h"
#include "pages/PageBase.h"
#include "pages/PageFactory.h"
#include "pages/Pages.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/gpu/FakeGPUSurface.h"
#include "support/EngineTestPlatform.h"

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class SessionFixture : public ::testing::Test {
protected:
    // A derived fixture may set these before SetUp: the traces on with every line kept, its own folder name.
    bool traces = false;
    std::string folderPrefix = "skidloop-session-";
    // The application folder; a derived fixture may set its own copy.
    std::filesystem::path application = SKIDLOOP_ASSETS_DIR;
    // The pages the session can open; every real page unless a derived fixture defines its own.
    virtual void definePages() { registerPages(); }

    void SetUp() override {
        Model::DEBUG = traces;
        // The pages log a lot over hundreds of loads; without the traces only the lines a failure needs are
        // kept.
        setDebugOutput([this](const std::string& LINE) {
            if (traces || log.size() < 200) log.push_back(LINE);
        });
        GPUSprite::resetPool();
        PageFactory::reset();
        definePages();
        dir = engine_test::freshDir(folderPrefix);
        platform::Folders folders;
        folders.application = application;
        folders.storage = dir / "storage";
        folders.cache = dir / "cache";
        std::filesystem::create_directories(folders.storage);
        std::filesystem::create_directories(folders.cache);
        engine_test::storeFirstRunDone(folders);
        auto fake = std::make_unique<platform::FakeRuntime>();
        runtime = fake.get();
        host = std::make_unique<platform::Platform>(std::move(fake), folders);
        surface = &platform::FakeGPUSurface::install(*host);
        Engine::PLATFORM = "ios";
        engine = std::make_unique<Engine>();
        engine->init();
        ASSERT_TRUE(pumpUntil([this] { return engine->inited(); }));
        engine->run();
        engine->takeFramePump();
    }
    void TearDown() override {
        engine.reset();
        host.reset();
        PageFactory::reset();
        CarEffects::setInstance(nullptr);
        GPUSprite::freeReleased();
        Engine::PLATFORM = "ios";
        engine_test::resetQualityAndSettings();
        std::filesystem::remove_all(dir);
    }

    // Frames until PREDICATE holds; files and the database are read on worker threads, so the wait is on
    // the clock (a hang guard), not on a count of frames.
    bool pumpUntil(const std::function<bool()>& PREDICATE, int SECONDS = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(SECONDS);
        while (!PREDICATE()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            runtime->stepFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // Opens page ID with DATA and FLAG as the pages open each other, and waits until it has loaded.
    PageBase* open(const std::string& ID, const std::any& DATA = {}, bool FLAG = false) {
        engine->setPage(PageFactory::make(ID, DATA, FLAG));
        PageBase* page = engine->page();
        const std::uint64_t serial = engine->pageSerial();
        EXPECT_TRUE(pumpUntil([&] { return engine->pageSerial() != serial || (page && page->_inited); }))
            << ID;
        return engine->page();
    }

    // Every shipped track, in display order over the packs.
    std::vector<TrackData*> tracks() const {
        std::vector<TrackData*> all;
        for (const auto& pack : engine->model->packs)
            for (TrackData* track : pack->tracks)
                all.push_back(track);
        return all;
    }

    std::filesystem::path dir;
    std::vector<std::string> log;
    platform::FakeRuntime* runtime = nullptr;
    platform::FakeGPUSurface* surface = nullptr;
    std::unique_ptr<platform::Platform> host;
    std::unique_ptr<Engine> engine;
};
