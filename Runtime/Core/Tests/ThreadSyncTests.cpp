#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
bool TryLockElsewhere(Mutex& mutex)
{
    bool taken = false;
    std::thread other(
        [&]
        {
            taken = mutex.TryLock();
            if (taken)
                mutex.Unlock();
        });
    other.join();
    return taken;
}
} // namespace

TEST(Mutex, IsRecursiveAndExcludesOtherThreadsUntilFullyReleased)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    {
        Mutex::AutoLock lock(mutex);
        EXPECT_FALSE(TryLockElsewhere(mutex));
    }
    mutex.Unlock();
    EXPECT_FALSE(TryLockElsewhere(mutex));
    mutex.Unlock();
    EXPECT_TRUE(TryLockElsewhere(mutex));
}

TEST(Semaphore, ResetDropsUnconsumedSignalsSoAWaitBlocksUntilANewSignal)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Reset();

    std::atomic<bool> signalled{false};
    std::atomic<bool> wokeBeforeSignal{false};
    std::atomic<bool> woke{false};
    std::thread waiter(
        [&]
        {
            semaphore.WaitForSignal();
            wokeBeforeSignal = !signalled.load();
            woke = true;
        });
    // Gives a waiter that was not blocked the time to get through; a correct
    // semaphore keeps it waiting however long this takes.
    Thread::Sleep(0.05);
    EXPECT_FALSE(woke.load());
    signalled = true;
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(woke.load());
    EXPECT_FALSE(wokeBeforeSignal.load());
}

TEST(Semaphore, EverySignalReleasesOneWait)
{
    constexpr int kWaiters = 4;
    constexpr int kRounds = 1000;
    Semaphore semaphore;
    std::atomic<int> passed{0};
    std::thread waiters[kWaiters];
    for (std::thread& w : waiters)
        w = std::thread(
            [&]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    semaphore.WaitForSignal();
                    passed.fetch_add(1);
                }
            });
    for (int i = 0; i < kWaiters * kRounds; ++i)
        semaphore.Signal();
    for (std::thread& w : waiters)
        w.join();
    EXPECT_EQ(passed.load(), kWaiters * kRounds);
}

TEST(ThreadId, MainThreadIsTheRecordedOne)
{
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(pthread_equal(GetCurrentThreadID(), pthread_self()));

    ThreadId otherId{};
    bool otherIsMain = true;
    std::thread other(
        [&]
        {
            otherId = GetCurrentThreadID();
            otherIsMain = IsMainThread();
        });
    other.join();
    EXPECT_FALSE(otherIsMain);

    SetMainThreadID(otherId);
    EXPECT_FALSE(IsMainThread());
    EXPECT_TRUE(pthread_equal(GetMainThreadID(), otherId));
    SetMainThreadID(GetCurrentThreadID());
    EXPECT_TRUE(IsMainThread());
}
