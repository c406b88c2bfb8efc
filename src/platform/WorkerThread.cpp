/*
 * Runs posted jobs on one thread, fed by a mutex-guarded queue and a condition variable that also
 * wakes the thread to stop.
 */
#include "platform/WorkerThread.h"

namespace platform {

WorkerThread::WorkerThread() : _thread([this] { run(); }) {}

WorkerThread::~WorkerThread() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void WorkerThread::post(std::function<void()> JOB) {
    if (!JOB) return;
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(JOB));
    }
    _wake.notify_all();
}

bool WorkerThread::stopping() const {
    std::lock_guard lock(_mutex);
    return _stopping;
}

void WorkerThread::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            // After the wait, an empty queue means stopping, so jobs already posted are run before
            // the thread ends.
            if (_jobs.empty()) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Runs unlocked, so a job can call post() or stopping() without deadlock.
        job();
    }
}

} // namespace platform
