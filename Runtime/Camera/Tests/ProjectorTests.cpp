#include "Runtime/Camera/Projector.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
bool SameProjectorMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::abs(a.m_Data[i] - b.m_Data[i]) > 1e-6f)
            return false;
    return true;
}
} // namespace

TEST(Projector, ProjectionMatrixIsOrthographicOrPerspective)
{
    Projector projector;
    projector.nearClipPlane = 0.5f;
    projector.farClipPlane = 20.0f;
    projector.aspectRatio = 2.0f;
    projector.orthographicSize = 3.0f;
    projector.fieldOfView = 45.0f;
    Matrix4x4f expected;
    projector.orthographic = true;
    expected.SetOrtho(-6.0f, 6.0f, -3.0f, 3.0f, 0.5f, 20.0f);
    EXPECT_TRUE(SameProjectorMatrix(projector.GetProjectionMatrix(), expected));
    projector.orthographic = false;
    expected.SetPerspective(45.0f, 2.0f, 0.5f, 20.0f);
    EXPECT_TRUE(SameProjectorMatrix(projector.GetProjectionMatrix(), expected));
}

TEST(Projector, MatricesMapTheFrustumToTextureSpaceAndDepthRanges)
{
    Projector projector;
    projector.orthographic = true;
    projector.orthographicSize = 1.0f;
    projector.aspectRatio = 1.0f;
    projector.nearClipPlane = 0.1f;
    projector.farClipPlane = 10.0f;
    ProjectorMatrices m;
    projector.ComputeMatrices(m);
    const struct
    {
        Vector3f local;
        float u, v;
    } cases[] = {{{1, 1, 2}, 1, 1}, {{-1, -1, 5}, 0, 0}, {{0, 0, 9}, 0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        const Vector3f uv = m.projection.MultiplyPoint3(c.local);
        EXPECT_NEAR(uv.x, c.u, 1e-6f) << c.local.z;
        EXPECT_NEAR(uv.y, c.v, 1e-6f) << c.local.z;
        EXPECT_NEAR(m.distance.MultiplyPoint3(c.local).x, c.local.z / 10.0f, 1e-6f);
        EXPECT_NEAR(m.clip.MultiplyPoint3(c.local).x, (c.local.z - 0.1f) / 9.9f, 1e-6f);
    }
    // The world-to-local matrix comes first: a projector moved to x = 4.
    projector.worldToLocalNoScale.SetTranslate(Vector3f(-4, 0, 0));
    projector.ComputeMatrices(m);
    EXPECT_NEAR(m.projection.MultiplyPoint3(Vector3f(5, 1, 2)).x, 1.0f, 1e-6f);
}
