/*
 * Checks the projection helpers for screen-space drawing on a fake device: full-screen and pixel
 * matrices with their half-texel shift, the planes taken from a projection, and scopes that
 * restore device matrices. The shift depends on a global caps switch and on whether the active
 * target is the back buffer, so tests set both before they load a matrix. Results are read back
 * from the device, also when the call went through the adapter, which wraps that same device.
 */
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

namespace
{
// A device with a viewport and a caps switch for the half-texel shift, put
// back afterwards.
class ScreenSpaceTest : public ::testing::Test
{
protected:
    // The caps are global, so a switch left changed would reach tests outside this fixture.
    void SetUp() override { savedHalfTexel = GetGraphicsCaps().halfTexelOffset; }
    void TearDown() override { GetGraphicsCaps().halfTexelOffset = savedHalfTexel; }

    // Makes a render texture's surface (or the back buffer's) the active target.
    void Target(bool backBuffer)
    {
        // The device keeps a pointer to the fixture's one surface, so a later call changes the
        // kind of the target already bound.
        surface.backBuffer = backBuffer ? 1 : 0;
        device.activeTargets.color[0] = &surface;
        device.activeTargets.colorCount = 1;
    }

    bool savedHalfTexel = false;
    FakeThreadableDevice device;
    ShaderWarmUpDeviceAdapter adapter{device};
    RenderSurface surface{};
};

Matrix4x4f Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f m;
    m.SetOrtho(left, right, bottom, top, zNear, zFar);
    return m;
}

TEST_F(ScreenSpaceTest, FullScreenOrthoShiftsHalfAPixelWhereTheDeviceNeedsIt)
{
    device.SetViewport(RectInt{0, 0, 100, 50});
    struct Case
    {
        bool halfTexel, noHalfTexelFlag, backBuffer;
        float dx, dy;
    };
    // Half a pixel in a 100 by 50 viewport is 0.5 / 100 = 0.005 across and 0.5 / 50 = 0.01 up. The
    // vertical shift is negative for the back buffer and positive for a render texture; the flag
    // turns both off.
    const Case cases[] = {
        {false, false, true, 0, 0},
        {true, true, true, 0, 0},
        {true, false, true, 0.005f, -0.01f},
        {true, false, false, 0.005f, 0.01f},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().halfTexelOffset = c.halfTexel;
        Target(c.backBuffer);
        LoadFullScreenOrthoMatrix(c.noHalfTexelFlag, adapter, -1, 100);
        EXPECT_TRUE(
            CompareApproximately(device.GetProjectionMatrix(), Ortho(c.dx, 1 + c.dx, c.dy, 1 + c.dy, -1, 100), 0))
            << c.halfTexel << c.noHalfTexelFlag << c.backBuffer;
        Matrix4x4f identity;
        identity.SetIdentity();
        EXPECT_TRUE(CompareApproximately(device.GetViewMatrix(), identity, 0));
    }
}

TEST_F(ScreenSpaceTest, PixelMatrixHalfTexelOffset)
{
    // In pixels: where the pixel matrix maps pixel (0, 0) compared to the unshifted one.
    struct Case
    {
        bool halfTexel, backBuffer, flip;
        float shiftX, shiftY;
    };
    // The horizontal shift is -0.5 in every shifted case. The vertical one is +0.5 when exactly
    // one of back buffer and flip is set and -0.5 otherwise, so the two cancel each other.
    const Case cases[] = {
        {false, true, false, 0, 0},       {true, true, false, -0.5f, 0.5f}, {true, false, false, -0.5f, -0.5f},
        {true, true, true, -0.5f, -0.5f}, {true, false, true, -0.5f, 0.5f},
    };
    const Rectf rect(0, 0, 100, 50);
    for (const Case& c : cases)
    {
        GetGraphicsCaps().halfTexelOffset = c.halfTexel;
        Matrix4x4f m;
        GetPixelOrthoMatrix(rect, m);
        ApplyHalfTexelOffset(c.flip, m, c.backBuffer);
        // Clip x spans 2 over 100 pixels, y 2 over 50.
        const Vector3f origin = m.MultiplyPoint3(Vector3f(0, 0, 0));
        // Unshifted, pixel (0, 0) lands on clip -1, so adding 1 leaves only the shift. A clip x of
        // -1.01 gives -0.01 * 50 = -0.5 pixels.
        EXPECT_NEAR((origin.x + 1) * 50, c.shiftX, 1e-4f) << c.halfTexel << c.backBuffer << c.flip;
        EXPECT_NEAR((origin.y + 1) * 25, c.shiftY, 1e-4f) << c.halfTexel << c.backBuffer << c.flip;
    }

    GetGraphicsCaps().halfTexelOffset = true;
    // LoadPixelMatrix is not told the kind of target, so it has to come from the device. A render
    // texture gives a shift of -0.5 pixels, a clip y of -1 - 0.02.
    Target(false);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    device.SetViewMatrix(view);
    LoadPixelMatrix(rect, device, false, false);
    EXPECT_TRUE(CompareApproximately(device.GetViewMatrix(), view, 0));
    EXPECT_NEAR(device.GetProjectionMatrix().MultiplyPoint3(Vector3f(0, 0, 0)).y, -1 - 0.5f / 25, 1e-6f);
}

TEST_F(ScreenSpaceTest, ProjectionPlanes)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(90, 1, 1, 10);
    FrustumPlane planes[6];
    // The planes come in the order left, right, bottom, top, near, far, with unit normals that
    // point into the frustum. The point (0, 0, -5) is 5 - 1 = 4 inside the near plane and 10 - 5 =
    // 5 inside the far one.
    ExtractProjectionPlanes(perspective, planes);
    // Near and far face each other along the view axis (-z) at 1 and 10.
    EXPECT_NEAR(planes[4].z, -1, 1e-6f);
    EXPECT_NEAR(planes[4].w, -1, 1e-5f);
    EXPECT_NEAR(planes[5].z, 1, 1e-6f);
    EXPECT_NEAR(planes[5].w, 10, 1e-4f);
    // 90 degrees: the side planes lean at 45 degrees and pass the origin.
    const float h = std::sqrt(0.5f);
    const Vector3f normals[4] = {{h, 0, -h}, {-h, 0, -h}, {0, h, -h}, {0, -h, -h}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(planes[i].x, normals[i].x, 1e-6f) << i;
        EXPECT_NEAR(planes[i].y, normals[i].y, 1e-6f) << i;
        EXPECT_NEAR(planes[i].z, normals[i].z, 1e-6f) << i;
        EXPECT_NEAR(planes[i].w, 0, 1e-6f) << i;
    }
}

TEST_F(ScreenSpaceTest, ScopesRestoreMatricesAndClipPlanes)
{
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(4, 5, 6));
    view.SetTranslate(Vector3f(0, 0, -3));
    projection.SetPerspective(60, 1.5f, 0.5f, 20);
    // The clip planes are set after projection and view because they are computed from both.
    const auto setUp = [&]
    {
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        SetClippingPlaneShaderProps(device);
    };
    // The planes are compared exactly with those of projection * view. A scope that put back the
    // matrices but left the planes of its inner projection would fail here.
    const auto expectAsBefore = [&](bool worldKept, const char* what)
    {
        EXPECT_TRUE(CompareApproximately(device.GetProjectionMatrix(), projection, 0)) << what;
        EXPECT_TRUE(CompareApproximately(device.GetViewMatrix(), view, 0)) << what;
        if (worldKept)
            EXPECT_TRUE(CompareApproximately(device.GetWorldMatrix(), world, 0)) << what;
        FrustumPlane planes[6];
        ExtractProjectionPlanes(projection * view, planes);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(device.GetBuiltinValues().vectors[88 + i], planes[i]) << what << i;
    };

    setUp();
    {
        // The destructor does the restoring, so the inner block has to close before anything is
        // checked. Inside, the planes and all but the view's own setup are overwritten on purpose.
        DeviceMatricesState state(adapter);
        LoadFullScreenOrthoMatrix(false, adapter, -1, 100);
        SetClippingPlaneShaderProps(device);
        device.SetWorldMatrix(view);
    }
    expectAsBefore(true, "all matrices");

    // Sets everything again, so the second scope does not depend on what the first one restored.
    setUp();
    {
        DeviceViewProjMatricesState state(adapter);
        LoadPixelMatrix(Rectf(0, 0, 10, 10), device, true, false);
        SetClippingPlaneShaderProps(device);
    }
    // The world matrix is left out, as this scope is only asked to bring back view, projection and
    // clip planes.
    expectAsBefore(false, "view and projection");
}
} // namespace
