/*
 * Compares job-scheduled culling with a plain pass on the calling thread over the same random
 * data. For each seed it fills every visible list, schedules one cull, waits on the fence, then
 * runs the range and list functions directly and expects the same indices. The job system must
 * exist before anything is scheduled, and the inner block ends the watchdog's lifetime before the
 * system is destroyed.
 */
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/GI/SceneCulling.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// Five lists of 20,000 random nodes culled by all workers end in the lists a
// single thread gets from the same tests, in the same order.
TEST(SceneCullingThreadTest, FiveListsOnAllWorkersMatchOneThread)
{
    CreateJobSystem();
    {
        DeadlockWatchdog watchdog;
        constexpr uint32_t kNodes = 20000;
        BaseRenderer* const renderer = reinterpret_cast<BaseRenderer*>(uintptr_t{0x40});
        for (uint32_t seed = 1; seed <= 3; ++seed)
        {
            SCOPED_TRACE(seed);
            std::mt19937 random(seed);
            std::uniform_real_distribution<float> position(-60.0f, 60.0f);
            std::vector<std::vector<SceneNode>> nodes(kVisibleListCount);
            std::vector<std::vector<AABB>> bounds(kVisibleListCount);
            // Sized for the worst case of every node being kept.
            std::vector<std::vector<uint32_t>> indices(kVisibleListCount, std::vector<uint32_t>(kNodes));
            SceneCullingParameters p;
            const Plane planes[6] = {{1, 0, 0, 30}, {-1, 0, 0, 30}, {0, 1, 0, 30},
                                     {0, -1, 0, 30}, {0, 0, 1, 30}, {0, 0, -1, 30}};
            // Setting bit 0 keeps layer 0 visible whatever the seed draws, so the mask cannot be
            // empty.
            p.Init(false, {}, static_cast<uint32_t>(random()) | 1u, planes, 6);
            p.layerCull = kLayerCullSpherical;
            // Layers 0, 3, 6 and so on have no limit. For the others 40 matters inside the planes
            // too, since a corner of that box is about 52 from its centre.
            for (int layer = 0; layer < 32; ++layer)
                p.layerCullDistances[layer] = layer % 3 == 0 ? 0.0f : 40.0f;
            SceneCullingVisibleSets visible;
            for (int list = 0; list < kVisibleListCount; ++list)
            {
                for (uint32_t i = 0; i < kNodes; ++i)
                {
                    nodes[list].push_back({renderer, static_cast<int32_t>(random() % 32), -1, 0, 0, 0, 0, 0, 0});
                    // The compiler may draw the three coordinates in any order; the comparison
                    // still holds because both sides read the same stored bounds.
                    bounds[list].emplace_back(Vector3f(position(random), position(random), position(random)),
                                              Vector3f(1, 1, 1));
                }
                // Pointers are taken after the fill, because growing a vector may move its
                // storage.
                p.renderers[list] = {bounds[list].data(), nodes[list].data(), kNodes};
                visible.lists[list] = {indices[list].data(), 0, kNodes};
            }
            JobFence fence;
            ScheduleSceneCulling(fence, p, visible, JobFence());
            SyncFence(fence);

            for (int list = 0; list < kVisibleListCount; ++list)
            {
                std::vector<uint32_t> expected(kNodes);
                const uint32_t kept = CullNodesByVisibilityAndDistance(0, kNodes, nodes[list].data(),
                                                                       bounds[list].data(), p, expected.data());
                // Wraps the storage of expected, so the vector is trimmed only after the planes
                // have compacted it.
                IndexList alone = {expected.data(), kept, kNodes};
                CullNodesAgainstPlanes(alone, bounds[list].data(), p.optimizedPlanes, p.optimizedPlaneCount);
                expected.resize(alone.count);
                const IndexList& got = visible.lists[list];
                ASSERT_EQ(std::vector<uint32_t>(got.indices, got.indices + got.count), expected) << "list " << list;
            }
        }
    }
    DestroyJobSystem();
}
