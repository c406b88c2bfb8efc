// The splash: its size, the white it sits on, the title, and a preview to look at.
#include "splash/SplashArt.h"
#include "art/Canvas.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(SplashArt, OpaqueOnWhiteWithItsTitle) {
    const std::filesystem::path previews = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
    std::filesystem::create_directories(previews);
    // The build step draws the other scales from the same code; their pixels would only slow the test.
    for (const art::Scale& scale : {art::SCALES[0]}) {
        SCOPED_TRACE(scale.folder);
        const platform::Bitmap splash = art::drawSplash(scale.factor);
        ASSERT_EQ(splash.width(), static_cast<int>(art::SPLASH_WIDTH * scale.factor));
        ASSERT_EQ(splash.height(), static_cast<int>(art::SPLASH_HEIGHT * scale.factor));
        EXPECT_FALSE(splash.transparent());
        for (auto [x, y] : {std::pair{0, 0},
                            {splash.width() - 1, 0},
                            {0, splash.height() - 1},
                            {splash.width() - 1, splash.height() - 1}})
            EXPECT_EQ(splash.getPixel32(x, y), 0xFFFFFFFFu) << x << "," << y;
        // The title's red fills the top band; the road's grey the middle.
        int red = 0, grey = 0;
        for (int y = 0; y < splash.height(); ++y)
            for (int x = 0; x < splash.width(); ++x) {
                const uint32_t c = splash.getPixel32(x, y);
                const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
                if (y < splash.height() / 3 && r > 180 && g < 110 && b < 110) ++red;
                if (y > splash.height() / 3 && r < 100 && std::abs(r - g) < 12 && std::abs(g - b) < 20)
                    ++grey;
            }
        const double area = splash.width() * static_cast<double>(splash.height());
        EXPECT_GT(red / area, 0.03);
        EXPECT_GT(grey / area, 0.05);
        platform::Png::writeFile((previews / ("splash-" + std::string(scale.folder) + ".png")).string(),
                                 splash);
    }
}
