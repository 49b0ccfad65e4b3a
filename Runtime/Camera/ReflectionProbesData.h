#pragma once

#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Jobs/JobTypes.h"

#include <cstdint>

// The reflection probe system's blend result is the per-object probe block.
using ReflectionProbeBlendInfo = ReflectionProbeBlock;

// One cube probe's shader values.
struct ReflectionProbeCubeRecord
{
    TextureID texture;
    Vector4f hdrDecode;
    Vector3f position;
    float boxProjection; // 1 or 0
    int32_t importance;
};
static_assert(sizeof(ReflectionProbeCubeRecord) == 40, "ten words");

// Position and forward axis of a card probe.
struct ReflectionProbeCardFrame
{
    Vector3f position;
    Vector3f forward;
};

struct ReflectionProbeCardRecord
{
    Vector3f right; // over the world x scale
    Vector3f up;    // over the world y scale
    TextureID texture;
    Vector4f hdrDecode;
};
static_assert(sizeof(ReflectionProbeCardRecord) == 44, "eleven words");

// The bounds and shader values of every enabled probe, as the render loops
// read them; the loops copy it when culling starts and their jobs read only
// that copy.
struct ReflectionProbesData
{
    ReflectionProbesData();

    dynamic_array<AABB> cubeBounds;
    dynamic_array<ReflectionProbeCubeRecord> cubeRecords;
    dynamic_array<ReflectionProbeCardFrame> cardFrames;
    dynamic_array<ReflectionProbeCardRecord> cardRecords;
    ReflectionProbeBlendInfo defaultBlendInfo;

    // The blend of up to two cube probes for the lookup bounds. usage: 1 blend
    // probes, 2 blend probes and the default, 3 the first probe alone. An
    // anchor probe index other than -1 is the only candidate.
    void ComputeBlendInfo(const AABB& lookupBounds, int32_t anchorIndex, int32_t anchorImportance, int32_t usage,
                          ReflectionProbeBlendInfo& out) const;
};

// -1 for boxes that do not meet (touching boxes meet), else the overlap's
// volume, at least 0.00001.
float ComputeIntersectionVolume(const AABB& a, const AABB& b);
// The share of the first probe; importance1 -1 and weight1 0 for one probe.
float ComputeBlendWeight(int32_t importance0, const AABB& bounds0, int32_t importance1, const AABB& bounds1,
                         const AABB& lookupBounds, int32_t usage, float weight0, float weight1);

struct ReflectionProbeCandidate
{
    int64_t probe;
    float weight;
    int32_t importance;
};
struct ReflectionProbeCandidateContext
{
    const AABB* lookupBounds;
    const ReflectionProbesData* data;
};
// True when a goes first: higher importance, then the clearly larger
// weight, then the probe box nearer the lookup centre.
bool CompareProbeCandidates(const ReflectionProbeCandidateContext& context, const ReflectionProbeCandidate& a,
                            const ReflectionProbeCandidate& b);

// The probe data that culling copies into each shared renderer scene; null
// for none. Set by the probe manager on the main thread.
void SetSceneReflectionProbesData(const ReflectionProbesData* data);
const ReflectionProbesData* GetSceneReflectionProbesData();

// Blend infos for many lookup bounds on the job workers (no anchors); out
// has count entries, ready once fence is synced. data, bounds and out must
// outlive the jobs.
struct ReflectionProbeBlendJobData;
ReflectionProbeBlendJobData* ScheduleBlendInfoJobs(const ReflectionProbesData& data, const AABB* lookupBounds,
                                                   size_t count, int32_t usage, ReflectionProbeBlendInfo* out,
                                                   JobFence& fence);
// Syncs the fence and frees the job data.
void CompleteBlendInfoJobs(ReflectionProbeBlendJobData* jobs, JobFence& fence);
