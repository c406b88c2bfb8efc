// The shared background: its parallax arithmetic, its draw on the recording context, and one render of the
// shipped tile on llvmpipe scrolled by a fractional offset, checked against the tile and written to a PNG.
#include "pages/LayerBackground.h"

#include "Engine.h"
#include "backtile/BackTile.h"
#include "platform/gpu/GLTestWindow.h"
#include "platform/raster/Png.h"
#include "support/StageFixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

// Checks the scrolling background at three levels: the offset numbers alone, the draw call the
// stage issues on a recording context, and the pixels of a real GL render. In each, savePos() and
// setTarget() determine the horizontal offset in off[0], and drawing passes it on to shift the
// wrapped tile. Engine::WIDTH and Engine::HEIGHT are shared static state that the tests overwrite,
// so the fixture saves and restores them; the GL test stands outside the fixture and does so
// itself.
class LayerBackgroundTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        width = Engine::WIDTH;
        height = Engine::HEIGHT;
    }
    void TearDown() override {
        Engine::WIDTH = width;
        Engine::HEIGHT = height;
        StageFixture::TearDown();
    }
    // A blank picture without a table is enough where only sizes and draw state are checked. The
    // atlas is loaded before a layer is made from it.
    std::shared_ptr<GPUAtlas> tile(int W, int H) {
        auto made = std::make_shared<GPUAtlas>("backTile", nullptr, std::make_shared<platform::Bitmap>(W, H));
        made->load();
        return made;
    }
    int width = 0, height = 0;
};

TEST_F(LayerBackgroundTest, ParallaxOffsets) {
    // One call: 's' savePos(value) or 't' setTarget(value); then the offset u (in tiles) after it.
    struct Call {
        char op;
        double value;
        // The remainder keeps the sign of the position. With a 256 wide tile, 300 leaves 44 and
        // gives 300 / 256 - 1 = 0.171875, while -300 leaves -44 and gives -0.171875.
        double u;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
    };
    const double tw = 256;
    // savePos() moves the origin and leaves the offset alone; a later setTarget() counts from that
    // origin. In the third case 700 leaves 188, savePos(0) keeps it, and a target of 30 then gives
    // 188 + 30 = 218, over 256.
    const std::vector<Case> cases = {
        {"a fresh layer follows the scroll, in tiles, less whole tiles", {{'t', 300, 300 / tw - 1}}},
        {"savePos then setTarget with the same value keeps the offset",
         {{'t', 700, 700 / tw - 2}, {'s', 700, 700 / tw - 2}, {'t', 700, 700 / tw - 2}}},
        {"a new page at scroll 0 goes on from where the old one left",
         {{'t', 700, 700 / tw - 2}, {'s', 0, 700 / tw - 2}, {'t', 0, 188 / tw}, {'t', 30, 218 / tw}}},
        {"a negative target gives a negative offset", {{'t', -100, -100 / tw}, {'t', -300, -300 / tw + 1}}},
        {"savePos with a negative origin keeps the offset",
         {{'t', -100, -100 / tw}, {'s', 50, -100 / tw}, {'t', 50, -100 / tw}, {'t', 0, -150 / tw}}},
        {"savePos with a negative value",
         {{'t', 40, 40 / tw}, {'s', -120, 40 / tw}, {'t', -120, 40 / tw}, {'t', -400, -240 / tw}}},
        {"the pack list at 0.3 after the main menu",
         {{'t', 513, 513 / tw - 2}, {'s', 0.3 * 0, 513 / tw - 2}, {'t', 0.3 * 400, (1 + 120) / tw}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new layer for each case, because the origin set by savePos() would otherwise carry
        // over into the next one.
        LayerBackground layer(tile(256, 128));
        // The expected values are fractions of tw, so a different tile width would make the whole
        // table meaningless; hence the assert.
        ASSERT_EQ(layer.tileWidth(), tw);
        for (const Call& call : c.calls) {
            if (call.op == 's')
                layer.savePos(call.value);
            else
                layer.setTarget(call.value);
            EXPECT_NEAR(layer.off[0], call.u, 1e-6) << call.op << " " << call.value;
            EXPECT_EQ(layer.off[1], 0);
            EXPECT_EQ(layer.off[2], 1);
            EXPECT_EQ(layer.off[3], 1);
        }
        layer.destroy();
    }
}

TEST_F(LayerBackgroundTest, DrawsOneFullScreenQuadThatReplacesWhatIsUnder) {
    // The size is set before the layer is made, since its quad is compared with 800 x 600 straight
    // after construction.
    Engine::WIDTH = 800;
    Engine::HEIGHT = 600;
    auto background = std::make_shared<LayerBackground>(tile(256, 128));
    EXPECT_TRUE(background->isUI);
    EXPECT_FALSE(background->touchable);
    ASSERT_NE(background->water, nullptr);
    EXPECT_EQ(background->numChildren, 1);
    EXPECT_DOUBLE_EQ(background->water->width(), 800);
    EXPECT_DOUBLE_EQ(background->water->height(), 600);
    stage->addLayer(background);
    GPUSprite* above = sprite(10, 10);
    addLayer()->addChild(above);
    // With a tile 256 wide this gives -64 / 256 = -0.25, the first component expected in vertex
    // constant 8 below.
    background->setTarget(-64);
    stage->draw();

    ASSERT_EQ(gpu->draws.size(), 2u);
    const auto& back = gpu->draws[0];
    EXPECT_EQ(back.firstIndex, 0);
    EXPECT_EQ(back.numTriangles, 2);
    // ONE and ZERO take the source colour whole and drop what was in the buffer, so the background
    // needs no cleared or blended ground under it.
    EXPECT_EQ(back.source, platform::BlendFactor::ONE);
    EXPECT_EQ(back.destination, platform::BlendFactor::ZERO);
    EXPECT_EQ(back.program, gpu->draws[0].program);
    const std::array<float, 4> off{-0.25f, 0, 1, 1};
    EXPECT_EQ(gpu->vertexConstant(8), off);
    // The next layer gets the usual blend back.
    EXPECT_EQ(gpu->draws[1].source, platform::BlendFactor::ONE);
    EXPECT_EQ(gpu->draws[1].destination, platform::BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    EXPECT_NE(gpu->draws[1].program, back.program);
    ASSERT_NE(background->postFilterVertexBuffer, nullptr);
    ASSERT_NE(background->postFilterIndexBuffer, nullptr);

    background->destroy();
    EXPECT_EQ(background->water, nullptr);
    EXPECT_EQ(background->numChildren, 0);
}

// Reads the back buffer right after the quad is drawn.
class ReadBackBackground : public LayerBackground {
public:
    using LayerBackground::LayerBackground;
    // The pixels are fetched inside the layer's own draw, because the content of a GL back buffer
    // is undefined once the buffers have been swapped.
    void draw() override {
        LayerBackground::draw();
        image = _gpuContext->readBackBuffer();
    }
    platform::RgbaImage image;
};

TEST(LayerBackgroundGLTest, TheTileWrapsAcrossTheScreenScrolledByHalfATexel) {
    constexpr int W = 640, H = 360;
    GLTestWindow window(W, H);
    ASSERT_TRUE(window.context()) << "no GL context under the offscreen driver";
    const int width = Engine::WIDTH, height = Engine::HEIGHT;
    Engine::WIDTH = W;
    Engine::HEIGHT = H;
    GPUSprite::resetPool();
    {
        // The inner block ends the stage, the manager and the layer while the window still holds
        // its GL context and before the Engine size is put back.
        GPUStage stage(nullptr, window.surface.get(), Utils::Rect{0, 0, W, H}, 1);
        stage.gpuContext->setErrorChecking(true);
        GPUManager manager(stage);
        auto picture = std::make_shared<platform::Bitmap>(backtile::draw(1));
        ASSERT_EQ(picture->width(), backtile::TILE_SIZE);
        auto atlas = std::make_shared<GPUAtlas>("backTile", nullptr, picture, true);
        atlas->load();
        auto layer = std::make_shared<ReadBackBackground>(atlas);
        stage.addLayer(layer);
        // 100.5 logical units: every screen pixel's centre falls between two texels.
        layer->savePos(0);
        // The centre of screen pixel x is at x + 0.5, so it samples at x + 101, exactly the border
        // between texels x + 100 and x + 101. Linear filtering weighs the two equally.
        layer->setTarget(100.5);
        stage.draw();
        ASSERT_EQ(layer->image.width, W);

        // Linear filtering with wrap-around: the mean of the two texels either side, the seam included.
        const platform::Bitmap& tile = *picture;
        int worst = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // At x = 0 these are texels 100 and 101. At the seam, x = width - 101, they are
                // the last texel and texel 0, which holds only if the texture repeats.
                const int t0 = (x + 100) % tile.width(), t1 = (x + 101) % tile.width();
                // There is no vertical scroll, so rows match texel rows one to one and just repeat
                // after the tile's height.
                const int ty = y % tile.height();
                const std::uint8_t* got = layer->image.at(x, y);
                for (int c = 0; c < 3; ++c) {
                    // Channels 0, 1 and 2 need shifts of 16, 8 and 0: red, green and blue in the
                    // packed pixel, in the byte order of the image read back.
                    const int shift = 16 - 8 * c;
                    const int a = (tile.getPixel32(t0, ty) >> shift) & 0xFF,
                              b = (tile.getPixel32(t1, ty) >> shift) & 0xFF;
                    // The integer mean drops a half, as for 10 and 13, which give 11. The limit of
                    // 3 leaves room for that and for rounding in the filter. Keeping the worst
                    // value gives one failure message instead of one for each pixel.
                    worst = std::max(worst, std::abs(got[c] - (a + b) / 2));
                }
            }
        EXPECT_LE(worst, 3) << "largest channel difference from the wrapped, filtered tile";

        platform::Bitmap shot = platform::Bitmap::fromPixels(W, H, layer->image.pixels, false);
        std::filesystem::create_directories(SKIDLOOP_BINARY_DIR "/test-output");
        EXPECT_TRUE(
            platform::Png::writeFile(SKIDLOOP_BINARY_DIR "/test-output/background-scrolled.png", shot));
        // The layer leaves the stage before it is destroyed, so the stage does not hold on to a
        // dead one.
        stage.removeLayer(layer);
        layer->destroy();
    }
    Engine::WIDTH = width;
    Engine::HEIGHT = height;
}

} // namespace
