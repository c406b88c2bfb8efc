// The fly points of the main menu's sprites on a 960 x 640 screen at asset scale 1 (10 pixels beyond the
// edges), from a central home and from homes near the corners where the slope meets the top or the bottom
// edge first.
#include "pages/main/FlyPath.h"

#include "Engine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FlyPathTest, PointsOffScreenAlongTheSlope) {
    const int width = Engine::WIDTH, height = Engine::HEIGHT;
    const double scale = Engine::SCALE;
    Engine::WIDTH = 960;
    Engine::HEIGHT = 640;
    Engine::SCALE = 1;
    struct Case {
        const char* name;
        double x0, y0;
        int direction;
        FlyPath::Point expected;
    };
    // A 100 x 50 frame: off the top means y = -60, off the bottom y = 650, off the left x = -110 (-160 going
    // down-left), off the right x = 970.
    const Case cases[] = {
        {"central, up-left", 400, 300, FlyPath::UP_LEFT, {-110, 45}},
        {"central, up-right", 400, 300, FlyPath::UP_RIGHT, {970, 15}},
        {"central, down-right", 400, 300, FlyPath::DOWN_RIGHT, {970, 585}},
        {"central, down-left", 400, 300, FlyPath::DOWN_LEFT, {-160, 580}},
        {"top-left, up-left meets the top", 60, 20, FlyPath::UP_LEFT, {-100, -60}},
        {"top-left, up-right meets the top", 60, 20, FlyPath::UP_RIGHT, {220, -60}},
        {"top-left, down-right", 60, 20, FlyPath::DOWN_RIGHT, {970, 475}},
        {"top-left, down-left", 60, 20, FlyPath::DOWN_LEFT, {-160, 130}},
        {"bottom, down-right meets the bottom", 800, 600, FlyPath::DOWN_RIGHT, {900, 650}},
        {"bottom, down-left meets the bottom", 800, 600, FlyPath::DOWN_LEFT, {700, 650}},
        {"bottom, up-left", 800, 600, FlyPath::UP_LEFT, {-110, 145}},
        {"bottom, up-right", 800, 600, FlyPath::UP_RIGHT, {970, 515}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlyPath::Point p = FlyPath::getPoint(c.direction, c.x0, c.y0, 100, 50);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x);
        EXPECT_DOUBLE_EQ(p.y, c.expected.y);
        // On the slope through the home, on the side the direction names, and out of sight.
        EXPECT_DOUBLE_EQ(std::abs(p.y - c.y0) * 2, std::abs(p.x - c.x0));
        EXPECT_EQ(p.y < c.y0, c.direction == FlyPath::UP_LEFT || c.direction == FlyPath::UP_RIGHT);
        EXPECT_EQ(p.x < c.x0, c.direction == FlyPath::UP_LEFT || c.direction == FlyPath::DOWN_LEFT);
        EXPECT_TRUE(p.x + 100 <= 0 || p.x >= 960 || p.y + 50 <= 0 || p.y >= 640);
    }
    // At half scale the margin is 5 pixels.
    Engine::SCALE = 0.5;
    EXPECT_EQ(FlyPath::getPoint(FlyPath::UP_RIGHT, 60, 20, 100, 50), (FlyPath::Point{210, -55}));
    Engine::WIDTH = width;
    Engine::HEIGHT = height;
    Engine::SCALE = scale;
}

TEST(FlyPathTest, SecondsBecomeWholeFrames) {
    // (0.2 + 0.1) * 60 is 18.000000000000004 in doubles: a delay counted raw would end a frame late.
    EXPECT_EQ(FlyPath::frames(0.2 + 0.6) + 1, 49);
    EXPECT_EQ(FlyPath::frames(0 + 0.4) + 1, 25);
    EXPECT_EQ(FlyPath::frames(0.3 + 0.3) + 1, 37);
    EXPECT_EQ(FlyPath::frames(0.05), 3);
    EXPECT_EQ(FlyPath::frames(0.1 + 0.2), 18);
}

} // namespace
