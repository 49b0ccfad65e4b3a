/*
 * Checks that, with the worker switch on, the completions of eight load calls run one after
 * another off the calling thread, in the order of the calls, and that none is left for the main
 * run loop.
 */
#include "Platform/System/GameKit.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/Tests/GameKitFixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace gk = sys::gk;

TEST(GameKitWorker, CompletionsRunOffTheMainThreadInStartOrder)
{
    gk::Reset();
    ASSERT_TRUE(gk::LoadFixtureFromValue(gkfixture::Standard()));
    ASSERT_TRUE(gk::LoadFramework(gk::kFrameworkPath));
    gk::SetCompletionsOnWorkerThread(true);
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 8; ++i)
        gk::Achievement::LoadAchievements([&, i](std::vector<gk::AchievementPtr> list, gk::ErrorPtr) {
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(list.size(), 2u);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    // The completions hold references to this test's locals, so all eight must have run before the
    // checks and before the test returns.
    gk::DrainWorker();
    gk::SetCompletionsOnWorkerThread(false);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (std::thread::id id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(sys::RunLoop::Main().RunOnce(), 0);
    gk::Reset();
}
