/*
 * Schedules probe-blending jobs over a copied ReflectionProbesData and compares each result, byte
 * for byte, with a direct ComputeBlendInfo call on the same copy. The copy, the bounds and the
 * output array are handed to the jobs by reference or pointer, so they stay in scope until
 * CompleteBlendInfoJobs has returned. Only then are the results read.
 */
#include "Runtime/Camera/ReflectionProbesData.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

// The workers blend 10,000 nodes from a copy of the probe data while the main
// thread keeps rebuilding the manager's own data, and end with what one
// thread computes from the same copy.
TEST(ReflectionProbesThreadTest, WorkersBlendFromTheCopyWhileTheManagerRebuilds)
{
    RuntimeForTest runtime;
    // The inner block ends before DestroyJobSystem, so the manager and the probes are gone by
    // then.
    CreateJobSystem();
    {
        DeadlockWatchdog watchdog;
        // The probes outlive the manager that lists them.
        std::vector<std::unique_ptr<ReflectionProbe>> probes;
        ReflectionProbes manager;
        for (int32_t i = 0; i < 32; ++i)
        {
            auto probe = std::make_unique<ReflectionProbe>();
            // The probes form an 8 by 4 grid with a spacing of 10, x from -40 to 30 and z from -20
            // to 10. Boxes of 14 overlap their neighbours.
            probe->localToWorldNoScale.Get(0, 3) = static_cast<float>(i % 8) * 10.0f - 40.0f;
            probe->localToWorldNoScale.Get(2, 3) = static_cast<float>(i / 8) * 10.0f - 20.0f;
            probe->m_BoxSize = Vector3f(14, 14, 14);
            probe->m_Importance = i % 3;
            probe->m_BoxProjection = i % 2 == 0;
            manager.AddProbe(*probe);
            probes.push_back(std::move(probe));
        }
        manager.RebuildProbeData();
        const ReflectionProbesData copy = manager.GetData();

        std::mt19937 random(3);
        std::uniform_real_distribution<float> position(-45.0f, 45.0f);
        std::vector<AABB> bounds(10000);
        for (AABB& b : bounds)
            b = AABB(Vector3f(position(random), 0.0f, position(random) * 0.5f), Vector3f(1, 1, 1));
        std::vector<ReflectionProbeBlendInfo> out(bounds.size());
        JobFence fence;
        ReflectionProbeBlendJobData* jobs =
            ScheduleBlendInfoJobs(copy, bounds.data(), bounds.size(), 2, out.data(), fence);
        // From i = 3 on, the new importance differs from the earlier i % 3, so these rebuilds work
        // on changed input.
        for (int32_t i = 0; i < 20; ++i)
        {
            probes[static_cast<size_t>(i)]->m_Importance = i;
            manager.RebuildProbeData();
        }
        CompleteBlendInfoJobs(jobs, fence);

        int32_t blended = 0;
        for (size_t i = 0; i < bounds.size(); ++i)
        {
            ReflectionProbeBlendInfo expected;
            copy.ComputeBlendInfo(bounds[i], -1, -1, 2, expected);
            EXPECT_EQ(std::memcmp(&expected, &out[i], sizeof expected), 0) << i;
            blended += out[i].blend > 0.0f ? 1 : 0;
        }
        // Without this, results that were all unblended would pass too.
        EXPECT_GT(blended, 0);
    }
    DestroyJobSystem();
}
