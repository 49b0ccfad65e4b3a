/*
 * Puts the connection block pool and the stage pass under load from several threads. The first
 * test has four threads take and return blocks while the main thread refills the pool. The second
 * advances and runs many graphs whose nodes are prepared on jobs, while a main-thread node
 * restarts a player and destroys a tree in the same pass. Both then compare exact counts, so a
 * lost or doubled operation shows.
 */
#include "Runtime/Animation/Tests/DirectorTestSupport.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <thread>

using namespace animation_test;

namespace
{
using DirectorThreadTest = DirectorTest;

TEST_F(DirectorThreadTest, FourThreadsShareThePoolWhileTheMainThreadRefills)
{
    ConnectionBlockPool& pool = GetDirectorManager().GetBlockPool();
    constexpr int kPerThread = 25000;
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&pool, &running, t]
            {
                // Each thread keeps up to eight blocks at once and returns a block eight rounds
                // after taking it, so blocks of different ages are in use together.
                PlayableConnectionBlock* held[8] = {};
                for (int i = 0; i < kPerThread; ++i)
                {
                    const int slot = i % 8;
                    if (held[slot] != nullptr)
                        pool.Release(held[slot]);
                    // Adding t starts each thread at a different point in the cycle of size
                    // classes.
                    held[slot] = pool.Acquire((i + t) % ConnectionBlockPool::kClassCount);
                    held[slot]->inputs.push_back({1.0f, nullptr});
                }
                // No null check is needed: 25000 rounds have filled all eight slots.
                for (PlayableConnectionBlock* block : held)
                    pool.Release(block);
                running.fetch_sub(1);
            });
    // Refilling goes on until the last thread has returned its blocks and counted itself out.
    while (running.load() > 0)
        pool.Refill();
    for (std::thread& t : threads)
        t.join();
    for (int c = 0; c < ConnectionBlockPool::kClassCount; ++c)
    {
        EXPECT_EQ(pool.InUseCount(c), 0) << c;
        EXPECT_GT(pool.AllocatedCount(c), 0) << c;
    }
}

// Counts its prepares; any thread.
class CountingPlayable : public PlainPlayable
{
public:
    // Relaxed order is enough, as the counter guards no other data.
    void PrepareFrame(const FrameData&) override { prepares.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> prepares{0};
};

// A main-thread node whose prepare, run while the jobs prepare the other
// graphs, restarts players and destroys trees.
class ChangingPlayable : public Playable
{
public:
    void PrepareFrame(const FrameData&) override
    {
        EXPECT_TRUE(IsMainThread());
        // Play prepares the root once while this is still empty; the test sets it afterwards, so
        // it runs once per pass.
        if (change)
            change();
    }
    std::function<void()> change;
};

class DirectorJobTest : public DirectorPlayerTest
{
protected:
    void SetUp() override
    {
        DirectorPlayerTest::SetUp();
        CreateJobSystem();
    }
    void TearDown() override
    {
        // The players and nodes go first, while the job system still exists.
        DirectorPlayerTest::TearDown();
        DestroyJobSystem();
    }
};

TEST_F(DirectorJobTest, StagePassPreparesOnJobsWhileTheMainThreadQueuesChanges)
{
    constexpr int kGraphs = 64;
    std::vector<TestDirectorPlayer*> players;
    std::vector<CountingPlayable*> roots;
    for (int i = 0; i < kGraphs; ++i)
    {
        players.push_back(NewPlayer());
        roots.push_back(Node<CountingPlayable>());
        ConnectPlayables(Node<CountingPlayable>(), roots.back(), 0, -1);
        players.back()->Play(roots.back(), nullptr);
    }
    TestDirectorPlayer* changer = NewPlayer();
    ChangingPlayable* changingRoot = Node<ChangingPlayable>();
    changer->Play(changingRoot, nullptr);
    TestDirectorPlayer* restarted = NewPlayer();
    int pass = 0;
    changingRoot->change = [&]
    {
        // An addition and a removal, queued while the pass runs.
        restarted->Play(Node<CountingPlayable>(), nullptr);
        // A tree of its own, queued for destruction.
        Playable* doomed = New();
        ConnectPlayables(New(), doomed, 0, -1);
        DestroyPlayableTree(doomed);
        ++pass;
    };
    DirectorManager& manager = GetDirectorManager();
    for (int frame = 0; frame < 20; ++frame)
    {
        manager.AdvanceFrameGraphs(0.01f, 0.01f, 1.0f);
        manager.RunStage(2);
    }
    EXPECT_EQ(pass, 20);
    for (CountingPlayable* root : roots)
        EXPECT_EQ(root->prepares.load(), 21); // once at bind, once a pass
    // The callback-free graphs and the one restarted last.
    EXPECT_EQ(manager.JobPrepareList(2).size(), static_cast<size_t>(kGraphs + 1));
    // The 64 players, the changer and the restarted player make 66 graphs. The changer's is
    // prepared on the main thread, which leaves 65 in the job list.
    EXPECT_EQ(manager.FrameGraphs().size(), static_cast<size_t>(kGraphs + 2));
    for (TestDirectorPlayer* p : players)
        EXPECT_NEAR(p->GetTime(), 0.2, 1e-5);
}
} // namespace
