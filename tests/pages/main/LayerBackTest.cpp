// The main menu's backdrop strip: it covers screens of any shape, and its slides in and out.
#include "pages/main/LayerBack.h"

#include "pages/main/MainMenuFixture.h"

#include <cmath>

namespace {

class LayerBackTest : public main_menu_test::MainMenuFixture {
protected:
    // Puts a strip with two pictures of the given sizes on the fixture's stage. The sizes may
    // exceed the 64 x 64 bitmap, since the tests read geometry and not pixels.
    std::shared_ptr<LayerBack> make(int W0, int H0, int W1, int H1) {
        auto atlas = std::make_shared<GPUAtlas>("back", nullptr, std::make_shared<platform::Bitmap>(64, 64));
        atlas->load();
        atlas->addTexture("back0", 0, 0, W0, H0, NAN, NAN, NAN, NAN);
        atlas->addTexture("back1", 0, 0, W1, H1, NAN, NAN, NAN, NAN);
        auto layer = std::make_shared<LayerBack>(atlas);
        stage->addLayer(layer);
        return layer;
    }
};

// The larger of width / w0 and height / h0 scales both pictures, so the first leaves no gap either
// way. For 1024 x 768 that is max(1.067, 1.2) = 1.2: it grows to 1152 x 768, its 128 spare pixels
// give x = -64, and the second starts at -64 + 1152 = 1088 with its foot on the same bottom edge,
// 768 - 240 = 528.
TEST_F(LayerBackTest, TheFirstPictureCoversTheScreenCentredAndTheSecondFollowsOnItsRight) {
    struct Case {
        const char* name;
        int width, height, w0, h0, w1, h1;
        double scale, x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"same shape, half size", 960, 640, 480, 320, 240, 100, 2, 0, 0, 960, 440},
        // 1136 / 960 wins over 640 / 640; the overhang splits top and bottom, rounded up at the half.
        {"wider screen", 1136, 640, 960, 640, 300, 200, 1136.0 / 960, 0, -59, 1136,
         640 * (1136.0 / 960) - 59 - 200 * (1136.0 / 960)},
        {"taller screen", 1024, 768, 960, 640, 300, 200, 1.2, -64, 0, 1088, 528},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::WIDTH = c.width;
        Engine::HEIGHT = c.height;
        auto layer = make(c.w0, c.h0, c.w1, c.h1);
        EXPECT_DOUBLE_EQ(layer->b0->scale(), c.scale);
        EXPECT_DOUBLE_EQ(layer->b1->scale(), c.scale);
        EXPECT_DOUBLE_EQ(layer->b0->x(), c.x0);
        EXPECT_DOUBLE_EQ(layer->b0->y(), c.y0);
        EXPECT_DOUBLE_EQ(layer->b1->x(), c.x1);
        EXPECT_DOUBLE_EQ(layer->b1->y(), c.y1);
        EXPECT_LE(layer->b0->left(), 0);
        EXPECT_GE(layer->b0->right(), c.width);
        EXPECT_LE(layer->b0->top(), 0);
        EXPECT_GE(layer->b0->bottom(), c.height);
        EXPECT_EQ(layer->scroll(), 0);
        stage->removeLayer(layer);
        layer->destroy();
    }
}

// Seconds count as 60 frames: 0.1 is 6 frames of delay, and the slide takes 24 more, so frame 18
// is its middle and shows half of 1440.
TEST_F(LayerBackTest, SlidesInFromTheLeftAfterItsDelayAndOutToTheLeft) {
    auto layer = make(480, 320, 240, 100); // scaled: 960 + 480
    layer->animateIn(0.1);
    EXPECT_DOUBLE_EQ(layer->scroll(), 1440) << "at its start at once";
    frames(6);
    EXPECT_DOUBLE_EQ(layer->scroll(), 1440) << "held through the delay";
    frames(12);
    EXPECT_DOUBLE_EQ(layer->scroll(), 720) << "half way, quad in-out";
    frames(12);
    EXPECT_DOUBLE_EQ(layer->scroll(), 0);
    EXPECT_DOUBLE_EQ(layer->b0->x(), 0);

    layer->animateOut(0);
    frames(24);
    EXPECT_DOUBLE_EQ(layer->scroll(), 1450) << "10 pixels beyond both pictures";
    // Destroyed mid-slide, the strip's tween goes with it.
    layer->animateIn(0);
    frames(3);
    // The test's own shared pointer keeps the layer object alive past destroy(), so scroll() can
    // still be asked below.
    stage->removeLayer(layer);
    layer->destroy();
    frames(30);
    EXPECT_EQ(layer->scroll(), 0);
}

} // namespace
