#include <gtest/gtest.h>

#include <cstdlib>

// The leak checker's walk over dynamic thread-local storage trips over Mesa's threads (its tracer segfaults
// on a bogus DTLS range, depending on where the environment and arguments happen to lie), so thread-local
// storage is left out of the walk. Only read by sanitised builds.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv) {
    // No display and no sound card, however the tests are started; an explicit setting wins.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
