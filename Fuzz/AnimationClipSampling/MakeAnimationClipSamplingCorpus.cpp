// Writes the seed corpus of the clip sampling fuzz target:
//   MakeAnimationClipSamplingCorpus Fuzz/AnimationClipSampling/corpus
// Clips of the three sections, a stream without its terminating group and a
// raw stream of one group, each with bound values; and the streamed clip with
// root motion slots and steps.
#include "Fuzz/AnimationClipSampling/ClipSamplingBytes.h"
#include "Fuzz/CorpusFiles.h"

#include <cstdio>

namespace
{
using clip_sampling_fuzz::ClipSamplingSeed;

// Section sizes S, D, C, frames, stream mode.
void WriteSeedSections(ClipSamplingSeed& s, uint8_t streamed, uint8_t dense, uint8_t constants, uint8_t frames,
                       uint8_t mode)
{
    s.U8(streamed);
    s.U8(dense);
    s.U8(constants);
    s.U8(frames);
    s.U8(mode);
}

// Two slots of each kind bound to the first curves, a three-entry table,
// deltas and reference values for every curve, then steps forward and back.
void WriteSeedBindingAndSteps(ClipSamplingSeed& s, uint32_t curves)
{
    for (int k = 0; k < 5; ++k)
        s.U8(2);
    for (int i = 0; i < 2; ++i)
        s.U8(uint8_t(i));
    for (int i = 0; i < 2; ++i)
    {
        s.U8(i == 0 ? 0 : clip_sampling_fuzz::kUnboundSlot);
        s.U8(uint8_t(i));
        s.U8(uint8_t(5 * i));
    }
    for (int i = 0; i < 2; ++i)
        s.U8(i == 0 ? 1 : clip_sampling_fuzz::kUnboundSlot);
    for (int i = 0; i < 2; ++i)
        s.U8(uint8_t(i));
    s.U8(0);
    s.U8(clip_sampling_fuzz::kUnboundSlot);
    s.U8(3);
    for (uint32_t e : {10u, 11u, 12u})
        s.U32(e);
    s.U8(uint8_t(curves));
    for (uint32_t i = 0; i < curves; ++i)
    {
        s.F32(float(i));
        s.F32(float(10 + i));
    }
    s.U8(uint8_t(curves));
    for (uint32_t i = 0; i < curves; ++i)
        s.F32(float(20 + i));
    s.U8(4);
    const float times[] = {0.0f, 0.5f, 1.75f, 0.25f, 3.0f, -1.0f, 0.1f};
    s.U8(uint8_t(sizeof(times) / sizeof(times[0])));
    uint8_t curve = 0;
    for (float t : times)
    {
        s.F32(t);
        s.U8(curve++);
        s.F32(0.0f);
        s.F32(curve % 2 ? 1.0f : -1.0f);
    }
}

ClipSamplingSeed StreamedSeed(uint8_t mode)
{
    ClipSamplingSeed s;
    WriteSeedSections(s, 4, 2, 2, 3, mode);
    s.U8(3);
    s.F32(0.0f);
    for (int g = 0; g < 3; ++g)
    {
        s.U8(g == 0 ? 0 : 8);
        s.U8(3);
        for (uint8_t c = 0; c < 4; ++c)
        {
            s.U8(uint8_t(c + g));
            s.F32(0.1f * c);
            s.F32(-0.5f);
            s.F32(2.0f);
            s.F32(float(g));
        }
    }
    s.F32(10.0f);
    s.F32(0.0f);
    for (int i = 0; i < 6; ++i)
        s.F32(float(i));
    s.F32(7.0f);
    s.F32(2.7f);
    WriteSeedBindingAndSteps(s, 8);
    return s;
}

// Motion and root slots on the first curves, a looping clip with every loop
// blend, and steps across loop seams in both directions.
ClipSamplingSeed RootMotionSeed()
{
    ClipSamplingSeed s = StreamedSeed(clip_sampling_fuzz::kTerminatedStream);
    s.U8(3);
    for (uint8_t slot = 0; slot < 14; ++slot)
        s.U8(slot % 4 == 3 ? clip_sampling_fuzz::kUnboundSlot : uint8_t(slot % 8));
    s.U8(0x7F);
    s.F32(90.0f);
    s.F32(0.5f);
    s.F32(0.25f);
    const float steps[][4] = {{0.9f, 1.1f, 1.0f, 0.0f}, {0.9f, 3.1f, -1.0f, 0.5f}, {0.2f, 0.2f, 0.0f, 0.0f}};
    s.U8(3);
    for (const auto& step : steps)
    {
        for (float f : step)
            s.F32(f);
        s.U32(0xFFFFFFFFu);
        s.U32(0xFFFFFFFFu);
        s.U32(3);
        s.U8(3);
        s.F32(0.25f);
    }
    return s;
}

// The root motion seed, then human pose slots of the root, a foot goal, body
// and hand muscles and a translation DoF bound to its curves, and two steps.
ClipSamplingSeed HumanPoseSeed()
{
    ClipSamplingSeed s = RootMotionSeed();
    const uint8_t slots[] = {0, 3, 7, 10, 35, 87, 100, 127};
    s.U8(uint8_t(sizeof(slots)));
    for (uint8_t i = 0; i < sizeof(slots); ++i)
    {
        s.U8(slots[i]);
        s.U8(uint8_t(i % 8));
    }
    s.U8(1);
    const float steps[][5] = {{0.25f, 0.5f, 1.0f, 0.0f, 0.5f}, {1.9f, 2.1f, -1.0f, 0.25f, 1.5f}};
    for (const auto& step : steps)
        for (float f : step)
            s.F32(f);
    return s;
}

// The human pose seed, then a looping, loop-blended, mirrored clip measured
// from its feet, with a raised delta pose, and steps with match targets of
// every kind, one across the clip's end.
ClipSamplingSeed HumanClipSeed()
{
    ClipSamplingSeed s = HumanPoseSeed();
    s.U8(0x7F);
    s.U8(1);
    const float transforms[][7] = {{0, 1, 0, 0, 0, 0, 1},    {0.1f, 0, 0, 0, 0, 0, 1}, {-0.1f, 0, 0, 0, 0, 0, 1},
                                   {0, 2, 0, 0, 0.1f, 0, 1}, {0, 0, 0.5f, 0, 0, 0, 1}, {0, 0, -0.5f, 0, 0, 0, 1},
                                   {0.2f, 0, 0, 0, 0, 0, 1}, {-0.2f, 0, 0, 0, 0, 0, 1}};
    for (const auto& x : transforms)
        for (float f : x)
            s.F32(f);
    s.U8(2);
    s.U8(3);
    s.F32(0.4f);
    s.U8(20);
    s.F32(-0.2f);
    const struct
    {
        float previous, time, speed, cycleOffset;
        uint8_t targetIndex;
        float targetTime;
        uint8_t mirror;
    } steps[] = {{0.25f, 0.5f, 1.0f, 0.0f, 0, 1.0f, 0},
                 {0.9f, 1.1f, 1.0f, 0.0f, 3, 2.25f, 1},
                 {0.5f, 0.5f, -1.0f, 0.25f, 5, 0.75f, 0},
                 {1.1f, 0.9f, 0.0f, 0.0f, 1, 0.5f, 1}};
    s.U8(uint8_t(sizeof(steps) / sizeof(steps[0]) - 1));
    for (const auto& step : steps)
    {
        for (float f : {step.previous, step.time, step.speed, step.cycleOffset})
            s.F32(f);
        s.U8(step.targetIndex);
        s.F32(step.targetTime);
        s.U8(step.mirror);
    }
    return s;
}

ClipSamplingSeed RawStreamSeed()
{
    ClipSamplingSeed s;
    WriteSeedSections(s, 2, 0, 1, 0, clip_sampling_fuzz::kRawStream);
    // Raw words: one group (time 0, one key of curve 0) and no terminating
    // group. Raw words that break the stream's layout are refused by the
    // clip check before sampling.
    s.U8(7);
    s.F32(0.0f);
    s.U32(1);
    s.U32(0);
    for (float f : {0.0f, 0.0f, 1.0f, 2.0f})
        s.F32(f);
    s.F32(0.0f);
    s.F32(0.0f);
    s.F32(5.0f);
    WriteSeedBindingAndSteps(s, 3);
    return s;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeAnimationClipSamplingCorpus <folder>\n");
        return 2;
    }
    const struct
    {
        const char* name;
        ClipSamplingSeed seed;
    } seeds[] = {
        {"seed-clip-sampling-streamed", StreamedSeed(clip_sampling_fuzz::kTerminatedStream)},
        {"seed-clip-sampling-unterminated", StreamedSeed(0)},
        {"seed-clip-sampling-raw-stream", RawStreamSeed()},
        {"seed-clip-sampling-root-motion", RootMotionSeed()},
        {"seed-clip-sampling-human-pose", HumanPoseSeed()},
        {"seed-clip-sampling-human-clip", HumanClipSeed()},
    };
    for (const auto& s : seeds)
        if (!WriteCorpusFile(argv[1], s.name, s.seed.bytes))
            return 1;
    return 0;
}
