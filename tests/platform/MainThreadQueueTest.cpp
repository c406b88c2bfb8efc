#include "platform/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Posts from workers arrive on the draining thread, in order per poster; tasks posted while draining run in
// the same drain, except for drainPosted, which leaves them for the next one.
TEST(MainThreadQueue, PostFromWorkersDrainOnMainThread) {
    platform::MainThreadQueue queue;
    std::atomic<int> wakeups{0};
    queue.setWakeup([&] { ++wakeups; });
    const std::thread::id mainId = std::this_thread::get_id();
    std::vector<int> seen;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < 50; ++i)
                queue.post([&, w, i] {
                    EXPECT_EQ(std::this_thread::get_id(), mainId);
                    seen.push_back(w * 1000 + i);
                });
        });
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(wakeups.load(), 200);
    EXPECT_EQ(queue.drain(), 200u);
    std::vector<int> last(4, -1);
    for (int v : seen) {
        EXPECT_GT(v % 1000, last[v / 1000]);
        last[v / 1000] = v % 1000;
    }
    EXPECT_TRUE(queue.empty());
}

TEST(MainThreadQueue, TasksPostedWhileDraining) {
    platform::MainThreadQueue queue;
    std::vector<int> order;
    queue.post([&] {
        order.push_back(1);
        queue.post([&] { order.push_back(3); });
    });
    queue.post([&] { order.push_back(2); });
    EXPECT_EQ(queue.drainPosted(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.size(), 1u);
    queue.post([&] { queue.post([&] { order.push_back(4); }); });
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));

    // A throwing task leaves the rest for the next drain.
    queue.post([] { throw std::runtime_error("task failed"); });
    queue.post([&] { order.push_back(5); });
    EXPECT_THROW(queue.drain(), std::runtime_error);
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(order.back(), 5);
    queue.post([&] { order.push_back(6); });
    queue.clear();
    EXPECT_EQ(queue.drain(), 0u);
}
