/*
 * Fills a queue with render nodes for a camera's visible renderers, partly in parallel.
 * ScheduleRenderNodeJobs sizes the node array and splits the visible lists into ranges; each job
 * writes into the slots of its own range, and a combine step closes the gaps. FinishRenderNodeJobs
 * waits for that, fills on the main thread what the jobs deferred, appends extra nodes and frees
 * the build. Per-type hooks choose the fillers, and both halves read the same global table, so it
 * must not change between them. Cleanup releases what the nodes hold before their array goes.
 */
#include "Runtime/Camera/RenderNodeQueue.h"

#include "Runtime/Camera/CameraJobs.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/LODGroupManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <new>

namespace
{
// A null filler selects the default one, and a null data function is skipped. That is the state
// before registration and after clearing.
struct RenderNodeHooks
{
    RenderNodeFillerFunc mainThreadFiller;
    RenderNodeFillerFunc jobFiller;
    CreateRenderNodeTypeDataFunc createTypeData;
    DestroyRenderNodeTypeDataFunc destroyTypeData;
};
RenderNodeHooks g_RenderNodeHooks[kRenderNodeHookTypeCount] = {};
RenderNodeExtraSource* g_RenderNodeExtraSource = nullptr;

constexpr uint64_t kMinRenderersPerJob = 128;
// Nodes ahead whose property sheets the cleanup asks the cache for.
constexpr uint32_t kReleasePrefetchDistance = 8;

// Asked once when the array is sized and again when the nodes are added. The answers may differ,
// which is why the finish also checks the array size.
int32_t GetExtraNodeSourceCount()
{
    return g_RenderNodeExtraSource != nullptr ? g_RenderNodeExtraSource->GetExtraNodeSourceCount() : 0;
}

// A type registers its own job filler only together with a main-thread one.
RenderNodeFillerFunc JobFillerFor(uint32_t type)
{
    // The mask keeps every type inside the table. Types that differ only in bits above it share an
    // entry, while registration refuses types past the end.
    const RenderNodeHooks& hooks = g_RenderNodeHooks[type & (kRenderNodeHookTypeCount - 1)];
    return hooks.mainThreadFiller != nullptr && hooks.jobFiller != nullptr ? hooks.jobFiller
                                                                           : DefaultRenderNodeJobFiller;
}

RenderNodeFillerFunc MainThreadFillerFor(uint32_t type)
{
    const RenderNodeHooks& hooks = g_RenderNodeHooks[type & (kRenderNodeHookTypeCount - 1)];
    return hooks.mainThreadFiller != nullptr ? hooks.mainThreadFiller : DefaultRenderNodeMainThreadFiller;
}

// Valid only while position is below end; the filler loops test that first.
uint32_t RendererTypeAt(const RenderNodeJobContext& context)
{
    return context.GetRenderer()->GetRendererType();
}
} // namespace

// lodData is the culling camera's per-manager LOD selections; without them
// nothing fades.
float ComputeLODFade(const void* lodData, const SceneNode& sceneNode)
{
    if (lodData == nullptr)
        return 0.0f;
    return GetRendererLODFade(*static_cast<const dynamic_array<CameraLODResult>*>(lodData), sceneNode);
}

// The state of one build between scheduling and finish. The ranges count through all visible lists
// laid end to end, so one range can span several lists. The contexts are jobCount objects in raw
// memory, constructed and destroyed by hand.
struct RenderNodeBuild
{
    RenderNodeBuildInfo info;
    uint32_t startJobNodeCount;
    SceneNodeArray sceneNodes[kVisibleListCount];
    IndexList lists[kVisibleListCount];
    int32_t jobCount;
    RenderNodeJobContext* contexts;
    JobFence fence;
    JobRange ranges[kMaxJobRanges];
};

namespace
{
// Leaves position and end alone. Both count within one list, so the caller sets them anew after
// each switch.
void SetContextList(RenderNodeJobContext& context, int32_t list)
{
    const RenderNodeBuild& build = *context.build;
    context.listIndex = list;
    context.indices = build.lists[list].indices;
    context.sceneNodes = build.sceneNodes[list];
}

// Runs the fillers over [position, end) of the context's current list.
void RunFillers(RenderNodeJobContext& context, RenderNodeFillerFunc (*fillerFor)(uint32_t))
{
    // One filler call may handle a whole run of renderers, so the type is looked up again only
    // where the last call stopped.
    while (context.position < context.end)
    {
        const uint32_t before = context.position;
        fillerFor(RendererTypeAt(context))(context);
        // A filler must handle at least the renderer it was called for.
        if (context.position == before)
            ++context.position;
    }
}

// Maps a range over the joined lists back to positions in each list. With lists of 100 and 200
// entries, a range starting at 50 with count 150 covers positions 50 to 99 of the first list and 0
// to 99 of the second. The write index carries on across lists, so the job's nodes stay
// contiguous.
void RenderNodeRangeJob(void* userData, unsigned jobIndex)
{
    RenderNodeBuild& build = *static_cast<RenderNodeBuild*>(userData);
    RenderNodeJobContext& context = build.contexts[jobIndex];
    const uint64_t first = build.ranges[jobIndex].start;
    const uint64_t last = first + build.ranges[jobIndex].count;
    uint64_t listStart = 0;
    for (int32_t list = 0; list < kVisibleListCount && listStart < last; ++list)
    {
        const uint64_t listEnd = listStart + build.lists[list].count;
        const uint64_t from = std::max(first, listStart);
        const uint64_t to = std::min(last, listEnd);
        if (from < to)
        {
            SetContextList(context, list);
            context.position = static_cast<uint32_t>(from - listStart);
            context.end = static_cast<uint32_t>(to - listStart);
            RunFillers(context, JobFillerFor);
        }
        listStart = listEnd;
    }
}

void CombineRenderNodeJobs(void* userData)
{
    RenderNodeBuild& build = *static_cast<RenderNodeBuild*>(userData);
    uint32_t filled[kMaxJobRanges];
    // Each write index began at its range's start, so the difference is the number of nodes
    // written: start 128 and index 200 mean 72.
    for (int32_t i = 0; i < build.jobCount; ++i)
        filled[i] = build.contexts[i].writeIndex - static_cast<uint32_t>(build.ranges[i].start);
    const uint32_t total =
        CompactRenderNodeRanges(build.info.queue->GetNodeArray().data(), build.ranges, filled, build.jobCount);
    // Deferred renderers are not counted yet; the finish takes this total as its first free slot.
    build.info.queue->SetNodeCounts(total, 0);
}

void DestroyRenderNodeBuild(RenderNodeBuild* build)
{
    // A destroy hook is called even when its type created nothing, and then receives null.
    for (int32_t type = 0; type < kRenderNodeHookTypeCount; ++type)
        if (g_RenderNodeHooks[type].destroyTypeData != nullptr)
            g_RenderNodeHooks[type].destroyTypeData(build->info.typeData[type]);
    // The contexts were placed in raw memory, so freeing it alone would not run their destructors.
    for (int32_t i = 0; i < build->jobCount; ++i)
        build->contexts[i].~RenderNodeJobContext();
    FreeWithLabel(build->contexts, kMemTempJobAlloc);
    KavelDelete(build, kMemTempJobAlloc);
}
} // namespace

// Closes the gap behind each range with nodes taken from the end of the last range that has some.
// Starts 0, 4, 8 with 2, 4, 1 filled give a total of 7: slot 2 takes node 8, slot 3 takes node 7,
// and slots 0 to 6 are then in use. Few nodes move, but their order is not kept, and the filled
// counts are changed on the way.
uint32_t CompactRenderNodeRanges(RenderNode* nodes, const JobRange* ranges, uint32_t* filled, int32_t rangeCount)
{
    uint32_t total = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
        total += filled[i];
    int32_t source = rangeCount - 1;
    for (int32_t i = 0; i + 1 < rangeCount; ++i)
    {
        uint32_t slot = static_cast<uint32_t>(ranges[i].start) + filled[i];
        const uint32_t gapEnd = static_cast<uint32_t>(ranges[i + 1].start);
        while (slot < gapEnd)
        {
            while (source > i && filled[source] == 0)
                --source;
            // No later range has nodes left, so everything up to slot is already contiguous.
            if (source <= i)
                return total;
            --filled[source];
            // A plain copy hands the node's references over. The old slot is either refilled later
            // or lies past the returned total, so they are not released twice.
            nodes[slot++] = nodes[ranges[source].start + filled[source]];
            ++filled[i];
        }
    }
    return total;
}

RenderNodeQueue::RenderNodeQueue(MemLabelId label) : m_Nodes(label), m_PageAllocator("RenderNodeQueue", label) {}

RenderNodeQueue::~RenderNodeQueue()
{
    Cleanup();
}

void RenderNodeQueue::Cleanup()
{
    const uint32_t count = GetNodeCount();
    // Nodes mostly hold the same few records: their references go back
    // together at the end rather than node by node.
    RenderNodeReleases releases;
    // ReleaseRenderNode finds the collector through the queue. It is a local object, so the
    // pointer is cleared again before the function ends.
    m_CleanupReleases = &releases;
    for (uint32_t i = 0; i < count; ++i)
    {
        // A node's property sheet is often a renderer's own, far from the
        // node: it is asked for ahead, the node itself further ahead, so the
        // atomic releases do not wait on one miss after another.
        if (i + 2 * kReleasePrefetchDistance < count)
            __builtin_prefetch(&m_Nodes[i + 2 * kReleasePrefetchDistance].customProperties);
        if (i + kReleasePrefetchDistance < count)
            if (const ShaderPropertySheet* sheet = m_Nodes[i + kReleasePrefetchDistance].customProperties)
                PrefetchBytes(sheet, sizeof(ShaderPropertySheet), true);
        ReleaseRenderNode(*this, i);
    }
    m_CleanupReleases = nullptr;
    // The destructor would commit too; doing it here returns the shared records before the node
    // array is replaced.
    releases.Commit();
    m_Nodes = dynamic_array<RenderNode>(m_Nodes.get_memory_label());
    m_JobNodeCount = 0;
    m_ExtraNodeCount = 0;
}

void RegisterRenderNodeHooks(uint32_t type, RenderNodeFillerFunc mainThreadFiller, RenderNodeFillerFunc jobFiller,
                             CreateRenderNodeTypeDataFunc createTypeData, DestroyRenderNodeTypeDataFunc destroyTypeData)
{
    if (type >= kRenderNodeHookTypeCount)
        return;
    // Replaces all four functions together, so a null argument also removes what was registered
    // before.
    g_RenderNodeHooks[type] = {mainThreadFiller, jobFiller, createTypeData, destroyTypeData};
}

void ClearRenderNodeHooks()
{
    for (RenderNodeHooks& hooks : g_RenderNodeHooks)
        hooks = {};
}

void SetRenderNodeExtraSource(RenderNodeExtraSource* source)
{
    g_RenderNodeExtraSource = source;
}

const RenderNodeBuildInfo& GetRenderNodeBuildInfo(const RenderNodeJobContext& context)
{
    return context.build->info;
}

void DeferRenderNodeToMainThread(RenderNodeJobContext& context)
{
    // The list is stored too, because a position counts within one list only. Moving on to the
    // next renderer is left to the filler.
    context.deferred.push_back({context.listIndex, context.position});
}

void DefaultRenderNodeJobFiller(RenderNodeJobContext& context)
{
    const uint32_t type = RendererTypeAt(context);
    // A filler is called with a renderer at position, so the first pass needs no test. In the
    // condition the bound comes before the type, which reads at that position.
    do
    {
        DeferRenderNodeToMainThread(context);
        ++context.position;
    } while (context.position < context.end && RendererTypeAt(context) == type);
}

void DefaultRenderNodeMainThreadFiller(RenderNodeJobContext& context)
{
    const RenderNodeBuildInfo& info = context.build->info;
    const uint32_t type = RendererTypeAt(context);
    do
    {
        const SceneNode& sceneNode = context.GetSceneNode();
        BaseRenderer* renderer = sceneNode.renderer;
        // When only shadow casters are wanted, a renderer with casting mode 0 gets no node and
        // uses up no slot.
        const bool skip =
            (info.options & kRenderNodeShadowCastersOnly) != 0 && GetShadowCastingMode(renderer->GetFlags()) == 0;
        if (!skip)
        {
            const RenderNodeFillItem item = {renderer, ComputeLODFade(info.lodData, sceneNode), context.writeIndex,
                                             &context.scratch};
            const int32_t result = renderer->FillRenderNode(*info.queue, item);
            // The result is the last slot taken, so 7 moves the next write to 8. On -1 the index
            // stays and the next renderer reuses the slot.
            if (result != -1)
                context.writeIndex = static_cast<uint32_t>(result) + 1;
        }
        ++context.position;
    } while (context.position < context.end && RendererTypeAt(context) == type);
}

RenderNodeBuild* ScheduleRenderNodeJobs(RenderNodeQueue& queue, const SceneNodeArray* sceneNodeArrays,
                                        const IndexList* visibleLists, const void* lodData, uint32_t options)
{
    uint64_t total = 0;
    for (int32_t list = 0; list < kVisibleListCount; ++list)
        total += visibleLists[list].count;
    // With nothing visible there is no build. FinishRenderNodeJobs accepts the null and returns
    // false, leaving the queue as it was.
    if (total == 0)
        return nullptr;

    RenderNodeBuild* build = KavelNew<RenderNodeBuild>(kMemTempJobAlloc);
    build->info.queue = &queue;
    build->info.lodData = lodData;
    build->info.options = options;
    // Created before any job is scheduled, so fillers on every thread can reach it through the
    // build info.
    for (int32_t type = 0; type < kRenderNodeHookTypeCount; ++type)
        build->info.typeData[type] =
            g_RenderNodeHooks[type].createTypeData != nullptr ? g_RenderNodeHooks[type].createTypeData() : nullptr;
    for (int32_t list = 0; list < kVisibleListCount; ++list)
    {
        build->sceneNodes[list] = sceneNodeArrays[list];
        build->lists[list] = visibleLists[list];
    }

    // The array needs its full size before the jobs start, since each context keeps a raw pointer
    // into it. 300 renderers and 2 extra sources give 302 slots.
    uint64_t size = total;
    if (options & kRenderNodeAddExtraNodes)
        size += static_cast<uint64_t>(GetExtraNodeSourceCount());
    dynamic_array<RenderNode>& nodes = queue.GetNodeArray();
    if (size > nodes.capacity())
        nodes.reserve(size);
    // The contents are undefined, so a filler has to write every field that is read later,
    // including those the release looks at.
    nodes.resize_uninitialized(size);

    // Splits total rather than size, so the slots for extra nodes lie behind all job ranges.
    build->jobCount = SplitIntoJobRanges(build->ranges, total, kMinRenderersPerJob);
    build->contexts = static_cast<RenderNodeJobContext*>(
        MallocWithLabel(sizeof(RenderNodeJobContext) * build->jobCount, alignof(RenderNodeJobContext), kMemTempJobAlloc,
                        kAllocateOptionNone, "", __LINE__));
    // Each context starts at the first slot of its own range and has its own scratch, so jobs do
    // not write over each other. This holds as long as a filler writes at most one node per
    // renderer.
    for (int32_t i = 0; i < build->jobCount; ++i)
        new (&build->contexts[i]) RenderNodeJobContext{nodes.data(),
                                                       static_cast<uint32_t>(build->ranges[i].start),
                                                       0,
                                                       0,
                                                       0,
                                                       PerThreadPageAllocator(queue.GetPageAllocator()),
                                                       nullptr,
                                                       {},
                                                       dynamic_array<RenderNodeDeferredItem>(kMemTempJobAlloc),
                                                       build};
    // Taken before scheduling, because the combine step overwrites the count.
    build->startJobNodeCount = queue.GetJobNodeCount();
    ScheduleCameraJobForEach(build->fence, RenderNodeRangeJob, build, build->jobCount, CombineRenderNodeJobs,
                             JobFence());
    return build;
}

bool FinishRenderNodeJobs(RenderNodeBuild* build)
{
    if (build == nullptr)
        return false;
    // The jobs and the combine step write the contexts and the queue's counts, so neither may be
    // read before this wait ends.
    SyncFence(build->fence);
    RenderNodeQueue& queue = *build->info.queue;
    // Deferred nodes go right behind the combined ones. They fit as long as each renderer was
    // either filled by its job or deferred, not both.
    uint32_t write = queue.GetJobNodeCount();
    for (int32_t i = 0; i < build->jobCount; ++i)
    {
        RenderNodeJobContext& context = build->contexts[i];
        // Each item runs as a span of one renderer, so a filler cannot carry on into neighbours
        // that a job has already handled.
        for (const RenderNodeDeferredItem& item : context.deferred)
        {
            SetContextList(context, item.listIndex);
            context.position = item.position;
            context.end = item.position + 1;
            context.writeIndex = write;
            RunFillers(context, MainThreadFillerFor);
            // Carried over by hand, because the next context's own index still points into its job
            // range.
            write = context.writeIndex;
        }
    }
    uint32_t extra = 0;
    const int32_t sources = (build->info.options & kRenderNodeAddExtraNodes) ? GetExtraNodeSourceCount() : 0;
    // Only the slots sized for the sources at scheduling can take a node.
    const size_t slots = queue.GetNodeArray().size();
    // The result is added as a number of nodes, so a source that returns 0 leaves its slot to the
    // next one.
    for (int32_t source = 0; source < sources && write + extra < slots; ++source)
        extra += static_cast<uint32_t>(
            g_RenderNodeExtraSource->AddExtraNode(source, queue, write + extra, build->contexts[0].scratch));
    queue.SetNodeCounts(write, extra);
    // Cuts off the slots left over by renderers and sources that produced no node.
    queue.GetNodeArray().resize_uninitialized(write + extra);

    // Compares counts, not contents: 10 nodes before and 10 after give false. It has to be read
    // before the build is destroyed.
    const bool changed = write + extra != build->startJobNodeCount;
    DestroyRenderNodeBuild(build);
    return changed;
}

// Runs both halves back to back, so the calling thread waits for the jobs it has just scheduled.
bool BuildRenderNodes(const CullResults& results, uint32_t options, RenderNodeQueue& queue)
{
    return FinishRenderNodeJobs(ScheduleRenderNodeJobs(queue, results.sceneCullParameters.renderers,
                                                       results.visible.lists, results.lodData, options));
}
