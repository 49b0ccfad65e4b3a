// Builds a clip constant from the bytes, keeps it only when the clip asset's
// check would, then samples it as the clip playable does: whole-clip and
// single-curve evaluation at times of any float, the values through a
// binding into a value array, and the start, stop and reference values; then
// binds motion and root slots to its curves and runs the generic root motion
// and the layer mixer's blend of two motion outputs on the same constant;
// then human pose slots and the humanoid clip sampling.
#include "Fuzz/AnimationClipSampling/ClipSamplingBytes.h"
#include "Runtime/Animation/Kinetra/AnimationNodeOutput.h"
#include "Runtime/Animation/Kinetra/ClipValues.h"
#include "Runtime/Animation/Kinetra/HumanClipSampling.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/RootMotionSteps.h"
#include "Runtime/Animation/Kinetra/Tests/Support/KinetraBuilders.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// The target's code keeps the runtime's names inside its own namespace: the
// fuzz sources compile in batches.
namespace clip_sampling_fuzz
{
using namespace kinetra;
using namespace kinetra_test;

volatile float g_SamplingSink;

// A slot's first curve of need consecutive ones, or -1.
int16_t SlotCurveIndex(ClipSamplingBytes& in, uint32_t curves, uint32_t need)
{
    const uint8_t b = in.U8();
    if (b == clip_sampling_fuzz::kUnboundSlot || curves < need)
        return -1;
    return static_cast<int16_t>(b % (curves - need + 1));
}

// Normalized times far from the clip loop once per cycle between two samples:
// the playable never jumps that far, so the target keeps them near.
float NearTime(float t)
{
    return std::fabs(t) <= 1024.0f ? t : 0.0f;
}

// The times, speed and cycle offset of one sampling step.
ClipMuscleInput ReadStepInput(ClipSamplingBytes& in)
{
    ClipMuscleInput input;
    input.m_PreviousTime = NearTime(in.F32());
    input.m_Time = NearTime(in.F32());
    input.m_Speed = in.F32();
    input.m_CycleOffset = NearTime(in.F32());
    return input;
}

// Slots 0-13 (motion and root transforms) bound by the bytes, the root
// motion flags, then steps of root motion into two outputs that are blended.
void RunFuzzedRootMotion(ClipSamplingBytes& in, ClipMuscleConstant& constant, uint32_t curves, ClipMemory& memory,
                         CountingAllocator& allocator)
{
    const uint8_t mode = in.U8();
    if (mode == 0)
        return;
    for (int32_t slot = 0; slot < 14; ++slot)
        constant.m_IndexArray[size_t(slot)] = ((mode >> (slot < 7 ? 0 : 1)) & 1) ? SlotCurveIndex(in, curves, 1) : -1;
    const uint8_t flags = in.U8();
    constant.m_LoopTime = (flags & 1) != 0;
    constant.m_LoopBlendOrientation = (flags & 2) != 0;
    constant.m_LoopBlendPositionY = (flags & 4) != 0;
    constant.m_LoopBlendPositionXZ = (flags & 8) != 0;
    constant.m_KeepOriginalOrientation = (flags & 16) != 0;
    constant.m_KeepOriginalPositionY = (flags & 32) != 0;
    constant.m_KeepOriginalPositionXZ = (flags & 64) != 0;
    constant.m_OrientationOffsetY = in.F32();
    constant.m_Level = in.F32();
    constant.m_CycleOffset = NearTime(in.F32());

    MotionOutput* outputs[2] = {NewMotionOutput(allocator), NewMotionOutput(allocator)};
    const uint32_t steps = in.U8() % 8;
    for (uint32_t step = 0; step < steps; ++step)
    {
        ClipMuscleInput input = ReadStepInput(in);
        MotionOutput& output = *outputs[step % 2];
        ComputeGenericRootMotion(constant, input, output, memory);
        SetVelocitiesFromDeltaX(output, GetDeltaX(output));
        HumanPoseMask mask;
        mask.word0 = in.U32();
        mask.word1 = in.U32();
        mask.word2 = in.U32();
        const uint8_t blend = in.U8();
        BlendMotionOutput(*outputs[0], *outputs[1], (blend & 1) != 0, (blend & 2) != 0, mask, in.F32());
    }
    DeleteMotionOutput(outputs[0], allocator);
    DeleteMotionOutput(outputs[1], allocator);
}

void ReadTransform(ClipSamplingBytes& in, xform& x)
{
    x.t = float3{in.F32(), in.F32(), in.F32(), 0.0f};
    x.q = float4{in.F32(), in.F32(), in.F32(), in.F32()};
}

// The clip's humanoid settings, its delta pose and start transforms from the
// bytes, then steps of the humanoid clip sampling with match targets.
void RunFuzzedHumanClip(ClipSamplingBytes& in, ClipMuscleConstant& constant, const Clip& clip, ClipMemory& memory,
                        MotionOutput& motion, ClipOutput& output, HumanPose& pose)
{
    const uint8_t flags = in.U8();
    if (flags == 0)
        return;
    constant.m_LoopTime = (flags & 1) != 0;
    constant.m_LoopBlend = (flags & 2) != 0;
    constant.m_HeightFromFeet = (flags & 4) != 0;
    constant.m_Mirror = (flags & 8) != 0;
    constant.m_LoopBlendOrientation = (flags & 16) != 0;
    constant.m_LoopBlendPositionY = (flags & 32) != 0;
    constant.m_LoopBlendPositionXZ = (flags & 64) != 0;
    constant.m_KeepOriginalOrientation = (flags & 128) != 0;
    const uint8_t keep = in.U8();
    constant.m_KeepOriginalPositionY = (keep & 1) != 0;
    constant.m_KeepOriginalPositionXZ = (keep & 2) != 0;
    ReadTransform(in, constant.m_StartX);
    ReadTransform(in, constant.m_LeftFootStartX);
    ReadTransform(in, constant.m_RightFootStartX);
    ReadTransform(in, constant.m_DeltaPose.m_RootX);
    for (HumanGoal& goal : constant.m_DeltaPose.m_GoalArray.m_Data)
        ReadTransform(in, goal.m_X);
    const uint32_t dofs = in.U8() % 8;
    for (uint32_t i = 0; i < dofs; ++i)
        constant.m_DeltaPose.m_DoFArray[in.U8() % HumanPose::kDoFCount] = in.F32();

    const uint32_t steps = 1 + in.U8() % 4;
    for (uint32_t step = 0; step < steps; ++step)
    {
        ClipMuscleInput input = ReadStepInput(in);
        input.m_TargetIndex = static_cast<int8_t>(in.U8());
        input.m_TargetTime = in.F32();
        input.m_Mirror = (in.U8() & 1) != 0;
        SamplePreviousHumanMotion(constant, input, motion, memory);
        float wrapped = 0, cycles = 0;
        EvaluateClip(clip, ComputeInputClipTime(constant, input, input.m_Time, wrapped, cycles), memory, output);
        SampleHumanClip(constant, input, output.m_Values, motion, pose, memory);
    }
}

// Human pose slots (7 onward) bound by the bytes, then the previous frame's
// motion and poses filled from sampled values, the humanoid clip sampling,
// the reference pose and the start values.
void RunFuzzedHumanPose(ClipSamplingBytes& in, ClipMuscleConstant& constant, const Clip& clip, uint32_t curves,
                        ClipMemory& memory, CountingAllocator& allocator)
{
    const uint32_t bindings = in.U8() % 32;
    if (bindings == 0)
        return;
    for (uint32_t i = 0; i < bindings; ++i)
    {
        const uint32_t slot = 7 + in.U8() % (ClipMuscleConstant::kIndexCount - 7);
        constant.m_IndexArray[slot] = SlotCurveIndex(in, curves, 1);
    }
    MotionOutput* motion = NewMotionOutput(allocator);
    ClipOutput* output = CreateClipOutput(clip, allocator);
    HumanPose pose;
    InitHumanPose(pose);
    const uint32_t steps = 1 + in.U8() % 4;
    for (uint32_t step = 0; step < steps; ++step)
    {
        ClipMuscleInput input = ReadStepInput(in);
        SamplePreviousHumanMotion(constant, input, *motion, memory);
        EvaluateClip(clip, in.F32(), memory, *output);
        SetHumanPoseFromValues(constant, output->m_Values, pose);
        MirrorHumanPose(pose);
    }
    RunFuzzedHumanClip(in, constant, clip, memory, *motion, *output, pose);
    SetHumanPoseFromReferencePose(constant, pose);
    SetHumanPoseFromStartValues(constant, pose);
    DestroyClipOutput(output, allocator);
    DeleteMotionOutput(motion, allocator);
}

void SampleFuzzedClip(ClipSamplingBytes& in)
{
    ClipSpec spec;
    spec.streamedCurveCount = in.U8() % 9;
    spec.denseCurveCount = in.U8() % 5;
    const uint32_t constantCount = in.U8() % 5;
    spec.denseFrameCount = in.U8() % 5;
    const uint8_t streamMode = in.U8();
    if (streamMode & clip_sampling_fuzz::kRawStream)
    {
        const uint32_t words = in.U8() % 64;
        for (uint32_t i = 0; i < words; ++i)
            spec.rawWords.push_back(in.U32());
    }
    else if (spec.streamedCurveCount != 0)
    {
        const uint32_t groups = in.U8() % 6;
        float time = in.F32();
        for (uint32_t g = 0; g < groups; ++g)
        {
            time += float(in.U8()) / 16.0f;
            StreamGroup group{time, {}};
            const uint32_t keys = 1 + in.U8() % 4;
            for (uint32_t k = 0; k < keys; ++k)
            {
                const uint32_t curve = in.U8() % spec.streamedCurveCount;
                group.keys.push_back(StreamKey{curve, in.F32(), in.F32(), in.F32(), in.F32()});
            }
            spec.groups.push_back(group);
        }
    }
    spec.terminatingGroup = (streamMode & clip_sampling_fuzz::kTerminatedStream) != 0;
    spec.denseSampleRate = in.F32();
    spec.denseBeginTime = in.F32();
    for (int32_t i = 0; i < spec.denseFrameCount * int32_t(spec.denseCurveCount); ++i)
        spec.denseSamples.push_back(in.F32());
    for (uint32_t i = 0; i < constantCount; ++i)
        spec.constants.push_back(in.F32());
    const uint32_t curves = spec.streamedCurveCount + spec.denseCurveCount + constantCount;

    // The bound values: up to two slots of each kind.
    std::vector<uint32_t> types;
    const uint32_t kinds[] = {kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType};
    uint32_t slotCounts[5];
    for (int k = 0; k < 5; ++k)
    {
        slotCounts[k] = in.U8() % 3;
        types.insert(types.end(), slotCounts[k], kinds[k]);
    }
    ClipBindingArrays arrays(slotCounts[0], slotCounts[1], slotCounts[2], slotCounts[3], slotCounts[4]);
    for (int16_t& index : arrays.position)
        index = SlotCurveIndex(in, curves, 3);
    for (uint32_t i = 0; i < slotCounts[1]; ++i)
    {
        arrays.quaternion[i] = SlotCurveIndex(in, curves, 4);
        arrays.euler[i] = SlotCurveIndex(in, curves, 3);
        arrays.order[i] = static_cast<int16_t>(in.U8() % 6);
    }
    for (int16_t& index : arrays.scale)
        index = SlotCurveIndex(in, curves, 3);
    for (int16_t& index : arrays.floatIndex)
        index = SlotCurveIndex(in, curves, 1);
    for (int16_t& index : arrays.intIndex)
        index = SlotCurveIndex(in, curves, 1);
    std::vector<uint32_t> table(in.U8() % 4);
    for (uint32_t& entry : table)
        entry = in.U32();
    const uint32_t deltaCount = in.U8() % (curves + 2);
    for (uint32_t i = 0; i < deltaCount; ++i)
        spec.deltas.push_back(ValueDelta{in.F32(), in.F32()});
    const uint32_t referenceCount = in.U8() % (curves + 2);
    for (uint32_t i = 0; i < referenceCount; ++i)
        spec.referencePose.push_back(in.F32());
    const uint32_t sampled = spec.streamedCurveCount + spec.denseCurveCount + in.U8() % (constantCount + 1);

    memory::ChainedAllocator blocks;
    ClipMuscleConstant* constant = BuildClipConstant(spec, blocks);
    // What the clip asset drops never reaches sampling.
    if (!ValidateClipMuscleConstant(*constant, blocks))
        return;
    const Clip& clip = *constant->m_Clip;
    ValueArrayConstant* valueConstant = BuildValueConstant(types, blocks);
    ValueArray* defaults = NewValueArray(valueConstant, blocks);
    ValueArrayMask* mask = NewValueArrayMask(valueConstant, blocks);
    ClipValueBinding& binding = arrays.binding;
    binding.m_IntTable = table.empty() ? nullptr : table.data();

    CountingAllocator allocator;
    ClipMemory* memory = CreateClipMemory(clip, sampled, allocator);
    const uint32_t steps = in.U8() % 8;
    for (uint32_t step = 0; step < steps; ++step)
    {
        const float time = in.F32();
        const uint8_t curve = in.U8();
        float wrapped = 0, cycles = 0;
        const ClipTime clipTime = ComputeClipTime((curve & 1) != 0, time, time < 0, constant->m_StartTime,
                                                  constant->m_StopTime, in.F32(), in.F32(), wrapped, cycles);
        ClipOutput* output = CreateClipOutput(clip, allocator);
        EvaluateClip(clip, (curve & 2) ? clipTime.m_Time : time, *memory, *output);
        if (curves != 0)
            g_SamplingSink = EvaluateClipCurve(clip, time, *memory, curve % curves);
        ValueArray* values = NewValueArray(valueConstant, allocator);
        WriteClipValues(*defaults, *output, binding, 4, static_cast<uint32_t>(table.size()), *values, *mask,
                        (curve & 4) != 0);
        ValueArray* start = NewValueArray(valueConstant, allocator);
        ValueArray* stop = NewValueArray(valueConstant, allocator);
        ValueArray* reference = NewValueArray(valueConstant, allocator);
        WriteClipDeltaValues(*constant, binding, *mask, *start, *stop, *reference);
        DeleteValueArray(reference, allocator);
        DeleteValueArray(stop, allocator);
        DeleteValueArray(start, allocator);
        DeleteValueArray(values, allocator);
        DestroyClipOutput(output, allocator);
    }
    RunFuzzedRootMotion(in, *constant, curves, *memory, allocator);
    RunFuzzedHumanPose(in, *constant, clip, curves, *memory, allocator);
    DestroyClipMemory(memory, allocator);
}
} // namespace clip_sampling_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clip_sampling_fuzz::ClipSamplingBytes in(data, size);
    clip_sampling_fuzz::SampleFuzzedClip(in);
    return 0;
}
