/*
 * Computes corners, transforms and containment or distance queries for boxes stored as centre plus
 * half size or as min plus max. TransformAABB works directly on centre and extent, while the two
 * corner-based transforms expand the box to eight points, pass them through MinMaxOfCorners and
 * store the result in their own form. The transforms build their results in locals and write them
 * last, so input and output may be the same box.
 */
#include "Runtime/Core/Geometry/AABB.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cmath>
#include <limits>

// Constant-initialized, so it is set before any code can read it.
const AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

void MinMaxOfCorners(const Vector3f corners[8], const Matrix4x4f& m, Vector3f& min, Vector3f& max)
{
    // Starting from an inverted, infinite box lets the first finite corner set both ends on each
    // axis without a special case.
    min = Vector3f(kInfinity, kInfinity, kInfinity);
    max = Vector3f(-kInfinity, -kInfinity, -kInfinity);
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f p = m.MultiplyPoint3(corners[i]);
        for (int k = 0; k < 3; ++k)
        {
            if (p[k] < min[k])
                min[k] = p[k];
            if (p[k] > max[k])
                max[k] = p[k];
        }
    }
}
} // namespace

void GetAABBCorners(const AABB& box, Vector3f out[8])
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    // Index 5 is binary 101, so it yields +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        out[i] =
            Vector3f((i & 1) ? c.x + e.x : c.x - e.x, (i & 2) ? c.y + e.y : c.y - e.y, (i & 4) ? c.z + e.z : c.z - e.z);
}

void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f out[8])
{
    const Vector3f& lo = box.m_Min;
    const Vector3f& hi = box.m_Max;
    // This order is not interchangeable with GetAABBCorners: index 2 is (hi, hi, lo) here but (lo,
    // hi, lo) there.
    out[0] = Vector3f(lo.x, lo.y, lo.z);
    out[1] = Vector3f(hi.x, lo.y, lo.z);
    out[2] = Vector3f(hi.x, hi.y, lo.z);
    out[3] = Vector3f(lo.x, hi.y, lo.z);
    out[4] = Vector3f(lo.x, lo.y, hi.z);
    out[5] = Vector3f(hi.x, lo.y, hi.z);
    out[6] = Vector3f(hi.x, hi.y, hi.z);
    out[7] = Vector3f(lo.x, hi.y, hi.z);
}

void TransformAABB(const AABB& in, const Matrix4x4f& m, AABB& out)
{
    const Vector3f e = in.m_Extent;
    const Vector3f center = m.MultiplyPoint3(in.m_Center);
    Vector3f extent;
    // The farthest a corner reaches along an output axis is where all three terms share a sign,
    // hence the absolute values. Extents (1, 1, 1) turned 45 degrees about z become about (1.414,
    // 1.414, 1).
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(m.Get(i, 0) * e.x) + std::fabs(m.Get(i, 1) * e.y) + std::fabs(m.Get(i, 2) * e.z);
    out.m_Center = center;
    out.m_Extent = extent;
}

void TransformAABBCorners(const AABB& in, const Matrix4x4f& m, AABB& out)
{
    Vector3f corners[8];
    GetAABBCorners(in, corners);
    Vector3f min;
    Vector3f max;
    MinMaxOfCorners(corners, m, min, max);
    // Back to centre and half size: min 2 and max 6 give centre 4 and extent 2.
    out.m_Center = (max + min) * 0.5f;
    out.m_Extent = (max - min) * 0.5f;
}

void TransformMinMaxAABB(const MinMaxAABB& in, const Matrix4x4f& m, MinMaxAABB& out)
{
    Vector3f corners[8];
    GetMinMaxAABBCorners(in, corners);
    Vector3f min;
    Vector3f max;
    MinMaxOfCorners(corners, m, min, max);
    out.m_Min = min;
    out.m_Max = max;
}

bool IsInsideAABB(const AABB& box, const Vector3f& p)
{
    for (int i = 0; i < 3; ++i)
    {
        // Written as a negated "inside" test so that a NaN coordinate counts as outside.
        if (!(box.m_Center[i] - box.m_Extent[i] <= p[i] && p[i] <= box.m_Center[i] + box.m_Extent[i]))
            return false;
    }
    return true;
}

float CalculateSqrDistanceToAABB(const Vector3f& p, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = p[i] - box.m_Center[i];
        const float e = box.m_Extent[i];
        // Only the overshoot past the nearer face counts. With centre 0 and extent 2, a coordinate
        // of 5 adds (5 - 2)² = 9, and one of 1 adds nothing.
        if (d < -e)
            sum += (d + e) * (d + e);
        else if (d > e)
            sum += (d - e) * (d - e);
    }
    return sum;
}

float CalculateClosestPointOnAABB(const Vector3f& p, const AABB& box, Vector3f& closest, float& sqrDistance)
{
    Vector3f clamped;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = p[i] - box.m_Center[i];
        const float e = box.m_Extent[i];
        if (d < -e)
        {
            sum += (d + e) * (d + e);
            clamped[i] = -e;
        }
        else if (d > e)
        {
            sum += (d - e) * (d - e);
            clamped[i] = e;
        }
        else
        {
            clamped[i] = d;
        }
    }
    // clamped is relative to the centre. Without overshoot p is returned directly, because centre
    // + (p - centre) could round to a slightly different point.
    closest = sum != 0.0f ? box.m_Center + clamped : p;
    sqrDistance = sum;
    return sum;
}

bool IsAABBContainedIn(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin();
    const Vector3f innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin();
    const Vector3f outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        if (!(innerMin[i] >= outerMin[i] && innerMax[i] <= outerMax[i]))
            return false;
    }
    return true;
}
