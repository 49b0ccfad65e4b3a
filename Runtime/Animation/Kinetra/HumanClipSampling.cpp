#include "Runtime/Animation/Kinetra/HumanClipSampling.h"

#include "Runtime/Animation/Kinetra/KinetraMath.h"

namespace kinetra
{

using namespace math;

namespace
{
constexpr uint32_t kPoseRootSlot = 7;
constexpr uint32_t kPoseGoalSlot = 14;
constexpr uint32_t kPoseBodyDoFSlot = 42;
constexpr uint32_t kPoseLeftHandSlot = 94;
constexpr uint32_t kPoseRightHandSlot = 114;
constexpr uint32_t kPoseTDoFSlot = 134;

// read(curve, value) overwrites value for a bound curve it can read.
template <class Read> float SlotValue(const ClipMuscleConstant& constant, uint32_t slot, float unbound, Read read)
{
    float value = unbound;
    const int32_t curve = constant.m_IndexArray[slot];
    if (curve != -1)
        read(static_cast<uint32_t>(curve), value);
    return value;
}

template <class Read> void RigidFromSlots(const ClipMuscleConstant& constant, uint32_t first, xform& x, Read read)
{
    float v[7];
    for (uint32_t k = 0; k < 7; ++k)
        v[k] = SlotValue(constant, first + k, k == 6 ? 1.0f : 0.0f, read);
    x.t = float3{v[0], v[1], v[2], 0.0f};
    Store(Normalize(Set(v[3], v[4], v[5], v[6])), x.q);
}

template <class Read> void FillHumanPose(const ClipMuscleConstant& constant, HumanPose& pose, Read read)
{
    RigidFromSlots(constant, kPoseRootSlot, pose.m_RootX, read);
    pose.m_RootX.s = float3{1, 1, 1, 1};
    for (uint32_t g = 0; g < HumanPose::kGoalCount; ++g)
        RigidFromSlots(constant, kPoseGoalSlot + 7 * g, pose.m_GoalArray[g].m_X, read);
    for (uint32_t j = 0; j < HumanPose::kDoFCount; ++j)
        pose.m_DoFArray[j] = SlotValue(constant, kPoseBodyDoFSlot + j, 0.0f, read);
    for (uint32_t j = 0; j < HandPose::kDoFCount; ++j)
    {
        pose.m_LeftHandPose.m_DoFArray[j] = SlotValue(constant, kPoseLeftHandSlot + j, 0.0f, read);
        pose.m_RightHandPose.m_DoFArray[j] = SlotValue(constant, kPoseRightHandSlot + j, 0.0f, read);
    }
    for (uint32_t k = 0; k < HumanPose::kTDoFCount; ++k)
        pose.m_TDoFArray[k] = float3{SlotValue(constant, kPoseTDoFSlot + 3 * k, 0.0f, read),
                                     SlotValue(constant, kPoseTDoFSlot + 3 * k + 1, 0.0f, read),
                                     SlotValue(constant, kPoseTDoFSlot + 3 * k + 2, 0.0f, read), 0.0f};
}
} // namespace

void SamplePreviousHumanMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                               ClipMemory& memory)
{
    float wrapped = 0, cycles = 0;
    const float time = ComputeClipTime(constant.m_LoopTime, input.m_PreviousTime, input.m_Time < 0.0f,
                                       constant.m_StartTime, constant.m_StopTime,
                                       constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed, wrapped, cycles)
                           .m_Time;
    output.m_PreviousMotionX = EvaluateMotionX(constant, memory, time);
    output.m_PreviousRootX = EvaluateRootX(constant, memory, time);
    output.m_LeftFootX = EvaluateGoalX(constant, memory, 0, time);
    output.m_RightFootX = EvaluateGoalX(constant, memory, 1, time);
}

void SetHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    FillHumanPose(constant, pose, [&](uint32_t curve, float& value) { value = values[curve]; });
}

void SetHumanPoseFromReferencePose(const ClipMuscleConstant& constant, HumanPose& pose)
{
    const BlobArray<float>& reference = constant.m_ValueArrayReferencePose;
    FillHumanPose(constant, pose,
                  [&](uint32_t curve, float& value)
                  {
                      if (curve < reference.size())
                          value = reference[curve];
                  });
}

void SetHumanPoseFromStartValues(const ClipMuscleConstant& constant, HumanPose& pose)
{
    const BlobArray<ValueDelta>& deltas = constant.m_ValueArrayDelta;
    FillHumanPose(constant, pose,
                  [&](uint32_t curve, float& value)
                  {
                      if (curve < deltas.size())
                          value = deltas[curve].m_Start;
                  });
}

} // namespace kinetra
