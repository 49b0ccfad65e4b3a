/*
 * Puts a human pose onto a concrete skeleton and then redistributes twist along the limbs.
 * RetargetToSkeleton applies the muscles, measures the resulting body, and stores the hips
 * relative to it, so that node 0 can carry the pose's root. The twist functions work on the local
 * pose afterwards and turn a bone while holding the rotation of the one below it. Many steps set a
 * parent in the global pose to the identity and evaluate a short chain from there, so that global
 * pose serves as scratch space and must be recomputed before it is read as a result.
 */
#include "Runtime/Animation/Kinetra/HumanRetarget.h"

#include "Runtime/Animation/Kinetra/HumanMuscles.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"

#include <cmath>

namespace kinetra
{

using namespace math;

namespace
{
int32_t NodeParent(const Skeleton& skeleton, int32_t node)
{
    return skeleton.m_Node[static_cast<size_t>(node)].m_ParentId;
}

// Evaluates the chain from a down to b relative to a's parent.
void RelativeToParent(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    const int32_t parent = NodeParent(skeleton, a);
    // Overwrites the parent's entry in global, which afterwards no longer holds the parent's true
    // rotation.
    if (parent != -1)
        global.m_X[static_cast<size_t>(parent)].q = float4{0, 0, 0, 1};
    ComputeGlobalRotationChain(skeleton, local, global, b, a);
}

struct TranslationDoF
{
    int32_t moved, reference;
};
// The position in this table is the index into m_TDoFArray. MirrorHumanPose swaps entries 3 with 4
// and 5 with 6, so the order is shared with it.
const TranslationDoF kTranslationDoF[HumanPose::kTDoFCount] = {
    {kBoneSpine, kBoneHips},          {kBoneChest, kBoneSpine},        {kBoneNeck, kBoneChest},
    {kBoneLeftUpperLeg, kBoneHips},   {kBoneRightUpperLeg, kBoneHips}, {kBoneLeftShoulder, kBoneChest},
    {kBoneRightShoulder, kBoneChest},
};

struct TwistShare
{
    int32_t a, b;
    float HumanDescription::*share;
};
// In each limb the lower pair comes first. Twist taken from the upper bone goes into the lower
// one, and in the opposite order part of it would be passed on again to the hand or foot.
const TwistShare kTwistShares[8] = {
    {kBoneLeftLowerArm, kBoneLeftHand, &HumanDescription::m_ForearmTwist},
    {kBoneLeftUpperArm, kBoneLeftLowerArm, &HumanDescription::m_ArmTwist},
    {kBoneRightLowerArm, kBoneRightHand, &HumanDescription::m_ForearmTwist},
    {kBoneRightUpperArm, kBoneRightLowerArm, &HumanDescription::m_ArmTwist},
    {kBoneLeftLowerLeg, kBoneLeftFoot, &HumanDescription::m_LegTwist},
    {kBoneLeftUpperLeg, kBoneLeftLowerLeg, &HumanDescription::m_UpperLegTwist},
    {kBoneRightLowerLeg, kBoneRightFoot, &HumanDescription::m_LegTwist},
    {kBoneRightUpperLeg, kBoneRightLowerLeg, &HumanDescription::m_UpperLegTwist},
};

void ApplyMuscles(const HumanDescription& human, HumanPose& working, SkeletonPose& local)
{
    // Changes the DoF in working, which is why the pose here is a copy and not the source.
    FoldMissingBoneMuscles(human, working);
    ApplyHumanMuscles(human, working, local);
}

// The pose space transform of the avatar: t scaled by the avatar's size, then placed by X.
xform PlaceByAvatar(const xform& avatarX, xform x, float scale)
{
    Store(Mul(Load(x.t), scale), x.t);
    return ComposeScaled(avatarX, x);
}
} // namespace

// Leaves the final pose in local and the placed root and goals in working. The global pose is
// evaluated before the hips are moved and is not brought up to date at the end.
void RetargetToSkeleton(const HumanDescription& human, const HumanPose& source, const HumanPose* extra,
                        const xform& avatarX, HumanPose& working, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const float scale = human.m_Scale;
    CopyHumanPose(working, source, false);
    working.m_RootX = PlaceByAvatar(avatarX, working.m_RootX, scale);
    // With an extra pose, its goals replace the source's, while the root still comes from the
    // source.
    const HumanPose& goals = extra != nullptr ? *extra : source;
    for (size_t i = 0; i < HumanPose::kGoalCount; ++i)
    {
        const xform& goal = goals.m_GoalArray[i].m_X;
        xform& placed = working.m_GoalArray[i].m_X;
        placed = PlaceByAvatar(avatarX, goal, scale);
        if (i < 2)
        {
            // The foot goals mark the ankle, one foot length behind the sole's goal.
            const int32_t foot = human.m_BoneIndex[i == 0 ? kBoneLeftFoot : kBoneRightFoot];
            // A foot that is unmapped or has no axes gets length 0, and its goal stays where it
            // was placed.
            const SkeletonAxes* axes = foot >= 0 ? GetNodeAxes(skeleton, foot) : nullptr;
            const float length = axes != nullptr ? axes->m_Length : 0.0f;
            const vec4 offset = Mul(Mul(Set(-length, 0, 0, 0), Load(avatarX.s)), Load(goal.s));
            Store(Add(Load(placed.t), Rotate(Load(placed.q), offset)), placed.t);
        }
    }
    // Nodes that no muscle drives keep their default transform.
    CopySkeletonPose(*human.m_DefaultPose, local);
    ApplyMuscles(human, working, local);
    ComputeGlobalPose(skeleton, local, global);
    const xform body = ComputeBodyTransform(human, global);

    // The hips hang under a root node that carries the body transform.
    const int32_t hips = human.m_BoneIndex[kBoneHips];
    const xform h = global.m_X[static_cast<size_t>(hips)];
    const vec4 inverseBody = Conj(Load(body.q));
    xform& hipsLocal = local.m_X[static_cast<size_t>(hips)];
    // Expresses the hips in the frame of the body's mass centre. Once node 0 holds the root
    // transform, the centre of the source pose lies at that root.
    Store(Rotate(inverseBody, Sub(Load(h.t), Load(body.t))), hipsLocal.t);
    Store(QuatMul(inverseBody, Load(h.q)), hipsLocal.q);
    hipsLocal.s = h.s;

    // The extra muscles are applied after the body was measured, so they move the limbs without
    // changing how the hips sit under the root. The hips have no muscles and keep the transform
    // just stored.
    if (extra != nullptr)
    {
        CopyHumanPose(working, *extra, true);
        ApplyMuscles(human, working, local);
    }
    if (human.m_HasTDoF)
        ApplyTranslationDoF(human, working, local, global);
    local.m_X[0] = working.m_RootX;
}

void ApplyTranslationDoF(const HumanDescription& human, const HumanPose& pose, SkeletonPose& local,
                         SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    for (size_t i = 0; i < HumanPose::kTDoFCount; ++i)
    {
        const int32_t a = human.m_BoneIndex[kTranslationDoF[i].moved];
        const int32_t r = human.m_BoneIndex[kTranslationDoF[i].reference];
        // A pair with an unmapped bone is skipped. Without a chest this drops the offsets of the
        // neck and both shoulders too, as the chest is their reference.
        if (a < 0 || r < 0)
            continue;
        const int32_t parent = NodeParent(skeleton, r);
        // The chain is evaluated as if the reference's parent were at the origin. That suffices,
        // because the result is turned back into a local transform under the same assumption.
        if (parent != -1)
            global.m_X[static_cast<size_t>(parent)] = xform{};
        global.m_X[static_cast<size_t>(r)] = local.m_X[static_cast<size_t>(r)];
        ComputeGlobalChain(skeleton, local, global, a, r);
        const xform& reference = global.m_X[static_cast<size_t>(r)];
        const SkeletonAxes* axes = GetNodeAxes(skeleton, r);
        vec4 frame = Load(reference.q);
        if (axes != nullptr)
            frame = Normalize(QuatMul(frame, Load(axes->m_PostQ)));
        // The offset is given in the reference bone's muscle axes, in units of the avatar's scale.
        // A value of 0.1 with scale 0.9 and a reference scale of 1 moves the bone by 0.09.
        const vec4 d = Rotate(frame, Mul(Mul(Load(pose.m_TDoFArray[i]), human.m_Scale), Load(reference.s)));
        float3& moved = global.m_X[static_cast<size_t>(a)].t;
        Store(Add(Load(moved), d), moved);
        ComputeLocalChain(skeleton, global, local, a, a);
    }
}

// Keeps the share weight.x of a's twist in a and lets b take up the rest, so b's rotation relative
// to a's parent does not change. Both bones must be mapped.
void ShareBoneTwist(const HumanDescription& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b,
                    const float4& weight)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t na = human.m_BoneIndex[a], nb = human.m_BoneIndex[b];
    RelativeToParent(skeleton, local, global, na, nb);
    const float4 previous = local.m_X[static_cast<size_t>(na)].q;
    float4 angles = GetNodeMuscleAngles(skeleton, local, na);
    // Only x, the twist, is scaled: 1 keeps it all, and 0.5 leaves half in this bone.
    angles.x *= weight.x;
    SetNodeMuscleAngles(skeleton, local, angles, na);
    AlignBoneAxis(skeleton, previous, local.m_X[static_cast<size_t>(na)].q, na);
    // Saved first, because the next call recomputes the chain with the new a and overwrites this
    // entry. Putting it back lets the local rotation of b absorb the difference.
    const float4 childGlobal = global.m_X[static_cast<size_t>(nb)].q;
    ComputeGlobalRotationChain(skeleton, local, global, nb, na);
    global.m_X[static_cast<size_t>(nb)].q = childGlobal;
    ComputeLocalRotationChain(skeleton, global, local, nb, nb);
}

// Moves twist from b up into a over several passes, while the product of the two local rotations
// stays equal to h. The tolerance is in degrees.
void MoveBoneTwist(const HumanDescription& human, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b,
                   int32_t passes, float tolerance)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t na = human.m_BoneIndex[a], nb = human.m_BoneIndex[b];
    RelativeToParent(skeleton, local, global, na, nb);
    float4& aLocal = local.m_X[static_cast<size_t>(na)].q;
    float4& bLocal = local.m_X[static_cast<size_t>(nb)].q;
    const float4 a0 = aLocal;
    const vec4 h = QuatMul(Load(a0), Load(bLocal));
    const SkeletonAxes* axes = GetNodeAxes(skeleton, nb);
    const vec4 pre = axes != nullptr ? Load(axes->m_PreQ) : Identity();
    const vec4 post = axes != nullptr ? Load(axes->m_PostQ) : Identity();
    float previousTwist = 360.0f;
    for (int32_t i = 0; i < passes; ++i)
    {
        float4 q;
        Store(QuatMul(QuatMul(Conj(pre), Load(bLocal)), post), q);
        const float qw = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
        // The angle about x in degrees: x = 0.5 and w = 0.866 give a ratio of 0.577, an arctangent
        // of 30 degrees and a twist of 60.
        const float twist = std::fabs(2.0f * std::atan(q.x / qw)) * 57.29578f;
        // Ends when little twist is left or, from the third pass on, when the last pass made it
        // larger.
        if (twist < tolerance || (i >= 2 && twist > previousTwist))
            break;
        vec4 wanted;
        // The first pass aims for b at rest, where q is the identity. Later passes keep b's
        // current bend and aim to remove the twist alone.
        if (i == 0)
            wanted = Normalize(QuatMul(pre, Conj(post)));
        else
        {
            const float ux = q.x / qw, uy = q.y / qw, uz = q.z / qw, d = 1.0f + ux * ux;
            // This is q with its x twist divided out on the right, scaled to w = 1. For ux = 1, uy
            // = 0 and uz = 1, d is 2 and the bend is (0, -0.5, 0.5, 1) before normalizing.
            const vec4 bend = Normalize(Set(0.0f, (uy - ux * uz) / d, (uz + ux * uy) / d, 1.0f));
            wanted = Normalize(QuatMul(QuatMul(pre, bend), Conj(post)));
        }
        Store(Normalize(QuatMul(h, Conj(wanted))), aLocal);
        AlignBoneAxis(skeleton, a0, aLocal, na);
        // AlignBoneAxis may have changed a, so b is derived again from h instead of being set to
        // wanted; otherwise the end of the limb would turn.
        Store(Normalize(QuatMul(Conj(Load(aLocal)), h)), bLocal);
        previousTwist = twist;
    }
}

void SetBoneGlobalRotation(const HumanDescription& human, const float4& rotation, int32_t goal, SkeletonPose& local,
                           SkeletonPose& global, SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t endBone = kGoalChain[goal][2], aboveBone = kGoalChain[goal][1];
    const int32_t end = human.m_BoneIndex[endBone];
    const int32_t parent = NodeParent(skeleton, end);
    const vec4 parentRotation = parent != -1 ? Load(global.m_X[static_cast<size_t>(parent)].q) : Identity();
    // Dividing out the parent's rotation makes the local value produce the wanted global one, so
    // global must be current for that parent.
    Store(Normalize(QuatMul(Conj(parentRotation), Load(rotation))), local.m_X[static_cast<size_t>(end)].q);
    // Receives scratch instead of global, because it sets a parent's rotation to the identity. A
    // single pass hands the end bone's twist to the bone above.
    MoveBoneTwist(human, local, scratch, aboveBone, endBone, 1, 0.05f);
}

// Expects each limb bone in the table to be mapped, since the indices are used without a test.
void TwistLimbs(const HumanDescription& human, SkeletonPose& local, SkeletonPose& global)
{
    for (const TwistShare& share : kTwistShares)
    {
        const float w = human.*share.share;
        ShareBoneTwist(human, local, global, share.a, share.b, float4{w, w, w, w});
    }
}

} // namespace kinetra
