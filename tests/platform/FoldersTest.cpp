/*
 * Checks how file names from data are joined to a folder, and how the four application folders are
 * chosen from the environment and the command line. The join test runs a table of accepted and
 * refused names; the other sets known environment variables, compares the results and puts the old
 * values back.
 */
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using platform::Folders;

// Refusal goes by the form of the name, not by where it would end up: "1x/.." would stay at /app
// and is still refused. Dots inside a longer name, as in "a..b", are fine, and an accepted name is
// kept as written, "./" included.
TEST(Folders, JoinKeepsNamesFromDataInsideTheirFolder) {
    struct Case {
        const char* name;
        const char* expected; // null: refused
    };
    const Case cases[] = {
        {"database.db", "/app/database.db"},
        {"1x/gui/backTile.png", "/app/1x/gui/backTile.png"},
        {"./1x/tt.png", "/app/./1x/tt.png"},
        {"a..b/c...", "/app/a..b/c..."},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {"..", nullptr},
        {"../records.db", nullptr},
        {"1x/../../x", nullptr},
        {"1x/..", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<std::filesystem::path> joined = Folders::join("/app", c.name);
        if (c.expected == nullptr) {
            EXPECT_FALSE(joined.has_value()) << c.name;
        } else {
            ASSERT_TRUE(joined.has_value()) << c.name;
            EXPECT_EQ(joined->string(), c.expected);
        }
    }
    // The explicit length 3 keeps the zero byte in the string; built from the bare literal it
    // would be just "a".
    EXPECT_FALSE(Folders::join("/app", std::string("a\0b", 3)).has_value());
}

TEST(Folders, DesktopDefaultsAndCommandLineOverrides) {
    // Environment of a user with XDG folders set, restored afterwards.
    struct Env {
        const char* name;
        std::optional<std::string> saved;
    };
    Env env[] = {{"XDG_DATA_HOME", {}}, {"XDG_CACHE_HOME", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
    // Copied into a string at once, because the setenv calls below may invalidate the pointer
    // getenv returned. A variable that was not set leaves saved empty.
    for (Env& e : env)
        if (const char* v = std::getenv(e.name)) e.saved = v;
    setenv("XDG_DATA_HOME", "/data", 1);
    setenv("XDG_CACHE_HOME", "/cache", 1);
    // Points away from the user's real configuration, so their own desktop setting cannot change
    // the expected result.
    setenv("XDG_CONFIG_HOME", "/nonexistent-config", 1);
    setenv("HOME", "/home/player", 1);

    Folders defaults = Folders::desktopDefaults("/games/skid");
    EXPECT_EQ(defaults.application, "/games/skid/assets");
    EXPECT_EQ(defaults.storage, "/data/skid-loop");
    EXPECT_EQ(defaults.cache, "/cache/skid-loop");
    EXPECT_EQ(defaults.desktop, "/home/player/Desktop");

    // Covers both spellings, "--assets /a" and "--storage=/s", and an option meant for other code,
    // "--size", which is passed over.
    Folders overridden = Folders::fromArguments(
        {"--size", "960x640", "--assets", "/a", "--storage=/s", "--cache", "/c", "--desktop"}, "/games/skid");
    EXPECT_EQ(overridden.application, "/a");
    EXPECT_EQ(overridden.storage, "/s");
    EXPECT_EQ(overridden.cache, "/c");
    EXPECT_EQ(overridden.desktop, "/home/player/Desktop"); // flag without a folder: kept

    // Unset and empty are different states, so a variable that was missing is removed again. The
    // checks above are EXPECT, which do not leave the test, so this loop runs even after a
    // mismatch.
    for (Env& e : env) {
        if (e.saved)
            setenv(e.name, e.saved->c_str(), 1);
        else
            unsetenv(e.name);
    }
}
