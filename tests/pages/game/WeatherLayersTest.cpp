// Clouds and rain: two screen-sized sprites whose texture coordinates follow the camera and the zoom and
// drift on their own, against the closed form after many frames.
#include "Engine.h"
#include "logic/Vect.h"
#include "pages/game/LayerWeather.h"
#include "support/StageFixture.h"

#include <cmath>

namespace {

// Runs cloud and rain layers frame by frame and compares the texture coordinates in their vertices
// with values worked out here from camera, zoom, start offsets and drift. Each test builds a layer
// through make with a scripted random source, calls step, then reads the result through uvOf.
// Engine::WIDTH and Engine::HEIGHT are shared statics, so SetUp replaces them before a layer
// exists and TearDown puts them back.
class WeatherLayersTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        Engine::WIDTH = 960;
        Engine::HEIGHT = 640;
        picture = std::make_shared<GPUAtlas>("cloud", nullptr, std::make_shared<platform::Bitmap>(512, 256));
        picture->load();
    }
    void TearDown() override {
        Engine::WIDTH = width;
        Engine::HEIGHT = height;
        StageFixture::TearDown();
    }
    // The sprite's uv as the layer wrote them into its vertices.
    static std::array<double, 8> uvOf(GPULayer& LAYER, std::size_t Q) {
        // The vertex data is only read after prepare has computed it for the latest step; without
        // this call a test could compare the previous frame.
        LAYER.prepare();
        const float* v = LAYER.vertexData().data() + Q * GPULayer::DATA_PER_QUAD;
        std::array<double, 8> out{};
        for (int c = 0; c < 4; ++c) {
            out[c * 2] = v[c * GPULayer::DATA_PER_VERTEX + 2];
            out[c * 2 + 1] = v[c * GPULayer::DATA_PER_VERTEX + 3];
        }
        return out;
    }
    std::shared_ptr<GPUAtlas> picture;
    // Initialised when the fixture is constructed, before SetUp overwrites the statics, so these
    // hold the values to restore.
    int width = Engine::WIDTH, height = Engine::HEIGHT;
};

std::unique_ptr<LayerWeather> make(bool RAIN, std::shared_ptr<GPUAtlas> ATLAS, ScreenRandom::Source RANDOM) {
    if (RAIN) return std::make_unique<LayerRain>(std::move(ATLAS), std::move(RANDOM));
    return std::make_unique<LayerCloud>(std::move(ATLAS), std::move(RANDOM));
}

TEST_F(WeatherLayersTest, TextureCoordinatesFollowTheCameraAndTheDriftAfterManyFrames) {
    const double W = 960, H = 640, w = 512, h = 256;
    for (bool rain : {false, true}) {
        SCOPED_TRACE(rain ? "rain" : "cloud");
        std::vector<double> starts{0.15, 0.35, 0.55, 0.75};
        std::size_t next = 0;
        // The layer must take exactly four numbers while it is built, in the order first x, first
        // y, second x, second y. Four different starts expose a swapped pair.
        auto layer = make(rain, picture, [&] { return starts[next++]; });
        EXPECT_EQ(next, 4u);
        EXPECT_TRUE(layer->isUI);
        EXPECT_FALSE(layer->touchable);
        EXPECT_EQ(layer->programId0, GPUManager::PROG_FLAT);
        ASSERT_TRUE(layer->cloud && layer->cloud0);
        EXPECT_EQ(layer->cloud->texture(), picture->getTexture())
            << "the first sprite writes the picture's own";
        EXPECT_NE(layer->cloud0->texture(), picture->getTexture());
        for (const GPUSprite* s : {layer->cloud, layer->cloud0}) {
            EXPECT_EQ(s->x(), 0);
            EXPECT_EQ(s->y(), 0);
            EXPECT_DOUBLE_EQ(s->width(), W);
            EXPECT_DOUBLE_EQ(s->height(), H);
        }
        const LayerWeather::Kind k = layer->kind();
        const Vect camera(1234.5, -321.25);
        const double zoom = 0.9;
        const int frames = 5000;
        for (int f = 0; f < frames; ++f)
            layer->step(camera, zoom);
        // Offsets stay in [0, 1) and differ from the unbounded sums by whole repeats only.
        const double scrolls[4] = {layer->scrollX(), layer->scrollY(), layer->scroll0X(), layer->scroll0Y()};
        const double drifts[4] = {k.drift.x, k.drift.y, k.drift0.x, k.drift0.y};
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(scrolls[i], 0);
            EXPECT_LT(scrolls[i], 1);
            // Subtracting the floor also wraps negative sums into [0, 1). Rain's vertical drift of
            // -0.04 from 0.35 gives 0.35 - 200 = -199.65, whose floor is -200, leaving 0.35.
            const double sum = starts[i] + frames * drifts[i];
            EXPECT_NEAR(scrolls[i], sum - std::floor(sum), 1e-9) << i;
        }
        const struct {
            double Z, repeat, sx, sy;
        } sprites[2] = {{zoom * k.zoom, k.repeat, scrolls[0], scrolls[1]},
                        {zoom * k.zoom * k.zoom0, k.repeat0, scrolls[2], scrolls[3]}};
        for (int q = 0; q < 2; ++q) {
            SCOPED_TRACE(q == 0 ? "first sprite" : "second sprite");
            const auto& s = sprites[q];
            // A sprite shows W / Z by H / Z world units around the camera. The factor W / H
            // belongs to v alone, and the second sprite's Z multiplies both zoom factors of the
            // table.
            const double ku = s.repeat / w, kv = s.repeat / h * (W / H);
            const double uL = (camera.x - W / 2 / s.Z) * ku + s.sx, uR = (camera.x + W / 2 / s.Z) * ku + s.sx;
            const double vT = (camera.y - H / 2 / s.Z) * kv + s.sy, vB = (camera.y + H / 2 / s.Z) * kv + s.sy;
            const std::array<double, 8> want{uL, vB, uL, vT, uR, vT, uR, vB};
            const auto got = uvOf(*layer, q);
            for (int i = 0; i < 8; ++i)
                EXPECT_NEAR(got[i], want[i], 1e-4 * std::max(1.0, std::abs(want[i]))) << i;
        }
        layer->destroy();
        EXPECT_EQ(layer->cloud, nullptr);
        // The first sprite wrote its coordinates into the picture's own texture, which the rain
        // pass uses again, so the full-picture coordinates are put back.
        picture->getTexture()->uv = GPUTexture::uvOf(picture->getTexture()->rect, 512, 256);
    }
}

TEST_F(WeatherLayersTest, StillCameraDriftsByTheTableAndDoubleZoomHalvesTheSpan) {
    for (bool rain : {false, true}) {
        SCOPED_TRACE(rain ? "rain" : "cloud");
        // Starting every offset at 0.5 leaves room before a wrap, which would add a whole repeat
        // to the differences below. Rain's vertical offset runs 0.46, 0.42, 0.38 over the three
        // steps.
        auto layer = make(rain, picture, [] { return 0.5; });
        const Vect camera(300, 200);
        layer->step(camera, 1);
        const auto a = uvOf(*layer, 0), a0 = uvOf(*layer, 1);
        layer->step(camera, 1);
        const auto b = uvOf(*layer, 0), b0 = uvOf(*layer, 1);
        const LayerWeather::Kind k = layer->kind();
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(b[c * 2] - a[c * 2], k.drift.x, 1e-6);
            EXPECT_NEAR(b[c * 2 + 1] - a[c * 2 + 1], k.drift.y, 1e-6);
            EXPECT_NEAR(b0[c * 2] - a0[c * 2], k.drift0.x, 1e-6);
            EXPECT_NEAR(b0[c * 2 + 1] - a0[c * 2 + 1], k.drift0.y, 1e-6);
        }
        if (rain) {
            // Both fall by 0.04 of the picture a frame while they slide apart.
            EXPECT_EQ(k.drift.y, -0.04);
            EXPECT_EQ(k.drift0.y, -0.04);
            EXPECT_LT(k.drift.x * k.drift0.x, 0);
        }
        // Twice the zoom: half the span, about the same centre (less one frame's drift).
        layer->step(camera, 2);
        const auto z = uvOf(*layer, 0), z0 = uvOf(*layer, 1);
        // Here near is the frame at zoom 1 and far the one at zoom 2. Entries 4 and 0 are right
        // and left u, entries 1 and 3 bottom and top v.
        for (const auto& [near, far] : {std::pair{b, z}, std::pair{b0, z0}}) {
            EXPECT_NEAR(far[4] - far[0], (near[4] - near[0]) / 2, 1e-6);
            EXPECT_NEAR(far[1] - far[3], (near[1] - near[3]) / 2, 1e-6);
        }
        EXPECT_NEAR((z[0] + z[4]) / 2 - (b[0] + b[4]) / 2, k.drift.x, 1e-6);
        layer->destroy();
    }
}

} // namespace
