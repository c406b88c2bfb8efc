// The main menu drawn on llvmpipe from the generated application folder at the three asset scales, half way
// through its fly-in and at rest, written under the build's previews for a look.
#include "pages/main/PageMain.h"

#include "Engine.h"
#include "SkidLoop.h"
#include "core/GPUManager.h"
#include "core/GPUPanel9.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "core/GPUText.h"
#include "model/Model.h"
#include "model/dataservice/gamecenter/GameLib.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "pages/LayerBackground.h"
#include "pages/PageFactory.h"
#include "pages/Pages.h"
#include "pages/main/LayerMain.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/gpu/GLTestWindow.h"
#include "platform/raster/Png.h"
#include "support/EngineTestPlatform.h"
#include "support/ReadBackLayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Every static the asset scale sets, put back afterwards.
struct ScaleStatics {
    // These initialisers read the statics at the moment the object is made, so it has to be
    // constructed before anything changes the scale. The destructor writes the same values back,
    // also when a failed assertion leaves the test early.
    int width = Engine::WIDTH, height = Engine::HEIGHT, widthNative = Engine::WIDTH_NATIVE,
        heightNative = Engine::HEIGHT_NATIVE;
    double scale = Engine::SCALE, scaleStage = Engine::SCALE_STAGE;
    std::string root = Engine::ASSETS_ROOT;
    double s13 = GPUText::SIZE_13, s20 = GPUText::SIZE_20, s26 = GPUText::SIZE_26, s40 = GPUText::SIZE_40,
           smoothing = GPUText::SMOOTHING, outline = GPUText::OUTLINE, outlineAlpha = GPUText::OUTLINE_ALPHA;
    Margin margin = GPUPanel9::defaultMargin;
    std::vector<platform::GlowFilter> shadow = Engine::FILTERS_SHADOW;
    // A further static that depends on the asset scale needs both a field above and a line here,
    // or its value at one scale leaks into later tests of the same process.
    ~ScaleStatics() {
        Engine::WIDTH = width;
        Engine::HEIGHT = height;
        Engine::WIDTH_NATIVE = widthNative;
        Engine::HEIGHT_NATIVE = heightNative;
        Engine::SCALE = scale;
        Engine::SCALE_STAGE = scaleStage;
        Engine::ASSETS_ROOT = root;
        GPUText::SIZE_13 = s13;
        GPUText::SIZE_20 = s20;
        GPUText::SIZE_26 = s26;
        GPUText::SIZE_40 = s40;
        GPUText::SMOOTHING = smoothing;
        GPUText::OUTLINE = outline;
        GPUText::OUTLINE_ALPHA = outlineAlpha;
        GPUPanel9::defaultMargin = margin;
        Engine::FILTERS_SHADOW = shadow;
    }
};

// Steps the fake runtime until DONE holds or 60 seconds of real time have gone. The short sleep
// gives work on other threads time to finish, and the last call of DONE still counts a condition
// that came true on the final step.
bool waitFor(platform::FakeRuntime& RUNTIME, const std::function<bool()>& DONE) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!DONE() && std::chrono::steady_clock::now() < deadline) {
        RUNTIME.stepFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return DONE();
}

// Works on a copy, so the reader's image stays as it was read. Bytes 3, 7, 11 and so on are the
// alpha of the pixels; setting them to 255 makes the written picture opaque whatever alpha the
// frame buffer held.
platform::Bitmap shot(const ReadBackLayer& READER) {
    std::vector<std::uint8_t> pixels = READER.image.pixels;
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return platform::Bitmap::fromPixels(READER.image.width, READER.image.height, std::move(pixels), false);
}

// The folder is given without a slash: the test adds one to compare it with the assets root and
// uses the bare name in file names.
struct Screen {
    const char* folder;
    int width, height;
};

class PageMainGLTest : public ::testing::TestWithParam<Screen> {};

TEST_P(PageMainGLTest, TheMenuHalfWayThroughItsFlyInAndAtRest) {
    const Screen screen = GetParam();
    const std::filesystem::path previews = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
    std::filesystem::create_directories(previews);
    {
        // Declared first in this block and so destroyed last, after the window.
        ScaleStatics statics;
        GLTestWindow window(screen.width, screen.height);
        ASSERT_TRUE(window.context()) << "no GL context under the offscreen driver";
        SkidLoop::setResources(screen.width, screen.height, false, {true, true, true});
        ASSERT_EQ(Engine::ASSETS_ROOT, std::string(screen.folder) + "/");
        // The shadow and the margin are multiplied by Engine::SCALE, so they have to be set after
        // setResources.
        Engine::FILTERS_SHADOW = {
            platform::GlowFilter(0x000000, 1, 4 * Engine::SCALE, 4 * Engine::SCALE, 0.4, 3)};
        GPUPanel9::defaultMargin =
            Margin(8 * Engine::SCALE, 8 * Engine::SCALE, 8 * Engine::SCALE, 8 * Engine::SCALE);
        GPUSprite::resetPool();

        // The scale is part of the name, so the three instances share neither storage nor cache.
        const std::filesystem::path dir =
            engine_test::freshDir(std::string("skidloop-main-gl-") + screen.folder);
        platform::Folders folders;
        folders.application = SKIDLOOP_ASSETS_DIR;
        folders.storage = dir / "storage";
        folders.cache = dir / "cache";
        std::filesystem::create_directories(folders.storage);
        std::filesystem::create_directories(folders.cache);
        SkidLoop::registerFontLatin(folders.application);
        auto fake = std::make_unique<platform::FakeRuntime>();
        // Taken before the move below, which leaves the fake pointer null; the test still needs
        // the runtime to step frames.
        platform::FakeRuntime& runtime = *fake;
        {
            // The order of these locals matters: the engine holds a plain pointer to the model, so
            // it is declared later and destroyed earlier.
            platform::Platform host(std::move(fake), folders);
            Model model;
            model.slLibrary = std::make_shared<SLLib>();
            model.gameCenter = std::make_shared<GameLib>();
            Engine engine;
            engine.model = &model;
            engine.stageGPU = std::make_unique<GPUStage>(
                nullptr, window.surface.get(), Utils::Rect{0, 0, double(screen.width), double(screen.height)},
                Engine::SCALE_STAGE);
            GPUStage& stage = *engine.stageGPU;
            GPUManager manager(stage);
            std::shared_ptr<GPUAtlas> tile = LayerBackground::makeAtlas();
            manager.addAtlas(tile);
            bool tileLoaded = false;
            manager.loadAtlases([&](bool) { tileLoaded = true; });
            ASSERT_TRUE(waitFor(runtime, [&] { return tileLoaded; }));
            engine.layerBackground = std::make_shared<LayerBackground>(tile);
            stage.addLayer(engine.layerBackground);
            engine.takeFramePump();

            registerPages();
            engine.setPage(PageFactory::make("main"));
            auto* page = dynamic_cast<PageMain*>(engine.page());
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(waitFor(runtime, [&] { return page->loaded(); }));
            // The reader needs a sprite to draw, and a single fully transparent pixel adds nothing
            // to the picture.
            auto clear = std::make_shared<GPUAtlas>("clear", nullptr,
                                                    std::make_shared<platform::Bitmap>(1, 1, true, 0));
            clear->load();
            auto reader = std::make_shared<ReadBackLayer>(clear, GPUManager::PROG_DEFAULT);
            reader->isUI = true;
            reader->addChild(GPUSprite::getInstance(clear->getTexture()));
            // Added after the page has loaded and put up its own layers, so the reader stands
            // behind them in the stage's list and reads a frame that already holds the menu.
            stage.addLayer(reader);

            // The fly-in takes 48 frames from the load. Only the frames pictured are drawn: the tweens of
            // the others run on their own (the page's step then puts the background where the strip is).
            auto runTo = [&](int FRAMES) {
                // Runs FRAMES - 1 bare tween updates and then one whole frame. The count goes on
                // from call to call: 23 is about half of the 48 frames, and 40 more make 63, well
                // past the end.
                for (int i = 1; i < FRAMES; ++i)
                    host.tweens().update();
                runtime.stepFrame();
            };
            runTo(23);
            // An assertion rather than an expectation, so no picture is written from an image that
            // was not read or has the wrong size.
            ASSERT_EQ(reader->image.width, screen.width);
            EXPECT_TRUE(platform::Png::writeFile(
                (previews / ("main-menu-" + std::string(screen.folder) + "-flyin.png")).string(),
                shot(*reader)));
            runTo(40);
            EXPECT_TRUE(page->mainLayer->touchable);
            EXPECT_TRUE(platform::Png::writeFile(
                (previews / ("main-menu-" + std::string(screen.folder) + "-rest.png")).string(),
                shot(*reader)));

            // The layers leave the stage before the engine goes, and the page goes before the
            // background it moves. All of it happens inside the inner block, while the window and
            // its GL context still exist.
            stage.removeLayer(reader);
            reader->destroy();
            engine.setPage(nullptr);
            stage.removeLayer(engine.layerBackground);
            host.tweens().clear();
            GPUSprite::freeReleased();
        }
        PageFactory::reset();
        // The storage and cache folders lie in here, so they are removed after the block that
        // holds the host has ended.
        std::filesystem::remove_all(dir);
    }
    // Stands outside the block, so it runs once the scale statics have been put back.
    engine_test::resetQualityAndSettings();
}

// Each size has to lead setResources to the folder named beside it, which the test asserts. The
// folder also ends the test's name, as in scale0x.
INSTANTIATE_TEST_SUITE_P(Scales, PageMainGLTest,
                         ::testing::Values(Screen{"0x", 480, 320}, Screen{"1x", 1136, 640},
                                           Screen{"2x", 2048, 1536}),
                         [](const ::testing::TestParamInfo<Screen>& INFO) {
                             return std::string("scale") + INFO.param.folder;
                         });

} // namespace
