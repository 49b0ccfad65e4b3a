#include "Runtime/Core/Geometry/Frustum.h"
#include "Runtime/Core/Tests/FloatLimits.h"

#include "Runtime/Core/Tests/VectorExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Ring-order corners of the box lo..hi.
void RingCorners(float lo, float hi, Vector3f out[8])
{
    GetMinMaxAABBCorners(MinMaxAABB(Vector3f(lo, lo, lo), Vector3f(hi, hi, hi)), out);
}
} // namespace

TEST(FrustumTest, CornersOfClipMatrices)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    Vector3f corners[8];
    GetFrustumCorners(identity, corners);
    Vector3f cube[8];
    RingCorners(-1, 1, cube);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], cube[i]) << i;

    // The inverse of a perspective projection: near face at z = -1, far at z = -10.
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    Matrix4x4f clipToView;
    ASSERT_TRUE(projection.InvertGeneral(clipToView));
    GetFrustumCorners(clipToView, corners);
    ExpectVector3Near(corners[0], Vector3f(-1, -1, -1), 1e-4f);
    ExpectVector3Near(corners[2], Vector3f(1, 1, -1), 1e-4f);
    ExpectVector3Near(corners[4], Vector3f(-10, -10, -10), 1e-3f);
    ExpectVector3Near(corners[6], Vector3f(10, 10, -10), 1e-3f);

    // w = 0 everywhere: every corner becomes the origin.
    Matrix4x4f flat = identity;
    flat.Get(3, 3) = 0.0f;
    GetFrustumCorners(flat, corners);
    EXPECT_EQ(corners[0], Vector3f(0, 0, 0));
    EXPECT_EQ(corners[7], Vector3f(0, 0, 0));
}

TEST(FrustumTest, SlicesAndTheirBoundingSpheres)
{
    Vector3f cube[8];
    RingCorners(-1, 1, cube);
    Vector3f slice[8];
    GetFrustumSlice(cube, slice, 0.25f, 0.5f);
    EXPECT_EQ(slice[0], Vector3f(-1, -1, -0.5f));
    EXPECT_EQ(slice[6], Vector3f(1, 1, 0));
    GetFrustumSlice(cube, cube, 0.0f, 1.0f); // in place, unchanged
    EXPECT_EQ(cube[7], Vector3f(-1, 1, 1));

    // Neither end pair holds the other: the sphere through corners 0, 3, 5, 7.
    Vector3f center;
    float radius;
    CalculateSliceBoundingSphere(cube, center, radius);
    ExpectVector3Near(center, Vector3f(0, 0, 0), 1e-4f);
    EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-5f);

    // A wide far face whose diagonal sphere holds the near corners: exactly that sphere.
    Vector3f frustum[8] = {{-0.1f, -0.1f, -1}, {0.1f, -0.1f, -1}, {0.1f, 0.1f, -1}, {-0.1f, 0.1f, -1},
                           {-4, -4, -2},       {4, -4, -2},       {4, 4, -2},       {-4, 4, -2}};
    CalculateSliceBoundingSphere(frustum, center, radius);
    EXPECT_EQ(center, Vector3f(0, 0, -2));
    EXPECT_EQ(radius, std::sqrt(32.0f));

    // A wide near face holds the far pair.
    Vector3f reversed[8] = {{-4, -4, -1},       {4, -4, -1},        {4, 4, -1},        {-4, 4, -1},
                            {-4.1f, -0.1f, -2}, {-3.9f, -0.1f, -2}, {-3.9f, 0.1f, -2}, {-4.1f, 0.1f, -2}};
    CalculateSliceBoundingSphere(reversed, center, radius);
    EXPECT_EQ(center, Vector3f(-4, 0, -1)); // between corners 0 and 3
    EXPECT_EQ(radius, 4.0f);
}

TEST(FrustumTest, PyramidCorners)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    Vector3f out[5];
    GetPyramidCorners(m, 4.0f, 2.0f, out);
    EXPECT_EQ(out[0], Vector3f(1, 2, 3));
    EXPECT_EQ(out[1], Vector3f(-1, 0, 7));
    EXPECT_EQ(out[2], Vector3f(3, 0, 7));
    EXPECT_EQ(out[3], Vector3f(3, 4, 7));
    EXPECT_EQ(out[4], Vector3f(-1, 4, 7));
}

TEST(FrustumTest, PolygonClipper)
{
    const Vector3f square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Vector3f out[8];
    Vector3f cut[8];
    int cutCount = 0;

    // Keep x >= 0.5: two crossings, two kept corners.
    ASSERT_EQ(ClipPolygonAgainstPlane(square, 4, Plane(1, 0, 0, -0.5f), out, 8, cut, &cutCount, 8), 4);
    EXPECT_EQ(out[0], Vector3f(0.5f, 0, 0));
    EXPECT_EQ(out[1], Vector3f(1, 0, 0));
    EXPECT_EQ(out[2], Vector3f(1, 1, 0));
    EXPECT_EQ(out[3], Vector3f(0.5f, 1, 0));
    ASSERT_EQ(cutCount, 2);
    EXPECT_EQ(cut[0], Vector3f(0.5f, 0, 0));
    EXPECT_EQ(cut[1], Vector3f(0.5f, 1, 0));

    // All inside: the same polygon, starting from vertex 1.
    ASSERT_EQ(ClipPolygonAgainstPlane(square, 4, Plane(0, 0, 1, 1), out, 8), 4);
    EXPECT_EQ(out[0], square[1]);
    EXPECT_EQ(out[3], square[0]);
    EXPECT_EQ(ClipPolygonAgainstPlane(square, 4, Plane(0, 0, -1, -1), out, 8), 0);
    EXPECT_EQ(ClipPolygonAgainstPlane(square, 2, Plane(0, 0, 1, 1), out, 8), 0);
    // The output never runs past its capacity.
    out[2] = Vector3f(42, 42, 42);
    EXPECT_EQ(ClipPolygonAgainstPlane(square, 4, Plane(0, 0, 1, 1), out, 2), 2);
    EXPECT_EQ(out[2], Vector3f(42, 42, 42));
}

TEST(FrustumTest, ProjectedBoundsClipAndClamp)
{
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    const Plane nearPlane(0, 0, -1, -1); // in front of the camera: z <= -1

    // A quad at z = -2 spanning x, y in [-1, 1] projects to [-0.5, 0.5].
    const Vector3f quad[4] = {{-1, -1, -2}, {1, -1, -2}, {1, 1, -2}, {-1, 1, -2}};
    const uint8_t counts[1] = {4};
    MinMaxAABB bounds(Vector3f(kInf, kInf, kInf), Vector3f(-kInf, -kInf, -kInf));
    CalculateProjectedBounds(quad, counts, 1, nearPlane, projection, bounds);
    ExpectVector3Near(bounds.m_Min, Vector3f(-0.5f, -0.5f, bounds.m_Min.z), 1e-4f);
    ExpectVector3Near(bounds.m_Max, Vector3f(0.5f, 0.5f, bounds.m_Max.z), 1e-4f);

    // A wall from z = 0 to -4: clipped at the near plane, and x, y clamped to [-1, 1].
    const Vector3f wall[4] = {{3, -1, 0}, {3, -1, -4}, {3, 1, -4}, {3, 1, 0}};
    CalculateProjectedBounds(wall, counts, 1, nearPlane, projection, bounds);
    EXPECT_EQ(bounds.m_Max.x, 1.0f);
    EXPECT_EQ(bounds.m_Min.y, -1.0f);
    EXPECT_GE(bounds.m_Min.z, -1.0f - 1e-5f);

    // Far more and larger polygons than the usual 64 go through without overrunning anything.
    std::vector<Vector3f> many;
    std::vector<uint8_t> manyCounts;
    for (int p = 0; p < 100; ++p)
    {
        manyCounts.push_back(255);
        for (int i = 0; i < 255; ++i)
        {
            const float a = 6.2831853f * static_cast<float>(i) / 255.0f;
            many.push_back(Vector3f(std::cos(a), std::sin(a), -0.5f + 2.0f * std::cos(a) - 0.01f * p));
        }
    }
    MinMaxAABB big(Vector3f(kInf, kInf, kInf), Vector3f(-kInf, -kInf, -kInf));
    CalculateProjectedBounds(many.data(), manyCounts.data(), 100, nearPlane, projection, big);
    EXPECT_GE(big.m_Min.x, -1.0f);
    EXPECT_LE(big.m_Max.x, 1.0f);
    EXPECT_LT(big.m_Min.x, big.m_Max.x);
}

TEST(FrustumTest, FrustumBoxHull)
{
    Vector3f frustum[8];
    RingCorners(-1, 1, frustum);
    const MinMaxAABB box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    dynamic_array<Vector3f> out;
    out.push_back(Vector3f(99, 99, 99)); // appended to, not replaced
    CalculateFrustumBoxHull(frustum, Vector3f(0, 0, 1), box, out);

    // The frustum part inside the box is the cube 0..1; each of its points is
    // followed by where it leaves the box going along -direction (z = 0).
    ASSERT_GT(out.size(), 1u);
    EXPECT_EQ(out[0], Vector3f(99, 99, 99));
    ASSERT_EQ((out.size() - 1) % 2, 0u);
    bool cornerSeen[8] = {};
    Vector3f cube[8];
    RingCorners(0, 1, cube);
    for (size_t i = 1; i < out.size(); i += 2)
    {
        const Vector3f& v = out[i];
        const Vector3f& exit = out[i + 1];
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(v[k], -1e-5f);
            EXPECT_LE(v[k], 1.0f + 1e-5f);
        }
        ExpectVector3Near(exit, Vector3f(v.x, v.y, 0.0f), 1e-4f);
        for (int c = 0; c < 8; ++c)
            cornerSeen[c] = cornerSeen[c] || SqrMagnitude(v - cube[c]) < 1e-8f;
    }
    for (int c = 0; c < 8; ++c)
        EXPECT_TRUE(cornerSeen[c]) << c;

    // A frustum entirely outside the box adds nothing.
    dynamic_array<Vector3f> none;
    const MinMaxAABB away(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    CalculateFrustumBoxHull(frustum, Vector3f(0, 0, 1), away, none);
    EXPECT_EQ(none.size(), 0u);
}
