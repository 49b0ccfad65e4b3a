#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

struct ActiveLights;
class RenderNodeQueue;

// One light touching an object: the culled light record's index and how
// much it matters there.
struct ObjectLightEntry
{
    uint32_t lightIndex;
    float importance;
};

// The top bit of a node's offset: the node received a light of the culler's
// second pass.
constexpr int32_t kObjectLightFilterMark = static_cast<int32_t>(0x80000000u);
constexpr int32_t kObjectLightOffsetMask = 0x7FFFFFFF;

// Per node, its lights sorted by importance, highest first. Node i's lights
// are entries[offsets[i] & mask, offsets[i + 1] & mask); offsets[count] is
// the total.
struct ObjectLightLists
{
    dynamic_array<ObjectLightEntry> entries{kMemTempJobAlloc};
    dynamic_array<int32_t> offsets{kMemTempJobAlloc};

    uint32_t GetNodeCount() const { return offsets.empty() ? 0 : static_cast<uint32_t>(offsets.size() - 1); }
    const ObjectLightEntry* GetLights(uint32_t node) const { return entries.data() + (offsets[node] & kObjectLightOffsetMask); }
    int32_t GetLightCount(uint32_t node) const
    {
        return (offsets[node + 1] & kObjectLightOffsetMask) - (offsets[node] & kObjectLightOffsetMask);
    }
    bool HasFilterMark(uint32_t node) const { return (offsets[node] & kObjectLightFilterMark) != 0; }
};

// The node ranges of the light-list jobs: about 500 node-light pairs each
// (at least max(1, nodes / ceil(nodes x lights / 500)) nodes), at most
// kMaxJobRanges. Returns the number of ranges written.
int32_t SplitObjectLightListRanges(uint32_t nodeCount, uint32_t lightCount, JobRange* ranges);

// Schedules the jobs that fill output for every node of the queue with the
// culled lights that touch it, then combine their lists; returns at once.
// Nothing is scheduled (and output is left empty) without nodes or lights.
// On the deferred paths (2 and 3) only nodes drawn forward get lights.
// Reads the nodes, the lights and their shaders until the fence is done.
void ScheduleObjectLightListJobs(int32_t renderingPath, const RenderNodeQueue& nodes, const ActiveLights& lights,
                                 ObjectLightLists& output, JobFence& fence);
