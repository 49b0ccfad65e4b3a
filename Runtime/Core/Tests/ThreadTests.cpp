#include "TestSupport/FreshProcess.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <limits>
#include <sched.h>
#include <string>

TEST(Thread, ConstructionDefaults)
{
    Thread thread;
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    EXPECT_EQ(thread.GetTempAllocatorSize(), 0x10000u);
    EXPECT_EQ(thread.GetName(), nullptr);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
}

namespace
{
struct RunRecord
{
    Thread* thread = nullptr;
    void* userDataSeen = nullptr;
    bool runningInside = false;
    bool quitInside = true;
    char systemName[16] = {};
    size_t stackSize = 0;
};

void* RecordEntry(void* userData)
{
    RunRecord* record = static_cast<RunRecord*>(userData);
    record->userDataSeen = userData;
    record->runningInside = record->thread->IsRunning();
    record->quitInside = record->thread->IsQuitSignaled();
    pthread_getname_np(pthread_self(), record->systemName, sizeof(record->systemName));
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0)
    {
        pthread_attr_getstacksize(&attr, &record->stackSize);
        pthread_attr_destroy(&attr);
    }
    return nullptr;
}
} // namespace

TEST(Thread, RunsEntryWithNameCutForTheSystemAndRequestedStack)
{
    const char* fullName = "A worker thread with a long name";
    Thread thread;
    thread.SetName(fullName);
    // The caller's buffer may go away: the thread keeps its own copy.
    {
        std::string temporary = "overwritten";
        thread.SetName(temporary.c_str());
        thread.SetName(fullName);
    }
    RunRecord record;
    record.thread = &thread;
    thread.Run(&RecordEntry, &record, 1024 * 1024);
    thread.WaitForExit(false);

    EXPECT_EQ(record.userDataSeen, &record);
    EXPECT_TRUE(record.runningInside);
    EXPECT_FALSE(record.quitInside);
    EXPECT_STREQ(record.systemName, "A worker thread");
    EXPECT_STREQ(thread.GetName(), fullName);
    EXPECT_GE(record.stackSize, 1024u * 1024u);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
}

namespace
{
struct Poller
{
    Thread thread;
    std::atomic<int>* finished = nullptr;
};

void* PollUntilQuit(void* userData)
{
    Poller* poller = static_cast<Poller*>(userData);
    while (!poller->thread.IsQuitSignaled())
        sched_yield();
    poller->finished->fetch_add(1);
    return nullptr;
}
} // namespace

// Threads come and go in rounds; each one sets up and tears down its
// per-thread memory around an entry that waits for the quit request.
TEST(Thread, StartAndExitInRoundsEndsOnQuitRequest)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    std::atomic<int> finished{0};
    for (int round = 0; round < kRounds; ++round)
    {
        Poller pollers[kThreads];
        for (Poller& p : pollers)
        {
            p.finished = &finished;
            p.thread.SetName("Poller");
            p.thread.SetTempAllocatorSize(0x40000);
            p.thread.Run(&PollUntilQuit, &p);
        }
        // Alternate between the two ways of asking a thread to stop.
        for (Poller& p : pollers)
        {
            if (round % 2)
            {
                p.thread.SignalQuit();
                p.thread.WaitForExit(false);
            }
            else
            {
                p.thread.WaitForExit(true);
            }
            EXPECT_FALSE(p.thread.IsRunning());
            EXPECT_TRUE(p.thread.IsQuitSignaled());
        }
    }
    EXPECT_EQ(finished.load(), kThreads * kRounds);
}

TEST(Thread, WaitForExitJoinsOnlyAThreadThatRan)
{
    LogCapture capture;
    Thread never;
    never.WaitForExit(true);
    EXPECT_FALSE(never.IsRunning());
    // Quit is only requested from a running thread.
    EXPECT_FALSE(never.IsQuitSignaled());

    Thread once;
    RunRecord record;
    record.thread = &once;
    once.Run(&RecordEntry, &record);
    once.WaitForExit(false);
    // Joined already: the second wait has nothing to join and reports nothing.
    once.WaitForExit(true);
    EXPECT_FALSE(once.IsRunning());
    EXPECT_TRUE(capture.lines().empty());
}

namespace
{
struct SelfJoin
{
    Thread thread;
    Semaphore go;
    Semaphore done;
};

void* JoinSelf(void* userData)
{
    SelfJoin* s = static_cast<SelfJoin*>(userData);
    s->go.WaitForSignal();
    s->thread.WaitForExit(false);
    s->done.Signal();
    return nullptr;
}
} // namespace

TEST(Thread, JoiningItselfLogsTheSelfJoinThenTheJoinError)
{
    // The thread is detached by its self-join and may still be leaving its
    // wrapper (which cleans up its memory) when the checks end: it runs in a
    // process of its own, so no later test shares the process with it.
    ExpectInFreshProcess(
        []
        {
            LogCapture capture;
            static SelfJoin* s = new SelfJoin;
            s->thread.SetName("Joiner");
            s->thread.Run(&JoinSelf, s);
            s->go.Signal();
            s->done.WaitForSignal();

            const auto& lines = capture.lines();
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_NE(lines[0].text.find("***Thread 'Joiner' tried to join itself!***"), std::string::npos);
            EXPECT_EQ(lines[0].kind, kConsoleError);
            EXPECT_NE(lines[1].text.find("Error joining threads: " + std::to_string(EDEADLK)), std::string::npos);
            EXPECT_EQ(lines[1].kind, kConsoleError);
            EXPECT_FALSE(s->thread.IsRunning());

            // The handle was given up: nothing is left to join or to report.
            s->thread.WaitForExit(true);
            EXPECT_EQ(capture.lines().size(), 2u);
        });
}

TEST(Thread, PriorityIsOnlyStoredWhileTheThreadIsNotRunning)
{
    Thread thread;
    thread.SetPriority(kHighPriority);
    EXPECT_EQ(thread.GetPriority(), kHighPriority);
    thread.SetPriority(kBelowNormalPriority);
    EXPECT_EQ(thread.GetPriority(), kBelowNormalPriority);

    RunRecord record;
    record.thread = &thread;
    thread.Run(&RecordEntry, &record);
    thread.SetPriority(kLowPriority);
    EXPECT_EQ(thread.GetPriority(), kLowPriority);
    thread.WaitForExit(false);
    EXPECT_TRUE(record.runningInside);
}

// Under Linux's default policy minimum and maximum are both 0, so the mapping
// is checked with a range injected.
TEST(Thread, PriorityMapsIntoTheSchedulingRangeAndWritesOnlyChanges)
{
    struct Case
    {
        int priority, min, max, defaultPriority, current;
        bool write;
        int value;
    };
    const Case cases[] = {
        {4, 1, 99, 50, 0, true, 99},    {4, 1, 99, 50, 99, false, 99}, {2, 1, 99, 50, 10, true, 50},
        {2, 1, 99, 50, 50, false, 50},  {1, 1, 99, 50, 0, true, 25}, // 1 + 49 / 2
        {1, -20, 19, -5, 0, true, -13},                              // -20 + 15 / 2
        {1, 1, 99, 0, 0, true, 1},                                   // 1 + (-1) / 2 rounds toward zero, not down
        {0, 1, 99, 50, 1, false, 1},    {3, 1, 99, 50, 7, true, 1},    {-1, 1, 99, 50, 7, true, 1},
        {4, 0, 0, 0, 0, false, 0}, // the default policy: nothing to write
        {1, 0, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        int value = -12345;
        const bool write =
            PlatformThread::ComputeSchedulingPriority(c.priority, c.min, c.max, c.defaultPriority, c.current, value);
        EXPECT_EQ(write, c.write) << "priority " << c.priority << " current " << c.current;
        EXPECT_EQ(value, c.value) << "priority " << c.priority << " default " << c.defaultPriority;
    }
}

TEST(Thread, SleepSplitsIntoWholeSecondsAndWholeMicroseconds)
{
    struct Case
    {
        double seconds;
        time_t wholeSeconds;
        long nanoseconds;
    };
    const Case cases[] = {
        {1.5, 1, 500000000},
        {2.0, 2, 0},
        {0.25, 0, 250000000},
        {0.0005, 0, 500000},
        {0.0, 0, 0},
        {-1.0, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases)
    {
        const timespec t = Thread::SleepDuration(c.seconds);
        EXPECT_EQ(t.tv_sec, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(t.tv_nsec, c.nanoseconds) << c.seconds;
    }
    const timespec huge = Thread::SleepDuration(1e300);
    EXPECT_GT(huge.tv_sec, 0);
    EXPECT_EQ(huge.tv_nsec, 0);
}
