// The stage, a layer and its sprites on llvmpipe: a 4 x 4 picture of four coloured squares drawn plain,
// turned a quarter clockwise, mirrored and half faded (the alpha program), read back pixel by pixel and
// written to a PNG.
#include "core/GPULayer.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "platform/gpu/GLTestWindow.h"
#include "platform/raster/Png.h"
#include "support/ReadBackLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using platform::Bitmap;

constexpr std::uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, BLACK = 0xFF000000;

TEST(GPUStageGLTest, SpritesDrawPlainTurnedMirroredAndFaded) {
    constexpr int W = 80, H = 48;
    GLTestWindow window(W, H);
    ASSERT_TRUE(window.context()) << "no GL context under the offscreen driver";
    GPUSprite::resetPool();
    GPUStage stage(nullptr, window.surface.get(), Utils::Rect{0, 0, W, H}, 1);
    ASSERT_EQ(stage.gpuContext, window.context());
    stage.gpuContext->setErrorChecking(true);
    GPUManager manager(stage);

    // Top-left red, top-right green, bottom-left blue, bottom-right black, each 2 x 2 texels.
    auto bitmap = std::make_shared<Bitmap>(4, 4, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bitmap->setPixel32(x, y, y < 2 ? (x < 2 ? RED : GREEN) : (x < 2 ? BLUE : BLACK));
    auto atlas = std::make_shared<GPUAtlas>("squares", nullptr, bitmap);
    atlas->load();
    auto layer = std::make_shared<ReadBackLayer>(atlas, GPUManager::PROG_ALPHA);
    layer->isUI = true;

    auto add = [&](double X, double Y) {
        GPUSprite* s = layer->addChild(GPUSprite::getInstance(atlas->getTexture()));
        s->pivot(0.5);
        s->scale(4); // 16 x 16 on screen
        s->x(X);
        s->y(Y);
        return s;
    };
    add(8, 8);                            // plain
    add(28, 8)->rotation(M_PI / 2);       // a quarter turn clockwise
    add(48, 8)->flipX(true);              // mirrored
    add(68, 8)->alpha(0.5);               // half faded over the white clear
    add(8, 32)->rotation(M_PI);           // half turn
    add(28, 32)->setSize(20, 24, 32, 16); // stretched to 32 x 16 from its corner
    stage.addLayer(layer);
    stage.draw();
    ASSERT_EQ(layer->image.width, W);

    struct Expect {
        const char* name;
        int x, y;
        std::array<int, 3> rgb;
    };
    const std::array<int, 3> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0},
        white{255, 255, 255};
    const std::vector<Expect> expected = {
        {"plain top-left", 4, 4, red},
        {"plain top-right", 12, 4, green},
        {"plain bottom-left", 4, 12, blue},
        {"plain bottom-right", 12, 12, black},
        {"turned top-left", 24, 4, blue},
        {"turned top-right", 32, 4, red},
        {"turned bottom-right", 32, 12, green},
        {"turned bottom-left", 24, 12, black},
        {"mirrored top-left", 44, 4, green},
        {"mirrored top-right", 52, 4, red},
        {"mirrored bottom-left", 44, 12, black},
        {"faded red", 64, 4, {255, 128, 128}},
        {"faded black", 72, 12, {128, 128, 128}},
        {"half turn top-left", 4, 28, black},
        {"half turn bottom-right", 12, 36, red},
        {"stretched top-left", 24, 28, red},
        {"stretched far right", 50, 28, green},
        {"stretched bottom", 24, 38, blue},
        {"outside every sprite", 40, 44, white},
        {"between sprites", 18, 8, white},
    };
    for (const Expect& e : expected) {
        const std::uint8_t* p = layer->image.at(e.x, e.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], e.rgb[c], 1) << e.name << " channel " << c;
    }

    Bitmap shot = Bitmap::fromPixels(W, H, layer->image.pixels, false);
    std::filesystem::create_directories(SKIDLOOP_BINARY_DIR "/test-output");
    EXPECT_TRUE(platform::Png::writeFile(SKIDLOOP_BINARY_DIR "/test-output/stage-sprites.png", shot));
    stage.removeLayer(layer);
    layer->destroy();
}

} // namespace
