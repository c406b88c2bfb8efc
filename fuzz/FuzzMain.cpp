// One libFuzzer binary per parser; FUZZ_ENTRY names its entry (tests/fuzz/FuzzEntries.h).
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* DATA, std::size_t SIZE) {
    return fuzz::FUZZ_ENTRY(DATA, SIZE);
}
