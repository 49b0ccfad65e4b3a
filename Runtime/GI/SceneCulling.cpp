/*
 * Works out which renderer nodes a camera sees and leaves their indices in one list per kind of
 * renderer. ScheduleSceneCulling splits the node arrays into ranges; jobs filter each range by
 * node state, then by planes or occlusion, then by layer distance and an optional callback, and a
 * combine step closes the gaps between ranges. When an occlusion module is in use, the jobs of
 * ScheduleOcclusionCulling fill the static list instead, and the scene-culling combine finishes
 * it, so scene culling must depend on their fence. The parameters and visible sets are held by
 * pointer and must outlive the jobs, while each combine frees its own job data.
 */
#include "Runtime/GI/SceneCulling.h"

#include "Runtime/Camera/CameraJobs.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Modules/OcclusionCullingInterface.h"
#include "Runtime/Objects/ManagerContext.h"

#include <algorithm>
#include <cstring>

namespace
{
// The smallest share of nodes asked for per range, so that small lists are not cut into jobs that
// cost more to schedule than to run.
constexpr uint64_t kMinNodesPerSceneCullingJob = 256;
constexpr int32_t kOcclusionJobCount = 6;

// Without a selection for the node's LOD manager or group every level shows.
bool IsLODLevelShown(const dynamic_array<CameraLODResult>* lodResults, const SceneNode& node)
{
    // A mask of 0 marks a node that belongs to no LOD level. The index check guards against a node
    // whose LOD system has no entry in this camera's results.
    if (node.lodMask == 0 || lodResults == nullptr || node.lodSystemIndex >= lodResults->size())
        return true;
    const CameraLODResult& result = (*lodResults)[node.lodSystemIndex];
    if (result.activeLODMasks == nullptr || node.lodGroup >= result.count)
        return true;
    // A node may belong to several levels and shows when one of them is active. With active levels
    // 0010, a node mask of 0110 shows and 0100 does not.
    return (result.activeLODMasks[node.lodGroup] & node.lodMask) != 0;
}

// Both schedule functions ask here, so for the same parameters they agree on who fills the static
// list. Null means that the culling planes do the work.
IOcclusionCulling* OcclusionModuleFor(const SceneCullingParameters& parameters)
{
    return parameters.occlusionData != nullptr ? GetIOcclusionCulling() : nullptr;
}

// A stretch of one renderer list handled by a single job. The start serves both as the first node
// index and as the place in the index list where the job writes, so jobs on the same list never
// touch each other's entries.
struct SceneCullingRange
{
    int32_t list;
    uint32_t start;
    uint32_t count;
    uint32_t written;
};

// Shared by the jobs of one ScheduleSceneCulling call and deleted by the combine. The range array
// is sized for the worst case, in which each list splits into the maximum number of ranges.
struct SceneCullingJobData
{
    const SceneCullingParameters* parameters;
    SceneCullingVisibleSets* visible;
    IOcclusionCulling* occlusion;
    void* occlusionContext;
    int32_t rangeCount;
    SceneCullingRange ranges[kVisibleListCount * kMaxJobRanges];
};

void SceneCullingRangeJob(void* userData, unsigned index)
{
    SceneCullingJobData& job = *static_cast<SceneCullingJobData*>(userData);
    SceneCullingRange& range = job.ranges[index];
    // Set before the early return, so a skipped range reports no survivors.
    range.written = 0;
    // The occlusion queries cull the static list; the combine finishes it.
    if (range.list == kVisibleStatic && job.occlusion != nullptr)
        return;
    const SceneCullingParameters& p = *job.parameters;
    const SceneNodeArray& array = p.renderers[range.list];
    IndexList slice = {job.visible->lists[range.list].indices + range.start, 0, range.count};
    // Visibility runs first because it is cheap and also drops nodes without a renderer or
    // awaiting removal before the later tests and the callback see them. The indices written are
    // positions in the whole node array, not offsets within the range.
    slice.count = CullNodesByVisibility(range.start, range.count, array.nodes, p, slice.indices);
    if (job.occlusion != nullptr)
        slice.count = job.occlusion->CullBoxes(job.occlusionContext, array.bounds, slice.indices, slice.count);
    else
        slice.count = CullNodesAgainstPlanes(slice, array.bounds, p.optimizedPlanes, p.optimizedPlaneCount);
    slice.count = CullNodesByLayerDistance(slice, array.nodes, array.bounds, p);
    if (p.customCull != nullptr)
        p.customCull(array.nodes, array.bounds, slice, p.customCullUserData);
    // The callback may change the count. Clamping it keeps the combine from copying entries that
    // belong to the next range.
    range.written = std::min(slice.count, range.count);
}

// Moves each range's survivors up behind those of the ranges before it.
void SceneCullingCombine(void* userData)
{
    SceneCullingJobData* job = static_cast<SceneCullingJobData*>(userData);
    for (int32_t r = 0; r < job->rangeCount; ++r)
    {
        const SceneCullingRange& range = job->ranges[r];
        if (range.list == kVisibleStatic && job->occlusion != nullptr)
            continue;
        IndexList& list = job->visible->lists[range.list];
        // Ranges are visited in ascending order, so the count is always at or below the range's
        // start. If a first range of 300 nodes keeps 120 and the next keeps 80, those 80 move from
        // position 300 to 120 and the count becomes 200. It must be memmove: had the first kept
        // 290, source and destination would overlap.
        if (list.count != range.start)
            std::memmove(list.indices + list.count, list.indices + range.start, range.written * sizeof(uint32_t));
        list.count += range.written;
    }
    if (job->occlusion != nullptr)
    {
        // The occlusion queries work on boxes and know nothing of layers, LOD levels or pending
        // removal, so the static list gets its node tests and layer distances here. By now the
        // occlusion combine must have written the final count.
        const SceneCullingParameters& p = *job->parameters;
        const SceneNodeArray& array = p.renderers[kVisibleStatic];
        IndexList& list = job->visible->lists[kVisibleStatic];
        uint32_t kept = 0;
        for (uint32_t i = 0; i < list.count; ++i)
            if (IsNodeVisible(array.nodes[list.indices[i]], p))
                list.indices[kept++] = list.indices[i];
        list.count = kept;
        CullNodesByLayerDistance(list, array.nodes, array.bounds, p);
        job->occlusion->DestroyQueryContext(job->occlusionContext);
    }
    // The job data ends here on both paths, whether the combine was scheduled or called directly.
    KavelDelete(job, kMemTempJobAlloc);
}

// One context and one failure flag per share, so the jobs write to separate slots and need no
// lock.
struct OcclusionJobData
{
    IOcclusionCulling* module;
    const SceneCullingParameters* parameters;
    IndexList* staticList;
    int32_t jobCount;
    void* contexts[kOcclusionJobCount];
    bool failed[kOcclusionJobCount];
};

void OcclusionShareJob(void* userData, unsigned index)
{
    OcclusionJobData& job = *static_cast<OcclusionJobData*>(userData);
    job.failed[index] = !job.module->CullStaticShare(job.contexts[index], static_cast<int32_t>(index), job.jobCount);
}

// A failed query leaves the static list to the culling planes.
void OcclusionCombine(void* userData)
{
    OcclusionJobData* job = static_cast<OcclusionJobData*>(userData);
    // Read after all shares have finished. A single failure discards the whole result, because the
    // remaining shares would leave part of the static nodes unanswered.
    const bool anyFailed = std::any_of(job->failed, job->failed + job->jobCount, [](bool f) { return f; });
    IndexList& list = *job->staticList;
    if (anyFailed)
    {
        const SceneCullingParameters& p = *job->parameters;
        const SceneNodeArray& array = p.renderers[kVisibleStatic];
        // The fallback starts again from the full static array and overwrites the index list from
        // its beginning, so nothing from the failed queries is left in it.
        list.count = CullNodesAgainstPlanes(0, array.count, array.bounds, p.optimizedPlanes, p.optimizedPlaneCount,
                                            list.indices);
    }
    else
        list.count = job->module->MergeStaticResults(job->contexts, job->jobCount, list.indices);
    // The contexts are destroyed after the merge, which still reads the results from them, and
    // also when a query has failed.
    for (int32_t i = 0; i < job->jobCount; ++i)
        job->module->DestroyQueryContext(job->contexts[i]);
    KavelDelete(job, kMemTempJobAlloc);
}
} // namespace

bool IsNodeVisible(const SceneNode& node, const SceneCullingParameters& parameters)
{
    // Masking the layer with 31 keeps the shift within the 32 bits of the mask. Layer 5 tests bit
    // 5, or the value 32.
    return (parameters.cullingMask & (1u << (node.layer & 31))) != 0 && node.renderer != nullptr &&
           node.pendingRemoval == 0 && IsLODLevelShown(parameters.lodResults, node);
}

bool IsWithinLayerCullDistance(const AABB& bounds, const SceneNode& node, const CullingParameters& parameters)
{
    const float distance = parameters.layerCullDistances[node.layer & 31];
    // Measures from the camera to the centre of the box and ignores its size, so a large object
    // vanishes once its centre is too far away. Squares are compared to avoid a root: at distance
    // 50 an offset of (30, 40, 0) gives 2500 against 2500 and is kept. A distance of 0 means no
    // limit in this mode.
    if (parameters.layerCull == kLayerCullSpherical)
    {
        const Vector3f d = bounds.m_Center - parameters.position;
        return distance == 0.0f || d.x * d.x + d.y * d.y + d.z * d.z <= distance * distance;
    }
    if (parameters.layerCull == kLayerCullPlanar)
    {
        // Reuses the direction of the far plane with the layer's own distance in place of the far
        // plane's. Here the box is tested as a whole, so its size does count.
        const Plane layerPlane(parameters.cullingPlanes[kFarCullingPlane].normal, distance);
        return IntersectAABBPlaneBounds(bounds, &layerPlane, 1);
    }
    return true;
}

// Appends the indices of visible nodes to out, which needs room for count entries in case all of
// them pass. Order is preserved.
uint32_t CullNodesByVisibility(uint32_t first, uint32_t count, const SceneNode* nodes,
                               const SceneCullingParameters& parameters, uint32_t* out)
{
    uint32_t kept = 0;
    for (uint32_t i = first, end = first + count; i < end; ++i)
        if (IsNodeVisible(nodes[i], parameters))
            out[kept++] = i;
    return kept;
}

// Does both node tests in one pass, with the cheaper visibility test first so that hidden nodes
// skip the distance calculation.
uint32_t CullNodesByVisibilityAndDistance(uint32_t first, uint32_t count, const SceneNode* nodes, const AABB* bounds,
                                          const SceneCullingParameters& parameters, uint32_t* out)
{
    uint32_t kept = 0;
    for (uint32_t i = first, end = first + count; i < end; ++i)
        if (IsNodeVisible(nodes[i], parameters) && IsWithinLayerCullDistance(bounds[i], nodes[i], parameters))
            out[kept++] = i;
    return kept;
}

uint32_t CullNodesAgainstPlanes(uint32_t first, uint32_t count, const AABB* bounds, const PlaneBlock4* planes,
                                int32_t paddedPlaneCount, uint32_t* out)
{
    uint32_t kept = 0;
    for (uint32_t i = first, end = first + count; i < end; ++i)
        if (IntersectAABBPlaneBlocks(bounds[i], planes, paddedPlaneCount))
            out[kept++] = i;
    return kept;
}

// Filters the list in place. The write position never passes the read position, so no entry is
// overwritten before it has been tested.
uint32_t CullNodesAgainstPlanes(IndexList& list, const AABB* bounds, const PlaneBlock4* planes,
                                int32_t paddedPlaneCount)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.count; ++i)
        if (IntersectAABBPlaneBlocks(bounds[list.indices[i]], planes, paddedPlaneCount))
            list.indices[kept++] = list.indices[i];
    list.count = kept;
    return kept;
}

uint32_t CullNodesByLayerDistance(IndexList& list, const SceneNode* nodes, const AABB* bounds,
                                  const CullingParameters& parameters)
{
    // In the other modes the list and its count are left alone, which spares a pass that would
    // keep everything.
    if (parameters.layerCull != kLayerCullSpherical && parameters.layerCull != kLayerCullPlanar)
        return list.count;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        const uint32_t index = list.indices[i];
        if (IsWithinLayerCullDistance(bounds[index], nodes[index], parameters))
            list.indices[kept++] = index;
    }
    list.count = kept;
    return kept;
}

// Tests the spheres from first up to but not including end. With clearWhenOutside false a bit set
// earlier survives, so results of several calls add up; with it true the bit reflects this test
// alone. For state 0101 and bit 0100, a sphere outside becomes 0001 or stays 0101. Other bits are
// never touched.
void SetSphereVisibilityBits(const CullingParameters& parameters, const Vector4f* spheres, uint32_t first,
                             uint32_t end, uint8_t* states, uint8_t bit, bool clearWhenOutside)
{
    for (uint32_t i = first; i < end; ++i)
    {
        if (IntersectSpherePlaneBlocks(spheres[i], parameters.optimizedPlanes, parameters.optimizedPlaneCount))
            states[i] |= bit;
        else if (clearWhenOutside)
            states[i] &= static_cast<uint8_t>(~bit);
    }
}

void ScheduleSceneCulling(JobFence& fence, const SceneCullingParameters& parameters, SceneCullingVisibleSets& visible,
                          const JobFence& dependency)
{
    IOcclusionCulling* occlusion = OcclusionModuleFor(parameters);
    SceneCullingJobData* job = KavelNew<SceneCullingJobData>(kMemTempJobAlloc);
    job->parameters = &parameters;
    job->visible = &visible;
    job->occlusion = occlusion;
    // This context serves the box queries on the lists other than the static one and is destroyed
    // in the combine. The occlusion jobs create their own.
    job->occlusionContext =
        occlusion != nullptr ? occlusion->CreateQueryContext(parameters.occlusionData, &parameters) : nullptr;
    job->rangeCount = 0;
    for (int32_t list = 0; list < kVisibleListCount; ++list)
    {
        const uint32_t count = parameters.renderers[list].count;
        // The static list's count belongs to the occlusion queries, which may
        // be running already.
        if (list == kVisibleStatic && occlusion != nullptr)
        {
            // This range makes its job return at once. It is added so that the static list still
            // reaches the combine through the scheduled path.
            if (count > 0)
                job->ranges[job->rangeCount++] = {list, 0, count, 0};
            continue;
        }
        // Must start at 0, because the combine uses the count as its running write position.
        visible.lists[list].count = 0;
        JobRange ranges[kMaxJobRanges];
        const int32_t rangeCount = SplitIntoJobRanges(ranges, count, kMinNodesPerSceneCullingJob);
        for (int32_t r = 0; r < rangeCount; ++r)
            job->ranges[job->rangeCount++] = {list, static_cast<uint32_t>(ranges[r].start),
                                              static_cast<uint32_t>(ranges[r].count), 0};
    }
    if (job->rangeCount == 0)
    {
        // The combine still has to finish the static list and free the data.
        SyncFenceNoClear(dependency);
        SceneCullingCombine(job);
        return;
    }
    ScheduleCameraJobForEach(fence, SceneCullingRangeJob, job, job->rangeCount, SceneCullingCombine, dependency);
}

void ScheduleOcclusionCulling(JobFence& fence, const SceneCullingParameters& parameters,
                              SceneCullingVisibleSets& visible, const JobFence& dependency)
{
    IOcclusionCulling* module = OcclusionModuleFor(parameters);
    // Without a module nothing is scheduled and the fence stays as the caller passed it;
    // ScheduleSceneCulling then culls the static list with the planes.
    if (module == nullptr)
        return;
    OcclusionJobData* job = KavelNew<OcclusionJobData>(kMemTempJobAlloc);
    job->module = module;
    job->parameters = &parameters;
    job->staticList = &visible.lists[kVisibleStatic];
    // With fewer than three workers, or when a single job is asked for, one share covers the whole
    // static list; otherwise it is divided into six.
    job->jobCount = GetJobWorkerCount() < 3 || parameters.singleOcclusionJob ? 1 : kOcclusionJobCount;
    for (int32_t i = 0; i < job->jobCount; ++i)
    {
        // Contexts are created here, before scheduling, so each share finds its own ready when it
        // starts.
        job->contexts[i] = module->CreateQueryContext(parameters.occlusionData, &parameters);
        job->failed[i] = false;
    }
    ScheduleCameraJobForEach(fence, OcclusionShareJob, job, job->jobCount, OcclusionCombine, dependency);
}

Object& GetSceneSettings()
{
    return GetManagerFromContext(ManagerContext::kSceneSettings);
}

Object* GetSceneSettingsIfLoaded()
{
    return GetManagerPtrFromContext(ManagerContext::kSceneSettings);
}
