// Randomized stress of the job queue with 0, 1 and 7 workers: for-each groups
// with combine steps, dependency chains of mixed kick types, main-thread
// groups scheduled from workers, fences synced from workers, and a second
// scheduling thread beside the main thread. Sums and orders are checked;
// rounds are bounded in number and time.
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Tests/JobTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int kRounds = 2000;
constexpr int kBudgetMilliseconds = 1500;
constexpr int kChainLength = 8;

int RandomKick(std::mt19937& random)
{
    const int kicks[] = {kJobKickImmediate, kJobKickDeferred};
    return kicks[random() % 2];
}

struct SumRound
{
    std::vector<uint64_t> values;
    std::atomic<uint64_t> partial[64] = {};
    std::atomic<int> calls{0};
    uint64_t total = 0;
    std::atomic<int> combines{0};
    int count = 0;

    static void Add(void* self, unsigned index)
    {
        SumRound* round = static_cast<SumRound*>(self);
        round->partial[index].fetch_add(round->values[index]);
        round->calls.fetch_add(1);
    }
    static void Combine(void* self)
    {
        SumRound* round = static_cast<SumRound*>(self);
        // Every job finished before this runs: the plain total is safe.
        for (int i = 0; i < round->count; ++i)
            round->total += round->partial[i].load();
        round->combines.fetch_add(1);
    }
};

struct ChainRound
{
    std::atomic<int> next{0};
    std::atomic<int> outOfOrder{0};
    struct Link
    {
        ChainRound* round;
        int position;
    } links[kChainLength];

    static void Step(void* self)
    {
        Link* link = static_cast<Link*>(self);
        if (link->round->next.fetch_add(1) != link->position)
            link->round->outOfOrder.fetch_add(1);
    }
};

struct MainThreadRound
{
    JobQueue* queue;
    JobFence mainFence;
    std::atomic<int> ranOnMain{0};
    std::atomic<int> ranElsewhere{0};

    static void OnMain(void* self)
    {
        MainThreadRound* round = static_cast<MainThreadRound*>(self);
        (IsMainThread() ? round->ranOnMain : round->ranElsewhere).fetch_add(1);
    }
    // Runs on some thread of the queue and leaves a main-thread group behind.
    static void Schedule(void* self)
    {
        MainThreadRound* round = static_cast<MainThreadRound*>(self);
        round->queue->ScheduleJob(round->mainFence, &OnMain, round, JobFence(), kJobKickMainThread);
    }
};

struct NestedRound
{
    JobQueue* queue;
    int kick;
    std::atomic<int> inner{0};
    std::atomic<int> innerDoneAfterSync{0};

    static void Outer(void* self, unsigned)
    {
        NestedRound* round = static_cast<NestedRound*>(self);
        JobFence fence;
        round->queue->ScheduleJobForEach(
            fence, [](void* r, unsigned) { static_cast<NestedRound*>(r)->inner.fetch_add(1); }, round, 3, nullptr,
            JobFence(), round->kick);
        JobQueue::WaitForFence(fence);
        if (JobQueue::IsFenceDone(fence))
            round->innerDoneAfterSync.fetch_add(1);
    }
};

class JobStressTest : public EngineThreadFixture, public ::testing::WithParamInterface<int>
{
};

// One thread's share of the stress: rounds of random kinds.
struct Producer
{
    Producer(JobQueue* q, bool onMainThread, unsigned seed) : queue(q), mainThread(onMainThread), random(seed) {}

    JobQueue* queue;
    bool mainThread;
    std::mt19937 random;
    int failures = 0;
    int rounds = 0;
    // The for-each group of the last sum round: done, perhaps already reused.
    JobFence staleFence;

    void Run(const StressBudget& budget)
    {
        for (; rounds < kRounds && !budget.Expired(); ++rounds)
        {
            switch (random() % 4)
            {
            case 0:
            {
                auto round = std::make_unique<SumRound>();
                round->count = 1 + static_cast<int>(random() % 64);
                uint64_t expected = 0;
                for (int i = 0; i < round->count; ++i)
                {
                    round->values.push_back(random() % 1000);
                    expected += round->values.back();
                }
                JobFence fence;
                // A dependency that is long done (its group may serve another
                // round by now) must not hold anything up.
                queue->ScheduleJobForEach(fence, &SumRound::Add, round.get(), round->count, &SumRound::Combine,
                                          staleFence, RandomKick(random));
                JobQueue::WaitForFence(fence);
                staleFence = fence;
                failures +=
                    round->total != expected || round->combines.load() != 1 || round->calls.load() != round->count;
                break;
            }
            case 1:
            {
                auto round = std::make_unique<ChainRound>();
                JobFence fences[kChainLength];
                for (int i = 0; i < kChainLength; ++i)
                {
                    round->links[i] = ChainRound::Link{round.get(), i};
                    queue->ScheduleJob(fences[i], &ChainRound::Step, &round->links[i],
                                       i > 0 ? fences[i - 1] : JobFence(), RandomKick(random));
                }
                // Sometimes wait on the middle first: a waiter may start a chain from inside.
                if (random() % 2 == 0)
                    JobQueue::WaitForFence(fences[kChainLength / 2]);
                JobQueue::WaitForFence(fences[kChainLength - 1]);
                failures += round->next.load() != kChainLength || round->outOfOrder.load() != 0;
                break;
            }
            case 2:
            {
                // Only the main thread may wait on a main-thread group here:
                // the second producer would spin until the main thread runs it.
                if (!mainThread)
                    break;
                MainThreadRound round{queue, {}, {}, {}};
                JobFence fence;
                queue->ScheduleJob(fence, &MainThreadRound::Schedule, &round, JobFence(), RandomKick(random));
                JobQueue::WaitForFence(fence);
                if (random() % 2 == 0)
                    queue->ExecuteMainThreadJob();
                JobQueue::WaitForFence(round.mainFence);
                failures += round.ranOnMain.load() != 1 || round.ranElsewhere.load() != 0;
                break;
            }
            default:
            {
                NestedRound round{queue, RandomKick(random), {}, {}};
                JobFence fence;
                queue->ScheduleJobForEach(fence, &NestedRound::Outer, &round, 4, nullptr, JobFence(),
                                          RandomKick(random));
                JobQueue::WaitForFence(fence);
                failures += round.inner.load() != 12 || round.innerDoneAfterSync.load() != 4;
                break;
            }
            }
        }
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Workers, JobStressTest, ::testing::Values(0, 1, 7));

TEST_P(JobStressTest, RandomRoundsFromTwoThreads)
{
    JobQueue queue(GetParam(), 0x10000, -1, 0, "Stress Jobs", "Worker Thread");
    StressBudget budget(kBudgetMilliseconds);
    Producer main(&queue, true, 17 + GetParam());
    Producer other(&queue, false, 91 + GetParam());
    std::thread second([&] { other.Run(budget); });
    main.Run(budget);
    second.join();
    queue.Shutdown(JobQueue::kShutdownNow);

    EXPECT_EQ(main.failures, 0);
    EXPECT_EQ(other.failures, 0);
    EXPECT_GT(main.rounds, 10);
    EXPECT_GT(other.rounds, 10);
}
