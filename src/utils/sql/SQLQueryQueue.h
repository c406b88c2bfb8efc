#pragma once

#include "utils/Signal.h"
#include "utils/sql/ISQLQuery.h"

#include <optional>

// A batch run strictly one statement after another, also past failures. Its result holds one entry per
// statement in order (null for each failed one), the entries of nested batches spliced in place.
class SQLQueryQueue : public ISQLQuery {
public:
    using Callback = std::function<void(const SQLResultList&)>;

    explicit SQLQueryQueue(std::vector<std::shared_ptr<ISQLQuery>> QUERIES = {});
    ~SQLQueryQueue() override = default;

    Signal<SQLQueryQueue*, SQLResultList> signalResult;
    Callback callback;

    // Refused (logged, not added) once the batch has started.
    void addQuery(std::shared_ptr<ISQLQuery> QUERY);
    bool executing() const { return _executing; }

    // Hands every statement to the connection at once, in order: the connection runs them one after another
    // in that order, and a batch handed in just before quitting is finished whole.
    void execute(const std::shared_ptr<platform::SQLConnection>& CONNECTION) override;
    void destroy() override;
    bool destroyed() const override { return _destroyed; }

    void addOnceEntries(EntriesListener LISTENER) override;
    void callBack(const SQLResultList& ENTRIES) override;

private:
    void onEntries(std::size_t INDEX, const SQLResultList& ENTRIES);
    void finishIfDone();

    std::vector<std::shared_ptr<ISQLQuery>> _queries;
    std::vector<std::shared_ptr<ISQLQuery>> _running;
    std::vector<std::optional<SQLResultList>> _slots;
    std::size_t _pending = 0;
    std::shared_ptr<platform::SQLConnection> _connection;
    bool _executing = false;
    bool _startingAll = false;
    bool _finished = false;
    bool _destroyed = false;
};
