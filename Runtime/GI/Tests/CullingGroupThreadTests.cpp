/*
 * Fills four culling groups with pseudo-random spheres, culls them through one registry call for
 * camera 7, and checks the resulting states against a simple serial computation. A callback adds
 * up the reported changes in a file-wide counter, which is compared at the end with the number of
 * nonzero states expected in that camera's three groups. The job system has to exist before the
 * cull and is destroyed only after the inner scope has released the groups and the registry.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/GI/CullingGroup.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
int g_CullingGroupThreadEvents = 0;
void CountCullingGroupThreadEvents(ScriptingGCHandle, const CullingGroupStateChange*, int32_t count)
{
    g_CullingGroupThreadEvents += count;
}
} // namespace

// Three groups of 10,000 spheres updated by the job workers, while a fourth
// group of another camera gets its bands, end in the states of a plain walk
// over the same spheres, and every change of this camera's groups is
// reported once.
TEST(CullingGroupThreadTest, WorkersReachTheStatesOfAPlainWalk)
{
    CreateJobSystem();
    {
        DeadlockWatchdog watchdog;
        SetCullingGroupEventFunc(&CountCullingGroupThreadEvents);
        const Plane planes[6] = {{1, 0, 0, 10}, {-1, 0, 0, 10}, {0, 1, 0, 10},
                                 {0, -1, 0, 10}, {0, 0, 1, 10}, {0, 0, -1, 10}};
        CullingParameters parameters;
        parameters.Init(false, {}, ~0u, planes, 6);

        std::mt19937 random(3);
        std::uniform_real_distribution<float> position(-30.0f, 30.0f);
        std::vector<std::vector<Vector4f>> spheres(4);
        CullingGroup groups[4];
        CullingGroupRegistry registry;
        const float borders[3] = {5.0f, 10.0f, 20.0f};
        for (int g = 0; g < 4; ++g)
        {
            for (int i = 0; i < 10000; ++i)
                spheres[g].emplace_back(position(random), position(random), position(random), 1.0f);
            groups[g].targetCamera = g == 3 ? 8 : 7;
            groups[g].SetBoundingSpheres(spheres[g].data(), static_cast<uint32_t>(spheres[g].size()));
            groups[g].SetBoundingDistances(borders, g == 0 ? 0 : 3);
            groups[g].keepBeyondLastBand = g >= 2 ? 1 : 0;
            registry.Add(groups[g]);
        }
        g_CullingGroupThreadEvents = 0;
        registry.CullAndNotify(parameters, 7, nullptr);

        int changed = 0;
        for (int g = 0; g < 4; ++g)
            for (size_t i = 0; i < spheres[g].size(); ++i)
            {
                const Vector4f& s = spheres[g][i];
                bool visible = true;
                for (const Plane& plane : planes)
                    visible = visible && plane.GetDistanceToPoint(Vector3f(s.x, s.y, s.z)) >= -s.w;
                // Comparing |c|^2 - r^2 with the squared border needs no square root. With centre
                // distance 10 and radius 1, t = 99 exceeds 25 but not 100, so the band is 1.
                const float t = s.x * s.x + s.y * s.y + s.z * s.z - s.w * s.w;
                int band = 0;
                for (int b = 0; b < (g == 0 ? 0 : 3); ++b)
                    band += t > borders[b] * borders[b] ? 1 : 0;
                // Group 1 does not keep spheres beyond its last band, so band 3 hides them; group
                // 3 belongs to camera 8 and gets bands but no visible bit.
                if ((g == 1 && band >= 3) || g == 3)
                    visible = false;
                const int expected = (visible ? 128 : 0) | band;
                ASSERT_EQ(groups[g].states[i], expected) << "group " << g << " sphere " << i;
                // States start at 0, so a sphere counts as changed exactly when its expected state
                // is nonzero.
                changed += expected != 0 && g != 3 ? 1 : 0;
            }
        EXPECT_EQ(g_CullingGroupThreadEvents, changed);
        SetCullingGroupEventFunc(nullptr);
    }
    DestroyJobSystem();
}
