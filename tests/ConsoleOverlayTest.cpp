// The converters' console on a stage over llvmpipe, as the engine drives it: attached and shown in the key's
// handler, then shown again on every frame, below the top layer it is given.
#include "ConsoleOverlay.h"
#include "core/GPUAtlas.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "platform/gpu/GLTestWindow.h"
#include "platform/raster/Bitmap.h"
#include "support/ReadBackLayer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Pixels darker than the white clear in the top rows, where the first line stands.
int darkAtTop(const platform::RgbaImage& IMAGE) {
    int dark = 0;
    for (int y = 0; y < 16 && y < IMAGE.height; ++y)
        for (int x = 0; x < IMAGE.width; ++x)
            if (IMAGE.pixels[(static_cast<std::size_t>(y) * IMAGE.width + x) * 4] < 0x60) ++dark;
    return dark;
}

TEST(ConsoleOverlayTest, TextReachesTheScreenAndIsReplaced) {
    constexpr int W = 320, H = 120;
    GLTestWindow window(W, H);
    ASSERT_TRUE(window.context()) << "no GL context under the offscreen driver";
    GPUSprite::resetPool();
    GPUStage stage(nullptr, window.surface.get(), Utils::Rect{0, 0, W, H}, 1);
    GPUManager manager(stage);
    auto blank = std::make_shared<GPUAtlas>("blank", nullptr, std::make_shared<platform::Bitmap>(4, 4));
    blank->load();
    auto readBack = std::make_shared<ReadBackLayer>(blank, GPUManager::PROG_DEFAULT);
    readBack->isUI = true;
    // A transparent corner: a layer without sprites is not drawn.
    readBack->addChild(GPUSprite::getInstance(blank->getTexture()))->x(W - 4);
    stage.addLayer(readBack);

    ConsoleOverlay console;
    console.attach(stage, W, H);
    console.show("Converter initialized\n", readBack);
    for (int frame = 0; frame < 3; ++frame) {
        stage.draw();
        console.show("Converter initialized\n", readBack);
    }
    stage.draw();
    EXPECT_GT(darkAtTop(readBack->image), 50);

    // A new text replaces the old one on the next frame.
    console.show("", readBack);
    stage.draw();
    stage.draw();
    EXPECT_EQ(darkAtTop(readBack->image), 0);
    console.detach();
    stage.removeLayer(readBack);
    readBack->destroy();
}

} // namespace
