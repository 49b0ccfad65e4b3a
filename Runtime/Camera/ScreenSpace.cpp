/*
 * Sets up the device for drawing in pixel units and publishes the camera's clip planes to shaders.
 * Pixel drawing builds an orthographic projection from a rectangle, shifts it by half a texel
 * where the graphics caps ask for it, and loads it into the device. The clip planes come from
 * whatever projection and view the device holds at the time of the call, so both must be set
 * first.
 */
#include "Runtime/Camera/ScreenSpace.h"

#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cmath>

namespace
{
// The first of the six clip-plane built-in vectors.
constexpr int kBuiltinVectorCameraWorldClipPlanes = 88;

bool ScreenSpaceTargetIsBackBuffer(const GfxDevice& device)
{
    // No surface in colour slot 0 counts as the back buffer too.
    const RenderSurfaceHandle surface = device.GetActiveRenderColorSurface(0);
    return surface == nullptr || surface->backBuffer != 0;
}
} // namespace

void GetPixelOrthoMatrix(const Rectf& rect, Matrix4x4f& out)
{
    out.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

void ApplyHalfTexelOffset(bool flip, Matrix4x4f& matrix, bool targetIsBackBuffer)
{
    float ox = 0.0f, oy = 0.0f;
    if (GetGraphicsCaps().halfTexelOffset)
    {
        ox = 0.5f;
        oy = targetIsBackBuffer ? -0.5f : 0.5f;
    }
    if (flip)
        oy = -oy;
    // Scaling by the diagonal turns pixels into clip units: at width 100 the x scale is 0.02, so
    // half a pixel moves the result by 0.01.
    matrix.Get(0, 3) -= ox * matrix.Get(0, 0);
    matrix.Get(1, 3) -= oy * matrix.Get(1, 1);
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewToIdentity, bool flip)
{
    Matrix4x4f projection;
    GetPixelOrthoMatrix(rect, projection);
    ApplyHalfTexelOffset(flip, projection, ScreenSpaceTargetIsBackBuffer(device));
    device.SetProjectionMatrix(projection);
    if (setViewToIdentity)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
    }
}

void SetupPixelCorrectCoordinates()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const ScreenManager* screen = GetScreenManagerPtr();
    const float width = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    // The matrix below is built from this rounded rectangle, so one unit matches one viewport
    // pixel.
    const RectInt viewport = RoundToRectInt(Rectf(0, 0, width, height));
    device->SetViewport(viewport);
    LoadPixelMatrix(Rectf(static_cast<float>(viewport.x), static_cast<float>(viewport.y),
                          static_cast<float>(viewport.width), static_cast<float>(viewport.height)),
                    *device, true, false);
}

void SetDeviceViewport(const Rectf& rect)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetViewport(RoundToRectInt(rect));
}

void ExtractProjectionPlanes(const Matrix4x4f& m, FrustumPlane planes[6])
{
    // Row 3 plus or minus rows 0, 1 and 2.
    for (int i = 0; i < 6; ++i)
    {
        // Pairs of planes share a row, even i adding it and odd i subtracting it: i = 3 gives row
        // 3 minus row 1.
        const int row = i / 2;
        const float sign = (i % 2) == 0 ? 1.0f : -1.0f;
        FrustumPlane plane(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                           m.Get(3, 2) + sign * m.Get(row, 2), m.Get(3, 3) + sign * m.Get(row, 3));
        // Dividing all four parts by the normal's length makes plane.w a true distance.
        const float length = Magnitude(Vector3f(plane.x, plane.y, plane.z));
        planes[i] = FrustumPlane(plane.x / length, plane.y / length, plane.z / length, plane.w / length);
    }
}

void SetClippingPlaneShaderProps(GfxDevice& device)
{
    FrustumPlane planes[6];
    // Including the view matrix puts the planes in world space.
    ExtractProjectionPlanes(device.GetProjectionMatrix() * device.GetViewMatrix(), planes);
    Vector4f* vectors = device.GetBuiltinValues().vectors;
    for (int i = 0; i < 6; ++i)
        vectors[kBuiltinVectorCameraWorldClipPlanes + i] = planes[i];
}
