/*
 * Checks the box types and intersection functions against values worked out by hand. AABB holds a
 * centre and half-sizes while MinMaxAABB holds two corners, and several tests run both forms on
 * the same box to show that they agree. Much of the attention goes to touching surfaces, where the
 * strict and inclusive functions give different answers.
 */
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include "Runtime/Core/Tests/VectorExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Takes the centre and then the half-sizes: Box(1, 2, 3, 1, 2, 3) runs from the origin to (2, 4,
// 6).
AABB Box(float cx, float cy, float cz, float ex, float ey, float ez)
{
    return AABB(Vector3f(cx, cy, cz), Vector3f(ex, ey, ez));
}
} // namespace

TEST(BoundsTest, CornerOrders)
{
    const AABB box = Box(1, 2, 3, 1, 2, 3);
    Vector3f boxOrder[8];
    Vector3f ringOrder[8];
    GetAABBCorners(box, boxOrder);
    GetMinMaxAABBCorners(MinMaxAABB(box.GetMin(), box.GetMax()), ringOrder);
    // In the box order the index bits pick the maximum on x, y and z. Index 3 is binary 011,
    // giving (2, 4, 0), and 5 is 101, giving (2, 0, 6).
    EXPECT_EQ(boxOrder[0], Vector3f(0, 0, 0));
    EXPECT_EQ(boxOrder[3], Vector3f(2, 4, 0));
    EXPECT_EQ(boxOrder[5], Vector3f(2, 0, 6));
    EXPECT_EQ(ringOrder[2], Vector3f(2, 4, 0));
    EXPECT_EQ(ringOrder[7], Vector3f(0, 4, 6));
    // The ring order goes around each z face, so within a face the third and fourth corners trade
    // places and the others match.
    for (int i = 0; i < 8; ++i)
    {
        const bool differs = i == 2 || i == 3 || i == 6 || i == 7;
        EXPECT_EQ(boxOrder[i] != ringOrder[i], differs) << i;
    }
    EXPECT_EQ(AABB::zero.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(AABB::zero.m_Extent, Vector3f(0, 0, 0));
}

TEST(BoundsTest, TransformsAgreeForAffineMatrices)
{
    Matrix4x4f m;
    // Rotation with unequal scales, so the result depends on every part of the matrix.
    m.SetTRS(Vector3f(5, -2, 1), EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f)), Vector3f(2, 0.5f, 3));
    const AABB box = Box(1, -1, 2, 0.5f, 2, 1);

    AABB exact;
    AABB byCorners;
    TransformAABB(box, m, exact);
    TransformAABBCorners(box, m, byCorners);
    ExpectVector3Near(exact.m_Center, byCorners.m_Center, 1e-5f);
    ExpectVector3Near(exact.m_Extent, byCorners.m_Extent, 1e-5f);

    MinMaxAABB minMax(box.GetMin(), box.GetMax());
    // Source and destination are the same object, so the function must not overwrite input it
    // still needs.
    TransformMinMaxAABB(minMax, m, minMax); // in place
    ExpectVector3Near(minMax.m_Min, exact.GetMin(), 1e-5f);
    ExpectVector3Near(minMax.m_Max, exact.GetMax(), 1e-5f);

    // Every transformed corner lies in the result.
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    // Widened slightly so that rounding does not push a corner lying on the surface outside.
    const AABB grown = Box(exact.m_Center.x, exact.m_Center.y, exact.m_Center.z, exact.m_Extent.x + 1e-4f,
                           exact.m_Extent.y + 1e-4f, exact.m_Extent.z + 1e-4f);
    for (const Vector3f& c : corners)
        EXPECT_TRUE(IsInsideAABB(grown, m.MultiplyPoint3(c)));
}

TEST(BoundsTest, PointsAndDistances)
{
    const AABB box = Box(0, 0, 0, 1, 2, 3);
    struct Case
    {
        Vector3f p;
        bool inside;
        float sqrDistance;
        Vector3f closest;
    };
    // Squared distances add the overshoot per axis. (-2, -4, 0) is 1 past x and 2 past y, giving 1
    // + 4 = 5; (2, 3, -5) gives 1 + 1 + 4 = 6.
    const Case cases[] = {
        {{0.5f, -1, 2}, true, 0, {0.5f, -1, 2}}, {{1, 2, 3}, true, 0, {1, 2, 3}}, // on the corner
        {{3, 0, 0}, false, 4, {1, 0, 0}},        {{-2, -4, 0}, false, 5, {-1, -2, 0}},
        {{2, 3, -5}, false, 6, {1, 2, -3}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsInsideAABB(box, c.p), c.inside);
        EXPECT_FLOAT_EQ(CalculateSqrDistanceToAABB(c.p, box), c.sqrDistance);
        // Starting values that match no expected answer, so an output left unwritten fails the
        // checks.
        Vector3f closest(9, 9, 9);
        float stored = -1;
        EXPECT_FLOAT_EQ(CalculateClosestPointOnAABB(c.p, box, closest, stored), c.sqrDistance);
        EXPECT_FLOAT_EQ(stored, c.sqrDistance);
        EXPECT_EQ(closest, c.closest);
    }

    EXPECT_TRUE(IsAABBContainedIn(Box(0, 0, 0, 1, 2, 3), box)); // equal counts
    EXPECT_TRUE(IsAABBContainedIn(Box(0.5f, 0, 0, 0.5f, 1, 1), box));
    // Reaches x = 0.6 + 0.5 = 1.1, past the face at 1; the box above stops exactly on it.
    EXPECT_FALSE(IsAABBContainedIn(Box(0.6f, 0, 0, 0.5f, 1, 1), box));
}

TEST(BoundsTest, BoxOverlapTests)
{
    struct Case
    {
        AABB a, b;
        bool strict, inclusive;
    };
    // Boxes touch when the centres are as far apart as the half-sizes added together: 2 against 1
    // + 1 in the first row. Only the inclusive functions count that as a hit, and the MinMaxAABB
    // functions side with them.
    const Case cases[] = {
        {Box(0, 0, 0, 1, 1, 1), Box(2, 0, 0, 1, 1, 1), false, true}, // touching faces
        {Box(0, 0, 0, 1, 1, 1), Box(1.5f, 0.5f, -0.5f, 1, 1, 1), true, true},
        {Box(0, 0, 0, 1, 1, 1), Box(2.01f, 0, 0, 1, 1, 1), false, false},
        {Box(0, 0, 0, 1, 1, 1), Box(0, 0, -3, 1, 1, 1), false, false},
        {Box(0, 0, 0, 5, 5, 5), Box(1, 1, 1, 0, 0, 0), true, true}, // a point inside
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntersectAABBAABB(c.a, c.b), c.strict);
        EXPECT_EQ(IntersectAABBAABBInclusive(c.a, c.b), c.inclusive);
        const MinMaxAABB a(c.a.GetMin(), c.a.GetMax());
        const MinMaxAABB b(c.b.GetMin(), c.b.GetMax());
        EXPECT_EQ(IntersectMinMaxAABB(a, b), c.inclusive);
        MinMaxAABB overlap(Vector3f(7, 7, 7), Vector3f(7, 7, 7));
        EXPECT_EQ(IntersectionMinMaxAABB(a, b, overlap), c.inclusive);
        if (!c.inclusive)
        {
            EXPECT_EQ(overlap.m_Min, Vector3f(7, 7, 7)); // untouched
        }
    }
    MinMaxAABB overlap;
    ASSERT_TRUE(IntersectionMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)),
                                       MinMaxAABB(Vector3f(1, -1, 1), Vector3f(3, 1, 5)), overlap));
    // The larger of the two minimums and the smaller of the two maximums on each axis; on y that
    // is max(0, -1) = 0 and min(2, 1) = 1.
    EXPECT_EQ(overlap.m_Min, Vector3f(1, 0, 1));
    EXPECT_EQ(overlap.m_Max, Vector3f(2, 1, 2));
}

TEST(BoundsTest, BoxAgainstAListWithMargin)
{
    const AABB list[] = {Box(10, 0, 0, 1, 1, 1), Box(0, 3, 0, 1, 1, 1)};
    // Corners given in either order; the box is (-1..1) and reaches y = 2 with its margin.
    const MinMaxAABBWithMargin box{Vector3f(1, 1, 1), Vector3f(-1, -1, -1), 1.0f};
    // The second list box starts at y = 2, so the enlarged box just touches it, and touching
    // counts. With a count of 1 only the far box at x = 9 to 11 is looked at.
    EXPECT_TRUE(IntersectBoxAnyAABB(box, list, 2));
    EXPECT_FALSE(IntersectBoxAnyAABB(box, list, 1));
    EXPECT_FALSE(IntersectBoxAnyAABB(box, list, 0));
    // A margin of 0.5 reaches y = 1.5 and falls short of the box at 2.
    const MinMaxAABBWithMargin thin{Vector3f(-1, -1, -1), Vector3f(1, 1, 1), 0.5f};
    EXPECT_FALSE(IntersectBoxAnyAABB(thin, list, 2));
}

TEST(BoundsTest, SpheresAgainstPlainAndTransformedBoxes)
{
    const AABB unit = Box(0, 0, 0, 1, 1, 1);
    // The fourth component is the radius. The face is at x = 1, so the gap is 1.5, and a radius of
    // exactly 1.5 does not hit.
    EXPECT_TRUE(IntersectAABBSphere(unit, Vector4f(2.5f, 0, 0, 1.6f)));
    EXPECT_FALSE(IntersectAABBSphere(unit, Vector4f(2.5f, 0, 0, 1.5f))); // strictly closer

    Matrix4x4f rotated;
    // A quarter turn leaves a cube aligned with the axes, so its faces stay at x = 9 and 11.
    rotated.SetTR(Vector3f(10, 0, 0), EulerToQuaternion(Vector3f(0, 0, 1.5707964f)));
    Matrix4x4f uniform = rotated;
    // The scale acts on the box before the turn and the move, so it stays centred at x = 10, with
    // faces at 8 and 12.
    uniform.Scale(Vector3f(2, 2, 2));
    Matrix4x4f stretched;
    stretched.SetScale(Vector3f(1, 1, 3));
    Matrix4x4f sheared;
    sheared.SetBasis(Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 1));

    struct Case
    {
        const Matrix4x4f* m;
        int kind;
        Vector4f sphere;
        bool hit;
    };
    // Each row pairs a matrix with the scale kind that describes it. With gaps of 0.5 on two axes
    // the distance is about 0.707, between the radii 0.7 and 0.8. A centre inside the box has
    // distance 0, so even a tiny radius hits.
    const Case cases[] = {
        {&rotated, NoScale, {11.5f, 0, 0, 0.6f}, true},
        {&rotated, NoScale, {11.5f, 0, 0, 0.4f}, false},
        {&uniform, UniformScale, {12.5f, 0, 0, 0.6f}, true},
        {&uniform, UniformScale, {12.5f, 0, 0, 0.4f}, false},
        {&stretched, NonUniformScale, {0, 0, 3.5f, 0.6f}, true},
        {&stretched, NonUniformScale, {0, 0, 4.0f, 0.6f}, false},
        {&stretched, NonUniformScale, {1.5f, 1.5f, 0, 0.8f}, true}, // gaps 0.5, 0.5
        {&stretched, NonUniformScale, {1.5f, 1.5f, 0, 0.7f}, false},
        {&stretched, NonUniformScale, {0.2f, 0, 0, 0.01f}, true}, // centre inside
        // The sheared box's nearest face to (0, 3, 0) is y = 1, 2 away.
        {&sheared, NonUniformScale, {0, 3, 0, 2.1f}, true},
        {&sheared, NonUniformScale, {0, 3, 0, 1.9f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectTransformedAABBSphere(unit, *c.m, c.kind, c.sphere), c.hit)
            << c.sphere.x << "," << c.sphere.y << "," << c.sphere.z << " r " << c.sphere.w;
}
