/*
 * Works out the four folders from the environment, the passwd database and the user's desktop
 * setting, then lets command-line options replace them one by one. Options are applied over the
 * defaults, so one without a value leaves its default standing. The results are only paths: no
 * folder is created here or checked for existence. Names from data go through join, which takes
 * its verdict from refusal, so a check made beforehand follows the same rules.
 */
#include "platform/Folders.h"

#include "debug.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

std::filesystem::path homeFolder() {
    // An empty or relative HOME counts as unset; the passwd entry comes next and /tmp last.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path, else HOME/FALLBACK.
std::filesystem::path xdgFolder(const char* VARIABLE, const char* FALLBACK) {
    if (const char* value = std::getenv(VARIABLE); value != nullptr && value[0] == '/') return value;
    return homeFolder() / FALLBACK;
}

// What `xdg-user-dir DESKTOP` answers, read from the same file it reads.
std::filesystem::path desktopFolder() {
    std::filesystem::path config = xdgFolder("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs";
    std::ifstream in(config);
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=";
    while (std::getline(in, line)) {
        // The key must open the line, so a commented-out or indented entry is skipped.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            // Appending a path that starts with '/' would replace the home folder, so "$HOME/Desk"
            // is cut to "Desk" first.
            while (!rest.empty() && rest.front() == '/')
                rest.erase(0, 1);
            return rest.empty() ? homeFolder() : homeFolder() / rest;
        }
        // Any other relative value is passed over and the search goes on with the next line.
        if (!value.empty() && value.front() == '/') return value;
    }
    return homeFolder() / "Desktop";
}

} // namespace

Folders Folders::desktopDefaults(const std::filesystem::path& EXE_FOLDER) {
    Folders folders;
    folders.application = EXE_FOLDER / "assets";
    folders.storage = xdgFolder("XDG_DATA_HOME", ".local/share") / APP_FOLDER_NAME;
    folders.cache = xdgFolder("XDG_CACHE_HOME", ".cache") / APP_FOLDER_NAME;
    folders.desktop = desktopFolder();
    return folders;
}

Folders Folders::fromArguments(const std::vector<std::string>& ARGS,
                               const std::filesystem::path& EXE_FOLDER) {
    Folders folders = desktopDefaults(EXE_FOLDER);
    const std::pair<const char*, std::filesystem::path Folders::*> options[] = {
        {"--assets", &Folders::application},
        {"--storage", &Folders::storage},
        {"--cache", &Folders::cache},
        {"--desktop", &Folders::desktop},
    };
    for (std::size_t i = 0; i < ARGS.size(); ++i) {
        for (const auto& [flag, member] : options) {
            const std::string name = flag;
            std::optional<std::string> value;
            if (ARGS[i] == name) {
                // Stepping i consumes the value, so the outer loop doesn't read it as an option; a
                // flag that comes last gets none.
                if (i + 1 < ARGS.size()) value = ARGS[++i];
            } else if (ARGS[i].rfind(name + "=", 0) == 0) {
                value = ARGS[i].substr(name.size() + 1);
            } else {
                continue;
            }
            if (!value || value->empty()) {
                debug("Folders: " + name + " needs a folder; keeping " + (folders.*member).string());
            } else {
                // Fixed against the current directory now: "../data" given in /home/u becomes
                // /home/data. The ".." is folded as text, without following symbolic links.
                folders.*member = std::filesystem::absolute(*value).lexically_normal();
            }
            break;
        }
    }
    return folders;
}

std::filesystem::path Folders::executableFolder() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // The error_code overload returns an empty path on failure instead of throwing.
    if (error || exe.empty()) return std::filesystem::current_path(error);
    return exe.parent_path();
}

const char* Folders::refusal(std::string_view NAME) {
    if (NAME.empty()) return "empty name";
    if (NAME.find('\0') != std::string_view::npos) return "NUL character";
    const std::filesystem::path relative(NAME);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
        return "absolute name";
    // Whole parts are compared: "a..b" passes, while "a/../b" is refused although it would end
    // inside the folder.
    for (const std::filesystem::path& part : relative)
        if (part == "..") return "'..' leaves the folder";
    return nullptr;
}

std::optional<std::filesystem::path> Folders::join(const std::filesystem::path& FOLDER,
                                                   std::string_view NAME) {
    if (const char* why = refusal(NAME)) {
        debug("Folders: refused the name '" + std::string(NAME) + "' in " + FOLDER.string() + ": " + why);
        return std::nullopt;
    }
    return FOLDER / std::filesystem::path(NAME);
}

} // namespace platform
