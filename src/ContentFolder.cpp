/*
 * Resolves a content path against the working folder first and then against the source folder of
 * the build.
 */
#include "ContentFolder.h"

#include <system_error>

#ifndef SKIDLOOP_SOURCE_FOLDER
#define SKIDLOOP_SOURCE_FOLDER ""
#endif

std::string ContentFolder::BUILT_FROM = SKIDLOOP_SOURCE_FOLDER;

void ContentFolder::resetSettings() {
    BUILT_FROM = SKIDLOOP_SOURCE_FOLDER;
}

std::filesystem::path ContentFolder::locate(const std::filesystem::path& PATH) {
    std::error_code error;
    // An exists() that fails counts as not found, as the error code keeps it from throwing.
    if (PATH.empty() || PATH.is_absolute() || BUILT_FROM.empty() || std::filesystem::exists(PATH, error))
        return PATH;
    const std::filesystem::path built = std::filesystem::path(BUILT_FROM) / PATH;
    return std::filesystem::exists(built, error) ? built : PATH;
}
