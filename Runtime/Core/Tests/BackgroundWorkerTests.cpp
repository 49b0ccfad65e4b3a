/*
 * Checks the shared background queue: its pool of low-priority workers, and the callbacks that any
 * thread may schedule but that run when the main thread calls ExecuteMainThreadCallbacks. Each
 * call runs what was queued before it, in order, and leaves callbacks added by a running callback
 * to the next call. Callbacks receive a raw pointer to data owned by the test, which must stay
 * alive until they have run or been dropped.
 */
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Core/Tests/JobTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Destroys the shared instance after each test, so no test inherits another's workers or pending
// callbacks.
class BackgroundWorkerTest : public EngineThreadFixture
{
protected:
    void TearDown() override
    {
        // The registry destroys the instance, shutting its pool down first.
        RuntimeStaticRegistry::CleanupAll();
        EngineThreadFixture::TearDown();
    }
};

// Collects ids in the order the callbacks ran. It has no lock, since the tests using it schedule
// and execute on one thread. The queue pointer is needed only when an entry has a follow.
struct CallLog
{
    std::vector<int> calls;
    BackgroundJobQueue* queue = nullptr;
};

struct Entry
{
    CallLog* log;
    int id;
    Entry* follow = nullptr; // queued from inside this callback
};

// Schedules from inside a running callback, so the queue must accept new entries while it is
// executing others.
void Record(void* userData)
{
    Entry* entry = static_cast<Entry*>(userData);
    entry->log->calls.push_back(entry->id);
    if (entry->follow != nullptr)
        entry->log->queue->ScheduleMainThreadCallback(&Record, entry->follow);
}
} // namespace

TEST_F(BackgroundWorkerTest, PoolHasOneLowPriorityWorkerPerProcessor)
{
    BackgroundJobQueue& background = GetBackgroundJobQueue();
    ASSERT_TRUE(background.IsInitialized());
    // Repeated calls return the same instance.
    EXPECT_EQ(&GetBackgroundJobQueue(), &background);
    JobQueue* queue = background.GetJobQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_STREQ(queue->GetQueueName(), "Background Workers");
    EXPECT_EQ(queue->GetFlags(), 2);
    ASSERT_EQ(queue->GetWorkerCount(), GetJobProcessorCount());
    for (int i = 0; i < queue->GetWorkerCount(); ++i)
    {
        EXPECT_STREQ(queue->GetWorker(i).GetName(), "BackgroundWorker");
        EXPECT_EQ(queue->GetWorker(i).GetTempAllocatorSize(), 32768u);
        EXPECT_EQ(queue->GetWorker(i).GetPriority(), kLowPriority);
    }
    // Initializing a pool that is already running is refused and reported as false.
    EXPECT_FALSE(background.Initialize());

    // Its workers run jobs like any queue's.
    std::atomic<int> sum{0};
    JobFence fence;
    // Adds the indexes 0 to 99, which make 4950. The jobs write to a local through a raw pointer,
    // so the fence must be waited on before sum is read or goes out of scope.
    queue->ScheduleJobForEach(
        fence, [](void* s, unsigned i) { static_cast<std::atomic<int>*>(s)->fetch_add(static_cast<int>(i)); }, &sum,
        100, nullptr, JobFence(), kJobKickImmediate);
    JobQueue::WaitForFence(fence);
    EXPECT_EQ(sum.load(), 4950);
}

TEST_F(BackgroundWorkerTest, CallbacksRunInArrivalOrderAndLaterOnesWaitAFrame)
{
    BackgroundJobQueue& background = GetBackgroundJobQueue();
    CallLog log;
    log.queue = &background;
    // Declared first because the next entry takes its address.
    Entry third{&log, 3};
    Entry first{&log, 1, &third};
    Entry second{&log, 2};

    background.ExecuteMainThreadCallbacks(); // nothing queued: nothing happens
    background.ScheduleMainThreadCallback(&Record, &first);
    background.ScheduleMainThreadCallback(&Record, &second);
    // Scheduling only queues, even when called from the main thread.
    EXPECT_TRUE(log.calls.empty());

    background.ExecuteMainThreadCallbacks();
    // Entry 1 queued entry 3 during this call, yet 3 is absent; it runs in the next call.
    EXPECT_EQ(log.calls, (std::vector<int>{1, 2}));
    background.ExecuteMainThreadCallbacks();
    EXPECT_EQ(log.calls, (std::vector<int>{1, 2, 3}));
    background.ExecuteMainThreadCallbacks();
    EXPECT_EQ(log.calls.size(), 3u);
}

TEST_F(BackgroundWorkerTest, AfterShutdownCallbacksAreDroppedUntilInitializedAgain)
{
    BackgroundJobQueue& background = GetBackgroundJobQueue();
    CallLog log;
    Entry dropped{&log, 1};
    Entry kept{&log, 2};

    background.Shutdown();
    EXPECT_FALSE(background.IsInitialized());
    EXPECT_EQ(background.GetJobQueue(), nullptr);
    // A second shutdown has no effect.
    background.Shutdown();
    // Dropped rather than kept for later: after the new Initialize() the log holds 2 alone.
    background.ScheduleMainThreadCallback(&Record, &dropped);
    background.ExecuteMainThreadCallbacks();
    EXPECT_TRUE(log.calls.empty());

    EXPECT_TRUE(background.Initialize());
    ASSERT_NE(background.GetJobQueue(), nullptr);
    background.ScheduleMainThreadCallback(&Record, &kept);
    background.ExecuteMainThreadCallbacks();
    EXPECT_EQ(log.calls, (std::vector<int>{2}));
}

// Eight threads queue callbacks while the main thread runs them frame by
// frame: every callback runs once, on the main thread, each thread's in order.
TEST_F(BackgroundWorkerTest, CallbacksFromEightThreadsWhileTheMainThreadExecutes)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    BackgroundJobQueue& background = GetBackgroundJobQueue();

    // Plain integers suffice because callbacks are expected on the main thread alone;
    // offMainThread counts those that break this.
    struct Tally
    {
        int next[kThreads] = {};
        int outOfOrder = 0;
        int offMainThread = 0;
        int total = 0;
    } tally;
    struct Item
    {
        Tally* tally;
        int thread;
        int sequence;
    };
    // Filled completely before a thread starts, since the queue is given addresses of the elements
    // and further growth could move them.
    std::vector<std::vector<Item>> items(kThreads);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i)
            items[t].push_back(Item{&tally, t, i});

    auto run = [](void* userData)
    {
        Item* item = static_cast<Item*>(userData);
        Tally* t = item->tally;
        if (!IsMainThread())
            ++t->offMainThread;
        // Compares the thread's next expected number with the one that arrived. If 2 follows 0,
        // the expected number is 1 and the callback counts as out of order.
        if (t->next[item->thread]++ != item->sequence)
            ++t->outOfOrder;
        ++t->total;
    };

    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (Item& item : items[t])
                    background.ScheduleMainThreadCallback(run, &item);
                finished.fetch_add(1);
            });
    // Each thread raises finished after its last schedule call, so everything is queued once this
    // loop ends.
    while (finished.load() < kThreads)
        background.ExecuteMainThreadCallbacks();
    for (std::thread& thread : threads)
        thread.join();
    // Picks up callbacks that were queued after the last pass in the loop had begun.
    background.ExecuteMainThreadCallbacks();

    EXPECT_EQ(tally.total, kThreads * kPerThread);
    EXPECT_EQ(tally.outOfOrder, 0);
    EXPECT_EQ(tally.offMainThread, 0);
}
