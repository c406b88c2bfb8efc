// The build remakes a deleted asset only when content/steps.txt lists it among its step's files: every file
// of the application folder must be listed (the build writes the expanded lists to content-steps/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

TEST(ContentSteps, EveryAssetIsListedWithTheStepThatWritesIt) {
    const fs::path lists = fs::path(SKIDLOOP_BINARY_DIR) / "content-steps" / "outputs.cmake";
    std::ifstream in(lists, std::ios::binary);
    ASSERT_TRUE(in) << lists << " is missing: the build writes it";
    const std::string text(std::istreambuf_iterator<char>(in), {});
    std::set<fs::path> listed;
    const std::regex quoted(R"(\[==\[([^\]]*)\]==\])");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it)
        listed.insert(fs::path((*it)[1].str()).lexically_normal());

    const fs::path assets = fs::path(SKIDLOOP_ASSETS_DIR).lexically_normal();
    ASSERT_TRUE(fs::is_directory(assets)) << assets << " is missing: the build makes it";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(assets)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_TRUE(listed.count(entry.path().lexically_normal()))
            << fs::relative(entry.path(), assets)
            << " is not listed in content/steps.txt: list it with the step that writes it (or remove it)";
    }
    EXPECT_GT(files, 0);
}
