#include "Runtime/Animation/Tests/AnimationTestSupport.h"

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
                PlayableConnectionBlock* held[8] = {};
                for (int i = 0; i < kPerThread; ++i)
                {
                    const int slot = i % 8;
                    if (held[slot] != nullptr)
                        pool.Release(held[slot]);
                    held[slot] = pool.Acquire((i + t) % ConnectionBlockPool::kClassCount);
                    held[slot]->inputs.push_back({1.0f, nullptr});
                }
                for (PlayableConnectionBlock* block : held)
                    pool.Release(block);
                running.fetch_sub(1);
            });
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
} // namespace
