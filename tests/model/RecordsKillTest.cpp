// A player may force-quit at any moment and a phone may run out of space: the records written before stay.
// The writer is this test program itself, started again in a child process on one of the "child" tests
// below (they do nothing when run on their own).
#include "Engine.h"
#include "logic/GameData.h"
#include "model/Model.h"
#include "model/TrackData.h"
#include "platform/FakeRuntime.h"
#include "platform/MainThreadQueue.h"
#include "platform/Platform.h"
#include "support/RecordsFile.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

const char* const DIR_VARIABLE = "SKIDLOOP_RECORDS_CHILD_DIR";
const char* const LIMIT_VARIABLE = "SKIDLOOP_RECORDS_CHILD_FILE_LIMIT";
const char* const FIRST_VARIABLE = "SKIDLOOP_RECORDS_CHILD_FIRST";
const char* const READ_ONLY_VARIABLE = "SKIDLOOP_RECORDS_CHILD_READ_ONLY";

// The record the child writes on its Nth store: every store beats the one before on its track.
int timeOf(int N) {
    return 3000000 - 10 * N;
}
int storeOf(int TIME) {
    return (3000000 - TIME) / 10;
}

// Waits on the main-thread queue as the game's frame pump would, up to a hang guard.
bool pumpUntil(const std::function<bool()>& DONE, int SECONDS = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(SECONDS);
    while (!DONE()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (platform::MainThreadQueue::instance().drain() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The child: the game's model over the shipped game database, storing records and ghosts in a loop and
// saying on standard output which stores have completed; the stores are numbered from FIRST on. STORES < 0:
// until killed.
void storeRecords(const std::filesystem::path& DIR, int FIRST, int STORES,
                  const std::function<void()>& ON_READY = nullptr) {
    platform::Folders folders;
    folders.application = DIR / "app";
    folders.storage = DIR / "storage";
    folders.cache = DIR / "cache";
    Engine::PLATFORM = "win";
    Engine::ASSETS_ROOT = "1x/";
    platform::Platform host(std::make_unique<platform::FakeRuntime>(), folders);
    Engine engine;
    Model model;
    engine.model = &model;
    Engine::instance = &engine;
    model.init(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return model.inited(); }));
    std::vector<TrackData*> tracks;
    for (int id : {0, 1, 2, 100, 101})
        if (TrackData* track = model.getTrack(id); track && track->laps > 0) tracks.push_back(track);
    ASSERT_FALSE(tracks.empty());
    if (ON_READY) ON_READY();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int n = FIRST; STORES < 0 || n < FIRST + STORES; ++n) {
        TrackData* track = tracks[static_cast<std::size_t>(n) % tracks.size()];
        std::vector<int> laps;
        for (int l = 1; l <= track->laps; ++l)
            laps.push_back(timeOf(n) * l / track->laps);
        bool done = false;
        model.addRecord(track, laps, 1, {n, n + 7}, [&] { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        std::printf("stored %d %d\n", track->id, n);
        std::fflush(stdout);
    }

    Engine::instance = nullptr;
    GameData::reset();
}

struct Child {
    pid_t pid = -1;
    int out = -1;
};

// This program again, on the child test, with its output on a pipe.
Child startChild(const std::filesystem::path& DIR, const std::string& FILTER, int FIRST,
                 const std::string& LIMIT = "", bool READ_ONLY = false) {
    int pipes[2];
    if (::pipe(pipes) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipes[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(DIR_VARIABLE) + "=" + DIR.string());
    env.push_back(std::string(FIRST_VARIABLE) + "=" + std::to_string(FIRST));
    if (READ_ONLY) env.push_back(std::string(READ_ONLY_VARIABLE) + "=1");
    if (!LIMIT.empty()) env.push_back(std::string(LIMIT_VARIABLE) + "=" + LIMIT);
    // The child's own leak report would only slow every kill down.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + FILTER;
    char* argv[] = {self.data(), filter.data(), nullptr};
    Child child;
    if (posix_spawn(&child.pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipes[1]);
    child.out = pipes[0];
    return child;
}

// Reads whole lines from the child until DEADLINE; false at its end of output.
bool readLines(int FD, std::string& PENDING, std::vector<std::string>& LINES, int WAIT_MS) {
    pollfd p{FD, POLLIN, 0};
    if (::poll(&p, 1, WAIT_MS) <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(FD, buffer, sizeof buffer);
    if (n <= 0) return false;
    PENDING.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t at; (at = PENDING.find('\n')) != std::string::npos;) {
        LINES.push_back(PENDING.substr(0, at));
        PENDING.erase(0, at + 1);
    }
    return true;
}

// Every stored record by track: time and ghost, read straight from the file with its key; "" when the file
// does not open or fails its integrity check (the reason goes to WHY).
std::map<int, std::pair<int, std::string>> storedRecords(const std::filesystem::path& FILE,
                                                         std::string& WHY) {
    std::map<int, std::pair<int, std::string>> out;
    const records_file::Handle handle = records_file::open(FILE, SQLITE_OPEN_READWRITE, WHY);
    if (!handle) return out;
    sqlite3* db = handle.get();
    std::string check;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* OUT, int, char** VALUES, char**) {
            *static_cast<std::string*>(OUT) += VALUES[0] ? VALUES[0] : "NULL";
            return 0;
        },
        &check, nullptr);
    if (check != "ok") WHY = "integrity check: " + check + " " + sqlite3_errmsg(db);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT TRACK_ID, TIME, GHOST FROM records", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* ghost = sqlite3_column_text(stmt, 2);
            out[sqlite3_column_int(stmt, 0)] = {sqlite3_column_int(stmt, 1),
                                                ghost ? reinterpret_cast<const char*>(ghost) : ""};
        }
    sqlite3_finalize(stmt);
    return out;
}

// A folder with the shipped game database and tuning table, and an empty storage folder.
std::filesystem::path preparedFolder(const std::string& NAME) {
    const auto dir = std::filesystem::temp_directory_path() / (NAME + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "app");
    std::filesystem::create_directories(dir / "storage");
    std::filesystem::copy_file(std::filesystem::path(SKIDLOOP_ASSETS_DIR) / "database.db",
                               dir / "app" / "database.db");
    std::filesystem::copy_file(std::filesystem::path(SKIDLOOP_SOURCE_DIR) / "content" / "carData.csv",
                               dir / "app" / "carData.csv");
    return dir;
}

// What a confirmed store left: the time of its Nth store on that track, and its ghost.
void expectConfirmedKept(const std::map<int, int>& CONFIRMED,
                         const std::map<int, std::pair<int, std::string>>& STORED) {
    for (const auto& [track, n] : CONFIRMED) {
        auto found = STORED.find(track);
        ASSERT_NE(found, STORED.end()) << "track " << track;
        // The store after it may have landed too, never an older one.
        EXPECT_LE(found->second.first, timeOf(n)) << "track " << track;
        const int stored = storeOf(found->second.first);
        EXPECT_EQ(found->second.second, std::to_string(stored) + "," + std::to_string(stored + 7));
    }
}

} // namespace

TEST(RecordsChild, StoresUntilKilled) {
    const char* dir = std::getenv(DIR_VARIABLE);
    if (!dir || std::getenv(LIMIT_VARIABLE) || std::getenv(READ_ONLY_VARIABLE))
        GTEST_SKIP() << "runs as the kill test's child";
    storeRecords(dir, std::atoi(std::getenv(FIRST_VARIABLE)), -1);
}

TEST(RecordsChild, StoresInAFolderMadeReadOnly) {
    const char* dir = std::getenv(DIR_VARIABLE);
    if (!dir || !std::getenv(READ_ONLY_VARIABLE)) GTEST_SKIP() << "runs as the read-only test's child";
    // A mount namespace of its own, so the storage folder can turn read-only under the running game alone.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::printf("no-namespace\n");
        return;
    }
    const std::string storage = (std::filesystem::path(dir) / "storage").string();
    storeRecords(dir, std::atoi(std::getenv(FIRST_VARIABLE)), 20, [&] {
        const bool bound = ::mount(storage.c_str(), storage.c_str(), nullptr, MS_BIND, nullptr) == 0;
        const bool readOnly = bound && ::mount(nullptr, storage.c_str(), nullptr,
                                               MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        std::printf("%s\n", readOnly ? "read-only" : "no-namespace");
    });
}

TEST(RecordsChild, StoresOnAFullDisk) {
    const char* dir = std::getenv(DIR_VARIABLE);
    const char* limit = std::getenv(LIMIT_VARIABLE);
    if (!dir || !limit || std::getenv(READ_ONLY_VARIABLE))
        GTEST_SKIP() << "runs as the full-disk test's child";
    // A write past the limit fails as on a full disk, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit bytes{static_cast<rlim_t>(std::atoll(limit)), RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &bytes), 0);
    storeRecords(dir, std::atoi(std::getenv(FIRST_VARIABLE)), 40);
}

namespace {

// Killed at random moments while storing, again and again on the same file: every time the file opens with
// its key, passes its integrity check and holds every record whose store had completed.
void killRounds(const std::filesystem::path& DIR, int ROUNDS, unsigned SEED) {
    std::mt19937 random(SEED);
    std::map<int, int> confirmed;
    int last = 0;
    auto take = [&](std::vector<std::string>& LINES, bool& READY) {
        for (const auto& line : LINES) {
            int track = 0, n = 0;
            if (line == "ready") READY = true;
            if (std::sscanf(line.c_str(), "stored %d %d", &track, &n) == 2) {
                confirmed[track] = n;
                last = std::max(last, n);
            }
        }
        LINES.clear();
    };
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(DIR.string() + " round " + std::to_string(round));
        // Stores of a later child beat every earlier one, so a record only ever moves forward.
        Child child = startChild(DIR, "RecordsChild.StoresUntilKilled", last + 1000);
        last += 1000;
        ASSERT_GT(child.pid, 0);
        std::string pending;
        std::vector<std::string> lines;
        bool ready = false, open = true;
        // One kill in five lands during the start, the others at a random moment among the stores.
        const bool duringStart = round % 5 == 0;
        const auto wait = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 250)(random));
        const auto start = std::chrono::steady_clock::now();
        auto from = start;
        while (open) {
            open = readLines(child.out, pending, lines, 2);
            const bool wasReady = ready;
            take(lines, ready);
            if (ready && !wasReady) from = std::chrono::steady_clock::now();
            if ((duringStart || ready) && std::chrono::steady_clock::now() - from >= wait) break;
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(90)) {
                ::kill(child.pid, SIGKILL);
                FAIL() << "the child hangs";
            }
        }
        ::kill(child.pid, SIGKILL);
        // What it said before it died still counts.
        while (readLines(child.out, pending, lines, 50)) {
        }
        take(lines, ready);
        ::close(child.out);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        if (!std::filesystem::exists(DIR / "storage" / "records.db")) {
            ASSERT_TRUE(confirmed.empty());
            continue;
        }
        std::string why;
        const auto stored = storedRecords(DIR / "storage" / "records.db", why);
        ASSERT_EQ(why, "");
        expectConfirmedKept(confirmed, stored);
        for (const auto& [track, record] : stored)
            last = std::max(last, storeOf(record.first));
    }
    // A kill never leaves a file the next start calls damaged.
    for (const auto& entry : std::filesystem::directory_iterator(DIR / "storage"))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
}

} // namespace

// 200 kills in all, on four files at once (more would only crowd the other tests running beside it).
TEST(RecordsKill, AKillNeverLosesACompletedRecord) {
    std::vector<std::filesystem::path> dirs;
    std::vector<std::thread> writers;
    for (unsigned i = 0; i < 4; ++i) {
        dirs.push_back(preparedFolder("skidloop-kill-" + std::to_string(i)));
        writers.emplace_back(killRounds, dirs.back(), 50, 20261227u + i);
    }
    for (auto& writer : writers)
        writer.join();
    for (const auto& dir : dirs)
        std::filesystem::remove_all(dir);
}

// A full disk: stores fail and are logged, the game goes on, and no older record is lost.
TEST(RecordsKill, AFullDiskLosesNoOlderRecord) {
    const auto dir = preparedFolder("skidloop-full");
    // First a few records with room to spare, then a child whose files may hardly grow.
    Child first = startChild(dir, "RecordsChild.StoresOnAFullDisk", 1, "1000000000");
    ASSERT_GT(first.pid, 0);
    std::string pending;
    std::vector<std::string> lines;
    while (readLines(first.out, pending, lines, 1000)) {
    }
    ::close(first.out);
    int status = 0;
    ::waitpid(first.pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string why;
    const auto before = storedRecords(dir / "storage" / "records.db", why);
    ASSERT_EQ(why, "");
    ASSERT_FALSE(before.empty());

    const auto size = std::filesystem::file_size(dir / "storage" / "records.db");
    // Pages past half the file cannot be written, nor a journal that grows past it.
    Child full = startChild(dir, "RecordsChild.StoresOnAFullDisk", 41, std::to_string(size / 2));
    lines.clear();
    while (readLines(full.out, pending, lines, 1000)) {
    }
    ::close(full.out);
    ::waitpid(full.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the game did not go on";
    const auto after = storedRecords(dir / "storage" / "records.db", why);
    EXPECT_EQ(why, "");
    for (const auto& [track, record] : before) {
        ASSERT_TRUE(after.count(track)) << track;
        EXPECT_LE(after.at(track).first, record.first) << track;
    }
    std::filesystem::remove_all(dir);
}

// A storage folder that turns read-only under the running game: stores fail and are logged, the game goes
// on, and no older record is lost.
TEST(RecordsKill, AReadOnlyFolderLosesNoOlderRecord) {
    const auto dir = preparedFolder("skidloop-read-only");
    auto runToEnd = [](Child CHILD, std::vector<std::string>& LINES) {
        std::string pending;
        while (readLines(CHILD.out, pending, LINES, 1000)) {
        }
        ::close(CHILD.out);
        int status = 0;
        ::waitpid(CHILD.pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::vector<std::string> lines;
    ASSERT_EQ(runToEnd(startChild(dir, "RecordsChild.StoresOnAFullDisk", 1, "1000000000"), lines), 0);
    std::string why;
    const auto before = storedRecords(dir / "storage" / "records.db", why);
    ASSERT_EQ(why, "");
    ASSERT_FALSE(before.empty());

    lines.clear();
    const int code =
        runToEnd(startChild(dir, "RecordsChild.StoresInAFolderMadeReadOnly", 41, "", true), lines);
    if (std::find(lines.begin(), lines.end(), "no-namespace") != lines.end())
        GTEST_SKIP() << "no mount namespace here to make a folder read-only";
    EXPECT_EQ(code, 0) << "the game did not go on";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "read-only"), lines.end());
    const auto after = storedRecords(dir / "storage" / "records.db", why);
    EXPECT_EQ(why, "");
    for (const auto& [track, record] : before) {
        ASSERT_TRUE(after.count(track)) << track;
        EXPECT_LE(after.at(track).first, record.first) << track;
    }
    std::filesystem::remove_all(dir);
}
