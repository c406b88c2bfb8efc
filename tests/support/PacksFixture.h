#pragma once
// The pack list in a whole engine over the fake runtime: the generated application folder (database,
// "selector" atlas, distance-field font), a fresh storage folder, the fake social-network extension and
// reachability, the pages the pack list opens replaced by stubs that record what they were made with.
#include "Engine.h"
#include "SkidLoop.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "core/GPUText.h"
#include "debug.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/dataservice/DataService.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "pages/LayerBackground.h"
#include "pages/PageFactory.h"
#include "pages/Pages.h"
#include "pages/packs/LayerPacks.h"
#include "pages/packs/LayerPacksUI.h"
#include "pages/packs/PagePacks.h"
#include "platform/FakeRuntime.h"
#include "platform/KeyCode.h"
#include "platform/MainThreadQueue.h"
#include "platform/Platform.h"
#include "platform/gpu/FakeGPUSurface.h"
#include "platform/native/FakeExtensionHost.h"
#include "platform/native/FakeSocialExtension.h"
#include "platform/net/FakeReachability.h"
#include "support/EngineTestPlatform.h"
#include "utils/sql/SQLQuery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace packs_test {

// Stands for a page the pack list opens: ready at once, remembers what it was made with.
class StubPage : public PageBase {
public:
    StubPage(const std::string& ID, const std::any& DATA, bool FLAG) : PageBase(ID), flag(FLAG) {
        constructorData = DATA;
    }
    void init(std::function<void()> ON_COMPLETE) override {
        PageBase::init(std::move(ON_COMPLETE));
        signalComplete.dispatch();
    }
    bool flag;
};

// The native services with the no-internet alert counted.
class RecordingSLLib : public SLLib {
public:
    void notifyNoInternet() override { ++alerts; }
    int alerts = 0;
};

} // namespace packs_test

class PacksFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved = {Engine::SCALE,
                 Engine::SCALE_STAGE,
                 static_cast<double>(Engine::WIDTH),
                 static_cast<double>(Engine::HEIGHT),
                 static_cast<double>(Engine::WIDTH_NATIVE),
                 static_cast<double>(Engine::HEIGHT_NATIVE),
                 GPUText::SIZE_13,
                 GPUText::SIZE_20,
                 GPUText::SIZE_26,
                 GPUText::SIZE_40};
        savedRoot = Engine::ASSETS_ROOT;
        Model::DEBUG = true;
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        GPUSprite::resetPool();
        dir = engine_test::freshDir("skidloop-packs-");
        LayerPacks::scrollSave = 0;
    }
    void TearDown() override {
        engine.reset();
        platformHost.reset();
        PageFactory::reset();
        GPUSprite::freeReleased();
        Engine::SCALE = saved[0];
        Engine::SCALE_STAGE = saved[1];
        Engine::WIDTH = static_cast<int>(saved[2]);
        Engine::HEIGHT = static_cast<int>(saved[3]);
        Engine::WIDTH_NATIVE = static_cast<int>(saved[4]);
        Engine::HEIGHT_NATIVE = static_cast<int>(saved[5]);
        GPUText::SIZE_13 = saved[6];
        GPUText::SIZE_20 = saved[7];
        GPUText::SIZE_26 = saved[8];
        GPUText::SIZE_40 = saved[9];
        Engine::ASSETS_ROOT = savedRoot;
        Engine::PLATFORM = "ios";
        engine_test::resetQualityAndSettings();
        LayerPacks::scrollSave = 0;
        std::filesystem::remove_all(dir);
    }

    // The GPU surface the engine draws on: the recording fake unless a test wants pictures.
    virtual void installSurface() { fakeSurface = &platform::FakeGPUSurface::install(*platformHost); }

    // An engine on a W x H screen through its start, showing the main-menu stub.
    void start(int W = 960, int H = 640) {
        screenW = W;
        screenH = H;
        SkidLoop::setResources(W, H, true, {true, true, true});
        Engine::PLATFORM = "ios";
        Model::FB_ENABLED = true;
        auto fake = std::make_unique<platform::FakeRuntime>();
        runtime = fake.get();
        runtime->setDisplaySize(W, H);
        platform::Folders folders;
        folders.application = SKIDLOOP_ASSETS_DIR;
        folders.storage = dir / "storage";
        folders.cache = dir / "cache";
        std::filesystem::create_directories(folders.storage);
        std::filesystem::create_directories(folders.cache);
        engine_test::storeFirstRunDone(folders);
        platformHost = std::make_unique<platform::Platform>(std::move(fake), folders);
        installSurface();
        auto host = std::make_unique<platform::native::FakeExtensionHost>();
        social = std::make_shared<platform::native::FakeSocialExtension>();
        host->setSocialExtension(social);
        platformHost->native.fill<platform::native::ExtensionHost>(std::move(host));
        auto fakeReachability = std::make_unique<platform::net::FakeReachability>();
        reachability = fakeReachability.get();
        platformHost->net.fill<platform::net::Reachability>(std::move(fakeReachability));

        registerPages();
        for (const char* id : {"main", "tracks", "game"})
            PageFactory::define(id, [this, id](const std::any& DATA, bool FLAG) {
                auto page = std::make_shared<packs_test::StubPage>(id, DATA, FLAG);
                stubs.push_back(page);
                return page;
            });

        engine = std::make_unique<Engine>();
        engine->init();
        ASSERT_TRUE(waitFor([this] { return engine->inited(); })) << "the engine never got ready";
        engine->run();
        engine->takeFramePump();
        ASSERT_TRUE(engine->running());
        auto recording = std::make_shared<packs_test::RecordingSLLib>();
        sl = recording.get();
        engine->model->slLibrary = recording;
        stubs.clear();
    }

    // Steps frames until DONE holds; the workers behind file reads and queries are given ample wall-clock
    // time (a hang guard, not a speed check).
    bool waitFor(const std::function<bool()>& DONE) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!DONE()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            runtime->stepFrame();
            if (!DONE()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    PagePacks* packs() const { return dynamic_cast<PagePacks*>(engine->page()); }
    LayerPacks& rows() const { return *packs()->layerPacks; }
    LayerPacksUI& controls() const { return *packs()->layerUI; }

    // Opens the pack list after a stub of FROM and waits until it has loaded; AT_COMPLETE runs inside its
    // completion, before any frame moves it.
    void openPacks(const std::string& FROM = "main", std::function<void(PagePacks&)> AT_COMPLETE = nullptr) {
        engine->setPage(PageFactory::make(FROM));
        auto page = PageFactory::make("packs");
        auto* made = static_cast<PagePacks*>(page.get());
        if (AT_COMPLETE) made->signalComplete.addOnce([made, AT_COMPLETE] { AT_COMPLETE(*made); });
        engine->setPage(page);
        stubs.clear();
        ASSERT_TRUE(waitFor([this] { return packs() && packs()->_inited; })) << "the pack list never loaded";
    }

    // Records rows "track:trophies" in the user database and waits until they are stored.
    void storeRecords(const std::vector<std::pair<int, int>>& RECORDS) {
        int pending = static_cast<int>(RECORDS.size());
        for (const auto& [track, trophies] : RECORDS) {
            const std::string sql =
                "INSERT OR REPLACE INTO main.records (TRACK_ID, TIME, LAPTIMES, TROPHIES) "
                "VALUES (" +
                std::to_string(track) + ", 900, '300,600,900', " + std::to_string(trophies) + ")";
            engine->model->data->sqlQuery(std::make_shared<SQLQuery>(sql),
                                          [&pending](const SQLResultPtr&) { --pending; });
        }
        ASSERT_TRUE(waitFor([&] { return pending == 0; }));
    }

    // The primary touch through the engine's queue: one phase per frame, as on a device.
    void touch(const std::string& PHASE, double X, double Y) {
        if (PHASE == "down")
            runtime->touchBegin(X, Y);
        else if (PHASE == "move")
            runtime->touchMove(X, Y);
        else
            runtime->touchEnd(X, Y);
        runtime->stepFrame();
    }
    void back() { engine->onBackPressed(platform::KeyEvent{platform::KeyCode::BACK}); }
    void frames(int N) { runtime->runFrames(N); }

    // Screen x of a layer x at the current scroll, through the page's camera.
    double screenX(double LAYER_X) const {
        const auto m = GPUStage::multiply(engine->stageGPU->modelViewMatrix(), packs()->cameraMatrix);
        const double clip = m[0] * LAYER_X + m[3];
        return (clip + 1) / 2 * Engine::WIDTH;
    }
    // The screen centre of an item's picture, for a touch.
    std::pair<double, double> centreOf(int PACK_ID) const {
        for (const auto& item : rows().items())
            if (item.pack->id == PACK_ID) {
                const GPUSprite& image = *item.image;
                return {screenX(image.x() + image.width() / 2), image.y() + image.height() / 2};
            }
        ADD_FAILURE() << "no item for pack " << PACK_ID;
        return {0, 0};
    }
    const LayerPacks::Item& itemOf(int PACK_ID) const {
        for (const auto& item : rows().items())
            if (item.pack->id == PACK_ID) return item;
        throw std::runtime_error("no item for pack " + std::to_string(PACK_ID));
    }

    bool logged(const std::string& TEXT) const { return engine_test::logHas(log, TEXT); }

    std::filesystem::path dir;
    std::vector<std::string> log;
    std::vector<std::shared_ptr<packs_test::StubPage>> stubs;
    platform::FakeRuntime* runtime = nullptr;
    platform::FakeGPUSurface* fakeSurface = nullptr;
    std::unique_ptr<platform::Platform> platformHost;
    std::shared_ptr<platform::native::FakeSocialExtension> social;
    platform::net::FakeReachability* reachability = nullptr;
    packs_test::RecordingSLLib* sl = nullptr;
    std::unique_ptr<Engine> engine;
    int screenW = 0, screenH = 0;
    std::vector<double> saved;
    std::string savedRoot;
};
