#pragma once

// The vector math of the animation runtime on SSE registers. Quaternions are
// (x, y, z, w) with w the scalar part; a ⊗ b applies b first. Every angle
// function goes through the one polynomial below, so that results match
// wherever a rotation is rebuilt.

#include "Runtime/Animation/Kinetra/Memory/VectorStorage.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace kinetra::math
{

using vec4 = __m128;

inline vec4 Load(const float4& v)
{
    return _mm_load_ps(&v.x);
}
inline vec4 Load(const float3& v)
{
    return _mm_load_ps(&v.x);
}
inline void Store(vec4 v, float4& out)
{
    _mm_store_ps(&out.x, v);
}
inline void Store(vec4 v, float3& out)
{
    _mm_store_ps(&out.x, v);
}
inline vec4 Set(float x, float y, float z, float w)
{
    return _mm_set_ps(w, z, y, x);
}
inline vec4 Splat(float v)
{
    return _mm_set1_ps(v);
}
inline float GetX(vec4 v)
{
    return _mm_cvtss_f32(v);
}

template <int X, int Y, int Z, int W> inline vec4 Swizzle(vec4 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(W, Z, Y, X));
}

// The four-lane dot product in every lane, summed as (x·x + y·y) + (z·z + w·w).
inline vec4 Dot4(vec4 a, vec4 b)
{
    const vec4 m = _mm_mul_ps(a, b);
    const vec4 pairs = _mm_add_ps(m, Swizzle<1, 0, 3, 2>(m));
    return _mm_add_ps(pairs, Swizzle<2, 3, 0, 1>(pairs));
}

// Whether the sign bit of the lane-0 value is set (negative dot products and -0).
inline bool SignBitSet(vec4 v)
{
    return (_mm_movemask_ps(v) & 1) != 0;
}

// v with its sign flipped in every lane where the sign bit of s is set
// (s holding one dot product in all lanes): the same as negating v there.
inline vec4 FlipBySign(vec4 v, vec4 s)
{
    return _mm_xor_ps(v, _mm_and_ps(s, _mm_set1_ps(-0.0f)));
}

// Rounds each lane to the nearest integer, ties to even (the default
// rounding mode of the conversion); lanes must lie within the int range.
inline vec4 RoundToEven(vec4 v)
{
    return _mm_cvtepi32_ps(_mm_cvtps_epi32(v));
}

// cos(2π t) for angles t in turns: r = t - round(t), a = 0.25 - |r|, then
// a · (6.2831855 + a² · (-41.283184 + a² · 76.03546)). Error below 4·10⁻⁴.
inline vec4 CosTurns(vec4 t)
{
    const vec4 r = _mm_sub_ps(t, RoundToEven(t));
    const vec4 absR = _mm_andnot_ps(_mm_set1_ps(-0.0f), r);
    const vec4 a = _mm_sub_ps(_mm_set1_ps(0.25f), absR);
    const vec4 a2 = _mm_mul_ps(a, a);
    const vec4 inner = _mm_add_ps(_mm_set1_ps(-41.283184f), _mm_mul_ps(a2, _mm_set1_ps(76.03546f)));
    return _mm_mul_ps(a, _mm_add_ps(_mm_set1_ps(6.2831855f), _mm_mul_ps(a2, inner)));
}

// sin(2π t): the cosine a quarter turn earlier.
inline vec4 SinTurns(vec4 t)
{
    return CosTurns(_mm_sub_ps(t, _mm_set1_ps(0.25f)));
}

// 1/sqrt(d) from the hardware estimate and two Newton steps y·(1.5 - 0.5·d·y²).
inline vec4 ReciprocalSqrt(vec4 d)
{
    vec4 y = _mm_rsqrt_ps(d);
    const vec4 half = _mm_set1_ps(0.5f), threeHalves = _mm_set1_ps(1.5f);
    const vec4 halfD = _mm_mul_ps(half, d);
    y = _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(halfD, _mm_mul_ps(y, y))));
    y = _mm_mul_ps(y, _mm_sub_ps(threeHalves, _mm_mul_ps(halfD, _mm_mul_ps(y, y))));
    return y;
}

// q scaled to unit length; a zero quaternion is not guarded.
inline vec4 Normalize(vec4 q)
{
    return _mm_mul_ps(q, ReciprocalSqrt(Dot4(q, q)));
}

inline vec4 Conj(vec4 q)
{
    return _mm_xor_ps(q, _mm_set_ps(0.0f, -0.0f, -0.0f, -0.0f));
}

// The Hamilton product a ⊗ b with w last.
inline vec4 QuatMul(vec4 a, vec4 b)
{
    const vec4 signW = _mm_set_ps(-1.0f, 1.0f, 1.0f, 1.0f);
    const vec4 t1 = _mm_mul_ps(Swizzle<3, 3, 3, 3>(a), b);
    const vec4 t2 = _mm_mul_ps(_mm_mul_ps(Swizzle<0, 1, 2, 0>(a), Swizzle<3, 3, 3, 0>(b)), signW);
    const vec4 t3 = _mm_mul_ps(_mm_mul_ps(Swizzle<1, 2, 0, 1>(a), Swizzle<2, 0, 1, 1>(b)), signW);
    const vec4 t4 = _mm_mul_ps(Swizzle<2, 0, 1, 2>(a), Swizzle<1, 2, 0, 2>(b));
    return _mm_sub_ps(_mm_add_ps(_mm_add_ps(t1, t2), t3), t4);
}

// The vector v (w ignored) rotated by the unit quaternion q: q ⊗ (v, 0) ⊗ conj(q).
inline vec4 Rotate(vec4 q, vec4 v)
{
    const vec4 pure = _mm_and_ps(v, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
    const vec4 r = QuatMul(QuatMul(q, pure), Conj(q));
    return _mm_and_ps(r, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
}

inline vec4 Add(vec4 a, vec4 b)
{
    return _mm_add_ps(a, b);
}
inline vec4 Sub(vec4 a, vec4 b)
{
    return _mm_sub_ps(a, b);
}
inline vec4 Mul(vec4 a, vec4 b)
{
    return _mm_mul_ps(a, b);
}
inline vec4 Mul(vec4 a, float s)
{
    return _mm_mul_ps(a, _mm_set1_ps(s));
}
// a + w·(b − a) in every lane.
inline vec4 Lerp(vec4 a, vec4 b, float w)
{
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(w)));
}
// v with its fourth lane set to 0.
inline vec4 ZeroW(vec4 v)
{
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
}
inline vec4 Identity()
{
    return _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f);
}
// b negated when dot(a, b) is below 0 (a plain zero keeps it): the side of a
// for weighted quaternion sums.
inline vec4 AlignToSide(vec4 a, vec4 b)
{
    const vec4 negative = _mm_cmplt_ps(Dot4(a, b), _mm_setzero_ps());
    return _mm_xor_ps(b, _mm_and_ps(negative, _mm_set1_ps(-0.0f)));
}
// The cross product of the xyz parts, fourth lane 0.
inline vec4 Cross(vec4 a, vec4 b)
{
    const vec4 r = _mm_sub_ps(_mm_mul_ps(a, Swizzle<1, 2, 0, 3>(b)), _mm_mul_ps(Swizzle<1, 2, 0, 3>(a), b));
    return ZeroW(Swizzle<1, 2, 0, 3>(r));
}
inline float Dot3(vec4 a, vec4 b)
{
    return GetX(Dot4(ZeroW(a), b));
}
// normalize(q), or the identity for a quaternion of zero length.
inline vec4 NormalizeOrIdentity(vec4 q)
{
    const float d = GetX(Dot4(q, q));
    return d > 0.0f ? Normalize(q) : Identity();
}

// The arcsine of a in [0, 1] without a library call:
// 1.57046 − sqrt(1 − a)·(1.57046 − 0.202755·a + 0.0472596·a²); a beyond 1
// (rounding of a unit length) reads as 1. Error below 10⁻³ radians.
inline float ArcSinUnit(float a)
{
    const float c = a > 1.0f ? 1.0f : a;
    return 1.5704600f -
           _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(1.0f - c))) * (1.5704600f - 0.2027550f * c + 0.0472596f * c * c);
}
// The same with the sign of s, for s in [-1, 1].
inline float ArcSin(float s)
{
    const float r = ArcSinUnit(s < 0.0f ? -s : s);
    return s < 0.0f ? -r : r;
}
// atan2(a, b) from r = min(|a|, |b|) / max(|a|, |b|, 1.1754944e-38) as
// r·(0.970562756 − 0.18951416·r²), mirrored into the octant of (b, a).
inline float ArcTan2(float a, float b)
{
    const float absA = a < 0.0f ? -a : a, absB = b < 0.0f ? -b : b;
    const float hi = absA > absB ? absA : absB;
    const float r = (absA < absB ? absA : absB) / (hi > 1.1754944e-38f ? hi : 1.1754944e-38f);
    float angle = r * (0.970562756f - 0.18951416f * r * r);
    if (absA > absB)
        angle = 1.5707964f - angle;
    if (b < 0.0f)
        angle = 3.1415927f - angle;
    return a < 0.0f ? -angle : angle;
}

// normalize(w·x, w·y, w·z, q.w): the rotation of q scaled toward identity.
inline vec4 WeightedQuaternion(vec4 q, float w)
{
    return Normalize(_mm_mul_ps(q, _mm_set_ps(1.0f, w, w, w)));
}

// The share of a weighted mix missing to 1, within [0, 1].
inline float MissingWeight(float total)
{
    const float m = 1.0f - total;
    return m < 0.0f ? 0.0f : m > 1.0f ? 1.0f : m;
}

// Weighted sums of transforms: t += w·t', q += w·(±q') on the side of the
// running sum; scales are not summed.
inline void AccumulateXform(xform& sum, const xform& x, float w)
{
    const vec4 q = Load(sum.q);
    Store(_mm_add_ps(Load(sum.t), _mm_mul_ps(Load(x.t), _mm_set1_ps(w))), sum.t);
    Store(_mm_add_ps(q, _mm_mul_ps(AlignToSide(q, Load(x.q)), _mm_set1_ps(w))), sum.q);
}
// Completes a weighted sum of rotations: the missing weight goes to the identity.
inline void PadXformRotation(xform& x, float missing)
{
    Store(Normalize(_mm_add_ps(Load(x.q), _mm_set_ps(missing, 0.0f, 0.0f, 0.0f))), x.q);
}
// a + w·(b − a) for translation and scale, the rotation taken the short way
// and normalized.
inline void BlendXform(xform& a, const xform& b, float w)
{
    const vec4 aq = Load(a.q);
    Store(Lerp(Load(a.t), Load(b.t), w), a.t);
    Store(Normalize(Lerp(aq, AlignToSide(aq, Load(b.q)), w)), a.q);
    Store(Lerp(Load(a.s), Load(b.s), w), a.s);
}

} // namespace kinetra::math
