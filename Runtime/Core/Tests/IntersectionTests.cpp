/*
 * Checks culling and ray tests against planes whose normals face inward, so a point is inside when
 * its signed distance is not negative. Boxes are given as centre and half-extents. The plain plane
 * loops serve as the reference for the versions that test four planes per block, and hand-computed
 * cases cover rays, segments and triangles, above all on their boundaries.
 */
#include "Runtime/Core/Geometry/Intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// The six planes of the cube -1..1, facing in.
const Plane kCubePlanes[6] = {
    Plane(1, 0, 0, 1), Plane(-1, 0, 0, 1), Plane(0, 1, 0, 1), Plane(0, -1, 0, 1), Plane(0, 0, 1, 1), Plane(0, 0, -1, 1),
};

// The normal has unit length, so the distance, 0.5 to 3, is measured in the same units as the box
// and sphere sizes.
Plane RandomPlane(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Vector3f n(u(rng), u(rng), u(rng));
    n = Normalize(n);
    // The origin stays inside every plane, so some boxes pass them all.
    return Plane(n, 0.5f + 2.5f * std::fabs(u(rng)));
}
} // namespace

TEST(IntersectionTest, MaskedFrustumTestsOnlySelectedPlanes)
{
    const AABB behindAll(Vector3f(0, 0, 0), Vector3f(0.1f, 0.1f, 0.1f));
    // Bit i of the mask selects plane i. Planes 0 and 1 need x or y of at least 5, which this
    // small box at the origin cannot reach; plane 2 accepts it. An empty mask rejects nothing.
    const Plane planes[3] = {Plane(1, 0, 0, -5), Plane(0, 1, 0, -5), Plane(0, 0, 1, 5)};
    EXPECT_TRUE(IntersectAABBFrustumMasked(behindAll, planes, 0));
    EXPECT_TRUE(IntersectAABBFrustumMasked(behindAll, planes, 0b100)); // only plane 2, which passes
    EXPECT_FALSE(IntersectAABBFrustumMasked(behindAll, planes, 0b101));
    EXPECT_FALSE(IntersectAABBFrustumMasked(behindAll, planes, 0b010));
    EXPECT_FALSE(IntersectAABBPlaneBounds(behindAll, planes, 3));
    EXPECT_TRUE(IntersectAABBPlaneBounds(behindAll, planes, 0));

    // A box straddling a face is in; one beyond it is out.
    EXPECT_TRUE(IntersectAABBFrustumFull(AABB(Vector3f(1.2f, 0, 0), Vector3f(0.3f, 0.3f, 0.3f)), kCubePlanes));
    // The near side is at 1.4 - 0.3 = 1.1, past the face at 1; with centre 1.2 it was at 0.9.
    EXPECT_FALSE(IntersectAABBFrustumFull(AABB(Vector3f(1.4f, 0, 0), Vector3f(0.3f, 0.3f, 0.3f)), kCubePlanes));
}

TEST(IntersectionTest, PrepareOptimizedPlanesPadsWithTheLastPlane)
{
    PlaneBlock4 blocks[2];
    // The result is the padded count: six planes fill two blocks of four. Repeating plane 5 in the
    // spare lanes cannot change an answer, because it only repeats a test already made.
    EXPECT_EQ(PrepareOptimizedPlanes(kCubePlanes, 6, blocks), 8);
    const int expected[8] = {0, 1, 2, 3, 4, 5, 5, 5};
    for (int i = 0; i < 8; ++i)
    {
        const PlaneBlock4& b = blocks[i / 4];
        const Plane& p = kCubePlanes[expected[i]];
        EXPECT_EQ(b.normalX[i % 4], p.normal.x) << i;
        EXPECT_EQ(b.normalY[i % 4], p.normal.y) << i;
        EXPECT_EQ(b.normalZ[i % 4], p.normal.z) << i;
        EXPECT_EQ(b.distance[i % 4], p.distance) << i;
    }
    EXPECT_EQ(PrepareOptimizedPlanes(kCubePlanes, 4, blocks), 4);
    EXPECT_EQ(PrepareOptimizedPlanes(kCubePlanes, 0, blocks), 0);
    const AABB far(Vector3f(100, 0, 0), Vector3f(1, 1, 1));
    // With a count of 0 no block may be consulted; they still hold planes that would reject this
    // distant box.
    EXPECT_TRUE(IntersectAABBPlaneBlocks(far, blocks, 0));
    EXPECT_TRUE(IntersectSpherePlaneBlocks(Vector4f(100, 0, 0, 1), blocks, 0));
}

TEST(IntersectionTest, PlaneBlocksAgreeWithThePlainTests)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    std::uniform_real_distribution<float> size(0.0f, 1.5f);
    // No count is a multiple of four, so each one needs padding; nine planes pad to 12 lanes,
    // which the three blocks just hold.
    for (int planeCount : {1, 5, 6, 9})
    {
        Plane planes[9];
        for (int i = 0; i < planeCount; ++i)
            planes[i] = RandomPlane(rng);
        PlaneBlock4 blocks[3];
        const int padded = PrepareOptimizedPlanes(planes, planeCount, blocks);
        int inside = 0;
        for (int k = 0; k < 2000; ++k)
        {
            const AABB box(Vector3f(u(rng), u(rng), u(rng)), Vector3f(size(rng), size(rng), size(rng)));
            const bool expected = IntersectAABBPlaneBounds(box, planes, planeCount);
            ASSERT_EQ(IntersectAABBPlaneBlocks(box, blocks, padded), expected);
            inside += expected;

            const Vector4f sphere(u(rng), u(rng), u(rng), size(rng));
            // A sphere is out once its centre lies more than its radius behind some plane;
            // touching the plane still counts as in.
            bool sphereIn = true;
            for (int i = 0; i < planeCount; ++i)
                sphereIn =
                    sphereIn && !(planes[i].GetDistanceToPoint(Vector3f(sphere.x, sphere.y, sphere.z)) < -sphere.w);
            ASSERT_EQ(IntersectSpherePlaneBlocks(sphere, blocks, padded), sphereIn);
        }
        // Both outcomes must occur, or the comparison above would prove little: two tests that
        // reject everything would agree as well.
        EXPECT_GT(inside, 0);
        EXPECT_LT(inside, 2000);
    }
}

TEST(IntersectionTest, DistanceToNearestOutsidePlane)
{
    EXPECT_EQ(DistanceToNearestOutsidePlane(Vector3f(0, 0, 0), kCubePlanes, 6), 0.0f);
    // The point is 2 beyond the x face and 0.5 beyond the y face; the smaller of the outside
    // distances is returned. A point inside every plane gives 0.
    EXPECT_EQ(DistanceToNearestOutsidePlane(Vector3f(3, 1.5f, 0), kCubePlanes, 6), 0.5f);
    EXPECT_EQ(DistanceToNearestOutsidePlane(Vector3f(3, 0, 0), kCubePlanes, 6), 2.0f);
    EXPECT_EQ(DistanceToNearestOutsidePlane(Vector3f(3, 0, 0), kCubePlanes, 0), 0.0f);
}

TEST(IntersectionTest, RaysAndSegmentsAgainstPlanes)
{
    const Plane floor(0, 1, 0, 0);
    struct Case
    {
        Ray ray;
        bool hit;
        float t; // NaN: t stays untouched
    };
    // NaN never equals anything, itself included, so the loop detects it with isnan and then
    // expects the preset 1234. The nearly parallel ray is such a case. In the last case t is 5/2 =
    // 2.5, as it counts multiples of the unnormalised direction.
    const float untouched = std::nanf("");
    const Case cases[] = {
        {{{0, 5, 0}, {0, -1, 0}}, true, 5.0f},
        {{{0, 5, 0}, {0, 1, 0}}, false, -5.0f}, // the plane is behind: t is stored anyway
        {{{0, 5, 0}, {1, 0.0000005f, 0}}, false, untouched},
        {{{0, 5, 0}, {0, -2, 0}}, true, 2.5f},
    };
    for (const Case& c : cases)
    {
        float t = 1234.0f;
        EXPECT_EQ(IntersectRayPlane(c.ray, floor, t), c.hit);
        EXPECT_EQ(t, std::isnan(c.t) ? 1234.0f : c.t);
    }

    Vector3f hit(9, 9, 9);
    // Height runs from 2 to -2, so the crossing is halfway, where z is 2.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 2, 0), Vector3f(1, -2, 4), floor, hit));
    EXPECT_EQ(hit, Vector3f(1, 0, 2));
    // This segment stops at height 1, short of the plane, and the next runs parallel to it; both
    // report no hit.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 2, 0), Vector3f(1, 1, 0), floor, hit));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(5, 1, 0), floor, hit));
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, 0, 0), floor, hit)); // ends on it
    EXPECT_EQ(hit, Vector3f(0, 0, 0));
}

TEST(IntersectionTest, RaysAgainstTriangles)
{
    const Vector3f a(0, 0, 0);
    const Vector3f b(2, 0, 0);
    const Vector3f c(0, 2, 0);
    struct Case
    {
        Vector3f origin, direction;
        bool hit;
        float t;
    };
    // With legs of length 2, u = x/2 and v = y/2. The point (1, 1) gives u + v = 1 and counts as a
    // hit, while (1.01, 1) gives 1.005 and misses. The hit from below shows that both sides of the
    // triangle count.
    const Case cases[] = {
        {{0.5f, 0.5f, 3}, {0, 0, -1}, true, 3.0f}, {{0, 0, 3}, {0, 0, -1}, true, 3.0f}, // through vertex a: u = v = 0
        {{1, 1, -2}, {0, 0, 1}, true, 2.0f},   // on the edge u + v = 1, from below
        {{1.01f, 1, 3}, {0, 0, -1}, false, 0}, // just past that edge
        {{-0.01f, 1, 3}, {0, 0, -1}, false, 0},    {{0.5f, 0.5f, -3}, {0, 0, -1}, false, 0}, // behind the ray
        {{0.5f, 0.5f, 1}, {1, 0, 0}, false, 0},                                              // parallel
    };
    for (const Case& k : cases)
    {
        const Ray ray{k.origin, k.direction};
        float t = -1.0f;
        EXPECT_EQ(IntersectRayTriangle(ray, a, b, c, t), k.hit) << k.origin.x << "," << k.origin.y;
        // The overload without t must reach the same verdict.
        EXPECT_EQ(IntersectRayTriangle(ray, a, b, c), k.hit);
        if (k.hit)
        {
            EXPECT_FLOAT_EQ(t, k.t);
        }
    }
    EXPECT_FLOAT_EQ(TriangleArea(a, b, c), 2.0f);
    // Two equal corners collapse the triangle, and the area is exactly 0 rather than NaN.
    EXPECT_EQ(TriangleArea(a, b, b), 0.0f);
}
