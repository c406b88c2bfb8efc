/*
 * Moves an item from begin() to succeed() or fail(), each setting its outcome before listeners
 * hear of it.
 */
#include "utils/QueueItem.h"

#include "debug.h"

QueueItem::QueueItem(std::optional<std::string> URL, std::any PARAMS)
    : url(std::move(URL)), params(std::move(PARAMS)) {}

bool QueueItem::begin() {
    // _loading is never cleared, so a finished item is refused too.
    if (_loading || _destroyed) return false;
    _loading = true;
    _loaded = false;
    _error.reset();
    if (!held()) debug("QueueItem.load(): an item must be held by a shared_ptr; its outcome is lost:", url);
    return true;
}

void QueueItem::succeed() {
    _loaded = true;
    signalComplete.dispatch(this);
}

void QueueItem::fail(const std::string& ERROR) {
    _error = ERROR;
    signalComplete.dispatch(this);
}

void QueueItem::progress() {
    signalProgress.dispatch(this);
}

void QueueItem::destroy() {
    _destroyed = true;
    // The old token dies here, so callbacks made by guarded() earlier find theirs expired and do
    // nothing.
    _token = std::make_shared<int>(0);
    params.reset();
    url.reset();
    _error.reset();
    signalComplete.removeAll();
    signalProgress.removeAll();
}
