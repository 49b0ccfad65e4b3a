#pragma once

#include "Runtime/Core/Jobs/JobTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class Shader;
struct ForwardPassRecord;
struct DeferredRecordOrder;
struct ForwardRecordOrder;
struct MotionVectorRecord;
struct MotionVectorRecordOrder;
struct PrepassObjectOrder;
struct RenderObject;

// The fields both pass record kinds start with, in this order.
struct RenderPassRecord
{
    uint64_t sortKey;
    int32_t nodeIndex;
    // Replacement passes: the sub-shader drawn; depth passes: the shadow-caster pass index.
    int32_t subShaderIndex;
    // The replacement shader when one is set, else the material's own.
    Shader* shader;
    int32_t materialIndex;
    float lodFade;
};

// One drawable (node, material slot) of a replacement or depth-normals pass.
struct ReplacementPassRecord : RenderPassRecord
{
    // Sorting-layer value + 0x8000 in the high half, sorting order + 0x8000 in the low half.
    uint32_t sortingKey;
    uint16_t secondarySort;
};

// One drawable of a depth pass.
struct DepthPassRecord : RenderPassRecord
{
};

// A zeroed record with the neutral sorting key, ready to be filled.
ReplacementPassRecord MakeReplacementPassRecord();

// The composite draw-order key of both record kinds: sub-shader, static batch,
// coarse view depth, material, mesh and material slot, most significant first.
uint64_t MakeRenderRecordSortKey(int32_t materialIndex, uint32_t meshId, int32_t materialInstanceId, float viewDepth,
                                 uint32_t staticBatchId, int32_t subShaderIndex);

// sortingKey, then sortKey ascending, then secondarySort descending.
bool Less(const ReplacementPassRecord& a, const ReplacementPassRecord& b);
// sortKey ascending only.
bool Less(const DepthPassRecord& a, const DepthPassRecord& b);

// Sorts the records in place, handing large sub-ranges to at most four jobs
// that start after the dependency (a cleared fence means none). The returned
// fence completes when the whole sort has finished; the records must stay
// alive and untouched until then.
JobFence ParallelSort(ReplacementPassRecord* records, size_t count, const JobFence& dependency);
JobFence ParallelSort(DepthPassRecord* records, size_t count, const JobFence& dependency);
// One part of a shadow caster, ordered by key alone.
struct ShadowCasterSortRecord
{
    uint64_t key;
    int32_t casterIndex;
    uint64_t partIndex;
};
bool Less(const ShadowCasterSortRecord& a, const ShadowCasterSortRecord& b);
JobFence ParallelSort(ShadowCasterSortRecord* records, size_t count, const JobFence& dependency);
// The forward loop's records by its opaque or its transparent order; the
// order is copied.
JobFence ParallelSort(ForwardPassRecord* records, size_t count, const ForwardRecordOrder& order, bool opaque,
                      const JobFence& dependency);

// The deferred loop's copy of the opaque objects by its draw order.
JobFence ParallelSort(RenderObject* records, size_t count, const DeferredRecordOrder& order,
                      const JobFence& dependency);
// The light pre-pass loop's opaque objects by its draw order.
JobFence ParallelSort(RenderObject* records, size_t count, const PrepassObjectOrder& order, const JobFence& dependency);
// The motion-vector loop's records by their draw order.
JobFence ParallelSort(MotionVectorRecord* records, size_t count, const MotionVectorRecordOrder& order,
                      const JobFence& dependency);

// The job budget of a sort of count records: none below 64, then one more per
// doubling, at most four.
int32_t ParallelSortMaxJobs(size_t count);

// The slot counter of one sort, the only word its jobs share.
struct ParallelSortSlotCounter
{
    std::atomic<int32_t> lastSlot{-1};
    int32_t maxJobs = 0;
};
// Takes the next job slot: its number, or -1 when the range is to be sorted on
// the calling thread (all slots gone; the counter then stays at the maximum).
int32_t TakeParallelSortSlot(ParallelSortSlotCounter& counter);
