/*
 * Samples small clips built from a ClipSpec and compares the results with values worked out by
 * hand. Sampler ties a clip to one ClipMemory and one ClipOutput. The memory keeps the read
 * offset, the last time and each streamed curve's current segment between calls, so the order of
 * the At calls is part of what several tests check. Other tests cover the mapping of normalized
 * time and the validation of clips.
 */
#include "Runtime/Animation/Kinetra/ClipSampling.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// Three streamed curves: groups at 0, 1, 2 (curve 2 has keys only at 1 and 2).
ClipSpec ThreeCurveStream()
{
    ClipSpec spec;
    spec.streamedCurveCount = 3;
    // A key is the curve followed by the coefficients a, b, c and d of ((a * r + b) * r + c) * r +
    // d, where r is the time since the key. Curve 0 thus starts as 2r + 1 and curve 1 as r^3 + 5.
    spec.groups = {
        StreamGroup{0.0f, {StreamKey{0, 0, 0, 2, 1}, StreamKey{1, 1, 0, 0, 5}}},
        StreamGroup{1.0f, {StreamKey{0, 0, 0, 0, 3}, StreamKey{2, 0, 1, 0, 7}}},
        StreamGroup{2.0f, {StreamKey{1, 0, 0, 0, 9}, StreamKey{2, 0, 0, 1, 4}}},
    };
    return spec;
}

// Overwrites the coefficients of every key of the groups before byte offset
// end, so a later read of them would show.
void PoisonGroupsBefore(Clip& clip, int32_t end)
{
    uint32_t* words = clip.m_StreamedClip.data.data();
    for (uint32_t at = 0; at * 4 < static_cast<uint32_t>(end);)
    {
        // A group is its time, its key count and then five words per key: the curve and four
        // coefficients. The curve word stays intact, so a poisoned key that is read again still
        // reaches its curve and shows.
        const uint32_t keys = words[at + 1];
        for (uint32_t k = 0; k < keys; ++k)
        {
            const float poison = 1000.0f;
            for (uint32_t c = 0; c < 4; ++c)
                std::memcpy(&words[at + 3 + 5 * k + c], &poison, 4);
        }
        at += 2 + 5 * keys;
    }
}

struct Sampler
{
    explicit Sampler(const ClipSpec& spec)
        : constant(BuildClipConstant(spec, blocks)), clip(*constant->m_Clip),
          memory(CreateClipMemory(clip, GetClipCurveCount(*constant), blocks)), output(CreateClipOutput(clip, blocks))
    {
    }
    // Returns the output's own buffer, which the next call overwrites. Values needed later have to
    // be copied first.
    const float* At(float t)
    {
        EvaluateClip(clip, t, *memory, *output);
        return output->m_Values;
    }
    // Has to stay the first member: members are initialized in the order of declaration, and all
    // the others are built from this allocator.
    memory::ChainedAllocator blocks;
    ClipMuscleConstant* constant;
    Clip& clip;
    ClipMemory* memory;
    ClipOutput* output;
};
} // namespace

TEST(ClipSampling, StreamedCurvesEvaluateTheirSegmentsCubic)
{
    Sampler s(ThreeCurveStream());
    struct Case
    {
        float t;
        float v0, v1, v2;
    };
    // Curve 2 has no key before 1: its zeroed entry gives 0.
    const Case cases[] = {{0.0f, 1, 5, 0},     {0.5f, 2, 5.125f, 0}, {1.0f, 3, 6, 7},
                          {1.5f, 3, 8.375f, 7.25f}, {2.0f, 3, 9, 4},   {3.0f, 3, 9, 5}};
    // At 1.5 curve 1 is still on its key from 0, giving 1.5^3 + 5 = 8.375, while curve 2 is 0.5
    // past its key from 1, giving 0.25 + 7. At 3 the last segments simply run on, so curve 2
    // reaches 4 + 1 = 5.
    for (const Case& c : cases)
    {
        const float* v = s.At(c.t);
        EXPECT_FLOAT_EQ(v[0], c.v0) << c.t;
        EXPECT_FLOAT_EQ(v[1], c.v1) << c.t;
        EXPECT_FLOAT_EQ(v[2], c.v2) << c.t;
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(EvaluateClipCurve(s.clip, c.t, *s.memory, i), v[i]);
    }
}

TEST(ClipSampling, ForwardSeeksReadOnlyTheGroupsBetweenAndRepeatsReadNothing)
{
    std::vector<int32_t> offsets;
    StreamWords(ThreeCurveStream().groups, true, &offsets);
    Sampler s(ThreeCurveStream());
    s.At(0.5f);
    // Only the group at 0 has been used, and the offset waits at the start of the group at 1.
    EXPECT_EQ(s.memory->m_ReadOffset, offsets[1]);
    PoisonGroupsBefore(s.clip, offsets[1]);
    const float* v = s.At(1.25f);
    EXPECT_EQ(s.memory->m_ReadOffset, offsets[2]);
    // Curve 1 still holds the segment read before the poison.
    EXPECT_FLOAT_EQ(v[1], 5 + 1.25f * 1.25f * 1.25f);
    // Now the group at 2, which has not been read yet, is poisoned too, so a read in either
    // direction would change the result.
    PoisonGroupsBefore(s.clip, offsets[3]);
    const float repeated = s.At(1.25f)[0];
    EXPECT_FLOAT_EQ(repeated, 3.0f) << "the same time reads no group";
    EXPECT_EQ(s.memory->m_CachedTime, 1.25f);
}

TEST(ClipSampling, BackwardSeeksRestartWithoutClearingTheCache)
{
    Sampler s(ThreeCurveStream());
    s.At(2.5f);
    // Back to 0.5: curve 2 has no key at or before it and keeps its segment
    // from 2, evaluated at r = -1.5.
    const float* v = s.At(0.5f);
    EXPECT_FLOAT_EQ(v[2], 4.0f + 1.0f * -1.5f);
    EXPECT_FLOAT_EQ(v[0], 2.0f);
    // With a key for every curve at or before the time the result equals a
    // fresh memory's.
    s.At(2.5f);
    Sampler fresh(ThreeCurveStream());
    // At 1.5 the newest keys are those from 1, 0 and 1, so every cache entry is replaced after the
    // restart and no history is left.
    const float* back = s.At(1.5f);
    const float* once = fresh.At(1.5f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back[i], once[i]) << i;
}

TEST(ClipSampling, DamagedStreamsStopAtTheirLastWholeGroup)
{
    // Without the terminating group, and with a last group whose key count
    // runs past the words.
    ClipSpec open = ThreeCurveStream();
    open.terminatingGroup = false;
    ClipSpec cut = ThreeCurveStream();
    cut.rawWords = StreamWords(cut.groups, false);
    cut.rawWords.push_back(0x40400000u); // time 3
    cut.rawWords.push_back(1000u);       // keys beyond the data
    cut.rawWords.push_back(0u);
    for (const ClipSpec& spec : {open, cut})
    {
        Sampler s(spec);
        // The time lies beyond all keys, so the end of the data has to stop the search. A second
        // seek must not move the offset either, or it would leave the last whole group.
        const float* v = s.At(100.0f);
        EXPECT_FLOAT_EQ(v[1], 9.0f);
        const int32_t end = s.memory->m_ReadOffset;
        EXPECT_EQ(s.At(200.0f)[1], 9.0f);
        EXPECT_EQ(s.memory->m_ReadOffset, end);
        EXPECT_LE(static_cast<size_t>(end), s.clip.m_StreamedClip.data.size() * 4);
    }
}

TEST(ClipSampling, DenseFramesInterpolateWithAnUnclampedFactor)
{
    ClipSpec spec;
    spec.denseFrameCount = 3;
    spec.denseCurveCount = 2;
    spec.denseSampleRate = 10;
    spec.denseSamples = {1, 10, 3, 20, 7, 40};
    Sampler s(spec);
    struct Case
    {
        float t;
        float v0, v1;
    };
    const Case cases[] = {{0.15f, 5, 30}, {0.5f, 7, 40}, {-0.05f, 1 - 0.5f * 2, 10 - 0.5f * 10}, {-0.3f, 1, 10},
                          {0.2f, 7, 40}};
    // At 0.15 the frame position is 1.5, halfway between (3, 20) and (7, 40). At -0.05 it is -0.5,
    // and the line through the first two frames is extended backwards; at -0.3 the first frame is
    // held, as the last one is at 0.5.
    for (const Case& c : cases)
    {
        const float* v = s.At(c.t);
        EXPECT_NEAR(v[0], c.v0, 1e-5f) << c.t;
        EXPECT_NEAR(v[1], c.v1, 1e-4f) << c.t;
        EXPECT_EQ(EvaluateClipCurve(s.clip, c.t, *s.memory, 1), v[1]);
    }
    // Damaged rates give the end frames instead of overflowing.
    s.clip.m_DenseClip.m_SampleRate = NAN;
    // Converting NaN or infinity to an integer is undefined in C++, so such rates have to be
    // caught before a frame index is formed.
    EXPECT_EQ(FindDenseFrames(s.clip.m_DenseClip, 1).lo, 0);
    s.clip.m_DenseClip.m_SampleRate = INFINITY;
    EXPECT_EQ(FindDenseFrames(s.clip.m_DenseClip, 1).hi, 2);
}

TEST(ClipSampling, ConstantsBeyondTheSampledCountAreNotCopied)
{
    ClipSpec spec;
    spec.streamedCurveCount = 1;
    spec.groups = {StreamGroup{0, {StreamKey{0, 0, 0, 0, 2}}}};
    spec.constants = {5, 6, 7};
    memory::ChainedAllocator blocks;
    const Clip& clip = *BuildClipConstant(spec, blocks)->m_Clip;
    // The count includes the streamed curve: 1 copies no constant, 3 copies 5 and 6, and 4 copies
    // all three. The rest of the output stays 0, yet EvaluateClipCurve still finds curve 3 for
    // each count.
    for (uint32_t n : {1u, 3u, 4u})
    {
        ClipMemory* memory = CreateClipMemory(clip, n, blocks);
        ClipOutput* output = CreateClipOutput(clip, blocks);
        EvaluateClip(clip, 0.5f, *memory, *output);
        EXPECT_EQ(output->m_Values[0], 2.0f);
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_EQ(output->m_Values[1 + c], 1 + c < n ? 5.0f + c : 0.0f) << n << " " << c;
        EXPECT_EQ(EvaluateClipCurve(clip, 0.5f, *memory, 3), 7.0f);
    }
    ClipSpec none;
    const Clip& empty = *BuildClipConstant(none, blocks)->m_Clip;
    ClipOutput* output = CreateClipOutput(empty, blocks);
    EXPECT_EQ(output->m_Values, nullptr);
    ClipMemory* memory = CreateClipMemory(empty, 0, blocks);
    EXPECT_EQ(memory->m_StreamedCache, nullptr);
    EvaluateClip(empty, 1.0f, *memory, *output);
    CountingAllocator counting;
    ClipMemory* counted = CreateClipMemory(clip, 4, counting);
    DestroyClipMemory(counted, counting);
    DestroyClipOutput(CreateClipOutput(clip, counting), counting);
    DestroyClipMemory(nullptr, counting);
    DestroyClipOutput(nullptr, counting);
    EXPECT_EQ(counting.live, 0);
}

TEST(ClipSampling, NormalizedTimeMapsToClipTimeByLoopReverseAndCycle)
{
    struct Case
    {
        bool loop;
        float u;
        bool negative;
        float offset;
        float speed;
        float wrapped;
        float cycles;
    };
    const Case cases[] = {
        {true, 1.25f, false, 0, 1, 0.25f, 1},     {true, -0.25f, true, 0, 1, 0.75f, 0},
        {true, 0.25f, false, 0, -1, 0.75f, 0},    {true, 0.25f, false, 0, -0.0f, 0.75f, 0},
        {false, 1.25f, false, 0, 1, 1.0f, 1},     {false, -0.5f, true, 0, 1, 0.0f, 0},
        {true, 0.5f, false, 0.75f, 1, 0.25f, 1},  {false, 0.5f, false, 0.75f, 1, 0.5f, 1},
        {true, -1.25f, true, 0, 1, 0.75f, -1},
    };
    // Looping keeps the fraction: 1.25 gives 0.25 and time 3. Without looping, 1.25 stops at 1 and
    // the offset affects only the cycles. Cycles are cut towards zero, so -1.25 gives -1. A speed
    // of -0.0 also plays backwards, which a comparison with zero would miss.
    for (const Case& c : cases)
    {
        float wrapped = -1, cycles = -99;
        const ClipTime t = ComputeClipTime(c.loop, c.u, c.negative, 2.0f, 6.0f, c.offset, c.speed, wrapped, cycles);
        EXPECT_FLOAT_EQ(wrapped, c.wrapped) << c.u << " loop " << c.loop;
        EXPECT_EQ(cycles, c.cycles) << c.u;
        EXPECT_FLOAT_EQ(t.m_Time, 2.0f + 4.0f * c.wrapped);
        EXPECT_EQ(t.m_Duration, 4.0f);
    }
}

TEST(ClipSampling, ValidationRefusesDenseCurvesWithoutFramesAndKeepsBuiltClips)
{
    memory::ChainedAllocator blocks;
    ClipSpec spec = ThreeCurveStream();
    spec.denseFrameCount = 2;
    spec.denseCurveCount = 1;
    spec.denseSampleRate = 30;
    spec.denseSamples = {1, 2};
    spec.constants = {4};
    EXPECT_TRUE(ValidateClipMuscleConstant(*BuildClipConstant(spec, blocks), blocks));
    spec.denseFrameCount = 0;
    // The samples go with the frames, so what remains to refuse is a dense curve that has no frame
    // to read.
    spec.denseSamples.clear();
    EXPECT_FALSE(ValidateClipMuscleConstant(*BuildClipConstant(spec, blocks), blocks));
}

TEST(ClipSampling, FourCurveStepsEqualTheScalarHornerForm)
{
    // Nine curves: two vector steps and one curve on its own.
    ClipSpec spec;
    spec.streamedCurveCount = 9;
    for (int g = 0; g < 4; ++g)
    {
        StreamGroup group{0.3f * g, {}};
        // Group 0 has a key for every curve, while later ones leave out every third; group 1 lacks
        // curves 2, 5 and 8. Curves handled in one vector step therefore have different key times.
        for (uint32_t c = 0; c < 9; ++c)
            if ((c + g) % 3 != 0 || g == 0)
                group.keys.push_back(StreamKey{c, 0.37f * c - 1.1f * g, 0.013f * c * g - 0.5f, 1.7f - 0.21f * c,
                                               0.1f * g + c});
        spec.groups.push_back(group);
    }
    Sampler s(spec);
    for (float t : {0.0f, 0.11f, 0.45f, 0.61f, 0.9f, 1.37f, 5.0f})
    {
        const float* v = s.At(t);
        for (uint32_t c = 0; c < 9; ++c)
        {
            const StreamedCacheEntry& e = s.memory->m_StreamedCache[c];
            const float r = t - e.time;
            EXPECT_EQ(v[c], ((e.a * r + e.b) * r + e.c) * r + e.d) << t << " curve " << c;
        }
    }
}
