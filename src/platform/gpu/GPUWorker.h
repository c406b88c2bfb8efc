#pragma once
// The GPU layer's one worker thread (texture decoding). Jobs run in order; the destructor finishes the queued
// jobs and joins. Jobs must not own anything whose destruction could end up here.
#include "platform/WorkerThread.h"

#include <functional>

namespace platform {

class GPUWorker {
public:
    void run(std::function<void()> JOB) { _thread.post(std::move(JOB)); }

private:
    WorkerThread _thread;
};

} // namespace platform
