/*
 * Checks who may enter the read-write lock, and in which order, by running real threads against
 * it. The scenario tests poll the lock's own counts until a thread is known to be queued, and only
 * then take the next step, so the order does not depend on thread start-up times. Threads report
 * back through atomics or the event log. A final stress test mixes readers and writers and looks
 * for overlaps, torn data and lost updates.
 */
#include "Runtime/Core/Threads/ReadWriteLock.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// A deadlock shows up as a failure after this long; it is not a speed limit.
constexpr std::chrono::seconds kDeadlockTimeout(60);

// Waits until the condition holds; false when the time-out passed first.
bool WaitUntil(const std::function<bool()>& condition)
{
    const Clock::time_point deadline = Clock::now() + kDeadlockTimeout;
    // The condition is tested before the deadline, so one that already holds succeeds without
    // sleeping.
    while (!condition())
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Compares a single GetCounts result. The writers figure includes the one holding the lock as well
// as those waiting: one inside and one queued make 2.
bool CountsAre(const ReadWriteLock& lock, int32_t readers, int32_t waitingReaders, int32_t writers)
{
    const ReadWriteLock::Counts c = lock.GetCounts();
    return c.readers == readers && c.waitingReaders == waitingReaders && c.writers == writers;
}

// Records the order in which the threads of a scenario pass their steps.
class EventLog
{
public:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
    }
    // Returns a copy made under the mutex, so the caller can read it while other threads keep
    // adding.
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};
} // namespace

TEST(ReadWriteLock, ReadersShareAndTheLastReleaseWakesAWaitingWriter)
{
    ReadWriteLock lock;
    lock.ReadLock();
    lock.ReadLock(); // a second reader (the lock does not care which thread)
    EXPECT_TRUE(CountsAre(lock, 2, 0, 0));

    std::atomic<bool> writerIn{false};
    std::thread writer(
        [&]
        {
            lock.WriteLock();
            writerIn = true;
            lock.WriteUnlock();
        });
    // The writer must be registered as waiting before a reader leaves; otherwise the checks below
    // could pass merely because it had not started.
    ASSERT_TRUE(WaitUntil([&] { return CountsAre(lock, 2, 0, 1); }));
    lock.ReadUnlock();
    EXPECT_TRUE(CountsAre(lock, 1, 0, 1));
    // One reader is still inside. The pause gives a wrongly woken writer time to set its flag
    // before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(writerIn.load());
    lock.ReadUnlock();
    ASSERT_TRUE(WaitUntil([&] { return writerIn.load(); }));
    // The flag is set before WriteUnlock, so the counts are sure to be back at zero only after the
    // join.
    writer.join();
    EXPECT_TRUE(CountsAre(lock, 0, 0, 0));
}

TEST(ReadWriteLock, ReaderQueuedBehindAWriterRunsBeforeTheNextWriter)
{
    ReadWriteLock lock;
    EventLog log;
    lock.WriteLock();

    std::thread reader(
        [&]
        {
            lock.ReadLock();
            log.Add("reader in");
            // Holding the read lock for a while gives a writer let in too early the chance to log
            // between the two reader events.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            log.Add("reader out");
            lock.ReadUnlock();
        });
    // The reader has to be queued before the second writer starts, since their order of arrival is
    // what the test is about.
    ASSERT_TRUE(WaitUntil([&] { return CountsAre(lock, 0, 1, 1); }));
    std::thread secondWriter(
        [&]
        {
            lock.WriteLock();
            log.Add("writer in");
            lock.WriteUnlock();
        });
    ASSERT_TRUE(WaitUntil([&] { return CountsAre(lock, 0, 1, 2); }));

    // Both threads are now waiting, and this release lets the reader go first although a writer is
    // queued too.
    lock.WriteUnlock();
    reader.join();
    secondWriter.join();
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"reader in", "reader out", "writer in"}));
    EXPECT_TRUE(CountsAre(lock, 0, 0, 0));
}

TEST(ReadWriteLock, OneWriteUnlockReleasesAllQueuedReadersTogether)
{
    ReadWriteLock lock;
    lock.WriteLock();
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
    {
        readers.emplace_back(
            [&]
            {
                ReadWriteLock::AutoReadLock read(lock);
                const int now = ++inside;
                int seen = maxInside.load();
                // Raises the maximum without losing another thread's update. A failed exchange
                // reloads seen, so a thread with now = 2 stops once it finds 3 stored.
                while (now > seen && !maxInside.compare_exchange_weak(seen, now))
                {
                }
                // Stay until all three are in: they only can be if one unlock let them all in.
                WaitUntil([&] { return maxInside.load() == 3; });
                --inside;
            });
    }
    // All three readers must be waiting before the unlock; a latecomer could enter on its own and
    // prove nothing about the shared wake-up.
    ASSERT_TRUE(WaitUntil([&] { return CountsAre(lock, 0, 3, 1); }));
    lock.WriteUnlock();
    for (std::thread& reader : readers)
        reader.join();
    // Had the unlock let in fewer than three, the readers inside would have waited for the
    // time-out and the maximum would be lower.
    EXPECT_EQ(maxInside.load(), 3);
    EXPECT_TRUE(CountsAre(lock, 0, 0, 0));
}

TEST(ReadWriteLock, StressEightReadersTwoWriters)
{
    ReadWriteLock lock;
    // Writers change both halves; a reader must never see them differ, nor see a writer inside.
    int first = 0;
    // Both halves are plain ints on purpose of the check: the lock alone must keep them
    // consistent.
    int second = 0;
    std::atomic<int> writersInside{0};
    std::atomic<int> readersInside{0};
    std::atomic<bool> violation{false};
    std::atomic<int> finished{0};
    constexpr int kReaders = 8;
    constexpr int kWriters = 2;
    constexpr int kIterations = 2000;

    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kIterations; ++i)
                {
                    ReadWriteLock::AutoReadLock read(lock);
                    readersInside.fetch_add(1);
                    // Checked while the read lock is held, so a writer inside or a half-finished
                    // update means the lock failed to exclude it.
                    if (writersInside.load() != 0 || first != second)
                        violation = true;
                    readersInside.fetch_sub(1);
                }
                finished.fetch_add(1);
            });
    }
    for (int w = 0; w < kWriters; ++w)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kIterations / 4; ++i)
                {
                    ReadWriteLock::AutoWriteLock write(lock);
                    // fetch_add returns the earlier value, so anything but 0 means another writer
                    // was already inside.
                    if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0)
                        violation = true;
                    ++first;
                    ++second;
                    writersInside.fetch_sub(1);
                }
                finished.fetch_add(1);
            });
    }
    // Waits on the counter first because join has no time-out and would hang for ever on a
    // deadlocked thread.
    const bool completed = WaitUntil([&] { return finished.load() == kReaders + kWriters; });
    if (!completed)
    {
        // Leave the stuck threads behind: the process ends with the failure.
        for (std::thread& thread : threads)
            thread.detach();
        FAIL() << "deadlock: not all threads finished within the time-out";
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(violation.load());
    // Two writers with 2000 / 4 = 500 rounds each make 1000; a smaller total would mean lost
    // increments.
    EXPECT_EQ(first, kWriters * (kIterations / 4));
    EXPECT_TRUE(CountsAre(lock, 0, 0, 0));
}
