/*
 * Takes and returns LocalWind blocks from four threads at once and checks that no block has two
 * owners. Each thread stamps its index into its blocks and keeps one in four; after the join,
 * stamps and addresses are compared and the kept blocks are returned.
 */
#include "Runtime/Meshes/TreeWind.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace tree_wind_thread_tests
{
TEST(TreeWindThreads, LocalWindsAreTakenAndReturnedFromSeveralThreads)
{
    RuntimeForTest runtime;
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    // Sized before the threads start, so each thread appends to its own inner vector without a
    // lock.
    std::vector<std::vector<LocalWind*>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t, &kept]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    LocalWind* wind = NewLocalWind();
                    // Stopping early on null shows up below as a count short of 50.
                    if (wind == nullptr)
                        return;
                    wind->wind.lastTime = t;
                    if (i % 4 == 0)
                        kept[t].push_back(wind);
                    else
                        DeleteLocalWind(wind);
                }
            });
    for (std::thread& thread : threads)
        thread.join();

    // Every kept block is whole, owned by one thread and handed out once.
    std::vector<LocalWind*> all;
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(kept[t].size(), static_cast<size_t>(kRounds / 4));
        for (LocalWind* wind : kept[t])
        {
            EXPECT_EQ(wind->wind.lastTime, t);
            all.push_back(wind);
        }
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    for (LocalWind* wind : all)
        DeleteLocalWind(wind);
}
} // namespace tree_wind_thread_tests
