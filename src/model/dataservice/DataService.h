#pragma once
// The game's two databases on the one SQL connection: the player's encrypted user database "records.db" as
// "main" and the shipped game database "database.db" attached read-only as "sl". Makes the user tables,
// adds the ghost column older user databases lack, then reports ready. A user database that is not ours or
// not whole is put aside under a new name (never deleted) and started anew; on a storage folder full before
// any records were made, the run's records are held in memory; any other failure ends the game with a clear
// line.
#include "utils/Signal.h"
#include "utils/sql/SQL.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class DataService {
public:
    static const std::string USER_DATABASE;
    static const std::string GAME_DATABASE;

    // Starts opening at once; the rest completes on the main-thread queue. ON_INITED, when given, is added
    // once to signalInited.
    explicit DataService(std::function<void()> ON_INITED = nullptr);
    ~DataService();
    DataService(const DataService&) = delete;
    DataService& operator=(const DataService&) = delete;

    // The user tables are ready; dispatched once, just before signalInited.
    Signal<> signalSQLInited;
    // Ready for queries; dispatched once.
    Signal<> signalInited;
    // The game cannot go on without its databases (the reason is logged); the application is asked to end
    // with a non-zero code. Dispatched at most once, in place of signalInited.
    Signal<std::string> signalFailed;

    // Runs a statement or a batch on the connection. A failed statement gives null; without an open
    // connection the SQL layer logs it and never calls back.
    void sqlQuery(const std::shared_ptr<SQLQuery>& QUERY, SQLQuery::Callback CALLBACK = nullptr);
    void sqlQuery(const std::shared_ptr<SQLQueryQueue>& QUERY, SQLQueryQueue::Callback CALLBACK = nullptr);

    // Closes the connection (statements already handed to it still finish) and drops every listener.
    void destroy();

    bool inited() const { return _inited; }
    // Why the databases could not be opened; empty while all is well.
    const std::string& failure() const { return _failure; }
    // The game database file in use (the cached copy on "ios").
    const std::filesystem::path& gameDatabaseFile() const { return _gameFile; }

private:
    void start();
    std::filesystem::path chooseGameDatabase(const std::filesystem::path& APPLICATION,
                                             const std::filesystem::path& CACHE);
    // 0 when a byte can be written in FOLDER, else the error that stopped it.
    static int writeError(const std::filesystem::path& FOLDER);
    // True when the player's records file is missing or empty.
    bool noRecordsYet() const;
    void openRecords();
    void onRecordsOpened();
    void recordsDamaged(const std::string& WHY);
    void fail(const std::string& WHY);
    void onOpened();
    void checkGameTables();
    void makeTables();
    void onTablesMade(const SQLResultList& RESULTS);
    void ready();

    std::unique_ptr<SQL> _sql;
    std::filesystem::path _gameFile;
    std::filesystem::path _recordsFile;
    std::shared_ptr<SQLDatabase> _recordsDb;
    std::shared_ptr<SQLDatabase> _gameDb;
    bool _recordsMovedAside = false;
    // The write probe found no room: the game goes on with what is stored.
    bool _storageFull = false;
    // A full folder without records: this run's records live in memory only.
    bool _recordsInMemory = false;
    std::string _failure;
    bool _inited = false;
    bool _destroyed = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
