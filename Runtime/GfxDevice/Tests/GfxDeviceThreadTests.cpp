/*
 * Checks what device code promises when several threads or jobs are involved: one declaration per
 * key, unique ids, a single owner thread and fences that are really waited for. Threads write to
 * slots of their own, and the results are compared after they are joined. The job tests run inside
 * a job system fixture and use counters that the jobs change to show that a wait took place.
 */
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/Tests/FakeVertexDeclarationCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

TEST(GfxDeviceThreads, FourThreadsAskingForTheSameNewKeysGetOneDeclarationEach)
{
    DeadlockWatchdog watchdog;
    FakeVertexDeclarationCache cache;
    constexpr int kThreads = 4;
    constexpr int kKeys = 32;
    // Half the keys are merged before the threads start, half are new.
    for (int key = 0; key < kKeys / 2; ++key)
        cache.GetVertexDeclaration(ChannelsWithDimension(key % 8, static_cast<uint8_t>(1 + key / 8)));
    // Moves the first 16 keys out of the pending state, so that the threads meet both merged and
    // new keys.
    cache.MergePending();
    const int mergedCreated = cache.created.load();

    // Sized in full before the threads start: each thread writes its own row and no vector is
    // resized meanwhile.
    std::vector<std::vector<VertexDeclaration*>> seen(kThreads, std::vector<VertexDeclaration*>(kKeys));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                ++ready;
                // Holds the threads until the last one has arrived, so that their first lookups
                // overlap.
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                for (int round = 0; round < 3; ++round)
                    for (int i = 0; i < kKeys; ++i)
                    {
                        // Thread 1 starts at key 7 and thread 3 at key 21. Key 19, for example,
                        // means channel 3 with dimension 3.
                        const int key = (i + t * 7) % kKeys; // each thread in its own order
                        seen[t][key] = cache.GetVertexDeclaration(
                            ChannelsWithDimension(key % 8, static_cast<uint8_t>(1 + key / 8)));
                    }
            });
    for (std::thread& thread : threads)
        thread.join();

    // A race that created a declaration twice would push this count above 32, even if the spare
    // one were never returned.
    EXPECT_EQ(cache.created.load(), kKeys);
    EXPECT_EQ(cache.created.load() - mergedCreated, kKeys / 2);
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    // The pointers must also differ from key to key.
    EXPECT_EQ(std::set<VertexDeclaration*>(seen[0].begin(), seen[0].end()).size(), static_cast<size_t>(kKeys));
    cache.Clear();
    EXPECT_EQ(cache.destroyed, kKeys);
}

TEST(GfxDeviceThreads, IdsAreUniqueAcrossThreads)
{
    DeadlockWatchdog watchdog;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    // The first four lists hold texture ids, the last four compute buffer ids.
    std::vector<std::vector<uint32_t>> ids(kThreads * 2);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&ids, t]
            {
                // Each thread has its own device, so uniqueness has to come from counters the
                // devices share.
                FakeThreadableDevice device;
                for (int i = 0; i < kPerThread; ++i)
                {
                    ids[t].push_back(device.CreateTextureID());
                    ids[kThreads + t].push_back(device.CreateComputeBufferID());
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    for (const int offset : {0, kThreads})
    {
        std::set<uint32_t> all;
        for (int t = 0; t < kThreads; ++t)
            all.insert(ids[offset + t].begin(), ids[offset + t].end());
        // The set drops duplicates, so it reaches 2000 entries only if no id was given out twice.
        EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
        // A lower bound, because other tests in the same process may have taken ids already.
        EXPECT_GE(*all.begin(), offset == 0 ? 11u : 1u);
    }
}

TEST(GfxDeviceThreads, OnlyTheOwnerThreadOwnsTheRealDevice)
{
    DeadlockWatchdog watchdog;
    auto ownerOnOtherThread = []
    {
        bool owner = false;
        // Joining before the return makes the plain bool readable here.
        std::thread([&owner] { owner = IsRealGfxDeviceThreadOwner(); }).join();
        return owner;
    };
    EXPECT_TRUE(ownerOnOtherThread()); // no real device: every thread may call
    GfxDevice* real = KavelNew<FakeThreadableDevice>(kMemGfxDevice, kGfxRendererMetal);
    // The thread that sets the device becomes its owner.
    SetRealGfxDevice(real);
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    EXPECT_FALSE(ownerOnOtherThread());

    // Ownership moves to a thread that takes it.
    std::thread([] { SetRealGfxDeviceThreadOwner(); }).join();
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
    // Takes ownership back, so that the device is destroyed by its owner.
    SetRealGfxDeviceThreadOwner();
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    DestroyRealGfxDevice();
    EXPECT_TRUE(ownerOnOtherThread());
}

using GfxDeviceJobTest = EngineJobSystemTest;

TEST_F(GfxDeviceJobTest, ExecuteAsyncWaitsForItsDependencyEvenWithNoCommands)
{
    // Static because the job is a plain function pointer and its lambda cannot capture; reset on
    // the next line for repeated runs.
    static std::atomic<bool> ran{false};
    ran = false;
    JobFence fence = ScheduleMainThreadJob([](void*) { ran = true; }, nullptr, JobFence());
    FakeThreadableDevice device;
    // The command count is zero, yet the fence must still be completed before the call returns.
    device.ExecuteAsync(0, nullptr, nullptr, nullptr, fence);
    EXPECT_TRUE(ran.load());
}

TEST_F(GfxDeviceJobTest, PendingJobFencesAreWaitedForAndForgotten)
{
    static std::atomic<int> ran{0};
    ran = 0;
    FakeThreadableDevice device;
    for (int i = 0; i < 3; ++i)
        device.AddPendingJobFence(ScheduleMainThreadJob([](void*) { ++ran; }, nullptr, JobFence()));
    device.AddPendingJobFence(JobFence()); // an empty fence is not kept
    EXPECT_EQ(device.GetPendingJobFenceCount(), 3u);
    device.WaitForPendingJobFences();
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(device.GetPendingJobFenceCount(), 0u);
}
