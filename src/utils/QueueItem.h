#pragma once

#include "utils/Signal.h"

#include <any>
#include <memory>
#include <optional>
#include <string>

// Base of the load queue's items. An item loads at most once and ends loaded or failed (error set); either
// way signalComplete is dispatched, on a later turn of the main thread (a refusal at open time excepted).
// Items are held by shared_ptr: an item keeps itself alive while it reports.
class QueueItem : public std::enable_shared_from_this<QueueItem> {
public:
    explicit QueueItem(std::optional<std::string> URL = std::nullopt, std::any PARAMS = {});
    virtual ~QueueItem() = default;
    QueueItem(const QueueItem&) = delete;
    QueueItem& operator=(const QueueItem&) = delete;

    // The name under which a queue holds the item.
    std::optional<std::string> id;
    std::optional<std::string> url;
    // The caller's value, carried along.
    std::any params;

    Signal<QueueItem*> signalComplete;
    Signal<QueueItem*> signalProgress;

    bool loaded() const { return _loaded; }
    bool loading() const { return _loading; }
    const std::optional<std::string>& error() const { return _error; }

    virtual void load() {}
    virtual void destroy();

protected:
    // Sets loading and clears the outcome; false when the item has loaded (or tried) before.
    bool begin();
    void succeed();
    void fail(const std::string& ERROR);
    void progress();
    // Wraps a platform answer so that it runs only while the item is alive and not destroyed, holding the
    // item for the duration of the call.
    template <typename Item, typename F> auto guarded(F&& CALL) {
        std::weak_ptr<QueueItem> self = weak_from_this();
        std::weak_ptr<int> token = _token;
        return [self, token, call = std::forward<F>(CALL)](auto&&... ARGS) mutable {
            auto item = self.lock();
            if (!item || token.expired()) return;
            call(static_cast<Item&>(*item), std::forward<decltype(ARGS)>(ARGS)...);
        };
    }
    bool held() const { return !weak_from_this().expired(); }

    bool _destroyed = false;

private:
    bool _loaded = false;
    bool _loading = false;
    std::optional<std::string> _error;
    std::shared_ptr<int> _token = std::make_shared<int>(0);
};
