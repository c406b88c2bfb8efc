#include "model/dataservice/DataService.h"

#include "Engine.h"
#include "debug.h"
#include "platform/Platform.h"

#include <chrono>
#include <string_view>
#include <system_error>

namespace {

// Every user database ever written is encrypted with this key, so it never changes between versions.
constexpr bool validKey(std::string_view KEY) {
    if (KEY.size() != 16) return false;
    for (char c : KEY)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}
static_assert(validKey(SKIDLOOP_DB_KEY), "SKIDLOOP_DB_KEY must be 16 lower-case letters and digits");

const char* const TABLE_STATEMENTS[] = {
    "CREATE TABLE IF NOT EXISTS main.social ( PACK_ID INTEGER PRIMARY KEY, UNLOCKED INTEGER )",
    "CREATE TABLE IF NOT EXISTS main.records ( TRACK_ID INTEGER PRIMARY KEY, TIME INTEGER, LAPTIMES TEXT, "
    "TROPHIES INTEGER DEFAULT 0, DATE DATETIME DEFAULT CURRENT_TIMESTAMP, GHOST TEXT )",
    "CREATE TABLE IF NOT EXISTS main.raced ( TRACK_ID INTEGER PRIMARY KEY, RACED INTEGER );",
    "CREATE INDEX IF NOT EXISTS main.recordTrophies ON records(TROPHIES);",
};
// Fails only when the records table comes from a version without ghosts.
const char* const GHOST_PROBE = "SELECT GHOST FROM main.records";
const char* const GHOST_MIGRATION = "ALTER TABLE main.records ADD COLUMN GHOST TEXT;";

std::int64_t modifiedMs(const std::filesystem::path& FILE, std::error_code& ERROR) {
    const auto time = std::filesystem::last_write_time(FILE, ERROR);
    if (ERROR) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

} // namespace

const std::string DataService::USER_DATABASE = "records.db";
const std::string DataService::GAME_DATABASE = "database.db";

DataService::DataService(std::function<void()> ON_INITED) {
    if (ON_INITED) signalInited.addOnce(std::move(ON_INITED));
    start();
}

DataService::~DataService() {
    destroy();
}

void DataService::start() {
    const platform::Platform* platform = platform::Platform::instance();
    if (!platform) {
        debug("DataService: no platform, so no folders for the databases");
        return;
    }
    const platform::Folders& folders = platform->folders();
    _gameFile = chooseGameDatabase(folders.application, folders.cache);

    // Device backups skip this file on the phones; the desktop has no such flag. The folder is made so that
    // the first start can make the file in it.
    std::error_code error;
    std::filesystem::create_directories(folders.storage, error);
    const std::filesystem::path records = folders.storage / USER_DATABASE;

    _sql = std::make_unique<SQL>();
    std::weak_ptr<int> alive = _alive;
    _sql->openDatabases(
        {std::make_shared<SQLDatabase>("main", records, std::string(SKIDLOOP_DB_KEY), "create"),
         std::make_shared<SQLDatabase>("sl", _gameFile, std::nullopt, "read")},
        [this, alive] {
            if (!alive.expired()) onOpened();
        });
}

std::filesystem::path DataService::chooseGameDatabase(const std::filesystem::path& APPLICATION,
                                                      const std::filesystem::path& CACHE) {
    const std::filesystem::path shipped = APPLICATION / GAME_DATABASE;
    if (Engine::PLATFORM != "ios") return shipped;

    // The copy carries the shipped file's time, so it is renewed only when an update brings another file.
    const std::filesystem::path copy = CACHE / GAME_DATABASE;
    std::error_code error;
    const std::int64_t shippedTime = modifiedMs(shipped, error);
    if (error) return copy;
    const std::int64_t copyTime = modifiedMs(copy, error);
    if (!error && copyTime == shippedTime) return copy;

    debug("Overwriting DATABASE FILE");
    std::filesystem::create_directories(CACHE, error);
    std::filesystem::copy_file(shipped, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (!error)
        std::filesystem::last_write_time(copy, std::filesystem::last_write_time(shipped, error), error);
    if (error) debug("DataService: cannot copy the game database: " + error.message());
    return copy;
}

void DataService::onOpened() {
    std::vector<std::shared_ptr<ISQLQuery>> queries;
    for (const char* text : TABLE_STATEMENTS)
        queries.push_back(std::make_shared<SQLQuery>(text));
    queries.push_back(std::make_shared<SQLQuery>(GHOST_PROBE));
    std::weak_ptr<int> alive = _alive;
    _sql->query(std::make_shared<SQLQueryQueue>(std::move(queries)),
                [this, alive](const SQLResultList& RESULTS) {
                    if (!alive.expired()) onTablesMade(RESULTS);
                });
}

void DataService::onTablesMade(const SQLResultList& RESULTS) {
    const std::size_t tables = std::size(TABLE_STATEMENTS);
    for (std::size_t i = 0; i < tables; ++i)
        if (i >= RESULTS.size() || !RESULTS[i]) {
            debug("SQLOpen failed");
            return;
        }
    if (RESULTS.size() > tables && RESULTS[tables]) {
        ready();
        return;
    }
    std::weak_ptr<int> alive = _alive;
    _sql->query(std::make_shared<SQLQuery>(GHOST_MIGRATION), [this, alive](const SQLResultPtr& RESULT) {
        if (alive.expired()) return;
        if (!RESULT) {
            debug("FAILED TO ADD GHOST COLUMN");
            return;
        }
        debug("GHOST column added to main.records");
        ready();
    });
}

void DataService::ready() {
    _inited = true;
    signalSQLInited.dispatch();
    signalInited.dispatch();
}

void DataService::sqlQuery(const std::shared_ptr<SQLQuery>& QUERY, SQLQuery::Callback CALLBACK) {
    if (_sql)
        _sql->query(QUERY, std::move(CALLBACK));
    else
        debug("No database connection.");
}

void DataService::sqlQuery(const std::shared_ptr<SQLQueryQueue>& QUERY, SQLQueryQueue::Callback CALLBACK) {
    if (_sql)
        _sql->query(QUERY, std::move(CALLBACK));
    else
        debug("No database connection.");
}

void DataService::destroy() {
    if (_destroyed) return;
    _destroyed = true;
    _alive = std::make_shared<int>(0);
    signalSQLInited.removeAll();
    signalInited.removeAll();
    if (_sql) _sql->destroy();
}
