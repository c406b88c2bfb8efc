/*
 * Checks how a sprite group passes changes of its own values on to its members, and how a
 * nine-slice panel lays out and cuts its slices. A group records its own position and scale and
 * applies changes relative to that record, so members keep their offsets and sizes among
 * themselves. Sprites, groups and panels come from static pools that outlive a test; pool checks
 * therefore compare sizes before and after, or look for the same object coming back. destroy gives
 * up the sprites together with their group, while dispose leaves them alone.
 */
#include "core/GPUSpriteGroup.h"
#include "core/GPUPanel9.h"
#include "debug.h"
#include "model/Model.h"

#include <gtest/gtest.h>

namespace {

// Both rectangles start at the origin and have the full size, so the rectangle of a slice cut from
// this texture reads directly as a position in the frame.
std::shared_ptr<GPUTexture> tex(double W, double H) {
    return std::make_shared<GPUTexture>(nullptr, std::string("t"), Utils::Rect{0, 0, W, H},
                                        Utils::Rect{0, 0, W, H});
}

class GPUSpriteGroupTest : public testing::Test {
protected:
    void SetUp() override {
        // The output function captures the fixture, so TearDown has to reset it before the fixture
        // goes away.
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        Model::DEBUG = true;
    }
    void TearDown() override {
        // The margin and padding defaults are static; left as a test set them, they would shape
        // the panels of the next one.
        GPUPanel9::defaultMargin.setValues();
        GPUPanel9::defaultPadding = 0;
        resetDebug();
        Model::resetSettings();
    }
    // Before any move, the first sprite covers x 0 to 10 and y 0 to 20. The second covers x 30 to
    // 50, its width of 10 doubled by scaleX, and y 5 to 25.
    GPUSpriteGroup* twoSprites() {
        GPUSpriteGroup* group = GPUSpriteGroup::getInstance();
        GPUSprite* a = GPUSprite::getInstance(tex(10, 20));
        GPUSprite* b = GPUSprite::getInstance(tex(10, 20));
        a->x(0), a->y(0);
        b->x(30), b->y(5), b->scaleX(2);
        group->addSprite(a);
        group->addSprite(b);
        return group;
    }
    bool logged(const std::string& PART) const {
        for (const auto& line : log)
            if (line.find(PART) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> log;
};

TEST_F(GPUSpriteGroupTest, ChangesReachEveryMember) {
    GPUSpriteGroup* g = twoSprites();
    GPUSprite* a = g->sprites[0];
    GPUSprite* b = g->sprites[1];
    // Two moves in a row show that only the difference is passed on: the second sprite goes from
    // 30 to 40 and then to 55. Adding the full 25 the second time would give 65.
    g->x(10);
    g->x(25);
    EXPECT_EQ(a->x(), 25);
    EXPECT_EQ(b->x(), 55);
    a->dirty = b->dirty = false;
    g->x(25);
    EXPECT_FALSE(a->dirty || b->dirty) << "the same x moves nothing";
    g->y(-3);
    EXPECT_EQ(b->y(), 2);

    GPUSprite* late = GPUSprite::getInstance(tex(4, 4));
    late->x(7);
    g->addSprite(late);
    EXPECT_EQ(late->x(), 7) << "a member added later keeps its own position";
    // Taken out of the vector directly, so the group no longer knows this sprite and it needs its
    // own destroy at the end.
    g->sprites.pop_back();

    // Scale is applied as a factor on what each member has: 2 becomes 4, and going back to 1
    // restores 2, not 1.
    g->scale(2);
    EXPECT_EQ(a->scaleX(), 2);
    EXPECT_EQ(b->scaleX(), 4);
    EXPECT_EQ(b->scaleY(), 2);
    g->scale(1);
    EXPECT_EQ(a->scaleX(), 1);
    EXPECT_EQ(b->scaleX(), 2);
    EXPECT_EQ(b->x(), 55) << "scaling leaves positions";

    g->rotation(0.5);
    // The new angle replaces the old one: members end at 0.2, not at 0.7.
    g->rotation(0.2);
    EXPECT_NEAR(a->rotation(), 0.2, 1e-12);
    EXPECT_NEAR(b->rotation(), 0.2, 1e-12);

    g->alpha(0.25);
    g->visible(false);
    g->variable(6);
    for (GPUSprite* s : g->sprites) {
        EXPECT_EQ(s->alpha(), 0.25);
        EXPECT_FALSE(s->visible());
        EXPECT_EQ(s->variable(), 6);
    }
    g->setChannel(2);
    EXPECT_EQ(b->channel, 2);

    // Halves round upwards, also below zero: -10.5 becomes -10, where std::round would give -11.
    const std::pair<double, double> rounding[] = {{10.5, 11}, {-10.5, -10}, {3.4, 3}};
    for (const auto& [value, expected] : rounding) {
        g->xR(value);
        EXPECT_EQ(g->x(), expected) << value;
        EXPECT_EQ(a->x(), expected) << value;
    }
    late->destroy();
    g->destroy();
}

TEST_F(GPUSpriteGroupTest, BoundsPivotAndHitTest) {
    GPUSpriteGroup* g = twoSprites();
    g->x(100);
    g->y(50);
    // Members now span x 100..150 and y 50..75.
    EXPECT_EQ(g->bounds(), (Utils::Rect{0, 0, 50, 25}));
    EXPECT_TRUE(g->hitTest(0, 0));
    EXPECT_FALSE(g->hitTest(50, 10)) << "the right edge is outside";
    EXPECT_FALSE(g->hitTest(10, 25)) << "the bottom edge is outside";
    // Members move to the shared pivot point, 100 + 0.5 * 50 = 125 and 50 + 0.5 * 25 = 62.5, and
    // their own pivots make up for it, so the drawn area does not change.
    g->setPivot(0.5, 0.5);
    EXPECT_EQ(g->bounds(), (Utils::Rect{0, 0, 50, 25})) << "members stay where they were drawn";
    for (GPUSprite* s : g->sprites) {
        EXPECT_EQ(s->x(), 125);
        EXPECT_EQ(s->y(), 62.5);
    }
    g->destroy();

    GPUSpriteGroup* empty = GPUSpriteGroup::getInstance();
    empty->x(7);
    empty->y(-2);
    // With no members the result is an empty rectangle at the world origin, seen from the group: 0
    // - 7 and 0 + 2.
    EXPECT_EQ(empty->bounds(), (Utils::Rect{-7, 2, 0, 0}));
    empty->dispose();
}

TEST_F(GPUSpriteGroupTest, MergingAndPools) {
    GPUSpriteGroup* inner = twoSprites();
    GPUSpriteGroup* outer = GPUSpriteGroup::getInstance();
    // Merging shares the sprite pointers, so both groups now move the same sprites, each by the
    // changes in its own record: 20 from outer plus 5 from inner gives 25.
    outer->mergeGroup(inner);
    ASSERT_EQ(outer->sprites, inner->sprites);
    outer->x(20);
    EXPECT_EQ(inner->x(), 0) << "the inner group keeps its record";
    inner->x(5);
    EXPECT_EQ(inner->sprites[0]->x(), 25);
    GPUSprite* own = GPUSprite::getInstance(tex(1, 1));
    outer->addSprite(own);
    inner->x(10);
    EXPECT_EQ(own->x(), 0) << "moving the inner group moves only its members";

    outer->mergeGroup(nullptr);
    EXPECT_TRUE(logged("Error. Merging 'null' group to GPUSPriteGroup.id=" + std::to_string(outer->id)));
    EXPECT_EQ(outer->sprites.size(), 3u);

    GPUSpriteGroup* third = GPUSpriteGroup::getInstance();
    // The flag disposes the merged group once its sprites are taken over. Its list is emptied, but
    // the sprites do not go to the pool.
    third->mergeGroup(outer, true);
    EXPECT_TRUE(outer->inPool());
    EXPECT_TRUE(outer->sprites.empty());
    EXPECT_EQ(third->sprites.size(), 3u) << "the sprites live on in the receiving group";

    std::size_t spritesPooled = GPUSprite::poolSize();
    third->destroy();
    EXPECT_EQ(GPUSprite::poolSize(), spritesPooled + 3);

    inner->alpha(0.5);
    inner->params = 3;
    std::size_t pooled = GPUSpriteGroup::poolSize();
    inner->dispose();
    inner->dispose();
    EXPECT_EQ(GPUSpriteGroup::poolSize(), pooled + 1) << "a group is pooled once";
    // The pool hands out the group returned last, which is inner. The alpha and params set above
    // must not show through on reuse.
    GPUSpriteGroup* again = GPUSpriteGroup::getInstance();
    EXPECT_EQ(again, inner);
    EXPECT_FALSE(again->inPool());
    EXPECT_TRUE(again->sprites.empty());
    EXPECT_FALSE(again->params.has_value());
    EXPECT_EQ(again->x(), 0);
    EXPECT_EQ(again->alpha(), 1);
    EXPECT_EQ(again->scale(), 1);
    EXPECT_TRUE(again->visible());
    again->dispose(false);
    EXPECT_FALSE(again->inPool()) << "without pooling the object is dropped";
    GPUSpriteGroup::getInstance()->dispose();
}

TEST_F(GPUSpriteGroupTest, PanelSlicesCoverThePaddedRectangle) {
    GPUPanel9::defaultMargin.setValues(8, 8, 8, 8);
    GPUPanel9::defaultPadding = 4;
    struct Case {
        // 17 is the smallest whole size above the two margins of 8, and the fractional sizes are
        // cut down, 101.9 to 101.
        double w, h;
    } sizes[] = {{100, 50}, {37, 23}, {17, 17}, {101.9, 33.5}};
    for (const Case& c : sizes) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        GPUPanel9* panel = GPUPanel9::getInstance(tex(33, 31), c.w, c.h);
        panel->x(10);
        panel->y(20);
        ASSERT_EQ(panel->sprites.size(), 9u);
        double w = std::trunc(c.w), h = std::trunc(c.h);
        EXPECT_EQ(panel->width(), w);
        EXPECT_EQ(panel->bounds(), (Utils::Rect{-4, -4, w + 8, h + 8}));
        // Slices 0 to 3 are the corners: top left, top right, bottom left, bottom right. 4 to 7
        // are the top, left, bottom and right edges, and 8 is the centre. The index triples below
        // depend on this order.
        auto& s = panel->sprites;
        // Neighbouring slices meet without a gap, across and down.
        for (auto [l, m, r] : {std::array{0, 4, 1}, std::array{5, 8, 7}, std::array{2, 6, 3}}) {
            EXPECT_DOUBLE_EQ(s[l]->x() + s[l]->width(), s[m]->x());
            EXPECT_DOUBLE_EQ(s[m]->x() + s[m]->width(), s[r]->x());
            EXPECT_DOUBLE_EQ(s[r]->x() + s[r]->width(), 10 + w + 4);
        }
        for (auto [t, m, b] : {std::array{0, 5, 2}, std::array{4, 8, 6}, std::array{1, 7, 3}}) {
            EXPECT_DOUBLE_EQ(s[t]->y() + s[t]->height(), s[m]->y());
            EXPECT_DOUBLE_EQ(s[m]->y() + s[m]->height(), s[b]->y());
            EXPECT_DOUBLE_EQ(s[b]->y() + s[b]->height(), 20 + h + 4);
        }
        EXPECT_EQ(s[0]->x(), 6);
        EXPECT_EQ(s[0]->y(), 16);
        // Corners are cut at the margins of the frame.
        EXPECT_EQ(s[3]->texture()->rect, (Utils::Rect{25, 23, 8, 8}));
        // The centre is what the margins leave of the 33 by 31 frame: 33 - 16 = 17 and 31 - 16 =
        // 15.
        EXPECT_EQ(s[8]->texture()->rect, (Utils::Rect{8, 8, 17, 15}));
        panel->destroy();
    }
}

TEST_F(GPUSpriteGroupTest, PanelHitTestSizesAndPool) {
    GPUPanel9::defaultMargin.setValues(8, 8, 8, 8);
    GPUPanel9::defaultPadding = 4;
    GPUPanel9* panel = GPUPanel9::getInstance(tex(32, 32), 100, 50);
    panel->x(10);
    panel->y(20);
    // Unlike a plain group, a panel tests points in the coordinates its position is given in, and
    // its far edges count as inside. The padding does not count: x 9 is drawn on but missed.
    EXPECT_TRUE(panel->hitTest(10, 20));
    EXPECT_TRUE(panel->hitTest(110, 70));
    EXPECT_FALSE(panel->hitTest(9, 20));
    EXPECT_FALSE(panel->hitTest(111, 20));
    panel->hitMarginLeft = 30;
    EXPECT_TRUE(panel->hitTest(-20, 20));
    // Compares addresses: this panel refers to the shared default margin and has no copy.
    EXPECT_EQ(&panel->margin(), &GPUPanel9::defaultMargin);

    log.clear();
    // A size must exceed the two margins together, so 16 is reported and 17 is accepted.
    panel->width(16);
    EXPECT_TRUE(logged("Illegal width!"));
    log.clear();
    panel->width(17.9);
    EXPECT_FALSE(logged("Illegal width!"));
    EXPECT_EQ(panel->width(), 17);
    panel->height(10);
    EXPECT_TRUE(logged("Illegal height!"));
    EXPECT_EQ(panel->sprites[8]->height(), 10 - 16 + 8) << "laid out all the same";
    panel->height(50);

    double centreWidth = panel->sprites[8]->width();
    auto other = tex(64, 48);
    panel->setTexture(other);
    EXPECT_EQ(panel->sprites[8]->width(), centreWidth) << "drawn sizes stay on another texture";
    // The slices are cut anew from the larger frame: 64 - 8 = 56 and 48 - 8 = 40.
    EXPECT_EQ(panel->sprites[3]->texture()->rect, (Utils::Rect{56, 40, 8, 8}));

    std::size_t groups = GPUSpriteGroup::poolSize();
    GPUSprite* slice = panel->sprites[0];
    panel->dispose();
    panel->dispose();
    EXPECT_EQ(GPUPanel9::poolSize(), 1u);
    EXPECT_EQ(GPUSpriteGroup::poolSize(), groups) << "a panel goes only to its own pool";
    EXPECT_FALSE(slice->inPool()) << "dispose leaves the slices alone";
    slice->destroy();
    GPUPanel9* again = GPUPanel9::getInstance(tex(32, 32), 40, 40);
    EXPECT_EQ(again, panel);
    EXPECT_EQ(again->hitMarginLeft, 0);
    EXPECT_EQ(again->sprites.size(), 9u);
    EXPECT_EQ(again->x(), 0);
    again->destroy();
    // Empties the static pool, so later tests do not receive this panel.
    GPUPanel9::resetPool();
}

} // namespace
