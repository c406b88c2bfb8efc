/*
 * Checks the rectangle packer in two ways: small bins with exact expected positions and free
 * lists, and large random fills tested only for what must hold in any packing. insert chooses a
 * place itself, while setNode records one already chosen; both cut the used area out of the free
 * list. The fixture captures debug output because a failed insertion is also reported there.
 */
#include "utils/MaxRects.h"

#include "debug.h"
#include "model/Model.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Free = std::vector<MaxRects::FreeRect>;

struct Placement {
    int width, height;
    int x, y; // -1: no place
};

struct PackCase {
    const char* what;
    int binWidth, binHeight;
    std::vector<Placement> inserts;
    // Compared element by element, so the order of the free rectangles counts as well as their
    // values.
    Free freeAfter;
};

class MaxRectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Model::DEBUG = true;
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
    }
    void TearDown() override {
        resetDebug();
        Model::resetSettings();
    }
    std::vector<std::string> log;
};

} // namespace

TEST_F(MaxRectsTest, BestAreaFitPlacesAndKeepsTheFreeListInOrder) {
    // In the split case, 30x20 leaves {0, 20, 100, 30} and {30, 0, 70, 50}. The 60x40 picture fits
    // only the second, at (30, 0), but cuts both. The pieces {90, 20, 10, 30} and {30, 40, 70, 10}
    // lie inside larger ones and are pruned, which leaves the three listed.
    const std::vector<PackCase> cases = {
        {"four quarters, then nothing fits",
         64,
         64,
         {{32, 32, 0, 0}, {32, 32, 0, 32}, {32, 32, 32, 0}, {32, 32, 32, 32}, {1, 1, -1, -1}},
         {}},
        {"whole bin", 64, 64, {{64, 64, 0, 0}}, {}},
        {"too wide", 64, 64, {{65, 10, -1, -1}}, {{0, 0, 64, 64}}},
        {"split and prune order",
         100,
         50,
         {{30, 20, 0, 0}, {60, 40, 30, 0}},
         {{0, 40, 100, 10}, {0, 20, 30, 30}, {90, 0, 10, 50}}},
        // Both leftovers of the first node score alike: the earlier one, below it, wins.
        {"tie between below and right", 20, 20, {{10, 10, 0, 0}, {10, 10, 0, 10}}, {{10, 0, 10, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        MaxRects bin(c.binWidth, c.binHeight);
        EXPECT_FALSE(bin.hasFailedNodes());
        bool anyFail = false;
        for (const auto& p : c.inserts) {
            auto node = bin.insert(std::make_shared<MaxRectsNode>("n", p.width, p.height));
            if (p.x < 0) {
                anyFail = true;
                EXPECT_EQ(node, nullptr);
                continue;
            }
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->x, p.x);
            EXPECT_EQ(node->y, p.y);
        }
        EXPECT_EQ(bin.freeRects(), c.freeAfter);
        EXPECT_EQ(bin.hasFailedNodes(), anyFail);
        EXPECT_EQ(!log.empty() && log.back().find("*** NO NODE INSERTION ***") != std::string::npos, anyFail);
        // nodesFail may be unset while nothing has failed, hence the test before reading its size.
        EXPECT_EQ(bin.nodesFail ? bin.nodesFail->size() : 0u, anyFail ? 1u : 0u);
    }
}

TEST_F(MaxRectsTest, SetNodeEntersPlacedPicturesAndInsertAvoidsThem) {
    // The atlas's way: an existing picture at (1, 1) with its spacing, then a new one.
    MaxRects bin(64, 64);
    bin.setNode(std::make_shared<MaxRectsNode>("a", 20, 20), 1, 1);
    // The picture covers 1 to 21 on both axes, leaving strips of 1 and 64 - 21 = 43. The strips
    // run the full length of the bin and overlap at the corners. Both 43-wide strips hold 22x22
    // with equal area, so the earlier one wins, at (0, 21).
    EXPECT_EQ(bin.freeRects(), (Free{{0, 0, 64, 1}, {0, 21, 64, 43}, {0, 0, 1, 64}, {21, 0, 43, 64}}));
    auto b = bin.insert(std::make_shared<MaxRectsNode>("b", 22, 22));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, 0);
    EXPECT_EQ(b->y, 21);
    ASSERT_EQ(bin.nodes.size(), 2u);
    EXPECT_EQ(bin.nodes[0]->name, "a");
    EXPECT_EQ(bin.nodes[1]->name, "b");
    bin.destroy();
    EXPECT_TRUE(bin.nodes.empty());
    EXPECT_TRUE(bin.freeRects().empty());
}

TEST_F(MaxRectsTest, RandomRectanglesNeverOverlapAndStayInside) {
    Model::DEBUG = false;
    for (unsigned seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> side(1, 60);
        MaxRects bin(512, 512);
        // Sides average 30.5, so 300 pictures cover about 279,000 on average, more than the bin's
        // 262,144. Null results from insert are therefore acceptable and ignored.
        for (int i = 0; i < 300; ++i)
            bin.insert(std::make_shared<MaxRectsNode>(std::to_string(i), side(random), side(random)));
        const auto& nodes = bin.nodes;
        ASSERT_FALSE(nodes.empty());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const auto& a = *nodes[i];
            ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= 512 && a.y + a.height <= 512) << a.name;
            for (std::size_t j = i + 1; j < nodes.size(); ++j) {
                const auto& b = *nodes[j];
                // Edges are half-open: a picture ending at x = 10 and another starting at 10 touch
                // without overlapping.
                bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                             b.y + b.height <= a.y;
                ASSERT_TRUE(apart) << a.name << " overlaps " << b.name;
            }
            // Free space reaching over a placed picture would let a later insert cover it.
            for (const auto& f : bin.freeRects())
                ASSERT_TRUE(a.x >= f.right() || a.x + a.width <= f.x || a.y >= f.bottom() ||
                            a.y + a.height <= f.y)
                    << "free space over " << a.name;
        }
        for (const auto& f : bin.freeRects())
            ASSERT_TRUE(f.x >= 0 && f.y >= 0 && f.right() <= 512 && f.bottom() <= 512);
    }
}
