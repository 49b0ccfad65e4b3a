#include "Runtime/Camera/Tests/ForwardLoopTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// With job workers the records sort on them, and a loop run as jobs splits
// its records into several draw jobs whose callback-node cursors a job
// assigns: the draws come out as from one job.
class ForwardShaderRenderLoopThreadTest : public ForwardShaderRenderLoopTest
{
protected:
    void SetUp() override
    {
        ForwardShaderRenderLoopTest::SetUp();
        CreateJobSystem();
        // The real job, counted.
        SetForwardDrawJobFunction(
            [](GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop)
            {
                g_ForwardJobLog->push_back("job");
                ForwardDrawJob(scratch, loop);
            });
    }
    void TearDown() override
    {
        DestroyJobSystem();
        ForwardShaderRenderLoopTest::TearDown();
    }
    DeadlockWatchdog watchdog;
};

TEST_F(ForwardShaderRenderLoopThreadTest, JobSplitDrawsAsOneJob)
{
    SharedMaterialData* material = MakeMaterial(always)->AcquireSharedMaterialData();
    RenderNodeMaterial slot = {material, -1};
    // Objects over 25 queues in reverse order, callback nodes between them.
    constexpr int kObjects = 600;
    for (int i = 0; i < kObjects; ++i)
        AddDrawnObject(static_cast<int16_t>(2000 + 20 * ((kObjects - 1 - i) % 25)), slot);
    for (int32_t queue = 1990; queue <= 2510; queue += 40)
        AddDrawnExtraNode(queue);

    const std::vector<std::string> oneJob = Draws(true);
    EXPECT_EQ(static_cast<size_t>(kObjects + 13), oneJob.size());
    EXPECT_EQ("job", jobLog.front());
    GetSharedPassContext()->m_JobifiedRendering = true;
    const uint32_t perJob = GetForwardRecordsPerJob(kObjects, std::max(1, GetJobWorkerCount()));
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(oneJob, Draws(true)) << round;
        EXPECT_EQ(static_cast<long>((kObjects + perJob - 1) / perJob),
                  std::count(jobLog.begin(), jobLog.end(), std::string("job")));
    }
    GetSharedPassContext()->m_JobifiedRendering = false;

    ClearNodes();
    material->ReleaseWithLabel(kMemMaterial);
}
} // namespace
