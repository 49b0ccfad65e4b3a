/*
 * Turns a playback position into a clip time and samples the clip's curves there. Output is one
 * flat float array with the streamed curves first, then the dense and the constant ones. Dense and
 * constant curves are computed from the clip data alone, while streamed curves go through
 * ClipMemory, which keeps the current cubic segment of each curve and the read position. Sampling
 * forward therefore reads just the new keys, and stepping back starts over. A ClipMemory has to be
 * set up for the clip it is used with, and sampling changes it.
 */
#include "Runtime/Animation/Kinetra/ClipSampling.h"

#include "Runtime/Animation/Kinetra/KinetraMath.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace kinetra
{

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    return constant.m_Clip.IsNull() ? 0 : ClipCurveCount(*constant.m_Clip);
}

void InitStreamedClipCache(const StreamedClip& streamed, ClipMemory& memory, memory::Allocator& allocator)
{
    memory.m_CacheCount = streamed.curveCount;
    memory.m_StreamedCache = nullptr;
    if (streamed.curveCount != 0)
    {
        memory.m_StreamedCache = static_cast<StreamedCacheEntry*>(
            allocator.Allocate(sizeof(StreamedCacheEntry) * streamed.curveCount, alignof(float)));
        // A zeroed entry evaluates to 0 at finite times, which is the value of a curve until its
        // first key is read.
        std::memset(memory.m_StreamedCache, 0, sizeof(StreamedCacheEntry) * streamed.curveCount);
    }
    // Earlier than any finite time, so the first seek reads forward from offset 0.
    memory.m_CachedTime = -std::numeric_limits<float>::infinity();
    memory.m_ReadOffset = 0;
}

void ReleaseStreamedClipCache(ClipMemory& memory, memory::Allocator& allocator)
{
    if (memory.m_StreamedCache != nullptr)
        allocator.Deallocate(memory.m_StreamedCache);
    // Clearing the pointer makes a second release harmless.
    memory.m_StreamedCache = nullptr;
    memory.m_CacheCount = 0;
}

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t sampledCurveCount, memory::Allocator& allocator)
{
    ClipMemory* memory = new (allocator.Allocate(sizeof(ClipMemory), 8)) ClipMemory();
    // The constants come last, so they are what a reduced curve count cuts off: 10 streamed, 4
    // dense and 15 sampled curves leave 1 constant. sampledCurveCount must cover the streamed and
    // dense curves, or the unsigned subtraction wraps.
    memory->m_ConstantCount = sampledCurveCount - clip.m_StreamedClip.curveCount - clip.m_DenseClip.m_CurveCount;
    InitStreamedClipCache(clip.m_StreamedClip, *memory, allocator);
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    ReleaseStreamedClipCache(*memory, allocator);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator)
{
    ClipOutput* output = new (allocator.Allocate(sizeof(ClipOutput), 8)) ClipOutput();
    // Sized for all curves, not for the sampled count, so constants that are not sampled still
    // have a slot, which stays 0.
    const uint32_t count = ClipCurveCount(clip);
    if (count != 0)
    {
        output->m_Values = static_cast<float*>(allocator.Allocate(sizeof(float) * count, alignof(float)));
        std::memset(output->m_Values, 0, sizeof(float) * count);
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_Values != nullptr)
        allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

ClipTime ComputeClipTime(bool loop, float normalizedTime, bool negative, float startTime, float stopTime,
                         float cycleOffset, float speed, float& wrappedTime, float& cycles)
{
    const float shifted = normalizedTime + cycleOffset;
    // Truncation goes toward zero, so the fraction keeps the sign of the position: 2.25 gives 2
    // cycles and 0.25, and -0.25 gives zero cycles and -0.25.
    cycles = std::trunc(shifted);
    const float fraction = shifted - cycles;
    float w;
    // For negative positions the caller sets negative, which moves -0.25 to 0.75 and an exact -1
    // to 1, the end of the clip. Without looping the position is clamped and cycleOffset affects
    // cycles alone.
    if (loop)
        w = negative ? fraction + 1.0f : fraction;
    else
        w = normalizedTime < 0.0f ? 0.0f : normalizedTime > 1.0f ? 1.0f : normalizedTime;
    // Backward playback mirrors the position, 0.75 becoming 0.25. signbit also counts a speed of
    // -0.0 as backward.
    if (std::signbit(speed))
        w = 1.0f - w;
    wrappedTime = w;
    const float duration = stopTime - startTime;
    // A clip from 1 to 3 with w = 0.25 gives time 1.5 and duration 2.
    return ClipTime{startTime + duration * w, duration};
}

void SeekStreamedClip(const StreamedClip& streamed, ClipMemory& memory, float time)
{
    if (time == memory.m_CachedTime)
        return;
    size_t offset = static_cast<size_t>(memory.m_ReadOffset);
    // The cache holds just the last key read for each curve, so an earlier time needs the keys
    // read again from the start. The negated test sends NaN this way too.
    if (!(time >= memory.m_CachedTime))
    {
        memory.m_CachedTime = -std::numeric_limits<float>::infinity();
        offset = 0;
    }
    const uint8_t* data = reinterpret_cast<const uint8_t*>(streamed.data.data());
    const size_t size = static_cast<size_t>(streamed.data.size()) * sizeof(uint32_t);
    StreamedCacheEntry* cache = memory.m_StreamedCache;
    while (offset <= size && size - offset >= 8)
    {
        float groupTime;
        uint32_t keyCount;
        std::memcpy(&groupTime, data + offset, 4);
        // The offset stays at this group, so a later seek resumes here. With groups at 0, 0.5 and
        // 1, a seek to 0.7 applies the first two and stops at the third.
        if (groupTime > time)
            break;
        std::memcpy(&keyCount, data + offset + 4, 4);
        // A group whose keys run past the data is never read.
        if (keyCount > (size - offset - 8) / 20)
            break;
        const uint8_t* key = data + offset + 8;
        // Requests the memory just behind this group's keys, where the next group's header starts.
        // A prefetch doesn't fault, even past the end of the data.
        _mm_prefetch(reinterpret_cast<const char*>(key) + 20 * keyCount, _MM_HINT_T0);
        for (uint32_t k = 0; k < keyCount; ++k, key += 20)
        {
            uint32_t curve;
            std::memcpy(&curve, key, 4);
            StreamedCacheEntry& entry = cache[curve];
            entry.time = groupTime;
            // One copy fills all four coefficients, so a, b, c and d must stay adjacent in the
            // cache entry and in the key's order.
            std::memcpy(&entry.a, key + 4, 16);
        }
        offset += 8 + 20 * static_cast<size_t>(keyCount);
    }
    memory.m_CachedTime = time;
    memory.m_ReadOffset = static_cast<int32_t>(offset);
}

namespace
{
inline float StreamedSegmentValue(const StreamedCacheEntry& e, float time)
{
    // The cubic is relative to its key's time. With a = b = 0, c = 2, d = 1 and r = 0.5 the value
    // is 2.
    const float r = time - e.time;
    return ((e.a * r + e.b) * r + e.c) * r + e.d;
}
} // namespace

void EvaluateStreamedClip(const StreamedClip& streamed, float time, ClipMemory& memory, float* output)
{
    SeekStreamedClip(streamed, memory, time);
    const StreamedCacheEntry* cache = memory.m_StreamedCache;
    const uint32_t count = memory.m_CacheCount;
    const math::vec4 t = math::Splat(time);
    uint32_t i = 0;
    // Four entries of five floats are five registers; shuffles gather each
    // coefficient of the four into one.
    for (; i + 4 <= count; i += 4)
    {
        // The load treats the entries as plain floats, so each must be exactly time, a, b, c, d.
        // The registers then begin with time0 a0 b0 c0, then d0 time1 a1 b1, and so on up to a3 b3
        // c3 d3.
        const float* f = &cache[i].time;
        const math::vec4 v0 = _mm_loadu_ps(f), v1 = _mm_loadu_ps(f + 4), v2 = _mm_loadu_ps(f + 8),
                         v3 = _mm_loadu_ps(f + 12), v4 = _mm_loadu_ps(f + 16);
        // (x[i0], x[i1], y[i2], y[i3]) then the even lanes of two pairs.
#define KINETRA_PICK(x, y, i0, i2) _mm_shuffle_ps(x, y, _MM_SHUFFLE(i2, i2, i0, i0))
#define KINETRA_JOIN(lo, hi) _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))
        const math::vec4 start = KINETRA_JOIN(KINETRA_PICK(v0, v1, 0, 1), KINETRA_PICK(v2, v3, 2, 3));
        const math::vec4 a = KINETRA_JOIN(KINETRA_PICK(v0, v1, 1, 2), KINETRA_PICK(v2, v4, 3, 0));
        const math::vec4 b = KINETRA_JOIN(KINETRA_PICK(v0, v1, 2, 3), KINETRA_PICK(v3, v4, 0, 1));
        const math::vec4 c = KINETRA_JOIN(KINETRA_PICK(v0, v2, 3, 0), KINETRA_PICK(v3, v4, 1, 2));
        const math::vec4 d = KINETRA_JOIN(KINETRA_PICK(v1, v2, 0, 1), KINETRA_PICK(v3, v4, 2, 3));
#undef KINETRA_PICK
#undef KINETRA_JOIN
        const math::vec4 r = _mm_sub_ps(t, start);
        const math::vec4 value =
            _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(a, r), b), r), c), r), d);
        _mm_storeu_ps(output + i, value);
    }
    // Handles the up to three curves left over: 10 curves take two rounds of four, then two here.
    for (; i < count; ++i)
        output[i] = StreamedSegmentValue(cache[i], time);
}

float EvaluateStreamedCurve(const StreamedClip& streamed, float time, ClipMemory& memory, uint32_t curveIndex)
{
    // The seek advances all streamed curves, not just this one, so the same memory can go on to
    // serve a full evaluation.
    SeekStreamedClip(streamed, memory, time);
    return StreamedSegmentValue(memory.m_StreamedCache[curveIndex], time);
}

DenseFrames FindDenseFrames(const DenseClip& dense, float time)
{
    // At rate 30 with begin time 0, time 0.55 gives x = 16.5, so frames 16 and 17 are mixed with
    // factor 0.5.
    const float x = (time - dense.m_BeginTime) * dense.m_SampleRate;
    // Truncation toward zero; times far outside the int range (and NaN,
    // from damaged rates) land on the ends instead of overflowing.
    const float whole = std::trunc(x);
    constexpr float kLimit = 1.0e9f;
    const int32_t k = whole >= kLimit ? static_cast<int32_t>(kLimit)
                      : whole <= -kLimit ? -static_cast<int32_t>(kLimit)
                      : whole == whole  ? static_cast<int32_t>(whole)
                                        : 0;
    const int32_t last = dense.m_FrameCount - 1;
    DenseFrames frames;
    frames.lo = k < 0 ? 0 : k > last ? last : k;
    // From the last frame on, or a full frame or more before the first, hi equals lo, so a finite
    // factor has no effect.
    const int32_t next = k + 1 > 0 ? k + 1 : 0;
    frames.hi = next > last ? last : next;
    frames.factor = x - whole;
    return frames;
}

void EvaluateDenseClip(const DenseClip& dense, float time, float* output)
{
    const DenseFrames frames = FindDenseFrames(dense, time);
    const uint32_t count = dense.m_CurveCount;
    // Samples lie frame by frame: with 4 curves, frame 16 starts at element 64. The index is
    // widened first so the product isn't limited to 32 bits.
    const float* lo = dense.m_SampleArray.data() + static_cast<size_t>(frames.lo) * count;
    const float* hi = dense.m_SampleArray.data() + static_cast<size_t>(frames.hi) * count;
    for (uint32_t i = 0; i < count; ++i)
        output[i] = lo[i] + frames.factor * (hi[i] - lo[i]);
}

float EvaluateDenseCurve(const DenseClip& dense, float time, uint32_t curveIndex)
{
    const DenseFrames frames = FindDenseFrames(dense, time);
    const size_t count = dense.m_CurveCount;
    const float lo = dense.m_SampleArray[static_cast<size_t>(frames.lo) * count + curveIndex];
    const float hi = dense.m_SampleArray[static_cast<size_t>(frames.hi) * count + curveIndex];
    return lo + frames.factor * (hi - lo);
}

// count may be smaller than the section, leaving out its last constants, but must not exceed it.
void CopyConstantClip(const ConstantClip& constant, uint32_t count, float* output)
{
    std::memcpy(output, constant.data.data(), sizeof(float) * count);
}

float GetConstantCurve(const ConstantClip& constant, uint32_t curveIndex)
{
    return constant.data[curveIndex];
}

void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    const uint32_t s = clip.m_StreamedClip.curveCount;
    const uint32_t d = clip.m_DenseClip.m_CurveCount;
    if (s != 0)
        EvaluateStreamedClip(clip.m_StreamedClip, time, memory, output.m_Values);
    if (d != 0)
        EvaluateDenseClip(clip.m_DenseClip, time, output.m_Values + s);
    if (memory.m_ConstantCount != 0)
        CopyConstantClip(clip.m_ConstantClip, memory.m_ConstantCount, output.m_Values + s + d);
}

float EvaluateClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t curveIndex)
{
    const uint32_t s = clip.m_StreamedClip.curveCount;
    if (curveIndex < s)
        return EvaluateStreamedCurve(clip.m_StreamedClip, time, memory, curveIndex);
    // Rebased to the dense section: with 10 streamed and 4 dense curves, index 12 is dense curve
    // 2, and index 15 becomes 5 and then constant 1. curveIndex must be below ClipCurveCount.
    const uint32_t dense = curveIndex - s;
    if (dense < clip.m_DenseClip.m_CurveCount)
        return EvaluateDenseCurve(clip.m_DenseClip, time, dense);
    return GetConstantCurve(clip.m_ConstantClip, dense - clip.m_DenseClip.m_CurveCount);
}

} // namespace kinetra
