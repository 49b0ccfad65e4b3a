/*
 * Runs the humanoid steps of a frame: root motion, retargeting of the human pose, steadying of the
 * feet, inverse kinematics and the copy onto the avatar's skeleton. The steps hand data on through
 * shared state: the workspace's second human pose carries the goals, output the human skeleton
 * poses, and memory the avatar transform, pivot and feet for the next frame. SolveHumanIK
 * therefore follows RetargetHumanPose, and WriteHumanSkeletonToAvatar comes after both.
 */
#include "Runtime/Animation/Kinetra/AvatarEvaluation.h"

#include "Runtime/Animation/Kinetra/HumanIK.h"
#include "Runtime/Animation/Kinetra/HumanMuscles.h"
#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"
#include "Runtime/Animation/Kinetra/HumanRetarget.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/MotionOutput.h"
#include "Runtime/Animation/Kinetra/RuntimeMemory.h"

#include <cmath>

namespace kinetra
{

using namespace math;

namespace
{
const HumanDescription* HumanWithNodes(const AvatarConstant& constant)
{
    const HumanDescription* human = constant.m_Human.IsNull() ? nullptr : constant.m_Human.Get();
    if (human == nullptr || human->m_Skeleton.IsNull() || human->m_Skeleton->m_NodeCount == 0)
        return nullptr;
    return human;
}

// |v| from the refined reciprocal square root; 0 for a zero vector.
float FastLength(vec4 v)
{
    const vec4 d = Dot4(ZeroW(v), ZeroW(v));
    return GetX(d) > 0.0f ? GetX(Mul(d, ReciprocalSqrt(d))) : 0.0f;
}

// Keeps a division by the scale finite: an axis scaled to almost nothing counts as unscaled.
float SafeScale(float s)
{
    return std::fabs(s) < 1e-9f ? 1.0f : s;
}

void ClearGoalWeights(HumanPose& pose)
{
    for (size_t i = 0; i < HumanPose::kGoalCount; ++i)
    {
        pose.m_GoalArray[i].m_WeightT = 0.0f;
        pose.m_GoalArray[i].m_WeightR = 0.0f;
        pose.m_GoalArray[i].m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = float4{};
}

// The step's translation limited to at most speed·dt of its length.
float SpeedShare(float speed, float length, float dt)
{
    // Callers ensure that length and dt are not 0. With speed 2, length 0.1 and dt 0.02 the step
    // wants speed 5, so the share is 2 / 5 = 0.4 and the foot covers 0.04, which is 2 * 0.02.
    const float wanted = length / dt;
    return (speed < wanted ? speed : wanted) / wanted;
}
} // namespace

// For a turn about one axis, q.axis / w is the tangent of half the angle. Near a half turn w nears
// 0, and the replacement keeps the quotient finite: q = (1, 0, 0, 0) gives 2 * atan(1 /
// 0.00002255548), just below π.
float4 RotationVector(const float4& q)
{
    const bool small = std::fabs(q.w) < 0.000001f;
    const float wxy = small ? 0.00002255548f : q.w, wz = small ? 0.000001f : q.w;
    return float4{2.0f * std::atan(q.x / wxy), 2.0f * std::atan(q.y / wxy), 2.0f * std::atan(q.z / wz), 0.0f};
}

float4 RotationFromVector(const float4& v)
{
    float tangent[3];
    const float a[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k)
    {
        const float shifted = std::fabs(a[k]) + 3.1415927f;
        // Adding π, dropping whole turns and taking π off again wraps the angle's size; its sign
        // is restored afterwards. For 3π/2 the shifted value is 5π/2, one turn less is π/2, and
        // the result is -π/2.
        float wrapped = shifted - 6.2831855f * std::trunc(shifted / 6.2831855f) - 3.1415927f;
        if (a[k] < 0.0f)
            wrapped = -wrapped;
        float half = 0.5f * wrapped;
        half = half < -1.5707964f ? -1.5707964f : half > 1.5707964f ? 1.5707964f : half;
        const vec4 turns = Splat(half / 6.2831855f);
        tangent[k] = GetX(SinTurns(turns)) / GetX(CosTurns(turns));
    }
    float4 r;
    // With w at 1 the tangents are the ratios axis / w that RotationVector reads, and normalizing
    // keeps those ratios.
    Store(Normalize(Set(tangent[0], tangent[1], tangent[2], 1.0f)), r);
    return r;
}

// Corrects the root motion so that the pivot between the feet holds its place. The stored pivot
// and weight belong to last frame until the correction has used them; only then may the current
// goals replace them.
void ApplyFeetPivot(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                    AvatarOutput& output, AvatarWorkspace& workspace)
{
    const HumanDescription* human = HumanWithNodes(constant);
    if (human == nullptr)
        return;
    MotionOutput& motion = *workspace.m_Motion;
    const HumanPose& pose = *workspace.m_SecondHumanPose;
    xform delta = GetDeltaX(motion);
    const vec4 left = Load(pose.m_GoalArray[kLeftFootGoal].m_X.t);
    const vec4 right = Load(pose.m_GoalArray[kRightFootGoal].m_X.t);
    const float dt = motion.m_DeltaTime;

    // How far each foot goal moved against last frame's foot, per second.
    auto footSpeed = [&](vec4 goal, const xform& foot)
    {
        const vec4 moved = Sub(Add(Load(delta.t), Rotate(Load(delta.q), Mul(Load(delta.s), goal))), Load(foot.t));
        const vec4 local = Rotate(Conj(Load(foot.q)), moved);
        const vec4 scale = Set(SafeScale(foot.s.x), SafeScale(foot.s.y), SafeScale(foot.s.z), 1.0f);
        return FastLength(_mm_div_ps(local, scale)) / dt;
    };
    const float vl = dt == 0.0f ? 0.0f : footSpeed(left, motion.m_LeftFootX);
    const float vr = dt == 0.0f ? 0.0f : footSpeed(right, motion.m_RightFootX);

    if (!memory.m_FirstEval)
    {
        // Drag the root so that last frame's pivot stays where it was.
        const vec4 lm = Load(motion.m_LeftFootX.t), rm = Load(motion.m_RightFootX.t);
        float4 e;
        Store(Sub(Load(memory.m_Pivot), Lerp(lm, rm, memory.m_PivotWeight)), e);
        const float k = input.m_PivotWeight * motion.m_HorizontalWeight;
        const vec4 offset = Rotate(Load(delta.q), Mul(Load(delta.s), Set(k * e.x, 0.0f, k * e.z, 0.0f)));
        Store(Add(Load(delta.t), offset), delta.t);
        // The motion needs the corrected translation too, because AccumulateAvatarRootMotion takes
        // its delta from there and not from this local copy.
        SetLinearVelocity(motion, delta.t);
    }
    // The pivot leans towards the slower foot. With vl = 3 and vr = 1, m is 0.75 and f is 0.25, so
    // at horizontal weight 1 the stored weight is 0.75, three quarters of the way to the right
    // foot. Two still feet give 0.5, the midpoint.
    float f = 0.0f;
    if (vl + vr > 0.0f)
    {
        float m = vl / (vl + vr);
        m = m < 0.0f ? 0.0f : m;
        f = m > 1.0f ? 0.5f : m - 0.5f;
    }
    memory.m_PivotWeight = f * motion.m_HorizontalWeight + 0.5f;
    Store(Lerp(left, right, memory.m_PivotWeight), memory.m_Pivot);

    xform scaled = delta;
    Store(Mul(Load(delta.t), human->m_Scale), scaled.t);
    output.m_RootX = ComposeScaled(memory.m_AvatarX, scaled);
}

// Advances memory.m_AvatarX once per call, so a second call in a frame would move the avatar
// twice. Without a human the delta is applied unscaled instead of being dropped.
void AccumulateAvatarRootMotion(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                                AvatarMemory& memory, AvatarOutput& output)
{
    (void)input;
    (void)output;
    if (workspace.m_Motion == nullptr)
        return;
    xform delta = GetDeltaX(*workspace.m_Motion);
    if (const HumanDescription* human = HumanWithNodes(constant))
        Store(Mul(Load(delta.t), human->m_Scale), delta.t);
    memory.m_AvatarX = ComposeScaled(memory.m_AvatarX, delta);
}

void RetargetHumanPose(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                       AvatarMemory& memory, AvatarOutput& output, bool keepPose)
{
    const HumanDescription* human = HumanWithNodes(constant);
    if (human == nullptr)
        return;
    const xform avatarX = memory.m_AvatarX;
    HumanPose& second = *workspace.m_SecondHumanPose;
    HumanPose extra;
    InitHumanPose(extra);
    const HumanPose* extraPose = nullptr;
    if (keepPose)
        CopyHumanPose(*workspace.m_HumanPose, second, false);
    else
    {
        CopyHumanPose(extra, second, false);
        extraPose = &extra;
    }
    RetargetToSkeleton(*human, *workspace.m_HumanPose, extraPose, avatarX, second, *output.m_HumanSkeletonPose[0],
                       *output.m_HumanSkeletonPose[1]);
    // Goal weights act for one frame only.
    ClearGoalWeights(second);
    // The feet come after the clearing because StabilizeFoot sets their weights to 1, which makes
    // SolveHumanIK act on them.
    if (input.m_IKOnFeet)
    {
        StabilizeFoot(0, constant, input, memory, output, workspace);
        StabilizeFoot(1, constant, input, memory, output, workspace);
    }
}

// Lets the foot kept in memory follow its new goal at a limited speed, then makes that limited
// foot the goal. On the first evaluation, or with stabilising off, the goal keeps its retargeted
// transform and gets only the offset at the end. side is also the index into the goal array.
void StabilizeFoot(int32_t side, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                   AvatarOutput& output, AvatarWorkspace& workspace)
{
    const HumanDescription* human = HumanWithNodes(constant);
    if (human == nullptr)
        return;
    HumanGoal& goal = workspace.m_SecondHumanPose->m_GoalArray[static_cast<size_t>(side)];
    xform& foot = side == 0 ? memory.m_LeftFootX : memory.m_RightFootX;
    const xform& avatarX = memory.m_AvatarX;
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    const float dt = input.m_DeltaTime;
    // With no time passing the stored foot stays where it is.
    if (input.m_StabilizeFeet && !memory.m_FirstEval && dt != 0.0f)
    {
        const xform& root = output.m_RootX;
        const vec4 inverseAvatar = Conj(Load(avatarX.q));
        const float rootMove = FastLength(Rotate(inverseAvatar, Sub(Load(root.t), Load(avatarX.t))));
        float4 rootTurn;
        Store(QuatMul(inverseAvatar, Load(root.q)), rootTurn);
        const float rootTurnLength = FastLength(Load(RotationVector(rootTurn)));
        const float* footSpeeds = workspace.m_Motion != nullptr ? workspace.m_Motion->m_FootSpeeds : nullptr;
        const float linearSpeed = footSpeeds != nullptr ? footSpeeds[2 * side] : 0.0f;
        const float angularSpeed = footSpeeds != nullptr ? footSpeeds[2 * side + 1] : 0.0f;

        vec4 move = Rotate(Conj(Load(foot.q)), Sub(Load(goal.m_X.t), Load(foot.t)));
        const float distance = FastLength(move);
        if (distance > 0.0f)
        {
            float v = rootMove / dt + linearSpeed;
            // Slow movement is cut to 0, which pins the foot, and fast movement gets twice the
            // limit. A root move of 0.01 in 0.02 s plus a foot speed of 0.2 gives v = 0.7, so the
            // foot covers at most 0.014.
            v = v <= 0.1f ? 0.0f : v > 1.0f ? 2.0f * v : v;
            move = Mul(move, SpeedShare(v, distance, dt));
        }
        float4 turn;
        Store(QuatMul(Conj(Load(foot.q)), Load(goal.m_X.q)), turn);
        const float4 angles = RotationVector(turn);
        const float angle = FastLength(Load(angles));
        if (angle > 0.0f)
        {
            float u = rootTurnLength / dt + angularSpeed;
            u = u <= 0.17453292f ? 0.0f : u > 1.7453293f ? 2.0f * u : u;
            float4 limited;
            Store(Mul(Load(angles), SpeedShare(u, angle, dt)), limited);
            turn = RotationFromVector(limited);
        }
        // Position goes first because move is expressed in the axes of the old rotation, which the
        // next step replaces.
        Store(Add(Load(foot.t), Rotate(Load(foot.q), Mul(Load(foot.s), move))), foot.t);
        Store(QuatMul(Load(foot.q), Load(turn)), foot.q);
        goal.m_X = foot;
    }
    // The offset runs along the goal's z axis, in opposite directions for the two feet; its y part
    // is dropped to keep the height.
    const float o = (side == 0 ? -1.0f : 1.0f) * human->m_Scale * human->m_FootOffset;
    float4 e;
    Store(Rotate(Load(goal.m_X.q), Set(0, 0, o, 0)), e);
    Store(Add(Load(goal.m_X.t), Set(avatarX.s.x * e.x, 0.0f, avatarX.s.z * e.z, 0.0f)), goal.m_X.t);
}

// Solves only when some goal, hint or look-at weight is above 0. Hints are taken from the pose
// before solving, and the weights are cleared last because the solver still needs them.
void SolveHumanIK(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                  AvatarMemory& memory, AvatarOutput& output, bool computeHints)
{
    (void)input;
    const HumanDescription* human = HumanWithNodes(constant);
    if (human == nullptr)
        return;
    HumanPose& pose = *workspace.m_SecondHumanPose;
    const float4& look = pose.m_LookAtWeight;
    bool weighted = look.x > 0.0f || look.y > 0.0f || look.z > 0.0f || look.w > 0.0f;
    for (size_t i = 0; i < HumanPose::kGoalCount; ++i)
    {
        const HumanGoal& goal = pose.m_GoalArray[i];
        weighted = weighted || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;
    }
    SkeletonPose& local = *output.m_HumanSkeletonPose[0];
    SkeletonPose& global = *output.m_HumanSkeletonPose[1];
    local.m_X[0] = pose.m_RootX;
    if (weighted || computeHints)
    {
        ComputeGlobalPose(*human->m_Skeleton, local, global);
        if (computeHints)
            for (int32_t goal = 0; goal < 4; ++goal)
            {
                const float4 hint = ComputeGoalHint(*human, global, goal);
                pose.m_GoalArray[static_cast<size_t>(goal)].m_HintT = float3{hint.x, hint.y, hint.z, 0.0f};
            }
        if (weighted)
            HumanIK(*human, pose, local, global, *output.m_HumanSkeletonPose[2]);
    }
    // Stored even when nothing was solved, because StabilizeFoot starts from these transforms.
    memory.m_LeftFootX = pose.m_GoalArray[kLeftFootGoal].m_X;
    memory.m_RightFootX = pose.m_GoalArray[kRightFootGoal].m_X;
    ClearGoalWeights(pose);
}

// Works on a copy of the local pose, so twisting the limbs and replacing the root leave the solved
// pose in the first slot untouched.
void WriteHumanSkeletonToAvatar(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                                AvatarMemory& memory, AvatarOutput& output)
{
    (void)input;
    const HumanDescription* human = HumanWithNodes(constant);
    if (human == nullptr)
        return;
    const Skeleton& humanSkeleton = *human->m_Skeleton;
    const Skeleton& avatarSkeleton = *constant.m_AvatarSkeleton;
    SkeletonPose& avatar = *workspace.m_SkeletonPose;
    SkeletonPose& pose = *output.m_HumanSkeletonPose[1];
    const int32_t c = constant.m_HumanToAvatarIndex[0];
    CopySkeletonPose(*output.m_HumanSkeletonPose[0], pose);
    TwistLimbs(*human, pose, *output.m_HumanSkeletonPose[2]);
    CopySkeletonPose(*constant.m_AvatarSkeletonPose, avatar);
    avatar.m_X[0] = memory.m_AvatarX;
    // The hips keep their global place when the human root takes its avatar node's transform.
    ComputeGlobalChain(humanSkeleton, pose, pose, 1, 1);
    ComputeGlobalChain(avatarSkeleton, avatar, avatar, c, 0);
    pose.m_X[0] = avatar.m_X[static_cast<size_t>(c)];
    ComputeLocalChain(avatarSkeleton, avatar, avatar, c, 0);
    ComputeLocalChain(humanSkeleton, pose, pose, 1, 1);
    // Node 0 now holds the avatar node's own local transform, so the mapped copy leaves that node
    // as it is.
    pose.m_X[0] = avatar.m_X[static_cast<size_t>(c)];
    CopySkeletonPoseMapped(pose, avatar, constant.m_HumanToAvatarCount, constant.m_HumanToAvatarIndex.Get());
}

} // namespace kinetra
