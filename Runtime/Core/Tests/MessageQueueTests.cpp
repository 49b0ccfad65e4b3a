/*
 * Exercises the main-thread message queue through its whole life: the registry's initialization
 * pass creates it, messages are posted and drained, and the clean-up pass destroys it. Helper
 * messages leave a trace in shared globals when they run or are destroyed, so a test checks order
 * by comparing one string, or totals by comparing counters. Each queue test therefore has to
 * initialize the registry before fetching the queue, and must not use that pointer after the
 * clean-up. The last test is separate and checks the download time estimate against the runtime
 * clock.
 */
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/DownloadEstimate.h"
#include "Runtime/Core/Misc/MainThreadMessageQueue.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Platform/PlatformInfo.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Shared by the tests and not reset between them. A lower-case letter means a message ran, the
// matching capital that it was destroyed.
std::string g_Events;

class RecordingMessage : public MainThreadMessage
{
public:
    explicit RecordingMessage(char tag) : m_Tag(tag) {}
    // The tag must be a lower-case letter for this to work: 'c' - 'a' + 'A' gives 'C'.
    ~RecordingMessage() override { g_Events += static_cast<char>(m_Tag - 'a' + 'A'); }
    void Run() override { g_Events += m_Tag; }

private:
    char m_Tag;
};

// Posts a follow-up message the first time it runs.
class ChainingMessage : public MainThreadMessage
{
public:
    ChainingMessage(MainThreadMessageQueue* queue, int remaining) : m_Queue(queue), m_Remaining(remaining) {}
    void Run() override
    {
        // One digit is written per run, so the count has to stay within 0 to 9.
        g_Events += static_cast<char>('0' + m_Remaining);
        // Posting happens inside Run, that is, while Drain is still working. The count falls by
        // one each time and the chain stops at 0, so a start value of 9 gives ten messages.
        if (m_Remaining > 0)
            m_Queue->Post(KavelNew<ChainingMessage>(kMemMessageLoop, m_Queue, m_Remaining - 1));
    }

private:
    MainThreadMessageQueue* m_Queue;
    int m_Remaining;
};

std::atomic<int> g_Ran{0};
// Counted apart from g_Ran because destruction follows Run: once this reaches the posted total,
// the runs are complete too.
std::atomic<int> g_MessagesDestroyed{0};

class CountingMessage : public MainThreadMessage
{
public:
    explicit CountingMessage(int value) : m_Value(value) {}
    ~CountingMessage() override { g_MessagesDestroyed.fetch_add(1); }
    void Run() override { g_Ran.fetch_add(m_Value); }

private:
    int m_Value;
};
} // namespace

TEST(MainThreadMessageQueue, DrainRunsThenDestroysEachMessageInPostingOrder)
{
    EXPECT_EQ(GetMainThreadMessageQueue(), nullptr); // created by the initialization pass
    RuntimeStaticRegistry::InitializeAll();
    MainThreadMessageQueue* queue = GetMainThreadMessageQueue();
    ASSERT_NE(queue, nullptr);

    queue->Drain(); // empty
    // More messages than pre-allocated nodes.
    const std::string tags = "abcdefghijkl";
    for (char tag : tags)
        queue->Post(KavelNew<RecordingMessage>(kMemMessageLoop, tag));
    queue->Drain();
    EXPECT_EQ(g_Events, "aAbBcCdDeEfFgGhHiIjJkKlL");

    g_Events.clear();
    queue->Post(KavelNew<RecordingMessage>(kMemMessageLoop, 'x'));
    queue->Drain();
    queue->Drain();
    EXPECT_EQ(g_Events, "xX");

    // Messages left at clean-up are destroyed without running.
    g_Events.clear();
    queue->Post(KavelNew<RecordingMessage>(kMemMessageLoop, 'y'));
    RuntimeStaticRegistry::CleanupAll();
    EXPECT_EQ(g_Events, "Y");
    EXPECT_EQ(GetMainThreadMessageQueue(), nullptr);
}

TEST(MainThreadMessageQueue, MessagesPostedWhileDrainingRunInTheSameDrain)
{
    g_Events.clear(); // what the earlier tests recorded
    RuntimeStaticRegistry::InitializeAll();
    MainThreadMessageQueue* queue = GetMainThreadMessageQueue();
    // Each follow-up lands behind what was already queued.
    queue->Post(KavelNew<ChainingMessage>(kMemMessageLoop, queue, 9));
    queue->Post(KavelNew<RecordingMessage>(kMemMessageLoop, 'z'));
    queue->Drain();
    // The 9 runs first and posts 8 behind z, so z runs and is destroyed (zZ) before 8 to 0 follow.
    // Chaining messages record no destruction.
    EXPECT_EQ(g_Events, "9zZ876543210");
    RuntimeStaticRegistry::CleanupAll();
}

TEST(MainThreadMessageQueue, ManyThreadsPostWhileTheMainThreadDrains)
{
    RuntimeStaticRegistry::InitializeAll();
    MainThreadMessageQueue* queue = GetMainThreadMessageQueue();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [queue]
            {
                for (int i = 0; i < kPerThread; ++i)
                    queue->Post(KavelNew<CountingMessage>(kMemMessageLoop, 1));
            });
    }
    // Waits for 4 * 500 = 2000 destructions while posting is still going on, so Drain and Post
    // really overlap.
    while (g_MessagesDestroyed.load() < kThreads * kPerThread)
    {
        queue->Drain();
        std::this_thread::yield();
    }
    // Even with every message handled, a thread may still be returning from its last Post, so the
    // threads must end before the clean-up destroys the queue.
    for (std::thread& thread : threads)
        thread.join();
    queue->Drain();
    EXPECT_EQ(g_Ran.load(), kThreads * kPerThread);
    EXPECT_EQ(g_MessagesDestroyed.load(), kThreads * kPerThread);
    RuntimeStaticRegistry::CleanupAll();
}

TEST(EstimateDownloadTimeRemaining, CountsAtLeastATenthOfASecond)
{
    const double now = GetTimeSinceStartup();
    // Started just now: the elapsed time counts as 0.1 s, so 10000 bytes per second.
    EXPECT_NEAR(EstimateDownloadTimeRemaining(1000, 3000, now), 0.2, 1e-9);
    // More received than expected gives zero, not a negative time.
    EXPECT_EQ(EstimateDownloadTimeRemaining(4000, 3000, now), 0.0);
    EXPECT_EQ(EstimateDownloadTimeRemaining(3000, 3000, now), 0.0);
    // With no bytes received the speed is zero, so the estimate is infinite.
    EXPECT_EQ(EstimateDownloadTimeRemaining(0, 3000, now), std::numeric_limits<double>::infinity());
    // Nothing expected and nothing received: nothing left, not 0 / 0.
    EXPECT_EQ(EstimateDownloadTimeRemaining(0, 0, now), 0.0);
    // Started 10 s ago: 100 bytes per second, 2000 bytes left.
    EXPECT_NEAR(EstimateDownloadTimeRemaining(1000, 3000, now - 10.0), 20.0, 0.01);
}
