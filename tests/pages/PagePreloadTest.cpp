// The start-up test page's windows over a manual clock, its cap, and the tile grid of its layer.
#include "pages/preload/PagePreload.h"

#include "Engine.h"
#include "core/GPUAtlas.h"
#include "core/GPUSprite.h"
#include "debug.h"
#include "model/Model.h"
#include "pages/preload/LayerPreload.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Feeds the start-up page frame steps at chosen times and watches for the single rate it reports
// through its callback. The page counts steps in half-second windows and compares each new count
// with the five before it; the rate is the count doubled. window() moves the manual clock and
// steps the page together, so the step count of a window is exact. Debug lines are captured as
// well, since a window that does not settle the rate leaves one.
class PagePreloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared here because the table test calls SetUp again for each of its cases.
        reports.clear();
        log.clear();
        Model::DEBUG = true;
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        page = std::make_shared<PagePreload>([this](int RATE) {
            reports.push_back(RATE);
            // The callback runs within page->step(), so the page is destroyed in the middle of its
            // own call; the shared pointer keeps the object itself alive.
            page->destroy(); // as the engine does, inside the step
        });
    }
    void TearDown() override {
        resetDebug();
        Model::resetSettings();
    }
    // One window of COUNT steps, the last on its 500 ms mark (a new window's first step opens it).
    void window(int COUNT) {
        const double start = clock.now();
        const bool opening = !opened;
        // The first window has a step at its start, so 30 steps are 500 / 29 ms apart. Later
        // windows start on the previous one's last step and skip k = 0, which makes it 500 / 30
        // ms. The first window therefore needs a COUNT of at least 2.
        for (int k = opening ? 0 : 1; k <= COUNT - (opening ? 1 : 0); ++k) {
            clock.set(start + k * 500.0 / (opening ? COUNT - 1 : COUNT));
            page->step();
        }
        opened = true;
    }
    int logs(const std::string& TEXT) const {
        int n = 0;
        for (const auto& line : log)
            n += line.find(TEXT) != std::string::npos;
        return n;
    }

    platform::ManualClock clock;
    std::shared_ptr<PagePreload> page;
    std::vector<int> reports;
    std::vector<std::string> log;
    bool opened = false;
};

TEST_F(PagePreloadTest, EndsWhenTheFiveNewestWindowsAgreeWithinTwo) {
    struct Case {
        const char* name;
        std::vector<int> earlier; // oldest first
        int current;
        std::optional<int> report;
    };
    const std::vector<Case> cases = {
        {"within two", {32, 30, 31, 29, 30}, 30, 60},
        {"one at 27", {32, 30, 27, 29, 30}, 30, std::nullopt},
        {"only four earlier", {30, 30, 30, 30}, 30, std::nullopt},
        {"an old outlier beyond the five is not looked at", {10, 30, 30, 30, 30, 30}, 31, 62},
        {"slow and stable", {24, 24, 23, 25, 24}, 24, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new page with no window history, and opened has to be reset with it.
        TearDown();
        SetUp();
        opened = false;
        for (int count : c.earlier)
            window(count);
        // Earlier windows must not report by themselves. In the outlier case the sixth window
        // still has the 10 among its five predecessors; by the seventh it has dropped out, and 31
        // steps give 62.
        EXPECT_TRUE(reports.empty());
        window(c.current);
        if (c.report)
            EXPECT_EQ(reports, std::vector<int>{*c.report});
        else
            EXPECT_TRUE(reports.empty());
        // Each window without a result logs one line and the reporting one logs none: 5 lines in
        // the first case, 6 in the second.
        EXPECT_EQ(logs("TEST PERFORMANCE - "), static_cast<int>(c.earlier.size() + (c.report ? 0 : 1)));
    }
}

TEST_F(PagePreloadTest, AtSixtyFramesTheFirstResultComesAtTheSixthWindow) {
    // A frame every 1000/60 ms; the clock's whole milliseconds decide where a window closes.
    int frames = 0;
    // The bound of 600 frames, ten seconds at this pace, ends the loop if no report comes.
    while (reports.empty() && frames < 600) {
        clock.advance(1000.0 / 60);
        page->step();
        ++frames;
    }
    ASSERT_EQ(reports.size(), 1u);
    // One frame more or less in a window changes the doubled rate by 2.
    EXPECT_NEAR(reports[0], 60, 2);
    EXPECT_EQ(reports[0] % 2, 0);
    EXPECT_EQ(logs("TEST PERFORMANCE - "), 5);
    EXPECT_NEAR(frames * 1000.0 / 60, 3000, 100);
}

TEST_F(PagePreloadTest, GivesUpAfterTenSecondsWithoutAStableRate) {
    // Windows that never settle: 20 and 40 steps in turn.
    for (int i = 0; i < 40 && reports.empty(); ++i)
        window(i % 2 ? 40 : 20);
    ASSERT_EQ(reports, std::vector<int>{PagePreload::NO_RATE});
    // Twenty windows of 500 ms; counts 20 apart never come within the limit of two.
    EXPECT_NEAR(clock.now(), 10000, 1);
    EXPECT_EQ(logs("TEST PERFORMANCE - no stable rate within 10 s"), 1);
    // Nothing more once it reported.
    window(30);
    EXPECT_EQ(reports.size(), 1u);
}

TEST(LayerPreloadTest, TilesCoverTheStageAtTwoFifths) {
    GPUSprite::resetPool();
    const int width = Engine::WIDTH, height = Engine::HEIGHT;
    struct Case {
        // Columns and rows are rounded up: 1136 / 102.4 = 11.09 gives 12. The 1024 x 768 stage
        // divides evenly, 10 by 15, and must not gain an extra tile through rounding.
        int width, height, tileW, tileH, columns, rows;
    };
    // 256 x 128 at 0.4: 102.4 x 51.2.
    for (const Case& c : {Case{1024, 768, 256, 128, 10, 15}, Case{1136, 640, 256, 128, 12, 13},
                          Case{480, 320, 128, 64, 10, 13}}) {
        Engine::WIDTH = c.width;
        Engine::HEIGHT = c.height;
        auto atlas = std::make_shared<GPUAtlas>("backTile", nullptr,
                                                std::make_shared<platform::Bitmap>(c.tileW, c.tileH));
        atlas->load();
        LayerPreload layer(atlas);
        EXPECT_EQ(layer.columns(), c.columns);
        EXPECT_EQ(layer.rows(), c.rows);
        ASSERT_EQ(layer.numChildren, c.columns * c.rows);
        EXPECT_TRUE(layer.isUI);
        EXPECT_FALSE(layer.touchable);
        const GPUSprite* last = layer.children().back();
        EXPECT_DOUBLE_EQ(last->x(), (c.columns - 1) * c.tileW * 0.4);
        EXPECT_DOUBLE_EQ(last->y(), (c.rows - 1) * c.tileH * 0.4);
        EXPECT_DOUBLE_EQ(last->scale(), 0.4);
        // With the pivot at the corner, x and y are the tile's top left. For 12 columns the last
        // starts at 1126.4 and ends at 1228.8, past the edge at 1136.
        EXPECT_EQ(last->pivotX(), 0);
        EXPECT_GE(last->right(), c.width);
        EXPECT_GE(last->bottom(), c.height);
        layer.destroy();
    }
    Engine::WIDTH = width;
    Engine::HEIGHT = height;
}

} // namespace
