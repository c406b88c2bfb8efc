// The race's car layers on the recording stage: frames and mirroring from the simulation's position, the
// pitch, the extras (boost levels, fire pairs, wake, antenna, sail), brake lights, the player's touch, and
// the opponent's tint registers, draw order and fading.
#include "pages/game/LayerCar.h"
#include "pages/game/LayerCarOpp.h"

#include "Engine.h"
#include "pages/game/CarTestAtlas.h"
#include "pages/game/comps/CarIcon.h"
#include "platform/raster/Png.h"
#include "support/StageFixture.h"

#include <pugixml.hpp>

#include <cmath>
#include <deque>
#include <numbers>
#include <optional>

namespace {

constexpr double PI = std::numbers::pi;

// An empty COLOR leaves the car without tints; the default fills the slots 0 to 2 of colors that
// the opponent's tint test compares.
CarData car(int ID, const std::string& COLOR = "30,-20,0,120,10,0,200,0,0") {
    return CarData(ID, "car", 100, 0, "", "", "", "", COLOR);
}

// Answers the queued numbers, then 0 (never above 0.9).
struct ScriptedRandom {
    // Held through a pointer because the functor is copied into the layer: every copy drains the
    // same queue, and operator() can stay const while it pops.
    std::shared_ptr<std::deque<double>> values = std::make_shared<std::deque<double>>();
    int* calls = nullptr;
    double operator()() const {
        if (calls) ++*calls;
        if (values->empty()) return 0;
        const double v = values->front();
        values->pop_front();
        return v;
    }
};

// Builds a layer over an atlas of named frame sets, puts it on the recording stage, drives it with
// acceleration() and setCarPos(), then reads the sprites back. Throttle comes first, then
// position, since setCarPos() is the call that advances the flame level and the loop counter and
// places the sprites.
class LayerCarTest : public StageFixture {
protected:
    void TearDown() override {
        // SCALE is static and some tests set it to 2 or 0.5; without this reset the tests that
        // follow would find their sprites at scaled positions.
        Engine::SCALE = 1;
        StageFixture::TearDown();
    }
    // Without a RANDOM the layer gets an empty ScriptedRandom, which answers 0; a big flame falls
    // back only on a number above 0.9, so by default the level rises undisturbed. carAtlas is read
    // at the call, so a test that wants other frames must replace it first.
    template <typename L> std::shared_ptr<L> make(int ID, ScreenRandom::Source RANDOM = nullptr) {
        auto layer = std::make_shared<L>(car(ID), carAtlas, RANDOM ? RANDOM : ScriptedRandom{});
        stage->addLayer(layer);
        return layer;
    }
    std::shared_ptr<GPUAtlas> carAtlas = carTestAtlas({{"car_000", 91},
                                                       {"brakes/brakes_000", 91},
                                                       {"lights/lights_000", 91},
                                                       {"jadro/jadro_000", 91},
                                                       {"boost0_000", 91},
                                                       {"boost1_000", 91},
                                                       {"fire_000", 91},
                                                       {"fire_big_000", 91},
                                                       {"antena_000", 4},
                                                       {"wake/wake_000", 3}});
};

// The expected frames fit one frame for two degrees of 45° minus the heading, mirrored when that
// is negative. Heading 0 gives 45°, frame 22; a quarter turn gives -45°, frame 23 mirrored; -3π/4
// gives 180°, the last frame 90; π gives -135°, frame 68 mirrored.
TEST_F(LayerCarTest, BodyFollowsThePositionHeadingAndPitch) {
    Engine::SCALE = 2;
    for (bool opponent : {false, true}) {
        std::shared_ptr<LayerCarBase> layer;
        if (opponent)
            layer = make<LayerCarOpp>(1);
        else
            layer = make<LayerCar>(1);
        const struct {
            double heading;
            int frame;
            bool mirrored;
        } cases[] = {{0, 22, false}, {PI / 2, 23, true}, {-3 * PI / 4, 90, false}, {PI, 68, true}};
        for (const auto& c : cases) {
            layer->setCarPos(Vect(100, 40, 0.3, c.heading));
            GPUSprite* body = layer->body();
            EXPECT_EQ(textureOf(body), CarFrames::textureName("car_000", c.frame));
            EXPECT_DOUBLE_EQ(body->scaleX(), c.mirrored ? -0.85 : 0.85);
            EXPECT_DOUBLE_EQ(body->scaleY(), 0.85);
            // The pitch changes sign with the mirroring: 0.85 x 0.3 = 0.255 for a plain frame,
            // -0.255 for a mirrored one.
            EXPECT_DOUBLE_EQ(body->rotation(), (c.mirrored ? -0.85 : 0.85) * 0.3) << "signed scale x pitch";
            EXPECT_EQ(body->x(), 200);
            EXPECT_EQ(body->y(), 80);
            EXPECT_EQ(body->pivotX(), 0.5);
            GPUSprite* brakes = layer->brakes();
            EXPECT_EQ(textureOf(brakes), CarFrames::textureName("brakes/brakes_000", c.frame));
            EXPECT_EQ(brakes->scaleX(), body->scaleX());
            EXPECT_EQ(brakes->rotation(), body->rotation());
            EXPECT_EQ(brakes->x(), body->x());
        }
        EXPECT_EQ(layer->children().size(), 2u);
    }
}

TEST_F(LayerCarTest, BrakeLightsShowExactlyWhileTheThrottleIsOff) {
    auto layer = make<LayerCar>(1);
    EXPECT_TRUE(layer->brakes()->visible()) << "from the start";
    layer->acceleration(true);
    EXPECT_FALSE(layer->brakes()->visible());
    // Moving the car must not bring the lights back: they follow the last acceleration() call, not
    // setCarPos().
    layer->setCarPos(Vect(0, 0, 0, 1));
    EXPECT_FALSE(layer->brakes()->visible());
    layer->acceleration(false);
    EXPECT_TRUE(layer->brakes()->visible());
}

// The level gains 0.2 a step under throttle, up to 1, and loses 0.2 without it, down to 0. At 0
// nothing shows, up to .4 the small flame, from .5 the big one.
TEST_F(LayerCarTest, BoostLevelsOverAThrottlePattern) {
    // Car 14's jets and car 17's exhaust fire: level, and the entry shown (s small, B big, - none).
    for (int id : {14, 17}) {
        SCOPED_TRACE("car " + std::to_string(id));
        ScriptedRandom random;
        int draws = 0;
        random.calls = &draws;
        // The fourth big flame under throttle falls back.
        random.values->assign({0.5, 0.9, 0.2, 0.95});
        auto layer = make<LayerCar>(id, random);
        const std::string small = id == 14 ? "boost0_000" : "fire_000";
        const std::string big = id == 14 ? "boost1_000" : "fire_big_000";
        EXPECT_FALSE(layer->boost()->visible()) << "starts unseen";
        // Levels .2 .4 .6 .8 1 1 (falls back) .3 .5 .7 .9 1, released .8 .6 .4 .2 0 0, pressed .2.
        const struct {
            bool throttle;
            char shown;
        } steps[] = {{true, 's'},  {true, 's'},  {true, 'B'},  {true, 'B'},  {true, 'B'},  {true, 'B'},
                     {true, 's'},  {true, 'B'},  {true, 'B'},  {true, 'B'},  {true, 'B'},  {false, 'B'},
                     {false, 'B'}, {false, 's'}, {false, 's'}, {false, '-'}, {false, '-'}, {true, 's'}};
        // Each big flame under throttle takes one number. 0.5, 0.9 and 0.2 do not exceed 0.9, so
        // .6, .8 and the first 1 pass; 0.95 on the second 1 drops the level to .1, and the next
        // step stands at .3, small again. Later draws find the queue empty and get 0.
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            layer->acceleration(steps[i].throttle);
            layer->setCarPos(Vect(10, 20, 0.1, PI / 2));
            GPUSprite* boost = layer->boost();
            if (steps[i].shown == '-') {
                EXPECT_FALSE(boost->visible()) << "step " << i;
                continue;
            }
            EXPECT_TRUE(boost->visible()) << "step " << i;
            EXPECT_EQ(textureOf(boost), CarFrames::textureName(steps[i].shown == 's' ? small : big, 23))
                << "step " << i;
            EXPECT_EQ(boost->scaleX(), layer->body()->scaleX());
            EXPECT_EQ(boost->rotation(), layer->body()->rotation());
        }
        // Eight: .6 .8 1 1 up to the fall and .5 .7 .9 1 after it. Small flames, and big ones
        // after the release, take no number.
        EXPECT_EQ(draws, 8) << "a number is drawn only for a big flame under throttle";
        EXPECT_EQ(layer->children()[1], layer->boost()) << "boost over the body, under the brakes";
    }
}

TEST_F(LayerCarTest, SeededBoostRepeats) {
    // A run begins with the seed and a new layer, since the random sequence and the boost level
    // both carry state; either one left over would shift the second run.
    auto run = [&] {
        ScreenRandom::seedRandom(17);
        auto layer = make<LayerCar>(17, ScreenRandom::shared());
        layer->acceleration(true);
        std::string shown;
        for (int i = 0; i < 200; ++i) {
            layer->setCarPos(Vect(0, 0, 0, i * 0.05));
            shown += textureOf(layer->boost()) + ";";
        }
        return shown;
    };
    const std::string first = run();
    EXPECT_EQ(first, run());
    EXPECT_NE(first.find("fire_000"), std::string::npos) << "the flame falls back now and then";
    // The checks above are EXPECTs, so this line also runs after a failure and the seeded source
    // does not stay behind for the next test.
    ScreenRandom::setRandom(nullptr);
}

TEST_F(LayerCarTest, BoatWakeShowsBehindTheBodyOnlyUnderThrottle) {
    auto layer = make<LayerCar>(20);
    ASSERT_EQ(layer->children().size(), 3u);
    EXPECT_EQ(layer->children()[0], layer->loop()) << "the wake lies under the body";
    EXPECT_EQ(layer->children()[1], layer->body());
    EXPECT_EQ(layer->children()[2], layer->brakes());
    layer->setCarPos(Vect(0, 0, 0, 0));
    EXPECT_FALSE(layer->loop()->visible()) << "coasting: no wake";
    // The loop's counter moves only under throttle. If coasting advanced it, the twelve steps
    // below would start past 0.4 and no longer meet the listed entries.
    const std::string still = textureOf(layer->loop());
    layer->setCarPos(Vect(0, 0, 0, 0));
    EXPECT_EQ(textureOf(layer->loop()), still) << "its counter stands still";
    layer->acceleration(true);
    // 3 frames, 6 entries (0 1 2 2 1 0), 0.4 a step: entries 0 0 1 1 2 2 2 3 3 4 4 4, past 3 mirrored.
    const char* entries[] = {"00", "00", "01", "01", "02", "02", "02", "02", "02", "01", "01", "01"};
    const bool mirrored[] = {false, false, false, false, false, false, false, false, false, true, true, true};
    // The counter moves before the entry is chosen: step 0 stands at 0.4, entry 0; step 2 at 1.2,
    // entry 1; step 7 at 3.2, entry 3, still unmirrored; step 9 at 4.0, entry 4, frame 1 mirrored.
    for (int i = 0; i < 12; ++i) {
        layer->setCarPos(Vect(50, 60, 0, -PI / 4));
        EXPECT_TRUE(layer->loop()->visible());
        EXPECT_EQ(textureOf(layer->loop()), std::string("wake/wake_000") + entries[i]) << "step " << i;
        EXPECT_EQ(layer->loop()->scaleX() < 0, mirrored[i]) << "step " << i;
    }
    // Heading -π/4: the offset points along cos(0), 60 across, none down.
    EXPECT_NEAR(layer->loop()->x(), 110, 1e-9);
    EXPECT_NEAR(layer->loop()->y(), 60, 1e-9);
}

TEST_F(LayerCarTest, AntennaRidesAtItsOffsetTurnedWithThePitch) {
    Engine::SCALE = 0.5;
    auto layer = make<LayerCar>(13);
    ASSERT_EQ(layer->children().size(), 3u);
    EXPECT_EQ(layer->children()[1], layer->loop()) << "over the body";
    const double w = 1.1, p = 0.2;
    layer->setCarPos(Vect(100, 100, p, w));
    const double r = layer->body()->rotation();
    // The offset turns against the heading on a circle of 13, flattened to half its height and
    // raised by 9. It is then turned by the body's rotation and added to the scaled position, 100
    // x 0.5 = 50; the offset itself is not scaled.
    const double ox = std::cos(-w - PI / 4) * 13, oy = std::sin(-w - PI / 4) * 13 / 2 - 9;
    EXPECT_NEAR(layer->loop()->x(), 50 + ox * std::cos(r) - oy * std::sin(r), 1e-9);
    EXPECT_NEAR(layer->loop()->y(), 50 + ox * std::sin(r) + oy * std::cos(r), 1e-9);
    EXPECT_EQ(layer->loop()->rotation(), r);
    EXPECT_TRUE(layer->loop()->visible()) << "not throttle-only";
    EXPECT_EQ(textureOf(layer->loop()), "antena_00001") << "one entry a step";
}

// Both decors show the heading's frame but sit in different places: car 4's lights exactly on the
// body, car 19's on an ellipse around it with half-axes 12 and 6, lifted by 13. The pitch is 0
// here, so the offset is not turned any further.
TEST_F(LayerCarTest, DecorOnTheBodyOrAtTheSail) {
    auto police = make<LayerCar>(4);
    auto sail = make<LayerCar>(19);
    for (double w : {0.0, 2.0, -1.0}) {
        police->setCarPos(Vect(30, 40, 0, w));
        sail->setCarPos(Vect(30, 40, 0, w));
        const int frame = CarFrames::fromHeading(w).frame;
        EXPECT_EQ(police->decor()->x(), 30);
        EXPECT_EQ(police->decor()->y(), 40);
        EXPECT_EQ(textureOf(police->decor()), CarFrames::textureName("lights/lights_000", frame));
        EXPECT_EQ(police->decor()->scaleX(), police->body()->scaleX());
        EXPECT_NEAR(sail->decor()->x(), 30 + std::cos(-w - PI / 4) * 12, 1e-9);
        EXPECT_NEAR(sail->decor()->y(), 40 + std::sin(-w - PI / 4) * 6 - 13, 1e-9);
        EXPECT_EQ(textureOf(sail->decor()), CarFrames::textureName("jadro/jadro_000", frame));
    }
}

TEST_F(LayerCarTest, ThePlayersLayerTakesEveryPrimaryTouch) {
    auto layer = make<LayerCar>(1);
    std::vector<std::string> seen;
    layer->signalTouch.add([&](const std::string& PHASE, double X, double Y, int DELTA) {
        seen.push_back(PHASE + " " + std::to_string(int(X)) + " " + std::to_string(int(Y)) + " " +
                       std::to_string(DELTA));
    });
    EXPECT_TRUE(layer->onTouch("mouseDown", 700, 500, 0, true, 0)) << "far from the car";
    // With the fifth argument false the touch is refused, and the list below shows that a refused
    // touch sends no signal either.
    EXPECT_FALSE(layer->onTouch("mouseDown", 1, 1, 0, false, 3));
    stage->onTouch("mouseUp", 12, 34, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"mouseDown 700 500 0", "mouseUp 12 34 2"}));
    EXPECT_FALSE(make<LayerCarOpp>(1)->touchable);
    layer->destroy();
    // destroy() has to drop the listeners: the lambda holds a reference to a local of this test.
    EXPECT_EQ(layer->signalTouch.numListeners(), 0u);
}

TEST_F(LayerCarTest, OpponentTintRegistersAndDrawOrder) {
    const CarData data = car(1);
    // Targets 1 to 3 pick the slot one below their number; target 4 has no tint of its own and
    // shares the third.
    const struct {
        int target;
        std::size_t slot;
    } targets[] = {{1, 0}, {2, 1}, {3, 2}, {4, 2}};
    auto opp = make<LayerCarOpp>(1);
    EXPECT_EQ(opp->body()->variable(), 4);
    EXPECT_EQ(opp->body()->channel, 0);
    EXPECT_EQ(opp->brakes()->channel, 1);
    opp->distance(1);
    for (const auto& t : targets) {
        opp->trophyTarget(t.target);
        gpu->draws.clear();
        stage->draw();
        // The 4 x 4 tint goes up one row to a register, row 0 in register 9 and row 3 in register
        // 12, as floats, hence the cast.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_FLOAT_EQ(gpu->vertexConstant(9 + row)[col],
                                float((*data.colors[t.slot])[row * 4 + col]))
                    << "target " << t.target;
        EXPECT_EQ(gpu->vertexConstant(8), (std::array<float, 4>{5, 6, 7, 8}));
        ASSERT_EQ(gpu->draws.size(), 2u);
        // A quad takes six indexes, so firstIndex tells the sprites apart: 0 is the first quad,
        // the body, and 6 the second, the brake lights.
        EXPECT_EQ(gpu->draws[0].firstIndex, 0) << "the body first";
        EXPECT_EQ(gpu->draws[1].firstIndex, 6);
        EXPECT_NE(gpu->draws[0].program, gpu->draws[1].program);
    }
    // The boat: extras (wake, brakes) before the body.
    auto boat = make<LayerCarOpp>(20);
    stage->removeLayer(opp);
    gpu->draws.clear();
    stage->draw();
    ASSERT_EQ(gpu->draws.size(), 2u);
    EXPECT_EQ(gpu->draws[0].firstIndex, 6);
    // Four triangles are two quads, joined in one draw. The body keeps the first place in the
    // index buffer although it is drawn last.
    EXPECT_EQ(gpu->draws[0].numTriangles, 4) << "wake and brake lights";
    EXPECT_EQ(gpu->draws[1].firstIndex, 0);
    opp->destroy();
}

TEST_F(LayerCarTest, OpponentWithoutTintsDrawsUntinted) {
    auto opp = std::make_shared<LayerCarOpp>(car(1, ""), carAtlas);
    for (int target : {1, 3, 4}) {
        opp->trophyTarget(target);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(opp->matrix()[i], float(CarData::colorNone()[i]));
    }
    opp->destroy();
}

TEST_F(LayerCarTest, OpponentFadeIsAlphaTimesDistanceOnEverySprite) {
    auto opp = make<LayerCarOpp>(13);
    ASSERT_EQ(opp->children().size(), 3u);
    auto alphas = [&] {
        std::vector<double> a;
        for (GPUSprite* s : opp->children())
            a.push_back(s->alpha());
        return a;
    };
    opp->alpha(0.4);
    opp->distance(0.5);
    for (double a : alphas())
        EXPECT_DOUBLE_EQ(a, 0.2);
    for (GPUSprite* s : opp->children())
        s->dirty = false;
    opp->distance(0.5);
    for (GPUSprite* s : opp->children())
        EXPECT_FALSE(s->dirty) << "the same distance changes nothing";
    // Values out of range are stored clamped, not just clamped for drawing: 3 reads back as 1 and
    // -1 as 0. Alpha 7 then becomes 1, and 1 x 1 shows the sprites fully.
    opp->distance(3);
    opp->alpha(-1);
    EXPECT_EQ(opp->alpha(), 0);
    EXPECT_EQ(opp->distance(), 1);
    opp->alpha(7);
    for (double a : alphas())
        EXPECT_DOUBLE_EQ(a, 1) << "both clamped to 0..1";
}

TEST_F(LayerCarTest, ShortOrMissingSetsClampAndLogOncePerCar) {
    // Replaced before the layers are made. The body lacks frames 40 to 90, the big flame those
    // past 9, and the antenna has none at all.
    carAtlas =
        carTestAtlas({{"car_000", 40}, {"brakes/brakes_000", 91}, {"boost0_000", 91}, {"boost1_000", 10}});
    auto hoover = make<LayerCar>(14);
    auto solar = make<LayerCar>(13);
    int lines = 0;
    for (const auto& line : log)
        lines += line.find("LayerCar: car 14") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(logged("\"car_000\" has 40 of 91"));
    // The big flame's list counts two entries a frame: 10 frames give 20 of the 182 that 91 would
    // give.
    EXPECT_TRUE(logged("has 20 of 182"));
    EXPECT_TRUE(
        logged("LayerCar: car 13 is short of frames (\"car_000\" has 40 of 91; \"antena_000\" has 0"));
    EXPECT_EQ(solar->loop(), nullptr) << "no antenna without its frames";
    hoover->acceleration(true);
    // Five steps bring car 14's level to 1, well into the big flame. The heading asks for frame
    // 90, the furthest index, so each set must clamp to its own end: body 39, brakes 90, big flame
    // 9.
    for (int i = 0; i < 5; ++i) {
        hoover->setCarPos(Vect(0, 0, 0, -3 * PI / 4));
        solar->setCarPos(Vect(0, 0, 0, -3 * PI / 4));
    }
    EXPECT_EQ(textureOf(hoover->body()), "car_00039");
    EXPECT_EQ(textureOf(hoover->brakes()), "brakes/brakes_00090");
    EXPECT_EQ(textureOf(hoover->boost()), "boost1_00009") << "the last entry of the short list";
    const std::size_t before = log.size();
    hoover->setCarPos(Vect(0, 0, 0, 1));
    EXPECT_EQ(log.size(), before) << "nothing logged per frame";
}

TEST_F(LayerCarTest, ACarWithoutBrakeFramesHasNoBrakeLights) {
    carAtlas = carTestAtlas({{"car_000", 91}});
    auto layer = make<LayerCar>(2);
    // Absent brake frames mean no sprite and no log line, unlike the absent antenna above;
    // acceleration() and setCarPos() then have to work with brakes() null.
    EXPECT_EQ(layer->brakes(), nullptr);
    EXPECT_EQ(layer->children().size(), 1u);
    layer->acceleration(false);
    layer->setCarPos(Vect(1, 2, 0, 0));
    EXPECT_FALSE(logged("short of frames"));
}

TEST_F(LayerCarTest, EveryShippedCarHasWhatItsLayersAndIconNeed) {
    pugi::xml_document data;
    ASSERT_TRUE(data.load_file(SKIDLOOP_SOURCE_DIR "/content/data.xml"));
    int cars = 0;
    for (auto node : data.child("data").child("cars").children("car")) {
        const CarData shipped(node.attribute("id").as_int(), node.child_value("name"), 100, 0, "", "", "", "",
                              node.child_value("color"));
        const CarExtras& extras = CarExtras::forCar(shipped.id);
        for (const char* folder : {"0x", "1x", "2x"}) {
            SCOPED_TRACE("car " + std::to_string(shipped.id) + " in " + folder);
            // The table over a blank picture of the shipped one's size (frames outside it fail the load): the
            // page is not drawn here.
            const std::string stem =
                std::string(SKIDLOOP_ASSETS_DIR "/packs/p0/") + folder + "/car" + std::to_string(shipped.id);
            auto table = std::make_shared<pugi::xml_document>();
            ASSERT_TRUE(table->load_file((stem + ".xml").c_str()));
            const std::optional<platform::Bitmap> picture = platform::Png::readFile(stem + ".png");
            ASSERT_TRUE(picture) << stem;
            auto shippedAtlas = std::make_shared<GPUAtlas>(
                "car", table, std::make_shared<platform::Bitmap>(picture->width(), picture->height()));
            shippedAtlas->load();
            LayerCar player(shipped, shippedAtlas);
            LayerCarOpp opponent(shipped, shippedAtlas);
            CarIcon icon(shippedAtlas, 4, shipped);
            EXPECT_FALSE(logged("short of frames"));
            const std::size_t sprites = extras.kind == CarExtras::Kind::NONE ? 2 : 3;
            EXPECT_EQ(player.children().size(), sprites);
            EXPECT_EQ(opponent.children().size(), sprites);
            EXPECT_NE(player.brakes(), nullptr);
            EXPECT_EQ(icon.sprites.size(),
                      CarIcon::Values::forCar(shipped.id).extra == CarIcon::Values::Extra::NONE ? 1u : 2u);
            ASSERT_TRUE(shipped.colors[2]) << "the opponent's tints";
            icon.destroy();
            player.destroy();
            opponent.destroy();
        }
        ++cars;
    }
    // pugixml answers an absent child with an empty node, so a renamed element in the data would
    // let the loop pass with no car checked; the count catches that.
    EXPECT_EQ(cars, 8);
}

TEST_F(LayerCarTest, DestroyReturnsEverySprite) {
    auto layer = make<LayerCarOpp>(17);
    EXPECT_EQ(layer->children().size(), 3u);
    const std::size_t pooled = GPUSprite::poolSize();
    stage->removeLayer(layer);
    layer->destroy();
    EXPECT_EQ(GPUSprite::poolSize(), pooled + 3);
    EXPECT_EQ(layer->body(), nullptr);
    // Calls after destroy() must cope with having no sprites; reaching the end of the test is the
    // check.
    layer->setCarPos(Vect(1, 1, 0, 0));
    layer->draw();
}

} // namespace
