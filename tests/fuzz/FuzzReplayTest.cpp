// Every seed and every saved finding of the fuzzers, through the same entries the fuzzers call: a parser
// that crashes, hangs or leaks on one of them fails here under the sanitisers.
#include "debug.h"
#include "fuzz/FuzzEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class FuzzReplay : public testing::TestWithParam<fuzz::Target> {
protected:
    void TearDown() override { resetDebug(); }
};

TEST_P(FuzzReplay, EveryCorpusAndFindingFileParses) {
    fuzz::prepare();
    const auto folder = std::filesystem::path(SKIDLOOP_FIXTURES) / "fuzz" / GetParam().name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no seeds in " << folder;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Parsers, FuzzReplay, testing::ValuesIn(fuzz::targets()),
                         [](const testing::TestParamInfo<fuzz::Target>& INFO) {
                             return std::string(INFO.param.name);
                         });

} // namespace
