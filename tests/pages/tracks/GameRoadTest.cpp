// The real game from its desktop start, driven only by the mouse: the grid of pack 0, back to the pack list,
// into a pack's grid, into a race and back to the grid.
#include "SkidLoop.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "debug.h"
#include "model/PackData.h"
#include "model/TrackData.h"
#include "pages/GPUSpriteButton.h"
#include "pages/PageFactory.h"
#include "pages/game/LayerGameStart.h"
#include "pages/game/PageGame.h"
#include "pages/packs/LayerPacks.h"
#include "pages/packs/LayerPacksUI.h"
#include "pages/packs/PagePacks.h"
#include "pages/tracks/LayerTracks.h"
#include "pages/tracks/LayerTracksUI.h"
#include "pages/tracks/PageTracks.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/gpu/FakeGPUSurface.h"
#include "support/EngineTestPlatform.h"
#include "translations/Translation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

class GameRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = engine_test::freshDir("skidloop-road-");
        auto fake = std::make_unique<platform::FakeRuntime>();
        runtime = fake.get();
        host = std::make_unique<platform::Platform>(std::move(fake), engine_test::generatedFolders(dir));
        platform::FakeGPUSurface::install(*host);
    }
    void TearDown() override {
        game.reset();
        host.reset();
        PageFactory::reset();
        GPUSprite::freeReleased();
        engine_test::resetQualityAndSettings();
        Translation::reset();
        Engine::PLATFORM = "ios";
        std::filesystem::remove_all(dir);
    }
    bool until(const std::function<bool()>& PREDICATE) {
        return engine_test::stepUntil(*runtime, PREDICATE, 90);
    }
    template <typename Page> Page* shown() const {
        return game && game->engine ? dynamic_cast<Page*>(game->engine->page()) : nullptr;
    }
    // A click: press and release a frame apart.
    void click(double X, double Y) {
        runtime->mouseDown(X, Y);
        runtime->stepFrame();
        runtime->mouseUp(X, Y);
        runtime->stepFrame();
    }
    void click(const GPUSprite* SPRITE) { click(SPRITE->x(), SPRITE->y()); }
    // The grid shown, loaded and taking touches.
    PageTracks* gridReady() const {
        PageTracks* page = shown<PageTracks>();
        return page && page->_inited && page->layerTracks->touchable && page->layerTracksUI->touchable
                   ? page
                   : nullptr;
    }

    engine_test::DisplayReset display;
    std::filesystem::path dir;
    platform::FakeRuntime* runtime = nullptr;
    std::unique_ptr<platform::Platform> host;
    std::unique_ptr<SkidLoop> game;
};

TEST_F(GameRoadTest, FromTheDesktopStartThroughThePackListIntoARaceAndBackToTheGrid) {
    game = std::make_unique<SkidLoop>(*host, "win", SkidLoop::ConfigClass);
    runtime->resize(1136, 640);
    ASSERT_TRUE(until([this] { return gridReady() != nullptr; }));
    PageTracks* grid = gridReady();
    EXPECT_EQ(grid->packId(), 0);
    EXPECT_TRUE(grid->animateInLeft());

    // The grid's back button: the pack list, which draws from the same atlases without loading them again.
    // Held weakly: a reloaded atlas could take the freed one's address, but never its control block.
    const std::weak_ptr<GPUAtlas> selector = GPUManager::instance->getAtlas("selector");
    const std::weak_ptr<GPUAtlas> font = GPUManager::instance->getAtlas("fontDF");
    auto same = [](const std::weak_ptr<GPUAtlas>& HELD, const std::string& ID) {
        return !HELD.expired() && HELD.lock() == GPUManager::instance->getAtlas(ID);
    };
    click(grid->layerTracksUI->buttonBack());
    ASSERT_TRUE(until([this] {
        PagePacks* packs = shown<PagePacks>();
        return packs && packs->_inited && packs->layerPacks->touchable;
    }));
    EXPECT_TRUE(same(selector, "selector"));
    EXPECT_TRUE(same(font, "fontDF"));

    // Pack 0's picture on the list: its grid, from the right.
    PagePacks* packs = shown<PagePacks>();
    const LayerPacks& list = *packs->layerPacks;
    const LayerPacks::Item* first = nullptr;
    for (const LayerPacks::Item& item : list.items())
        if (item.pack->id == 0) first = &item;
    ASSERT_NE(first, nullptr);
    const GPUSprite* picture = first->image;
    click(picture->left() + picture->width() / 2 - list.scroll + Engine::WIDTH / 2.0,
          picture->top() + picture->height() / 2);
    ASSERT_TRUE(until([this] { return gridReady() != nullptr; }));
    grid = gridReady();
    EXPECT_EQ(grid->packId(), 0);
    EXPECT_FALSE(grid->animateInLeft());
    EXPECT_TRUE(same(selector, "selector"));

    // The first track's thumbnail: its race.
    const GPUSprite* thumbnail = grid->layerTracks->tiles()[0].thumbnail;
    click(thumbnail->x() + thumbnail->width() / 2, thumbnail->y() + thumbnail->height() / 2);
    ASSERT_TRUE(until([this] {
        PageGame* race = shown<PageGame>();
        return race && race->_inited && race->layerGameStart && race->layerGameStart->touchable;
    }));
    TrackData* raced = std::any_cast<TrackData*>(shown<PageGame>()->constructorData);
    EXPECT_EQ(raced->id, 0);
    EXPECT_EQ(game->engine->model->lastTrackPlayed, raced);

    // The start overlay's menu button, before the race starts: back at the grid, entering from the right
    // with the marker on the track raced.
    click(shown<PageGame>()->layerGameStart->btnMenu);
    ASSERT_TRUE(until([this] { return gridReady() != nullptr; }));
    grid = gridReady();
    EXPECT_EQ(grid->packId(), 0);
    EXPECT_FALSE(grid->animateInLeft());
    EXPECT_NE(grid->layerTracks->tiles()[0].play, nullptr);
}

} // namespace
