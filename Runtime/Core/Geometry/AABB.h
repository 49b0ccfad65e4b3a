#pragma once

#include "Runtime/Core/Math/Vector3.h"

#include <type_traits>

struct Matrix4x4f;

// Centre and half sizes; the box covers centre - extents ... centre + extents
// on each axis, both ends included.
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Centre and extents all zero.
    static const AABB zero;
};
static_assert(sizeof(AABB) == 24 && std::is_standard_layout_v<AABB> && std::is_trivial_v<AABB>);

struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() = default;
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}

    // Grows the box to hold p.
    void Encapsulate(const Vector3f& p)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (p[i] < m_Min[i])
                m_Min[i] = p[i];
            if (p[i] > m_Max[i])
                m_Max[i] = p[i];
        }
    }
};
static_assert(sizeof(MinMaxAABB) == 24 && std::is_standard_layout_v<MinMaxAABB> && std::is_trivial_v<MinMaxAABB>);

// Box order: corner i has +extent on x when bit 0 of i is set, on y for bit 1,
// on z for bit 2.
void GetAABBCorners(const AABB& box, Vector3f out[8]);
// Ring order: the four corners around the low-z face, then the four around
// the high-z face in the same turn.
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f out[8]);

// Exact for affine matrices: the extents are the absolute 3x3 times the extents.
void TransformAABB(const AABB& in, const Matrix4x4f& m, AABB& out);
// The box around the eight transformed corners (3x4 part of m).
void TransformAABBCorners(const AABB& in, const Matrix4x4f& m, AABB& out);
void TransformMinMaxAABB(const MinMaxAABB& in, const Matrix4x4f& m, MinMaxAABB& out);

bool IsInsideAABB(const AABB& box, const Vector3f& p);
// 0 inside or on the box.
float CalculateSqrDistanceToAABB(const Vector3f& p, const AABB& box);
// closest is p itself when p is inside or on the box. Returns (and stores)
// the squared distance.
float CalculateClosestPointOnAABB(const Vector3f& p, const AABB& box, Vector3f& closest, float& sqrDistance);
// Equality on the faces counts as contained.
bool IsAABBContainedIn(const AABB& inner, const AABB& outer);
