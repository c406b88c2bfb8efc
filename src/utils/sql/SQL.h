#pragma once

#include "utils/Signal.h"
#include "utils/sql/SQLDatabase.h"
#include "utils/sql/SQLQuery.h"
#include "utils/sql/SQLQueryQueue.h"

#include <memory>
#include <vector>

// The game's one database connection: opens the main database, attaches the others under their aliases, and
// runs statements and batches on the connection's worker thread, each result handed back on the main thread.
class SQL {
public:
    using SchemaPtr = std::shared_ptr<const platform::SQLSchemaResult>;
    using SchemaCallback = std::function<void(const SchemaPtr&)>;

    SQL();
    ~SQL();
    SQL(const SQL&) = delete;
    SQL& operator=(const SQL&) = delete;

    Signal<> signalDatabaseOpened;
    Signal<SchemaPtr> signalDatabaseSchema;

    // Opens the databases in order; ON_COMPLETE runs once when none is left to open.
    void openDatabases(const std::vector<std::shared_ptr<SQLDatabase>>& DATABASES,
                       std::function<void()> ON_COMPLETE = nullptr);

    // Runs QUERY; CALLBACK gets its result. Without an open connection: logged, and nothing runs.
    void query(const std::shared_ptr<SQLQuery>& QUERY, SQLQuery::Callback CALLBACK = nullptr);
    void query(const std::shared_ptr<SQLQueryQueue>& QUERY, SQLQueryQueue::Callback CALLBACK = nullptr);
    // Runs QUERY with the callback it already carries.
    void query(const std::shared_ptr<ISQLQuery>& QUERY);

    void getSchema(const std::string& DATABASE = "main", SchemaCallback CALLBACK = nullptr);

    // Releases everything. Statements already handed to the connection are finished before it closes.
    void destroy();

    bool connected() const { return _connection && _open; }
    const std::vector<std::shared_ptr<SQLDatabase>>& databases() const { return _databases; }

private:
    void openStep();
    void onOpened();
    void onError(const platform::SQLError& ERROR);
    platform::SQLConnection::Done eventHandler();
    bool isRunnable();

    std::shared_ptr<platform::SQLConnection> _connection;
    bool _open = false;
    std::shared_ptr<SQLDatabase> _opening;
    std::vector<std::shared_ptr<SQLDatabase>> _databases;
    std::vector<std::shared_ptr<ISQLQuery>> _queries;
    // Completions posted before destroy() find it expired and do nothing.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
