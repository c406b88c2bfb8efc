// A distance-field text drawn through the stage, a layer and the text program on llvmpipe: white with its
// outline above red without one, over the stage's white backdrop.
#include "core/GPUAtlas.h"
#include "core/GPUFont.h"
#include "core/GPULayer.h"
#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "platform/gpu/GLTestWindow.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace platform;

namespace {

constexpr int CELL = 32;
constexpr int SW = 160, SH = 112;

// Two glyphs of a tiny distance-field sheet: "O" a disc, "I" a bar; distance 0.5 on the edge, falling
// by 0.05 per texel outwards. Colour channels 0: the outline is dark.
std::shared_ptr<Bitmap> glyphSheet() {
    auto sheet = std::make_shared<Bitmap>(2 * CELL, CELL, true, 0);
    for (int y = 0; y < CELL; ++y) {
        for (int x = 0; x < CELL; ++x) {
            double cx = x + 0.5 - CELL / 2.0, cy = y + 0.5 - CELL / 2.0;
            double disc = std::hypot(cx, cy) - 10;
            double bar = std::max(std::abs(cx) - 3, std::abs(cy) - 11);
            for (auto [edge, column] : {std::pair{disc, 0}, std::pair{bar, CELL}}) {
                auto a = std::uint32_t(std::lround(std::clamp(0.5 - edge * 0.05, 0.0, 1.0) * 255));
                sheet->setPixel32(column + x, y, a << 24);
            }
        }
    }
    return sheet;
}

std::shared_ptr<pugi::xml_document> glyphTable() {
    auto doc = std::make_shared<pugi::xml_document>();
    doc->load_string(
        "<font><info face=\"Round\" size=\"32\" padding=\"0,0,0,0\"/><common lineHeight=\"32\"/>"
        "<chars><char id=\"79\" x=\"0\" y=\"0\" width=\"32\" height=\"32\" xoffset=\"0\" "
        "yoffset=\"0\" xadvance=\"30\"/><char id=\"73\" x=\"32\" y=\"0\" width=\"32\" height=\"32\" "
        "xoffset=\"0\" yoffset=\"0\" xadvance=\"24\"/><char id=\"32\" x=\"0\" y=\"0\" width=\"0\" "
        "height=\"0\" xoffset=\"0\" yoffset=\"0\" xadvance=\"12\"/></chars></font>");
    return doc;
}

TEST(GPUTextRender, WhiteOutlinedAndRedDistanceFieldText) {
    GLTestWindow window(SW, SH);
    ASSERT_TRUE(window.context()) << "no GL context under the offscreen driver";
    GPUStage stage(nullptr, nullptr, Utils::Rect{0, 0, SW, SH}, 1);
    stage.gpuContext = window.context();
    stage.recreateContext();
    GPUManager manager(stage);
    auto atlas = std::make_shared<GPUAtlas>("fontDF", nullptr, glyphSheet());
    atlas->load();
    GPUFont font("fontDF", glyphTable(), atlas->getTexture());

    auto layer = std::make_shared<GPULayer>(atlas, GPUManager::PROG_FONT_DF);
    layer->isUI = true;
    stage.addLayer(layer);
    GPUText* white = font.getText(SW, 48, u"O I", 48, "center", "top", false, 0, 0, 1);
    white->setColor(GPUText::WHITE);
    white->y(4);
    GPUText* red = font.getText(SW, 48, u"O I", 48, "center", "top", false, 0, 0, 1);
    red->setColor(GPUText::RED);
    red->y(56);
    layer->addGroup(*white);
    layer->addGroup(*red);
    ASSERT_EQ(white->sprites.size(), 2u) << "the blank makes no sprite";

    stage.draw();
    RgbaImage image = window.context()->readBackBuffer();
    Bitmap picture = Bitmap::fromPixels(image.width, image.height, image.pixels, false);
    std::filesystem::create_directories(SKIDLOOP_BINARY_DIR "/test-output");
    EXPECT_TRUE(Png::writeFile(SKIDLOOP_BINARY_DIR "/test-output/distance-field-text.png", picture));

    // The disc of each line: its centre is the sprite's centre (48 units high at scale 1.5).
    auto centre = [](const GPUText* TEXT) {
        const GPUSprite* disc = TEXT->sprites[0];
        return std::pair{int(disc->x() + disc->width() / 2), int(disc->y() + disc->height() / 2)};
    };
    auto [wx, wy] = centre(white);
    auto [rx, ry] = centre(red);
    auto pixel = [&](int X, int Y) { return std::vector<int>(image.at(X, Y), image.at(X, Y) + 3); };
    EXPECT_EQ(pixel(wx, wy), (std::vector<int>{255, 255, 255}));
    std::vector<int> redCentre = pixel(rx, ry);
    EXPECT_EQ(redCentre[0], 255);
    EXPECT_NEAR(redCentre[1], 0.4 * 255, 2);
    EXPECT_NEAR(redCentre[2], 0.2667 * 255, 2);
    // Just outside the disc's edge (radius 15 on screen): a dark outline around white, none around red.
    std::vector<int> ring = pixel(wx + 17, wy);
    std::vector<int> redRing = pixel(rx + 17, ry);
    EXPECT_LT(ring[0], 240) << "white text is outlined";
    EXPECT_EQ(redRing, (std::vector<int>{255, 255, 255})) << "red text has no outline";
    EXPECT_EQ(pixel(2, 2), (std::vector<int>{255, 255, 255})) << "the backdrop";

    stage.removeLayer(layer);
    layer->destroy();
    white->dispose();
    red->dispose();
    GPUSprite::freeReleased();
}

} // namespace
