// The converters' console on a stage over llvmpipe, as the engine drives it: attached and shown in the key's
// handler, then shown again on every frame, below the top layer it is given; and its picture: light text on
// a dark panel that follows a long log to its end.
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

// Over the first line's rows: the dark panel's pixels and the light text's.
struct Ink {
    int dark = 0, light = 0;
};
Ink firstLine(const platform::RgbaImage& IMAGE) {
    Ink ink;
    for (int y = 8; y < 26 && y < IMAGE.height; ++y)
        for (int x = 0; x < IMAGE.width; ++x) {
            const std::uint8_t red = IMAGE.pixels[(static_cast<std::size_t>(y) * IMAGE.width + x) * 4];
            ink.dark += red < 0x40;
            ink.light += red > 0xC0 && x < 200;
        }
    return ink;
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
    const Ink shown = firstLine(readBack->image);
    EXPECT_GT(shown.dark, 500) << "the panel";
    EXPECT_GT(shown.light, 50) << "the text";

    // A new text replaces the old one on the next frame.
    console.show("", readBack);
    stage.draw();
    stage.draw();
    EXPECT_EQ(firstLine(readBack->image).dark, 0);
    console.detach();
    stage.removeLayer(readBack);
    readBack->destroy();
}

// A log taller than the console shows its last lines, as a terminal does: the run's outcome stays in sight.
TEST(ConsoleOverlayTest, ALongLogShowsItsLastLines) {
    std::string log;
    for (int i = 0; i < 40; ++i)
        log += "load race data - track" + std::to_string(i) + ".json\n";
    log += "# FINISHED";
    auto draw = [](const std::string& TEXT) {
        platform::Bitmap picture(320, 160, true, 0);
        ConsoleOverlay::draw(TEXT, picture);
        return picture;
    };
    const platform::Bitmap whole = draw(log);
    // What shows is the end: the picture is that of the last eleven lines, and it lacks without the last.
    std::size_t tail = log.size();
    for (int lines = 0; lines < 11; ++lines)
        tail = log.rfind('\n', tail - 1);
    EXPECT_EQ(draw(log.substr(tail + 1)).data(), whole.data());
    EXPECT_NE(draw(log.substr(0, log.rfind('\n') + 1)).data(), whole.data());
    // A short text sits on a panel at the top left, the rest of the picture stays clear.
    const platform::Bitmap brief = draw("Converter initialized\n");
    EXPECT_EQ(brief.getPixel32(2, 2), ConsoleOverlay::PANEL);
    EXPECT_EQ(brief.getPixel32(300, 140), 0u);
}

} // namespace
