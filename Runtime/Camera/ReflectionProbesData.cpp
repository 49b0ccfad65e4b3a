/*
 * Chooses up to two cube probes for a box and writes their shader values and a blend share into a
 * per-object block. ComputeBlendInfo gathers the probes whose boxes meet the lookup box, sorts
 * them with CompareProbeCandidates, copies the leaders and gets the share from ComputeBlendWeight.
 * The range jobs call that same const method for many boxes, so the probe arrays must stay
 * unchanged until CompleteBlendInfoJobs has synced the fence. The scene pointer is stored as
 * given, so its target must live until another pointer or null is set.
 */
#include "Runtime/Camera/ReflectionProbesData.h"

#include "Runtime/Core/Jobs/JobSystem.h"

#include <algorithm>
#include <cstring>

namespace
{
// Keeps the divisor in ComputeBlendWeight above zero for flat lookup boxes and gives touching
// boxes a positive weight.
constexpr float kMinReflectionProbeVolume = 0.00001f;

// Shared faces count as inside, so equal boxes are each inside the other and ComputeBlendWeight
// settles them with its first nesting test.
bool ReflectionBoxInside(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        if (innerMin[i] < outerMin[i] || innerMin[i] > outerMax[i] || innerMax[i] < outerMin[i] ||
            innerMax[i] > outerMax[i])
            return false;
    }
    return true;
}

AABB ReflectionBoxUnion(const AABB& a, const AABB& b)
{
    const Vector3f aMin = a.GetMin(), aMax = a.GetMax(), bMin = b.GetMin(), bMax = b.GetMax();
    Vector3f lo, hi;
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = std::min(aMin[i], bMin[i]);
        hi[i] = std::max(aMax[i], bMax[i]);
    }
    // AABB takes a centre and half sizes: x ranges 0 to 2 and 1 to 5 give lo 0 and hi 5, so centre
    // 2.5 and extent 2.5.
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// One index reads both arrays, so cubeBounds and cubeRecords must stay the same length and order.
void FillReflectionEntry(const ReflectionProbesData& data, int64_t probe, ReflectionProbeEntry& entry)
{
    const AABB& bounds = data.cubeBounds[static_cast<size_t>(probe)];
    const ReflectionProbeCubeRecord& record = data.cubeRecords[static_cast<size_t>(probe)];
    entry.boxCenter = bounds.m_Center;
    entry.boxExtents = bounds.m_Extent;
    entry.texture = record.texture;
    entry.hdrDecode = record.hdrDecode;
    // ComputeBlendInfo reads w back to decide whether this entry's box has to grow.
    entry.position = Vector4f(record.position.x, record.position.y, record.position.z, record.boxProjection);
}
} // namespace

ReflectionProbesData::ReflectionProbesData()
    : cubeBounds(kMemRenderer), cubeRecords(kMemRenderer), cardFrames(kMemRenderer), cardRecords(kMemRenderer)
{
    std::memset(&defaultBlendInfo, 0, sizeof defaultBlendInfo);
}

float ComputeIntersectionVolume(const AABB& a, const AABB& b)
{
    const Vector3f aMin = a.GetMin(), aMax = a.GetMax(), bMin = b.GetMin(), bMax = b.GetMax();
    float volume = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (aMin[i] > bMax[i] || bMin[i] > aMax[i])
            return -1.0f;
        // The overlap on one axis; boxes that only touch give 0 here, and the floor below turns
        // that into a small positive volume.
        volume *= std::min(aMax[i], bMax[i]) - std::max(aMin[i], bMin[i]);
    }
    return std::max(volume, kMinReflectionProbeVolume);
}

// The weights are overlap volumes. With a lookup volume of 8, weight0 6 and weight1 4, the share
// is 6/8 = 0.75 if probe 0 is more important, 1 - 4/8 = 0.5 if probe 1 is, and 6/10 = 0.6 if they
// tie and neither box holds the other.
float ComputeBlendWeight(int32_t importance0, const AABB& bounds0, int32_t importance1, const AABB& bounds1,
                         const AABB& lookupBounds, int32_t usage, float weight0, float weight1)
{
    const Vector3f& e = lookupBounds.m_Extent;
    const float volume = std::max(2.0f * e.x * 2.0f * e.y * 2.0f * e.z, kMinReflectionProbeVolume);
    if (weight1 > 0.0f)
    {
        if (importance0 > importance1)
            return weight0 / volume;
        if (importance1 > importance0)
            return 1.0f - weight1 / volume;
        // At equal importance the inner probe takes the part of the lookup box it covers and the
        // outer one gets the rest.
        if (ReflectionBoxInside(bounds0, bounds1))
            return weight0 / volume;
        if (ReflectionBoxInside(bounds1, bounds0))
            return 1.0f - weight1 / volume;
        return weight0 / (weight0 + weight1);
    }
    // With one probe the second entry still holds the default, which gets the remainder: overlap 2
    // of volume 8 gives a share of 0.25.
    if (usage == 2)
        return std::clamp(weight0 / volume, 0.0f, 1.0f);
    return 1.0f;
}

bool CompareProbeCandidates(const ReflectionProbeCandidateContext& context, const ReflectionProbeCandidate& a,
                            const ReflectionProbeCandidate& b)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    const float difference = a.weight - b.weight;
    // The squared limit means weights within about 0.003 count as equal: 0.500 and 0.502 go on to
    // the distance test.
    if (difference * difference > 0.00001f)
        return a.weight > b.weight;
    const Vector3f& centre = context.lookupBounds->m_Center;
    const Vector3f da = context.data->cubeBounds[static_cast<size_t>(a.probe)].m_Center - centre;
    const Vector3f db = context.data->cubeBounds[static_cast<size_t>(b.probe)].m_Center - centre;
    return Dot(da, da) < Dot(db, db);
}

void ReflectionProbesData::ComputeBlendInfo(const AABB& lookupBounds, int32_t anchorIndex, int32_t anchorImportance,
                                            int32_t usage, ReflectionProbeBlendInfo& out) const
{
    // Every early return leaves a complete block, and a single probe leaves the default in the
    // second entry.
    out = defaultBlendInfo;
    if (cubeBounds.empty())
        return;

    dynamic_array<ReflectionProbeCandidate> candidates(kMemTempAlloc);
    if (anchorIndex != -1)
    {
        candidates.push_back({anchorIndex, 1.0f, anchorImportance});
        // Overrides the caller's usage so that the anchor gets the full blend of 1.
        usage = 3;
    }
    else
    {
        for (size_t i = 0; i < cubeBounds.size(); ++i)
        {
            const float volume = ComputeIntersectionVolume(lookupBounds, cubeBounds[i]);
            if (volume > 0.0f)
                candidates.push_back({static_cast<int64_t>(i), volume, cubeRecords[i].importance});
        }
        const ReflectionProbeCandidateContext context{&lookupBounds, this};
        std::sort(candidates.begin(), candidates.end(),
                  [&context](const ReflectionProbeCandidate& a, const ReflectionProbeCandidate& b)
                  { return CompareProbeCandidates(context, a, b); });
    }
    if (candidates.empty())
        return;

    FillReflectionEntry(*this, candidates[0].probe, out.probes[0]);
    const bool two = candidates.size() >= 2;
    if (two)
        FillReflectionEntry(*this, candidates[1].probe, out.probes[1]);

    if (usage == 3)
        out.blend = 1.0f;
    else
        out.blend = ComputeBlendWeight(candidates[0].importance, cubeBounds[static_cast<size_t>(candidates[0].probe)],
                                       two ? candidates[1].importance : -1,
                                       two ? cubeBounds[static_cast<size_t>(candidates[1].probe)] : AABB::zero,
                                       lookupBounds, usage, candidates[0].weight, two ? candidates[1].weight : 0.0f);

    // Runs after the blend is computed and changes only the copied boxes. A probe spanning x 0 to
    // 4 with a lookup box from 3 to 6 becomes 0 to 6, so the projection box holds the whole lookup
    // box.
    for (ReflectionProbeEntry& entry : out.probes)
    {
        if (entry.position.w > 0.0f)
        {
            const AABB grown = ReflectionBoxUnion(AABB(entry.boxCenter, entry.boxExtents), lookupBounds);
            entry.boxCenter = grown.m_Center;
            entry.boxExtents = grown.m_Extent;
        }
    }
}

namespace
{
const ReflectionProbesData* g_SceneReflectionProbesData = nullptr;
}

void SetSceneReflectionProbesData(const ReflectionProbesData* data)
{
    g_SceneReflectionProbesData = data;
}

const ReflectionProbesData* GetSceneReflectionProbesData()
{
    return g_SceneReflectionProbesData;
}

struct ReflectionProbeBlendJobData
{
    const ReflectionProbesData* data;
    const AABB* bounds;
    ReflectionProbeBlendInfo* out;
    int32_t usage;
    JobRange ranges[kMaxJobRanges];
};

namespace
{
void ReflectionProbeBlendRangeJob(void* userData, unsigned index)
{
    const auto& jobs = *static_cast<const ReflectionProbeBlendJobData*>(userData);
    const JobRange& range = jobs.ranges[index];
    // Writes only the out entries of its own range, so jobs need no lock as long as the ranges do
    // not overlap.
    for (uint64_t i = range.start; i < range.start + range.count; ++i)
        jobs.data->ComputeBlendInfo(jobs.bounds[i], -1, -1, jobs.usage, jobs.out[i]);
}
} // namespace

ReflectionProbeBlendJobData* ScheduleBlendInfoJobs(const ReflectionProbesData& data, const AABB* lookupBounds,
                                                   size_t count, int32_t usage, ReflectionProbeBlendInfo* out,
                                                   JobFence& fence)
{
    // On the heap because the jobs still read it after this function returns.
    auto* jobs = new ReflectionProbeBlendJobData{&data, lookupBounds, out, usage, {}};
    const int32_t rangeCount = SplitIntoJobRanges(jobs->ranges, count, 64);
    ScheduleJobForEach(fence, &ReflectionProbeBlendRangeJob, jobs, rangeCount, nullptr, kJobKickImmediate);
    return jobs;
}

void CompleteBlendInfoJobs(ReflectionProbeBlendJobData* jobs, JobFence& fence)
{
    // The sync has to come first, since running jobs read their ranges from this record.
    SyncFence(fence);
    delete jobs;
}
