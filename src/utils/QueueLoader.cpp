/*
 * Chains the items: next() starts the first untouched one and listens for its end, and
 * onItemComplete() reports it and calls next() again. With no items, load() dispatches
 * signalQueueLoaded at once.
 */
#include "utils/QueueLoader.h"

QueueLoader::~QueueLoader() {
    destroy();
}

void QueueLoader::addItem(std::shared_ptr<QueueItem> ITEM, std::optional<std::string> ID) {
    if (!ITEM) return;
    ITEM->id = std::move(ID);
    _items.push_back(std::move(ITEM));
}

std::shared_ptr<QueueItem> QueueLoader::getItemById(const std::string& ID) const {
    for (const auto& item : _items)
        if (item->id == ID) return item;
    return nullptr;
}

void QueueLoader::load() {
    if (_started) return;
    _started = true;
    next();
}

void QueueLoader::next() {
    // A copy: the item's load may complete at once and change the list.
    auto items = _items;
    bool allLoaded = true;
    for (const auto& item : items) {
        if (!item->loaded() && !item->loading()) {
            item->signalComplete.add(this, &QueueLoader::onItemComplete);
            item->load();
            return;
        }
        // A failed item stays loading but not loaded, so it is passed over and holds back
        // signalQueueLoaded.
        if (!item->loaded()) allLoaded = false;
    }
    if (allLoaded) signalQueueLoaded.dispatch();
}

void QueueLoader::onItemComplete(QueueItem* ITEM) {
    std::weak_ptr<int> alive = _alive;
    signalItemLoaded.dispatch(ITEM);
    // destroy() replaces _alive, so a listener that called it ends the chain here, before this
    // object is touched again.
    if (alive.expired()) return;
    next();
}

void QueueLoader::clearQueue() {
    auto items = std::move(_items);
    _items.clear();
    for (auto& item : items)
        item->destroy();
}

void QueueLoader::destroy() {
    _alive = std::make_shared<int>(0);
    signalItemLoaded.removeAll();
    signalQueueLoaded.removeAll();
    clearQueue();
}
