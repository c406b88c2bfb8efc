#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The four folders the game reads and writes, and the one way to put a name from data inside one of them.
class Folders {
public:
    // Sub-folder of the user's data and cache folders.
    static constexpr const char* APP_FOLDER_NAME = "skid-loop";

    std::filesystem::path application; // read-only assets: database, atlases, sounds
    std::filesystem::path storage;     // the player's data: settings store, user database
    std::filesystem::path cache;       // files the game can make again: font atlases
    std::filesystem::path desktop;     // where the desktop developer tools save

    // Desktop defaults: application = EXE_FOLDER/assets, storage = $XDG_DATA_HOME/skid-loop,
    // cache = $XDG_CACHE_HOME/skid-loop, desktop = the user's desktop folder (~/Desktop when none is set).
    static Folders desktopDefaults(const std::filesystem::path& EXE_FOLDER);
    // The desktop defaults with the command line's "--assets DIR", "--storage DIR", "--cache DIR" and
    // "--desktop DIR" (or "--assets=DIR") applied; other arguments are left to their readers.
    static Folders fromArguments(const std::vector<std::string>& ARGS,
                                 const std::filesystem::path& EXE_FOLDER);
    // The folder of the running executable.
    static std::filesystem::path executableFolder();

    // FOLDER/NAME for a relative NAME (sub-folders allowed) that cannot leave FOLDER. Absolute names, ".."
    // parts, empty names and NUL characters are refused with a log line.
    static std::optional<std::filesystem::path> join(const std::filesystem::path& FOLDER,
                                                     std::string_view NAME);
    // Why join refuses NAME, or nullptr when it takes it; for the tools that check a name before it is
    // stored.
    static const char* refusal(std::string_view NAME);
};

} // namespace platform
