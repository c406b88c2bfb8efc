#pragma once
// The one way work comes back to the game thread: worker threads (and game code that must not call back
// inside the call that started it) post tasks; the frame pump drains them on the main thread.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class MainThreadQueue {
public:
    using Task = std::function<void()>;

    // The queue the runtime drains; Platform hands out this one.
    static MainThreadQueue& instance();

    // Any thread. Empty tasks are ignored.
    void post(Task TASK);
    // Main thread: runs tasks in posting order until the queue is empty, tasks posted meanwhile included.
    // Returns how many ran. A task that throws leaves the rest queued for the next drain.
    std::size_t drain();
    // Main thread: runs only what was queued when the call began.
    std::size_t drainPosted();
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Drops every queued task without running it (test hook, shutdown).
    void clear();
    // Called (on the posting thread) after every post, so the runtime can wake a sleeping event loop.
    void setWakeup(std::function<void()> WAKEUP);

private:
    bool popFront(Task& OUT);

    mutable std::mutex _mutex;
    std::deque<Task> _tasks;
    std::function<void()> _wakeup;
};

} // namespace platform
