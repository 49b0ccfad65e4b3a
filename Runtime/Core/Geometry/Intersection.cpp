/*
 * Answers overlap and hit queries between boxes, spheres, planes, rays, segments and triangles
 * from the arguments alone, so calls share no state. Boxes are compared axis by axis, spheres by
 * squared distance to the box, and plane sets by looking for one plane with the whole shape behind
 * it. For the four-wide tests PrepareOptimizedPlanes has to run first; its blocks and returned
 * count then go to the two block tests. The queries differ in whether touching counts, so strict
 * and inclusive comparisons are not interchangeable.
 */
#include "Runtime/Core/Geometry/Intersection.h"

#include <cmath>
#include <emmintrin.h>

namespace
{
constexpr float kParallelEpsilon = 0.000001f;
constexpr float kSkewEpsilon = 0.0001f;
constexpr float kShortNormal = 0.00001f;

// The box's signed distance to the plane at its most positive corner, in the
// same operation order as the four-wide form below so both agree bitwise.
float BoxPlaneDistance(const AABB& box, const Plane& p)
{
    const Vector3f& n = p.normal;
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const float centerDistance = p.distance + ((n.x * c.x + n.y * c.y) + n.z * c.z);
    const float radius = (std::fabs(n.x) * e.x + std::fabs(n.y) * e.y) + std::fabs(n.z) * e.z;
    return centerDistance + radius;
}

Vector3f Column(const Matrix4x4f& m, int i)
{
    return Vector3f(m.Get(0, i), m.Get(1, i), m.Get(2, i));
}
} // namespace

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        // Negated so that a NaN on an axis ends in false. With centres 0 and 2 and both extents 1,
        // 2 < 2 fails and the boxes miss; the inclusive version below accepts them.
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool IntersectBoxAnyAABB(const MinMaxAABBWithMargin& box, const AABB* list, int count)
{
    AABB widened;
    for (int i = 0; i < 3; ++i)
    {
        widened.m_Center[i] = (box.min[i] + box.max[i]) * 0.5f;
        // Corners 0 and 4 with margin 1 become centre 2 and extent 3. The absolute value gives the
        // same extent when min and max are swapped.
        widened.m_Extent[i] = std::fabs(box.max[i] - box.min[i]) * 0.5f + box.margin;
    }
    for (int i = 0; i < count; ++i)
    {
        if (IntersectAABBAABBInclusive(widened, list[i]))
            return true;
    }
    return false;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    }
    return true;
}

bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    // Built aside and copied at the end, so out may be the same object as a or b.
    MinMaxAABB result;
    for (int i = 0; i < 3; ++i)
    {
        result.m_Min[i] = a.m_Min[i] > b.m_Min[i] ? a.m_Min[i] : b.m_Min[i];
        result.m_Max[i] = a.m_Max[i] < b.m_Max[i] ? a.m_Max[i] : b.m_Max[i];
    }
    out = result;
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Vector4f& sphere)
{
    return CalculateSqrDistanceToAABB(Vector3f(sphere.x, sphere.y, sphere.z), box) < sphere.w * sphere.w;
}

// Two paths: non-uniform scale is handled in world space by separating directions, because the
// sphere would become an ellipsoid in box space; otherwise the sphere moves into box space and
// CalculateSqrDistanceToAABB does the rest.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int kind, const Vector4f& sphere)
{
    const Vector3f center(sphere.x, sphere.y, sphere.z);
    const float radius = sphere.w;
    if (kind & NonUniformScale)
    {
        const Vector3f w = center - m.MultiplyPoint3(box.m_Center);
        if (SqrMagnitude(w) < radius * radius)
            return true;

        Vector3f columns[3];
        Vector3f axes[3];
        float lengths[3];
        for (int i = 0; i < 3; ++i)
        {
            columns[i] = Column(m, i);
            lengths[i] = Magnitude(columns[i]);
            // A column of length zero stays zero, which avoids dividing by zero.
            axes[i] = lengths[i] != 0.0f ? columns[i] / lengths[i] : columns[i];
        }
        float skew = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const float s = std::fabs(Dot(axes[i], axes[(i + 1) % 3]));
            if (s > skew)
                skew = s;
        }

        // Skewed axes: the face normals are the columns of the inverse
        // transpose, no longer the axes themselves.
        const bool skewed = skew > kSkewEpsilon;
        Vector3f normals[3];
        float halfWidths[3];
        if (skewed)
        {
            Matrix4x4f basis;
            basis.SetBasis(axes[0], axes[1], axes[2]);
            Matrix4x4f inverse;
            basis.InvertAffine(inverse);
            inverse.Transpose();
            for (int i = 0; i < 3; ++i)
            {
                Vector3f n = Column(inverse, i);
                const float length = Magnitude(n);
                // A normal too short to normalise becomes zero; its projection, half width and gap
                // are then all 0, so it cannot separate the shapes.
                n = length < kShortNormal ? Vector3f(0.0f, 0.0f, 0.0f) : n / length;
                normals[i] = n;
                halfWidths[i] = box.m_Extent[i] * Dot(columns[i], n);
            }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                normals[i] = axes[i];
                halfWidths[i] = box.m_Extent[i] * lengths[i];
            }
        }

        float gaps[3];
        for (int i = 0; i < 3; ++i)
        {
            const float g = std::fabs(Dot(w, normals[i])) - std::fabs(halfWidths[i]);
            gaps[i] = g > 0.0f ? g : 0.0f;
        }
        // Perpendicular gaps combine by Pythagoras; skewed ones do not, so the largest alone
        // decides, a lower bound of the true distance. Gaps 3, 4 and 0 with radius 4.5: the skewed
        // test hits since 4 < 4.5, the perpendicular one misses since 25 > 20.25.
        if (skewed)
        {
            float largest = gaps[0];
            if (gaps[1] > largest)
                largest = gaps[1];
            if (gaps[2] > largest)
                largest = gaps[2];
            return largest < radius;
        }
        return gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2] < radius * radius;
    }

    // Rotation and uniform scale: move the sphere into the box's space.
    const Vector3f column0 = Column(m, 0);
    const float f = kind != 0 ? 1.0f / Magnitude(column0) : 1.0f;
    const Vector3f w = center - m.GetPosition();
    // The dot products act as the inverse rotation but carry the scale squared, which f * f
    // removes. With scale 2, an offset of 6 along the first axis gives 12 * 0.25 = 3, and a radius
    // of 1 becomes 0.5.
    const Vector3f local = Vector3f(Dot(w, column0), Dot(w, Column(m, 1)), Dot(w, Column(m, 2))) * (f * f);
    const float localRadius = f * radius;
    return CalculateSqrDistanceToAABB(local, box) < localRadius * localRadius;
}

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // One plane with the box wholly behind it settles the answer. Passing does not prove an
        // overlap: near a corner of the volume a box can be outside without being behind a single
        // plane.
        if (BoxPlaneDistance(box, planes[i]) < 0.0f)
            return false;
    }
    return true;
}

bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlaneBounds(box, planes, 6);
}

bool IntersectAABBFrustumMasked(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Stops once no set bits remain, so planes has to reach just the highest set bit. Mask 100010
    // binary tests planes 1 and 5 and ends at k = 6; the limit of 32 keeps the shift defined when
    // bit 31 is set.
    for (int k = 0; k < 32 && (mask >> k) != 0; ++k)
    {
        if (((mask >> k) & 1u) && BoxPlaneDistance(box, planes[k]) < 0.0f)
            return false;
    }
    return true;
}

int PrepareOptimizedPlanes(const Plane* planes, int count, PlaneBlock4* out)
{
    if (count <= 0)
        return 0;
    const int padded = (count + 3) & ~3;
    // Six planes give 8 slots: slots 6 and 7 repeat plane 5, which cannot change a test that all
    // planes must pass.
    for (int i = 0; i < padded; ++i)
    {
        const Plane& p = planes[i < count ? i : count - 1];
        PlaneBlock4& block = out[i / 4];
        block.normalX[i % 4] = p.normal.x;
        block.normalY[i % 4] = p.normal.y;
        block.normalZ[i % 4] = p.normal.z;
        block.distance[i % 4] = p.distance;
    }
    return padded;
}

bool IntersectAABBPlaneBlocks(const AABB& box, const PlaneBlock4* blocks, int paddedCount)
{
    const __m128 cx = _mm_set1_ps(box.m_Center.x);
    const __m128 cy = _mm_set1_ps(box.m_Center.y);
    const __m128 cz = _mm_set1_ps(box.m_Center.z);
    const __m128 ex = _mm_set1_ps(box.m_Extent.x);
    const __m128 ey = _mm_set1_ps(box.m_Extent.y);
    const __m128 ez = _mm_set1_ps(box.m_Extent.z);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 zero = _mm_setzero_ps();
    const int blockCount = (paddedCount + 3) / 4;
    for (int b = 0; b < blockCount; ++b)
    {
        const PlaneBlock4& block = blocks[b];
        // These loads need 16-byte alignment, which the alignas of PlaneBlock4 provides.
        const __m128 nx = _mm_load_ps(block.normalX);
        const __m128 ny = _mm_load_ps(block.normalY);
        const __m128 nz = _mm_load_ps(block.normalZ);
        const __m128 d = _mm_load_ps(block.distance);
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz));
        const __m128 radius =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_and_ps(nx, absMask), ex), _mm_mul_ps(_mm_and_ps(ny, absMask), ey)),
                       _mm_mul_ps(_mm_and_ps(nz, absMask), ez));
        const __m128 distance = _mm_add_ps(_mm_add_ps(d, dot), radius);
        if (_mm_movemask_ps(_mm_cmplt_ps(distance, zero)) != 0)
            return false;
    }
    return true;
}

bool IntersectSpherePlaneBlocks(const Vector4f& sphere, const PlaneBlock4* blocks, int paddedCount)
{
    const __m128 cx = _mm_set1_ps(sphere.x);
    const __m128 cy = _mm_set1_ps(sphere.y);
    const __m128 cz = _mm_set1_ps(sphere.z);
    const __m128 negativeRadius = _mm_set1_ps(-sphere.w);
    const int blockCount = (paddedCount + 3) / 4;
    for (int b = 0; b < blockCount; ++b)
    {
        const PlaneBlock4& block = blocks[b];
        const __m128 dot = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_load_ps(block.normalX), cx), _mm_mul_ps(_mm_load_ps(block.normalY), cy)),
            _mm_mul_ps(_mm_load_ps(block.normalZ), cz));
        const __m128 distance = _mm_add_ps(dot, _mm_load_ps(block.distance));
        // A sphere is outside when its centre is more than the radius behind a plane; at exactly
        // the radius it still passes.
        if (_mm_movemask_ps(_mm_cmplt_ps(distance, negativeRadius)) != 0)
            return false;
    }
    return true;
}

float DistanceToNearestOutsidePlane(const Vector3f& p, const Plane* planes, int count)
{
    bool found = false;
    float nearest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(p);
        // Among negative distances the greatest is the nearest: -3, -1 and 5 keep -1 and return 1.
        // found is needed because the initial 0 would beat them all.
        if (d < 0.0f && (!found || d > nearest))
        {
            nearest = d;
            found = true;
        }
    }
    return found ? -nearest : 0.0f;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float den = Dot(ray.direction, plane.normal);
    if (std::fabs(den) <= kParallelEpsilon)
        return false;
    // Solves n·(origin + direction * t) + d = 0, so t counts in lengths of direction. Normal (0,
    // 1, 0), distance -2, origin 0 and direction (0, 1, 0) give t = 2. A start on the plane gives
    // 0, a miss.
    t = (-Dot(plane.normal, ray.origin) - plane.distance) / den;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& hit)
{
    const Vector3f ab = b - a;
    const float den = Dot(ab, plane.normal);
    if (std::fabs(den) <= kParallelEpsilon)
        return false;
    const float t = (-Dot(plane.normal, a) - plane.distance) / den;
    // Both ends count, and NaN fails. As ab is not normalised, t is the fraction of the way from a
    // to b.
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    hit = a + ab * t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    // The sign of det depends on the side the ray comes from; the absolute value accepts both.
    if (std::fabs(det) < kParallelEpsilon)
        return false;
    const Vector3f s = ray.origin - a;
    const float u = Dot(s, p) / det;
    // u and v are the weights of b and c, and the hit is a + e1 * u + e2 * v; inside means neither
    // is negative and their sum is at most 1.
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.direction, q) / det;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float hitT = Dot(e2, q) / det;
    // A start on the triangle counts, unlike a start on the plane in IntersectRayPlane; on a miss
    // t is left as it was.
    if (hitT < 0.0f)
        return false;
    t = hitT;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}
