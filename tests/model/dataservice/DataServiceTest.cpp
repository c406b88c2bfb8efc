/*
 * Starts a DataService on real SQLCipher files in a folder of each test's own and checks what it
 * leaves on disk, in the log and in the runtime's exit state. SetUp lays out the shipped game
 * database and a Platform over the folders; a test then prepares or damages the user database,
 * starts the service and queries it. Results come through callbacks that need the loop to be
 * pumped, so the helpers turn each wait into a pumpUntil. The log is shared by the starts of one
 * test and has to be cleared before a check that a line is absent can speak of the latest start
 * alone.
 */
#include "model/dataservice/DataService.h"

#include "Engine.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "support/AsyncFixture.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

namespace {

class DataServiceTest : public AsyncFixture {
protected:
    // Makes the application folder but neither storage nor cache: a test that wants something in
    // storage before the start makes that folder itself.
    void SetUp() override {
        AsyncFixture::SetUp();
        // Engine::PLATFORM is global, so its old value is saved before "win" overwrites it, and
        // TearDown puts it back for tests that follow in the same process.
        platformName = Engine::PLATFORM;
        Engine::PLATFORM = "win";
        folders.application = dir / "app";
        folders.storage = dir / "storage";
        folders.cache = dir / "cache";
        std::filesystem::create_directories(folders.application);
        makeGameDatabase(folders.application / "database.db");
        // Comes after the folders are filled in. A test that later points folders elsewhere has to
        // build a new platform, as the "storage under a file" case does.
        platform = std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
    }
    void TearDown() override {
        platform.reset();
        Engine::PLATFORM = platformName;
        AsyncFixture::TearDown();
    }

    // The shipped game database is a plain file.
    static void makeGameDatabase(const std::filesystem::path& FILE) {
        sqlite3* db = nullptr;
        // No key is set on this connection, so SQLCipher writes an ordinary SQLite file. A failed
        // ASSERT returns from this helper alone; the test records the failure and goes on.
        ASSERT_EQ(sqlite3_open(FILE.c_str(), &db), SQLITE_OK);
        // The single row 7 in cars is what the tests look for through sl.cars, to show that the
        // game database is attached and readable.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE cars (ID INTEGER PRIMARY KEY); INSERT INTO cars VALUES (7);"
                               "CREATE TABLE packs (ID INTEGER); CREATE TABLE tracks (ID INTEGER);"
                               "CREATE TABLE roads (ID INTEGER); CREATE TABLE ghosts (ID INTEGER);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }

    // A user database left by an earlier version (or another build), made through the SQL layer itself.
    void makeUserDatabase(const std::vector<std::string>& STATEMENTS,
                          const std::string& KEY = SKIDLOOP_DB_KEY) {
        // SQLite can make a missing file but not a missing folder.
        std::filesystem::create_directories(folders.storage);
        SQL sql;
        bool opened = false;
        sql.openDatabases({std::make_shared<SQLDatabase>("main", records(), KEY, "create")},
                          [&] { opened = true; });
        ASSERT_TRUE(pumpUntil([&] { return opened; }));
        for (const auto& text : STATEMENTS)
            ASSERT_TRUE(run(sql, text)) << text;
        // The connection ends here, before the caller damages the file or starts a service on it.
        sql.destroy();
    }

    // Makes an asynchronous query synchronous by pumping until its callback has run. A null result
    // means that the statement failed; a callback that does not come also gives null, but fails
    // the test through the EXPECT.
    SQLResultPtr run(SQL& SQL_, const std::string& TEXT) {
        bool done = false;
        SQLResultPtr out;
        SQL_.query(std::make_shared<SQLQuery>(TEXT), [&](const SQLResultPtr& R) {
            out = R;
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; })) << TEXT;
        return out;
    }

    // The same wait through the service's own connection, where main is the user database and sl
    // the game database.
    SQLResultPtr run(DataService& SERVICE, const std::string& TEXT) {
        bool done = false;
        SQLResultPtr out;
        SERVICE.sqlQuery(std::make_shared<SQLQuery>(TEXT), [&](const SQLResultPtr& R) {
            out = R;
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; })) << TEXT;
        return out;
    }

    // Starts a service and waits until it is ready; the order its two signals came in goes to EVENTS.
    std::unique_ptr<DataService> startReady() {
        // The listeners are added after the constructor has returned, which works because start-up
        // finishes while the loop is pumped, not inside the constructor.
        auto service = std::make_unique<DataService>([this] { events.push_back("onInited"); });
        service->signalSQLInited.add([this] { events.push_back("sqlInited"); });
        service->signalInited.add([this] { events.push_back("inited"); });
        EXPECT_TRUE(pumpUntil([&] { return service->inited(); }));
        return service;
    }

    // Joins the values of each row and column with commas, so rows 7 and 8 give "7,8". No rows
    // give an empty string, SQL NULL gives "NULL" and a failed statement "<failed>". Commas inside
    // a value are not marked, so tests join the columns of a row with ':' in SQL.
    std::string column(DataService& SERVICE, const std::string& TEXT) {
        auto result = run(SERVICE, TEXT);
        if (!result) return "<failed>";
        std::string out;
        for (const auto& row : result->data)
            for (const auto& [name, value] : row)
                out += (out.empty() ? "" : ",") + (value.isNull() ? std::string("NULL") : value.asText());
        return out;
    }

    // Worked out anew at each call, so it follows a test that changes folders.storage.
    std::filesystem::path records() const { return folders.storage / "records.db"; }

    platform::Folders folders;
    // Services are locals of the test bodies, so they are gone before TearDown resets the platform
    // they run on.
    std::unique_ptr<platform::Platform> platform;
    std::string platformName;
    // Not cleared between starts: a second startReady appends to it, so the order is compared
    // after the first.
    std::vector<std::string> events;
};

} // namespace

// First start: an encrypted records.db with the three tables and the index; the game database readable
// and read-only; the tables ready before the service says so. A second start changes nothing.
TEST_F(DataServiceTest, FirstStartMakesEncryptedUserTablesBesideReadOnlyGameDatabase) {
    // Taken before the service runs, to show at the end that attaching the file and the refused
    // INSERT left it unchanged.
    const std::string gameBytes = readFile(folders.application / "database.db");
    {
        auto service = startReady();
        EXPECT_EQ(events, (std::vector<std::string>{"sqlInited", "onInited", "inited"}));
        // The list holds three tables and the index recordTrophies. SQLite compares names by byte,
        // and 'T' comes before 's', so recordTrophies stands ahead of records.
        EXPECT_EQ(column(*service, "SELECT name FROM main.sqlite_master ORDER BY name"),
                  "raced,recordTrophies,records,social");
        EXPECT_EQ(column(*service, "SELECT ID FROM sl.cars"), "7");
        EXPECT_EQ(run(*service, "INSERT INTO sl.cars VALUES (8)"), nullptr);
        EXPECT_TRUE(logged("readonly"));
        ASSERT_TRUE(run(*service, "INSERT INTO main.records (TRACK_ID, TIME, LAPTIMES, GHOST) VALUES "
                                  "(3, 900, '300,600,900', '1,5,9')"));
    }
    // A plain SQLite file begins with these 15 characters and a zero byte. The service's block has
    // ended, so the file is read after its connection is gone.
    EXPECT_NE(readFile(records()).substr(0, 15), "SQLite format 3");
    // The lap times written above must not be found in clear anywhere in the file.
    EXPECT_EQ(readFile(records()).find("300,600,900"), std::string::npos);
    EXPECT_EQ(readFile(folders.application / "database.db"), gameBytes);

    // Without this, the checks below for absent lines would also see the first start's log.
    log.clear();
    auto again = startReady();
    // TROPHIES was not given in the INSERT, so the 0 comes from the column's default. In SQL,
    // joining with NULL gives NULL, so one missing value would turn the whole row into "NULL".
    EXPECT_EQ(column(*again, "SELECT TRACK_ID || ':' || TIME || ':' || LAPTIMES || ':' || TROPHIES || ':' || "
                             "GHOST AS R FROM main.records"),
              "3:900:300,600,900:0:1,5,9");
    EXPECT_FALSE(logged("GHOST column added"));
    EXPECT_FALSE(logged("SQL ERROR"));
}

// The user database is the player's alone, as the settings file is: made 0600 whatever the umask, and a
// file of an older version that everyone could read is made so too.
TEST_F(DataServiceTest, TheRecordsAreReadableByThePlayerAlone) {
    // The mask keeps the nine read, write and execute bits and drops set-id and sticky bits.
    auto mode = [&] {
        return std::filesystem::status(records()).permissions() & std::filesystem::perms::all;
    };
    // Under this mask a file made with SQLite's usual mode would be 0644, so 0600 has to come from
    // the service. The mask belongs to the whole process and is put back at the end; the local
    // name hides the function, hence the leading colons.
    const mode_t umask = ::umask(0022);
    {
        auto service = startReady();
        ASSERT_TRUE(run(*service, "INSERT INTO main.records (TRACK_ID, TIME) VALUES (3, 900)"));
    }
    EXPECT_EQ(mode(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Mode 0644, as an older file could have; the next start has to narrow it while keeping the
    // row.
    std::filesystem::permissions(
        records(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                       std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    {
        auto again = startReady();
        EXPECT_EQ(column(*again, "SELECT TIME FROM main.records"), "900");
    }
    EXPECT_EQ(mode(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ::umask(umask);
}

// The write probe's file is the service's own: a FIFO left in its place would block the start until
// something read it, a link would have the probe write over the file it points to.
TEST_F(DataServiceTest, WhatStandsWhereTheWriteProbeGoesIsReplaced) {
    const std::filesystem::path probe = folders.storage / ".write-probe";
    const std::filesystem::path victim = folders.storage / "elsewhere.txt";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(probe.c_str(), 0600), 0); }},
        {"a link to another file", [&] { std::filesystem::create_symlink(victim, probe); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(folders.storage);
        // Removes the name itself, so a link left there would go without touching its target.
        std::filesystem::remove(probe);
        std::ofstream(victim) << "kept";
        c.make();
        // Lets a start blocked on the FIFO go on after a while, so that the test ends.
        std::atomic<bool> started = false, unblocked = false;
        // Waits up to 500 x 10 ms, about five seconds, for the start to finish. If it has not and
        // a FIFO still stands there, the thread opens the read end, which releases a writer
        // blocked in open, and notes that this was needed.
        std::thread watch([&] {
            for (int i = 0; i < 500 && !started; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (started) return;
            struct stat info {};
            // lstat looks at the name itself, so in the link case the thread leaves without
            // opening anything.
            if (::lstat(probe.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) return;
            // With O_NONBLOCK, opening a FIFO for reading returns at once even when nobody writes
            // to it.
            const int reader = ::open(probe.c_str(), O_RDONLY | O_NONBLOCK);
            unblocked = true;
            // The read end stays open until the start is over, since writing to a FIFO without a
            // reader raises SIGPIPE.
            while (!started)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (reader >= 0) ::close(reader);
        });
        {
            auto service = startReady();
            started = true;
            // The thread uses this iteration's locals by reference, so it must end before they do.
            watch.join();
            EXPECT_FALSE(unblocked) << "the start waited on what stood in the probe's place";
            EXPECT_TRUE(service->inited());
        }
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
        // symlink_status does not follow links, so a leftover link counts as existing even if its
        // target were gone.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(probe)));
    }
}

// A records table from before ghosts gets the column and keeps every row.
TEST_F(DataServiceTest, OldRecordsTableGainsGhostColumnAndKeepsRows) {
    // The layout without GHOST. The tables social and raced are missing too, so this start has
    // both tables to make and a column to add.
    makeUserDatabase(
        {"CREATE TABLE records ( TRACK_ID INTEGER PRIMARY KEY, TIME INTEGER, LAPTIMES TEXT, "
         "TROPHIES INTEGER DEFAULT 0, DATE DATETIME DEFAULT CURRENT_TIMESTAMP )",
         "INSERT INTO records (TRACK_ID, TIME, LAPTIMES, TROPHIES) VALUES (0, 2000, '1000,2000', 2)",
         "INSERT INTO records (TRACK_ID, TIME, LAPTIMES, TROPHIES) VALUES (101, 3000, '3000', 1)"});
    auto service = startReady();
    EXPECT_TRUE(logged("GHOST column added to main.records"));
    // The new column is NULL in old rows, and joining with NULL would blank the whole line, hence
    // IFNULL. The second row reads 101:3000:3000:1:none.
    EXPECT_EQ(column(*service,
                     "SELECT TRACK_ID || ':' || TIME || ':' || LAPTIMES || ':' || TROPHIES || ':' || "
                     "IFNULL(GHOST, 'none') AS R FROM main.records ORDER BY TRACK_ID"),
              "0:2000:1000,2000:2:none,101:3000:3000:1:none");
}

// The column cannot be added while another connection holds the write lock: start-up stops with its log
// line, and the old rows stay as they were.
TEST_F(DataServiceTest, GhostColumnThatCannotBeAddedStopsStartUp) {
    // The three tables and the index are already there, so the GHOST column is the one schema
    // change left to make.
    makeUserDatabase({"CREATE TABLE social ( PACK_ID INTEGER PRIMARY KEY, UNLOCKED INTEGER )",
                      "CREATE TABLE records ( TRACK_ID INTEGER PRIMARY KEY, TIME INTEGER, LAPTIMES TEXT, "
                      "TROPHIES INTEGER DEFAULT 0, DATE DATETIME DEFAULT CURRENT_TIMESTAMP )",
                      "CREATE TABLE raced ( TRACK_ID INTEGER PRIMARY KEY, RACED INTEGER )",
                      "CREATE INDEX recordTrophies ON records(TROPHIES)",
                      "INSERT INTO records (TRACK_ID, TIME, LAPTIMES) VALUES (3, 1500, '1500')"});
    sqlite3* blocker = nullptr;
    ASSERT_EQ(sqlite3_open(records().c_str(), &blocker), SQLITE_OK);
    const std::string key = SKIDLOOP_DB_KEY;
    // The key has to be set before the first statement that reads the file, or SQLCipher cannot
    // decrypt it.
    ASSERT_EQ(sqlite3_key(blocker, key.data(), static_cast<int>(key.size())), SQLITE_OK);
    // IMMEDIATE takes the write lock at once but still lets others read, so the start can open and
    // inspect the database and fails when it comes to change the table.
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(blocker);
    log.clear();
    bool inited = false;
    {
        // Built directly, because startReady would fail the test when the service does not become
        // ready.
        DataService service([&] { inited = true; });
        EXPECT_TRUE(pumpUntil(whenLogged("FAILED TO ADD GHOST COLUMN"))) << ::testing::PrintToString(log);
        // Gives late callbacks a chance to arrive before the checks that something did not happen.
        settle();
        EXPECT_FALSE(logged("SQLOpen failed"));
        EXPECT_FALSE(logged("GHOST column added to main.records"));
        EXPECT_FALSE(inited);
        EXPECT_FALSE(service.inited());
    }
    ASSERT_EQ(sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string row;
    sqlite3_exec(
        blocker, "SELECT TRACK_ID || ':' || TIME || ':' || LAPTIMES FROM records",
        [](void* OUT, int, char** VALUES, char**) {
            *static_cast<std::string*>(OUT) += VALUES[0];
            return 0;
        },
        &row, nullptr);
    sqlite3_close(blocker);
    EXPECT_EQ(row, "3:1500:1500");
}

// A user database that is not ours or not whole is put aside, byte for byte, and the game starts with fresh
// records; the file aside is never deleted.
TEST_F(DataServiceTest, DamagedRecordsArePutAsideAndTheGameStartsFresh) {
    // The 3000 characters of lap times make the file longer than the 2500 bytes kept by the
    // truncated case and put real row data in it.
    const std::vector<std::string> rows = {
        "CREATE TABLE records (TRACK_ID INTEGER PRIMARY KEY, TIME INTEGER, LAPTIMES TEXT, TROPHIES INTEGER "
        "DEFAULT 0, DATE DATETIME DEFAULT CURRENT_TIMESTAMP, GHOST TEXT)",
        "INSERT INTO records (TRACK_ID, TIME, LAPTIMES) VALUES (1, 900, '" + std::string(3000, '4') + "')"};
    struct Case {
        std::string name;
        std::function<void()> damage;
    };
    const std::vector<Case> cases = {
        {"random bytes",
         [&] {
             // A fixed pattern, the same on each run: the cast keeps the low eight bits, so byte 0
             // is 0 and byte 1 is 324027 mod 256 = 187.
             std::string bytes(8192, '\0');
             for (std::size_t i = 0; i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
             writeFile(records(), bytes);
         }},
        {"truncated",
         [&] {
             makeUserDatabase(rows);
             // SQLite page sizes are powers of two from 512 up, so a cut at 2500 bytes falls
             // inside a page.
             writeFile(records(), readFile(records()).substr(0, 2500));
         }},
        {"one flipped byte",
         [&] {
             makeUserDatabase(rows);
             std::string bytes = readFile(records());
             // The XOR flips one bit, so the byte is sure to change while length and file start
             // stay as they were. By default SQLCipher checks a code over each page, so a single
             // bit is enough to make the page unreadable.
             bytes[bytes.size() - 700] ^= 0x10;
             writeFile(records(), bytes);
         }},
        {"a plain database", [&] { makeGameDatabase(records()); }},
        {"another key", [&] { makeUserDatabase(rows, "a1b2c3d4e5f6g7h8"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Storage is emptied for each case, so exactly one file set aside can be expected below.
        std::filesystem::remove_all(folders.storage);
        std::filesystem::create_directories(folders.storage);
        c.damage();
        // Read after the damage and before the start: the file put aside has to equal the damaged
        // bytes, not the good ones.
        const std::string before = readFile(records());
        log.clear();
        auto service = startReady();
        EXPECT_TRUE(logged("starting with fresh records")) << ::testing::PrintToString(log);
        // The damaged rows held one record, so 0 shows a new table and not a repaired one.
        EXPECT_EQ(column(*service, "SELECT count(*) FROM main.records"), "0");
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(folders.storage))
            if (entry.path().filename().string().starts_with("records.db.damaged-"))
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(readFile(aside[0]) == before);
        EXPECT_FALSE(platform->runtime().exitRequested());
    }
}

// What the game cannot start without ends it with a clear line and a non-zero code, and touches nothing.
TEST_F(DataServiceTest, StartFailuresEndTheGameWithAClearLine) {
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::string says;
    };
    const std::filesystem::path game = folders.application / "database.db";
    const std::vector<Case> cases = {
        {"game database missing", [&] { std::filesystem::remove(game); }, "is missing"},
        {"game database of random bytes", [&] { writeFile(game, std::string(4096, '\x5a')); },
         "damaged or not a database"},
        {"game database empty", [&] { writeFile(game, ""); }, "holds no game"},
        {"game database truncated",
         [&] {
             // Adds a row of 9000 characters, so the cut to 3000 bytes below surely loses content.
             sqlite3* db = nullptr;
             sqlite3_open(game.c_str(), &db);
             sqlite3_exec(
                 db,
                 ("CREATE TABLE big (T TEXT); INSERT INTO big VALUES ('" + std::string(9000, 'x') + "')")
                     .c_str(),
                 nullptr, nullptr, nullptr);
             sqlite3_close(db);
             writeFile(game, readFile(game).substr(0, 3000));
         },
         "game database"},
        {"records path is a folder", [&] { std::filesystem::create_directories(records() / "x"); },
         "is a folder where the player's records should be"},
        {"storage under a file",
         [&] {
             // A folder cannot be made below a plain file. The platform is rebuilt because storage
             // has moved; the end of the loop puts the path back for the next case.
             writeFile(dir / "plain-file", "x");
             folders.storage = dir / "plain-file" / "storage";
             platform =
                 std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
         },
         "cannot be made"},
        // An index already holds the name of a table to make.
        {"table statement fails",
         [&] {
             // SQLite keeps tables and indexes in one namespace, so a table named raced cannot be
             // made beside this index.
             makeUserDatabase({"CREATE TABLE x (A INTEGER)", "CREATE INDEX raced ON x(A)"});
         },
         "cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folders.application);
        std::filesystem::remove_all(folders.storage);
        std::filesystem::create_directories(folders.application);
        makeGameDatabase(game);
        // A new FakeRuntime for each case, so the exit request and code of the case before cannot
        // satisfy the checks below.
        platform = std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
        c.prepare();
        // Stays empty when there is no records file or a folder stands in its place; the byte
        // comparison below is then skipped.
        const std::string recordsBefore =
            std::filesystem::is_regular_file(records()) ? readFile(records()) : "";
        log.clear();
        bool inited = false;
        {
            DataService service([&] { inited = true; });
            ASSERT_TRUE(pumpUntil(whenLogged("Skid Loop cannot start: "))) << ::testing::PrintToString(log);
            settle();
            EXPECT_TRUE(logged(c.says)) << ::testing::PrintToString(log);
            EXPECT_FALSE(inited);
            EXPECT_NE(service.failure(), "");
        }
        EXPECT_TRUE(platform->runtime().exitRequested());
        EXPECT_EQ(platform->runtime().exitCode(), 1);
        // Only the table statements ran before their failure; every other case touched nothing.
        if (!recordsBefore.empty() && c.name != "table statement fails") {
            EXPECT_TRUE(readFile(records()) == recordsBefore);
        }
        folders.storage = dir / "storage";
    }
}

// A good user database that another program holds locked is not damaged: it is never put aside.
TEST_F(DataServiceTest, RecordsHeldByAnotherProgramAreNeverPutAside) {
    makeUserDatabase({"CREATE TABLE records (TRACK_ID INTEGER PRIMARY KEY, TIME INTEGER)",
                      "INSERT INTO records VALUES (1, 900)"});
    // Taken before the other connection starts its transaction; after the rollback the file must
    // be the same again.
    const std::string before = readFile(records());
    // Another connection with the key, holding its write lock through the whole start.
    SQL other;
    bool opened = false;
    other.openDatabases({std::make_shared<SQLDatabase>("main", records(), SKIDLOOP_DB_KEY, "create")},
                        [&] { opened = true; });
    ASSERT_TRUE(pumpUntil([&] { return opened; }));
    // In SQLite's rollback-journal mode an exclusive transaction keeps readers out too, so the
    // service cannot even look into the file, which must not be taken for damage.
    ASSERT_TRUE(run(other, "BEGIN EXCLUSIVE"));
    ASSERT_TRUE(run(other, "INSERT INTO records VALUES (2, 800)"));
    log.clear();
    {
        DataService service([] {});
        ASSERT_TRUE(pumpUntil(whenLogged("Skid Loop cannot start: "))) << ::testing::PrintToString(log);
        settle();
        EXPECT_FALSE(logged("starting with fresh records")) << ::testing::PrintToString(log);
        // 5 is SQLITE_BUSY, the code for a database locked by another connection.
        EXPECT_TRUE(logged("(error 5)")) << ::testing::PrintToString(log);
    }
    run(other, "ROLLBACK");
    // The other connection is let go before the file's bytes are compared.
    other.destroy();
    EXPECT_EQ(platform->runtime().exitCode(), 1);
    EXPECT_TRUE(readFile(records()) == before);
    for (const auto& entry : std::filesystem::directory_iterator(folders.storage))
        EXPECT_FALSE(entry.path().filename().string().starts_with("records.db.damaged-")) << entry.path();
}

// On "ios" the game database is a copy in the cache folder, renewed only when the shipped file's time
// differs from the copy's.
TEST_F(DataServiceTest, IosUsesCachedCopyRenewedWhenShippedFileChanges) {
    // Replaces the "win" of SetUp and has to be set before a service starts.
    Engine::PLATFORM = "ios";
    const auto copy = folders.cache / "database.db";
    struct Step {
        std::string name;
        std::function<void()> before;
        bool copied;
    };
    // The steps build on each other: the first leaves the copy that the second finds up to date
    // and the third finds outdated.
    const std::vector<Step> steps = {
        {"first start", [] {}, true},
        {"unchanged", [] {}, false},
        {"update with another time",
         [&] {
             makeGameDatabase(dir / "new.db");
             std::filesystem::rename(dir / "new.db", folders.application / "database.db");
             // Five seconds past the copy's time, so the two differ even where file times are
             // coarse.
             std::filesystem::last_write_time(folders.application / "database.db",
                                              std::filesystem::last_write_time(copy) +
                                                  std::chrono::seconds(5));
         },
         true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        log.clear();
        auto service = startReady();
        // Compared with the expected value both ways, so an unneeded copy fails the step as a
        // missing one does.
        EXPECT_EQ(logged("Overwriting DATABASE FILE"), step.copied);
        EXPECT_EQ(service->gameDatabaseFile(), copy);
        EXPECT_EQ(readFile(copy), readFile(folders.application / "database.db"));
        EXPECT_EQ(column(*service, "SELECT ID FROM sl.cars"), "7");
    }
}

// After destroy nothing more is reported and no statement runs.
TEST_F(DataServiceTest, DestroyDropsListenersAndConnection) {
    bool inited = false;
    DataService service([&] { inited = true; });
    // Called before the loop has been pumped, so the start is still under way when it is dropped.
    service.destroy();
    settle();
    EXPECT_FALSE(inited);
    bool called = false;
    // Asked directly and not through run, which would wait for a callback that does not come and
    // fail the test.
    service.sqlQuery(std::make_shared<SQLQuery>("SELECT 1"), [&](const SQLResultPtr&) { called = true; });
    settle();
    EXPECT_FALSE(called);
    EXPECT_TRUE(logged("No database connection."));
}
