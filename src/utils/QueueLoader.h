#pragma once

#include "utils/QueueItem.h"

#include <memory>
#include <vector>

// Loads its items one after another in the order they were added. Each finished item, a failed one too, is
// reported through signalItemLoaded; signalQueueLoaded comes only once every item has loaded, so a failed
// item keeps it from ever coming.
class QueueLoader {
public:
    QueueLoader() = default;
    ~QueueLoader();
    QueueLoader(const QueueLoader&) = delete;
    QueueLoader& operator=(const QueueLoader&) = delete;

    Signal<QueueItem*> signalItemLoaded;
    Signal<> signalQueueLoaded;

    // Sets the item's id to ID (none when none is given) and appends it.
    void addItem(std::shared_ptr<QueueItem> ITEM, std::optional<std::string> ID = std::nullopt);
    // The first item with that id, or null.
    std::shared_ptr<QueueItem> getItemById(const std::string& ID) const;
    const std::vector<std::shared_ptr<QueueItem>>& getItems() const { return _items; }

    // The first call starts loading; later calls do nothing.
    void load();
    // Destroys every item and empties the list.
    void clearQueue();
    void destroy();

private:
    void next();
    void onItemComplete(QueueItem* ITEM);

    std::vector<std::shared_ptr<QueueItem>> _items;
    bool _started = false;
    // A listener may destroy the queue while it reports.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
