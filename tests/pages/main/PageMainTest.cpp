// The main menu page over the generated application folder, the fake runtime and the recording GPU
// context: loading, the cached play word, the one page change of play, the back key, the shared background
// following the strip, and the services its buttons reach.
#include "pages/main/PageMain.h"

#include "SkidLoop.h"
#include "core/GPUPanel9.h"
#include "core/GPUSpriteTransformed.h"
#include "pages/GPUSpriteButton.h"
#include "pages/LayerBackground.h"
#include "pages/PageFactory.h"
#include "pages/Pages.h"
#include "pages/main/LayerBack.h"
#include "pages/main/LayerMain.h"
#include "pages/main/MainMenuFixture.h"
#include "translations/Translation.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

class PageMainTest : public main_menu_test::MainMenuFixture {
protected:
    // The base set-up comes first because the font is registered from its folders. Shadow and
    // margin are the plain values that the GL test multiplies by the scale.
    void SetUp() override {
        MainMenuFixture::SetUp();
        SkidLoop::registerFontLatin(folders.application);
        Engine::FILTERS_SHADOW = {platform::GlowFilter(0x000000, 1, 4, 4, 0.4, 3)};
        GPUPanel9::defaultMargin = Margin(8, 8, 8, 8);
        registerPages();
        // Defined after registerPages, so the play button leads to this bare page, and packsMade
        // tells how often the factory was asked for it.
        PageFactory::define("packs", [this](const std::any&, bool) {
            ++packsMade;
            return std::make_shared<PageBase>("packs");
        });
    }
    // The packs maker captures this fixture, so the factory must not keep it for the next test.
    // The reset waits until the base has taken down what it set up.
    void TearDown() override {
        MainMenuFixture::TearDown();
        PageFactory::reset();
    }
    // Null when there is no page or when another page, such as packs, is shown.
    PageMain* page() const { return dynamic_cast<PageMain*>(engine->page()); }
    // Opens the menu and runs frames until it has loaded; the reads finish on worker threads, so the wait is
    // on the clock.
    PageMain* open() {
        engine->setPage(PageFactory::make("main"));
        PageMain* shown = page();
        EXPECT_NE(shown, nullptr);
        // An ASSERT cannot be used in a method that returns a value, so a missing page is recorded
        // as a failure and handed on as null. Callers have to check for it before they use the
        // result.
        if (!shown) return nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Stops at the frame in which the page reports itself loaded and steps no further, so the
        // tests can count frames from there. After 60 seconds the page is returned unloaded, with
        // the failure recorded below.
        while (!shown->loaded() && std::chrono::steady_clock::now() < deadline) {
            runtime->stepFrame();
            if (!shown->loaded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(shown->loaded());
        return shown;
    }
    // Through the fly-in, the quads computed.
    PageMain* settled() {
        // The 60 frames outlast the fly-in, after which the layer takes touches. A null from open
        // is passed on.
        PageMain* shown = open();
        frames(60);
        return shown;
    }
    // The middle of a sprite's drawn shape.
    static std::pair<double, double> middle(const LayerMain& LAYER, const GPUSprite* SPRITE) {
        // The play word is drawn enlarged and turned, so its middle cannot come from half the
        // frame. With a frame 100 wide, w is 120 and w / sqrt(2) about 84.9, which puts the point
        // 84.9 right of x and 42.4 below y.
        if (SPRITE == LAYER.btnPlay) {
            const double w = SPRITE->frame().width * 1.2;
            return {SPRITE->x() + w / std::sqrt(2.0), SPRITE->y() + w / std::sqrt(2.0) / 2};
        }
        // Buttons of this type are placed by their middle; the other sprites are placed by their
        // top left corner, so half of the frame is added for them.
        if (dynamic_cast<const GPUSpriteButton*>(SPRITE)) return {SPRITE->x(), SPRITE->y()};
        return {SPRITE->x() + SPRITE->frame().width / 2, SPRITE->y() + SPRITE->frame().height / 2};
    }
    // Works only while the main menu is the current page and has its layer, as both are used
    // without a check.
    void tapOn(const GPUSprite* SPRITE) {
        const auto [x, y] = middle(*page()->mainLayer, SPRITE);
        tap(x, y);
    }

    int packsMade = 0;
};

TEST_F(PageMainTest, LoadsItsAtlasesAndFliesIn) {
    PageMain* shown = open();
    ASSERT_TRUE(shown && shown->mainLayer && shown->backLayer);
    EXPECT_EQ(shown->id, "main");
    EXPECT_FALSE(shown->constructorData.has_value());
    const auto& layers = stage->layers();
    // Asserted first, because size() - 2 on an unsigned count would wrap round if there were fewer
    // than two layers.
    ASSERT_GE(layers.size(), 2u);
    EXPECT_EQ(layers[layers.size() - 2], shown->backLayer);
    EXPECT_EQ(layers.back(), shown->mainLayer);
    for (const char* id : {"font_main", "fontDF", "back", "main"}) {
        SCOPED_TRACE(id);
        ASSERT_NE(manager->getAtlas(id), nullptr);
        EXPECT_TRUE(manager->getAtlas(id)->loaded());
    }
    EXPECT_TRUE(manager->getAtlas("font_main")->hasTexture("btnPlay"));
    EXPECT_FALSE(manager->getAtlas("font_main")->packed());
    EXPECT_TRUE(manager->getAtlas("main")->packed());
    EXPECT_NE(manager->getFont("fontDF"), nullptr);
    // Compares pointers: the button has to use the very texture the atlas holds, not an equal one.
    EXPECT_EQ(shown->mainLayer->btnPlay->texture(), manager->getAtlas("font_main")->getTexture("btnPlay"));
    bool music = false;
    for (const auto& playback : audio->playbacks())
        music = music || (playback.music && playback.path.ends_with(SoundManager::MUSIC_FILE));
    EXPECT_TRUE(music) << "the theme plays";
    // Not signed in: the sign-in button shows.
    EXPECT_TRUE(shown->mainLayer->btnGPlus->visible());
    EXPECT_FALSE(shown->mainLayer->btnController->visible());
    // Loaded does not mean ready for touches; the layer takes them once the fly-in is over, which
    // the 60 frames below cover.
    EXPECT_FALSE(shown->mainLayer->touchable);
    frames(60);
    EXPECT_TRUE(shown->mainLayer->touchable);
    EXPECT_EQ(shown->backLayer->scroll(), 0);
}

TEST_F(PageMainTest, ThePlayWordIsDrawnOnceAndReadFromTheCacheLater) {
    open();
    // Version and language are part of the file name: version 7 and language en would give
    // font_main_7_en.png.
    const std::filesystem::path png =
        folders.cache / "1x" /
        ("font_main_" + std::to_string(Translation::VERSION) + "_" + Translation::language + ".png");
    const std::filesystem::path xml = std::filesystem::path(png).replace_extension(".xml");
    ASSERT_TRUE(std::filesystem::exists(png));
    ASSERT_TRUE(std::filesystem::exists(xml));
    // Copied by value, since the page and its atlas go away before the frame is compared.
    const Utils::Rect frame = manager->getAtlas("font_main")->getTexture("btnPlay")->frame;
    const auto written = std::filesystem::last_write_time(png);
    const auto writtenXml = std::filesystem::last_write_time(xml);
    // Another visit of the menu reads the pair.
    engine->setPage(nullptr);
    // Keeps the two visits apart in time, so that a file written again would show a different
    // modification time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PageMain* again = open();
    ASSERT_TRUE(again && again->mainLayer);
    EXPECT_EQ(std::filesystem::last_write_time(png), written) << "not drawn again";
    EXPECT_EQ(std::filesystem::last_write_time(xml), writtenXml);
    ASSERT_TRUE(manager->getAtlas("font_main")->hasTexture("btnPlay"));
    EXPECT_EQ(manager->getAtlas("font_main")->getTexture("btnPlay")->frame, frame);
    EXPECT_EQ(again->mainLayer->btnPlay->texture(), manager->getAtlas("font_main")->getTexture("btnPlay"));
}

// Counts frames from the first click: 1, then 23, make 24 with the menu still there, and one more
// makes the 25th, which brings the new page. The last 30 frames give a second change the time to
// show itself.
TEST_F(PageMainTest, TwoTapsOnPlayMakeOnePageChangeAfterTheFlyOut) {
    PageMain* shown = settled();
    ASSERT_TRUE(shown);
    LayerMain& layer = *shown->mainLayer;
    tapOn(layer.btnPlay);
    tapOn(layer.btnPlay);
    frames(1);
    tapOn(layer.btnPlay);
    EXPECT_EQ(played(SoundManager::CLICK_0), 1) << "the layer stopped taking touches at the first click";
    frames(23);
    EXPECT_EQ(packsMade, 0);
    EXPECT_EQ(engine->page()->id, "main");
    frames(1);
    EXPECT_EQ(packsMade, 1) << "25 frames after the click";
    EXPECT_EQ(engine->page()->id, "packs");
    frames(30);
    EXPECT_EQ(packsMade, 1);
    EXPECT_EQ(engine->pagePreviousId(), std::optional<std::string>("main"));
}

TEST_F(PageMainTest, BackKeyQuitsWhileLoading) {
    engine->setPage(PageFactory::make("main"));
    ASSERT_NE(page(), nullptr);
    // Makes sure the key arrives during the load; no frame has been stepped since the page was
    // set.
    EXPECT_FALSE(page()->loaded());
    engine->onBackPressed(platform::KeyEvent{});
    EXPECT_TRUE(runtime->exitRequested());
}

TEST_F(PageMainTest, BackKeyQuitsOnceShown) {
    settled();
    engine->onBackPressed(platform::KeyEvent{});
    EXPECT_TRUE(runtime->exitRequested());
}

TEST_F(PageMainTest, DestroyedWhileLoadingLeavesNothingBehind) {
    engine->setPage(PageFactory::make("main"));
    // A few frames let the load get under way before the page is dropped.
    for (int i = 0; i < 5; ++i)
        runtime->stepFrame();
    engine->setPage(nullptr);
    // The wait is in real time because reads that were already started end on worker threads.
    // Their results have to arrive while frames still run, to show that they add no layer and no
    // atlas.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
        runtime->stepFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(stage->layers().empty());
    EXPECT_EQ(manager->getAtlas("main"), nullptr);
}

TEST_F(PageMainTest, TheSharedBackgroundGoesOnFromWhereItWasAndMovesWithTheStrip) {
    auto tile = std::make_shared<GPUAtlas>("backTile", nullptr, std::make_shared<platform::Bitmap>(256, 64));
    tile->load();
    engine->layerBackground = std::make_shared<LayerBackground>(tile);
    // Where the previous page left it.
    engine->layerBackground->setTarget(100);
    PageMain* shown = open();
    ASSERT_TRUE(shown && shown->backLayer);
    // The strip started both pictures' width left of its place, where the background took its origin:
    // so the background goes on from 100.
    const double start = shown->backLayer->b0->width() + shown->backLayer->b1->width();
    EXPECT_GT(start, 960);
    // If both pictures were 1000 wide together, this would be fmod(-900, 256) = -132. At scroll
    // 1000 the offset is then 868 / 256 = 3.390625, whose fraction 0.390625 is 100 / 256, just
    // where the background was left.
    const double origin = std::fmod(100 - start, 256.0);
    // Reads the scroll anew at every call. The offset is in tile widths, and fmod keeps the sign,
    // so with the numbers above it is -132 / 256 = -0.515625 at rest.
    auto expected = [&] {
        return static_cast<float>(std::fmod((origin + shown->backLayer->scroll()) / 256, 1.0));
    };
    // Checked before each frame, so the first round covers the state right after loading, and a
    // jump at any step is caught.
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(engine->layerBackground->off[0], expected());
        frames(1);
    }
    EXPECT_EQ(shown->backLayer->scroll(), 0);
    // Out again with play: one pixel per pixel.
    frames(20);
    tapOn(shown->mainLayer->btnPlay);
    // Twelve frames are fewer than the 25 a page change takes, so the strip is moving and the page
    // still exists.
    frames(12);
    EXPECT_GT(shown->backLayer->scroll(), 0);
    EXPECT_FLOAT_EQ(engine->layerBackground->off[0], expected());
}

TEST_F(PageMainTest, ButtonsReachTheServices) {
    PageMain* shown = settled();
    ASSERT_TRUE(shown);
    LayerMain& layer = *shown->mainLayer;
    tapOn(layer.btnSettings);
    // Compares the whole list, so a tap that reached the service twice would fail too.
    EXPECT_EQ(slLib->calls, std::vector<std::string>{"showSettings"});

    // A disabled service answers at once: the sign-in button stays.
    tapOn(layer.btnGPlus);
    EXPECT_EQ(gameLib->calls, std::vector<std::string>{"authenticate(true)"});
    EXPECT_TRUE(layer.btnGPlus->visible());

    // A sign-in that succeeds swaps it for the games-service button.
    gameLib->isEnabled = gameLib->isSignedIn = true;
    gameLib->signalAuthenticated.dispatch();
    EXPECT_FALSE(layer.btnGPlus->visible());
    EXPECT_TRUE(layer.btnController->visible());
    frames(12);
    // The way to btnLead and btnAch leads through this button both times, with 37 frames between
    // its tap and the next one.
    tapOn(layer.btnController);
    frames(37);
    stage->draw();
    tapOn(layer.btnLead);
    frames(34);
    tapOn(layer.btnController);
    frames(37);
    tapOn(layer.btnAch);
    // The list holds all calls since the start of the test, so the first sign-in request is still
    // at its head.
    EXPECT_EQ(gameLib->calls,
              (std::vector<std::string>{"authenticate(true)", "showLeaderboards()", "showAchievements()"}));
    // Signed out again (the service says so on its next report).
    gameLib->isSignedIn = false;
    gameLib->signalAuthenticated.dispatch();
    EXPECT_TRUE(layer.btnGPlus->visible());
}

} // namespace
