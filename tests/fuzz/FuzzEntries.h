#pragma once
// One entry per parser of outside data. The libFuzzer targets (fuzz/) and the corpus replay of the test
// suite call the same functions, so whatever the fuzzer found is replayed by every build.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace fuzz {

using Entry = int (*)(const std::uint8_t* DATA, std::size_t SIZE);

struct Target {
    const char* name;
    Entry entry;
};
// Test names and messages show the target by its name.
inline void PrintTo(const Target& TARGET, std::ostream* OUT) {
    *OUT << TARGET.name;
}

// Every target by its name, which is also its corpus folder under tests/fixtures/fuzz/.
const std::vector<Target>& targets();

// Logging off and the settings the parsers read reset; called once before the first input.
void prepare();

int layout(const std::uint8_t* DATA, std::size_t SIZE);
int converter(const std::uint8_t* DATA, std::size_t SIZE);
int timesSheet(const std::uint8_t* DATA, std::size_t SIZE);
int driverData(const std::uint8_t* DATA, std::size_t SIZE);
int translationFile(const std::uint8_t* DATA, std::size_t SIZE);
int translationSheet(const std::uint8_t* DATA, std::size_t SIZE);
int atlasXml(const std::uint8_t* DATA, std::size_t SIZE);
int fontXml(const std::uint8_t* DATA, std::size_t SIZE);
int platformConfig(const std::uint8_t* DATA, std::size_t SIZE);
int settingsStore(const std::uint8_t* DATA, std::size_t SIZE);
int png(const std::uint8_t* DATA, std::size_t SIZE);
int compressedTexture(const std::uint8_t* DATA, std::size_t SIZE);
int nativeAnswer(const std::uint8_t* DATA, std::size_t SIZE);
int ghost(const std::uint8_t* DATA, std::size_t SIZE);

} // namespace fuzz
