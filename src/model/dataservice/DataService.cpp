#include "model/dataservice/DataService.h"

#include "Engine.h"
#include "debug.h"
#include "platform/MainThreadQueue.h"
#include "platform/Platform.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

// The engine's primary result codes for a file that is not a database (or not with this key) and for a
// damaged one.
constexpr int ENGINE_CORRUPT = 11;

// An integrity check's answer: a single "ok".
bool whole(const SQLResultPtr& RESULT) {
    return RESULT && RESULT->data.size() == 1 && !RESULT->data[0].empty() &&
           RESULT->data[0].begin()->second.asText() == "ok";
}
constexpr int ENGINE_NOT_A_DATABASE = 26;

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
    _recordsFile = folders.storage / USER_DATABASE;

    // Nothing below can go on without these, and waiting would only leave the player on the splash.
    std::error_code error;
    if (!std::filesystem::is_regular_file(_gameFile, error)) {
        fail("the game database " + _gameFile.string() + " is missing");
        return;
    }
    // Device backups skip this file on the phones; the desktop has no such flag. The folder is made so that
    // the first start can make the file in it.
    std::filesystem::create_directories(folders.storage, error);
    if (error || !std::filesystem::is_directory(folders.storage)) {
        fail("the storage folder " + folders.storage.string() + " cannot be made" +
             (error ? ": " + error.message() : std::string()));
        return;
    }
    if (std::filesystem::is_directory(_recordsFile, error)) {
        fail(_recordsFile.string() + " is a folder where the player's records should be");
        return;
    }
    const int writeFailure = writeError(folders.storage);
    if (writeFailure == ENOSPC || writeFailure == EDQUOT) {
        // A full phone still plays: the records stay as they are, and each store that fails says so.
        _storageFull = true;
        if (noRecordsYet()) {
            // Tables cannot be made in a file without room, and an empty file left behind would only be
            // taken for records later: they are held in memory instead.
            _recordsInMemory = true;
            trace("DataService: the storage folder " + folders.storage.string() + " is full (" +
                  std::strerror(writeFailure) + ") and holds no records yet: the game starts with records " +
                  "held in memory, and nothing of this run will be kept");
        } else {
            trace("DataService: the storage folder " + folders.storage.string() + " is full (" +
                  std::strerror(writeFailure) + "): the game starts with the records as they are, and " +
                  "what it cannot store is lost");
        }
    } else if (writeFailure != 0) {
        fail("the storage folder " + folders.storage.string() + " cannot be written (" +
             std::strerror(writeFailure) + ")");
        return;
    }
    openRecords();
}

int DataService::writeError(const std::filesystem::path& FOLDER) {
    // A real write: permission bits say nothing of read-only mounts, and nothing at all to root.
    const std::filesystem::path probe = FOLDER / ".write-probe";
    // Made afresh: a FIFO left in its place would block the start, a link would have the probe write over
    // the file it points to.
    ::unlink(probe.c_str());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = 0;
    ssize_t written = 0;
    do
        written = ::write(fd, "w", 1);
    while (written < 0 && errno == EINTR);
    if (written != 1) error = written < 0 ? errno : ENOSPC;
    if (::close(fd) != 0 && error == 0) error = errno;
    ::unlink(probe.c_str());
    return error;
}

bool DataService::noRecordsYet() const {
    // An empty file is what a first start on a full folder used to leave: it holds nothing yet.
    std::error_code error;
    const auto status = std::filesystem::status(_recordsFile, error);
    if (!std::filesystem::exists(status)) return !error || error == std::errc::no_such_file_or_directory;
    return std::filesystem::is_regular_file(status) && std::filesystem::file_size(_recordsFile, error) == 0 &&
           !error;
}

void DataService::openRecords() {
    _sql = std::make_unique<SQL>();
    if (_recordsInMemory) {
        // Unkeyed: nothing of it ever reaches a disk.
        _recordsDb = std::make_shared<SQLDatabase>("main", _recordsFile, std::nullopt, "memory");
    } else {
        // The player's own data, readable by the player alone as the settings file is; the engine gives its
        // journals the file's own mode. A file from an older version is made so too.
        const int fd = ::open(_recordsFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        _recordsDb =
            std::make_shared<SQLDatabase>("main", _recordsFile, std::string(SKIDLOOP_DB_KEY), "create");
    }
    std::weak_ptr<int> alive = _alive;
    // The records first and alone: an attach after a failed open would never answer.
    _sql->openDatabases({_recordsDb}, [this, alive] {
        if (!alive.expired()) onRecordsOpened();
    });
}

void DataService::onRecordsOpened() {
    if (_recordsDb->error) {
        // Only a file that is not ours or not whole is put aside; any other failure touches nothing.
        const int code = _recordsDb->errorCode & 0xff;
        if (code == ENGINE_NOT_A_DATABASE || code == ENGINE_CORRUPT)
            recordsDamaged("does not open with its key");
        else
            fail("the player's records " + _recordsFile.string() + " cannot be opened (error " +
                 std::to_string(_recordsDb->errorCode) + ")");
        return;
    }
    std::weak_ptr<int> alive = _alive;
    auto check = std::make_shared<SQLQuery>("PRAGMA main.quick_check");
    std::weak_ptr<SQLQuery> checking = check;
    _sql->query(check, [this, alive, checking](const SQLResultPtr& RESULT) {
        if (alive.expired()) return;
        const std::shared_ptr<SQLQuery> ran = checking.lock();
        // A check that could not run (the file locked by another program, a read error) says
        // nothing of the file: only a damaged answer puts it aside.
        const int error = ran ? ran->errorCode() : 0;
        if (!RESULT && (error & 0xff) != ENGINE_NOT_A_DATABASE && (error & 0xff) != ENGINE_CORRUPT) {
            fail("the player's records " + _recordsFile.string() + " cannot be checked (error " +
                 std::to_string(error) + ")");
            return;
        }
        if (!whole(RESULT)) {
            recordsDamaged("fails its integrity check");
            return;
        }
        std::weak_ptr<int> alive2 = _alive;
        _gameDb = std::make_shared<SQLDatabase>("sl", _gameFile, std::nullopt, "read");
        _sql->openDatabases({_gameDb}, [this, alive2] {
            if (!alive2.expired()) onOpened();
        });
    });
}

void DataService::recordsDamaged(const std::string& WHY) {
    std::error_code error;
    if (_recordsMovedAside || !std::filesystem::is_regular_file(_recordsFile, error)) {
        fail("the player's records " + _recordsFile.string() + " " + WHY);
        return;
    }
    // Kept under a new name, never deleted: a damaged file may still hold what a player would want back.
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::filesystem::path aside;
    for (int n = 0; n < 1000; ++n) {
        aside =
            _recordsFile.string() + ".damaged-" + std::to_string(stamp) + (n ? "-" + std::to_string(n) : "");
        if (!std::filesystem::exists(aside, error)) break;
    }
    // This runs inside the connection's own answer: it is closed here and let go only after the answer.
    std::shared_ptr<SQL> closed(std::move(_sql));
    closed->destroy();
    std::filesystem::rename(_recordsFile, aside, error);
    if (error) {
        fail("the player's records " + _recordsFile.string() + " " + WHY +
             ", and cannot be put aside: " + error.message());
        return;
    }
    // A journal beside it belongs to the damaged file, not to the fresh one.
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(_recordsFile.string() + side, ignored))
            std::filesystem::rename(_recordsFile.string() + side, aside.string() + side, ignored);
    }
    _recordsMovedAside = true;
    trace("DataService: the player's records " + _recordsFile.string() + " " + WHY + "; kept as " +
          aside.string() + ", starting with fresh records");
    std::weak_ptr<int> alive = _alive;
    platform::MainThreadQueue::instance().post([this, alive, closed] {
        if (!alive.expired()) openRecords();
    });
}

void DataService::fail(const std::string& WHY) {
    _failure = WHY;
    Engine::cannotStart(WHY);
    signalFailed.dispatch(WHY);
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
    if (!_gameDb || _gameDb->error) {
        fail("the game database " + _gameFile.string() + " cannot be read: it is damaged or not a database");
        return;
    }
    std::weak_ptr<int> alive = _alive;
    _sql->query(std::make_shared<SQLQuery>("PRAGMA sl.quick_check"),
                [this, alive](const SQLResultPtr& RESULT) {
                    if (alive.expired()) return;
                    if (!whole(RESULT)) {
                        fail("the game database " + _gameFile.string() + " is damaged: reinstall the game");
                        return;
                    }
                    checkGameTables();
                });
}

void DataService::checkGameTables() {
    // An empty file opens as an empty database: without its tables the game could only wait for ever.
    std::weak_ptr<int> alive = _alive;
    _sql->query(
        std::make_shared<SQLQuery>("SELECT count(*) AS N FROM sl.sqlite_master WHERE type = 'table' AND "
                                   "name IN ('packs', 'tracks', 'cars', 'roads', 'ghosts')"),
        [this, alive](const SQLResultPtr& RESULT) {
            if (alive.expired()) return;
            if (!RESULT || RESULT->data.size() != 1 || RESULT->data[0].at("N").asText() != "5") {
                fail("the game database " + _gameFile.string() +
                     " holds no game (its tables are missing): reinstall the game");
                return;
            }
            makeTables();
        });
}

void DataService::makeTables() {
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
            fail("the player's records " + _recordsFile.string() + " cannot be written" +
                 (_storageFull ? ": the storage folder is full and they have no tables yet" : ""));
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
            fail("the player's records " + _recordsFile.string() + " cannot be brought up to date");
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
    signalFailed.removeAll();
    if (_sql) _sql->destroy();
}
