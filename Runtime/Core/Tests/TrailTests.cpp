#include "Runtime/Core/Geometry/TrailStrip.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Tests/FloatLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
class TrailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A camera at (1, 2, 3), turned, so that world and camera space differ.
        Matrix4x4f cameraToWorld;
        cameraToWorld.SetTR(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.2f, 0.7f, 0.1f)));
        params.cameraToWorld = cameraToWorld;
        cameraToWorld.InvertAffine(params.worldToCamera);
        params.bounds = &bounds;
        params.startColor = ColorRGBA32(255, 0, 0, 255);
        params.endColor = ColorRGBA32(0, 0, 255, 0);
        for (int i = 0; i < 5; ++i)
            params.gradientKeys[i] = ColorRGBA32(static_cast<uint8_t>(i * 60), 0, 0, 255);
        params.startWidth = 1.0f;
        params.endWidth = 3.0f;
        params.useGradient = 0;
    }

    // Points given in camera space, handed over in world space.
    std::vector<TrailVertex> Build(const std::vector<Vector3f>& cameraPoints)
    {
        points.clear();
        for (const Vector3f& p : cameraPoints)
            points.push_back(params.cameraToWorld.MultiplyPoint3(p));
        std::vector<TrailVertex> vertices(2 * points.size() + 1);
        vertices.back().u = 42.0f; // guard
        params.vertices = vertices.data();
        written = BuildTrailStrip(params, points.data(), static_cast<int>(points.size()));
        EXPECT_EQ(vertices.back().u, 42.0f);
        vertices.pop_back();
        return vertices;
    }

    Vector3f InCamera(const Vector3f& world) const { return params.worldToCamera.MultiplyPoint3(world); }

    TrailStripParams params{};
    MinMaxAABB bounds{Vector3f(kInf, kInf, kInf), Vector3f(-kInf, -kInf, -kInf)};
    std::vector<Vector3f> points;
    int written = -1;
};
} // namespace

TEST_F(TrailTest, PairsAreAsWideAsTheTrailAndFaceTheCamera)
{
    const std::vector<TrailVertex> v = Build({{0, 0, -5}, {0, 1, -5}});
    ASSERT_EQ(written, 4);
    EXPECT_NEAR(Magnitude(v[1].position - v[0].position), 1.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(v[3].position - v[2].position), 3.0f, 1e-5f);
    // The offset lies in the camera's x-y plane, across the segment.
    const Vector3f a = InCamera(v[0].position);
    const Vector3f b = InCamera(v[1].position);
    EXPECT_NEAR(a.z, -5.0f, 1e-5f);
    EXPECT_NEAR(b.z, -5.0f, 1e-5f);
    EXPECT_NEAR(a.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(a.x - b.x), 1.0f, 1e-5f);

    const float expectedU[4] = {0, 0, 1, 1};
    const float expectedV[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].u, expectedU[i]);
        EXPECT_EQ(v[i].v, expectedV[i]);
    }
}

TEST_F(TrailTest, ASegmentAimedAtTheCameraCollapses)
{
    // Exactly aimed: an unturned camera keeps the points exact.
    params.cameraToWorld.SetTranslate(Vector3f(1, 2, 3));
    params.worldToCamera.SetTranslate(Vector3f(-1, -2, -3));
    const std::vector<TrailVertex> v = Build({{0, 0, -5}, {0, 0, -10}});
    ASSERT_EQ(written, 4);
    EXPECT_NEAR(Magnitude(v[1].position - v[0].position), 0.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(v[3].position - v[2].position), 0.0f, 1e-5f);
}

TEST_F(TrailTest, ColoursFromTheEndsOrTheGradient)
{
    std::vector<TrailVertex> v = Build({{0, 0, -5}, {0, 1, -5}, {0, 2, -5}});
    EXPECT_EQ(v[0].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(v[2].color, ColorRGBA32(128, 0, 128, 128));
    EXPECT_EQ(v[3].color, v[2].color);
    EXPECT_EQ(v[4].color, ColorRGBA32(0, 0, 255, 0));

    params.useGradient = 1;
    v = Build({{0, 0, -5}, {0, 1, -5}, {0, 2, -5}});
    EXPECT_EQ(v[0].color, params.gradientKeys[0]);
    // t = 0.5: position 131071, key 1 blended 255/256 of the way to key 2.
    EXPECT_EQ(v[2].color, ColorRGBA32(119, 0, 0, 255));
}

TEST_F(TrailTest, PackedGradientSampling)
{
    const ColorRGBA32 keys[5] = {{255, 0, 10, 255}, {0, 255, 10, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9}};
    EXPECT_EQ(SamplePackedGradient(keys, 0), keys[0]);
    EXPECT_EQ(SamplePackedGradient(keys, 0x10000), keys[1]);
    // Fraction 128: 255 + floor(-255·128/256) = 127, and 0 + floor(255·128/256) = 127.
    EXPECT_EQ(SamplePackedGradient(keys, 0x8000), ColorRGBA32(127, 127, 10, 127));
    EXPECT_EQ(SamplePackedGradient(keys, 0x3FFFF), ColorRGBA32(8, 8, 8, 8));
}

TEST_F(TrailTest, BoundsCoverThePointsNotTheWidth)
{
    Build({{0, 0, -5}, {0, 1, -5}, {0, 2, -5}});
    MinMaxAABB expected{Vector3f(kInf, kInf, kInf), Vector3f(-kInf, -kInf, -kInf)};
    for (const Vector3f& p : points)
        expected.Encapsulate(p);
    EXPECT_EQ(bounds.m_Min, expected.m_Min);
    EXPECT_EQ(bounds.m_Max, expected.m_Max);
}

TEST_F(TrailTest, FewerThanTwoPointsWriteNothing)
{
    for (int count : {1, 0})
    {
        std::vector<Vector3f> cameraPoints(static_cast<size_t>(count), Vector3f(0, 0, -5));
        const std::vector<TrailVertex> v = Build(cameraPoints);
        EXPECT_EQ(written, 0);
        for (const TrailVertex& vertex : v)
            EXPECT_EQ(vertex.u, 0.0f); // still as the caller left it
        EXPECT_EQ(bounds.m_Min.x, kInf);
    }
}
