/*
 * Hands closures from any thread to the one that drains them, first in, first out. One mutex
 * guards both the tasks and the wakeup callback, and it is released before either is called, so a
 * task or the callback can use the queue again without deadlock.
 */
#include "platform/MainThreadQueue.h"

namespace platform {

MainThreadQueue& MainThreadQueue::instance() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::post(Task TASK) {
    if (!TASK) return;
    std::function<void()> wakeup;
    {
        std::lock_guard lock(_mutex);
        _tasks.push_back(std::move(TASK));
        // Copied under the lock, so a setWakeup() on another thread cannot replace the callback
        // while it is being called.
        wakeup = _wakeup;
    }
    if (wakeup) wakeup();
}

bool MainThreadQueue::popFront(Task& OUT) {
    std::lock_guard lock(_mutex);
    if (_tasks.empty()) return false;
    OUT = std::move(_tasks.front());
    _tasks.pop_front();
    return true;
}

std::size_t MainThreadQueue::drain() {
    std::size_t ran = 0;
    Task task;
    while (popFront(task)) {
        // Moved out before it runs, so a task may post or drain without touching itself.
        Task running = std::move(task);
        running();
        ++ran;
    }
    return ran;
}

std::size_t MainThreadQueue::drainPosted() {
    // The count caps the run: a task that posts itself again would keep drain() going forever, but
    // here it waits for the next call. popFront() still ends the loop early if a task empties the
    // queue.
    std::size_t count = size();
    std::size_t ran = 0;
    Task task;
    while (ran < count && popFront(task)) {
        Task running = std::move(task);
        running();
        ++ran;
    }
    return ran;
}

std::size_t MainThreadQueue::size() const {
    std::lock_guard lock(_mutex);
    return _tasks.size();
}

void MainThreadQueue::clear() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(_mutex);
        dropped.swap(_tasks);
    }
    // Destroyed outside the lock: a task's captures may post in their destructors.
}

void MainThreadQueue::setWakeup(std::function<void()> WAKEUP) {
    std::lock_guard lock(_mutex);
    _wakeup = std::move(WAKEUP);
}

} // namespace platform
