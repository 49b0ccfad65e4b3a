// The game-service pending queue: one entry per delivery, oldest first, a
// delivery that queues again, and producers on other threads.
#include "Classes/GameCenter.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> g_QueueCalls;

void RecordQueueCall(const char* method, int32_t value)
{
    g_QueueCalls.push_back(std::string(method) + " " + std::to_string(value));
}

void RequeueOnce(const char* method, int32_t value)
{
    RecordQueueCall(method, value);
    // The lock is held here; it is recursive, so this does not block.
    if (value == 1)
        GetGameCenterPendingCallbacks().Queue("again", 2);
}
} // namespace

TEST(GameCenterPendingQueue, DeliversOneEntryPerCallOldestFirst)
{
    GameCenterPendingCallbacks queue;
    g_QueueCalls.clear();
    EXPECT_FALSE(queue.DeliverOne(&RecordQueueCall));
    queue.Queue("first", 0);
    queue.Queue("second", kGameCenterNoArgument);
    queue.Queue("third", 1);
    for (const char* expected : {"first 0", "second -1000", "third 1"})
    {
        EXPECT_TRUE(queue.DeliverOne(&RecordQueueCall));
        EXPECT_EQ(g_QueueCalls.back(), expected);
    }
    EXPECT_FALSE(queue.DeliverOne(&RecordQueueCall));
    EXPECT_EQ(g_QueueCalls.size(), 3u);

    GameCenterPendingCallbacks& shared = GetGameCenterPendingCallbacks();
    shared.Clear();
    shared.Queue("once", 1);
    EXPECT_TRUE(shared.DeliverOne(&RequeueOnce));
    EXPECT_EQ(shared.Count(), 1u);
    EXPECT_TRUE(shared.DeliverOne(&RequeueOnce));
    EXPECT_EQ(g_QueueCalls.back(), "again 2");
    EXPECT_EQ(shared.Count(), 0u);
}

TEST(GameCenterPendingQueue, ProducersOnOtherThreadsLoseNothing)
{
    GameCenterPendingCallbacks queue;
    g_QueueCalls.clear();
    constexpr int kPerThread = 200;
    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t)
        producers.emplace_back([&queue, t] {
            for (int i = 0; i < kPerThread; ++i)
                queue.Queue("p", t * kPerThread + i);
        });
    // The main thread delivers while they queue.
    size_t delivered = 0;
    while (delivered < 3 * kPerThread)
        if (queue.DeliverOne(&RecordQueueCall))
            ++delivered;
    for (std::thread& p : producers)
        p.join();
    EXPECT_FALSE(queue.DeliverOne(&RecordQueueCall));
    // Each producer's entries arrive in its own order.
    std::vector<int> last(3, -1);
    for (const std::string& call : g_QueueCalls)
    {
        const int value = std::stoi(call.substr(2));
        EXPECT_GT(value, last[static_cast<size_t>(value / kPerThread)]);
        last[static_cast<size_t>(value / kPerThread)] = value;
    }
    EXPECT_EQ(last, (std::vector<int>{kPerThread - 1, 2 * kPerThread - 1, 3 * kPerThread - 1}));
}
