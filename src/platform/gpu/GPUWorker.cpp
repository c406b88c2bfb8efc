/*
 * Runs jobs in order on one thread: run() queues under the mutex and wakes loop(), which calls
 * each job with the mutex released.
 */
#include "platform/gpu/GPUWorker.h"

namespace platform {

GPUWorker::GPUWorker() : _thread([this] { loop(); }) {}

GPUWorker::~GPUWorker() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
}

void GPUWorker::run(std::function<void()> JOB) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(JOB));
    }
    _wake.notify_one();
}

void GPUWorker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            // Stopping ends the loop only when the queue is empty, so jobs already queued still
            // run.
            if (_jobs.empty()) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        job();
    }
}

} // namespace platform
