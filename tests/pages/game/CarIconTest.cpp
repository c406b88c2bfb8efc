// The start overlay's turning car: its frame and mirror over a whole turn, the per-car look, the antenna's
// pace, the extras' tint slot and the empty icon.
#include "pages/game/comps/CarIcon.h"

#include "Engine.h"
#include "pages/game/CarTestAtlas.h"
#include "support/StageFixture.h"

#include <cmath>
#include <numbers>

namespace {

// Turns a CarIcon by step() or angle() and reads back what its sprites show: the texture name
// gives the frame, flipX the mirror, and x and y the place on a flat ellipse. The icons are built
// from the in-memory atlas of the fixture or from a smaller one made to lack frames. The car's ID,
// the one value that varies here, selects scale, offsets and the optional extra sprite, which
// moves with the body. The last tests cover missing frames and what destroy() gives back to the
// pools.
CarData car(int ID) {
    return CarData(ID, "car", 100, 0, "", "", "", "", "");
}

class CarIconTest : public StageFixture {
protected:
    void TearDown() override {
        // A test raises the global scale to 2, so it is put back for those that follow.
        Engine::SCALE = 1;
        StageFixture::TearDown();
    }
    // The 91 frames are numbered 0 to 90 and cover half a turn in steps of 2 degrees; mirroring
    // supplies the other half.
    std::shared_ptr<GPUAtlas> carAtlas = carTestAtlas({{"car_000", 91},
                                                       {"lights/lights_000", 91},
                                                       {"jadro/jadro_000", 91},
                                                       {"antena_000", 4},
                                                       {"luc_000", 3}});
};

TEST(CarFramesHeading, FrameAndMirrorOfHeadings) {
    const double pi = std::numbers::pi;
    const struct {
        // In degrees, an unmirrored heading h shows frame (45 - h) / 2 and a mirrored one (h - 45)
        // / 2. Halves go down in the first case and up in the second: 0 gives 22.5 and frame 22,
        // while 90 gives 22.5 and frame 23.
        double heading;
        int frame;
        bool mirrored;
    } cases[] = {{0, 22, false},       {pi / 4, 0, false},          {-pi / 4, 45, false},
                 {pi / 2, 23, true},   {3 * pi / 4, 45, true},      {pi, 68, true},
                 {-pi, 68, true},      {-3 * pi / 4, 90, false},    {2 * pi, 22, false},
                 {-2 * pi, 22, false}, {10 * pi + pi / 2, 23, true}};
    for (const auto& c : cases) {
        const CarFrames::Direction d = CarFrames::fromHeading(c.heading);
        EXPECT_EQ(d.frame, c.frame) << "heading " << c.heading;
        EXPECT_EQ(d.mirrored, c.mirrored) << "heading " << c.heading;
    }
}

// The number is appended to the prefix, zeros included: 7 becomes 07 after car_000, while 100
// keeps its three digits and makes the name longer.
TEST(CarFramesHeading, NamesHaveAtLeastTwoDigits) {
    EXPECT_EQ(CarFrames::textureName("car_000", 7), "car_00007");
    EXPECT_EQ(CarFrames::textureName("car_000", 90), "car_00090");
    EXPECT_EQ(CarFrames::textureName("car_000", 100), "car_000100");
}

TEST_F(CarIconTest, AWholeTurnRunsThroughEveryFrameBothWays) {
    CarIcon icon(carAtlas, 4, car(1));
    ASSERT_EQ(icon.sprites.size(), 1u);
    // A step turns the car by 2 degrees, so 180 steps close the circle. The frames fall from 22 to
    // 0, rise mirrored from 1 to 89, then fall unmirrored from 90 to 23 and arrive at 22 again.
    auto expected = [](int STEP) -> std::pair<int, bool> {
        if (STEP <= 22) return {22 - STEP, false};
        if (STEP <= 111) return {STEP - 22, true};
        // Step 112 stands at 224 degrees, just short of the 225 where the halves meet, and already
        // shows the unmirrored end frame.
        if (STEP == 112) return {90, false};
        if (STEP <= 179) return {202 - STEP, false};
        return {22, false};
    };
    for (int step = 0; step <= 180; ++step) {
        if (step > 0) icon.step();
        const auto [frame, mirrored] = expected(step);
        EXPECT_EQ(textureOf(icon.body()), CarFrames::textureName("car_000", frame)) << "step " << step;
        EXPECT_EQ(icon.body()->flipX(), mirrored) << "step " << step;
        EXPECT_GT(icon.body()->scaleX(), 0) << "the icon mirrors by its flag";
    }
    icon.destroy();
}

TEST_F(CarIconTest, BodyRunsOnAFlatEllipseAroundThePosition) {
    Engine::SCALE = 2;
    CarIcon icon(carAtlas, 8, car(1));
    icon.x(100);
    icon.y(50);
    for (double a : {0.0, std::numbers::pi / 3, 2.0}) {
        icon.angle(a);
        // Halving the sine flattens the circle: the radius is 44 across and 22 down. At a = 0 the
        // cosine is 0.7071, which puts the body at about x = 68.9 and y = 65.6.
        const double c = std::cos(-a - std::numbers::pi / 4), s = std::sin(-a - std::numbers::pi / 4) / 2;
        EXPECT_NEAR(icon.body()->x(), 100 - c * 44, 1e-9);
        EXPECT_NEAR(icon.body()->y(), 50 - s * 44, 1e-9);
    }
    EXPECT_EQ(icon.body()->variable(), 8);
    EXPECT_EQ(icon.body()->pivotX(), 0.5);
    icon.destroy();
}

TEST_F(CarIconTest, PerCarScaleAndExtras) {
    const struct {
        int id;
        double scale;
        bool extra;
    } cases[] = {{1, 0.75, false}, {4, 0.75, true}, {13, 0.75, true}, {19, 0.65, true}, {24, 0.7, false}};
    for (const auto& c : cases) {
        CarIcon icon(carAtlas, 4, car(c.id));
        EXPECT_DOUBLE_EQ(icon.body()->scaleX(), c.scale) << "car " << c.id;
        // An assert, because the extra is dereferenced below when the table expects one.
        ASSERT_EQ(icon.extra() != nullptr, c.extra) << "car " << c.id;
        ASSERT_EQ(icon.sprites.size(), c.extra ? 2u : 1u);
        EXPECT_EQ(icon.sprites[0], icon.body()) << "the body is the first member";
        if (c.extra) {
            EXPECT_EQ(icon.extra()->variable(), CarIcon::EXTRA_VARIABLE) << "car " << c.id;
            EXPECT_DOUBLE_EQ(icon.extra()->scaleX(), c.scale);
        }
        icon.destroy();
    }
}

TEST_F(CarIconTest, PoliceLightsSitOnTheBodyAndTurnWithIt) {
    CarIcon icon(carAtlas, 4, car(4));
    // Forty steps pass step 23, where the mirror first switches on, so the lights are compared in
    // both states.
    for (int i = 0; i < 40; ++i) {
        icon.step();
        EXPECT_DOUBLE_EQ(icon.extra()->x(), icon.body()->x());
        EXPECT_DOUBLE_EQ(icon.extra()->y(), icon.body()->y());
        EXPECT_EQ(icon.extra()->flipX(), icon.body()->flipX());
        // The prefixes are 17 and 7 characters long, so what remains of both names is the frame
        // number.
        EXPECT_EQ(textureOf(icon.extra()).substr(17), textureOf(icon.body()).substr(7)) << "same frame";
    }
    EXPECT_EQ(icon.body()->variable(), 4) << "the row's tint";
    EXPECT_EQ(icon.extra()->variable(), 12) << "the lights take the third tint";
    icon.destroy();
}

TEST_F(CarIconTest, SailFollowsTheBodyAtItsOffset) {
    CarIcon icon(carAtlas, 4, car(19));
    icon.x(10);
    icon.angle(1.0);
    const double c = std::cos(-1.0 - std::numbers::pi / 4), s = std::sin(-1.0 - std::numbers::pi / 4) / 2;
    EXPECT_NEAR(icon.body()->x(), 10 - c * 2, 1e-9);
    EXPECT_NEAR(icon.body()->y(), -s * 2 + 6, 1e-9);
    // The extra sits on the other side of the centre: -2c for the body plus 10c makes +8c. At an
    // angle of 1 the cosine is about -0.213, so the body is near x = 10.43 and the sail near 8.30.
    EXPECT_NEAR(icon.extra()->x() - icon.body()->x(), c * 10, 1e-9);
    EXPECT_NEAR(icon.extra()->y() - icon.body()->y(), s * 10 - 10, 1e-9);
    icon.destroy();
}

TEST_F(CarIconTest, AntennaPace) {
    // Car 13: 4 frames, 8 entries, half an entry a step; car 18: 3 frames, 6 entries, two a step.
    CarIcon solar(carAtlas, 4, car(13));
    // The 8 entries run through frames 0, 1, 2, 3 and back through 3, 2, 1, 0, each shown for two
    // steps. Step 16 is entry 0 again.
    const char* solarEntries[] = {"00", "00", "01", "01", "02", "02", "03", "03", "03",
                                  "03", "02", "02", "01", "01", "00", "00", "00"};
    // The mirror starts one entry after the turning point: steps 8 and 9 show frame 3 a second
    // time unflipped, and steps 10 to 15 are flipped.
    const bool solarFlip[] = {false, false, false, false, false, false, false, false, false,
                              false, true,  true,  true,  true,  true,  true,  false};
    EXPECT_EQ(textureOf(solar.extra()), "antena_00000");
    for (int i = 1; i < 17; ++i) {
        solar.step();
        EXPECT_EQ(textureOf(solar.extra()), std::string("antena_000") + solarEntries[i]) << "step " << i;
        EXPECT_EQ(solar.extra()->flipX(), solarFlip[i]) << "step " << i;
    }
    CarIcon riot(carAtlas, 4, car(18));
    // The 6 entries are 0, 1, 2, 2, 1, 0. Two a step visits entries 2, 4 and then 0 again, so the
    // pattern repeats after three steps.
    const char* riotEntries[] = {"00", "02", "01", "00", "02", "01", "00"};
    for (int i = 1; i < 7; ++i) {
        riot.step();
        EXPECT_EQ(textureOf(riot.extra()), std::string("luc_000") + riotEntries[i]) << "step " << i;
    }
    solar.destroy();
    riot.destroy();
}

TEST_F(CarIconTest, AtlasWithoutBodyFramesGivesAnEmptyIconThatStandsStill) {
    auto empty = carTestAtlas({{"antena_000", 4}});
    CarIcon icon(empty, 4, car(13));
    // The antenna frames are present, but without a body the icon takes no sprites at all, not
    // even the extra.
    EXPECT_TRUE(icon.sprites.empty());
    EXPECT_EQ(icon.body(), nullptr);
    icon.step();
    icon.x(5);
    EXPECT_EQ(icon.angle(), 0) << "step does nothing on an empty icon";
    EXPECT_TRUE(logged("CarIcon: car 13 is short of frames"));
    icon.destroy();
}

TEST_F(CarIconTest, ShortSetsClampToTheirLastFrameAndLogOnce) {
    auto shortAtlas = carTestAtlas({{"car_000", 30}, {"lights/lights_000", 10}});
    CarIcon icon(shortAtlas, 4, car(4));
    int lines = 0;
    for (const auto& line : log)
        lines += line.find("CarIcon: car 4") != std::string::npos;
    // Both sets are short, yet building the icon logs one line that covers them.
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(logged("\"lights/lights_000\" has 10 of 91"));
    for (int i = 0; i < 180; ++i)
        icon.step();
    // Frame 90 is beyond both sets, so each shows its own last one: 29 of 30 for the body and 9 of
    // 10 for the lights.
    icon.angle(-3 * std::numbers::pi / 4); // frame 90
    EXPECT_EQ(textureOf(icon.body()), "car_00029");
    EXPECT_EQ(textureOf(icon.extra()), "lights/lights_00009");
    icon.destroy();
}

TEST_F(CarIconTest, DestroyReturnsTheSpritesButNeverTheIcon) {
    // Both sizes are taken before the icon exists. The icon belongs to a unique_ptr, so a group
    // pool that kept it would be a second owner.
    const std::size_t groups = GPUSpriteGroup::poolSize();
    const std::size_t sprites = GPUSprite::poolSize();
    auto icon = std::make_unique<CarIcon>(carAtlas, 4, car(13));
    auto layer = addLayer();
    layer->addGroup(*icon);
    layer->removeGroup(*icon);
    icon->destroy(true);
    // The body and the antenna make two. The sum holds because making the icon took no sprite from
    // the pool.
    EXPECT_EQ(GPUSprite::poolSize(), sprites + 2);
    EXPECT_EQ(GPUSpriteGroup::poolSize(), groups);
    EXPECT_TRUE(icon->sprites.empty());
    // A step after destroy finds no sprites and has to return without touching them.
    icon->step();
}

} // namespace
