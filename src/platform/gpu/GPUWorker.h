#pragma once
// The GPU layer's one worker thread (texture decoding). Jobs run in order; the destructor finishes the queued
// jobs and joins. Jobs must not own anything whose destruction could end up here.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class GPUWorker {
public:
    GPUWorker();
    ~GPUWorker();
    GPUWorker(const GPUWorker&) = delete;
    GPUWorker& operator=(const GPUWorker&) = delete;

    void run(std::function<void()> JOB);

private:
    void loop();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace platform
