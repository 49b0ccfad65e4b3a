// Clip sampling and value blending of the animation runtime beside plain
// scalar code doing the same work: a 256-curve streamed clip stepped forward
// at 60 Hz through its 10 s (the same key stream read word by word into
// {start, a, b, c, d} per curve, then the Horner form), and a three-input
// weighted mix of 256 floats, 64 positions and 64 quaternions with mixed
// masks, completed from defaults.
#include "Benchmarks/RuntimeStaticsBenchmarkMain.h"
#include "Runtime/Animation/Kinetra/ClipSampling.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
using namespace kinetra;
using namespace kinetra_test;

// Sizes shared by the stream builder, the sampler and both clip benchmarks. 300 groups at 30 per
// second start at 0 s and end at 299/30, about 9.967 s, and steps 0 to 600 at 60 Hz reach exactly
// 10 s, so the last step has consumed the whole stream.
constexpr uint32_t kClipCurves = 256;
constexpr int kClipGroups = 300;
constexpr int kClipSteps = 600;

// Every group holds a key for every curve, so each curve gets a new cubic 30 times a second. The
// constant term equals the group number, which makes a wrong segment obvious: near 10 s all curves
// lie a little above 299.
ClipSpec BenchmarkStreamSpec()
{
    ClipSpec spec;
    spec.streamedCurveCount = kClipCurves;
    for (int g = 0; g < kClipGroups; ++g)
    {
        StreamGroup group{float(g) / 30.0f, {}};
        for (uint32_t c = 0; c < kClipCurves; ++c)
            group.keys.push_back(StreamKey{c, 0.01f * float(c % 7), -0.2f, 0.5f + 0.001f * float(c), float(g)});
        spec.groups.push_back(group);
    }
    spec.stopTime = 10;
    return spec;
}

template <class T> T* CHeapArray(size_t count)
{
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up: 100
    // bytes become 128, 1024 stay 1024. The memory is uninitialised and no constructors run, so T
    // must be a plain type, and the caller releases the block with std::free.
    return static_cast<T*>(std::aligned_alloc(64, (sizeof(T) * count + 63) / 64 * 64));
}

struct ReferenceSegment
{
    // One cubic piece of a curve: the value at time t is a*r^3 + b*r^2 + c*r + d with r = t -
    // start.
    float start, a, b, c, d;
};

// The same seek as the runtime's, scalar, over its own cache.
struct ReferenceStreamSampler
{
    // Groups lie back to back: the time as float bits, the key count, then five words per key
    // (curve index, a, b, c, d). The sampler borrows both the words and the cache, so the caller
    // keeps them alive and frees them.
    const uint32_t* words;
    size_t wordCount;
    ReferenceSegment* cache;
    // Minus infinity differs from any real time and lies below it, so the first call seeks without
    // taking the rewind branch.
    float cachedTime = -std::numeric_limits<float>::infinity();
    // Word index of the next group not yet applied. It stays between calls, so stepping forward
    // reads each group once.
    size_t at = 0;

    void Evaluate(float t, float* out)
    {
        // Asking again for the same time skips the seek and evaluates the cached segments.
        if (t != cachedTime)
        {
            // Going back restarts from the first group. The negated test also catches NaN on
            // either side, where a plain t < cachedTime would not rewind. The cache is not
            // cleared, so the replay relies on the first group, at time 0, keying every curve.
            if (!(t >= cachedTime))
                at = 0;
            while (at + 2 <= wordCount)
            {
                float time;
                std::memcpy(&time, &words[at], 4);
                // A group that starts exactly at t is applied. The first later one stops the loop
                // and is kept for a following call.
                if (time > t)
                    break;
                const uint32_t keys = words[at + 1];
                // Dividing the remaining words by 5 avoids overflow in 5 * keys, and the loop
                // condition keeps the subtraction from going below zero. With 12 words left after
                // the header, at most 2 keys are accepted.
                if (keys > (wordCount - at - 2) / 5)
                    break;
                for (uint32_t k = 0; k < keys; ++k)
                {
                    const uint32_t* key = &words[at + 2 + 5 * k];
                    // The curve index is used directly, so the cache needs an entry for each index
                    // in the stream. When several groups are passed in one seek, the latest key of
                    // a curve wins.
                    ReferenceSegment& s = cache[key[0]];
                    s.start = time;
                    std::memcpy(&s.a, key + 1, 4);
                    std::memcpy(&s.b, key + 2, 4);
                    std::memcpy(&s.c, key + 3, 4);
                    std::memcpy(&s.d, key + 4, 4);
                }
                // Two header words plus five per key: 1282 words for a group of 256 keys.
                at += 2 + 5 * size_t(keys);
            }
            cachedTime = t;
        }
        for (uint32_t i = 0; i < kClipCurves; ++i)
        {
            const ReferenceSegment& s = cache[i];
            // Time is relative to the segment's start. At t = 0.05 the group at 1/30 s is current,
            // so r is about 0.0167 and curve 0 (a = 0, b = -0.2, c = 0.5, d = 1) gives about
            // 1.0083.
            const float r = t - s.start;
            out[i] = ((s.a * r + s.b) * r + s.c) * r + s.d;
        }
    }
};

// One iteration plays the whole clip, 601 evaluations of 256 curves. Clip memory and output are
// created once outside the timed loop, so from the second iteration on step 0 jumps back from 10 s
// to 0.
void BM_EvaluateStreamedClip(benchmark::State& state)
{
    memory::ChainedAllocator blocks(1 << 20);
    const Clip& clip = *BuildClipConstant(BenchmarkStreamSpec(), blocks)->m_Clip;
    CountingAllocator allocator;
    ClipMemory* memory = CreateClipMemory(clip, kClipCurves, allocator);
    ClipOutput* output = CreateClipOutput(clip, allocator);
    double sum = 0;
    for (auto _ : state)
    {
        for (int step = 0; step <= kClipSteps; ++step)
            EvaluateClip(clip, float(step) / 60.0f, *memory, *output);
        sum += output->m_Values[kClipCurves - 1];
        benchmark::ClobberMemory();
    }
    // Checked against the reference at the end time.
    std::vector<ReferenceSegment> cache(kClipCurves, ReferenceSegment{});
    std::vector<float> expected(kClipCurves);
    // Reads the runtime clip's own words, so both sides sample identical keys.
    ReferenceStreamSampler check{clip.m_StreamedClip.data.data(), clip.m_StreamedClip.data.size(), cache.data()};
    check.Evaluate(10.0f, expected.data());
    // The comparison is exact: the reference jumps straight to 10 s while the runtime arrived in
    // 601 steps, so both must end on the same segment and round the same way. Changing the order
    // of operations in the Horner form on one side can break it. It has to run before the output
    // is destroyed.
    for (uint32_t i = 0; i < kClipCurves; ++i)
        if (output->m_Values[i] != expected[i])
            state.SkipWithError("the runtime's values differ from the reference");
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * (kClipSteps + 1) * kClipCurves);
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
}
BENCHMARK(BM_EvaluateStreamedClip)->Unit(benchmark::kMicrosecond);

void BM_EvaluateStreamedClipReference(benchmark::State& state)
{
    const ClipSpec spec = BenchmarkStreamSpec();
    const std::vector<uint32_t> stream = StreamWords(spec.groups, true);
    uint32_t* words = CHeapArray<uint32_t>(stream.size());
    std::memcpy(words, stream.data(), stream.size() * 4);
    ReferenceSegment* cache = CHeapArray<ReferenceSegment>(kClipCurves);
    // The heap block starts uninitialised; a zeroed segment evaluates to 0 until a key replaces
    // it.
    std::memset(cache, 0, sizeof(ReferenceSegment) * kClipCurves);
    float* out = CHeapArray<float>(kClipCurves);
    ReferenceStreamSampler sampler{words, stream.size(), cache};
    double sum = 0;
    for (auto _ : state)
    {
        for (int step = 0; step <= kClipSteps; ++step)
            sampler.Evaluate(float(step) / 60.0f, out);
        sum += out[kClipCurves - 1];
        benchmark::ClobberMemory();
    }
    // The self-comparison fails only for NaN. The last curve should end near 299.02, so 0 there
    // means no key was applied.
    if (!(out[0] == out[0]) || out[kClipCurves - 1] == 0)
        state.SkipWithError("no values");
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * (kClipSteps + 1) * kClipCurves);
    std::free(out);
    std::free(cache);
    std::free(words);
}
BENCHMARK(BM_EvaluateStreamedClipReference)->Unit(benchmark::kMicrosecond);
// bench-target: BM_EvaluateStreamedClip <= 1.0x BM_EvaluateStreamedClipReference

constexpr uint32_t kBlendFloats = 256, kBlendPositions = 64, kBlendQuaternions = 64;
constexpr int kBlendInputs = 3;
// The weights add up to 0.95, so even a value set by all three inputs needs a share of its
// default.
const float kBlendWeights[kBlendInputs] = {0.5f, 0.3f, 0.15f};

// Input i flags value v unless (v + i) % 4 == 3; every value is set by one.
bool BlendFlag(int input, uint32_t v)
{
    // Over v % 4 = 0, 1, 2, 3 the inputs present are all, 0 and 1, 0 and 2, 1 and 2, with total
    // weights 0.95, 0.8, 0.65 and 0.45. Each case therefore reaches the completion step.
    return (v + uint32_t(input)) % 4 != 3;
}

float BlendValue(int input, uint32_t v, int component)
{
    // Repeatable values from -1 to 1.5 in steps of 0.25. Input 1, value 2, component 0 gives 17 %
    // 11 = 6, hence 0.5.
    return 0.25f * float((v * 7 + uint32_t(input) * 3 + uint32_t(component)) % 11) - 1.0f;
}

struct BlendSet
{
    // Declared first so that it exists before the constructor body allocates the arrays from it.
    memory::ChainedAllocator blocks{1 << 16};
    ValueArrayConstant* constant;
    ValueArray* inputs[kBlendInputs];
    ValueArrayMask* masks[kBlendInputs];
    ValueArray* output;
    ValueArray* defaults;
    ValueArrayMask* outputMask;
    ValueArrayWeight* weights;

    BlendSet()
    {
        std::vector<uint32_t> types;
        types.insert(types.end(), kBlendFloats, kFloatType);
        types.insert(types.end(), kBlendPositions, kPositionType);
        types.insert(types.end(), kBlendQuaternions, kQuaternionType);
        constant = BuildValueConstant(types, blocks);
        for (int i = 0; i < kBlendInputs; ++i)
        {
            inputs[i] = NewValueArray(constant, blocks);
            masks[i] = NewValueArrayMask(constant, blocks);
            for (uint32_t v = 0; v < kBlendFloats; ++v)
            {
                inputs[i]->m_FloatValues[v] = BlendValue(i, v, 0);
                masks[i]->m_FloatValues[v] = BlendFlag(i, v);
            }
            for (uint32_t v = 0; v < kBlendPositions; ++v)
            {
                inputs[i]->m_PositionValues[v] =
                    float3{BlendValue(i, v, 0), BlendValue(i, v, 1), BlendValue(i, v, 2), 0};
                masks[i]->m_PositionValues[v] = BlendFlag(i, v);
            }
            for (uint32_t v = 0; v < kBlendQuaternions; ++v)
            {
                // The + 2 keeps w between 1 and 3.5, so no input quaternion has zero length. They
                // are not unit length.
                inputs[i]->m_QuaternionValues[v] =
                    float4{BlendValue(i, v, 0), BlendValue(i, v, 1), BlendValue(i, v, 2), BlendValue(i, v, 3) + 2};
                masks[i]->m_QuaternionValues[v] = BlendFlag(i, v);
            }
        }
        output = NewValueArray(constant, blocks);
        defaults = NewValueArray(constant, blocks);
        // Only the float defaults are written; positions and quaternions keep what NewValueArray
        // gives them. The reference spells its own out as zero and identity.
        for (uint32_t v = 0; v < kBlendFloats; ++v)
            defaults->m_FloatValues[v] = 1.0f;
        outputMask = NewValueArrayMask(constant, blocks);
        weights = NewValueArrayWeight(constant, blocks);
    }

    void Blend()
    {
        // Clearing the mask starts a new blend. Output and weights are not reset here and still
        // hold the previous run's contents.
        SetValueArrayMask(*outputMask, false);
        for (int i = 0; i < kBlendInputs; ++i)
            AccumulateValueArray(*output, *weights, *outputMask, *inputs[i], *masks[i], kBlendWeights[i]);
        FinishValueArrayBlend(*output, *outputMask, *weights, defaults);
    }
};

// The reference's own copy of the same data in C heap arrays.
struct ReferenceBlend
{
    struct Vec
    {
        float v[4];
    };
    float* floats[kBlendInputs];
    Vec* positions[kBlendInputs];
    Vec* quaternions[kBlendInputs];
    // One flag array covers all three kinds: floats at 0 to 255, positions at 256 to 319,
    // quaternions at 320 to 383. outFlags and weights use the same indexing.
    uint8_t* flags[kBlendInputs];
    float* outFloats = CHeapArray<float>(kBlendFloats);
    Vec* outPositions = CHeapArray<Vec>(kBlendPositions);
    Vec* outQuaternions = CHeapArray<Vec>(kBlendQuaternions);
    float* defFloats = CHeapArray<float>(kBlendFloats);
    Vec* defPositions = CHeapArray<Vec>(kBlendPositions);
    Vec* defQuaternions = CHeapArray<Vec>(kBlendQuaternions);
    uint8_t* outFlags = CHeapArray<uint8_t>(kBlendFloats + kBlendPositions + kBlendQuaternions);
    float* weights = CHeapArray<float>(kBlendFloats + kBlendPositions + kBlendQuaternions);

    ReferenceBlend()
    {
        for (int i = 0; i < kBlendInputs; ++i)
        {
            floats[i] = CHeapArray<float>(kBlendFloats);
            positions[i] = CHeapArray<Vec>(kBlendPositions);
            quaternions[i] = CHeapArray<Vec>(kBlendQuaternions);
            flags[i] = CHeapArray<uint8_t>(kBlendFloats + kBlendPositions + kBlendQuaternions);
            for (uint32_t v = 0; v < kBlendFloats; ++v)
            {
                floats[i][v] = BlendValue(i, v, 0);
                flags[i][v] = BlendFlag(i, v);
            }
            for (uint32_t v = 0; v < kBlendPositions; ++v)
            {
                positions[i][v] = Vec{{BlendValue(i, v, 0), BlendValue(i, v, 1), BlendValue(i, v, 2), 0}};
                flags[i][kBlendFloats + v] = BlendFlag(i, v);
            }
            for (uint32_t v = 0; v < kBlendQuaternions; ++v)
            {
                quaternions[i][v] =
                    Vec{{BlendValue(i, v, 0), BlendValue(i, v, 1), BlendValue(i, v, 2), BlendValue(i, v, 3) + 2}};
                flags[i][kBlendFloats + kBlendPositions + v] = BlendFlag(i, v);
            }
        }
        for (uint32_t v = 0; v < kBlendFloats; ++v)
            defFloats[v] = 1.0f;
        for (uint32_t v = 0; v < kBlendPositions; ++v)
            defPositions[v] = Vec{{0, 0, 0, 0}};
        for (uint32_t v = 0; v < kBlendQuaternions; ++v)
            defQuaternions[v] = Vec{{0, 0, 0, 1}};
    }
    ~ReferenceBlend()
    {
        for (int i = 0; i < kBlendInputs; ++i)
        {
            std::free(floats[i]);
            std::free(positions[i]);
            std::free(quaternions[i]);
            std::free(flags[i]);
        }
        for (void* p : {(void*)outFloats, (void*)outPositions, (void*)outQuaternions, (void*)defFloats,
                        (void*)defPositions, (void*)defQuaternions, (void*)outFlags, (void*)weights})
            std::free(p);
    }

    void Blend()
    {
        const uint32_t total = kBlendFloats + kBlendPositions + kBlendQuaternions;
        // Only the flags need clearing. Weights and outputs may hold old or uninitialised data,
        // because the first input that sets a value zeroes them.
        std::memset(outFlags, 0, total);
        for (int i = 0; i < kBlendInputs; ++i)
        {
            const float w = kBlendWeights[i];
            for (uint32_t v = 0; v < kBlendPositions; ++v)
            {
                const uint32_t f = kBlendFloats + v;
                if (!flags[i][f])
                    continue;
                if (!outFlags[f])
                {
                    weights[f] = 0;
                    outPositions[v] = Vec{{0, 0, 0, 0}};
                    outFlags[f] = 1;
                }
                weights[f] += w;
                for (int c = 0; c < 4; ++c)
                    outPositions[v].v[c] += w * positions[i][v].v[c];
            }
            for (uint32_t v = 0; v < kBlendQuaternions; ++v)
            {
                const uint32_t f = kBlendFloats + kBlendPositions + v;
                if (!flags[i][f])
                    continue;
                if (!outFlags[f])
                {
                    weights[f] = 0;
                    outQuaternions[v] = Vec{{0, 0, 0, 0}};
                    outFlags[f] = 1;
                }
                weights[f] += w;
                const float* q = quaternions[i][v].v;
                float* o = outQuaternions[v].v;
                const float dot = (o[0] * q[0] + o[1] * q[1]) + (o[2] * q[2] + o[3] * q[3]);
                // q and -q are the same rotation, so an input pointing away from the running sum
                // is subtracted to keep the two from cancelling. For the first input the sum is
                // zero and the positive w makes the dot +0, so it is added unflipped.
                const float s = std::signbit(dot) ? -w : w;
                for (int c = 0; c < 4; ++c)
                    o[c] += s * q[c];
            }
            for (uint32_t v = 0; v < kBlendFloats; ++v)
            {
                if (!flags[i][v])
                    continue;
                if (!outFlags[v])
                {
                    weights[v] = 0;
                    outFloats[v] = 0;
                    outFlags[v] = 1;
                }
                weights[v] += w;
                outFloats[v] += w * floats[i][v];
            }
        }
        // Values whose weights fall short of 1 get the rest from the defaults. Values no input set
        // are left untouched.
        for (uint32_t v = 0; v < kBlendPositions; ++v)
        {
            const uint32_t f = kBlendFloats + v;
            if (outFlags[f] && weights[f] < 1.0f)
                for (int c = 0; c < 4; ++c)
                    outPositions[v].v[c] += (1.0f - weights[f]) * defPositions[v].v[c];
        }
        for (uint32_t v = 0; v < kBlendQuaternions; ++v)
        {
            const uint32_t f = kBlendFloats + kBlendPositions + v;
            // Without this skip, a quaternion no input set would be normalised from stale or
            // uninitialised contents.
            if (!outFlags[f])
                continue;
            float* o = outQuaternions[v].v;
            if (weights[f] < 1.0f)
            {
                const float* d = defQuaternions[v].v;
                const float dot = (o[0] * d[0] + o[1] * d[1]) + (o[2] * d[2] + o[3] * d[3]);
                const float s = std::signbit(dot) ? -(1.0f - weights[f]) : (1.0f - weights[f]);
                for (int c = 0; c < 4; ++c)
                    o[c] += s * d[c];
            }
            // Runs whatever the total weight, since a weighted sum of quaternions is generally not
            // unit length.
            const float inv = 1.0f / std::sqrt((o[0] * o[0] + o[1] * o[1]) + (o[2] * o[2] + o[3] * o[3]));
            for (int c = 0; c < 4; ++c)
                o[c] *= inv;
        }
        // For v = 0 the inputs -1, -0.25 and 0.5 sum to -0.5 at weight 0.95, and 0.05 of the
        // default 1 brings the result to -0.45.
        for (uint32_t v = 0; v < kBlendFloats; ++v)
            if (outFlags[v] && weights[v] < 1.0f)
                outFloats[v] += (1.0f - weights[v]) * defFloats[v];
    }
};

void BM_AccumulateValueArray(benchmark::State& state)
{
    BlendSet set;
    for (auto _ : state)
    {
        set.Blend();
        benchmark::ClobberMemory();
    }
    // One reference blend is enough, because its result does not depend on earlier runs. It stays
    // outside the timed loop.
    ReferenceBlend check;
    check.Blend();
    for (uint32_t v = 0; v < kBlendFloats; ++v)
        if (std::fabs(set.output->m_FloatValues[v] - check.outFloats[v]) > 1e-5f)
            state.SkipWithError("floats differ from the reference");
    // After normalisation w depends on all four components, so an error in x, y or z can show up
    // here too.
    for (uint32_t v = 0; v < kBlendQuaternions; ++v)
        if (std::fabs(set.output->m_QuaternionValues[v].w - check.outQuaternions[v].v[3]) > 1e-5f)
            state.SkipWithError("quaternions differ from the reference");
    state.SetItemsProcessed(state.iterations() * (kBlendFloats + kBlendPositions + kBlendQuaternions));
}
BENCHMARK(BM_AccumulateValueArray);

void BM_AccumulateValueArrayReference(benchmark::State& state)
{
    ReferenceBlend blend;
    for (auto _ : state)
    {
        blend.Blend();
        benchmark::ClobberMemory();
    }
    // Fails only if the first float is NaN.
    if (!(blend.outFloats[0] == blend.outFloats[0]))
        state.SkipWithError("no values");
    state.SetItemsProcessed(state.iterations() * (kBlendFloats + kBlendPositions + kBlendQuaternions));
}
BENCHMARK(BM_AccumulateValueArrayReference);
// bench-target: BM_AccumulateValueArray <= 1.0x BM_AccumulateValueArrayReference
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRuntimeStatics(argc, argv);
}
