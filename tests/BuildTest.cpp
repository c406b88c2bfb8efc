/*
 * Runs the built binary with its version switch through a shell pipe and expects exit status 0 and
 * its name in the output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The game binary builds and starts.
TEST(Build, GameBinaryPrintsVersion) {
    std::string cmd = std::string(SKIDLOOP_BINARY_DIR) + "/skidloop --version";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[128] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, pipe);
    int rc = pclose(pipe);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(std::string(buf, n).find("skidloop"), std::string::npos);
}
