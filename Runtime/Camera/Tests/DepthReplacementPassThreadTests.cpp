#include "Runtime/Camera/Tests/DepthReplacementPassTestSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobTestSupport.h"

#include <atomic>

namespace
{
// Draws counted and summed (node x 3 + sub-mesh), the same whatever their order.
std::atomic<uint64_t> g_DrawCount{0};
std::atomic<uint64_t> g_DrawSum{0};

void CountDraw(const RenderNodeQueue&, uint32_t node, const void*, int32_t subMesh)
{
    g_DrawCount.fetch_add(1, std::memory_order_relaxed);
    g_DrawSum.fetch_add(uint64_t(node) * 3 + uint64_t(subMesh), std::memory_order_relaxed);
}
void CountBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, const void* channels)
{
    for (uint32_t i = 0; i < request.count; ++i)
        CountDraw(queue, request.instances[i].nodeIndex, channels, int32_t(request.instances[i].subsetIndex));
}

// A device that keeps no log, counting the slices it is handed.
class SliceCountingDevice : public FakeThreadableDevice
{
public:
    void ExecuteAsync(int32_t count, GfxDeviceAsyncCommandFunc function, GfxDeviceAsyncCommand::ArgScratch** scratches,
                      const GfxDeviceAsyncCommand::Arg* argument, const JobFence& dependency) override
    {
        lastSliceCount = count;
        FakeThreadableDevice::ExecuteAsync(count, function, scratches, argument, dependency);
    }
    int32_t lastSliceCount = 0;
};

// Records sort on every worker and the slices run after the sort fence:
// what is drawn does not depend on graphics jobs.
class DepthReplacementPassThreadTest : public DepthReplacementPassTest
{
protected:
    void SetUp() override
    {
        DepthReplacementPassTest::SetUp();
        SetGfxDevice(&counting);
        CreateJobSystem();
    }
    void TearDown() override
    {
        GetSharedPassContext()->m_JobifiedRendering = false;
        DestroyJobSystem();
        SetGfxDevice(&slicing);
        DepthReplacementPassTest::TearDown();
    }
    std::pair<uint64_t, uint64_t> Counted(void (*run)(DepthReplacementPassThreadTest&))
    {
        g_DrawCount = 0;
        g_DrawSum = 0;
        run(*this);
        return {g_DrawCount.load(), g_DrawSum.load()};
    }
    static void Depth(DepthReplacementPassThreadTest& t)
    {
        RenderDepthPassAll(*t.scene, t.scene->queue, *t.camera, {}, 0, *GetSharedPassContext());
    }
    static void Replacement(DepthReplacementPassThreadTest& t)
    {
        RenderReplacementPassAll(*t.scene, t.scene->queue, *t.camera, t.replacement, "RenderType",
                                 *GetSharedPassContext());
    }
    SliceCountingDevice counting;
    DeadlockWatchdog watchdog;
};

TEST_F(DepthReplacementPassThreadTest, TenThousandRecordsOnAllWorkers)
{
    // Every node shares one pair of slots: both opaque casters.
    RenderNodeMaterial slots[2] = {{Material(opaqueCaster), 2000}, {Material(opaqueCaster), 2000}};
    int32_t subMeshes[2] = {0, 1};
    constexpr int32_t kNodes = 5000;
    dynamic_array<RenderNode>& nodes = scene->queue.GetNodeArray();
    for (int32_t i = 0; i < kNodes; ++i)
    {
        RenderNode node{};
        node.worldAABB = AABB(Vector3f(0, 0, -static_cast<float>((i * 7919) % 1000)), Vector3f(1, 1, 1));
        node.meshSortID = static_cast<uint32_t>(i % 97);
        node.materialCount = 2;
        node.materials = slots;
        node.subMeshIndices = subMeshes;
        node.drawCallback = &CountDraw;
        node.batchDrawCallback = &CountBatch;
        nodes.push_back(node);
    }
    scene->queue.SetNodeCounts(kNodes, 0);
    // Each node's two slots once: sub-meshes 0 and 1.
    const uint64_t nodeSum = uint64_t(kNodes) * (kNodes - 1) / 2;
    const std::pair<uint64_t, uint64_t> expected = {2 * kNodes, 2 * 3 * nodeSum + kNodes};

    GetSharedPassContext()->m_JobifiedRendering = true;
    const int32_t slices = GetDepthOrReplacementSliceCount(2 * kNodes, true, GetJobWorkerCount());
    // One pass of each kind: the sort jobs of the second start on workers
    // the first one's jobs have just used.
    EXPECT_EQ(expected, Counted(&Depth));
    EXPECT_EQ(slices, counting.lastSliceCount);
    EXPECT_EQ(expected, Counted(&Replacement));
    EXPECT_EQ(slices, counting.lastSliceCount);
}
} // namespace
