// Sprites on their own: the pool, the dirty rules of the properties, the transform, the touch box and the
// touch phases with a manual clock.
#include "core/GPUSpriteTransformed.h"
#include "support/StageFixture.h"

#include <cmath>
#include <functional>

namespace {

using GPUSpriteTest = StageFixture;

// Corner i is the pair x[i], y[i]. The transform table writes its expected values as a Quad too,
// so both must keep the corner order stated for corners() below, or the comparison pairs the wrong
// points.
struct Quad {
    double x[4], y[4];
};
// The four corners as a layer computes them: left-bottom, left-top, right-top, right-bottom.
Quad corners(GPUSprite& SPRITE) {
    Matrix m;
    SPRITE.getTransformMatrix(m);
    // The size is that of the stored picture, not of the frame around it: for trim that is 10 x 6,
    // not 16 x 12. The offset of the picture in its frame therefore has to come from the matrix.
    const double w = SPRITE.texture()->rect.width, h = SPRITE.texture()->rect.height;
    // Texture space has y growing downwards, so the bottom corners take cy = h and the top ones 0.
    const double cx[4] = {0, 0, w, w}, cy[4] = {h, 0, 0, h};
    Quad q{};
    for (int i = 0; i < 4; ++i) {
        q.x[i] = m.transformX(cx[i], cy[i]);
        q.y[i] = m.transformY(cx[i], cy[i]);
    }
    return q;
}

// Two sprites are needed to show the order: a is destroyed before b, so the pool must give b first
// and a second. Everything after that checks a, the sprite whose properties were all disturbed.
TEST_F(GPUSpriteTest, PoolHandsBackTheLastDestroyedInTheStateOfANewOne) {
    GPUSprite* a = GPUSprite::getInstance(box);
    GPUSprite* b = GPUSprite::getInstance(box);
    EXPECT_NE(a->pid, b->pid);
    // From here to the listener each property gets a value other than its default. A field that
    // destroy or getInstance forgot to reset would otherwise pass the checks below by chance.
    a->x(5), a->y(6), a->pivot(0.5), a->scale(2), a->flipX(true), a->rotation(1), a->alpha(0.3);
    a->variable(4), a->visible(false);
    a->touchable = true, a->stopPropagation = false, a->touchBeginTime = 7, a->tileable = true;
    a->hitMarginLeft = a->hitMarginTop = a->hitMarginRight = a->hitMarginBottom = 3;
    a->channel = 2, a->id = 9, a->dirty = false, a->dirtyUV = true;
    a->params = std::string("page data");
    int clicks = 0;
    // The listener writes to a local of this test through a reference, so a count above 0 at the
    // end would mean it outlived destroy.
    a->signalTouchClick().add([&] { ++clicks; });
    // The pid is the one value that has to survive the pool: it names the object, not one use of
    // it.
    const int pid = a->pid;

    a->destroy();
    a->destroy(); // twice: still pooled once
    b->destroy();
    EXPECT_EQ(GPUSprite::poolSize(), 2u);
    EXPECT_EQ(GPUSprite::getInstance(box), b); // last in, first out
    // This asks for trim although a was made with box, so the texture check below fails if the old
    // texture stays on the sprite.
    GPUSprite* again = GPUSprite::getInstance(trim);
    ASSERT_EQ(again, a);
    EXPECT_EQ(GPUSprite::poolSize(), 0u);
    EXPECT_EQ(again->pid, pid);
    EXPECT_EQ(again->texture(), trim);
    EXPECT_FALSE(again->params.has_value());
    EXPECT_FALSE(again->hasTouchSignals());
    EXPECT_EQ(again->x(), 0);
    EXPECT_EQ(again->y(), 0);
    EXPECT_EQ(again->pivotX(), 0);
    EXPECT_EQ(again->pivotY(), 0);
    EXPECT_EQ(again->scaleX(), 1);
    EXPECT_EQ(again->scaleY(), 1);
    EXPECT_FALSE(again->flipX());
    EXPECT_EQ(again->rotation(), 0);
    EXPECT_EQ(again->alpha(), 1);
    EXPECT_EQ(again->variable(), 0);
    EXPECT_TRUE(again->visible());
    EXPECT_TRUE(again->dirty);
    EXPECT_FALSE(again->dirtyUV || again->tileable || again->touchable);
    EXPECT_TRUE(again->stopPropagation);
    EXPECT_EQ(again->touchBeginTime, -1);
    // Each margin was set to 3, so one that was not reset would leave at least 3 in the sum.
    EXPECT_EQ(again->hitMarginLeft + again->hitMarginTop + again->hitMarginRight + again->hitMarginBottom, 0);
    EXPECT_EQ(again->channel, 0);
    EXPECT_EQ(again->id, 0u);
    EXPECT_EQ(again->layer, nullptr);
    // The old listener went with destroy.
    again->touchable = true;
    // A press followed by a release raises a click, as the touch phase test shows, so this pair
    // would reach the old listener if it were still attached.
    again->onTouch("mouseDown", 0, 0, 0);
    again->onTouch("mouseUp", 0, 0, 0);
    EXPECT_EQ(clicks, 0);

    // The log is emptied first so that the message can only come from the call with a null
    // texture.
    log.clear();
    GPUSprite::getInstance(nullptr);
    EXPECT_TRUE(logged("TEXTURE IS NULL"));
}

// Each row runs one write on a fresh sprite and compares the dirty flag. Two kinds of setter must
// stay apart: those that compare with the current value first, and left, bottom and setSize, which
// mark the sprite even when the result is the same. xR compares after rounding: 9.5 becomes 10,
// the value already there, so nothing is marked.
TEST_F(GPUSpriteTest, PropertiesMarkDirtyOnlyOnARealChange) {
    struct Case {
        const char* name;
        std::function<void(GPUSprite&)> write;
        bool dirty;
    };
    // The sprite starts at x 10, y 20, pivot 0.5, 40 x 20 frame.
    const std::vector<Case> cases = {
        {"x same", [](GPUSprite& S) { S.x(10); }, false},
        {"x other", [](GPUSprite& S) { S.x(11); }, true},
        {"xR rounding to the same", [](GPUSprite& S) { S.xR(9.5); }, false},
        {"pivot same", [](GPUSprite& S) { S.pivot(0.5); }, false},
        {"pivot one differs", [](GPUSprite& S) { S.pivotY(0.5), S.pivotX(0.5), S.pivot(0.6); }, true},
        {"scale same", [](GPUSprite& S) { S.scale(1); }, false},
        {"width same", [](GPUSprite& S) { S.width(40); }, false},
        {"height other", [](GPUSprite& S) { S.height(40); }, true},
        {"alpha same", [](GPUSprite& S) { S.alpha(1); }, false},
        {"visible same", [](GPUSprite& S) { S.visible(true); }, false},
        {"flipX", [](GPUSprite& S) { S.flipX(true); }, true},
        {"left always", [](GPUSprite& S) { S.left(S.left()); }, true},
        {"bottom always", [](GPUSprite& S) { S.bottom(S.bottom()); }, true},
        {"texture same", [this](GPUSprite& S) { S.setTexture(box); }, false},
        {"setSize always", [](GPUSprite& S) { S.setSize(10, 20, 40, 20, 0.5, 0.5); }, true},
    };
    for (const Case& c : cases) {
        GPUSprite* s = sprite(10, 20);
        s->pivot(0.5);
        // Creating the sprite and setting its pivot mark it dirty, so the flag is cleared just
        // before the write; otherwise every row expecting false would fail.
        s->dirty = false;
        c.write(*s);
        EXPECT_EQ(s->dirty, c.dirty) << c.name;
        // No row changes to another texture, so the separate flag for texture coordinates has to
        // stay down even where dirty goes up.
        EXPECT_FALSE(s->dirtyUV) << c.name;
        s->destroy();
    }
    GPUSprite* s = sprite();
    s->dirty = false;
    s->setTexture(trim);
    // A different texture changes both the geometry and the texture coordinates, so both flags are
    // needed.
    EXPECT_TRUE(s->dirty && s->dirtyUV);
    // Halves round towards positive infinity: -2.5 gives -2 and 10.5 gives 11. std::round would
    // give -3 for the first, so the two are not interchangeable here.
    s->xR(-2.5);
    EXPECT_EQ(s->x(), -2);
    s->xR(10.5);
    EXPECT_EQ(s->x(), 11);
    // Back to the 40 x 20 frame, because the edge arithmetic below depends on it: with pivot 0.5
    // the edges lie 20 to either side of x and 10 above and below y.
    s->setTexture(box);
    s->pivot(0.5);
    s->left(3.2); // x = 3.2 + 20, rounded
    EXPECT_EQ(s->x(), 23);
    EXPECT_EQ(s->right(), 43);
    s->top(0);
    EXPECT_EQ(s->y(), 10);
    // All four values are rounded before use: the position becomes (2, 3), the width 80 and the
    // height 10, which gives scales 80 / 40 = 2 and 10 / 20 = 0.5. The pivot arguments are left
    // out, and that puts the pivot back to 0 instead of keeping 0.5.
    s->setSize(1.5, 2.5, 80.4, 9.5);
    EXPECT_EQ(s->x(), 2);
    EXPECT_EQ(s->y(), 3);
    EXPECT_EQ(s->scaleX(), 2);
    EXPECT_EQ(s->scaleY(), 0.5);
    EXPECT_EQ(s->pivotX(), 0);
}

// The order of steps shows in the numbers. Plain, the left edge is 100 + 2 = 102. With scale 2 the
// offset grows as well: 100 + 2 * 2 = 104. Mirrored, it goes to the other side of the pivot: 100 -
// 2 = 98. The quarter turn sends a local point (x, y) to (-y, x), so the left-bottom corner (2, 9)
// lands at (100 - 9, 50 + 2) = (91, 52).
TEST_F(GPUSpriteTest, TransformPlacesTheTrimmedPictureInItsFrameThenScalesMirrorsAndTurns) {
    // trim: frame 16 x 12 with the 10 x 6 picture at offset (2, 3).
    struct Case {
        const char* name;
        std::function<void(GPUSprite&)> set;
        Quad expected;
    };
    const std::vector<Case> cases = {
        {"plain at (100, 50)", [](GPUSprite&) {}, {{102, 102, 112, 112}, {59, 53, 53, 59}}},
        {"pivot centre", [](GPUSprite& S) { S.pivot(0.5); }, {{94, 94, 104, 104}, {53, 47, 47, 53}}},
        {"scale 2", [](GPUSprite& S) { S.scale(2); }, {{104, 104, 124, 124}, {68, 56, 56, 68}}},
        {"mirrored about the pivot",
         [](GPUSprite& S) { S.flipX(true); },
         {{98, 98, 88, 88}, {59, 53, 53, 59}}},
        {"quarter turn clockwise",
         [](GPUSprite& S) { S.rotation(M_PI / 2); },
         {{91, 97, 97, 91}, {52, 52, 62, 62}}},
    };
    for (const Case& c : cases) {
        GPUSprite* s = sprite(100, 50, trim);
        c.set(*s);
        const Quad q = corners(*s);
        for (int i = 0; i < 4; ++i) {
            // A tolerance is needed because the cosine of M_PI / 2 is not exactly 0 in floating
            // point.
            EXPECT_NEAR(q.x[i], c.expected.x[i], 1e-9) << c.name << " corner " << i;
            EXPECT_NEAR(q.y[i], c.expected.y[i], 1e-9) << c.name << " corner " << i;
        }
        s->destroy();
    }
}

// The sprite stands at (100, 100) with pivot 0.5 and a 40 x 20 frame, so its box is 80 to 120 by
// 90 to 110, edges included. Scale -1 swaps left and right and leaves nothing inside. Scale 0
// would leave the single point (100, 100), yet that must miss too. Margins are not scaled: at
// scale 0 a margin of 3 still gives 97 to 103, which holds x = 98.
TEST_F(GPUSpriteTest, TouchBoxFollowsFrameScalePivotAndMarginsNotTurnOrMirror) {
    struct Case {
        const char* name;
        std::function<void(GPUSprite&)> set;
        double x, y;
        bool inside;
    };
    const auto none = [](GPUSprite&) {};
    const std::vector<Case> cases = {
        {"left edge", none, 80, 100, true},
        {"right edge", none, 120, 110, true},
        {"top edge", none, 100, 90, true},
        {"past right", none, 120.01, 100, false},
        {"above", none, 100, 89.99, false},
        {"margin left", [](GPUSprite& S) { S.hitMarginLeft = 5; }, 75, 100, true},
        {"past margin", [](GPUSprite& S) { S.hitMarginLeft = 5; }, 74.9, 100, false},
        {"turned: same box", [](GPUSprite& S) { S.rotation(1); }, 119, 91, true},
        {"mirrored: same box", [](GPUSprite& S) { S.flipX(true); }, 119, 100, true},
        {"negative scale: empty", [](GPUSprite& S) { S.scaleX(-1); }, 100, 100, false},
        {"scale 0: not even its centre", [](GPUSprite& S) { S.scale(0); }, 100, 100, false},
        {"scale 0 with margins: the margins",
         [](GPUSprite& S) {
             S.scale(0);
             S.hitMarginLeft = S.hitMarginRight = S.hitMarginTop = S.hitMarginBottom = 3;
         },
         98, 100, true},
    };
    for (const Case& c : cases) {
        GPUSprite* s = sprite(100, 100);
        s->pivot(0.5);
        c.set(*s);
        EXPECT_EQ(s->hitTest(c.x, c.y), c.inside) << c.name;
        s->destroy();
    }
    // Mirrored at pivot (0, 0): the picture spans x - width to x, the box x to x + width.
    GPUSprite* m = sprite(100, 100);
    m->flipX(true);
    // Corner 0 sits on the pivot and stays at 100, while corner 2 goes to 100 - 40 = 60. The two
    // hits below then show that the box did not follow: 139 is inside although no picture is
    // there, and 61 is outside although the picture covers it.
    const Quad q = corners(*m);
    EXPECT_EQ(q.x[0], 100);
    EXPECT_EQ(q.x[2], 60);
    EXPECT_TRUE(m->hitTest(139, 105));
    EXPECT_FALSE(m->hitTest(61, 105));
}

// For each row the test compares the signals raised, in order, and what onTouch returned for each
// phase. A long press loses only the tap and still clicks. An out ends the press with a release
// alone, so the up that follows finds no press and answers false.
TEST_F(GPUSpriteTest, TouchPhasesRaiseInOrderWithTapUnderFiveHundredMilliseconds) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> events; // phase, ms after the first
        std::vector<std::string> raised;
        std::vector<bool> answers;
    };
    const std::vector<Case> cases = {
        {"release at 499",
         {{"mouseDown", 0}, {"mouseUp", 499}},
         {"press", "release", "tap", "click"},
         {true, true}},
        {"release at 500", {{"mouseDown", 0}, {"mouseUp", 500}}, {"press", "release", "click"}, {true, true}},
        {"up without press", {{"mouseUp", 0}}, {}, {false}},
        {"out while pressed",
         {{"mouseDown", 0}, {"mouseOut", 10}, {"mouseUp", 20}},
         {"press", "release"},
         {true, true, false}},
        {"out without press", {{"mouseOut", 0}}, {}, {false}},
        {"move and wheel", {{"mouseMove", 0}, {"mouseWheel", 0}}, {}, {true, true}},
    };
    for (const Case& c : cases) {
        GPUSprite* s = sprite();
        std::vector<std::string> raised;
        // The first element is spelled as std::pair so that the type of the whole list can be
        // deduced from it. Each entry holds a pointer to the accessor, which is called on the
        // sprite to get the signal itself.
        for (auto [name, signal] : {std::pair{"press", &GPUSprite::signalTouchPress},
                                    {"release", &GPUSprite::signalTouchRelease},
                                    {"tap", &GPUSprite::signalTouchTap},
                                    {"click", &GPUSprite::signalTouchClick}})
            (s->*signal)().add([&raised, name = std::string(name), s](GPUSprite* const& FROM) {
                EXPECT_EQ(FROM, s);
                raised.push_back(name);
            });
        // The manual clock keeps running from row to row, so event times count from its present
        // value and not from zero.
        const double start = clock.now();
        std::vector<bool> answers;
        for (auto [phase, at] : c.events) {
            clock.set(start + at);
            answers.push_back(s->onTouch(phase, 0, 0, 0));
        }
        EXPECT_EQ(raised, c.raised) << c.name;
        EXPECT_EQ(answers, c.answers) << c.name;
        // -1 means that no press is open. Each row has to end there, including those that never
        // began a press.
        EXPECT_EQ(s->touchBeginTime, -1) << c.name;
        // Destroying the sprite drops its listeners, which hold a reference to this round's raised
        // list, before that list goes out of scope.
        s->destroy();
    }
    // A release listener that ends the press stops the click; stopPropagation false is the answer.
    GPUSprite* s = sprite();
    s->stopPropagation = false;
    int clicks = 0;
    // The listener changes the press state in the middle of the mouseUp call. No click follows, so
    // onTouch has to look at touchBeginTime again after raising the release.
    s->signalTouchRelease().add([s] { s->touchBeginTime = -1; });
    s->signalTouchClick().add([&] { ++clicks; });
    EXPECT_FALSE(s->onTouch("mouseDown", 0, 0, 0));
    EXPECT_FALSE(s->onTouch("mouseUp", 0, 0, 0));
    EXPECT_EQ(clicks, 0);
}

TEST_F(GPUSpriteTest, IsometricSpriteDrawsAndTestsADiamond) {
    atlas->addTexture("square", 0, 24, 20, 20, NAN, NAN, NAN, NAN);
    auto* iso = GPUSprite::make<GPUSpriteTransformed>(atlas->getTexture("square"));
    iso->transformImage = true;
    iso->x(100), iso->y(100);
    iso->flipX(true); // no effect on this kind
    const Quad q = corners(*iso);
    // The extent is gathered over all four corners, so the test does not depend on which corner
    // ends up at which tip of the diamond.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int i = 0; i < 4; ++i) {
        minX = std::min(minX, q.x[i]), maxX = std::max(maxX, q.x[i]);
        minY = std::min(minY, q.y[i]), maxY = std::max(maxY, q.y[i]);
    }
    // A 20 x 20 square turned by 45 degrees is 20 * sqrt(2), about 28.28, across. Halving its
    // height gives 10 * sqrt(2), about 14.14.
    EXPECT_NEAR(maxX - minX, 20 * std::sqrt(2), 1e-9);
    EXPECT_NEAR(maxY - minY, 10 * std::sqrt(2), 1e-9);
    EXPECT_TRUE(iso->hitTest((minX + maxX) / 2, (minY + maxY) / 2));
    // Half a unit in from the corners of the bounding box is inside a rectangle test but outside
    // the diamond, so these two points tell the tests apart.
    EXPECT_FALSE(iso->hitTest(minX + 0.5, minY + 0.5));
    EXPECT_FALSE(iso->hitTest(maxX - 0.5, maxY - 0.5));

    // Without transformImage a 40 x 20 frame is tested as the diamond through the middles of its sides.
    auto* flat = GPUSprite::make<GPUSpriteTransformed>(box);
    flat->touchable = true;
    flat->x(100), flat->y(100);
    Matrix m;
    flat->getTransformMatrix(m);
    // The picture's own origin lands on x unchanged, so the matrix leaves the image upright here
    // and only the touch test uses the diamond.
    EXPECT_EQ(m.transformX(0, 0), 100);
    struct Point {
        double x, y;
        bool inside;
    };
    // The centre is (120, 110) with half sizes 20 and 10, and a point is inside while |dx| / 20 +
    // |dy| / 10 stays below 1. (101, 110) gives 0.95 and hits; (102, 102) gives 0.9 + 0.8 = 1.7
    // and misses, although a plain box would take it.
    for (Point p : std::vector<Point>{{120, 110, true},
                                      {101, 110, true},
                                      {139, 110, true},
                                      {120, 101, true},
                                      {120, 119, true},
                                      {102, 102, false},
                                      {138, 118, false},
                                      {99, 110, false}})
        EXPECT_EQ(flat->hitTest(p.x, p.y), p.inside) << p.x << ", " << p.y;

    iso->destroy();
    flat->destroy();
    EXPECT_EQ(GPUSprite::poolSize(), 0u); // this kind is never pooled
}

} // namespace
