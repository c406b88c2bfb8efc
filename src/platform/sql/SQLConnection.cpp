/*
 * Runs SQLite work, with SQLCipher encryption, on one worker thread per connection so that callers
 * need not wait for the database. Public calls wrap their arguments in a job and queue it; the
 * worker takes jobs in order, uses the session's handle and passes the outcome, bound to the
 * caller's callback, to the post function. A mutex guards the queue and the busy and closing
 * flags, while a separate process-wide list of connections lets one call wait for all of them. A
 * database must be open before attaching, executing or loading a schema.
 */
#include "platform/sql/SQLConnection.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace platform {

struct SQLConnection::Session {
    sqlite3* db = nullptr;
};

namespace {

// The text comes from DB's latest failed call, so this must run before another call on DB replaces
// it. Without a handle, the generic text for CODE is used.
SQLError engineError(sqlite3* DB, const std::string& OPERATION, int CODE) {
    return SQLError{OPERATION, DB ? sqlite3_errmsg(DB) : sqlite3_errstr(CODE), CODE};
}

// Identifiers (aliases, table names from a file) are quoted, never pasted bare.
std::string quoteIdentifier(const std::string& NAME) {
    std::string out = "\"";
    for (char c : NAME) {
        // A quote inside the name is doubled: my"db becomes "my""db".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

int runPlain(sqlite3* DB, const char* TEXT) {
    return sqlite3_exec(DB, TEXT, nullptr, nullptr, nullptr);
}

// Encrypted files are read and written with these settings in every build, whatever the library's
// defaults become, so that a stored user database stays readable. They must be set before the first page is
// read: for the main file right after keying, for attached files through the defaults taken at attach time.
int runAll(sqlite3* DB, std::initializer_list<const char*> PRAGMAS) {
    for (const char* pragma : PRAGMAS) {
        int rc = runPlain(DB, (std::string("PRAGMA ") + pragma).c_str());
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

int pinCipherDefaults(sqlite3* DB) {
    return runAll(DB, {"cipher_default_compatibility = 3", "cipher_default_page_size = 1024",
                       "cipher_default_kdf_iter = 64000", "cipher_default_use_hmac = ON"});
}

// Acts on the database already keyed on DB, whereas pinCipherDefaults sets what later attachments
// start from. The compatibility line goes first because it resets the others as a group.
int pinCipher(sqlite3* DB) {
    return runAll(DB, {"cipher_compatibility = 3", "cipher_page_size = 1024", "kdf_iter = 64000",
                       "cipher_use_hmac = ON"});
}

// A wrong key is only noticed at the first read, so every open and attach reads once before it counts.
int checkRead(sqlite3* DB, const std::string& SCHEMA) {
    // Counting the schema rows forces the first page to be read and, with a key, decrypted; a
    // wrong key makes that fail with an error code.
    return runPlain(DB, ("SELECT count(*) FROM " + quoteIdentifier(SCHEMA) + ".sqlite_master").c_str());
}

// The URI's mode decides how far the file may be opened.
std::optional<SQLError> probe(const std::string& URI, const std::optional<std::string>& KEY) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(URI.c_str(), &db, SQLITE_OPEN_URI | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK && KEY) {
        rc = sqlite3_key(db, KEY->data(), static_cast<int>(KEY->size()));
        if (rc == SQLITE_OK) rc = pinCipher(db);
    }
    if (rc == SQLITE_OK) rc = checkRead(db, "main");
    std::optional<SQLError> error;
    if (rc != SQLITE_OK) error = engineError(db, "attach", rc);
    sqlite3_close_v2(db);
    return error;
}

SQLValue columnValue(sqlite3_stmt* STMT, int I) {
    // The type is asked first because a conversion by another column call would leave it
    // undefined. SQL NULL falls to the default and becomes a default-constructed value.
    switch (sqlite3_column_type(STMT, I)) {
    case SQLITE_INTEGER:
        return SQLValue(static_cast<long long>(sqlite3_column_int64(STMT, I)));
    case SQLITE_FLOAT:
        return SQLValue(sqlite3_column_double(STMT, I));
    case SQLITE_TEXT: {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(STMT, I));
        // Fetching the text first makes the byte count that of its UTF-8 form, and using that
        // count keeps any zero bytes inside the string.
        return SQLValue(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(STMT, I))));
    }
    case SQLITE_BLOB: {
        auto bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(STMT, I));
        return SQLValue(SQLValue::Blob(bytes, bytes + sqlite3_column_bytes(STMT, I)));
    }
    default:
        return SQLValue();
    }
}

int bindValue(sqlite3_stmt* STMT, int INDEX, const SQLValue& VALUE) {
    return std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            // The variant's type picks the bind call at compile time; the last branch takes
            // whatever is left as raw bytes. SQLITE_TRANSIENT makes SQLite copy text and blob
            // bytes, so VALUE need not outlive the call.
            if constexpr (std::is_same_v<T, std::monostate>)
                return sqlite3_bind_null(STMT, INDEX);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return sqlite3_bind_int64(STMT, INDEX, v);
            else if constexpr (std::is_same_v<T, double>)
                return sqlite3_bind_double(STMT, INDEX, v);
            else if constexpr (std::is_same_v<T, std::string>)
                return sqlite3_bind_text64(STMT, INDEX, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            else
                return sqlite3_bind_blob64(STMT, INDEX, v.data(), v.size(), SQLITE_TRANSIENT);
        },
        VALUE.raw());
}

// Checks that values have a place, not that every place has a value: parameters left unbound read
// as NULL in SQLite. For two positional values and one ?, SQLITE_RANGE comes back before anything
// is bound.
std::optional<SQLError> bindAll(sqlite3* DB, sqlite3_stmt* STMT, const SQLParameters& PARAMS) {
    if (auto list = std::get_if<SQLPositional>(&PARAMS)) {
        int count = sqlite3_bind_parameter_count(STMT);
        if (static_cast<int>(list->size()) > count)
            return SQLError{"execute", "the statement has fewer parameters than were given", SQLITE_RANGE};
        for (std::size_t i = 0; i < list->size(); ++i)
            if (int rc = bindValue(STMT, static_cast<int>(i) + 1, (*list)[i]); rc != SQLITE_OK)
                return engineError(DB, "execute", rc);
    } else if (auto named = std::get_if<SQLNamed>(&PARAMS)) {
        for (const auto& [key, value] : *named) {
            int index = sqlite3_bind_parameter_index(STMT, (":" + key).c_str());
            if (index == 0)
                return SQLError{"execute", "the statement has no parameter :" + key, SQLITE_RANGE};
            if (int rc = bindValue(STMT, index, value); rc != SQLITE_OK)
                return engineError(DB, "execute", rc);
        }
    }
    return std::nullopt;
}

// Lets SQLite itself judge the rest of the text: blanks and comments prepare to no statement with
// SQLITE_OK. After "SELECT 1;" a trailing comment passes, while a second SELECT or a syntax error
// gives false.
bool onlyBlank(sqlite3* DB, const char* TAIL) {
    if (!TAIL || !*TAIL) return true;
    Statement rest;
    int rc = sqlite3_prepare_v2(DB, TAIL, -1, &rest.stmt, nullptr);
    return rc == SQLITE_OK && rest.stmt == nullptr;
}

} // namespace

namespace {
// Every live connection, for finishAll().
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::vector<SQLConnection*>& registry() {
    static std::vector<SQLConnection*> r;
    return r;
}
} // namespace

SQLConnection::SQLConnection(Post POST) : _post(std::move(POST)), _session(std::make_unique<Session>()) {
    _worker = std::thread([this] { run(); });
    std::lock_guard lock(registryMutex());
    registry().push_back(this);
}

SQLConnection::~SQLConnection() {
    {
        // Leaving the list first keeps finishAll from reaching a connection being torn down. If
        // finishAll is running, it holds this mutex and the destructor waits for it.
        std::lock_guard lock(registryMutex());
        std::erase(registry(), this);
    }
    close();
}

bool SQLConnection::waitIdle(std::chrono::milliseconds TIMEOUT) {
    std::unique_lock lock(_mutex);
    // _busy covers the job already taken off the queue. Idle means results were passed to _post,
    // not necessarily that the callbacks have run.
    return _idle.wait_for(lock, TIMEOUT, [this] { return _jobs.empty() && !_busy; });
}

bool SQLConnection::finishAll(std::chrono::milliseconds TIMEOUT) {
    // One deadline is shared by all connections: with 500 ms in total and 300 spent on the first,
    // the second gets 200. Once it has passed, the wait is 0, which still counts a connection that
    // is already idle.
    auto deadline = std::chrono::steady_clock::now() + TIMEOUT;
    std::lock_guard lock(registryMutex());
    bool all = true;
    for (SQLConnection* connection : registry()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (!connection->waitIdle(std::max(left, std::chrono::milliseconds(0)))) all = false;
    }
    return all;
}

void SQLConnection::close() {
    {
        std::lock_guard lock(_mutex);
        // Makes a second call a no-op once the worker has been joined, so the destructor may
        // follow an explicit close.
        if (_closing && !_worker.joinable()) return;
        _closing = true;
    }
    _wake.notify_all();
    // The lock is released by now; the worker needs it to wake, and joining while holding it would
    // deadlock. Jobs still queued are run before the join returns.
    if (_worker.joinable()) _worker.join();
}

void SQLConnection::enqueue(Job JOB) {
    {
        std::lock_guard lock(_mutex);
        if (!_closing) {
            _jobs.push_back(std::move(JOB));
            _wake.notify_all();
            return;
        }
    }
    // Closed: the job runs on a session without a database, so it reports its failure the usual way.
    Session closed;
    JOB(closed);
}

void SQLConnection::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _closing || !_jobs.empty(); });
            // The wait ended with an empty queue, so _closing must be set. Testing the queue
            // rather than the flag lets jobs queued before close finish.
            if (_jobs.empty()) break;
            job = std::move(_jobs.front());
            _jobs.pop_front();
            // Set in the same locked step as the pop, so waitIdle cannot take an empty queue for
            // idleness while this job is pending.
            _busy = true;
        }
        job(*_session);
        {
            std::lock_guard lock(_mutex);
            _busy = false;
            if (_jobs.empty()) _idle.notify_all();
        }
    }
    if (_session->db) sqlite3_close_v2(_session->db);
    _session->db = nullptr;
}

std::string SQLConnection::fileURI(const std::filesystem::path& FILE, const std::string& MODE) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : std::filesystem::absolute(FILE).lexically_normal().string()) {
        // Characters outside this set are written as %XX, so a ? or # in a file name cannot start
        // the query part. A space is 0x20 and becomes %20: /tmp/a b.db in create mode gives
        // file:/tmp/a%20b.db?mode=rwc.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + (MODE == "read" ? "?mode=ro" : MODE == "memory" ? "?mode=memory" : "?mode=rwc");
}

std::string SQLConnection::openAsync(const std::filesystem::path& FILE, const std::string& MODE,
                                     const std::optional<std::string>& KEY, Done DONE) {
    // A text returned here means nothing was queued and DONE will not be called; an empty text
    // means the outcome comes through DONE.
    if (KEY && KEY->size() != KEY_BYTES) return "the encryption key must be 16 bytes long";
    if (MODE != "create" && MODE != "read" && MODE != "memory") return "unknown open mode '" + MODE + "'";
    std::string uri = fileURI(FILE, MODE);
    // The job holds its own copies, since the caller's references may be gone when it runs. On the
    // worker, this stays valid because the destructor joins that thread before the members go.
    enqueue([this, uri, MODE, KEY, DONE = std::move(DONE)](Session& s) {
        std::optional<SQLError> error;
        if (s.db) {
            error = SQLError{"open", "the connection already has an open database", SQLITE_MISUSE};
        } else {
            int flags = SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX |
                        (MODE == "read" ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            sqlite3* db = nullptr;
            int rc = sqlite3_open_v2(uri.c_str(), &db, flags, nullptr);
            if (rc == SQLITE_OK) rc = pinCipherDefaults(db);
            if (rc == SQLITE_OK && KEY) {
                rc = sqlite3_key(db, KEY->data(), static_cast<int>(KEY->size()));
                if (rc == SQLITE_OK) rc = pinCipher(db);
            }
            if (rc == SQLITE_OK) rc = checkRead(db, "main");
            // Only a new file takes these; an existing one keeps its own.
            if (rc == SQLITE_OK && MODE != "read") rc = runPlain(db, "PRAGMA page_size = 1024");
            if (rc == SQLITE_OK && MODE != "read") rc = runPlain(db, "PRAGMA auto_vacuum = NONE");
            if (rc == SQLITE_OK) {
                sqlite3_busy_timeout(db, 2000);
                // Stored once all steps have succeeded, so a failed open leaves the session free
                // for another try.
                s.db = db;
            } else {
                error = engineError(db, "open", rc);
                sqlite3_close_v2(db);
            }
        }
        _post([DONE, error] { DONE(error); });
    });
    return "";
}

std::string SQLConnection::attachAsync(const std::string& ALIAS, const std::filesystem::path& FILE,
                                       const std::string& MODE, const std::optional<std::string>& KEY,
                                       Done DONE) {
    if (KEY && KEY->size() != KEY_BYTES) return "the encryption key must be 16 bytes long";
    if (MODE != "create" && MODE != "read" && MODE != "memory") return "unknown open mode '" + MODE + "'";
    std::string uri = fileURI(FILE, MODE);
    enqueue([this, ALIAS, uri, KEY, DONE = std::move(DONE)](Session& s) {
        std::optional<SQLError> error;
        if (!s.db) {
            error = SQLError{"attach", "no open database", SQLITE_MISUSE};
        } else {
            // A file that cannot be read would break every later statement once attached (each one reads
            // the schemas of all attached files), so it is tried on a connection of its own first.
            error = probe(uri, KEY);
            int rc = error ? error->code : SQLITE_OK;
            if (!error) {
                Statement attach;
                rc = sqlite3_prepare_v2(s.db, "ATTACH DATABASE ? AS ? KEY ?", -1, &attach.stmt, nullptr);
                if (rc == SQLITE_OK) {
                    // An empty key attaches a plain file; without it the main database's key would be used.
                    const std::string key = KEY.value_or("");
                    sqlite3_bind_text(attach.stmt, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_text(attach.stmt, 2, ALIAS.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_text(attach.stmt, 3, key.data(), static_cast<int>(key.size()),
                                      SQLITE_TRANSIENT);
                    rc = sqlite3_step(attach.stmt);
                    if (rc == SQLITE_DONE) rc = SQLITE_OK;
                }
            }
            bool attached = rc == SQLITE_OK;
            if (rc == SQLITE_OK) rc = checkRead(s.db, ALIAS);
            if (rc != SQLITE_OK && !error) {
                error = engineError(s.db, "attach", rc);
                // Detaches just what this job attached, after the message was taken, since DETACH
                // would replace it. If ATTACH failed because ALIAS was in use, a detach would drop
                // the other database of that name.
                if (attached) {
                    Statement detach;
                    if (sqlite3_prepare_v2(s.db, "DETACH DATABASE ?", -1, &detach.stmt, nullptr) ==
                        SQLITE_OK) {
                        sqlite3_bind_text(detach.stmt, 1, ALIAS.c_str(), -1, SQLITE_TRANSIENT);
                        sqlite3_step(detach.stmt);
                    }
                }
            }
        }
        _post([DONE, error] { DONE(error); });
    });
    return "";
}

void SQLConnection::execute(const std::string& TEXT, const SQLParameters& PARAMS, ResultDone DONE) {
    enqueue([this, TEXT, PARAMS, DONE = std::move(DONE)](Session& s) {
        std::optional<SQLError> error;
        auto result = std::make_shared<SQLResult>();
        if (!s.db) {
            error = SQLError{"execute", "no open database", SQLITE_MISUSE};
        } else {
            Statement st;
            const char* tail = nullptr;
            int rc = sqlite3_prepare_v2(s.db, TEXT.c_str(), static_cast<int>(TEXT.size()), &st.stmt, &tail);
            if (rc != SQLITE_OK) {
                error = engineError(s.db, "execute", rc);
            } else if (!st.stmt) {
                error = SQLError{"execute", "the statement text is empty", SQLITE_MISUSE};
            } else if (!onlyBlank(s.db, tail)) {
                error = SQLError{"execute", "a statement text may hold only one statement", SQLITE_MISUSE};
            } else if (auto bindError = bindAll(s.db, st.stmt, PARAMS)) {
                error = bindError;
            } else {
                int columns = sqlite3_column_count(st.stmt);
                // Rows are collected in full before the callback sees any. Columns are keyed by
                // name, so of two with the same name the later value stands.
                while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
                    SQLRow row;
                    for (int i = 0; i < columns; ++i)
                        row[sqlite3_column_name(st.stmt, i)] = columnValue(st.stmt, i);
                    result->data.push_back(std::move(row));
                }
                if (rc == SQLITE_DONE) {
                    // sqlite3_changes keeps the count of an earlier write, so a read-only
                    // statement reports 0 instead.
                    result->rowsAffected = sqlite3_stmt_readonly(st.stmt) ? 0 : sqlite3_changes(s.db);
                    // Belongs to the connection, not to this statement: after a SELECT it is still
                    // the row id of an earlier insert.
                    result->lastInsertRowID = sqlite3_last_insert_rowid(s.db);
                } else {
                    error = engineError(s.db, "execute", rc);
                }
            }
        }
        // Either a result or an error is set: rows read before a failure are dropped.
        std::shared_ptr<const SQLResult> out = error ? nullptr : std::move(result);
        _post([DONE, out, error] { DONE(out, error); });
    });
}

void SQLConnection::loadSchema(const std::string& DATABASE, SchemaDone DONE) {
    enqueue([this, DATABASE, DONE = std::move(DONE)](Session& s) {
        std::optional<SQLError> error;
        auto schema = std::make_shared<SQLSchemaResult>();
        if (!s.db) {
            error = SQLError{"schema", "no open database", SQLITE_MISUSE};
        } else {
            const std::string db = quoteIdentifier(DATABASE);
            Statement list;
            int rc = sqlite3_prepare_v2(
                s.db,
                ("SELECT name FROM " + db + ".sqlite_master WHERE type = 'table' ORDER BY rowid").c_str(), -1,
                &list.stmt, nullptr);
            if (rc == SQLITE_OK) {
                while ((rc = sqlite3_step(list.stmt)) == SQLITE_ROW)
                    schema->tables.push_back(
                        {reinterpret_cast<const char*>(sqlite3_column_text(list.stmt, 0)), {}});
                // A finished listing ends in SQLITE_DONE; turning it into SQLITE_OK leaves rc
                // nonzero just for failures, which the loop below and the final test rely on.
                if (rc == SQLITE_DONE) rc = SQLITE_OK;
            }
            for (auto& table : schema->tables) {
                if (rc != SQLITE_OK) break;
                // Preparing a select is enough to read each column's name and declared type.
                Statement columns;
                rc = sqlite3_prepare_v2(s.db,
                                        ("SELECT * FROM " + db + "." + quoteIdentifier(table.name)).c_str(),
                                        -1, &columns.stmt, nullptr);
                for (int i = 0; rc == SQLITE_OK && i < sqlite3_column_count(columns.stmt); ++i) {
                    // Null for a column declared without a type, as in CREATE TABLE t(a); it is
                    // stored as an empty text.
                    const char* type = sqlite3_column_decltype(columns.stmt, i);
                    table.columns.push_back({sqlite3_column_name(columns.stmt, i), type ? type : ""});
                }
            }
            if (rc != SQLITE_OK) error = engineError(s.db, "schema", rc);
        }
        std::shared_ptr<const SQLSchemaResult> out = error ? nullptr : std::move(schema);
        _post([DONE, out, error] { DONE(out, error); });
    });
}

} // namespace platform
