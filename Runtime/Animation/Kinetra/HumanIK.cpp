#include "Runtime/Animation/Kinetra/HumanIK.h"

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
    return NormalizeOrIdentity(Add(Cross(v, f), Set(0, 0, 0, Dot3(v, f) + Length3(v) * Length3(f))));
}

// The arccosine from the fast arcsine, the cosine clamped to [-1, 1].
float ArcCosClamped(float c)
{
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
    float4& q = global.m_X[static_cast<size_t>(node)].q;
    Store(Normalize(QuatMul(r, Load(q))), q);
    ComputeLocalRotationChain(skeleton, global, local, node, node);
}

vec4 AxisAngle(vec4 axis, float angle)
{
    const float s = std::sin(0.5f * angle);
    return Add(Mul(ZeroW(axis), s), Set(0, 0, 0, std::cos(0.5f * angle)));
}
} // namespace

float4 LookAtRotation(const float4& c, const float4& b, const float4& d, const float4& r, const float4& a,
                      const float4& e)
{
    const vec4 vc = ZeroW(Load(c)), vb = ZeroW(Load(b)), va = ZeroW(Load(a));
    const vec4 f = Sub(va, vc);
    const vec4 aim = Sub(vb, Rotate(Load(d), Mul(ZeroW(Load(r)), Length3(Sub(va, vb)))));
    const vec4 rotation = ShortestArc(Sub(aim, vc), f);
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
    if (!(t > 1.0f - s))
        return;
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
    const float current = ArcCosClamped((ab * ab + bc * bc - ac * ac) / (2.0f * ab * bc));
    const float wanted = ArcCosClamped((ab * ab + bc * bc - ag * ag) / (2.0f * ab * bc));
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
    const vec4 m = Sub(toMiddle, Mul(u, Dot3(toMiddle, u)));
    const vec4 h = Sub(toHint, Mul(u, Dot3(toHint, u)));
    const float mLength = Length3(m), hLength = Length3(h);
    if (mLength == 0.0f || hLength == 0.0f)
        return;
    const float e = tolerance * (Length3(toMiddle) + Length3(Sub(c, b)));
    if (!(mLength > e))
        return;
    const float f = weight.x * (mLength > 2.0f * e ? 1.0f : (mLength - e) / e);
    const vec4 r = NormalizeOrIdentity(Add(Mul(Cross(m, h), f), Set(0, 0, 0, Dot3(m, h) + mLength * hLength)));
    TurnGlobal(skeleton, local, global, start, r);
}

} // namespace kinetra
