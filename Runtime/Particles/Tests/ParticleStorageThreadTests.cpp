/*
 * Lets four threads and their creator add and drop references to one ParticleStorage, and checks
 * that exactly one Release reports the end and that a thread deleting the storage sees what the
 * others wrote.
 */
#include "Runtime/Particles/ParticleStorage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
TEST(ParticleStorageThreads, ExactlyOneReleaseDeletesTheStorage)
{
    for (int round = 0; round < 4; ++round)
    {
        ParticleStorage* storage = new ParticleStorage;
        storage->Resize(16);
        std::atomic<int> deletions{0};
        constexpr int kThreads = 4;
        // Each thread holds a reference of its own while it churns; the first
        // reference is dropped as they start.
        for (int i = 0; i < kThreads; ++i)
            storage->AddRef();
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
        {
            threads.emplace_back(
                [storage, &deletions, i]
                {
                    for (int k = 0; k < 100000; ++k)
                    {
                        storage->AddRef();
                        // Cannot be the last release, as the thread still holds its own reference;
                        // a true here would push the total above 1.
                        if (storage->Release())
                            deletions.fetch_add(1);
                    }
                    // Written before the last release, read by the deleting thread.
                    storage->positionX[static_cast<size_t>(i)] = static_cast<float>(i);
                    if (storage->Release())
                    {
                        float sum = 0;
                        for (int t = 0; t < kThreads; ++t)
                            sum += storage->positionX[static_cast<size_t>(t)];
                        // The four threads wrote 0 + 1 + 2 + 3.
                        EXPECT_EQ(sum, 6.0f);
                        delete storage;
                        deletions.fetch_add(1);
                    }
                });
        }
        if (storage->Release())
            deletions.fetch_add(1);
        // Joined before the total is read, and before the counter that the threads hold by
        // reference goes away.
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(deletions.load(), 1);
    }
}
} // namespace
