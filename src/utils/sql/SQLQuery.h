#pragma once

#include "utils/Signal.h"
#include "utils/sql/ISQLQuery.h"

#include <string>

// One statement. Parameters are always bound, never pasted into the text: a list by position (element i to
// the i-th placeholder), a keyed record by name (key k to ":k").
class SQLQuery : public ISQLQuery {
public:
    using Callback = std::function<void(const SQLResultPtr&)>;

    explicit SQLQuery(std::string TEXT, platform::SQLParameters PARAMS = {});
    ~SQLQuery() override = default;

    // The result: the query and the engine's result, or null for a failed statement.
    Signal<SQLQuery*, SQLResultPtr> signalResult;
    Callback callback;

    const std::string& text() const { return _text; }
    const platform::SQLParameters& params() const { return _params; }
    // The engine's result code of the failed statement; 0 until then, and after a success.
    int errorCode() const { return _errorCode; }

    void execute(const std::shared_ptr<platform::SQLConnection>& CONNECTION) override;
    // Drops the callback and the listeners. A statement already handed to the connection still runs (a
    // record stored just before quitting is kept), but nothing is reported.
    void destroy() override;
    bool destroyed() const override { return _destroyed; }

    void addOnceEntries(EntriesListener LISTENER) override;
    void callBack(const SQLResultList& ENTRIES) override;

private:
    void onResult(const SQLResultPtr& RESULT, const std::optional<platform::SQLError>& ERROR);

    std::string _text;
    platform::SQLParameters _params;
    bool _started = false;
    bool _destroyed = false;
    int _errorCode = 0;
};
