/*
 * Makes, frees, copies and blends the records a graph node hands its parent. A motion blend takes
 * three steps: ClearMotionOutputForBlend empties the sums, AccumulateMotionOutput adds one input
 * with its weight, and FinishMotionOutputBlend settles the result from the total weight.
 * Accumulate and finish need the same flags and mask, because SelectMotionParts decides from them
 * which fields are touched. Records are built in memory from the caller's allocator and have to be
 * deleted with that same allocator.
 */
#include "Runtime/Animation/Kinetra/AnimationNodeOutput.h"

#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"

#include <cmath>
#include <new>

namespace kinetra
{

using namespace math;

namespace
{
HumanPose* NewInitializedHumanPose(memory::Allocator& allocator)
{
    HumanPose* pose = new (allocator.Allocate(sizeof(HumanPose), alignof(HumanPose))) HumanPose();
    InitHumanPose(*pose);
    return pose;
}

// The seven transforms from the motion transform on, in record order.
xform* TransformsFromMotion(MotionOutput& output)
{
    // Callers index past m_MotionX from this pointer, so the seven xform members have to stay
    // adjacent in MotionOutput, with no other field between them.
    return &output.m_MotionX;
}
constexpr uint32_t kTransformsFromMotion = 7;

// Which transforms the flags and the mask select: the three motion ones with
// the root flag, the previous root and target with the humanoid flag and the
// root bit, each foot with the humanoid flag and its goal bit.
struct MotionParts
{
    // Also decides whether the gravity weight is handled.
    bool velocities;
    bool motion;
    bool rootAndTarget;
    bool leftFoot;
    bool rightFoot;
};

// With humanoid set, root clear and the root bit in the mask, the velocities and the root and
// target are selected but the three motion transforms are not. With root set and humanoid clear,
// the velocities and motion transforms are selected whatever the mask says, and nothing else is.
MotionParts SelectMotionParts(bool root, bool humanoid, const HumanPoseMask& mask)
{
    const bool rootBit = MaskHasBit(mask, kMaskRootBit);
    return MotionParts{root || (humanoid && rootBit), root, humanoid && rootBit, humanoid && MaskHasLeftFootGoal(mask),
                       humanoid && MaskHasRightFootGoal(mask)};
}

} // namespace

MotionOutput* NewMotionOutput(memory::Allocator& allocator)
{
    return new (allocator.Allocate(sizeof(MotionOutput), alignof(MotionOutput))) MotionOutput();
}

void DeleteMotionOutput(MotionOutput* output, memory::Allocator& allocator)
{
    // Null is a normal case: an output made with neither flag has no motion record.
    if (output != nullptr)
        allocator.Deallocate(output);
}

AnimationNodeOutput* NewAnimationNodeOutput(const ValueArrayConstant* constant, bool root, bool humanoid,
                                            bool withoutSecondHuman, memory::Allocator& allocator)
{
    AnimationNodeOutput* output =
        new (allocator.Allocate(sizeof(AnimationNodeOutput), alignof(AnimationNodeOutput))) AnimationNodeOutput();
    output->m_Values = NewValueArray(constant, allocator);
    output->m_Mask = NewValueArrayMask(constant, allocator);
    // Either flag is enough, so a humanoid output without the root flag still carries velocities,
    // foot transforms and foot speeds.
    if (root || humanoid)
        output->m_Motion = NewMotionOutput(allocator);
    if (humanoid)
    {
        output->m_Human = NewInitializedHumanPose(allocator);
        if (!withoutSecondHuman)
            output->m_SecondHuman = NewInitializedHumanPose(allocator);
    }
    return output;
}

void DeleteAnimationNodeOutput(AnimationNodeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // The record holds the only pointers used here to its parts, so they are freed before the
    // record itself.
    DeleteValueArray(output->m_Values, allocator);
    DeleteValueArrayMask(output->m_Mask, allocator);
    DeleteMotionOutput(output->m_Motion, allocator);
    if (output->m_Human != nullptr)
        allocator.Deallocate(output->m_Human);
    if (output->m_SecondHuman != nullptr)
        allocator.Deallocate(output->m_SecondHuman);
    allocator.Deallocate(output);
}

void CopyAnimationNodeOutput(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool root,
                             bool humanoid, const HumanPoseMask& mask)
{
    // The two calls take their arguments in opposite order: source first for the values,
    // destination first for the mask.
    CopyValueArray(*source.m_Values, *destination.m_Values);
    CopyValueArrayMask(*destination.m_Mask, *source.m_Mask);
    // Motion is optional on both sides. The human pose below is not tested, so humanoid may be
    // true only when both records were made with that flag.
    if (source.m_Motion != nullptr && destination.m_Motion != nullptr)
        CopyMotionOutput(*destination.m_Motion, *source.m_Motion, root, humanoid, mask);
    if (!humanoid)
        return;
    CopyHumanPoseMasked(*destination.m_Human, *source.m_Human, mask);
    if (destination.m_SecondHuman != nullptr)
        CopyHumanPoseMasked(*destination.m_SecondHuman, *source.m_SecondHuman, mask);
}

void ResetMotionOutput(MotionOutput& output)
{
    // Delta time is cleared here but not in ClearMotionOutputForBlend. Foot speeds are the
    // reverse: that function zeroes them and this one leaves them.
    output.m_DeltaTime = 0.0f;
    output.m_Velocity = float3{};
    output.m_AngularVelocity = float3{};
    xform* transforms = TransformsFromMotion(output);
    for (uint32_t i = 0; i < kTransformsFromMotion; ++i)
        transforms[i] = xform{};
    output.m_GravityWeight = 0.0f;
    output.m_HorizontalWeight = 0.0f;
}

void ClearMotionOutputForBlend(MotionOutput& output)
{
    output.m_Velocity = float3{};
    output.m_AngularVelocity = float3{};
    xform* transforms = TransformsFromMotion(output);
    for (uint32_t i = 0; i < kTransformsFromMotion; ++i)
    {
        transforms[i].t = float3{};
        // Four zeros are an empty sum, not a rotation. Starting from the identity would add a
        // share of no rotation that belongs to no input. The value becomes usable as a rotation
        // only after accumulation and FinishMotionOutputBlend.
        transforms[i].q = float4{0, 0, 0, 0};
        // Scale starts at 1 while translation and rotation start at 0; float3 is given four
        // components here.
        transforms[i].s = float3{1, 1, 1, 1};
    }
    output.m_GravityWeight = 0.0f;
    output.m_HorizontalWeight = 0.0f;
    // Zero is the floor for the maximum that AccumulateMotionOutput takes, so speeds left from an
    // earlier blend cannot win.
    for (float& speed : output.m_FootSpeeds)
        speed = 0.0f;
}

// Parts that are not selected keep what the destination held before; they are not reset.
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool root, bool humanoid,
                      const HumanPoseMask& mask)
{
    const MotionParts parts = SelectMotionParts(root, humanoid, mask);
    if (parts.velocities)
    {
        destination.m_Velocity = source.m_Velocity;
        destination.m_AngularVelocity = source.m_AngularVelocity;
        destination.m_GravityWeight = source.m_GravityWeight;
    }
    if (parts.motion)
    {
        destination.m_MotionX = source.m_MotionX;
        destination.m_MotionStartX = source.m_MotionStartX;
        destination.m_MotionStopX = source.m_MotionStopX;
    }
    if (!humanoid)
        return;
    if (parts.rootAndTarget)
    {
        destination.m_PreviousRootX = source.m_PreviousRootX;
        destination.m_TargetX = source.m_TargetX;
    }
    if (parts.leftFoot)
        destination.m_LeftFootX = source.m_LeftFootX;
    if (parts.rightFoot)
        destination.m_RightFootX = source.m_RightFootX;
    // The mask does not gate these last two: each humanoid copy takes the horizontal weight and
    // all four foot speeds, even with no bit set.
    destination.m_HorizontalWeight = source.m_HorizontalWeight;
    for (uint32_t i = 0; i < 4; ++i)
        destination.m_FootSpeeds[i] = source.m_FootSpeeds[i];
}

// Adds one input to the running sums, so the destination must have been cleared before the first
// call. The caller adds up the weights itself and passes the total to FinishMotionOutputBlend.
void AccumulateMotionOutput(MotionOutput& destination, const MotionOutput& source, bool root, bool humanoid,
                            const HumanPoseMask& mask, float weight)
{
    const MotionParts parts = SelectMotionParts(root, humanoid, mask);
    if (parts.velocities)
    {
        Store(Add(Load(destination.m_Velocity), Mul(Load(source.m_Velocity), weight)), destination.m_Velocity);
        Store(Add(Load(destination.m_AngularVelocity), Mul(Load(source.m_AngularVelocity), weight)),
              destination.m_AngularVelocity);
        destination.m_GravityWeight += weight * source.m_GravityWeight;
    }
    if (parts.motion)
    {
        AccumulateXform(destination.m_MotionX, source.m_MotionX, weight);
        AccumulateXform(destination.m_MotionStartX, source.m_MotionStartX, weight);
        AccumulateXform(destination.m_MotionStopX, source.m_MotionStopX, weight);
    }
    if (!humanoid)
        return;
    if (parts.rootAndTarget)
    {
        AccumulateXform(destination.m_PreviousRootX, source.m_PreviousRootX, weight);
        AccumulateXform(destination.m_TargetX, source.m_TargetX, weight);
    }
    if (parts.leftFoot)
        AccumulateXform(destination.m_LeftFootX, source.m_LeftFootX, weight);
    if (parts.rightFoot)
        AccumulateXform(destination.m_RightFootX, source.m_RightFootX, weight);
    destination.m_HorizontalWeight += weight * source.m_HorizontalWeight;
    // The largest speed wins and the weight plays no part: inputs of 0.2 and 0.9 give 0.9 even if
    // the faster one has a weight of 0.01.
    for (uint32_t i = 0; i < 4; ++i)
        destination.m_FootSpeeds[i] = std::fmax(destination.m_FootSpeeds[i], source.m_FootSpeeds[i]);
}

// Gravity and horizontal weights become averages while velocities stay sums. Take inputs weighted
// 0.25 and 0.5, with gravity weights 1 and 0.5 and speeds 2 and 4 along one axis. The gravity sum
// of 0.5 is divided by 0.75 to give about 0.67, but the velocity stays at 2.5.
void FinishMotionOutputBlend(MotionOutput& destination, bool root, bool humanoid, const HumanPoseMask& mask,
                             float totalWeight)
{
    const MotionParts parts = SelectMotionParts(root, humanoid, mask);
    // Guards the division: with no weight at all the sum is left as it is.
    if (parts.velocities && totalWeight > 0.0f)
        destination.m_GravityWeight /= totalWeight;
    // A total of 0.75 leaves 0.25 for the identity. The same share pads each selected transform,
    // so the parts chosen here must be those that were accumulated.
    const float identityShare = MissingWeight(totalWeight);
    if (parts.motion)
    {
        PadXformRotation(destination.m_MotionX, identityShare);
        PadXformRotation(destination.m_MotionStartX, identityShare);
        PadXformRotation(destination.m_MotionStopX, identityShare);
    }
    if (!humanoid)
        return;
    if (parts.rootAndTarget)
    {
        PadXformRotation(destination.m_PreviousRootX, identityShare);
        PadXformRotation(destination.m_TargetX, identityShare);
    }
    if (parts.leftFoot)
        PadXformRotation(destination.m_LeftFootX, identityShare);
    if (parts.rightFoot)
        PadXformRotation(destination.m_RightFootX, identityShare);
    if (totalWeight > 0.0f)
        destination.m_HorizontalWeight /= totalWeight;
}

} // namespace kinetra
