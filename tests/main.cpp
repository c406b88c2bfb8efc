#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // No display and no sound card, however the tests are started; an explicit setting wins.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
