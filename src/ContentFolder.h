#pragma once
// Where the developer converters (F1, F2) find their content sources ("content/..."): named from the working
// folder, which scripts/play makes the repository's root. A desktop build started from anywhere else finds
// them in the source folder it was built from.
#include <filesystem>
#include <string>

class ContentFolder {
public:
    // The source folder compiled into the build; empty when it names none (nothing is then looked up).
    static std::string BUILT_FROM;
    static void resetSettings();

    // PATH itself when it is absolute, when it exists from the working folder or when BUILT_FROM does not
    // hold it either; else PATH under BUILT_FROM.
    static std::filesystem::path locate(const std::filesystem::path& PATH);
};
