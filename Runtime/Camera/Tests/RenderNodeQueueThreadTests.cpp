#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

namespace
{
// How many renderers each job context walked.
std::mutex g_ContextMutex;
std::map<const RenderNodeJobContext*, uint32_t> g_Walked;

void CountingJobFiller(RenderNodeJobContext& context)
{
    const uint32_t before = context.position;
    FillTestNodesOnJobs(context);
    std::lock_guard<std::mutex> lock(g_ContextMutex);
    g_Walked[&context] += context.position - before;
}

class RenderNodeQueueThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateJobSystem();
        ClearRenderNodeHooks();
        RegisterRenderNodeHooks(kRendererMesh, &DefaultRenderNodeMainThreadFiller, &CountingJobFiller, nullptr,
                                nullptr);
        g_Walked.clear();
    }
    void TearDown() override
    {
        ClearRenderNodeHooks();
        DestroyJobSystem();
    }

    RuntimeForTest runtime;
    DeadlockWatchdog watchdog;
    FakeMaterials materials;
};

TEST_F(RenderNodeQueueThreadTest, ManyRenderersFillADenseQueueOnAllWorkers)
{
    materials.Add(10);
    materials.Add(11, 2000, true, /*ready*/ false);
    ShaderPropertySheet* sheet = KavelNew<ShaderPropertySheet>(kMemShader, kMemShader);
    constexpr int32_t kCount = 10000;
    std::vector<std::unique_ptr<TestRenderer>> owned;
    std::vector<TestRenderer*> renderers;
    for (int32_t i = 0; i < kCount; ++i)
    {
        // Every third renderer defers (its material is not ready); every
        // fifth is of a type the jobs leave to the main thread.
        const uint32_t type = i % 5 == 4 ? kRendererTrail : kRendererMesh;
        owned.push_back(std::make_unique<TestRenderer>(type, i, std::vector<InstanceID>{i % 3 == 0 ? 11 : 10, 0}));
        owned.back()->GetRendererData().customProperties = i % 2 == 0 ? sheet : nullptr;
        renderers.push_back(owned.back().get());
    }
    const TestVisibleSet set(renderers);
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        RenderNodeBuild* build = ScheduleRenderNodeJobs(queue, set.arrays, set.lists, nullptr, 0);
        ASSERT_NE(build, nullptr);
        EXPECT_TRUE(FinishRenderNodeJobs(build));
        ASSERT_EQ(queue.GetNodeCount(), static_cast<uint32_t>(kCount));
        std::vector<int> seen(kCount, 0);
        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            ASSERT_GE(node.layer, 0);
            ASSERT_LT(node.layer, kCount);
            ++seen[static_cast<size_t>(node.layer)];
            EXPECT_EQ(node.renderer, renderers[static_cast<size_t>(node.layer)]);
            EXPECT_EQ(node.materialCount, 2);
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kCount);
        // Jobs of at least 128 renderers, at most 16 of them.
        EXPECT_GT(g_Walked.size(), GetJobWorkerCount() > 0 ? 1u : 0u);
        EXPECT_LE(g_Walked.size(), 16u);
        for (const auto& [context, walked] : g_Walked)
            EXPECT_GE(walked, 128u * 4 / 5); // a fifth of every range is left to the default filler
        EXPECT_EQ(materials.Outstanding(), 2 * kCount);
        EXPECT_EQ(sheet->GetRefCount(), 1 + kCount / 2);
    }
    EXPECT_EQ(materials.Outstanding(), 0);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->ReleaseWithLabel(kMemShader);
}
} // namespace
