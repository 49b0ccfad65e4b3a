/*
 * Keeps the visibility and distance band of script-owned spheres up to date for a camera and
 * reports the changes to script code. CullAndNotify describes each registered group to the jobs,
 * cuts the spheres into items, waits for them and then sends events on the calling thread. The
 * jobs write into the groups' state bytes, and comparing these with the previous states yields the
 * events. Because handlers may dispose groups, a dispatch depth defers destruction until the
 * outermost notification ends.
 */
#include "Runtime/GI/CullingGroup.h"

#include "Runtime/Camera/CameraJobs.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Modules/OcclusionCullingInterface.h"
#include "Runtime/GI/SceneCulling.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>

namespace
{
CullingGroupRegistry* g_CullingGroupRegistry = nullptr;
CullingGroupEventFunc g_CullingGroupEventFunc = nullptr;

// The pointer is cleared after the delete, so groups that outlive the registry find null and are
// destroyed without it.
RuntimeStaticRegistration s_CullingGroupRegistryRegistration(
    [](void*) { g_CullingGroupRegistry = KavelNew<CullingGroupRegistry>(kMemCulling); },
    [](void*)
    {
        KavelDelete(g_CullingGroupRegistry, kMemCulling);
        g_CullingGroupRegistry = nullptr;
    });

constexpr uint64_t kMinSpheresPerCullingGroupJob = 256;

// The values are bits: a group that needs both updates has mode 3, and 0 means that its visible
// bits are cleared.
enum CullingGroupMode : int32_t
{
    kCullingGroupNothing = 0,
    kCullingGroupVisibility = 1,
    kCullingGroupDistance = 2,
};

// A view of a group for the jobs. It points into the group's own arrays, so these must not be
// resized until the jobs are done.
struct CullingGroupJobGroup
{
    const Vector4f* spheres;
    Vector3f referencePoint;
    const CullingGroupThreshold* thresholds;
    uint32_t thresholdCount;
    int32_t mode;
    bool keepBeyondLastBand;
    uint8_t* states;
};

struct CullingGroupJobData
{
    const CullingParameters* parameters;
    IOcclusionCulling* occlusion;
    void* occlusionContext;
    dynamic_array<CullingGroupJobGroup> groups{kMemTempJobAlloc};
    dynamic_array<CullingGroupItem> items{kMemTempJobAlloc};
};

// The band of each sphere, four at a time: the number of squared borders
// that |centre - reference|^2 - radius^2 exceeds. The visible bit is kept.
void UpdateCullingGroupBands(const CullingGroupJobGroup& group, uint32_t first, uint32_t end)
{
    for (uint32_t block = first; block < end; block += 4)
    {
        const uint32_t lanes = std::min<uint32_t>(4, end - block);
        // A last block may have fewer than four spheres: a run of 6 leaves two lanes at 0. They go
        // through the comparison but are not written back.
        float t[4] = {};
        uint32_t band[4] = {};
        for (uint32_t lane = 0; lane < lanes; ++lane)
        {
            const Vector4f& s = group.spheres[block + lane];
            const Vector3f d = Vector3f(s.x, s.y, s.z) - group.referencePoint;
            // A centre 10 away with radius 2 gives 100 - 4 = 96. With borders 5, 9 and 20, stored
            // as 25, 81 and 400, it exceeds two and lands in band 2. A value equal to a border
            // stays in the lower band.
            t[lane] = d.x * d.x + d.y * d.y + d.z * d.z - s.w * s.w;
        }
        for (uint32_t b = 0; b < group.thresholdCount; ++b)
            for (uint32_t lane = 0; lane < 4; ++lane)
                band[lane] += t[lane] > group.thresholds[b].lanes[lane] ? 1u : 0u;
        for (uint32_t lane = 0; lane < lanes; ++lane)
        {
            uint8_t& state = group.states[block + lane];
            state = static_cast<uint8_t>((state & kCullingGroupVisibleBit) | (band[lane] & kCullingGroupBandMask));
        }
    }
}

// Handles one run of one group's spheres. The runs do not overlap, so items can work side by side
// on the same states array. The bands must be current before the last step: with three borders, a
// visible sphere in band 3 goes from 0x83 to 0x03 unless the group keeps it.
void CullingGroupItemJob(void* userData, unsigned index)
{
    CullingGroupJobData& job = *static_cast<CullingGroupJobData*>(userData);
    const CullingGroupItem& item = job.items[index];
    const CullingGroupJobGroup& group = job.groups[static_cast<size_t>(item.group)];
    const uint32_t end = item.first + item.count;
    if (group.mode == kCullingGroupNothing)
        for (uint32_t i = item.first; i < end; ++i)
            group.states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
    if ((group.mode & kCullingGroupDistance) != 0)
        UpdateCullingGroupBands(group, item.first, end);
    if ((group.mode & kCullingGroupVisibility) != 0)
    {
        // The occlusion query replaces the plain test when there is one. It gets pointers to the
        // run's first sphere and state, while the other call gets the whole arrays and the range.
        if (job.occlusion != nullptr)
            job.occlusion->CullSpheres(job.occlusionContext, &group.spheres[item.first].x, item.count,
                                       group.states + item.first, kCullingGroupVisibleBit);
        else
            SetSphereVisibilityBits(*job.parameters, group.spheres, item.first, end, group.states,
                                    kCullingGroupVisibleBit, true);
    }
    // Beyond the last border nothing is visible unless the group keeps it.
    if (group.thresholdCount > 0 && !group.keepBeyondLastBand)
        for (uint32_t i = item.first; i < end; ++i)
            if ((group.states[i] & kCullingGroupBandMask) >= group.thresholdCount)
                group.states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
}

// Passed as the final step of the scheduled jobs, this ends the ownership of the job data. The
// query context goes first because its pointer is held in that data.
void CullingGroupCombine(void* userData)
{
    CullingGroupJobData* job = static_cast<CullingGroupJobData*>(userData);
    if (job->occlusion != nullptr)
        job->occlusion->DestroyQueryContext(job->occlusionContext);
    KavelDelete(job, kMemTempJobAlloc);
}

// One call of the script side's entry with the spheres that pass, each
// remembered as reported.
template <class Wanted> void SendCullingGroupEvents(CullingGroup& group, Wanted wanted)
{
    dynamic_array<CullingGroupStateChange> events(kMemTempAlloc);
    for (uint32_t i = 0; i < group.sphereCount; ++i)
    {
        const uint8_t current = group.states[i];
        // A change that the filter refuses keeps its old previous state, so a later call with a
        // wider filter still finds it. That is how CullAndNotify reports visible spheres first and
        // the rest in a second batch.
        if (current == group.previousStates[i] || !wanted(current))
            continue;
        events.push_back({static_cast<int32_t>(i), group.previousStates[i], current, {0, 0}});
        group.previousStates[i] = current;
    }
    // Runs after the loop, when the previous states are already updated, so a handler may replace
    // the spheres without disturbing the walk. An empty batch is sent too, with a count of 0.
    if (g_CullingGroupEventFunc != nullptr)
        g_CullingGroupEventFunc(group.managedObject, events.data(), static_cast<int32_t>(events.size()));
}
} // namespace

CullingGroup::CullingGroup()
    : states(kMemCulling), previousStates(kMemCulling), bandDistances(kMemCulling)
{
}

CullingGroup::~CullingGroup()
{
    if (index != -1 && g_CullingGroupRegistry != nullptr)
        g_CullingGroupRegistry->Remove(*this);
    const ObjectScriptingHooks& hooks = GetObjectScriptingHooks();
    // A handle of 0 means there is none, and the hook may not be installed.
    for (ScriptingGCHandle handle : {managedObject, callbackHandle})
        if (handle != 0 && hooks.gcHandleFree != nullptr)
            hooks.gcHandleFree(handle);
}

void CullingGroup::SetBoundingSpheres(const Vector4f* newSpheres, uint32_t count)
{
    spheres = newSpheres;
    // A null array counts as empty whatever count says, so no job follows the null pointer.
    sphereCount = newSpheres != nullptr ? count : 0;
    states.resize_initialized(sphereCount, 0);
    previousStates.resize_initialized(sphereCount, 0);
    // Clears entries kept from an earlier list as well. A new sphere that is seen is then reported
    // as a change from 0, while one that stays at 0 causes no event.
    std::fill(states.begin(), states.end(), 0);
    std::fill(previousStates.begin(), previousStates.end(), 0);
}

void CullingGroup::SetBoundingDistances(const float* distances, uint32_t count)
{
    bandDistances.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Squared once here, so the jobs can compare squared distances without a square root; a
        // border of 5 is stored as 25 in all four lanes.
        const float squared = distances[i] * distances[i];
        bandDistances.push_back({{squared, squared, squared, squared}});
    }
}

Vector3f CullingGroup::GetReferencePosition() const
{
    if (Transform* transform = referenceTransform.Dereference())
        return transform->GetPosition();
    return referencePoint;
}

CullingGroupRegistry::CullingGroupRegistry() : m_Groups(kMemCulling), m_PendingDisposals(kMemCulling) {}

// Groups still listed are not destroyed. Their index is reset so that their own destructors do not
// try to leave a registry that is gone.
CullingGroupRegistry::~CullingGroupRegistry()
{
    for (CullingGroup* group : m_Groups)
        group->index = -1;
}

void CullingGroupRegistry::Add(CullingGroup& group)
{
    if (group.index != -1)
        return;
    // The index is the group's position in the list, which lets Remove find it without a search.
    group.index = static_cast<int32_t>(m_Groups.size());
    m_Groups.push_back(&group);
}

void CullingGroupRegistry::Remove(CullingGroup& group)
{
    const int32_t index = group.index;
    if (index < 0 || static_cast<size_t>(index) >= m_Groups.size() || m_Groups[static_cast<size_t>(index)] != &group)
        return;
    CullingGroup* last = m_Groups.back();
    m_Groups[static_cast<size_t>(index)] = last;
    // Removing A from A, B, C leaves C, B with C at index 0. When the group is itself the last
    // one, this line sets its old index again, so the reset to -1 has to come afterwards.
    last->index = index;
    m_Groups.pop_back();
    group.index = -1;
}

void SplitCullingGroupItems(const CullingGroup* const* groups, size_t groupCount, int32_t jobCount,
                            dynamic_array<CullingGroupItem>& items)
{
    uint64_t total = 0;
    for (size_t g = 0; g < groupCount; ++g)
        total += groups[g]->sphereCount;
    // Keeps the division below from dividing by zero and makes perItem at least 1, without which
    // the inner loop would not advance.
    if (total == 0 || jobCount <= 0)
        return;
    // Rounded up: 1000 spheres for 3 jobs give 334. Groups of 300 and 700 then become runs of 300,
    // 334, 334 and 32, so there can be more items than jobs because a run does not cross into
    // another group.
    const uint32_t perItem = static_cast<uint32_t>((total + static_cast<uint64_t>(jobCount) - 1) / jobCount);
    for (size_t g = 0; g < groupCount; ++g)
        for (uint32_t first = 0; first < groups[g]->sphereCount; first += perItem)
            items.push_back({static_cast<int32_t>(g), first, std::min(perItem, groups[g]->sphereCount - first)});
}

void CullingGroupRegistry::CullAndNotify(const CullingParameters& parameters, InstanceID cameraInstanceID,
                                         const void* occlusionData)
{
    if (m_Groups.empty())
        return;
    uint64_t total = 0;
    for (const CullingGroup* group : m_Groups)
        total += group->sphereCount;
    if (total == 0)
        return;

    CullingGroupJobData* job = KavelNew<CullingGroupJobData>(kMemTempJobAlloc);
    // Only the address is kept; the caller's parameters stay valid because this method waits for
    // the jobs before returning.
    job->parameters = &parameters;
    job->occlusion = occlusionData != nullptr ? GetIOcclusionCulling() : nullptr;
    job->occlusionContext =
        job->occlusion != nullptr ? job->occlusion->CreateQueryContext(occlusionData, &parameters) : nullptr;
    for (CullingGroup* group : m_Groups)
    {
        // A group with bands that targets another camera ends up with mode 2 and gets its bands
        // updated; one without bands ends up with 0.
        int32_t mode = group->bandDistances.empty() ? kCullingGroupVisibility
                                                    : kCullingGroupVisibility | kCullingGroupDistance;
        if (group->targetCamera != cameraInstanceID)
            mode &= ~kCullingGroupVisibility;
        job->groups.push_back({group->spheres, group->GetReferencePosition(), group->bandDistances.data(),
                               static_cast<uint32_t>(group->bandDistances.size()), mode,
                               group->keepBeyondLastBand != 0, group->states.data()});
    }
    JobRange ranges[kMaxJobRanges];
    const int32_t jobCount = SplitIntoJobRanges(ranges, total, kMinSpheresPerCullingGroupJob);
    // The items refer to groups by position, so this list must have the same order as job->groups,
    // which was filled from m_Groups above.
    SplitCullingGroupItems(m_Groups.data(), m_Groups.size(), jobCount, job->items);

    JobFence fence;
    ScheduleCameraJobForEach(fence, CullingGroupItemJob, job, static_cast<int32_t>(job->items.size()),
                             CullingGroupCombine, JobFence());
    // The states are complete after this wait. The job data must not be used any more, since
    // CullingGroupCombine deletes it.
    SyncFence(fence);

    // A handler may dispose groups, this one or others: the walk goes over the
    // groups targeted when it began, and disposals wait until it is over.
    dynamic_array<CullingGroup*> targeted(kMemTempAlloc);
    for (CullingGroup* group : m_Groups)
        if (group->targetCamera == cameraInstanceID)
            targeted.push_back(group);
    // A handler may start another cull. The depth then reaches 2, and the inner call leaves the
    // disposals to the outer one, whose targeted list may still hold those groups.
    ++m_DispatchDepth;
    for (CullingGroup* group : targeted)
    {
        if (group->disposePending)
            continue;
        SendCullingGroupEvents(*group, [](uint8_t state) { return (state & kCullingGroupVisibleBit) != 0; });
        // Checked again because the first batch may have led its handler to dispose this very
        // group.
        if (group->disposePending)
            continue;
        SendCullingGroupEvents(*group, [](uint8_t) { return true; });
    }
    if (--m_DispatchDepth == 0)
    {
        // The pending list is moved out and the member made new before any group is destroyed, so
        // the walk does not depend on the member.
        dynamic_array<CullingGroup*> disposals = static_cast<dynamic_array<CullingGroup*>&&>(m_PendingDisposals);
        m_PendingDisposals = dynamic_array<CullingGroup*>(kMemCulling);
        for (CullingGroup* group : disposals)
        {
            // Leaving the list first sets the index to -1, so the destructor has no registry entry
            // left to remove.
            Remove(*group);
            KavelDelete(group, kMemCulling);
        }
    }
}

void CullingGroupRegistry::Dispose(CullingGroup* group)
{
    // A second call for a group already marked is ignored; otherwise it would be listed twice and
    // deleted twice.
    if (group == nullptr || group->disposePending)
        return;
    if (m_DispatchDepth > 0)
    {
        group->disposePending = true;
        m_PendingDisposals.push_back(group);
        return;
    }
    Remove(*group);
    KavelDelete(group, kMemCulling);
}

void DisposeCullingGroup(CullingGroup* group)
{
    // Covers groups disposed after shutdown, when there is no list to leave and no dispatch to
    // wait for.
    if (g_CullingGroupRegistry != nullptr)
        g_CullingGroupRegistry->Dispose(group);
    else
        KavelDelete(group, kMemCulling);
}

CullingGroupRegistry* GetCullingGroupRegistry()
{
    return g_CullingGroupRegistry;
}

void SetCullingGroupEventFunc(CullingGroupEventFunc function)
{
    g_CullingGroupEventFunc = function;
}
