#pragma once

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

struct RenderNodeBuild;

// The render nodes of one camera render (or one shadow-caster pass).
class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelId label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Releases what every node holds and empties the queue.
    void Cleanup();

    uint32_t GetNodeCount() const { return m_JobNodeCount + m_ExtraNodeCount; }
    RenderNode& GetNode(uint32_t index) { return m_Nodes[index]; }
    const RenderNode& GetNode(uint32_t index) const { return m_Nodes[index]; }
    PageAllocator& GetPageAllocator() { return m_PageAllocator; }

    // While Cleanup runs, the releases that node cleanups may collect
    // instead of giving each reference back at once; null otherwise.
    RenderNodeReleases* GetCleanupReleases() const { return m_CleanupReleases; }

    // For the build: the node array and the two counts.
    dynamic_array<RenderNode>& GetNodeArray() { return m_Nodes; }
    uint32_t GetJobNodeCount() const { return m_JobNodeCount; }
    void SetNodeCounts(uint32_t jobNodes, uint32_t extraNodes)
    {
        m_JobNodeCount = jobNodes;
        m_ExtraNodeCount = extraNodes;
    }

private:
    dynamic_array<RenderNode> m_Nodes;
    PageAllocator m_PageAllocator;
    uint32_t m_JobNodeCount = 0;
    uint32_t m_ExtraNodeCount = 0;
    RenderNodeReleases* m_CleanupReleases = nullptr;
};

enum RenderNodeBuildOptions : uint32_t
{
    kRenderNodeAddExtraNodes = 1,
    kRenderNodeTypeHookOption = 2, // read by the renderer types' hooks
    kRenderNodeShadowCastersOnly = 4,
};

// A filler handles the run of renderers of its type from position to end:
// it fills the node at writeIndex and advances it, defers the renderer, or
// skips it, and leaves position at the first renderer it did not handle.
struct RenderNodeJobContext;
using RenderNodeFillerFunc = void (*)(RenderNodeJobContext& context);
using CreateRenderNodeTypeDataFunc = void* (*)();
using DestroyRenderNodeTypeDataFunc = void (*)(void* typeData);

struct RenderNodeDeferredItem
{
    int32_t listIndex;
    uint32_t position;
};

// Each job writes its own context for every renderer: one cache line apart.
struct alignas(64) RenderNodeJobContext
{
    RenderNode* nodes;
    uint32_t writeIndex;
    int32_t listIndex;
    uint32_t position;
    uint32_t end;
    PerThreadPageAllocator scratch;
    const uint32_t* indices;
    SceneNodeArray sceneNodes;
    dynamic_array<RenderNodeDeferredItem> deferred;
    RenderNodeBuild* build;

    const SceneNode& GetSceneNode() const { return sceneNodes.nodes[indices[position]]; }
    BaseRenderer* GetRenderer() const { return GetSceneNode().renderer; }
};

// What fillers may read of their build.
struct RenderNodeBuildInfo
{
    RenderNodeQueue* queue;
    const void* lodData;
    uint32_t options;
    void* typeData[kRenderNodeHookTypeCount];
};

// Stores the four hooks of a renderer type (0-15); null entries mean none.
void RegisterRenderNodeHooks(uint32_t type, RenderNodeFillerFunc mainThreadFiller, RenderNodeFillerFunc jobFiller,
                             CreateRenderNodeTypeDataFunc createTypeData,
                             DestroyRenderNodeTypeDataFunc destroyTypeData);
void ClearRenderNodeHooks();

const RenderNodeBuildInfo& GetRenderNodeBuildInfo(const RenderNodeJobContext& context);
// The fade of a renderer's LOD level for the build's LOD data.
float ComputeLODFade(const void* lodData, const SceneNode& sceneNode);
void DeferRenderNodeToMainThread(RenderNodeJobContext& context);
// The default fillers, for hooks that handle some renderers themselves.
void DefaultRenderNodeJobFiller(RenderNodeJobContext& context);
void DefaultRenderNodeMainThreadFiller(RenderNodeJobContext& context);

// Null when no renderer is visible.
RenderNodeBuild* ScheduleRenderNodeJobs(RenderNodeQueue& queue, const SceneNodeArray* sceneNodeArrays,
                                        const IndexList* visibleLists, const void* lodData, uint32_t options);
// Waits for the jobs, fills the deferred renderers and extra nodes on the
// main thread and frees the build. True when the node count changed.
bool FinishRenderNodeJobs(RenderNodeBuild* build);
// Both steps over a camera's culling output: its scene-node arrays, visible
// lists and LOD data.
struct CullResults;
bool BuildRenderNodes(const CullResults& results, uint32_t options, RenderNodeQueue& queue);

// Makes the filled nodes of consecutive ranges dense from the first range's
// start: each gap is filled by moving nodes one at a time from the end of the
// highest range that still has filled nodes. filled[i] is how many nodes
// range i wrote at its start; it is updated. Returns the total.
struct JobRange;
uint32_t CompactRenderNodeRanges(RenderNode* nodes, const JobRange* ranges, uint32_t* filled, int32_t rangeCount);

// Extra nodes (projectors), in key order; each adds at most one node.
class RenderNodeExtraSource
{
public:
    virtual ~RenderNodeExtraSource() = default;
    virtual int32_t GetExtraNodeSourceCount() const = 0;
    // Adds the source's node at nodeIndex; returns how many it added (0 or 1).
    virtual int32_t AddExtraNode(int32_t source, RenderNodeQueue& queue, uint32_t nodeIndex,
                                 PerThreadPageAllocator& scratch) = 0;
};
void SetRenderNodeExtraSource(RenderNodeExtraSource* source);
