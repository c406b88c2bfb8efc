/*
 * Opens a list of databases on one connection and runs queries on it. openStep() takes the first
 * entry not yet marked, and the completion marks it and calls openStep() again, until none is left
 * and signalDatabaseOpened fires. A query needs an open connection and stays in _queries until it
 * reports, which also keeps it alive. Callbacks given to the connection or to a query hold a weak
 * copy of _alive; destroy() replaces that token, so late ones return before they touch this
 * object.
 */
#include "utils/sql/SQL.h"

#include "debug.h"
#include "platform/MainThreadQueue.h"
#include "utils/Utf16.h"

#include <algorithm>

namespace {
const std::string RULE(52, '-');
}

SQL::SQL() = default;

SQL::~SQL() {
    destroy();
}

void SQL::openDatabases(const std::vector<std::shared_ptr<SQLDatabase>>& DATABASES,
                        std::function<void()> ON_COMPLETE) {
    // Entries added while another is being opened just join the list, and the running sequence
    // reaches them.
    for (const auto& database : DATABASES)
        if (database) _databases.push_back(database);
    // Registered before openStep(), which can dispatch the signal within the call when nothing is
    // left to open.
    if (ON_COMPLETE) signalDatabaseOpened.addOnce(std::move(ON_COMPLETE));
    if (!_opening) openStep();
}

platform::SQLConnection::Done SQL::eventHandler() {
    std::weak_ptr<int> alive = _alive;
    return [this, alive](std::optional<platform::SQLError> ERROR) {
        // Tested before any use of this, which may be gone by then.
        if (alive.expired()) return;
        if (ERROR)
            onError(*ERROR);
        else
            onOpened();
    };
}

void SQL::openStep() {
    // Cleared before the signal below fires, so a listener that calls openDatabases() starts a new
    // sequence.
    _opening = nullptr;
    // "opened" means dealt with: a failed entry carries it too, otherwise the search would find
    // the same one forever.
    auto next = std::find_if(_databases.begin(), _databases.end(), [](const auto& d) { return !d->opened; });
    if (next == _databases.end()) {
        signalDatabaseOpened.dispatch();
        return;
    }
    auto database = *next;
    _opening = database;
    std::optional<std::string> key;
    if (database->encryptionKey) {
        // Counted in UTF-16 units, not bytes. A key of another length fails this entry without
        // asking the engine, and the sequence goes on.
        if (utf8ToUtf16(*database->encryptionKey).size() != 16) {
            debug("Encryption key has to be 16 characters long");
            database->opened = database->error = true;
            openStep();
            return;
        }
        key = database->encryptionKey;
    }
    // Until a main database has opened, an entry with another alias cannot go further, also when
    // main was tried and failed.
    if (!connected()) {
        if (database->id && *database->id != "main") {
            // The sequence halts here: nothing further opens and no completion comes.
            debug("*ERROR* - First, you have to open 'main' database");
            return;
        }
        if (!_connection)
            _connection = std::make_shared<platform::SQLConnection>([](std::function<void()> TASK) {
                platform::MainThreadQueue::instance().post(std::move(TASK));
            });
        // A returned text means refused on the spot, so the sequence moves on from here; an empty
        // one leaves the next step to the event handler.
        std::string refusal = _connection->openAsync(database->file, database->mode, key, eventHandler());
        if (!refusal.empty()) {
            debug("Error opening database: " + refusal);
            database->opened = database->error = true;
            openStep();
        }
        return;
    }
    if (!database->id) {
        debug("'main' database already opened");
        return;
    }
    std::string refusal =
        _connection->attachAsync(*database->id, database->file, database->mode, key, eventHandler());
    if (!refusal.empty()) {
        debug("Error attaching database: " + refusal);
        database->opened = database->error = true;
        openStep();
    }
}

void SQL::onOpened() {
    // Set by the first success, so queries are accepted while further databases are still being
    // attached.
    _open = true;
    if (!_opening) return;
    _opening->opened = true;
    _opening->error = false;
    openStep();
}

void SQL::onError(const platform::SQLError& ERROR) {
    debug("SQL ERROR");
    debug(ERROR.toString());
    // getSchema() reports its errors here too; with no database being opened they are only logged.
    if (!_opening) return;
    _opening->opened = true;
    _opening->error = true;
    _opening->errorCode = ERROR.code;
    openStep();
}

bool SQL::isRunnable() {
    if (connected()) return true;
    debug("No database connection.");
    return false;
}

void SQL::query(const std::shared_ptr<SQLQuery>& QUERY, SQLQuery::Callback CALLBACK) {
    if (!QUERY || !isRunnable()) return;
    // Replaces the callback QUERY carries, even with null. To keep that one, pass the query as an
    // ISQLQuery.
    QUERY->callback = std::move(CALLBACK);
    // The cast picks the ISQLQuery overload; without it this function would call itself without
    // end.
    query(std::static_pointer_cast<ISQLQuery>(QUERY));
}

void SQL::query(const std::shared_ptr<SQLQueryQueue>& QUERY, SQLQueryQueue::Callback CALLBACK) {
    if (!QUERY || !isRunnable()) return;
    QUERY->callback = std::move(CALLBACK);
    query(std::static_pointer_cast<ISQLQuery>(QUERY));
}

void SQL::query(const std::shared_ptr<ISQLQuery>& QUERY) {
    if (!QUERY || !isRunnable()) return;
    std::weak_ptr<int> alive = _alive;
    QUERY->addOnceEntries([this, alive](ISQLQuery* DONE, const SQLResultList& ENTRIES) {
        if (alive.expired()) return;
        auto it =
            std::find_if(_queries.begin(), _queries.end(), [DONE](const auto& q) { return q.get() == DONE; });
        // The query keeps itself alive through its own report, so it may leave the list first.
        if (it != _queries.end()) _queries.erase(it);
        DONE->callBack(ENTRIES);
    });
    // Listed before it runs, because an empty batch reports inside execute(); added afterwards, it
    // would never leave the list.
    _queries.push_back(QUERY);
    QUERY->execute(_connection);
}

void SQL::getSchema(const std::string& DATABASE, SchemaCallback CALLBACK) {
    if (!isRunnable()) return;
    if (CALLBACK) signalDatabaseSchema.addOnce(std::move(CALLBACK));
    std::weak_ptr<int> alive = _alive;
    _connection->loadSchema(DATABASE,
                            [this, alive](SchemaPtr SCHEMA, std::optional<platform::SQLError> ERROR) {
                                if (alive.expired()) return;
                                if (ERROR) onError(*ERROR);
                                if (SCHEMA) {
                                    debug(RULE);
                                    debug("DATABASE STRUCTURE");
                                    debug(RULE);
                                    for (const auto& table : SCHEMA->tables) {
                                        debug("\t" + table.name);
                                        for (const auto& column : table.columns)
                                            debug("\t\t" + column.name + ", " + column.dataType);
                                    }
                                    debug(RULE);
                                }
                                // Fires after an error as well, so a callback has to check for a
                                // null schema.
                                signalDatabaseSchema.dispatch(SCHEMA);
                            });
}

void SQL::destroy() {
    signalDatabaseOpened.removeAll();
    signalDatabaseSchema.removeAll();
    _alive = std::make_shared<int>(0);
    // Moved into a local first, so the loop does not depend on the member list. The queries are
    // silenced before the connection closes, so statements finished during the close report
    // nothing.
    auto queries = std::move(_queries);
    _queries.clear();
    for (auto& query : queries)
        query->destroy();
    _opening = nullptr;
    if (_connection) {
        _connection->close();
        _connection.reset();
    }
    _open = false;
}
