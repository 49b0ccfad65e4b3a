/*
 * Drives job queues through their scheduling calls and checks, by counting, that jobs run once, in
 * dependency order and on a permitted thread. Small records with static functions act as jobs: the
 * queue hands the job its pointer, the job writes to the record, and the test reads it after
 * waiting on the fence. Most records live on the test's stack, so a wait has to come before they
 * go out of scope. Queue tests own a queue each, while engine tests go through the free functions
 * to one shared queue.
 */
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
// A queue of its own per test, with the worker count of the parameter.
class JobQueueTest : public EngineThreadFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the queue exists and torn down after the queue is
        // deleted, so the queue lives wholly inside it.
        EngineThreadFixture::SetUp();
        m_Queue = new JobQueue(GetParam(), 0x10000, -1, 0, "Test Jobs", "Worker Thread");
    }
    void TearDown() override
    {
        delete m_Queue;
        EngineThreadFixture::TearDown();
    }
    JobQueue* m_Queue = nullptr;
};

// A queue without workers: jobs run only when a thread waits for them, which
// makes every step observable.
class NoWorkerQueueTest : public EngineThreadFixture
{
protected:
    void SetUp() override
    {
        EngineThreadFixture::SetUp();
        m_Queue = new JobQueue(0, 0x10000, -1, 0, "Test Jobs", "Worker Thread");
    }
    void TearDown() override
    {
        delete m_Queue;
        EngineThreadFixture::TearDown();
    }
    JobQueue* m_Queue = nullptr;
};

// The pointer must be to a std::atomic<int>: several jobs often share one counter and may run at
// the same time.
void Increment(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

// Records one for-each group of five calls and its combine step. Separate counters per index
// reveal a skipped or repeated index that a single total could hide.
struct ForEachRecord
{
    std::atomic<int> calls[5] = {};
    std::atomic<int> combines{0};
    // Starts at -1 so that a combine step that did not run differs from one that saw no calls.
    std::atomic<int> callsSeenByCombine{-1};
    // When set, the combine step waits for it, so the test can look at the fence meanwhile.
    std::atomic<bool>* gate = nullptr;
    std::atomic<bool> combineEntered{false};

    static void Call(void* self, unsigned index) { static_cast<ForEachRecord*>(self)->calls[index].fetch_add(1); }
    static void Combine(void* userData)
    {
        ForEachRecord* self = static_cast<ForEachRecord*>(userData);
        int total = 0;
        for (const std::atomic<int>& c : self->calls)
            total += c.load();
        self->callsSeenByCombine.store(total);
        // Raised before waiting on the gate. The test opens the gate only after it sees this flag,
        // so the opposite order would leave both sides waiting for each other.
        self->combineEntered.store(true);
        if (self->gate != nullptr)
            SpinUntil(*self->gate);
        self->combines.fetch_add(1);
    }
};

// A job that holds its thread until the test opens it. As done is set last, a job that reads it as
// true knows that this one has passed its wait.
struct Gate
{
    std::atomic<bool> open{false};
    std::atomic<bool> entered{false};
    std::atomic<bool> done{false};
    static void Run(void* self)
    {
        Gate* gate = static_cast<Gate*>(self);
        gate->entered.store(true);
        SpinUntil(gate->open);
        gate->done.store(true);
    }
};

struct DependentRecord
{
    // Must outlive the record's jobs, which read its done flag to choose which counter to raise.
    Gate* dependency;
    std::atomic<int> ranAfterDependency{0};
    std::atomic<int> ranBeforeDependency{0};
    static void Run(void* self)
    {
        DependentRecord* record = static_cast<DependentRecord*>(self);
        (record->dependency->done.load() ? record->ranAfterDependency : record->ranBeforeDependency).fetch_add(1);
    }
};

struct ThreadRecord
{
    std::atomic<bool> ran{false};
    // A plain field, written before the atomic store to ran. A thread that has read ran as true
    // may therefore read the id without a race.
    ThreadId thread{};
    static void Run(void* self)
    {
        ThreadRecord* record = static_cast<ThreadRecord*>(self);
        record->thread = GetCurrentThreadID();
        record->ran.store(true);
    }
};
} // namespace

// With 0 workers the waiting thread has to run the jobs itself, 1 gives a single helper, and 7
// lets jobs overlap.
INSTANTIATE_TEST_SUITE_P(Workers, JobQueueTest, ::testing::Values(0, 1, 7));

TEST_P(JobQueueTest, ForEachCallsEveryIndexOnceThenTheCombineOnce)
{
    ForEachRecord record;
    std::atomic<bool> gate{false};
    // Without workers the combine step runs on this thread inside WaitForFence. It would then wait
    // for a gate that only this same thread could open, so the gate is left out.
    if (GetParam() > 0)
        record.gate = &gate;
    JobFence fence;
    m_Queue->ScheduleJobForEach(fence, &ForEachRecord::Call, &record, 5, &ForEachRecord::Combine, JobFence(),
                                kJobKickImmediate);
    if (GetParam() > 0)
    {
        // All five ran and the combine step has begun: the fence is still not done.
        SpinUntil(record.combineEntered);
        EXPECT_FALSE(JobQueue::IsFenceDone(fence));
        gate.store(true);
    }
    JobQueue::WaitForFence(fence);
    EXPECT_TRUE(JobQueue::IsFenceDone(fence));
    for (const std::atomic<int>& calls : record.calls)
        EXPECT_EQ(calls.load(), 1);
    // The combine step added up the counters itself, so 5 shows that it started after the last
    // call and not merely that all calls ran in the end.
    EXPECT_EQ(record.callsSeenByCombine.load(), 5);
    EXPECT_EQ(record.combines.load(), 1);
}

TEST_P(JobQueueTest, DependentStartsOnlyWhenItsDependencyFinishes)
{
    for (int dependencyKick : {kJobKickImmediate, kJobKickDeferred})
    {
        Gate gate;
        DependentRecord dependent{&gate};
        JobFence first;
        JobFence second;
        m_Queue->ScheduleJob(first, &Gate::Run, &gate, JobFence(), dependencyKick);
        // The immediate kick must also start a deferred dependency. With workers the test waits
        // for the gate job to be entered before it waits on any fence, so nothing else would set
        // that job going.
        m_Queue->ScheduleJobForEach(
            second, [](void* self, unsigned) { DependentRecord::Run(self); }, &dependent, 3, nullptr, first,
            kJobKickImmediate);
        if (GetParam() > 0)
            SpinUntil(gate.entered);
        // Opened before the fence wait because, without workers, the wait runs the gate job on
        // this very thread and a closed gate would hold it forever.
        gate.open.store(true);
        JobQueue::WaitForFence(second);
        EXPECT_EQ(dependent.ranAfterDependency.load(), 3);
        EXPECT_EQ(dependent.ranBeforeDependency.load(), 0);
        EXPECT_TRUE(JobQueue::IsFenceDone(first));
    }
}

TEST_P(JobQueueTest, DependencyChainRunsInOrder)
{
    struct Chain
    {
        std::atomic<int> next{0};
        std::atomic<int> outOfOrder{0};
    } chain;
    struct Link
    {
        Chain* chain;
        int position;
    };
    constexpr int kLength = 20;
    Link links[kLength];
    JobFence fences[kLength];
    // Each link depends on the one before it. Links 1, 4, 7 and so on up to 19 are deferred, so
    // the last one, which the test waits on, is among them.
    for (int i = 0; i < kLength; ++i)
    {
        links[i] = Link{&chain, i};
        // Mixed kick types: deferred links are started by whoever needs them first.
        m_Queue->ScheduleJob(
            fences[i],
            [](void* self)
            {
                Link* link = static_cast<Link*>(self);
                // fetch_add returns the value before the addition, so link 0 must see 0, link 1
                // must see 1, and so on.
                if (link->chain->next.fetch_add(1) != link->position)
                    link->chain->outOfOrder.fetch_add(1);
            },
            &links[i], i > 0 ? fences[i - 1] : JobFence(), i % 3 == 1 ? kJobKickDeferred : kJobKickImmediate);
    }
    // One wait covers the whole chain, since the last link cannot start before all the earlier
    // ones have finished.
    JobQueue::WaitForFence(fences[kLength - 1]);
    EXPECT_EQ(chain.next.load(), kLength);
    EXPECT_EQ(chain.outOfOrder.load(), 0);
}

TEST_P(JobQueueTest, MainThreadGroupScheduledFromAWorkerWaitsForTheMainThread)
{
    struct Scheduler
    {
        JobQueue* queue;
        ThreadRecord record;
        JobFence mainFence;
        std::atomic<bool> scheduled{false};
    };
    // The main thread can run the group in two ways: by asking for a main-thread job, or by
    // waiting on the group's fence.
    for (bool bySync : {false, true})
    {
        Scheduler scheduler{m_Queue, {}, {}};
        JobFence outer;
        m_Queue->ScheduleJob(
            outer,
            [](void* self)
            {
                Scheduler* s = static_cast<Scheduler*>(self);
                s->queue->ScheduleJob(s->mainFence, &ThreadRecord::Run, &s->record, JobFence(), kJobKickMainThread);
                // Stored after scheduling, so once the test sees the flag, mainFence is filled in
                // and may be read.
                s->scheduled.store(true);
            },
            &scheduler, JobFence(), kJobKickImmediate);
        // Not a fence wait: waiting on the main thread helps with main-thread groups.
        while (!scheduler.scheduled.load())
        {
            // Without workers this call is what runs the outer job. It takes ordinary jobs and
            // leaves the main-thread group alone, as the checks after the loop confirm.
            m_Queue->ExecuteOneJob();
            std::this_thread::yield();
        }
        // Only this thread runs it, and it has not offered to yet.
        EXPECT_FALSE(scheduler.record.ran.load());
        EXPECT_FALSE(JobQueue::IsFenceDone(scheduler.mainFence));
        if (bySync)
            JobQueue::WaitForFence(scheduler.mainFence);
        else
            EXPECT_TRUE(m_Queue->ExecuteMainThreadJob());
        EXPECT_TRUE(scheduler.record.ran.load());
        EXPECT_TRUE(pthread_equal(scheduler.record.thread, GetCurrentThreadID()));
        EXPECT_TRUE(JobQueue::IsFenceDone(scheduler.mainFence));
        // The group held a single job, so nothing is left for a second request.
        EXPECT_FALSE(m_Queue->ExecuteMainThreadJob());
        // The outer job may still be finishing after it set the flag. It has to be over before
        // scheduler and outer go out of scope at the end of this pass.
        JobQueue::WaitForFence(outer);
    }
}

TEST_P(JobQueueTest, AnotherThreadWaitingOnAMainThreadGroupLeavesItToTheMainThread)
{
    ThreadRecord record;
    JobFence fence;
    m_Queue->ScheduleJob(fence, &ThreadRecord::Run, &record, JobFence(), kJobKickMainThread);
    std::atomic<bool> waited{false};
    std::thread other(
        [&]
        {
            JobQueue::WaitForFence(fence);
            waited.store(true);
        });
    // The other thread's wait does not run the job, so this thread has to keep offering until that
    // wait returns. A single offer followed by join would depend on timing.
    while (!waited.load())
    {
        m_Queue->ExecuteMainThreadJob();
        std::this_thread::yield();
    }
    other.join();
    EXPECT_TRUE(pthread_equal(record.thread, GetCurrentThreadID()));
}

// Six outer calls each schedule four inner ones, which gives 24. The inner groups are deferred, so
// the wait inside the outer job has to get them started. If that wait only blocked, a queue with
// no other free thread would stand still.
TEST_P(JobQueueTest, WorkerSyncsAFenceOfItsOwnQueue)
{
    struct Nested
    {
        JobQueue* queue;
        std::atomic<int> inner{0};
        std::atomic<int> sawInnerDone{0};
    } nested{m_Queue};
    JobFence outer;
    m_Queue->ScheduleJobForEach(
        outer,
        [](void* self, unsigned)
        {
            Nested* n = static_cast<Nested*>(self);
            JobFence inner;
            n->queue->ScheduleJobForEach(
                inner, [](void* counter, unsigned) { Increment(counter); }, &n->inner, 4, nullptr, JobFence(),
                kJobKickDeferred);
            JobQueue::WaitForFence(inner);
            if (JobQueue::IsFenceDone(inner))
                n->sawInnerDone.fetch_add(1);
        },
        &nested, 6, nullptr, JobFence(), kJobKickImmediate);
    JobQueue::WaitForFence(outer);
    EXPECT_EQ(nested.inner.load(), 24);
    EXPECT_EQ(nested.sawInnerDone.load(), 6);
}

TEST_P(JobQueueTest, ShutdownRunsWhatIsStillQueued)
{
    std::atomic<int> counter{0};
    JobFence deferred;
    JobFence mainThread;
    m_Queue->ScheduleJobForEach(
        deferred, [](void* c, unsigned) { Increment(c); }, &counter, 8, nullptr, JobFence(), kJobKickDeferred);
    m_Queue->ScheduleJob(mainThread, &Increment, &counter, JobFence(), kJobKickMainThread);
    // Nobody has waited on either fence, so the shutdown itself must run the 8 deferred calls and
    // the main-thread job, 9 in all.
    m_Queue->Shutdown(JobQueue::kShutdownNow);
    EXPECT_EQ(counter.load(), 9);

    // A shut-down queue runs late jobs on the calling thread and says so.
    LogCapture log;
    JobFence late;
    m_Queue->ScheduleJob(late, &Increment, &counter, JobFence(), kJobKickImmediate);
    EXPECT_EQ(counter.load(), 10);
    // The late job has already run when scheduling returns, so there is no group left for the
    // fence to name.
    EXPECT_TRUE(late.IsClear());
    EXPECT_TRUE(log.Contains("shut-down job queue 'Test Jobs'"));
}

// Adds up the processor time of all threads in the process, not elapsed time. A sleeping thread
// adds next to nothing, while a spinning worker shows up in full.
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Schedules 64 counting jobs at once and waits for them.
void RunSixtyFourJobs(JobQueue& queue)
{
    std::atomic<int> counter{0};
    JobFence fence;
    queue.ScheduleJobForEach(
        fence, [](void* c, unsigned) { Increment(c); }, &counter, 64, nullptr, JobFence(), kJobKickImmediate);
    // The jobs point at the local counter, so the function must not return before they are done.
    JobQueue::WaitForFence(fence);
    ASSERT_EQ(counter.load(), 64);
}

// Over a quarter of a second the queue's workers use next to no processor
// time: a worker that never slept would use the whole window, and one core's
// fifth is far above what sleeping threads use, even under a sanitizer.
void ExpectIdleQueueAsleep()
{
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_LT(ProcessCpuSeconds() - before, 0.05);
}

// Workers stay awake a moment after their last job, then sleep: an idle queue
// must cost (next to) no processor time, however many workers it has.
TEST_P(JobQueueTest, IdleWorkersFallAsleep)
{
    RunSixtyFourJobs(*m_Queue);
    // Gives the workers time to leave their short waking phase, so that it does not count towards
    // the measured window.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    ExpectIdleQueueAsleep();
}

// Announced jobs wake the sleeping workers ahead of the jobs; the queue runs
// the jobs as ever and, once idle, still falls asleep.
TEST_P(JobQueueTest, AnnouncedJobsRunAndTheQueueStillFallsAsleep)
{
    // Lets the new workers fall asleep first, so that the first announcement finds threads to
    // wake.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int round = 0; round < 3; ++round)
    {
        m_Queue->AnnounceJobs(64);
        m_Queue->AnnounceJobs(0); // nothing
        RunSixtyFourJobs(*m_Queue);
    }
    // Announced without jobs: the woken workers look for a while, then sleep.
    m_Queue->AnnounceJobs(GetParam());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    ExpectIdleQueueAsleep();

    m_Queue->Shutdown(JobQueue::kShutdownNow);
    m_Queue->AnnounceJobs(8); // a shut-down queue ignores it
}

// WakeSleepers wakes only threads asleep on the counter: with none asleep it
// hands out no wake-up ahead, so the next Wait sleeps until a Release.
TEST(JobWakeCounterTest, WakeSleepersWakesOnlyThoseAsleep)
{
    DeadlockWatchdog watchdog;
    JobWakeCounter counter(4);
    std::atomic<bool> woken{false};
    std::thread sleeper(
        [&]
        {
            counter.Wait();
            woken.store(true);
        });
    // The sleeper may not have reached its Wait yet: until it wakes, ask again.
    while (!woken.load())
    {
        counter.WakeSleepers(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sleeper.join();

    // Had these four wake-ups been stored, the next Wait on the same counter would return at once.
    // That is what the second thread is there to find out.
    counter.WakeSleepers(4); // nobody asleep
    // The first thread has been joined, so nobody else writes the flag while it is reset.
    woken.store(false);
    std::thread late(
        [&]
        {
            counter.Wait();
            woken.store(true);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(woken.load()) << "no wake-up was handed out ahead";
    // One release has to be enough to let the thread through, or the join below would not return.
    counter.Release(1);
    late.join();
    EXPECT_TRUE(woken.load());
}

TEST_F(NoWorkerQueueTest, ClearedAndStaleFencesAreDoneAtOnce)
{
    JobFence cleared;
    EXPECT_TRUE(JobQueue::IsFenceDone(cleared));
    JobQueue::WaitForFence(cleared);

    std::atomic<int> counter{0};
    JobFence fence;
    m_Queue->ScheduleJob(fence, &Increment, &counter, JobFence(), kJobKickDeferred);
    // Keeps the group and version of the first use, so that it can be compared with the fence of
    // the second.
    const JobFence stale = fence;
    JobQueue::WaitForFence(fence);
    fence.Clear();
    EXPECT_EQ(counter.load(), 1);

    // The finished group serves the next use; the old fence stays done.
    m_Queue->ScheduleJob(fence, &Increment, &counter, JobFence(), kJobKickDeferred);
    // The point of the test depends on this reuse. Both fences now name the same group, and only
    // the version tells the finished use from the new one.
    ASSERT_EQ(fence.group, stale.group);
    EXPECT_FALSE(JobQueue::IsFenceDone(fence));
    EXPECT_TRUE(JobQueue::IsFenceDone(stale));
    // Returns without running the new job, which is why the counter is still 1. A wait that looked
    // at the group alone would have run it.
    JobQueue::WaitForFence(stale);
    EXPECT_EQ(counter.load(), 1);
    JobQueue::WaitForFence(fence);
    EXPECT_EQ(counter.load(), 2);
}

TEST_F(NoWorkerQueueTest, SchedulingOverASetFenceWaitsForItFirst)
{
    std::atomic<int> first{0};
    JobFence fence;
    m_Queue->ScheduleJob(fence, &Increment, &first, JobFence(), kJobKickDeferred);
    EXPECT_EQ(first.load(), 0);
    std::atomic<int> second{0};
    // The fence still names the first group, so the call waits for it and runs its job on this
    // thread. The new job is only queued, which leaves first at 1 and second at 0.
    m_Queue->ScheduleJob(fence, &Increment, &second, JobFence(), kJobKickDeferred);
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), 0);
    JobQueue::WaitForFence(fence);
    EXPECT_EQ(second.load(), 1);
}

TEST_F(NoWorkerQueueTest, JobsRunOnTheWaitingThread)
{
    for (int kick : {kJobKickImmediate, kJobKickDeferred})
    {
        ThreadRecord record;
        JobFence fence;
        m_Queue->ScheduleJob(fence, &ThreadRecord::Run, &record, JobFence(), kick);
        // Even an immediate kick only makes the job ready. Without workers nothing runs until this
        // thread waits.
        EXPECT_FALSE(record.ran.load());
        JobQueue::WaitForFence(fence);
        EXPECT_TRUE(record.ran.load());
        EXPECT_TRUE(pthread_equal(record.thread, GetCurrentThreadID()));
    }
}

TEST_F(NoWorkerQueueTest, DifferentJobsWithCountZeroLeaveTheFenceAlone)
{
    std::atomic<int> counter{0};
    JobFence fence;
    m_Queue->ScheduleJob(fence, &Increment, &counter, JobFence(), kJobKickDeferred);
    const JobFence before = fence;
    // With no jobs the call returns before its usual wait on a set fence: group and version are
    // unchanged and the earlier job has still not run.
    m_Queue->ScheduleDifferentJobs(fence, nullptr, 0, JobFence(), kJobKickImmediate);
    EXPECT_EQ(fence.group, before.group);
    EXPECT_EQ(fence.version, before.version);
    EXPECT_EQ(counter.load(), 0);

    std::atomic<int> a{0};
    std::atomic<int> b{0};
    // Two entries with the same function and data are two jobs, so b ends at 2.
    const JobDescription jobs[] = {{&Increment, &a}, {&Increment, &b}, {&Increment, &b}};
    // With real jobs the fence is waited for before it is overwritten, so the earlier job has run
    // by the time the call returns.
    m_Queue->ScheduleDifferentJobs(fence, jobs, 3, JobFence(), kJobKickImmediate);
    EXPECT_EQ(counter.load(), 1);
    JobQueue::WaitForFence(fence);
    EXPECT_EQ(a.load(), 1);
    EXPECT_EQ(b.load(), 2);
}

TEST_F(NoWorkerQueueTest, ImmediateKickStartsAnUnstartedDependency)
{
    std::atomic<int> order{0};
    struct Step
    {
        std::atomic<int>* order;
        int seen = -1;
    } dependency{&order}, dependent{&order};
    auto run = [](void* self)
    {
        Step* step = static_cast<Step*>(self);
        // Hands out places in running order: the dependency takes 0 and the dependent takes 1.
        step->seen = step->order->fetch_add(1);
    };
    std::atomic<int> queuedEarlier{0};
    JobFence earlier;
    JobFence first;
    JobFence second;
    // Queued first and not linked to the others. In plain queue order it would be the job that
    // ExecuteOneJob picks below.
    m_Queue->ScheduleJob(earlier, &Increment, &queuedEarlier, JobFence(), kJobKickDeferred);
    m_Queue->ScheduleJob(first, run, &dependency, JobFence(), kJobKickDeferred);
    m_Queue->ScheduleJob(second, run, &dependent, first, kJobKickImmediate);
    // The kick started the deferred dependency: its job is ready and runs
    // before the group queued ahead of it.
    EXPECT_TRUE(m_Queue->ExecuteOneJob());
    EXPECT_EQ(dependency.seen, 0);
    EXPECT_EQ(queuedEarlier.load(), 0);
    EXPECT_TRUE(JobQueue::IsFenceDone(first));
    JobQueue::WaitForFence(second);
    EXPECT_EQ(dependent.seen, 1);
    JobQueue::WaitForFence(earlier);
    EXPECT_EQ(queuedEarlier.load(), 1);
}

TEST(JobRanges, SplitTable)
{
    struct Case
    {
        int workers;
        uint64_t items;
        uint64_t minimum;
        int ranges;
        uint64_t perRange;
        uint64_t lastCount;
    };
    // The number of ranges is at most 2 * workers + 2, at most 16, and just 1 without workers. The
    // minimum also limits it, rounded up: 100 items with minimum 30 give 4 ranges of 25, so a
    // range may be smaller than the minimum. A minimum of 0 counts as 1. Range sizes are rounded
    // up and the last takes the rest: 1000 items in 16 ranges give 15 of 63 and one of 55.
    const Case cases[] = {
        {4, 100, 1, 10, 10, 10}, {4, 100, 30, 4, 25, 25}, {0, 100, 1, 1, 100, 100}, {7, 1000, 1, 16, 63, 55},
        {1, 3, 1, 3, 1, 1},      {4, 0, 1, 0, 0, 0},      {4, 10, 0, 10, 1, 1},     {128, 1000000, 1, 16, 62500, 62500},
    };
    for (const Case& c : cases)
    {
        JobRange ranges[kMaxJobRanges];
        const int count = SplitIntoJobRangesForWorkers(ranges, c.items, c.minimum, c.workers);
        ASSERT_EQ(count, c.ranges) << c.workers << " workers, " << c.items << " items, minimum " << c.minimum;
        uint64_t covered = 0;
        for (int i = 0; i < count; ++i)
        {
            // Each range must start where the previous one ended, which rules out gaps and
            // overlaps.
            EXPECT_EQ(ranges[i].start, covered);
            EXPECT_EQ(ranges[i].count, i + 1 < count ? c.perRange : c.lastCount);
            EXPECT_EQ(ranges[i].total, static_cast<uint64_t>(count));
            covered += ranges[i].count;
        }
        EXPECT_EQ(covered, c.items);
    }
}

TEST_F(EngineJobSystemTest, EngineQueueHasOneWorkerPerProcessorButOne)
{
    JobQueue* queue = GetJobQueue();
    ASSERT_NE(queue, nullptr);
    // One processor is left for the thread that schedules and waits, and 128 is the upper limit. A
    // single processor gives no workers at all.
    const int expected = std::min(GetJobProcessorCount() - 1, 128);
    EXPECT_EQ(GetJobWorkerCount(), expected);
    EXPECT_STREQ(queue->GetQueueName(), "Kavel Job System");
    for (int i = 0; i < queue->GetWorkerCount(); ++i)
    {
        EXPECT_STREQ(queue->GetWorker(i).GetName(), "Worker Thread");
        EXPECT_EQ(queue->GetWorker(i).GetTempAllocatorSize(), 256u * 1024u);
        EXPECT_EQ(queue->GetWorker(i).GetPriority(), kNormalPriority);
    }
    JobRange ranges[kMaxJobRanges];
    // 1000 items with minimum 1 do not limit the split, so only the workers count: 3 workers give
    // 8 ranges, and 7 or more give 16.
    EXPECT_EQ(SplitIntoJobRanges(ranges, 1000, 1), expected == 0 ? 1 : std::min(2 * expected + 2, 16));

    DestroyJobSystem();
    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(GetJobWorkerCount(), 0);
}

// A process pinned to a few cores gets workers for those cores, not for every
// core of the machine: one core means no workers and jobs on the waiting thread.
TEST_F(EngineJobSystemTest, WorkerCountFollowsTheProcessorsTheProcessMayUse)
{
    // Saved so that the test can put it back after each pass. On Linux a new thread inherits the
    // mask of the thread that creates it, so a mask left pinned would also bind later workers.
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    // The permitted processors need not start at 0 or be consecutive, so the pinned set is picked
    // from this list.
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &original))
            allowed.push_back(cpu);
    for (const int cores : {1, 2})
    {
        if (static_cast<int>(allowed.size()) < cores)
            continue;
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int i = 0; i < cores; ++i)
            CPU_SET(allowed[i], &pinned);
        ASSERT_EQ(sched_setaffinity(0, sizeof(pinned), &pinned), 0);
        // Recreated after pinning, so that the processor count is taken and the workers are
        // started under the new mask.
        DestroyJobSystem();
        CreateJobSystem();
        EXPECT_EQ(GetJobProcessorCount(), cores);
        EXPECT_EQ(GetJobWorkerCount(), cores - 1) << cores << " cores";
        const std::thread::id caller = std::this_thread::get_id();
        std::thread::id ranOn;
        JobFence fence;
        ScheduleJob(
            fence, [](void* out) { *static_cast<std::thread::id*>(out) = std::this_thread::get_id(); }, &ranOn,
            kJobKickDeferred);
        SyncFence(fence);
        // With one core there is no worker, so the syncing thread must have run the job. With two,
        // either thread may have taken it, and the check is only that some thread did: a default
        // id stands for none.
        if (cores == 1)
            EXPECT_EQ(ranOn, caller);
        else
            EXPECT_NE(ranOn, std::thread::id());
        // The pinned workers go before the mask is restored, and the new ones then start with the
        // original mask.
        DestroyJobSystem();
        ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
        CreateJobSystem();
    }
    EXPECT_EQ(GetJobProcessorCount(), std::min(static_cast<int>(allowed.size()), GetProcessorCount()));
}

TEST_F(EngineJobSystemTest, FreeFunctionsScheduleOnTheEngineQueue)
{
    std::atomic<int> counter{0};
    JobFence fence;
    ScheduleJob(fence, &Increment, &counter, kJobKickImmediate);
    // The fence is still set, so this call first waits for the job above. The counter is then at
    // least 1, and already 2 if a worker has picked up the new job.
    ScheduleJobDepends(fence, &Increment, &counter, JobFence(), kJobKickDeferred);
    EXPECT_GE(counter.load(), 1);
    SyncFence(fence);
    EXPECT_TRUE(fence.IsClear());
    EXPECT_EQ(counter.load(), 2);

    ForEachRecord record;
    ScheduleJobForEach(fence, &ForEachRecord::Call, &record, 5, &ForEachRecord::Combine, kJobKickImmediate);
    const JobDescription jobs[] = {{&Increment, &counter}, {&Increment, &counter}};
    JobFence different;
    // Depends on the for-each group, so syncing this fence alone also guarantees that the five
    // calls and the combine step are over. The two jobs bring the counter from 2 to 4.
    ScheduleDifferentJobsDepends(different, jobs, 2, fence, kJobKickImmediate);
    SyncFence(different);
    EXPECT_EQ(record.combines.load(), 1);
    EXPECT_EQ(counter.load(), 4);
    EXPECT_TRUE(IsFenceDone(fence));

    ThreadRecord mainRecord;
    JobFence mainFence = ScheduleMainThreadJob(&ThreadRecord::Run, &mainRecord, JobFence());
    // The test runs on the main thread and has to run this job itself, as the workers do not take
    // it.
    EXPECT_TRUE(GetJobQueue()->ExecuteMainThreadJob());
    EXPECT_TRUE(mainRecord.ran.load());
    SyncFence(mainFence);
}

TEST_F(EngineJobSystemTest, WithoutTheJobSystemJobsRunOnTheCallingThreadWithAnError)
{
    DestroyJobSystem();
    LogCapture log;
    std::atomic<int> counter{0};
    JobFence fence;
    ScheduleJob(fence, &Increment, &counter, kJobKickImmediate);
    // Runs three calls and then the combine step, which gets the same counter. With the single job
    // before, that makes 1 + 3 + 1 = 5. The error is logged once for each scheduling call and not
    // for each job, hence 2.
    ScheduleJobForEach(
        fence, [](void* c, unsigned) { Increment(c); }, &counter, 3, &Increment, kJobKickImmediate);
    EXPECT_EQ(counter.load(), 5);
    EXPECT_TRUE(fence.IsClear());
    EXPECT_EQ(log.Count("The job system is not running"), 2);
}

TEST_F(EngineJobSystemTest, BatchThresholds)
{
    const int workers = GetJobWorkerCount();
    struct Case
    {
        int threshold;
        int expected;
    };
    // The worker-count setting becomes at least 1, even without workers, because a threshold of 0
    // is what "never" turns into. A plain number is used as it stands.
    const Case cases[] = {{JobBatchDispatcher::kThresholdWorkerCount, std::max(workers, 1)},
                          {JobBatchDispatcher::kThresholdNever, 0},
                          {5, 5}};
    for (const Case& c : cases)
    {
        JobBatchDispatcher batch(0, c.threshold);
        EXPECT_EQ(batch.GetStartThreshold(), c.expected) << c.threshold;
    }
}

TEST_F(NoWorkerQueueTest, BatchRunsEveryJobOnce)
{
    std::atomic<int> counters[10] = {};
    JobFence fences[10];
    {
        JobBatchDispatcher batch(0, 3, m_Queue);
        // The jobs form a chain, so waiting on the last fence has to bring all ten to completion,
        // whether or not the batch has started them yet.
        for (int i = 0; i < 10; ++i)
            batch.ScheduleJobDepends(fences[i], &Increment, &counters[i], i > 0 ? fences[i - 1] : JobFence());
        // A waiter starts a collected group itself; later its batch finds it done.
        JobQueue::WaitForFence(fences[9]);
        for (const std::atomic<int>& c : counters)
            EXPECT_EQ(c.load(), 1);
    }
    for (JobFence& fence : fences)
        JobQueue::WaitForFence(fence);
    // Empties the queue of anything the batch still left there. A job started both by the waiter
    // and by its batch would show up as a count of 2.
    while (m_Queue->ExecuteOneJob())
    {
    }
    for (const std::atomic<int>& c : counters)
        EXPECT_EQ(c.load(), 1);
}

TEST_F(EngineJobSystemTest, BatchOnWorkers)
{
    std::atomic<int> counter{0};
    std::vector<JobFence> fences(100);
    {
        JobBatchDispatcher batch(kJobNoDependency, JobBatchDispatcher::kThresholdWorkerCount);
        for (JobFence& fence : fences)
            batch.ScheduleJobDepends(fence, &Increment, &counter, JobFence());
    }
    for (JobFence& fence : fences)
        SyncFence(fence);
    EXPECT_EQ(counter.load(), 100);
}

TEST_F(EngineJobSystemTest, FenceListStandsForAllItsGroups)
{
    EXPECT_EQ(JobFenceList::AllocationSize(4), 96u);
    LogCapture log;
    std::atomic<int> counter{0};
    JobFenceList::Slot slot;
    JobFenceList::Create(slot, 2);
    ASSERT_NE(slot.list, nullptr);
    EXPECT_EQ(slot.list->GetCapacity(), 2);
    // Three groups of ten go into a list with room for two, so the count stays at 2.
    for (int i = 0; i < 3; ++i)
        JobFenceList::ScheduleForEach(
            slot, [](void* c, unsigned) { Increment(c); }, &counter, 10, JobFence(), nullptr, kJobKickImmediate);
    EXPECT_EQ(slot.list->GetCount(), 2);
    // The third did not fit: it completed before scheduling returned.
    EXPECT_GE(counter.load(), 10);
    EXPECT_TRUE(log.Contains("JobFenceList is full"));
    // Closing gives up the list and leaves one fence in the slot that stands for both stored
    // groups. After syncing it, all 3 * 10 calls have been made.
    JobFenceList::Close(slot, kJobKickImmediate);
    EXPECT_EQ(slot.list, nullptr);
    SyncFence(slot.fence);
    EXPECT_EQ(counter.load(), 30);

    // An empty list closes into a job with no dependency.
    JobFenceList::Create(slot, 4);
    JobFenceList::Close(slot, kJobKickDeferred);
    SyncFence(slot.fence);
    // A capacity of 0 creates no list, so callers have to expect a null pointer here.
    JobFenceList::Create(slot, 0);
    EXPECT_EQ(slot.list, nullptr);
}
