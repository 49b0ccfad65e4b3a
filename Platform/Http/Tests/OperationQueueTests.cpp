/*
 * Runs batches of short operations through a queue at two limits and checks that all of them
 * finished and that the overlap, measured by the test's own counters and by the queue's reported
 * peak, stayed within the limit.
 */
#include "Platform/Http/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

TEST(HttpOperationQueue, RunsEveryOperationAtMostTheLimitAtOnce)
{
    struct Case
    {
        int32_t limit;
        int operations;
    };
    for (const Case c : {Case{1, 6}, Case{3, 12}})
    {
        std::atomic<int> done{0};
        std::atomic<int> running{0};
        std::atomic<int> peak{0};
        http::OperationQueue queue("test.Queue", c.limit);
        for (int i = 0; i < c.operations; ++i)
            queue.AddOperation(
                [&]
                {
                    const int now = ++running;
                    int seen = peak.load();
                    // A failed exchange reloads seen, so the loop ends once this count is stored
                    // or another thread has published one at least as high.
                    while (now > seen && !peak.compare_exchange_weak(seen, now))
                    {
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    --running;
                    ++done;
                });
        queue.WaitUntilAllOperationsAreFinished();
        EXPECT_EQ(done.load(), c.operations);
        EXPECT_LE(peak.load(), c.limit);
        EXPECT_LE(queue.PeakConcurrentOperations(), c.limit);
        EXPECT_EQ(queue.Name(), "test.Queue");
    }
}
