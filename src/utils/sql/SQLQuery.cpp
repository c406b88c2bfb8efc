/*
 * Runs one statement and reports it at most once. execute() passes the text and parameters to the
 * connection, whose completion reaches onResult(), which dispatches signalResult and then destroys
 * the query. A second execute(), or one after destroy(), does nothing.
 */
#include "utils/sql/SQLQuery.h"

#include "debug.h"

SQLQuery::SQLQuery(std::string TEXT, platform::SQLParameters PARAMS)
    : _text(std::move(TEXT)), _params(std::move(PARAMS)) {}

void SQLQuery::execute(const std::shared_ptr<platform::SQLConnection>& CONNECTION) {
    if (_started || _destroyed) return;
    _started = true;
    std::weak_ptr<ISQLQuery> self = weak_from_this();
    // Holds the query weakly: if its owners let go before the completion, the result is dropped.
    auto done = [self](SQLResultPtr RESULT, std::optional<platform::SQLError> ERROR) {
        // Kept alive while it reports: a listener may drop the last other reference.
        if (auto query = std::static_pointer_cast<SQLQuery>(self.lock())) query->onResult(RESULT, ERROR);
    };
    if (self.expired()) debug("SQLQuery.execute(): a query must be held by a shared_ptr; its result is lost");
    if (!CONNECTION) {
        done(nullptr, platform::SQLError{"execute", "no connection", 0});
        return;
    }
    CONNECTION->execute(_text, _params, done);
}

void SQLQuery::onResult(const SQLResultPtr& RESULT, const std::optional<platform::SQLError>& ERROR) {
    if (_destroyed) return;
    if (ERROR) _errorCode = ERROR->code;
    if (ERROR) debug("SQLQuery.onError(): " + ERROR->toString() + "\n" + _text);
    // Any error makes the result null. destroy() has to come after the dispatch, because a
    // listener may still call callBack(), and destroy() drops the callback.
    signalResult.dispatch(this, ERROR ? nullptr : RESULT);
    destroy();
}

void SQLQuery::destroy() {
    _destroyed = true;
    callback = nullptr;
    signalResult.removeAll();
}

void SQLQuery::addOnceEntries(EntriesListener LISTENER) {
    signalResult.addOnce(
        [LISTENER](SQLQuery* QUERY, const SQLResultPtr& RESULT) { LISTENER(QUERY, {RESULT}); });
}

void SQLQuery::callBack(const SQLResultList& ENTRIES) {
    if (callback) callback(ENTRIES.empty() ? nullptr : ENTRIES.front());
}
