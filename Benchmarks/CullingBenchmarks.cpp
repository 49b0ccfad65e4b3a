// Renderer culling and render-node building beside single-threaded loops:
// - CullScene over 10,000 and 100,000 scene nodes (random boxes on random
//   layers, six planes), against a loop testing the same boxes against the
//   same planes and layer mask and appending the indices;
// - ScheduleSceneCulling over five lists of 20,000 random nodes with six
//   planes and spherical layer distances, against one thread calling the
//   same test functions over the same lists;
// - BuildRenderNodes of 10,000 visible renderers with a job filler, against
//   a loop running the same fill for every renderer on the calling thread.
// The worker count is printed as the "workers" counter.
#include "Benchmarks/JobSystemBenchmarkMain.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/GI/SceneCulling.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace
{
// A renderer with fixed bounds, a layer and no real material, so that a scene of thousands of them
// can be made without any mesh or material object.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer(int32_t layer, const Vector3f& position) : BaseRenderer(kRendererMesh), m_Layer(layer)
    {
        m_RendererData.worldAABB = AABB(position, Vector3f(1, 1, 1));
        m_RendererData.localAABB = m_RendererData.worldAABB;
        // Both flags are cleared because the bounds above are already final; UpdateWorldBounds is
        // empty, so nothing here could recompute them.
        m_RendererData.transformDirty = false;
        m_RendererData.boundsDirty = false;
    }
    int32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 2; }
    // Both slots answer with id 0 whatever the index, so the material fill walks two slots and
    // finds no material id in either.
    InstanceID GetMaterial(int32_t) const override { return 0; }
    void UpdateWorldBounds() override {}

private:
    int32_t m_Layer;
};

// Everything but the job filler's deferral; the loop reference runs the same.
void FillBenchNode(BaseRenderer& renderer, RenderNode& node, PerThreadPageAllocator& scratch)
{
    FillRenderNodeTransformData(renderer, node, 0.0f);
    FillRenderNodeProbeData(renderer, GetRenderNodeProbeSource(), node);
    FillRenderNodeMaterialsThreaded(renderer, scratch, node);
    ClearRenderNodeDrawData(node);
}

// Fills one node per renderer in the range position to end. The body runs before the test, so the
// filler needs at least one renderer in its range. No renderer is skipped or put off, so
// writeIndex and position advance in step.
void BenchJobFiller(RenderNodeJobContext& context)
{
    do
    {
        FillBenchNode(*context.GetRenderer(), context.nodes[context.writeIndex++], context.scratch);
        ++context.position;
    } while (context.position < context.end);
}

struct BenchScene
{
    explicit BenchScene(int32_t count)
    {
        // The seed is fixed, so within one build two scenes of the same count hold the same boxes
        // on the same layers. BM_CullScene and BM_CullBruteForce rely on this to be comparable.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f);
        for (int32_t i = 0; i < count; ++i)
        {
            renderers.push_back(std::make_unique<BenchRenderer>(
                static_cast<int32_t>(random() % 32), Vector3f(position(random), position(random), position(random))));
            // The scene is given the heap object, not the vector's element, so the reference stays
            // valid when the vector grows.
            scene.AddRenderer(*renderers.back());
        }
        // A point is inside where normal · p + distance is not negative, so {1, 0, 0, 60} keeps x
        // >= -60 and the six together keep a cube from -60 to 60. Centres lie between -100 and
        // 100, so about 0.6 x 0.6 x 0.6 = 21.6% of them fall inside.
        const Plane planes[6] = {{1, 0, 0, 60},  {-1, 0, 0, 60}, {0, 1, 0, 60},
                                 {0, -1, 0, 60}, {0, 0, 1, 60},  {0, 0, -1, 60}};
        // The mask has bit 31 clear, so nodes on layer 31 are dropped by layer, about one in 32,
        // wherever their boxes lie.
        parameters.Init(false, {}, 0x7FFFFFFFu, planes, 6);
        // Taken after the last AddRenderer, so that the arrays cover all the nodes.
        scene.GetSceneNodeArrays(parameters.renderers);
    }

    RendererScene scene;
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    SceneCullingParameters parameters;
};

Camera& BenchCamera()
{
    alignas(16) static char storage[64];
    return *reinterpret_cast<Camera*>(storage);
}

void BM_CullScene(benchmark::State& state)
{
    BenchScene bench(static_cast<int32_t>(state.range(0)));
    Matrix4x4f worldToCamera;
    worldToCamera.SetIdentity();
    size_t visible = 0;
    for (auto _ : state)
    {
        // Made anew in each iteration, so a cull starts from empty results, and making and
        // destroying them counts towards the measured time.
        CullResults results;
        CullScene(bench.parameters, BenchCamera(), worldToCamera, results);
        visible = results.visible.lists[kVisibleDynamic].count;
        // The const form only marks the value as read, so the compiler still knows visible is
        // unchanged when it is tested after the loop.
        benchmark::DoNotOptimize(std::as_const(visible));
    }
    // Guards against a meaningless timing: with these planes roughly a fifth of the nodes should
    // survive, so none or all means that the cull did not filter. The last iteration's count is
    // the one tested.
    if (visible == 0 || visible >= size_t(state.range(0)))
        state.SkipWithError("the cull kept every node or none");
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Wall time is used because the cull's work may run on worker threads, whose share the calling
// thread's CPU time would not show.
BENCHMARK(BM_CullScene)->Arg(10000)->Arg(100000)->UseRealTime();

void BM_CullBruteForce(benchmark::State& state)
{
    BenchScene bench(static_cast<int32_t>(state.range(0)));
    const SceneNodeArray& array = bench.parameters.renderers[kVisibleDynamic];
    for (auto _ : state)
    {
        // Starts empty in each iteration, so the cost of growing the list is measured, as the
        // results' memory is in BM_CullScene.
        std::vector<uint32_t, sys::Allocator<uint32_t>> visible;
        // The cheap layer test comes first and spares the plane test. For layer 31, 0x7FFFFFFF >>
        // 31 is 0 and the node is dropped; for layer 30 the shifted mask ends in 1 and the box is
        // tested.
        for (uint32_t i = 0; i < array.count; ++i)
            if ((bench.parameters.cullingMask >> array.nodes[i].layer & 1) &&
                IntersectAABBPlaneBounds(array.bounds[i], bench.parameters.cullingPlanes, 6))
                visible.push_back(i);
        benchmark::DoNotOptimize(visible.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CullBruteForce)->Arg(10000)->Arg(100000)->UseRealTime();
// bench-target: BM_CullScene/10000 >= 0.5x BM_CullBruteForce/10000
// bench-target: BM_CullScene/100000 >= 2x BM_CullBruteForce/100000

constexpr uint32_t kNodesPerList = 20000;

// Five lists of random nodes on random layers; each list's output memory
// comes from the C heap, as the one-thread reference's does.
struct BenchFiveLists
{
    BenchFiveLists()
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> position(-100.0f, 100.0f);
        BaseRenderer* const renderer = reinterpret_cast<BaseRenderer*>(uintptr_t{0x40});
        const Plane planes[6] = {{1, 0, 0, 60},  {-1, 0, 0, 60}, {0, 1, 0, 60},
                                 {0, -1, 0, 60}, {0, 0, 1, 60},  {0, 0, -1, 60}};
        parameters.Init(false, {}, 0x7FFFFFFFu, planes, 6);
        parameters.layerCull = kLayerCullSpherical;
        // Even layers get 0 and odd ones 80, so the distance test meets both values. A sphere of
        // radius 80 about the origin cuts into the planes' cube near its corners, 60 x sqrt(3) =
        // 103.9 away, but not at its face centres, 60 away.
        for (int32_t layer = 0; layer < 32; ++layer)
            parameters.layerCullDistances[layer] = layer % 2 == 0 ? 0.0f : 80.0f;
        for (int32_t list = 0; list < kVisibleListCount; ++list)
        {
            for (uint32_t i = 0; i < kNodesPerList; ++i)
            {
                // Nodes and bounds are appended in step, so index i means the same object in both
                // arrays.
                nodes[list].push_back({renderer, static_cast<int32_t>(random() % 32), -1, 0, 0, 0, 0, 0, 0});
                bounds[list].emplace_back(Vector3f(position(random), position(random), position(random)),
                                          Vector3f(1, 1, 1));
            }
            // Sized for the case that all nodes survive, since the culling writes through a bare
            // pointer and cannot grow the vector.
            indices[list].resize(kNodesPerList);
            // The pointers are taken only after the last append; a later one could move the memory
            // and leave them dangling.
            parameters.renderers[list] = {bounds[list].data(), nodes[list].data(), kNodesPerList};
        }
    }
    SceneCullingParameters parameters;
    std::vector<SceneNode, sys::Allocator<SceneNode>> nodes[kVisibleListCount];
    std::vector<AABB, sys::Allocator<AABB>> bounds[kVisibleListCount];
    std::vector<uint32_t, sys::Allocator<uint32_t>> indices[kVisibleListCount];
};

void BM_ScheduleSceneCulling(benchmark::State& state)
{
    BenchFiveLists bench;
    SceneCullingVisibleSets visible;
    for (int32_t list = 0; list < kVisibleListCount; ++list)
        visible.lists[list] = {bench.indices[list].data(), 0, kNodesPerList};
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleSceneCulling(fence, bench.parameters, visible, JobFence());
        // The counts are written by the jobs, so they may be read only after this wait.
        SyncFence(fence);
        benchmark::DoNotOptimize(visible.lists[kVisibleListCount - 1].count);
    }
    for (const IndexList& list : visible.lists)
        if (list.count == 0 || list.count == kNodesPerList)
            state.SkipWithError("a list kept every node or none");
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * kVisibleListCount * kNodesPerList);
}
BENCHMARK(BM_ScheduleSceneCulling)->UseRealTime();

void BM_SceneCullingOneThread(benchmark::State& state)
{
    BenchFiveLists bench;
    const SceneCullingParameters& p = bench.parameters;
    for (auto _ : state)
    {
        for (int32_t list = 0; list < kVisibleListCount; ++list)
        {
            IndexList out = {bench.indices[list].data(), 0, kNodesPerList};
            // This call must come first: it writes the surviving indices and returns how many
            // there are. The next two calls take that list and narrow it, so fewer nodes reach
            // each later test.
            out.count = CullNodesByVisibility(0, kNodesPerList, p.renderers[list].nodes, p, out.indices);
            CullNodesAgainstPlanes(out, p.renderers[list].bounds, p.optimizedPlanes, p.optimizedPlaneCount);
            CullNodesByLayerDistance(out, p.renderers[list].nodes, p.renderers[list].bounds, p);
            benchmark::DoNotOptimize(out.count);
        }
    }
    state.SetItemsProcessed(state.iterations() * kVisibleListCount * kNodesPerList);
}
BENCHMARK(BM_SceneCullingOneThread)->UseRealTime();
// bench-target: BM_ScheduleSceneCulling >= 2x BM_SceneCullingOneThread

constexpr int32_t kVisibleRenderers = 10000;

struct BenchVisibleSet
{
    BenchVisibleSet() : bench(kVisibleRenderers)
    {
        // Only the dynamic list is filled; the other arrays and lists stay zeroed and add no
        // nodes.
        arrays[kVisibleDynamic] = bench.parameters.renderers[kVisibleDynamic];
        // The list names all renderers in order, 0 to 9,999, so no culling is needed and node
        // building is measured alone.
        for (uint32_t i = 0; i < static_cast<uint32_t>(kVisibleRenderers); ++i)
            indices.push_back(i);
        lists[kVisibleDynamic] = {indices.data(), kVisibleRenderers, kVisibleRenderers};
    }
    BenchScene bench;
    std::vector<uint32_t, sys::Allocator<uint32_t>> indices;
    SceneNodeArray arrays[kVisibleListCount] = {};
    IndexList lists[kVisibleListCount] = {};
};

void BM_BuildRenderNodes(benchmark::State& state)
{
    BenchVisibleSet set;
    // The hooks must be in place before the first scheduling, and they are cleared after the loop
    // so that they do not outlast this row.
    RegisterRenderNodeHooks(kRendererMesh, &DefaultRenderNodeMainThreadFiller, &BenchJobFiller, nullptr, nullptr);
    RenderNodeQueue queue(kMemTempJobAlloc);
    size_t built = 0;
    for (auto _ : state)
    {
        FinishRenderNodeJobs(ScheduleRenderNodeJobs(queue, set.arrays, set.lists, nullptr, 0));
        built = queue.GetNodeCount();
        benchmark::DoNotOptimize(std::as_const(built));
        // Gives back the pages the fillers took, after the count has been read. Without it each
        // iteration would add to the memory of the one before.
        queue.GetPageAllocator().ReleaseAll();
    }
    ClearRenderNodeHooks();
    if (built != size_t(kVisibleRenderers))
        state.SkipWithError("the jobs built another number of nodes than there are renderers");
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * kVisibleRenderers);
}
BENCHMARK(BM_BuildRenderNodes)->UseRealTime();

void BM_FillRenderNodesLoop(benchmark::State& state)
{
    BenchVisibleSet set;
    RenderNodeQueue queue(kMemTempJobAlloc);
    for (auto _ : state)
    {
        queue.GetPageAllocator().ReleaseAll();
        // The loop below writes nodes by index, so the array needs its full size first.
        queue.GetNodeArray().resize_uninitialized(kVisibleRenderers);
        // Made after ReleaseAll, so it cannot still hold a page of the previous iteration.
        PerThreadPageAllocator scratch(queue.GetPageAllocator());
        for (int32_t i = 0; i < kVisibleRenderers; ++i)
            FillBenchNode(*set.bench.renderers[static_cast<size_t>(i)], queue.GetNode(static_cast<uint32_t>(i)),
                          scratch);
        queue.SetNodeCounts(kVisibleRenderers, 0);
        benchmark::DoNotOptimize(queue.GetNodeCount());
    }
    state.SetItemsProcessed(state.iterations() * kVisibleRenderers);
}
BENCHMARK(BM_FillRenderNodesLoop)->UseRealTime();
// bench-target: BM_BuildRenderNodes >= 1.5x BM_FillRenderNodesLoop
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithJobSystem(argc, argv);
}
