#pragma once

#include "platform/sql/SQLConnection.h"

#include <functional>
#include <memory>
#include <vector>

// A statement's result as the engine gave it; null for a failed statement.
using SQLResultPtr = std::shared_ptr<const platform::SQLResult>;
// A batch's results: one entry per statement in order, nested batches spliced in place.
using SQLResultList = std::vector<SQLResultPtr>;

// What the connection runs: a single statement or a batch. Held by shared_ptr, because a query keeps itself
// alive while it delivers its result.
class ISQLQuery : public std::enable_shared_from_this<ISQLQuery> {
public:
    using EntriesListener = std::function<void(ISQLQuery*, const SQLResultList&)>;

    virtual ~ISQLQuery() = default;

    // Starts running on CONNECTION.
    virtual void execute(const std::shared_ptr<platform::SQLConnection>& CONNECTION) = 0;
    virtual void destroy() = 0;
    // Destroyed: it runs no more and never reports.
    virtual bool destroyed() const = 0;

    // Registers a once-listener on the query's result signal, handed the result as the entries it adds to a
    // batch: one for a statement (null when it failed), all of its own for a batch.
    virtual void addOnceEntries(EntriesListener LISTENER) = 0;
    // Calls the query's callback, when it has one, with the result in the query's own form.
    virtual void callBack(const SQLResultList& ENTRIES) = 0;
};
