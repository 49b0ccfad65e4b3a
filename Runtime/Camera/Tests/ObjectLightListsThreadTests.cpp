/*
 * Runs the light-list jobs over large random scenes and checks that splitting the work does not
 * change the result. One scene per seed is built twice, first with the job system running and then
 * with it shut down, and the two lists are compared after equal entries are put in a fixed order.
 * A smaller test checks how nodes are split into ranges.
 */
#include "Runtime/Camera/Tests/ObjectLightListTestSupport.h"
#include "Runtime/Core/Tests/JobTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

namespace
{
class ObjectLightListJobsTest : public EngineJobSystemTest
{
};

// Lights are added group by group, as AddLight requires. Ranges fall between 5.8 and 13, and
// layers and masked-out bits are both drawn from 0 to 3, so masks can reject pairs.
void FillRandomLightListScene(ObjectLightListScene& scene, uint32_t seed, int nodes, int lightsPerGroup)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-40.0f, 40.0f);
    std::uniform_real_distribution<float> size(0.2f, 2.0f);
    std::uniform_int_distribution<int> small(0, 3);
    for (int i = 0; i < nodes; ++i)
    {
        RenderNode& node = scene.AddNode(Vector3f(place(random), place(random), place(random)), size(random));
        node.layer = small(random);
        if (small(random) == 0)
            node.lightmapIndex = 1;
    }
    for (int group = 0; group < 5; ++group)
        for (int i = 0; i < lightsPerGroup; ++i)
        {
            ActiveLight& light = scene.AddLight(group, Vector3f(place(random), place(random), place(random)),
                                                5.0f + 4.0f * size(random), size(random));
            light.bakeState = small(random) % 3;
            light.renderMode = small(random) % 3;
            light.castsShadows = small(random) == 1;
            light.cullingMask = small(random) == 0 ? ~(1u << small(random)) : 0xFFFFFFFFu;
        }
}

// Each node's entries in one order (the sort is not stable among equals).
std::vector<std::tuple<uint32_t, float, uint32_t, bool>> CanonicalLightLists(const ObjectLightLists& lists)
{
    std::vector<std::tuple<uint32_t, float, uint32_t, bool>> out;
    for (uint32_t node = 0; node < lists.GetNodeCount(); ++node)
    {
        const size_t first = out.size();
        for (int32_t i = 0; i < lists.GetLightCount(node); ++i)
        {
            const ObjectLightEntry& e = lists.GetLights(node)[i];
            // Negating the importance makes the ascending sort put the most important first, with
            // the light index deciding ties.
            out.emplace_back(node, -e.importance, e.lightIndex, lists.HasFilterMark(node));
            if (i > 0)
                EXPECT_GE(lists.GetLights(node)[i - 1].importance, e.importance) << node;
        }
        std::sort(out.begin() + first, out.end());
    }
    return out;
}
} // namespace

// With 10 lights, 500 pairs come to 50 nodes a range. 1000 nodes would then make 20 ranges, but no
// more than 16 are expected, so ranges grow past 50. They must also follow on from each other
// without a gap.
TEST_F(ObjectLightListJobsTest, RangesHoldAboutFiveHundredPairs)
{
    JobRange ranges[kMaxJobRanges];
    const int32_t count = SplitObjectLightListRanges(1000, 10, ranges);
    ASSERT_GE(count, 1);
    EXPECT_LE(count, 16);
    uint64_t covered = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(ranges[i].start, covered);
        EXPECT_GE(ranges[i].count, 50u);
        covered += ranges[i].count;
    }
    EXPECT_EQ(covered, 1000u);
}

TEST_F(ObjectLightListJobsTest, JobsMatchASingleThreadedRun)
{
    for (uint32_t seed : {1u, 7u, 42u})
    {
        ObjectLightListScene scene;
        // 5,000 nodes x 64 lights (the last group one short of 13).
        FillRandomLightListScene(scene, seed, 5000, 13);
        // Drops the 65th record; the group count must follow, since 4 * 13 + 12 = 64.
        scene.lights.lights.resize_uninitialized(64);
        scene.lights.numOffScreenPointLights = 12;
        ObjectLightLists threaded;
        scene.Build(threaded);
        // Build has already waited for its jobs, so the system can go. It is created again before
        // the ASSERT below, which returns on failure and would otherwise leave the system down.
        DestroyJobSystem();
        ObjectLightLists single;
        scene.Build(single);
        CreateJobSystem();
        ASSERT_EQ(threaded.offsets.size(), 5001u);
        EXPECT_EQ(threaded.offsets.size(), single.offsets.size());
        EXPECT_GT(threaded.entries.size(), 5000u) << seed;
        EXPECT_TRUE(CanonicalLightLists(threaded) == CanonicalLightLists(single)) << seed;
    }
}
