/*
 * Adjusts an existing skeleton pose toward a human pose's look-at target and limb goals. HumanIK
 * clamps the target, turns spine and chest, neck and head, then the eyes; after that it solves
 * limb positions and hints, and finally end rotations. Weights of zero or below skip a stage.
 * TurnGlobal updates one node's global and local rotation and leaves the globals below it stale,
 * so the ComputeGlobalChain calls between steps are part of the method: each solver measures
 * positions from the global pose.
 */
#include "Runtime/Animation/Kinetra/HumanIK.h"

#include "Runtime/Animation/Kinetra/HumanMuscles.h"
#include "Runtime/Animation/Kinetra/HumanRetarget.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"

#include <cmath>

namespace kinetra
{

using namespace math;

namespace
{
float Length3(vec4 v)
{
    return std::sqrt(Dot3(v, v));
}

// The shortest rotation from v to f; the identity where it is undefined
// (a zero vector, or f exactly opposite to v).
vec4 ShortestArc(vec4 v, vec4 f)
{
    // Cross product and dot plus lengths form an unnormalized half-angle quaternion. From x to y
    // this is (0, 0, 1, 1), normalized to (0, 0, 0.707, 0.707), a 90 degree turn about z.
    return NormalizeOrIdentity(Add(Cross(v, f), Set(0, 0, 0, Dot3(v, f) + Length3(v) * Length3(f))));
}

// The arccosine from the fast arcsine, the cosine clamped to [-1, 1].
float ArcCosClamped(float c)
{
    // Lengths that form no triangle leave the range: bones of 1 and 1 with a target at 3 give
    // -3.5, clamped to -1, which means a straight limb.
    const float x = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    return 1.5707964f - ArcSin(x);
}

vec4 Position(const SkeletonPose& pose, int32_t node)
{
    return ZeroW(Load(pose.m_X[static_cast<size_t>(node)].t));
}

// Turns the node's global rotation by r and derives its local rotation from it.
void TurnGlobal(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t node, vec4 r)
{
    // r acts in global space, hence from the left. The parent's global rotation must be current,
    // because the local rotation is derived from it.
    float4& q = global.m_X[static_cast<size_t>(node)].q;
    Store(Normalize(QuatMul(r, Load(q))), q);
    ComputeLocalRotationChain(skeleton, global, local, node, node);
}

vec4 AxisAngle(vec4 axis, float angle)
{
    const float s = std::sin(0.5f * angle);
    return Add(Mul(ZeroW(axis), s), Set(0, 0, 0, std::cos(0.5f * angle)));
}
vec4 JointFrame(const Skeleton& skeleton, const SkeletonPose& global, int32_t node)
{
    const SkeletonAxes* axes = GetNodeAxes(skeleton, node);
    const vec4 q = Load(global.m_X[static_cast<size_t>(node)].q);
    return axes != nullptr ? Normalize(QuatMul(q, Load(axes->m_PostQ))) : q;
}

float4 ToFloat4(vec4 v)
{
    float4 r;
    Store(v, r);
    return r;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// The head's position, joint frame and the look origin (between the eyes when both exist).
struct HeadView
{
    vec4 position, frame, origin;
};
HeadView ViewOfHead(const HumanDescription& human, const SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t head = human.m_BoneIndex[kBoneHead];
    const xform& x = global.m_X[static_cast<size_t>(head)];
    HeadView view;
    view.position = ZeroW(Load(x.t));
    view.frame = JointFrame(skeleton, global, head);
    view.origin = view.position;
    const int32_t left = human.m_BoneIndex[kBoneLeftEye], right = human.m_BoneIndex[kBoneRightEye];
    if (left >= 0 && right >= 0)
    {
        // The eye midpoint comes from the default pose and is carried along by the head, so
        // turning the eyes does not move the look origin.
        const SkeletonPose& rest = *human.m_DefaultPose;
        const vec4 eyes =
            Mul(Add(Load(rest.m_X[static_cast<size_t>(left)].t), Load(rest.m_X[static_cast<size_t>(right)].t)), 0.5f);
        view.origin = Add(view.position, Rotate(Load(x.q), Mul(Load(x.s), eyes)));
    }
    return view;
}

// Turns node so that the head's look line (from aim origin) points at the target.
void TurnTowardLookLine(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t node,
                        vec4 aimOrigin, vec4 headFrame, const float4& target, float weight)
{
    // LookAtRotation subtracts its offset, so +y here aims along the head frame's negative y.
    const float4 r =
        LookAtRotation(ToFloat4(Load(global.m_X[static_cast<size_t>(node)].t)), ToFloat4(aimOrigin),
                       ToFloat4(headFrame), float4{0, 1, 0, 0}, target, float4{weight, weight, weight, weight});
    TurnGlobal(skeleton, local, global, node, Load(r));
}
} // namespace

float4 ClampLookAtTarget(const float4& target, const float4& origin, const float4& headFrame, float c)
{
    const vec4 o = ZeroW(Load(origin));
    const vec4 l = Sub(ZeroW(Load(target)), o);
    const float length = Length3(l);
    // The look direction gets the target's distance as its length, so d can be rotated onto l
    // directly. A target at the origin makes both zero and returns the origin.
    const vec4 d = Mul(Rotate(Load(headFrame), Set(0, -1, 0, 0)), length);
    vec4 axis = Cross(d, l);
    const float dot = Dot3(d, l);
    float4 r;
    if (Dot3(axis, axis) == 0.0f && dot < 0.0f)
    {
        // Looking exactly away: the half turn is taken about the head's x axis.
        Store(Rotate(Load(headFrame), Set(1, 0, 0, 0)), r);
        r.w = 0.0f;
    }
    else
        Store(NormalizeOrIdentity(Add(axis, Set(0, 0, 0, dot + length * Length3(d)))), r);
    // r and -r are the same rotation. With w at or above 0, w is the cosine of half the angle,
    // which is what h is compared with.
    if (r.w < 0.0f)
        r = float4{-r.x, -r.y, -r.z, -r.w};
    const float h = GetX(CosTurns(Splat((1.0f - c) * 0.25f)));
    if (h > r.w)
    {
        // k runs from 0 at the limit, where r is unchanged, to 1 for a target exactly behind (w =
        // 0), where r becomes the identity and the target moves straight ahead. h exceeds a
        // non-negative w here, so the divisor is positive.
        const float k = (h - r.w) / h;
        r = float4{(1.0f - k) * r.x, (1.0f - k) * r.y, (1.0f - k) * r.z, h + (1.0f - h) * k};
    }
    const vec4 u = Set(r.x, r.y, r.z, 0.0f);
    const vec4 ud = Cross(u, d);
    return ToFloat4(Add(Add(Add(o, d), Mul(ud, 2.0f * r.w)), Mul(Cross(u, ud), 2.0f)));
}

void HumanIK(const HumanDescription& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
             SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton;
    // Hips, spine and head are used unchecked and must exist; chest, neck and eyes may be absent,
    // marked by a negative index.
    const int32_t hips = human.m_BoneIndex[kBoneHips], spine = human.m_BoneIndex[kBoneSpine];
    const int32_t chest = human.m_BoneIndex[kBoneChest], neck = human.m_BoneIndex[kBoneNeck];
    const int32_t head = human.m_BoneIndex[kBoneHead];
    const float clampWeight = Clamp01(pose.m_LookAtWeight.x), bodyWeight = Clamp01(pose.m_LookAtWeight.y);
    const float headWeight = Clamp01(pose.m_LookAtWeight.z), eyesWeight = Clamp01(pose.m_LookAtWeight.w);
    float4 target{pose.m_LookAtPosition.x, pose.m_LookAtPosition.y, pose.m_LookAtPosition.z, 0.0f};

    if (clampWeight > 0.0f)
    {
        // Clamped once, from the head before it turns, so that the later stages share one fixed
        // target.
        const HeadView view = ViewOfHead(human, global);
        target = ClampLookAtTarget(target, ToFloat4(view.origin), ToFloat4(view.frame), clampWeight);
    }
    if (bodyWeight > 0.0f)
    {
        const HeadView view = ViewOfHead(human, global);
        // With a chest, the spine turns at half weight, the chain up to the head is refreshed, and
        // the chest turns at full weight from the head's new place. Without one, the spine takes
        // the full weight.
        TurnTowardLookLine(skeleton, local, global, spine, view.position, view.frame, target,
                           chest >= 0 ? 0.5f * bodyWeight : bodyWeight);
        if (chest >= 0)
        {
            ComputeGlobalChain(skeleton, local, global, head, spine);
            const HeadView turned = ViewOfHead(human, global);
            TurnTowardLookLine(skeleton, local, global, chest, turned.position, turned.frame, target, bodyWeight);
        }
    }
    if (headWeight > 0.0f)
    {
        ComputeGlobalChain(skeleton, local, global, head, spine);
        if (neck >= 0)
        {
            const HeadView view = ViewOfHead(human, global);
            TurnTowardLookLine(skeleton, local, global, neck, view.origin, view.frame, target, 0.5f * headWeight);
        }
        // The first head turn starts from the head as it stood before the neck turned.
        for (int pass = 0; pass < 3; ++pass)
        {
            const HeadView view = ViewOfHead(human, global);
            // Turning the head moves the eye midpoint, so each pass measures again and works on
            // what is left. A headWeight of 0.5 gives each pass a weight of 0.25.
            TurnTowardLookLine(skeleton, local, global, head, view.origin, view.frame, target, headWeight * headWeight);
            ComputeGlobalChain(skeleton, local, global, head, head);
        }
    }
    if (eyesWeight > 0.0f)
        for (int32_t bone : {kBoneLeftEye, kBoneRightEye})
        {
            const int32_t eye = human.m_BoneIndex[bone];
            if (eye < 0)
                continue;
            ComputeGlobalChain(skeleton, local, global, eye, spine);
            const float4 position = ToFloat4(ZeroW(Load(global.m_X[static_cast<size_t>(eye)].t)));
            // With c and b equal, the eye turns about its own position; the -1 offset aims along
            // its frame's positive x.
            const float4 r =
                LookAtRotation(position, position, ToFloat4(JointFrame(skeleton, global, eye)), float4{-1, 0, 0, 0},
                               target, float4{eyesWeight, eyesWeight, eyesWeight, eyesWeight});
            TurnGlobal(skeleton, local, global, eye, Load(r));
        }

    for (int32_t goal = 0; goal < 4; ++goal)
    {
        const HumanGoal& g = pose.m_GoalArray[static_cast<size_t>(goal)];
        const int32_t start = human.m_BoneIndex[kGoalChain[goal][0]];
        const int32_t middle = human.m_BoneIndex[kGoalChain[goal][1]];
        const int32_t end = human.m_BoneIndex[kGoalChain[goal][2]];
        if (g.m_WeightT > 0.0f)
        {
            const float w = g.m_WeightT < 1.0f ? g.m_WeightT : 1.0f;
            // Refreshed from the hips because the look-at may have turned the spine and chest that
            // carry the arms.
            ComputeGlobalChain(skeleton, local, global, end, hips);
            const vec4 endPosition = Load(global.m_X[static_cast<size_t>(end)].t);
            // A partial weight stretches toward a point part of the way to the goal, while the
            // solver below gets the full goal and applies the weight itself.
            const float4 stretchTarget = ToFloat4(ZeroW(Lerp(endPosition, Load(g.m_X.t), w)));
            const float stretch = w * (goal < 2 ? human.m_LegStretch : human.m_ArmStretch);
            StretchLimb(skeleton, start, middle, end, stretchTarget, float4{stretch, stretch, stretch, stretch}, local,
                        global);
            // StretchLimb changes local translations alone; without this refresh the solver would
            // measure the old bone lengths.
            ComputeGlobalChain(skeleton, local, global, end, start);
            SolveTwoBoneIK(skeleton, start, middle, end, g.m_X, local, global, float4{w, w, w, w});
        }
        if (g.m_HintWeightT > 0.0f)
        {
            const float w = g.m_HintWeightT < 1.0f ? g.m_HintWeightT : 1.0f;
            ComputeGlobalChain(skeleton, local, global, end, start);
            ApplyLimbHint(skeleton, start, middle, end, float4{g.m_HintT.x, g.m_HintT.y, g.m_HintT.z, 0.0f}, local,
                          global, float4{w, w, w, w}, 0.05f);
        }
    }
    // A separate loop, because turning a limb for its position or hint also turns the end bone and
    // would undo its rotation goal.
    for (int32_t goal = 0; goal < 4; ++goal)
    {
        const HumanGoal& g = pose.m_GoalArray[static_cast<size_t>(goal)];
        if (!(g.m_WeightR > 0.0f))
            continue;
        const float w = g.m_WeightR < 1.0f ? g.m_WeightR : 1.0f;
        const int32_t end = human.m_BoneIndex[kGoalChain[goal][2]];
        ComputeGlobalChain(skeleton, local, global, end, hips);
        const SkeletonAxes* axes = GetNodeAxes(skeleton, end);
        const vec4 post = axes != nullptr ? Load(axes->m_PostQ) : Identity();
        // The blend takes place in the joint frame, and conj(post) then returns to the bone's own
        // rotation. The goal is first aligned to q's side, since q and -q are one rotation and a
        // plain blend could go the long way round.
        const vec4 q = Normalize(QuatMul(Load(global.m_X[static_cast<size_t>(end)].q), post));
        const vec4 blended = Normalize(Lerp(q, AlignToSide(q, Load(g.m_X.q)), w));
        SetBoneGlobalRotation(human, ToFloat4(Normalize(QuatMul(blended, Conj(post)))), goal, local, global, scratch);
    }
}

float4 LookAtRotation(const float4& c, const float4& b, const float4& d, const float4& r, const float4& a,
                      const float4& e)
{
    const vec4 vc = ZeroW(Load(c)), vb = ZeroW(Load(b)), va = ZeroW(Load(a));
    const vec4 f = Sub(va, vc);
    // The aim point lies at the target's distance from b. When c is another point, the turn about
    // c lines up the directions but need not land the aim point on the target.
    const vec4 aim = Sub(vb, Rotate(Load(d), Mul(ZeroW(Load(r)), Length3(Sub(va, vb)))));
    const vec4 rotation = ShortestArc(Sub(aim, vc), f);
    // Scaling the axis part scales the tangent of half the angle: a weight of 0.5 makes a 90
    // degree turn about 53 degrees, and 0 gives the identity.
    const vec4 weight = Set(e.x, e.y, e.z, 1.0f);
    float4 out;
    Store(NormalizeOrIdentity(Mul(rotation, weight)), out);
    return out;
}

void StretchLimb(const Skeleton& skeleton, int32_t start, int32_t middle, int32_t end, const float4& target,
                 const float4& stretch, SkeletonPose& local, SkeletonPose& global)
{
    (void)skeleton;
    const vec4 a = Position(global, start), b = Position(global, middle), c = Position(global, end);
    const float s = stretch.x;
    const float t = Length3(Sub(ZeroW(Load(target)), a)) / (Length3(Sub(b, a)) + Length3(Sub(c, b)));
    // Written as a negation so that NaN, from a zero-length limb with the target at its start,
    // returns too.
    if (!(t > 1.0f - s))
        return;
    // With s = 0.1 the factor is 1 at t = 0.9, 1 + 0.1 * 0.25 = 1.025 at t = 1, and 1.1 from t =
    // 1.1 on. With s = 0 the quotient is infinite, x is clamped to 1 and the factor stays 1.
    float x = (t - (1.0f - s)) / (2.0f * s);
    x = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
    const float factor = 1.0f + s * x * x;
    for (int32_t node : {middle, end})
    {
        float3& translation = local.m_X[static_cast<size_t>(node)].t;
        Store(Mul(Load(translation), factor), translation);
    }
}

void SolveTwoBoneIK(const Skeleton& skeleton, int32_t start, int32_t middle, int32_t end, const xform& goal,
                    SkeletonPose& local, SkeletonPose& global, const float4& weight)
{
    const float w = weight.x;
    // Saved before the muscle edit, because the weight blends against these rotations and would
    // otherwise keep part of that edit at low weights.
    const vec4 startRest = Load(local.m_X[static_cast<size_t>(start)].q);
    const vec4 middleRest = Load(local.m_X[static_cast<size_t>(middle)].q);

    // The middle joint bends in one plane only: drop its second muscle and
    // ease its third before bending.
    float4 muscles = GetNodeMuscles(skeleton, local, middle);
    muscles.y = 0.0f;
    muscles.z *= 0.9f;
    SetNodeMuscles(skeleton, local, muscles, middle);
    ComputeGlobalChain(skeleton, local, global, end, middle);

    const vec4 a = Position(global, start), b = Position(global, middle), c = Position(global, end);
    const vec4 g = ZeroW(Load(goal.t));
    const float ab = Length3(Sub(b, a)), bc = Length3(Sub(c, b));
    const float ac = Length3(Sub(c, a)), ag = Length3(Sub(g, a));
    // Law of cosines for the angle at the middle joint; both bones need a length above 0. With
    // bones of 1, a straight limb (ac = 2) has 180 degrees and a goal at distance 1 wants 60, so
    // the joint turns by 120.
    const float current = ArcCosClamped((ab * ab + bc * bc - ac * ac) / (2.0f * ab * bc));
    const float wanted = ArcCosClamped((ab * ab + bc * bc - ag * ag) / (2.0f * ab * bc));
    // A positive turn about this axis folds the limb further the way it already bends.
    vec4 axis = Cross(Sub(b, a), Sub(c, b));
    const float axisLength = Length3(axis);
    // A straight limb has no bend plane: it bends about the start bone's z axis.
    if (axisLength > 0.0f)
        axis = Mul(axis, 1.0f / axisLength);
    else
        axis = Rotate(Load(global.m_X[static_cast<size_t>(start)].q), Set(0, 0, 1, 0));
    TurnGlobal(skeleton, local, global, middle, AxisAngle(axis, current - wanted));
    float4& middleLocal = local.m_X[static_cast<size_t>(middle)].q;
    const vec4 bent = AlignToSide(middleRest, Load(middleLocal));
    Store(Normalize(Lerp(middleRest, bent, w)), middleLocal);

    ComputeGlobalChain(skeleton, local, global, end, middle);
    // Measured after the blend, so the start bone aims with the bend the limb really has.
    const vec4 reach = Sub(Position(global, end), a);
    TurnGlobal(skeleton, local, global, start, ShortestArc(reach, Sub(g, a)));

    // The aim takes effect almost fully at moderate weights.
    const float inverse = 1.0f - w, inverse2 = inverse * inverse;
    float4& startLocal = local.m_X[static_cast<size_t>(start)].q;
    const vec4 aimed = Load(startLocal);
    Store(Normalize(Lerp(aimed, AlignToSide(aimed, startRest), inverse2 * inverse2)), startLocal);
}

void ApplyLimbHint(const Skeleton& skeleton, int32_t start, int32_t middle, int32_t end, const float4& hint,
                   SkeletonPose& local, SkeletonPose& global, const float4& weight, float tolerance)
{
    const vec4 a = Position(global, start), b = Position(global, middle), c = Position(global, end);
    const vec4 limb = Sub(c, a);
    const float limbLength = Length3(limb);
    if (limbLength == 0.0f)
        return;
    const vec4 u = Mul(limb, 1.0f / limbLength);
    const vec4 toMiddle = Sub(b, a), toHint = Sub(ZeroW(Load(hint)), a);
    // m and h are the middle joint and the hint with their parts along the limb removed. Turning m
    // onto h is then a turn about the line from start to end, which keeps the end in place.
    const vec4 m = Sub(toMiddle, Mul(u, Dot3(toMiddle, u)));
    const vec4 h = Sub(toHint, Mul(u, Dot3(toHint, u)));
    const float mLength = Length3(m), hLength = Length3(h);
    if (mLength == 0.0f || hLength == 0.0f)
        return;
    const float e = tolerance * (Length3(toMiddle) + Length3(Sub(c, b)));
    if (!(mLength > e))
        return;
    // With bones adding up to 1 and a tolerance of 0.05, an offset of 0.075 gets half the weight
    // and 0.1 all of it. A zero tolerance takes the first case, so e = 0 is not divided by.
    const float f = weight.x * (mLength > 2.0f * e ? 1.0f : (mLength - e) / e);
    // A hint exactly opposite the joint makes both parts zero, which gives the identity and leaves
    // the limb as it is.
    const vec4 r = NormalizeOrIdentity(Add(Mul(Cross(m, h), f), Set(0, 0, 0, Dot3(m, h) + mLength * hLength)));
    TurnGlobal(skeleton, local, global, start, r);
}

} // namespace kinetra
