// The real game binary over an application or storage folder with one file broken as a failed download or
// a full disk leaves it: the game starts anyway, or ends at once with a clear line and a non-zero code. It
// never stays on its splash and never crashes.
#include "support/RecordsFile.h"
#include "support/RunCommand.h"
#include "support/XServer.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using command_test::Outcome;
using command_test::quoted;
using command_test::runCommand;

std::string readFile(const std::filesystem::path& FILE) {
    std::ifstream in(FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& FILE, const std::string& BYTES) {
    std::filesystem::remove(FILE);
    std::ofstream(FILE, std::ios::binary) << BYTES;
}

// DIR made afresh with the built application folder as app/ and an empty storage/. Hard links: a broken
// file is written anew, so the shared ones stay as built.
void freshGameFolder(const std::filesystem::path& DIR) {
    std::filesystem::remove_all(DIR);
    std::filesystem::create_directories(DIR);
    std::filesystem::copy(SKIDLOOP_ASSETS_DIR, DIR / "app",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::create_hard_links);
    std::filesystem::create_directories(DIR / "storage");
}

std::string noise(std::size_t SIZE) {
    std::string bytes(SIZE, '\0');
    for (std::size_t i = 0; i < SIZE; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 11);
    return bytes;
}

// WIDENED: an atlas table whose frames reach far outside its picture.
enum class Damage {
    EMPTY,
    TRUNCATED,
    NOISE,
    OTHER_KIND,
    MISSING,
    WIDENED,
    NESTED_100K,
    NESTED_10K,
    OVERSIZE,
    FIFO
};

// Valid JSON, an object whose value is nested DEPTH deep.
std::string nested(std::size_t DEPTH) {
    return "{\"mute\":" + std::string(DEPTH, '[') + std::string(DEPTH, ']') + "}";
}

// The file as a broken download leaves it.
void damage(const std::filesystem::path& FILE, Damage HOW) {
    const std::string bytes = readFile(FILE);
    switch (HOW) {
    case Damage::EMPTY:
        writeFile(FILE, "");
        break;
    case Damage::TRUNCATED:
        writeFile(FILE, bytes.substr(0, bytes.size() / 3));
        break;
    case Damage::NOISE:
        writeFile(FILE, noise(std::max<std::size_t>(bytes.size(), 64)));
        break;
    case Damage::OTHER_KIND:
        writeFile(FILE, "<html><body>502 Bad Gateway</body></html>\n");
        break;
    case Damage::MISSING:
        std::filesystem::remove(FILE);
        break;
    case Damage::WIDENED: {
        std::string widened;
        for (std::size_t at = 0, next; at < bytes.size(); at = next) {
            next = bytes.find("width=\"", at);
            if (next == std::string::npos)
                next = bytes.size();
            else
                next += 7;
            widened += bytes.substr(at, next - at);
            if (next < bytes.size()) widened += "9000";
        }
        writeFile(FILE, widened);
        break;
    }
    case Damage::NESTED_100K:
        writeFile(FILE, nested(100000));
        break;
    case Damage::NESTED_10K:
        writeFile(FILE, nested(10000));
        break;
    case Damage::OVERSIZE:
        // Valid, and far larger than anything the game writes.
        writeFile(FILE, "{\"firstRun\":1,\"name\":\"" + std::string(4 << 20, 'x') + "\"}");
        break;
    case Damage::FIFO:
        std::filesystem::remove(FILE);
        ASSERT_EQ(::mkfifo(FILE.c_str(), 0600), 0);
        break;
    }
}

} // namespace

TEST(BrokenFiles, TheGameStartsOrSaysWhyAndEnds) {
    const std::filesystem::path binary = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "skidloop";
    const std::filesystem::path assets = SKIDLOOP_ASSETS_DIR;
    ASSERT_TRUE(std::filesystem::exists(binary)) << binary;
    ASSERT_TRUE(std::filesystem::exists(assets / "database.db")) << assets;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("skidloop-broken-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);

    // STARTS: the game shows its first page without the file. ENDS: the game cannot do without it and ends
    // with the clear line naming it. EITHER: a file the game cannot do without, whose damage may also go
    // unnoticed.
    enum Expect { STARTS, ENDS, EITHER };
    struct Case {
        std::string name;
        std::string file; // under the application folder, or "storage/..." under the storage folder
        Damage how;
        Expect expect;
        // The phone's start shows the main menu (the first race on a first start); the desktop's the grid.
        std::string platform = "android";
        bool firstRun = false;
        bool keptAside = false; // the file is put beside as NAME.damaged-1 and a small one written anew
    };
    const std::vector<Case> cases = {
        {"game database empty", "database.db", Damage::EMPTY, EITHER},
        {"game database truncated", "database.db", Damage::TRUNCATED, EITHER},
        {"game database of noise", "database.db", Damage::NOISE, EITHER},
        {"tuning table of another kind", "carData.csv", Damage::OTHER_KIND, EITHER},
        {"translations truncated", "translation.json", Damage::TRUNCATED, STARTS},
        {"translations of noise", "translation.json", Damage::NOISE, STARTS},
        {"splash of noise", "1x/tt.png", Damage::NOISE, STARTS},
        {"splash missing", "1x/tt.png", Damage::MISSING, STARTS},
        {"backdrop tile truncated", "1x/gui/backTile.png", Damage::TRUNCATED, STARTS},
        {"backdrop tile of noise", "1x/gui/backTile.png", Damage::NOISE, STARTS},
        {"backdrop tile missing", "1x/gui/backTile.png", Damage::MISSING, STARTS},
        {"word panel missing", "1x/gui/panelS.png", Damage::MISSING, STARTS},
        {"text font of noise", "fonts/fontLatin.ttf", Damage::NOISE, STARTS},
        {"distance-field font of noise", "fontDF.png", Damage::NOISE, ENDS},
        {"distance-field font truncated", "fontDF.png", Damage::TRUNCATED, ENDS},
        {"distance-field font missing", "fontDF.png", Damage::MISSING, ENDS},
        {"main menu table missing", "1x/gui/main_atlas.xml", Damage::MISSING, ENDS},
        {"main menu scene truncated", "1x/gui/back.png", Damage::TRUNCATED, ENDS},
        {"grid tiles of noise", "1x/gui/selector.png", Damage::NOISE, ENDS, "win"},
        {"grid tile table missing", "1x/gui/selector_atlas.xml", Damage::MISSING, ENDS, "win"},
        {"grid tile table of noise", "1x/gui/selector_atlas.xml", Damage::NOISE, ENDS, "win"},
        {"grid tile table beyond its picture", "1x/gui/selector_atlas.xml", Damage::WIDENED, ENDS, "win"},
        {"grid font missing", "fontDF.png", Damage::MISSING, ENDS, "win"},
        {"first race's HUD table missing", "1x/gui/gui_atlas.xml", Damage::MISSING, ENDS, "android", true},
        {"first race's HUD picture of noise", "1x/gui/gui.png", Damage::NOISE, ENDS, "android", true},
        {"records of noise", "storage/records.db", Damage::NOISE, STARTS},
        {"settings of noise", "storage/skid-loop.json", Damage::NOISE, STARTS},
        {"settings empty", "storage/skid-loop.json", Damage::EMPTY, STARTS},
        {"settings nested 100,000 deep", "storage/skid-loop.json", Damage::NESTED_100K, STARTS, "android",
         false, true},
        {"settings nested 10,000 deep", "storage/skid-loop.json", Damage::NESTED_10K, STARTS, "android",
         false, true},
        {"settings of 4 MB", "storage/skid-loop.json", Damage::OVERSIZE, STARTS, "android", false, true},
        {"settings a FIFO", "storage/skid-loop.json", Damage::FIFO, STARTS, "android", false, true},
    };

    std::vector<std::string> commands;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto dir = root / std::to_string(i);
        const Case& c = cases[i];
        freshGameFolder(dir);
        // A device that has raced before opens the menu after the splash; a first start races at once.
        writeFile(dir / "storage" / "skid-loop.json",
                  c.firstRun ? "{\"quality\":4}" : "{\"firstRun\":1,\"quality\":3}");
        std::filesystem::path file;
        if (c.file.starts_with("storage/")) {
            file = dir / c.file;
            // Something worth keeping to break, as a first start leaves it.
            writeFile(file, c.file.ends_with(".json") ? "{\"firstRun\":1,\"mute\":2}" : noise(4096));
        } else {
            file = dir / "app" / c.file;
        }
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        damage(file, c.how);
        if (HasFatalFailure()) return;
        // The frame count ends every run; the time-out only catches a game that stops counting frames, with
        // room for a build machine many times over-committed.
        const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 480 " +
                                    quoted(binary) + " --traces --platform " + c.platform + " --assets " +
                                    quoted(dir / "app") + " --storage " + quoted(dir / "storage") +
                                    " --cache " + quoted(dir / "cache") + " --frames 1200";
        commands.push_back(command);
    }
    // Five games at a time: enough to be quick, few enough not to starve the tests running beside it.
    std::vector<Outcome> outcomes(cases.size());
    std::vector<std::thread> workers;
    std::atomic<std::size_t> next{0};
    for (int w = 0; w < 5; ++w)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < commands.size();)
                outcomes[i] = runCommand(commands[i]);
        });
    for (auto& worker : workers)
        worker.join();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Outcome& result = outcomes[i];
        // The end of the log says enough.
        const std::string said =
            result.output.substr(result.output.size() > 3000 ? result.output.size() - 3000 : 0);
        const bool running = result.output.find("start-up running") != std::string::npos;
        const bool saidWhy = result.output.find("Skid Loop cannot start: ") != std::string::npos;
        // The start-up test's page counts as running too: a page of the game must have come up (the first
        // race, when the settings were lost with the damage).
        bool shown = false;
        for (const char* page : {"main", "tracks", "game"})
            shown = shown ||
                    result.output.find(std::string("the page ") + page + " is shown") != std::string::npos;
        EXPECT_EQ(result.output.find("ERROR: AddressSanitizer"), std::string::npos) << said;
        EXPECT_EQ(result.output.find("runtime error:"), std::string::npos) << said;
        // A damaged table never draws the whole picture in place of every sprite.
        EXPECT_EQ(result.output.find("NO TEXTURE"), std::string::npos) << said;
        if (c.expect == ENDS) {
            EXPECT_EQ(result.code, 1) << said;
            EXPECT_NE(result.output.find("Skid Loop cannot start: "), std::string::npos) << said;
            EXPECT_NE(result.output.find(c.file + " is damaged: reinstall the game"), std::string::npos)
                << said;
        } else if (c.expect == EITHER && saidWhy) {
            EXPECT_EQ(result.code, 1) << said;
        } else {
            EXPECT_EQ(result.code, 0) << said;
            EXPECT_TRUE(running) << said;
            EXPECT_TRUE(shown) << said;
        }
        if (c.keptAside) {
            const auto dir = root / std::to_string(i);
            const auto file = dir / c.file;
            EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged-1"));
            // The start goes on with defaults; whatever it writes stays the size of what it holds.
            std::error_code error;
            if (std::filesystem::is_regular_file(file, error))
                EXPECT_LT(std::filesystem::file_size(file), 4096u);
            else
                EXPECT_FALSE(std::filesystem::exists(file, error));
        }
    }
    std::filesystem::remove_all(root);
}

namespace {

// The game over a prepared application folder, its storage folder STORAGE and a cache beside it.
std::string gameCommand(const std::filesystem::path& DIR, const std::filesystem::path& STORAGE, int FRAMES) {
    const std::filesystem::path binary = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "skidloop";
    return "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 240 " + quoted(binary) +
           " --traces --platform android --assets " + quoted(DIR / "app") + " --storage " + quoted(STORAGE) +
           " --cache " + quoted(DIR / "cache") + " --frames " + std::to_string(FRAMES);
}

// COMMAND run with STORAGE on a tmpfs of its own mount namespace (MOUNT_OPTIONS), the folder's files copied
// in first and filled up to the last byte when FILL; what the game left is copied back out. The outcome of
// the game, or code 200 where no namespace or tmpfs can be had.
Outcome onOwnTmpfs(const std::filesystem::path& STORAGE, const std::string& MOUNT_OPTIONS, bool FILL,
                   const std::string& COMMAND) {
    const std::filesystem::path saved = STORAGE.string() + ".saved";
    std::filesystem::remove_all(saved);
    std::filesystem::rename(STORAGE, saved);
    std::filesystem::create_directories(STORAGE);
    const std::string script =
        "mount -t tmpfs -o " + MOUNT_OPTIONS + " skidloop-full " + quoted(STORAGE) +
        " || { echo no-tmpfs; exit 200; }; "
        // A read-only mount takes no copy: it stays empty.
        "cp -a " +
        quoted(saved) + "/. " + quoted(STORAGE) + "/ 2>/dev/null; " +
        (FILL ? "dd if=/dev/zero of=" + quoted(STORAGE / "filler") + " bs=4096 2>/dev/null; " +
                    "dd if=/dev/zero of=" + quoted(STORAGE / "filler-tail") + " bs=1 2>/dev/null; "
              : std::string()) +
        COMMAND + "; code=$?; rm -f " + quoted(STORAGE / "filler") + " " + quoted(STORAGE / "filler-tail") +
        "; cp -a " + quoted(STORAGE) + "/. " + quoted(saved) + "/; exit $code";
    const std::filesystem::path file = STORAGE.string() + ".sh";
    writeFile(file, script + "\n");
    Outcome result = runCommand("unshare --mount --propagation private sh " + quoted(file));
    if (result.output.find("no-tmpfs") != std::string::npos ||
        result.output.find("unshare: ") != std::string::npos)
        result.code = 200;
    std::filesystem::remove(file);
    std::filesystem::remove_all(STORAGE);
    std::filesystem::rename(saved, STORAGE);
    return result;
}

} // namespace

// A full storage folder: the game starts with the records as they are and logs each store that fails; the
// next start with room stores as usual. A folder that cannot be written at all still ends the start.
TEST(BrokenFiles, AFullStorageFolderStillPlays) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("skidloop-full-storage-" + std::to_string(::getpid()));
    freshGameFolder(dir);
    const auto storage = dir / "storage";
    // A device that has raced: records made by a first start. Every start stores its settings (the quality
    // level at least), which the game writes with a line end where this file has none.
    const std::string settings = "{\"firstRun\":1,\"quality\":3}";
    auto rewritten = [&] {
        const std::string now = readFile(storage / "skid-loop.json");
        return now != settings && now.ends_with("}\n");
    };
    writeFile(storage / "skid-loop.json", settings);
    // Room for the start-up speed test on a busy machine, which takes more rounds when frames come slowly.
    constexpr int FRAMES = 900;
    const Outcome first = runCommand(gameCommand(dir, storage, FRAMES));
    ASSERT_EQ(first.code, 0) << first.output;
    ASSERT_TRUE(std::filesystem::exists(storage / "records.db")) << first.output;
    ASSERT_TRUE(rewritten());
    writeFile(storage / "skid-loop.json", settings);
    const std::string records = readFile(storage / "records.db");

    const Outcome full = onOwnTmpfs(storage, "size=4m", true, gameCommand(dir, storage, FRAMES));
    if (full.code == 200) GTEST_SKIP() << "no mount namespace or tmpfs here: " << full.output;
    const std::string said = full.output.substr(full.output.size() > 3000 ? full.output.size() - 3000 : 0);
    EXPECT_EQ(full.code, 0) << said;
    EXPECT_NE(full.output.find("start-up running"), std::string::npos) << said;
    EXPECT_NE(full.output.find("is full"), std::string::npos) << said;
    EXPECT_EQ(full.output.find("cannot start"), std::string::npos) << said;
    // The level could not be stored, and says so; nothing stored before is lost.
    EXPECT_NE(full.output.find("KeyValueStore: cannot write"), std::string::npos) << said;
    EXPECT_EQ(readFile(storage / "records.db"), records);
    EXPECT_EQ(readFile(storage / "skid-loop.json"), settings);

    // Room again: the same start stores its level.
    const Outcome later = runCommand(gameCommand(dir, storage, FRAMES));
    EXPECT_EQ(later.code, 0) << later.output.substr(later.output.size() > 3000 ? later.output.size() - 3000
                                                                               : 0);
    EXPECT_EQ(later.output.find("is full"), std::string::npos);
    EXPECT_TRUE(rewritten());

    // Read-only is no want of space: the start ends with its line.
    const Outcome readOnly = onOwnTmpfs(storage, "ro", false, gameCommand(dir, storage, FRAMES));
    EXPECT_EQ(readOnly.code, 1) << readOnly.output;
    EXPECT_NE(readOnly.output.find("Skid Loop cannot start: the storage folder"), std::string::npos)
        << readOnly.output;
    EXPECT_NE(readOnly.output.find("cannot be written"), std::string::npos) << readOnly.output;
    std::filesystem::remove_all(dir);
}

namespace {

// The game as gameCommand() starts it, on the X server DISPLAY names, with the middle of its window clicked
// twice a second as a player taps, until it ends; its exit code. SDL unloads its X11 library as the game
// ends, and the leak checker can then no longer tell what that library still held: it is left out of these
// runs (the offscreen ones check the game).
std::string tappedGameCommand(const std::filesystem::path& DIR, const std::filesystem::path& STORAGE,
                              int FRAMES) {
    std::string game = gameCommand(DIR, STORAGE, FRAMES);
    const std::string offscreen = "SDL_VIDEODRIVER=offscreen";
    game.replace(game.find(offscreen), offscreen.size(), "SDL_VIDEODRIVER=x11 LSAN_OPTIONS=detect_leaks=0");
    return game +
           " 2>&1 & game=$!; window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Skid Loop$' " +
           "| head -n 1); while kill -0 $game 2>/dev/null; do [ -n \"$window\" ] && xdotool mousemove " +
           "--window $window 568 320 click 1 >/dev/null 2>&1; sleep 0.5; done; wait $game";
}

// The tracks marked raced in the records FILE, read with its key; WHY says what failed.
std::set<int> racedTracks(const std::filesystem::path& FILE, std::string& WHY) {
    std::set<int> raced;
    const records_file::Handle handle = records_file::open(FILE, SQLITE_OPEN_READONLY, WHY);
    if (!handle) return raced;
    sqlite3* db = handle.get();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT TRACK_ID FROM raced WHERE RACED = 1", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            raced.insert(sqlite3_column_int(stmt, 0));
    else
        WHY = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return raced;
}

// Whatever the game put aside in FOLDER as damaged.
std::vector<std::string> keptAside(const std::filesystem::path& FOLDER) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FOLDER))
        if (entry.path().filename().string().find(".damaged") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

// A first start on a full storage folder, with no records yet or with the empty file an older version left
// there: the first race is played (tapped through a real X server) with the records held in memory, the log
// says once that nothing of the run is kept, and no records file is left (the empty one stays as it was,
// never taken for damaged). The next start with room makes the records and stores the race it began.
TEST(BrokenFiles, AFirstStartOnAFullStorageFolderPlaysAndTheNextStores) {
    const x_test::XServer x(1136, 640);
    if (!x.running()) GTEST_SKIP() << x.why();
    for (const bool emptyFile : {false, true}) {
        SCOPED_TRACE(emptyFile ? "an empty records file" : "no records file");
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("skidloop-full-first-" + std::to_string(::getpid()));
        freshGameFolder(dir);
        const auto storage = dir / "storage";
        const auto records = storage / "records.db";
        if (emptyFile) writeFile(records, "");
        constexpr int FRAMES = 900;

        const Outcome full = onOwnTmpfs(storage, "size=4m", true, tappedGameCommand(dir, storage, FRAMES));
        if (full.code == 200) GTEST_SKIP() << "no mount namespace or tmpfs here: " << full.output;
        const std::string said =
            full.output.substr(full.output.size() > 3000 ? full.output.size() - 3000 : 0);
        EXPECT_EQ(full.code, 0) << said;
        EXPECT_EQ(full.output.find("cannot start"), std::string::npos) << said;
        EXPECT_NE(full.output.find("the page game is shown"), std::string::npos) << said;
        const std::string memory = "holds no records yet: the game starts with records held in memory, and "
                                   "nothing of this run will be kept";
        // Said once.
        const auto first = full.output.find(memory);
        EXPECT_NE(first, std::string::npos) << said;
        EXPECT_EQ(full.output.rfind(memory), first) << said;
        // The race began and was marked raced, in memory, without a failed statement.
        EXPECT_NE(full.output.find("Track Play"), std::string::npos) << said;
        EXPECT_EQ(full.output.find("SQL ERROR"), std::string::npos) << said;
        EXPECT_EQ(full.output.find("No database connection"), std::string::npos) << said;
        if (emptyFile) {
            ASSERT_TRUE(std::filesystem::is_regular_file(records));
            EXPECT_EQ(std::filesystem::file_size(records), 0u);
        } else {
            EXPECT_FALSE(std::filesystem::exists(records));
        }
        EXPECT_EQ(keptAside(storage), std::vector<std::string>{});

        // Room again: the records are made and the race begun is stored.
        const Outcome later = runCommand(tappedGameCommand(dir, storage, FRAMES));
        const std::string laterSaid =
            later.output.substr(later.output.size() > 3000 ? later.output.size() - 3000 : 0);
        EXPECT_EQ(later.code, 0) << laterSaid;
        EXPECT_EQ(later.output.find("is full"), std::string::npos) << laterSaid;
        EXPECT_NE(later.output.find("Track Play"), std::string::npos) << laterSaid;
        std::string why;
        EXPECT_EQ(racedTracks(records, why), std::set<int>{0}) << why << "\n" << laterSaid;
        EXPECT_EQ(keptAside(storage), std::vector<std::string>{});
        std::filesystem::remove_all(dir);
    }
}

namespace {

// skidloop-tools ARGS through timeout(1), so that a read that blocks ends: its exit code, its output, and the
// bytes it read from files (from the shell that waited for it, which the kernel gives its children's
// reading; -1 where it does not say).
struct ToolRun {
    int code = -1;
    std::string output;
    long long bytesRead = -1;
};

ToolRun runTools(const std::string& ARGS) {
    const std::filesystem::path tools = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "skidloop-tools";
    const Outcome run = runCommand("timeout 120 " + quoted(tools) + " " + ARGS + " 2>&1" +
                                   "; echo \"exit=$?\"; cat /proc/$$/io 2>/dev/null");
    ToolRun result;
    result.output = run.output;
    if (const auto at = run.output.rfind("exit="); at != std::string::npos)
        result.code = std::atoi(run.output.c_str() + at + 5);
    if (const auto at = run.output.rfind("rchar: "); at != std::string::npos)
        result.bytesRead = std::atoll(run.output.c_str() + at + 7);
    return result;
}

} // namespace

// skidloop-tools race over a layout far larger than any, or one that is no file: it refuses it at once by
// what it is and its size, without reading it (it read 200 MB whole first, 431 MB resident).
TEST(BrokenFiles, TheRaceToolRefusesAHugeLayoutUnread) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("skidloop-huge-layout-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string table = quoted(std::filesystem::path(SKIDLOOP_FIXTURES) / "race" / "carData.csv");
    const auto fifo = dir / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ToolRun pipe = runTools("race " + quoted(fifo) + " --table " + table);
    EXPECT_EQ(pipe.code, 1) << pipe.output;
    EXPECT_NE(pipe.output.find("refused unread: it is not a regular file"), std::string::npos) << pipe.output;

    // Sparse: 200 MB that take no room.
    const auto big = dir / "big.json";
    std::ofstream(big).put('{');
    std::filesystem::resize_file(big, 200u << 20);
    const ToolRun huge = runTools("race " + quoted(big) + " --table " + table);
    EXPECT_EQ(huge.code, 1) << huge.output;
    EXPECT_NE(huge.output.find("refused unread: it is 209715200 bytes, more than a layout's"),
              std::string::npos)
        << huge.output;
    std::filesystem::remove_all(dir);
    if (huge.bytesRead < 0) GTEST_SKIP() << "the kernel does not count the bytes read: " << huge.output;
    // The tuning table and the program's own files: a small part of the layout.
    EXPECT_LT(huge.bytesRead, 20 << 20) << huge.output;
}
