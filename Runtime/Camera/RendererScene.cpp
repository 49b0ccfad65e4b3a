/*
 * Holds the scene's renderers in parallel arrays of nodes, bounds and visibility bytes, where a
 * renderer's handle is its index and the static part comes before the dynamic one. CullScene runs
 * the culling jobs for a camera, sorts out which visible renderers want callbacks, and then tells
 * the listeners on the calling thread. One of those listeners is the scene itself, which marks
 * visibility bytes that EndFrameVisibility later ages into became-invisible messages. Callbacks
 * may try to add or remove renderers, so a counted lock refuses additions and queues removals
 * until ApplyPendingRemovals.
 */
#include "Runtime/Camera/RendererScene.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraJobs.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/GI/SceneCulling.h"

#include <algorithm>
#include <cstring>

namespace
{
RendererScene* g_RendererScene = nullptr;
RuntimeStaticRegistration s_RendererSceneRegistration([](void*) { CreateRendererScene(); },
                                                      [](void*) { DestroyRendererScene(); }, 0);

constexpr uint64_t kMinIndicesPerSplitJob = 500;

// One stretch of one visible list. Each range has its own positions array, so the jobs can append
// without locking; CullScene allocates and frees it. The entries index the visible list, not the
// node array.
struct SplitRange
{
    int32_t list;
    uint32_t start;
    uint32_t count;
    dynamic_array<uint32_t>* positions;
};

// Shared by all range jobs, which only read it apart from their own positions array. The results
// are written by SplitCombine alone. The table has room for the largest split of every list.
struct SplitJob
{
    const SceneCullingParameters* parameters;
    const SceneCullingVisibleSets* visible;
    CullResults* results;
    bool typeHasCallbacks[kRendererTypeCallbackCount];
    bool anyTypeHasCallbacks;
    int32_t rangeCount;
    SplitRange ranges[kVisibleListCount * kMaxJobRanges];
};

// Reading a renderer's type touches the renderer object, a cache miss per
// visible node: done only when some type has callbacks.
bool WantedBySplit(const SplitJob& job, const SceneNode& node)
{
    if (node.wantsWillRenderObject != 0)
        return true;
    if (!job.anyTypeHasCallbacks)
        return false;
    const uint32_t type = node.renderer->GetRendererType();
    return type < kRendererTypeCallbackCount && job.typeHasCallbacks[type];
}

// Tests the positions of one range in ascending order: a start of 500 and a count of 500 cover 500
// to 999.
void SplitRangeJob(void* userData, unsigned index)
{
    SplitJob& job = *static_cast<SplitJob*>(userData);
    SplitRange& range = job.ranges[index];
    const IndexList& list = job.visible->lists[range.list];
    const SceneNode* nodes = job.parameters->renderers[range.list].nodes;
    for (uint32_t i = range.start, end = range.start + range.count; i < end; ++i)
        if (WantedBySplit(job, nodes[list.indices[i]]))
            range.positions->push_back(i);
}

// Walks the ranges in table order, so the output keeps the order of the visible lists whichever
// job ended first. A position is stored if either condition held, so both are tested again here,
// and one renderer may land in both outputs.
void SplitCombine(void* userData)
{
    SplitJob& job = *static_cast<SplitJob*>(userData);
    for (int32_t r = 0; r < job.rangeCount; ++r)
    {
        const SplitRange& range = job.ranges[r];
        const IndexList& list = job.visible->lists[range.list];
        const SceneNode* nodes = job.parameters->renderers[range.list].nodes;
        for (uint32_t position : *range.positions)
        {
            const SceneNode& node = nodes[list.indices[position]];
            if (node.wantsWillRenderObject)
                job.results->willRenderRenderers.push_back(node.renderer);
            if (!job.anyTypeHasCallbacks)
                continue;
            const uint32_t type = node.renderer->GetRendererType();
            if (type < kRendererTypeCallbackCount && job.typeHasCallbacks[type])
                job.results->visibleRenderersByType[type].push_back(node.renderer);
        }
    }
}
} // namespace

RendererScene::RendererScene()
    : m_PendingRemovals(kMemDynamicArray), m_Nodes(kMemDynamicArray), m_Bounds(kMemDynamicArray),
      m_Visibility(kMemDynamicArray), m_DirtyBounds(kMemDynamicArray)
{
    GlobalCallbacks::Get().cullingOutputReady.Register(&RendererScene::OnCullingOutput, this);
}

RendererScene::~RendererScene()
{
    GlobalCallbacks::Get().cullingOutputReady.Unregister(&RendererScene::OnCullingOutput);
}

void RendererScene::OnCullingOutput(const void* scene, CullResults& results, SceneCullingVisibleSets& visible)
{
    auto* self = static_cast<RendererScene*>(const_cast<void*>(scene));
    // Only the culling of this scene's own arrays marks its nodes, and only
    // the camera's own visible sets: a light's casters are not seen.
    if (&visible != &results.visible)
        return;
    // The scene is recognised by address: GetSceneNodeArrays hands out this same pointer as the
    // start of the dynamic part. Results culled from other arrays would carry indices that mean
    // nothing here.
    if (results.sceneCullParameters.renderers[kVisibleDynamic].nodes !=
        self->m_Nodes.data() + self->GetStaticNodeCount())
        return;
    self->NotifyVisible(visible);
}

// Returns the new handle, or -1 while the lock is held, since growing the arrays could move them
// under a running loop. The handle isn't fixed for life: RemoveRenderer may move the node and then
// reports its new handle through SetSceneHandle.
int32_t RendererScene::AddRenderer(BaseRenderer& renderer)
{
    if (m_RemovalLockCount > 0)
        return -1;
    const AABB bounds = renderer.GetWorldAABB();
    renderer.StorePreviousMatrix();
    m_Nodes.push_back({&renderer, renderer.GetLayer(), -1, 0, 0, 0, 0, 0, 0});
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return static_cast<int32_t>(m_Nodes.size() - 1);
}

// Takes one of three ways: under the lock the removal is queued, a static node is emptied in place
// so that static indices stay put, and a dynamic node is replaced by the last one. With 2 static
// nodes out of 5, removing handle 3 moves node 4 into slot 3. The removed renderer is returned in
// each case, and null for an invalid handle.
BaseRenderer* RendererScene::RemoveRenderer(int32_t handle)
{
    if (handle < 0 || static_cast<uint32_t>(handle) >= GetNodeCount())
    {
        LogMessage("Invalid SceneHandle", 0, "", __LINE__, kLogModeError);
        return nullptr;
    }
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    BaseRenderer* removed = node.renderer;
    if (m_RemovalLockCount > 0)
    {
        // The node keeps its renderer pointer until the queue is applied, so loops that hold the
        // lock can still use it.
        m_PendingRemovals.push_back(handle);
        node.pendingRemoval = 1;
        return removed;
    }
    if (static_cast<uint32_t>(handle) < GetStaticNodeCount())
    {
        // NotifyVisible calls the renderer of a marked node without a null test, so the mark has
        // to go together with the pointer.
        m_Visibility[static_cast<size_t>(handle)] = 0;
        node.renderer = nullptr;
        node.boundsDirty = 0;
        return removed;
    }
    const size_t last = m_Nodes.size() - 1;
    if (static_cast<size_t>(handle) != last && m_Nodes[last].renderer != nullptr)
    {
        node = m_Nodes[last];
        m_Bounds[static_cast<size_t>(handle)] = m_Bounds[last];
        m_Visibility[static_cast<size_t>(handle)] = m_Visibility[last] != 0 ? 1 : 0;
        // The entry already in the dirty list names the old index, which is past the end after the
        // pop, so the moved node has to be queued under its new handle.
        if (node.boundsDirty)
            m_DirtyBounds.push_back(handle);
        node.renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    return removed;
}

// A count and not a flag, so that locked sections can nest; each true needs a matching false.
void RendererScene::SetRemovalLock(bool on)
{
    m_RemovalLockCount += on ? 1 : -1;
}

void RendererScene::ApplyPendingRemovals()
{
    // Sorting also brings duplicates together. With 7 dynamic nodes and 3 and 6 pending, removing
    // 6 first just drops the last node, and node 5 then fills slot 3. In the other order node 6
    // would move to slot 3 and handle 6 would no longer be valid.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    // Highest first, so that compacting never moves a lower pending handle.
    dynamic_array<int32_t> pending = static_cast<dynamic_array<int32_t>&&>(m_PendingRemovals);
    // The member starts afresh before the loop: if the lock is still held, RemoveRenderer queues
    // the handles again, and they must not go into the array being walked.
    m_PendingRemovals = dynamic_array<int32_t>(kMemDynamicArray);
    for (size_t i = pending.size(); i-- > 0;)
    {
        // A handle queued twice is removed once.
        if (i + 1 < pending.size() && pending[i] == pending[i + 1])
            continue;
        RemoveRenderer(pending[i]);
    }
}

void RendererScene::SetBoundsDirty(int32_t handle)
{
    if (handle < 0 || static_cast<uint32_t>(handle) >= GetNodeCount())
        return;
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    // The flag keeps a node that moves many times between updates down to one entry in the list.
    if (!node.boundsDirty)
    {
        node.boundsDirty = 1;
        m_DirtyBounds.push_back(handle);
    }
}

// Entries can be stale, because removals don't clean the list. An index past the end, a cleared
// flag or an emptied static node is skipped, and clearing the flag makes a repeated entry
// harmless.
void RendererScene::UpdateDirtyBounds()
{
    for (int32_t handle : m_DirtyBounds)
    {
        if (static_cast<uint32_t>(handle) >= GetNodeCount())
            continue;
        SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
        if (!node.boundsDirty || node.renderer == nullptr)
            continue;
        m_Bounds[static_cast<size_t>(handle)] = node.renderer->GetWorldAABB();
        node.boundsDirty = 0;
    }
    m_DirtyBounds.clear();
}

// Marks the nodes seen by one camera and sends OnBecameVisible to those that have just appeared.
// It can run several times in a frame, once for each culling that passes the tests in
// OnCullingOutput.
void RendererScene::NotifyVisible(const SceneCullingVisibleSets& visible)
{
    const uint32_t staticCount = GetStaticNodeCount();
    const IndexList& staticList = visible.lists[kVisibleStatic];
    for (uint32_t i = 0; i < staticList.count; ++i)
        m_Visibility[staticList.indices[i]] |= kVisibleThisFrame;
    const IndexList& dynamicList = visible.lists[kVisibleDynamic];
    // Dynamic indices count from the start of the dynamic part: with 3 static nodes, index 2 is
    // node 5.
    for (uint32_t i = 0; i < dynamicList.count; ++i)
        m_Visibility[dynamicList.indices[i] + staticCount] |= kVisibleThisFrame;

    SetRemovalLock(true);
    for (size_t i = 0; i < m_Visibility.size(); ++i)
    {
        // Only a byte holding nothing but this frame's mark passes. A node also seen last frame
        // carries that older mark, and one already told by an earlier camera carries
        // kBecameVisibleSent.
        if (m_Visibility[i] != kVisibleThisFrame)
            continue;
        m_Nodes[i].renderer->OnBecameVisible();
        m_Visibility[i] |= kBecameVisibleSent;
    }
    SetRemovalLock(false);
}

// Ends the visibility frame. A byte with only last frame's mark belongs to a node that no camera
// saw this time, so it is told. The shift then turns this frame's mark into last frame's and drops
// the sent mark, so a node that stays in view gets no second became-visible message.
void RendererScene::EndFrameVisibility()
{
    for (size_t i = 0; i < m_Visibility.size(); ++i)
    {
        if (m_Visibility[i] == kVisibleLastFrame && m_Nodes[i].renderer != nullptr)
            m_Nodes[i].renderer->OnBecameInvisible();
        m_Visibility[i] = static_cast<uint8_t>((m_Visibility[i] & kVisibleThisFrame) << 1);
    }
}

void RendererScene::StorePreviousMatrices()
{
    for (const SceneNode& node : m_Nodes)
        if (node.renderer != nullptr)
            node.renderer->StorePreviousMatrix();
}

void RendererScene::RebuildStaticSceneIfNeeded()
{
    // The static part needs an occlusion-culling module, which this platform
    // does not have.
    m_StaticSceneDirty = false;
}

// The first two entries are views into the same arrays, split at the static count. They point
// straight into storage, so they hold only until a renderer is added or removed.
void RendererScene::GetSceneNodeArrays(SceneNodeArray* arrays) const
{
    const uint32_t staticCount = GetStaticNodeCount();
    arrays[kVisibleStatic] = {m_Bounds.data(), m_Nodes.data(), staticCount};
    arrays[kVisibleDynamic] = {m_Bounds.data() + staticCount, m_Nodes.data() + staticCount, GetDynamicNodeCount()};
    arrays[kVisibleSceneIntermediate] = m_IntermediateRenderers.GetSceneNodeArray();
}

RendererScene* GetRendererScene()
{
    return g_RendererScene;
}

void CreateRendererScene()
{
    if (g_RendererScene == nullptr)
        g_RendererScene = KavelNew<RendererScene>(kMemRenderer);
}

// Clearing the pointer lets GetRendererScene report null and a later CreateRendererScene build a
// new scene.
void DestroyRendererScene()
{
    KavelDelete(g_RendererScene, kMemRenderer);
    g_RendererScene = nullptr;
}

// Expects the renderer arrays in the parameters to be filled in already. Returns after its culling
// and split jobs have ended and the callbacks have run.
void CullScene(SceneCullingParameters& parameters, Camera& camera, const Matrix4x4f& worldToCamera,
               CullResults& results)
{
    // One list without indices is enough to have them allocated, and the single call receives all
    // the renderer arrays.
    for (IndexList& list : results.visible.lists)
        if (list.indices == nullptr)
        {
            results.AllocateVisibleLists(parameters.renderers);
            break;
        }

    JobFence occlusionFence;
    ScheduleOcclusionCulling(occlusionFence, parameters, results.visible, JobFence());
    // Scene culling takes the occlusion fence as its dependency, so it starts only once occlusion
    // is done. The lights are culled on this thread while those jobs may still be running.
    ScheduleSceneCulling(results.sceneFence, parameters, results.visible, occlusionFence);
    if (parameters.cullLights)
        CullLights(camera, parameters, results);
    // The counts of the visible lists are read just below to size the ranges, so the jobs must
    // have ended by here.
    SyncFence(results.sceneFence);
    SyncFence(occlusionFence);

    // The split reads the renderers' flag words, which the became-visible
    // notifications write, so it is done before the listeners run.
    SplitJob* split = KavelNew<SplitJob>(kMemTempJobAlloc);
    split->parameters = &parameters;
    split->visible = &results.visible;
    split->results = &results;
    split->rangeCount = 0;
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    split->anyTypeHasCallbacks = false;
    for (int32_t type = 0; type < kRendererTypeCallbackCount; ++type)
    {
        split->typeHasCallbacks[type] = !callbacks.rendererTypeCallbacks[type].IsEmpty();
        split->anyTypeHasCallbacks |= split->typeHasCallbacks[type];
    }
    // Ranges of all lists are appended to one table, list after list, which is the order
    // SplitCombine relies on.
    for (int32_t list = 0; list < kVisibleListCount; ++list)
    {
        JobRange ranges[kMaxJobRanges];
        const int32_t count = SplitIntoJobRanges(ranges, results.visible.lists[list].count, kMinIndicesPerSplitJob);
        for (int32_t r = 0; r < count; ++r)
            split->ranges[split->rangeCount++] = {
                list, static_cast<uint32_t>(ranges[r].start), static_cast<uint32_t>(ranges[r].count),
                KavelNew<dynamic_array<uint32_t>>(kMemTempJobAlloc, kMemTempJobAlloc)};
    }
    ScheduleCameraJobForEach(results.splitFence, SplitRangeJob, split, split->rangeCount, SplitCombine, JobFence());
    // The jobs hold pointers to the split and its position arrays, so nothing is freed before this
    // wait.
    SyncFence(results.splitFence);
    for (int32_t r = 0; r < split->rangeCount; ++r)
        KavelDelete(split->ranges[r].positions, kMemTempJobAlloc);
    KavelDelete(split, kMemTempJobAlloc);

    // The shadow-caster jobs read the same flag words: they end first too.
    GetLightShadowCulling().WaitForShadowCasters(results);
    callbacks.cullingOutputReady.Invoke(results, results.visible);

    if (!results.willRenderRenderers.empty())
    {
        RendererScene* scene = GetRendererScene();
        // Keeps nodes in place while renderers run their callbacks: a removal made there is
        // queued, not carried out at once.
        if (scene != nullptr)
            scene->SetRemovalLock(true);
        for (BaseRenderer* renderer : results.willRenderRenderers)
            renderer->SendWillRenderObject();
        if (scene != nullptr)
            scene->SetRemovalLock(false);
    }
    // Each type's listeners get all its visible renderers in one call, and types with none are
    // left out.
    for (int32_t type = 0; type < kRendererTypeCallbackCount; ++type)
    {
        dynamic_array<BaseRenderer*>& list = results.visibleRenderersByType[type];
        if (!list.empty())
            callbacks.rendererTypeCallbacks[type].Invoke(list.data(), static_cast<int32_t>(list.size()), camera,
                                                         &worldToCamera);
    }
}
