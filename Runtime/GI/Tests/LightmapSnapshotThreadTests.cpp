/*
 * Checks that a shared lightmap record can be read without a lock while its manager moves on to
 * new ones, kept alive by its reference count. The mutex covers taking a reference in the readers
 * and each whole round of changes on the main thread, while reading and releasing run unlocked and
 * so overlap those changes. Readers count mismatches in an atomic, which the main thread checks
 * after joining them.
 */
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Four readers acquire the snapshot, read every pair and release it in a loop
// while the main thread rebuilds the texture ids, sets realtime textures and
// merges and removes scenes; each reader's record never changes under it,
// and at the end exactly the manager's record is alive.
TEST(LightmapSnapshotThreadTest, ReadersSeeUnchangingRecordsWhileTheManagerRebuilds)
{
    RuntimeForTest runtime;
    RegisterClassCallbacks(LightmapSettings::kClassID, &LightmapSettings::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    {
        // The inner block ends the watchdog and destroys the objects before CleanupAllClasses
        // runs.
        DeadlockWatchdog watchdog;
        auto* settings = static_cast<LightmapSettings*>(Object::Produce(LightmapSettings::kClassID));
        std::vector<Texture2D*> textures;
        for (int i = 0; i < 4; ++i)
            textures.push_back(static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID)));
        settings->m_Lightmaps.push_back({PPtr<Texture2D>(textures[0]), PPtr<Texture2D>(textures[1])});
        settings->RebuildLightmapTextureIDs();

        std::atomic<bool> stop{false};
        std::atomic<int> torn{0};
        std::mutex acquireMutex;
        auto reader = [&]
        {
            while (!stop.load())
            {
                const SharedLightmapSettingsData* data;
                {
                    // Acquiring is a main-thread step in the render loops; the
                    // lock stands in for that hand-over here.
                    std::lock_guard<std::mutex> lock(acquireMutex);
                    // The reference taken here keeps the record alive for the unlocked reads
                    // below.
                    data = settings->AcquireSharedData();
                }
                const uint32_t count = data->lightmapCount;
                uint64_t sum = 0;
                for (int pass = 0; pass < 3; ++pass)
                {
                    uint64_t s = 0;
                    for (uint32_t i = 0; i < data->lightmapCount; ++i)
                        s += data->lightmaps[i].color + data->lightmaps[i].directional;
                    for (uint32_t i = 0; i < data->dynamicLightmapCount; ++i)
                        s += data->dynamicLightmaps[i].normal;
                    // Pass 0 has nothing to compare with and sets the baseline; passes 1 and 2
                    // must give the same sum.
                    if (pass > 0 && s != sum)
                        ++torn;
                    sum = s;
                }
                if (data->lightmapCount != count)
                    ++torn;
                // Releasing outside the lock lets a reader drop its reference while the manager is
                // in the middle of a round.
                data->ReleaseWithLabel(kMemDefault);
            }
        };
        std::vector<std::thread> readers;
        for (int i = 0; i < 4; ++i)
            readers.emplace_back(reader);
        for (int round = 0; round < 300; ++round)
        {
            // Held for the whole round, so no reader acquires between the append and the removal.
            std::lock_guard<std::mutex> lock(acquireMutex);
            // Sizes and ids vary by round: round 0 passes one triple and one scene entry, round 5
            // two triples and three entries.
            const DynamicLightmapTextures triples[2] = {{1, 2, static_cast<TextureID>(round)}, {4, 5, 6}};
            settings->SetRealtimeLightmapTextures(triples, 1 + round % 2);
            dynamic_array<LightmapData> scene(1 + round % 3,
                                              LightmapData{PPtr<Texture2D>(textures[2]), PPtr<Texture2D>(textures[3])},
                                              kMemDefault);
            settings->AppendLightmaps(round + 10, scene);
            settings->RebuildLightmapTextureIDs();
            settings->RemoveSceneLightmaps(round + 10);
        }
        stop = true;
        // The count of 1 below holds only once every reader has released its last reference.
        for (std::thread& t : readers)
            t.join();
        EXPECT_EQ(torn.load(), 0);
        EXPECT_EQ(settings->GetSharedData().GetRefCount(), 1);
        // Each round removed the scene it appended, which leaves the pair pushed at the start.
        EXPECT_EQ(settings->m_Lightmaps.size(), 1u);
        for (Texture2D* texture : textures)
            DestroySingleObject(texture);
        DestroySingleObject(settings);
    }
    Object::CleanupAllClasses();
}
