#pragma once

// Sampling a clip's curves: the streamed key stream read forward into a
// per-curve cache of cubic segments, dense frames interpolated, constants
// copied. A ClipMemory belongs to one binding and one thread; constants are
// shared read-only.

#include "Runtime/Animation/Kinetra/ClipConstant.h"
#include "Runtime/Animation/Kinetra/Memory/Allocator.h"

#include <type_traits>

namespace kinetra
{

// One streamed curve's current segment: value = ((a·r + b)·r + c)·r + d with
// r = t - time.
struct StreamedCacheEntry
{
    float time;
    float a, b, c, d;
};

struct ClipMemory
{
    StreamedCacheEntry* m_StreamedCache = nullptr;
    uint32_t m_CacheCount = 0;
    float m_CachedTime = 0;
    // Byte offset in the key stream of the first group not yet read.
    int32_t m_ReadOffset = 0;
    uint32_t m_ConstantCount = 0;
};

// One float per curve, by curve index; null for a clip without curves.
struct ClipOutput
{
    float* m_Values = nullptr;
};

// The arguments of one sampling call, filled by the clip playable.
struct ClipMuscleInput
{
    float m_Time = 0;
    float m_PreviousTime = 0;
    int32_t m_TargetIndex = 0;
    float m_TargetTime = 1;
    float m_Speed = 1;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
};

struct ClipTime
{
    float m_Time;
    float m_Duration;
};

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);
// sampledCurveCount: between S + D and S + D + C; the constants beyond it are
// not copied by EvaluateClip.
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t sampledCurveCount, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

// Normalized time u to clip time: wrapped by the loop (plus one cycle when
// negative is set) or clamped without it, reversed when the speed's sign bit
// is set. Writes the wrapped normalized time and the whole cycles of u + the
// cycle offset.
ClipTime ComputeClipTime(bool loop, float normalizedTime, bool negative, float startTime, float stopTime,
                         float cycleOffset, float speed, float& wrappedTime, float& cycles);

void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
float EvaluateClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t curveIndex);

// The sections behind them.
void InitStreamedClipCache(const StreamedClip& streamed, ClipMemory& memory, memory::Allocator& allocator);
void ReleaseStreamedClipCache(ClipMemory& memory, memory::Allocator& allocator);
// Reads forward from the stored offset (from the first group when time went
// back). A group is read only when all its bytes lie within the stream; at
// the stream's end the seek stops as though the next group lay ahead.
void SeekStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float time);
void EvaluateStreamedClip(const StreamedClip& streamed, float time, ClipMemory& memory, float* output);
float EvaluateStreamedCurve(const StreamedClip& streamed, float time, ClipMemory& memory, uint32_t curveIndex);

struct DenseFrames
{
    int32_t lo;
    int32_t hi;
    float factor;
};
DenseFrames FindDenseFrames(const DenseClip& dense, float time);
void EvaluateDenseClip(const DenseClip& dense, float time, float* output);
float EvaluateDenseCurve(const DenseClip& dense, float time, uint32_t curveIndex);
void CopyConstantClip(const ConstantClip& constant, uint32_t count, float* output);
float GetConstantCurve(const ConstantClip& constant, uint32_t curveIndex);

static_assert(sizeof(StreamedCacheEntry) == 20);
static_assert(sizeof(ClipMemory) == 24 && alignof(ClipMemory) == 8 && offsetof(ClipMemory, m_CacheCount) == 8 &&
              offsetof(ClipMemory, m_CachedTime) == 12 && offsetof(ClipMemory, m_ReadOffset) == 16 &&
              offsetof(ClipMemory, m_ConstantCount) == 20);
static_assert(sizeof(ClipOutput) == 8);
static_assert(sizeof(ClipMuscleInput) == 28 && offsetof(ClipMuscleInput, m_Mirror) == 20 &&
              offsetof(ClipMuscleInput, m_CycleOffset) == 24);
static_assert(!std::is_polymorphic_v<ClipMemory> && !std::is_polymorphic_v<ClipMuscleInput>);

} // namespace kinetra
