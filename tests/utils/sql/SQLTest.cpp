/*
 * Drives the SQL layer over real database files and checks results, log lines and the bytes left
 * on disk. A fixture writes a plain game database, then opens it as "sl" beside a main database,
 * and those ids serve as schema names in the statements. Opens and queries answer through
 * callbacks, so most tests hand in work, pump until a flag set by the callback turns true and then
 * read the outcome. A main database has to be open before another can be attached or a query can
 * answer. A null result stands for a failed statement, with the reason in the captured log.
 */
#include "utils/sql/SQL.h"
#include "support/AsyncFixture.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>

using platform::SQLNamed;
using platform::SQLPositional;
using platform::SQLValue;

namespace {

// Sixteen characters, the length the open sequence insists on. The short and multi-byte keys
// further down are this one with its last character dropped or replaced, and the log is searched
// for it to show that it is not printed.
const std::string KEY = "k7m2q9x4t1w8z5r3";

// Shared ownership lets a test keep its own handle on a statement after passing it on, to destroy
// it early or to read its errorCode() afterwards.
std::shared_ptr<SQLQuery> statement(const std::string& TEXT, platform::SQLParameters PARAMS = {}) {
    return std::make_shared<SQLQuery>(TEXT, std::move(PARAMS));
}

// Takes the interface type, so a batch can hold other batches as well as single statements.
std::shared_ptr<SQLQueryQueue> batch(std::vector<std::shared_ptr<ISQLQuery>> QUERIES) {
    return std::make_shared<SQLQueryQueue>(std::move(QUERIES));
}

class SQLTest : public AsyncFixture {
protected:
    // The base set-up comes first because the paths are built on the base's dir. Only the game
    // file is created here; records is just a path until a test opens it.
    void SetUp() override {
        AsyncFixture::SetUp();
        records = dir / "records.db";
        // The space and the "#" make the path a test of their own: in an SQLite URI filename a
        // bare "#" starts the fragment and would cut the path short.
        game = dir / "game db #1.db";
        makePlainGameDatabase(game);
    }

    // The game database is written by a tool outside the game: a plain file.
    static void makePlainGameDatabase(const std::filesystem::path& FILE) {
        // No key is set on this handle, so SQLite writes an ordinary unencrypted file. The
        // function must return void for the fatal assertions to compile, and a failing one leaves
        // only this function.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(FILE.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE cars (ID INTEGER PRIMARY KEY, NAME TEXT);"
                               "INSERT INTO cars VALUES (1, 'Red'), (2, 'Blue');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before a test starts, so the file is complete on disk and its bytes can be
        // compared later.
        sqlite3_close(db);
    }

    // Opens records (keyed) and the game database, as the game does, and waits for the completion.
    void openGameDatabases(SQL& SQL_, const std::optional<std::string>& RECORDS_KEY = KEY,
                           const std::string& MODE = "create") {
        bool done = false;
        // Main is listed first, since a list that starts with an attached database halts. Both
        // objects are kept in members so that a test can read their opened and error flags after
        // the wait; each call replaces them.
        mainDb = std::make_shared<SQLDatabase>("main", records, RECORDS_KEY, MODE);
        gameDb = std::make_shared<SQLDatabase>("sl", game, std::nullopt, "read");
        SQL_.openDatabases({mainDb, gameDb}, [&] { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    }

    // Runs one statement to its end and returns its result, or null when it failed. A timeout also
    // returns null but records a test failure of its own. EXPECT is used because a fatal assertion
    // cannot stand in a function that returns a value.
    SQLResultPtr run(SQL& SQL_, const std::string& TEXT, platform::SQLParameters PARAMS = {}) {
        bool done = false;
        SQLResultPtr out;
        SQL_.query(statement(TEXT, std::move(PARAMS)), [&](const SQLResultPtr& R) {
            out = R;
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; })) << TEXT;
        return out;
    }

    std::filesystem::path records, game;
    std::shared_ptr<SQLDatabase> mainDb, gameDb;
};

} // namespace

// The user database is encrypted on disk; the game database is attached plain and read-only.
TEST_F(SQLTest, EncryptedMainWithReadOnlyPlainAttached) {
    // Taken before the first open and compared after the block, to prove that attaching and the
    // refused insert change no byte.
    const std::string gameBytes = readFile(game);
    {
        // Lives only in this block, so the object is gone before the files are read back and
        // opened a second time.
        SQL sql;
        openGameDatabases(sql);
        EXPECT_TRUE(mainDb->opened && !mainDb->error);
        EXPECT_TRUE(gameDb->opened && !gameDb->error);
        ASSERT_NE(run(sql, "CREATE TABLE main.records (TRACK_ID INTEGER PRIMARY KEY, TIME INTEGER)"),
                  nullptr);
        ASSERT_NE(run(sql, "INSERT INTO main.records VALUES (?, ?)", SQLPositional{101, 5432}), nullptr);
        auto cars = run(sql, "SELECT ID, NAME FROM sl.cars ORDER BY ID");
        ASSERT_NE(cars, nullptr);
        ASSERT_EQ(cars->data.size(), 2u);
        EXPECT_EQ(cars->data[1].at("NAME").asText(), "Blue");
        // The "read" mode makes the engine refuse the write. The result is null, and the log gets
        // the engine's message followed by the statement's text on a new line.
        EXPECT_EQ(run(sql, "INSERT INTO sl.cars VALUES (3, 'Green')"), nullptr);
        EXPECT_TRUE(logged("SQLQuery.onError(): "));
        EXPECT_TRUE(logged("readonly"));
        EXPECT_TRUE(logged("\nINSERT INTO sl.cars VALUES (3, 'Green')"));
    }
    EXPECT_EQ(readFile(game), gameBytes);
    // A plain SQLite file begins with these 15 characters and a NUL. An encrypted one must not
    // show them.
    EXPECT_NE(readFile(records).substr(0, 15), "SQLite format 3");
    EXPECT_FALSE(logged(KEY));

    // Opened again with the same key, the record is there.
    SQL again;
    // The mode is "create" again, which keeps an existing file: the row written above is read
    // back.
    openGameDatabases(again);
    // The parameter's name is given without its colon; "id" is bound to ":id".
    auto rows = run(again, "SELECT TIME FROM records WHERE TRACK_ID = :id", SQLNamed{{"id", 101}});
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->data.size(), 1u);
    EXPECT_EQ(rows->data[0].at("TIME").asInt(), 5432);
}

// A main database held in memory: it takes tables and rows beside the attached game database, and neither
// the file it is named after nor a journal beside it is ever made or touched; each open starts empty.
TEST_F(SQLTest, MemoryMainLeavesItsFileAlone) {
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "a file of that name there" : "no file");
        std::filesystem::remove(records);
        if (fileThere) std::ofstream(records, std::ios::binary) << "not touched";
        // The second pass would find the table "raced" from the first if anything outlived the
        // connection; the count of 0 in sqlite_master rules that out.
        for (int open = 0; open < 2; ++open) {
            SQL sql;
            openGameDatabases(sql, std::nullopt, "memory");
            ASSERT_TRUE(mainDb->opened && !mainDb->error);
            ASSERT_TRUE(gameDb->opened && !gameDb->error);
            auto tables = run(sql, "SELECT count(*) AS N FROM main.sqlite_master");
            ASSERT_NE(tables, nullptr);
            EXPECT_EQ(tables->data.at(0).at("N").asInt(), 0);
            ASSERT_NE(run(sql, "CREATE TABLE main.raced (TRACK_ID INTEGER PRIMARY KEY, RACED INTEGER)"),
                      nullptr);
            ASSERT_NE(run(sql, "INSERT INTO main.raced VALUES (?, ?)", SQLPositional{0, 1}), nullptr);
            // "raced" without a schema name resolves to the memory database, while cars comes from
            // the attached file. The condition cars.ID = 1 matches one car, so the single raced
            // row gives exactly one joined row.
            auto raced = run(sql, "SELECT RACED FROM raced JOIN sl.cars ON cars.ID = 1 WHERE TRACK_ID = 0");
            ASSERT_NE(raced, nullptr);
            ASSERT_EQ(raced->data.size(), 1u);
            EXPECT_EQ(raced->data[0].at("RACED").asInt(), 1);
        }
        EXPECT_EQ(std::filesystem::exists(records), fileThere);
        if (fileThere) {
            EXPECT_EQ(readFile(records), "not touched");
        }
        // SQLite names a rollback journal by adding "-journal" to the database's file name, so
        // this is where one would appear.
        EXPECT_FALSE(std::filesystem::exists(records.string() + "-journal"));
    }
}

// Every statement of a batch runs, in order, past failures; nested batches are spliced in place and an
// empty one adds nothing.
TEST_F(SQLTest, BatchResultsInOrderWithFailuresAndNesting) {
    SQL sql;
    openGameDatabases(sql);
    // Flattened, this is six statements: create, insert into a missing table, insert 1, a syntax
    // error, insert 2, select. Results 1 and 3 are therefore null and the other four are set.
    auto outer = batch({
        statement("CREATE TABLE t (v INTEGER)"),
        statement("INSERT INTO nowhere VALUES (1)"),
        batch({statement("INSERT INTO t VALUES (1)"), statement("SELECT broken FROM"),
               statement("INSERT INTO t VALUES (2)")}),
        batch({}),
        statement("SELECT v FROM t ORDER BY v"),
    });
    std::optional<SQLResultList> results;
    sql.query(outer, [&](const SQLResultList& R) { results = R; });

    // A running batch takes no more statements.
    outer->addQuery(statement("DELETE FROM t"));
    // The refused DELETE is logged and left out: six results still arrive, and the final select
    // still finds both rows.
    EXPECT_TRUE(logged("SQLQueryQueue.addQuery(): Cannot add queries while executing"));

    ASSERT_TRUE(pumpUntil([&] { return results.has_value(); }));
    ASSERT_EQ(results->size(), 6u);
    const std::vector<bool> succeeded = {true, false, true, false, true, true};
    for (std::size_t i = 0; i < succeeded.size(); ++i)
        EXPECT_EQ((*results)[i] != nullptr, succeeded[i]) << i;
    ASSERT_EQ(results->back()->data.size(), 2u);
    EXPECT_EQ(results->back()->data[1].at("v").asInt(), 2);
    // Index 2 is the nested batch's first insert, which shows that nested results sit in the flat
    // list and not in a list of their own.
    EXPECT_EQ((*results)[2]->rowsAffected, 1);

    // A statement destroyed before its batch ran still ends the batch, with a null in its place.
    auto dropped = statement("SELECT 1");
    // Destroyed before the batch is even handed in. Its slot must still be filled, or the results
    // after it would shift and the batch would never finish.
    dropped->destroy();
    std::optional<SQLResultList> withDropped;
    sql.query(batch({statement("SELECT 1"), dropped, statement("SELECT 2")}),
              [&](const SQLResultList& R) { withDropped = R; });
    ASSERT_TRUE(pumpUntil([&] { return withDropped.has_value(); }));
    ASSERT_EQ(withDropped->size(), 3u);
    EXPECT_TRUE((*withDropped)[0] && !(*withDropped)[1] && (*withDropped)[2]);
    EXPECT_TRUE(logged("statement 2 of the batch was destroyed before it ran"));

    // An empty batch answers during the call itself.
    bool emptyAnswered = false;
    // No pumping follows, so the flag can only be true if the callback ran inside query().
    sql.query(batch({}), [&](const SQLResultList& R) { emptyAnswered = R.empty(); });
    EXPECT_TRUE(emptyAnswered);
}

// Values are bound, never pasted: hostile texts go in and come back unchanged, by position and by name.
TEST_F(SQLTest, BoundValuesRoundTripUnchanged) {
    SQL sql;
    openGameDatabases(sql);
    // Column x has no declared type, so SQLite applies no conversion and keeps each value in the
    // class it was bound with. A TEXT column would turn 0.1 into a string and break the
    // comparison.
    ASSERT_NE(run(sql, "CREATE TABLE v (k INTEGER, x)"), nullptr);
    // The texts hold quotes, comment marks and placeholder signs. The string with a NUL needs its
    // length of 10, or it would end after "nul". The integer is -(2^53 + 1), which a double cannot
    // hold, so a detour through floating point would change it.
    const std::vector<SQLValue> values = {
        SQLValue("O'Brien"),
        SQLValue("'); DROP TABLE v; --"),
        SQLValue("a\"b;c"),
        SQLValue(":k ? @x $y"),
        SQLValue(""),
        SQLValue("Škoda 日本 \xF0\x9F\x9A\x97"),
        SQLValue(std::string("nul\0inside", 10)),
        SQLValue(),
        SQLValue(-9007199254740993LL),
        SQLValue(0.1),
        SQLValue(SQLValue::Blob{0, 1, 255}),
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_NE(
            run(sql, "INSERT INTO v VALUES (?, ?)", SQLPositional{static_cast<long long>(i), values[i]}),
            nullptr);
        // Named rows get k from 100 up, positional ones from 0. Sorted by k, the 11 positional
        // rows come first, so value i is found at row i and again at row 11 + i. This holds while
        // there are at most 100 values.
        ASSERT_NE(run(sql, "INSERT INTO v VALUES (:k, :x)",
                      SQLNamed{{"k", static_cast<long long>(100 + i)}, {"x", values[i]}}),
                  nullptr);
    }
    auto rows = run(sql, "SELECT k, x FROM v ORDER BY k");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->data.size(), 2 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(rows->data[i].at("x"), values[i]) << i;
        EXPECT_EQ(rows->data[values.size() + i].at("x"), values[i]) << i;
    }

    // List element i goes to placeholder i; a key k to ":k".
    auto order = run(sql, "SELECT ? AS first, ? AS second", SQLPositional{5, 1});
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->data[0].at("first").asInt(), 5);
    EXPECT_EQ(order->data[0].at("second").asInt(), 1);
    auto named = run(sql, "SELECT :id AS v", SQLNamed{{"id", 5}});
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->data[0].at("v").asInt(), 5);

    // Parameters the statement lacks, and a second statement in one text, fail instead of being dropped.
    EXPECT_EQ(run(sql, "SELECT :id", SQLNamed{{"other", 1}}), nullptr);
    // One placeholder and two values: the surplus value is an error.
    EXPECT_EQ(run(sql, "SELECT ?", SQLPositional{1, 2}), nullptr);
    EXPECT_EQ(run(sql, "INSERT INTO v VALUES (1, 1); DROP TABLE v"), nullptr);
    // The table still answers, so the DROP in the refused text did not run.
    EXPECT_NE(run(sql, "SELECT count(*) AS n FROM v"), nullptr);
    // A statement without rows gives a result without rows, not a failure.
    auto none = run(sql, "SELECT k FROM v WHERE k < 0");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->data.empty());
    // A failed statement keeps the engine's code, so a caller can tell a damaged file from a busy one.
    auto failing = statement("SELECT broken FROM v WHERE");
    bool done = false;
    sql.query(failing, [&](const SQLResultPtr&) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    // The code is read from the statement object, since a failed statement has no result to carry
    // it.
    EXPECT_EQ(failing->errorCode(), SQLITE_ERROR);
}

// The open sequence: refusals, failures that are skipped and the two wrong orders that halt it.
TEST_F(SQLTest, OpenSequenceRefusalsAndHalts) {
    // A user database made with the game's key, for the wrong-key case.
    {
        SQL maker;
        openGameDatabases(maker);
        // The table matters: SQLite writes no pages before the first change, and a file without
        // pages has nothing to check a key against.
        ASSERT_NE(run(maker, "CREATE TABLE kept (x)"), nullptr);
    }
    const std::string recordsBytes = readFile(records);

    // The last entry of lines is the one the loop waits for, so it has to be the last one logged.
    // The list failed may be shorter than databases, because entries after a halt are not handled
    // and have no state to check.
    struct Case {
        std::string name;
        std::vector<std::shared_ptr<SQLDatabase>> databases;
        std::vector<std::string> lines;
        bool completes;
        std::vector<bool> failed; // per database, once handled
    };
    auto db = [](std::optional<std::string> ID, std::filesystem::path FILE, std::optional<std::string> K,
                 std::string MODE) { return std::make_shared<SQLDatabase>(ID, FILE, K, MODE); };
    const std::filesystem::path fresh = dir / "fresh.db";
    // A main database that fails does not halt by itself; the next entry does, as it finds no main
    // open. So "short key" halts at "sl", while "sixteen characters, more bytes" has nothing after
    // it and completes. That key is 15 ASCII characters and one of two bytes, 17 bytes in all. A
    // failed attached database is skipped, and the entries behind it are still opened.
    const std::vector<Case> cases = {
        {"short key",
         {db("main", fresh, "k7m2q9x4t1w8z5r", "create"), db("sl", game, std::nullopt, "read")},
         {"Encryption key has to be 16 characters long", "*ERROR* - First, you have to open 'main' database"},
         false,
         {true}},
        {"wrong key",
         {db("main", records, "0000000000000000", "create"), db("sl", game, std::nullopt, "read")},
         {"SQL ERROR", "file is encrypted or is not a database",
          "*ERROR* - First, you have to open 'main' database"},
         false,
         {true}},
        {"no key on an encrypted file",
         {db("main", records, std::nullopt, "read"), db("sl", game, std::nullopt, "read")},
         {"SQL ERROR", "*ERROR* - First, you have to open 'main' database"},
         false,
         {true}},
        {"sixteen characters, more bytes",
         {db(std::nullopt, fresh, "k7m2q9x4t1w8z5r\xC3\xA9", "create")},
         {"Error opening database: "},
         true,
         {true}},
        {"attached key of more bytes",
         {db("main", fresh, KEY, "create"), db("x", game, "k7m2q9x4t1w8z5r\xC3\xA9", "read"),
          db("sl", game, std::nullopt, "read")},
         {"Error attaching database: "},
         true,
         {false, true, false}},
        {"attached before main", {db("sl", game, std::nullopt, "read")}, {"*ERROR* - First"}, false, {}},
        {"second main without an id",
         {db(std::nullopt, fresh, std::nullopt, "create"), db(std::nullopt, game, std::nullopt, "read")},
         {"'main' database already opened"},
         false,
         {false}},
        {"missing attached file skipped",
         {db("main", fresh, KEY, "create"), db("gone", dir / "missing.db", std::nullopt, "read"),
          db("sl", game, std::nullopt, "read")},
         {"SQL ERROR", "unable to open"},
         true,
         {false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share log lines such as "SQL ERROR", so the log is emptied for each, and the
        // shared fresh file is removed to let each start without it.
        log.clear();
        std::filesystem::remove(fresh);
        bool completed = false;
        SQL sql;
        sql.openDatabases(c.databases, [&] { completed = true; });
        EXPECT_TRUE(pumpUntil(whenLogged(c.lines.back()))) << c.lines.back();
        if (c.completes) {
            EXPECT_TRUE(pumpUntil([&] { return completed; }));
        }
        // Gives an unwanted completion time to arrive; without it, a case that should halt could
        // pass merely because the check came too early.
        settle();
        for (const auto& line : c.lines)
            EXPECT_TRUE(logged(line)) << line;
        EXPECT_EQ(completed, c.completes);
        for (std::size_t i = 0; i < c.failed.size(); ++i) {
            // The opened flag means handled, not usable: it is true for failed databases too, and
            // only error tells them apart.
            EXPECT_TRUE(c.databases[i]->opened) << i;
            EXPECT_EQ(c.databases[i]->error, c.failed[i]) << i;
        }
        EXPECT_FALSE(logged(KEY));
    }
    // None of the attempts with a wrong or absent key may have altered the encrypted file.
    EXPECT_EQ(readFile(records), recordsBytes);
}

TEST_F(SQLTest, QueryWithoutConnectionNeverAnswers) {
    SQL sql;
    bool answered = false;
    sql.query(statement("SELECT 1"), [&](const SQLResultPtr&) { answered = true; });
    // Logged within the call itself, before any pumping. The statement is not kept for later, and
    // its callback is not called.
    EXPECT_TRUE(logged("No database connection."));
    settle();
    EXPECT_FALSE(answered);

    // Once every listed database is handled, a later call completes at once.
    openGameDatabases(sql);
    bool again = false;
    sql.openDatabases({}, [&] { again = true; });
    EXPECT_TRUE(again);
}

// Statements handed in just before quitting are written before the connection closes.
TEST_F(SQLTest, DestroyFinishesQueuedStatements) {
    {
        SQL sql;
        openGameDatabases(sql);
        ASSERT_NE(run(sql, "CREATE TABLE r (id INTEGER PRIMARY KEY, ghost TEXT)"), nullptr);
        bool answered = false;
        // Nothing is pumped between these calls and destroy(), so the statements are handed in
        // without waiting for any answer.
        for (int i = 0; i < 50; ++i)
            sql.query(statement("INSERT INTO r VALUES (?, ?)", SQLPositional{i, "1,2,3"}),
                      [&](const SQLResultPtr&) { answered = true; });
        sql.query(batch(
            {statement("INSERT INTO r VALUES (100, 'a')"), statement("INSERT INTO r VALUES (101, 'b')")}));
        sql.destroy();
        settle();
        // The queued work is finished but its callbacks are dropped, so nothing calls back into an
        // owner that is shutting down.
        EXPECT_FALSE(answered);
    }
    SQL sql;
    openGameDatabases(sql);
    auto count = run(sql, "SELECT count(*) AS n FROM r");
    ASSERT_NE(count, nullptr);
    // 50 single inserts with ids 0 to 49, plus 100 and 101 from the batch.
    EXPECT_EQ(count->data[0].at("n").asInt(), 52);
}

// A keyed attached database is opened with its own key; the schema lists each table and column.
TEST_F(SQLTest, KeyedAttachAndSchema) {
    const auto other = dir / "other.db";
    {
        SQL maker;
        bool done = false;
        // No mode is passed, and the default one creates the missing file. It is made as a main
        // database here and attached to another connection below.
        maker.openDatabases({std::make_shared<SQLDatabase>("main", other, "zzzzyyyyxxxxwwww")},
                            [&] { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        ASSERT_NE(run(maker, "CREATE TABLE ghosts (TRACK_ID INTEGER, DATA TEXT)"), nullptr);
        ASSERT_NE(run(maker, "INSERT INTO ghosts VALUES (7, '12,40')"), nullptr);
    }
    SQL sql;
    openGameDatabases(sql);
    bool done = false;
    auto keyed = std::make_shared<SQLDatabase>("extra", other, "zzzzyyyyxxxxwwww");
    auto wrong = std::make_shared<SQLDatabase>("bad", other, KEY);
    // A second call on an open connection attaches further databases. Both entries name the same
    // file; the one with main's key fails and is marked, and the sequence still completes.
    sql.openDatabases({keyed, wrong}, [&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_FALSE(keyed->error);
    EXPECT_TRUE(wrong->error);
    auto rows = run(sql, "SELECT DATA FROM extra.ghosts WHERE TRACK_ID = 7");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->data.at(0).at("DATA").asText(), "12,40");

    SQL::SchemaPtr schema;
    bool schemaDone = false;
    // The schema is handed to the callback and also written to the log, with tables indented by
    // one tab and their columns by two, as name and type.
    sql.getSchema("extra", [&](const SQL::SchemaPtr& S) {
        schema = S;
        schemaDone = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return schemaDone; }));
    ASSERT_NE(schema, nullptr);
    EXPECT_TRUE(logged("DATABASE STRUCTURE"));
    EXPECT_TRUE(logged(std::string(52, '-')));
    EXPECT_TRUE(logged("\tghosts"));
    EXPECT_TRUE(logged("\t\tTRACK_ID, INTEGER"));
    EXPECT_TRUE(logged("\t\tDATA, TEXT"));
}
