#include "Runtime/Camera/Tests/DepthReplacementPassTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"

#include <algorithm>

namespace
{
// Records sort on every worker and the slices run after the sort fence:
// what is drawn does not depend on graphics jobs.
class DepthReplacementPassThreadTest : public DepthReplacementPassTest
{
protected:
    void SetUp() override
    {
        DepthReplacementPassTest::SetUp();
        CreateJobSystem();
    }
    void TearDown() override
    {
        GetSharedPassContext()->m_JobifiedRendering = false;
        DestroyJobSystem();
        DepthReplacementPassTest::TearDown();
    }
    std::vector<std::string> Sorted(std::vector<std::string> lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    DeadlockWatchdog watchdog;
};

TEST_F(DepthReplacementPassThreadTest, TenThousandRecordsOnAllWorkers)
{
    SharedMaterialData* opaque = Material(opaqueCaster);
    SharedMaterialData* transparent = Material(transparentCaster);
    constexpr int32_t kNodes = 5000; // two slots each
    for (int32_t i = 0; i < kNodes; ++i)
    {
        RenderNode& node = scene->queue.GetNode(AddNode(std::vector<SharedMaterialData*>{opaque, transparent}, 2000));
        node.worldAABB.m_Center = Vector3f(0, 0, -static_cast<float>((i * 7919) % 1000));
        node.meshSortID = static_cast<uint32_t>(i % 97);
    }
    const std::vector<std::string> depthOnce = Sorted(DepthAll());
    const std::vector<std::string> replacementOnce = Sorted(ReplacementAll(replacement, "RenderType"));
    ASSERT_EQ(static_cast<size_t>(2 * kNodes), depthOnce.size());
    ASSERT_EQ(static_cast<size_t>(3 * kNodes), replacementOnce.size());

    GetSharedPassContext()->m_JobifiedRendering = true;
    for (int round = 0; round < 3; ++round)
    {
        slicing.slices.clear();
        EXPECT_EQ(depthOnce, Sorted(DepthAll())) << round;
        EXPECT_EQ(replacementOnce, Sorted(ReplacementAll(replacement, "RenderType"))) << round;
        ASSERT_EQ(2u, slicing.slices.size());
        const int32_t slices = GetDepthOrReplacementSliceCount(2 * kNodes, true, GetJobWorkerCount());
        EXPECT_EQ(static_cast<long>(slices), std::count(slicing.slices[0].begin(), slicing.slices[0].end(), '+'));
    }
}
} // namespace
