/*
 * Runs a list of queries as one and joins their results in order. execute() gives each child a
 * numbered slot and starts it; each report fills its slot through onEntries(), and once none is
 * pending finishIfDone() dispatches the joined list and destroys the batch. Children may be
 * batches themselves.
 */
#include "utils/sql/SQLQueryQueue.h"

#include "debug.h"

SQLQueryQueue::SQLQueryQueue(std::vector<std::shared_ptr<ISQLQuery>> QUERIES) {
    for (auto& query : QUERIES)
        addQuery(std::move(query));
}

void SQLQueryQueue::addQuery(std::shared_ptr<ISQLQuery> QUERY) {
    if (_executing) {
        debug("SQLQueryQueue.addQuery(): Cannot add queries while executing");
        return;
    }
    if (QUERY) _queries.push_back(std::move(QUERY));
}

void SQLQueryQueue::execute(const std::shared_ptr<platform::SQLConnection>& CONNECTION) {
    if (_executing || _destroyed) return;
    _executing = true;
    _connection = CONNECTION;
    _running = std::move(_queries);
    _queries.clear();
    // An empty slot means not reported yet, which differs from a slot holding a null result.
    _slots.assign(_running.size(), std::nullopt);
    _pending = _running.size();
    // Kept alive while it reports, as a single statement is.
    std::weak_ptr<ISQLQuery> self = weak_from_this();
    if (self.expired())
        debug("SQLQueryQueue.execute(): a batch must be held by a shared_ptr; its result is lost");
    // Reports arriving inside the loop are only counted, so the batch cannot finish and clear
    // _running while children are being started. An empty batch finishes right after it.
    _startingAll = true;
    for (std::size_t i = 0; i < _running.size() && !_destroyed; ++i) {
        auto child = _running[i];
        if (child->destroyed()) {
            // It would never report: its place holds a failed statement's null, so the batch still ends.
            debug("SQLQueryQueue.execute(): statement " + std::to_string(i + 1) +
                  " of the batch was destroyed before it ran; its result is null");
            onEntries(i, SQLResultList{nullptr});
            continue;
        }
        child->addOnceEntries([self, i](ISQLQuery*, const SQLResultList& ENTRIES) {
            if (auto queue = std::static_pointer_cast<SQLQueryQueue>(self.lock()))
                queue->onEntries(i, ENTRIES);
        });
        child->execute(CONNECTION);
    }
    _startingAll = false;
    if (!_destroyed) finishIfDone();
}

void SQLQueryQueue::onEntries(std::size_t INDEX, const SQLResultList& ENTRIES) {
    // A second report for a slot must not lower _pending again.
    if (_destroyed || INDEX >= _slots.size() || _slots[INDEX]) return;
    _slots[INDEX] = ENTRIES;
    --_pending;
    if (!_startingAll) finishIfDone();
}

void SQLQueryQueue::finishIfDone() {
    if (_pending > 0 || _finished) return;
    _finished = true;
    SQLResultList results;
    for (auto& slot : _slots)
        if (slot) results.insert(results.end(), slot->begin(), slot->end());
    signalResult.dispatch(this, results);
    destroy();
}

void SQLQueryQueue::destroy() {
    // Set before the children are destroyed, so a report from one of them is ignored.
    _destroyed = true;
    for (auto& query : _queries)
        query->destroy();
    for (auto& query : _running)
        query->destroy();
    _queries.clear();
    _running.clear();
    _slots.clear();
    _connection.reset();
    callback = nullptr;
    signalResult.removeAll();
}

void SQLQueryQueue::addOnceEntries(EntriesListener LISTENER) {
    signalResult.addOnce(
        [LISTENER](SQLQueryQueue* QUEUE, const SQLResultList& RESULTS) { LISTENER(QUEUE, RESULTS); });
}

void SQLQueryQueue::callBack(const SQLResultList& ENTRIES) {
    if (callback) callback(ENTRIES);
}
