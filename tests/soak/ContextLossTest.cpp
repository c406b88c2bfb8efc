// A hundred losses of the GPU context at random moments on the race and menu pages: each time the game
// rebuilds the page it was on, with the same data, and nothing is left behind (LeakSanitizer at exit).
#include "pages/game/PageGame.h"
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
            PageBase* before = engine->page();
            ASSERT_NE(before, nullptr);
            const std::string id = before->id;
            const std::any data = before->constructorData;
            // Up to a second and a half: inside the load, the entry tweens or the running page.
            runtime->runFrames(std::uniform_int_distribution<int>(0, 90)(random));
            // The page may have moved on by itself meanwhile (the race start opens nothing, the menus
            // wait for a tap): whatever is showing now is what must come back.
            PageBase* showing = engine->page();
            const std::string shownId = showing ? showing->id : id;
            const std::any shownData = showing ? showing->constructorData : data;
            surface->loseContext();
            SCOPED_TRACE("loss " + std::to_string(loss) + " on " + shownId);
            ASSERT_TRUE(pumpUntil([&] {
                PageBase* page = engine->page();
                return page && page != showing && page->recreated && page->_inited;
            }));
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
        }
    }
    // Opens page ID without waiting for its load, so that some losses fall inside it.
    void start(const std::string& ID, const std::any& DATA = {}) {
        engine->setPage(PageFactory::make(ID, DATA));
    }
};

// Four runs of 25, so that each stays short under the sanitisers and they run side by side.
TEST_F(ContextLossTest, RacePagesComeBackOnTheirTrack) {
    const auto all = tracks();
    loseRepeatedly(25, 38001, [&](std::mt19937& R) {
        engine->setQuality(std::uniform_int_distribution<int>(0, 4)(R));
        TrackData* track = all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(R)];
        start(PageGame::ID, track);
        // Half the losses during a running race.
        if (R() % 2) {
            ASSERT_TRUE(pumpUntil([&] { return engine->page() && engine->page()->_inited; }));
            auto* page = dynamic_cast<PageGame*>(engine->page());
            ASSERT_NE(page, nullptr);
            page->chooseTarget(1);
            page->onTouch("mouseDown", 500, 400, 0);
        }
    });
}

TEST_F(ContextLossTest, MainMenuComesBack) {
    loseRepeatedly(25, 38002, [&](std::mt19937&) { start("main"); });
}

TEST_F(ContextLossTest, PackListComesBack) {
    loseRepeatedly(25, 38003, [&](std::mt19937&) { start("packs"); });
}

TEST_F(ContextLossTest, TrackGridComesBackOnItsPack) {
    loseRepeatedly(25, 38004, [&](std::mt19937& R) {
        const auto& packs = engine->model->packs;
        start("tracks", packs[std::uniform_int_distribution<std::size_t>(0, packs.size() - 1)(R)]->id);
    });
}

} // namespace
