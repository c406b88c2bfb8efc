// A hundred losses of the GPU context at random moments on the race and menu pages: each time the game
// rebuilds the page it was on, with the same data, and nothing is left behind (LeakSanitizer at exit).
#include "logic/Simulation.h"
#include "pages/game/PageGame.h"
#include "pages/tracks/PageTracks.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class ContextLossTest : public SessionFixture {
protected:
    // LOSSES losses over the pages PICK chooses, each at a random frame of the page's load or life.
    void loseRepeatedly(int LOSSES, unsigned SEED, const std::function<void(std::mt19937&)>& PICK) {
        std::mt19937 random(SEED);
        for (int loss = 0; loss < LOSSES; ++loss) {
            PICK(random);
            // A failed wait inside PICK ends only PICK.
            if (HasFatalFailure()) return;
            PageBase* before = engine->page();
            ASSERT_NE(before, nullptr);
            const std::string id = before->id;
            const std::any data = before->constructorData;
            // Up to a second and a half: inside the load, the entry tweens or the running page.
            runtime->runFrames(std::uniform_int_distribution<int>(0, 90)(random));
            // The page may have moved on by itself meanwhile (the race start opens nothing, the menus
            // wait for a tap): whatever is showing now is what must come back. Held weakly and told by its
            // serial, since a rebuilt page may get the freed page's address.
            const std::weak_ptr<PageBase> showing = engine->pageHandle();
            const std::uint64_t showingSerial = engine->pageSerial();
            std::string shownId = id;
            std::any shownData = data;
            if (const auto page = showing.lock()) {
                shownId = page->id;
                shownData = page->constructorData;
            }
            surface->loseContext();
            SCOPED_TRACE("loss " + std::to_string(loss) + " on " + shownId);
            ASSERT_TRUE(pumpUntil([&] {
                PageBase* page = engine->page();
                return page && page->serial != showingSerial && page->recreated && page->_inited;
            }));
            EXPECT_TRUE(showing.expired()) << "the lost page is still held";
            PageBase* back = engine->page();
            EXPECT_EQ(back->id, shownId);
            if (auto* track = std::any_cast<TrackData*>(&shownData)) {
                ASSERT_NE(std::any_cast<TrackData*>(&back->constructorData), nullptr);
                EXPECT_EQ(*std::any_cast<TrackData*>(&back->constructorData), *track);
            }
            if (auto* pack = std::any_cast<int>(&shownData)) {
                ASSERT_NE(std::any_cast<int>(&back->constructorData), nullptr);
                EXPECT_EQ(*std::any_cast<int>(&back->constructorData), *pack);
            }
            // Rebuilt without the entry from the left, and a race from its start overlay.
            if (auto* grid = dynamic_cast<PageTracks*>(back)) {
                EXPECT_FALSE(grid->animateInLeft());
            }
            if (auto* race = dynamic_cast<PageGame*>(back)) {
                EXPECT_EQ(race->phase(), PageGame::PHASE_INTRO);
                ASSERT_NE(race->sim, nullptr);
                EXPECT_FALSE(race->sim->running);
            }
        }
    }
    // Opens page ID without waiting for its load, so that some losses fall inside it.
    void start(const std::string& ID, const std::any& DATA = {}, bool FLAG = false) {
        engine->setPage(PageFactory::make(ID, DATA, FLAG));
    }
    // Half the time waits for the page's load, so that the loss falls in its life rather than its load
    // (frames pass no wall time, and files load on worker threads).
    void loadedHalf(std::mt19937& R) {
        if (R() % 2) {
            ASSERT_TRUE(pumpUntil([&] { return engine->page() && engine->page()->_inited; }));
        }
    }
};

// Ten runs of ten, side by side under the sanitisers; loss N falls on page N % 4 of the race, the main
// menu, the pack list and the track grid.
class ContextLossShard : public ContextLossTest, public testing::WithParamInterface<int> {};

TEST_P(ContextLossShard, EveryPageComesBackAsItWas) {
    const auto all = tracks();
    const auto& packs = engine->model->packs;
    int loss = GetParam() * 10;
    loseRepeatedly(10, 38000 + GetParam(), [&](std::mt19937& R) {
        switch (loss++ % 4) {
        case 0: {
            engine->setQuality(std::uniform_int_distribution<int>(0, 4)(R));
            // Some as the first-run race, which starts without the start overlay.
            start(PageGame::ID, all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(R)],
                  R() % 2);
            // Half the race losses during a running race.
            if (R() % 2) {
                ASSERT_TRUE(pumpUntil([&] { return engine->page() && engine->page()->_inited; }));
                auto* page = dynamic_cast<PageGame*>(engine->page());
                ASSERT_NE(page, nullptr);
                page->chooseTarget(1);
                page->onTouch("mouseDown", 500, 400, 0);
            }
            break;
        }
        case 1:
            start("main");
            loadedHalf(R);
            break;
        case 2:
            start("packs");
            loadedHalf(R);
            break;
        default:
            // Some entering from the left, as the desktop's first page does.
            start("tracks", packs[std::uniform_int_distribution<std::size_t>(0, packs.size() - 1)(R)]->id,
                  R() % 2);
            loadedHalf(R);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Hundred, ContextLossShard, testing::Range(0, 10));

} // namespace
