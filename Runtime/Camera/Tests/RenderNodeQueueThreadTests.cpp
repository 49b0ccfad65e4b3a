/*
 * Runs the queue build on real job threads and checks how the renderers are divided and that the
 * merged queue is complete. The hook for mesh renderers wraps the shared test filler and notes,
 * per job context, how many renderers it walked. The number of contexts noted is the number of
 * jobs that filled meshes. The expected figures follow the worker count of the machine, and one
 * case pins the thread to a single core to get none.
 */
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include <sched.h>

namespace
{
// How many renderers each job context walked.
std::mutex g_ContextMutex;
// Keyed by context address, which a later build may reuse, so the map is cleared before each build
// that is measured.
std::map<const RenderNodeJobContext*, uint32_t> g_Walked;

void CountingJobFiller(RenderNodeJobContext& context)
{
    const uint32_t before = context.position;
    FillTestNodesOnJobs(context);
    std::lock_guard<std::mutex> lock(g_ContextMutex);
    // Added up because the filler stops where the renderer type changes and can be called again
    // for the same context. The lock is taken after the filling, so the jobs still fill side by
    // side.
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

    // Builds count ready mesh renderers; answers how many jobs walked them.
    size_t JobsFor(int32_t count)
    {
        std::vector<std::unique_ptr<TestRenderer>> owned;
        std::vector<TestRenderer*> renderers;
        for (int32_t i = 0; i < count; ++i)
        {
            owned.push_back(std::make_unique<TestRenderer>(kRendererMesh, i, std::vector<InstanceID>{10}));
            renderers.push_back(owned.back().get());
        }
        const TestVisibleSet set(renderers);
        g_Walked.clear();
        RenderNodeQueue queue(kMemTempJobAlloc);
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(FinishRenderNodeJobs(ScheduleRenderNodeJobs(queue, set.arrays, set.lists, nullptr, 0)));
        EXPECT_EQ(queue.GetNodeCount(), static_cast<uint32_t>(count));
        uint32_t walked = 0;
        for (const auto& [context, n] : g_Walked)
            walked += n;
        EXPECT_EQ(walked, static_cast<uint32_t>(count));
        return g_Walked.size();
    }

    RuntimeForTest runtime;
    DeadlockWatchdog watchdog;
    FakeMaterials materials;
};

TEST_F(RenderNodeQueueThreadTest, JobsTakeAtLeast128RenderersEachAndAreAtMost16)
{
    materials.Add(10);
    const int32_t workers = GetJobWorkerCount();
    for (const int32_t count : {1, 128, 129, 300, 1000, 2048, 2049, 5000})
    {
        // Rounded up: 128 renderers give 1, 129 give 2 and 2049 give 17, which the limit of 16
        // cuts. With 3 workers the first term is 8, so 5000 renderers make 8 jobs although the
        // minimum size would allow 40.
        const size_t byMinimum = static_cast<size_t>((count + 127) / 128);
        const size_t expected =
            workers == 0 ? 1 : std::min({2 * static_cast<size_t>(workers) + 2, byMinimum, size_t(16)});
        EXPECT_EQ(JobsFor(count), expected) << count << " renderers, " << workers << " workers";
    }

    // Pinned to one core the job system has no workers: one job for all.
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    // Takes the first core this thread may already use; core 0 need not be among them, and the
    // kernel rejects a mask without a usable core.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &original))
        {
            CPU_SET(cpu, &pinned);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof(pinned), &pinned), 0);
    // The worker count is settled when the job system is created, so it has to be restarted under
    // the new mask.
    DestroyJobSystem();
    CreateJobSystem();
    EXPECT_EQ(GetJobWorkerCount(), 0);
    EXPECT_EQ(JobsFor(5000), 1u);
    // The mask is restored before the restart because new threads inherit it. TearDown also needs
    // a running job system to destroy.
    DestroyJobSystem();
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
    CreateJobSystem();
}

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
        // Lives in its own scope so that its destructor returns the references before the checks
        // that follow.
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
        // Exactly kCount nodes with each layer seen once means no renderer was lost, doubled or
        // left as a gap when the ranges were merged.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kCount);
        // Jobs of at least 128 renderers, at most 16 of them.
        EXPECT_GT(g_Walked.size(), GetJobWorkerCount() > 0 ? 1u : 0u);
        EXPECT_LE(g_Walked.size(), 16u);
        // The bound is 102: 128 renderers in a row hold at most 26 of the trail type, which the
        // counting filler does not walk.
        for (const auto& [context, walked] : g_Walked)
            EXPECT_GE(walked, 128u * 4 / 5); // a fifth of every range is left to the default filler
        EXPECT_EQ(materials.Outstanding(), 2 * kCount);
        // The 5000 even renderers hold the sheet. A job that defers one of them first gives back
        // the reference it took, or the main thread's fill would count it twice.
        EXPECT_EQ(sheet->GetRefCount(), 1 + kCount / 2);
    }
    EXPECT_EQ(materials.Outstanding(), 0);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->ReleaseWithLabel(kMemShader);
}
} // namespace
