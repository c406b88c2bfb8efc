// The frame-rate box on llvmpipe: four seconds of frames at different rates, drawn as the stage's top layer
// over a blue backdrop at twice the box's size (a 320 dots-per-inch screen), read back and written to a PNG.
#include "FPSDisplay.h"
#include "core/GPULayer.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "platform/Clock.h"
#include "platform/gpu/GLTestWindow.h"
#include "platform/raster/Png.h"
#include "support/ReadBackLayer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using platform::Bitmap;

constexpr std::uint32_t BACKDROP = 0xFF4080C0;

TEST(FPSDisplayGLTest, BoxShowsTheRateTextAndGraphOverThePage) {
    constexpr int W = 200, H = 100;
    GLTestWindow window(W, H);
    ASSERT_TRUE(window.context()) << "no GL context under the offscreen driver";
    GPUSprite::resetPool();
    platform::ManualClock clock;
    GPUStage stage(nullptr, window.surface.get(), Utils::Rect{0, 0, W, H}, 1);
    stage.gpuContext->setErrorChecking(true);
    GPUManager manager(stage);

    auto backdropAtlas =
        std::make_shared<GPUAtlas>("backdrop", nullptr, std::make_shared<Bitmap>(1, 1, false, BACKDROP));
    backdropAtlas->load();
    auto backdrop = std::make_shared<GPULayer>(backdropAtlas, GPUManager::PROG_DEFAULT);
    backdrop->isUI = true;
    backdrop->addChild(GPUSprite::getInstance(backdropAtlas->getTexture()))->setSize(0, 0, W, H);
    stage.addLayer(backdrop);

    FPSDisplay fps;
    fps.attach(stage, 2);
    ASSERT_EQ(stage.layers().back(), fps.layer());
    // Seconds of 60, 30, 45 and 54 frames: each second's last frame comes just past its 1000 ms.
    for (int frames : {60, 30, 45, 54}) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(i + 1 == frames ? 1000.0 / frames + 1 : 1000.0 / frames);
            fps.onFrame();
        }
    }
    EXPECT_EQ(fps.text(), "FPS: 54 / 60");

    auto clearAtlas = std::make_shared<GPUAtlas>("clear", nullptr, std::make_shared<Bitmap>(1, 1, true, 0));
    clearAtlas->load();
    auto reader = std::make_shared<ReadBackLayer>(clearAtlas, GPUManager::PROG_DEFAULT);
    reader->isUI = true;
    reader->addChild(GPUSprite::getInstance(clearAtlas->getTexture()));
    stage.addLayer(reader);
    stage.draw();
    ASSERT_EQ(reader->image.width, W);

    auto rgb = [&](int X, int Y) {
        const std::uint8_t* p = reader->image.at(X, Y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto near = [](std::array<int, 3> A, std::array<int, 3> B) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(A[c] - B[c]) > 2) return false;
        return true;
    };
    const std::array<int, 3> backdropRgb{0x40, 0x80, 0xC0}, boxRgb{0x10, 0x20, 0x30}, yellow{255, 255, 0};
    EXPECT_TRUE(near(rgb(150, 50), backdropRgb)) << "right of the box";
    EXPECT_TRUE(near(rgb(10, 85), backdropRgb)) << "below the box";
    EXPECT_TRUE(near(rgb(120, 5), boxRgb)) << "the box, right of its text";
    // The graph, 15 box pixels down, 2 screen pixels per box pixel; the newest second on the left.
    struct Dot {
        int column, value;
    };
    for (const Dot& d : {Dot{0, 18}, Dot{1, 15}, Dot{2, 10}, Dot{3, 20}}) {
        const int x = 2 * d.column + 1, y = 2 * (FPSDisplay::GRAPH_TOP + 20 - d.value) + 1;
        EXPECT_TRUE(near(rgb(x, y), yellow)) << "dot of column " << d.column;
        EXPECT_TRUE(near(rgb(x, y + 2), boxRgb)) << "below the dot of column " << d.column;
    }
    EXPECT_TRUE(near(rgb(2 * 4 + 1, 2 * (FPSDisplay::GRAPH_TOP + 10) + 1), boxRgb)) << "no fifth dot";
    // The text line: yellow strokes in the box's top 15 pixels.
    int textPixels = 0;
    for (int y = 0; y < 2 * FPSDisplay::GRAPH_TOP; ++y)
        for (int x = 0; x < 2 * FPSDisplay::WIDTH; ++x) {
            auto p = rgb(x, y);
            textPixels += p[0] > 180 && p[1] > 180 && p[2] < 120;
        }
    EXPECT_GT(textPixels, 40);

    Bitmap shot = Bitmap::fromPixels(W, H, reader->image.pixels, false);
    std::filesystem::create_directories(SKIDLOOP_BINARY_DIR "/test-output");
    EXPECT_TRUE(platform::Png::writeFile(SKIDLOOP_BINARY_DIR "/test-output/fps-display.png", shot));
    fps.destroy();
    EXPECT_EQ(stage.layers().size(), 2U);
    for (const auto& layer : std::vector(stage.layers())) {
        stage.removeLayer(layer);
        layer->destroy();
    }
}

} // namespace
