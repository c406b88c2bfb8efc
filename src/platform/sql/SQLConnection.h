#pragma once

#include "platform/sql/SQLValue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

// One connection of the SQL engine (SQLCipher), owned by its own worker thread. Work runs strictly in the
// order it was handed in; every completion is handed to POST (the main-thread queue in the game), never run
// inside the call that started it. Closing finishes the work already handed in, so nothing queued is lost.
class SQLConnection {
public:
    using Post = std::function<void(std::function<void()>)>;
    using Done = std::function<void(std::optional<SQLError>)>;
    using ResultDone = std::function<void(std::shared_ptr<const SQLResult>, std::optional<SQLError>)>;
    using SchemaDone = std::function<void(std::shared_ptr<const SQLSchemaResult>, std::optional<SQLError>)>;

    // The engine takes keys of exactly this many bytes.
    static constexpr std::size_t KEY_BYTES = 16;

    explicit SQLConnection(Post POST);
    ~SQLConnection();
    SQLConnection(const SQLConnection&) = delete;
    SQLConnection& operator=(const SQLConnection&) = delete;

    // MODE "create" (read and write, made when missing), "read", or "memory" (read and write, held by this
    // connection alone and gone with it; the file is never touched). Returns a refusal message when the
    // request is refused at once (DONE is then never called), else an empty text.
    std::string openAsync(const std::filesystem::path& FILE, const std::string& MODE,
                          const std::optional<std::string>& KEY, Done DONE);
    std::string attachAsync(const std::string& ALIAS, const std::filesystem::path& FILE,
                            const std::string& MODE, const std::optional<std::string>& KEY, Done DONE);
    void execute(const std::string& TEXT, const SQLParameters& PARAMS, ResultDone DONE);
    void loadSchema(const std::string& DATABASE, SchemaDone DONE);

    // Finishes every job already handed in, closes the database and ends the worker. Later requests are
    // refused with an error report.
    void close();

    // Waits at most TIMEOUT for the work already handed in to finish; whether it did.
    bool waitIdle(std::chrono::milliseconds TIMEOUT);
    // The same for every open connection of the process, within one deadline: used before the process is
    // ended from outside, so that queued writes are not lost. Whether all finished in time.
    static bool finishAll(std::chrono::milliseconds TIMEOUT);

    // A `file:` URI for the engine: the absolute path percent-encoded, with the open mode.
    static std::string fileURI(const std::filesystem::path& FILE, const std::string& MODE);

private:
    struct Session;
    using Job = std::function<void(Session&)>;

    void enqueue(Job JOB);
    void run();

    Post _post;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _closing = false;
    bool _busy = false; // the worker runs a job
    std::condition_variable _idle;
    std::unique_ptr<Session> _session;
    std::thread _worker;
};

} // namespace platform
