/*
 * Runs the key-value store against real files and checks both what it answers and what lands on
 * disk. The fixture gives each test its own folder path, and the tests plant files, pipes or links
 * there before a store is constructed, because construction is when an existing file is taken in
 * or moved aside. Persistence is judged by constructing a second store on the same folder, which
 * can know a value only through the file. A setter's result tells whether the value reached the
 * file, while the getters answer from memory even after a failed write.
 */
#include "platform/store/KeyValueStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::store::KeyValueStore;

namespace {

// A fresh folder per test, removed afterwards.
class KeyValueStoreTest : public ::testing::Test {
protected:
    // Clears the path but leaves the folder uncreated, so a store that writes first has to create
    // it; tests that plant something create it themselves.
    void SetUp() override {
        // Process id plus test name keeps test processes running side by side out of each other's
        // folders.
        _folder = std::filesystem::temp_directory_path() /
                  ("skidloop-store-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(_folder);
    }
    void TearDown() override { std::filesystem::remove_all(_folder); }

    // A missing file reads as an empty string, the same as an empty one, so tests that care about
    // presence check it separately.
    static std::string read(const std::filesystem::path& PATH) {
        std::ifstream in(PATH);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void writeFile(const std::string& TEXT) {
        std::filesystem::create_directories(_folder);
        // The unnamed stream closes at the end of this statement, so the whole text is in the file
        // before a store opens it. Earlier content is replaced.
        std::ofstream(_folder / "skid-loop.json") << TEXT;
    }

    std::filesystem::path _folder;
};

} // namespace

TEST_F(KeyValueStoreTest, EveryWriteReachesTheFileAndSurvivesAReopen) {
    {
        KeyValueStore store(_folder, "skid-loop");
        EXPECT_FALSE(store.getInt("mute").has_value());
        EXPECT_TRUE(store.setInt("mute", 1));
        EXPECT_TRUE(store.setInt("quality", -1));
        EXPECT_TRUE(store.setString("name", "Zoë \"quoted\""));
        EXPECT_TRUE(std::filesystem::exists(_folder / "skid-loop.json"));
        // The temporary file must be gone once a write has returned.
        EXPECT_FALSE(std::filesystem::exists(_folder / "skid-loop.json.tmp"));
        // Written at once, not on close.
        KeyValueStore other(_folder, "skid-loop");
        EXPECT_EQ(other.getInt("mute"), 1);
    }
    KeyValueStore store(_folder, "skid-loop");
    EXPECT_EQ(store.getInt("mute"), 1);
    EXPECT_EQ(store.getInt("quality"), -1);
    // Numbers can be read as text, but text converts to a number only when it is one, so "name"
    // below gives no int.
    EXPECT_EQ(store.getString("mute"), "1");
    EXPECT_EQ(store.getString("name"), "Zoë \"quoted\"");
    EXPECT_FALSE(store.getInt("name").has_value());
    EXPECT_TRUE(store.remove("mute"));
    // Asks a new store, since the first one's memory would not show whether the removal reached
    // the file.
    EXPECT_FALSE(KeyValueStore(_folder, "skid-loop").has("mute"));
}

TEST_F(KeyValueStoreTest, ValuesWrittenByHandAreReadOnlyWhenTheyFit) {
    // A quoted "42" counts as an int; "4x" has a trailing letter, 2.5 a fraction, and 99999999999
    // is beyond a 32-bit int, so those give none. As strings, scalars come back as their JSON
    // text, while the array gives nothing.
    writeFile(R"({"a": "42", "b": "4x", "c": 2.5, "d": 99999999999, "e": true, "f": [1], "g": -7})");
    KeyValueStore store(_folder, "skid-loop");
    EXPECT_EQ(store.getInt("a"), 42);
    EXPECT_FALSE(store.getInt("b").has_value());
    EXPECT_FALSE(store.getInt("c").has_value());
    EXPECT_FALSE(store.getInt("d").has_value());
    EXPECT_EQ(store.getString("c"), "2.5");
    EXPECT_EQ(store.getString("e"), "true");
    EXPECT_FALSE(store.getString("f").has_value());
    EXPECT_EQ(store.getInt("g"), -7);
}

TEST_F(KeyValueStoreTest, DamagedFileReadsAsEmptyAndIsKeptAside) {
    // Three kinds of damage: an object cut short, valid JSON whose top level is not an object, and
    // bytes that are not JSON. The folder is emptied each time, so the number in the kept name
    // starts again at 1.
    for (const char* damaged : {"{\"mute\": 1", "[1, 2]", "\x01\x02garbage"}) {
        std::filesystem::remove_all(_folder);
        writeFile(damaged);
        KeyValueStore store(_folder, "skid-loop");
        EXPECT_FALSE(store.has("mute")) << damaged;
        EXPECT_EQ(read(_folder / "skid-loop.json.damaged-1"), damaged);
        EXPECT_FALSE(std::filesystem::exists(_folder / "skid-loop.json"));
        EXPECT_TRUE(store.setInt("mute", 0));
        EXPECT_EQ(read(_folder / "skid-loop.json.damaged-1"), damaged); // never overwritten
    }
    // A second damaged file goes beside the first.
    writeFile("nope");
    // The last pass left its damaged-1 in the folder, so this file has to take the next number.
    KeyValueStore again(_folder, "skid-loop");
    EXPECT_EQ(read(_folder / "skid-loop.json.damaged-2"), "nope");
}

TEST_F(KeyValueStoreTest, FailedWriteKeepsTheValueInMemoryAndNeverCrashes) {
    // A folder under a regular file cannot be made, whoever runs the test.
    std::filesystem::create_directories(_folder);
    std::ofstream(_folder / "file") << "x";
    KeyValueStore store(_folder / "file" / "storage", "skid-loop");
    EXPECT_FALSE(store.setInt("mute", 1));
    EXPECT_EQ(store.getInt("mute"), 1);
    // The value was only in the first store's memory, and a second store on the same impossible
    // path must also construct without failing.
    EXPECT_FALSE(KeyValueStore(_folder / "file" / "storage", "skid-loop").has("mute"));
}

TEST_F(KeyValueStoreTest, TextThatIsNotUtf8IsStoredWithReplacementCharacters) {
    KeyValueStore store(_folder, "skid-loop");
    EXPECT_TRUE(store.setInt("mute", 2));
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xff escape.
    EXPECT_TRUE(store.setString("name", "a\xff"
                                        "b"));
    EXPECT_TRUE(store.setInt("bad\xfe", 3));
    // EF BF BD is U+FFFD, the replacement character, in UTF-8; it shows in the running store as
    // well as after a reopen.
    EXPECT_EQ(store.getString("name"), "a\xEF\xBF\xBD"
                                       "b");
    EXPECT_EQ(store.getInt("bad\xfe"), 3);
    KeyValueStore reopened(_folder, "skid-loop");
    EXPECT_EQ(reopened.getInt("mute"), 2);
    EXPECT_EQ(reopened.getString("name"), "a\xEF\xBF\xBD"
                                          "b");
    // On disk the key itself carries the replacement character, so after a reopen the value is
    // looked up under that spelling.
    EXPECT_EQ(reopened.getInt("bad\xEF\xBF\xBD"), 3);
}

TEST_F(KeyValueStoreTest, FilesBeyondTheLimitsAreKeptAsideUnread) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    auto text = [](std::string TEXT) {
        // TEXT is captured by value because the returned function runs long after this call has
        // ended.
        return [TEXT](const std::filesystem::path& FILE) { std::ofstream(FILE) << TEXT; };
    };
    auto nested = [](std::size_t DEPTH) {
        // The enclosing object is a level too: DEPTH arrays make DEPTH + 1 levels, so MAX_DEPTH
        // arrays are one too many and MAX_DEPTH - 1 just fit.
        return "{\"mute\":" + std::string(DEPTH, '[') + std::string(DEPTH, ']') + "}";
    };
    const std::size_t limit = KeyValueStore::MAX_FILE_BYTES;
    // The wrapping {"a":""} takes 8 bytes, so limit - 7 letters make a file of limit + 1 bytes,
    // and limit - 8 further down make exactly limit.
    const std::vector<Case> cases = {
        {"nested 100,000 deep", text(nested(100000))},
        {"nested one past the limit", text(nested(KeyValueStore::MAX_DEPTH))},
        {"valid and one byte too large", text("{\"a\":\"" + std::string(limit - 7, 'x') + "\"}")},
        {"valid and 20 MB", text("{\"a\":\"" + std::string(20 << 20, 'x') + "\"}")},
        {"a FIFO", [](const std::filesystem::path& FILE) { ASSERT_EQ(::mkfifo(FILE.c_str(), 0600), 0); }},
        {"a folder", [](const std::filesystem::path& FILE) { std::filesystem::create_directory(FILE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_folder);
        std::filesystem::create_directories(_folder);
        c.make(_folder / "skid-loop.json");
        KeyValueStore store(_folder, "skid-loop");
        // The planted texts hold "mute" or "a", so finding either would mean a refused file had
        // been read.
        EXPECT_FALSE(store.has("mute"));
        EXPECT_FALSE(store.has("a"));
        EXPECT_TRUE(std::filesystem::exists(_folder / "skid-loop.json.damaged-1"));
        EXPECT_TRUE(store.setInt("mute", 1));
        EXPECT_EQ(read(_folder / "skid-loop.json"), "{\"mute\":1}\n");
    }
    // Right at the limits the file is the game's.
    std::filesystem::remove_all(_folder);
    writeFile(nested(KeyValueStore::MAX_DEPTH - 1));
    EXPECT_TRUE(KeyValueStore(_folder, "skid-loop").has("mute"));
    writeFile("{\"a\":\"" + std::string(limit - 8, 'x') + "\"}");
    ASSERT_EQ(std::filesystem::file_size(_folder / "skid-loop.json"), limit);
    EXPECT_TRUE(KeyValueStore(_folder, "skid-loop").has("a"));
    EXPECT_FALSE(std::filesystem::exists(_folder / "skid-loop.json.damaged-1"));
}

TEST_F(KeyValueStoreTest, TheFileGrowsWithWhatItHoldsAndNeverPastWhatIsRead) {
    KeyValueStore store(_folder, "skid-loop");
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(store.setInt("key" + std::to_string(i), i));
    const std::string written = read(_folder / "skid-loop.json");
    EXPECT_EQ(written.find(' '), std::string::npos) << written;
    // The first newline is also the last character: one line of compact JSON.
    EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
    // A value that would make a file the next start refuses stays in memory only; the file keeps the rest.
    EXPECT_FALSE(store.setString("big", std::string(KeyValueStore::MAX_FILE_BYTES, 'x')));
    EXPECT_TRUE(store.has("big"));
    EXPECT_EQ(read(_folder / "skid-loop.json"), written);
    EXPECT_EQ(KeyValueStore(_folder, "skid-loop").getInt("key19"), 19);
}

// The temporary file of a write is the store's own: a FIFO left in its place would block the write (and the
// start with it) until something read it, a link would have the settings overwrite the file it points to.
TEST_F(KeyValueStoreTest, WhatStandsWhereTheTemporaryFileGoesIsReplaced) {
    const std::filesystem::path temporary = _folder / "skid-loop.json.tmp";
    const std::filesystem::path victim = _folder / "elsewhere.txt";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0); }},
        {"a link to another file", [&] { std::filesystem::create_symlink(victim, temporary); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_folder);
        std::filesystem::create_directories(_folder);
        std::ofstream(victim) << "kept";
        c.make();
        KeyValueStore store(_folder, "skid-loop");
        // The write runs on its own thread so that a blocked one shows up as a timeout instead of
        // hanging the test.
        auto written = std::async(std::launch::async, [&] { return store.setInt("mute", 1); });
        const bool ended = written.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!ended) {
            // Lets a write blocked on the FIFO go on, so that the test ends.
            const int reader = ::open(temporary.c_str(), O_RDONLY | O_NONBLOCK);
            // The reader stays open until the write has ended; a non-blocking open for reading
            // returns at once and releases a writer waiting to open the FIFO.
            written.wait();
            if (reader >= 0) ::close(reader);
        }
        EXPECT_TRUE(ended) << "the write waited on what stood in its temporary file's place";
        EXPECT_TRUE(written.get());
        EXPECT_EQ(read(_folder / "skid-loop.json"), "{\"mute\":1}\n");
        // symlink_status looks at the entry itself; a check that follows links would accept a link
        // to a regular file here, and below would miss a dangling one.
        EXPECT_TRUE(
            std::filesystem::is_regular_file(std::filesystem::symlink_status(_folder / "skid-loop.json")));
        EXPECT_EQ(read(victim), "kept");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary)));
    }
}
