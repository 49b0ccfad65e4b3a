#pragma once

// Screen-space projections and the device viewport: full-screen quads,
// pixel-exact drawing and the clip-plane built-ins. The matrix scopes and
// the full-screen projection live with the device seam
// (Runtime/Files/ShaderWarmUpDevice.h) so that foundation code reaches them.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"

class GfxDevice;

// A plane (normal, distance): points p with normal . p + distance = 0.
using FrustumPlane = Vector4f;

// Orthographic projection of the rectangle in pixels, depth -1 to 100.
void GetPixelOrthoMatrix(const Rectf& rect, Matrix4x4f& out);
// Shifts a projection by half a pixel on a device that needs it; the back
// buffer's rows run the other way, and flip reverses that again.
void ApplyHalfTexelOffset(bool flip, Matrix4x4f& matrix, bool targetIsBackBuffer);
// Sets the pixel projection of the rectangle (with the half-texel shift),
// and with setViewToIdentity an identity view.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewToIdentity, bool flip);
// Viewport and pixel projection over the whole screen.
void SetupPixelCorrectCoordinates();
// The device viewport becomes the rectangle rounded to whole pixels.
void SetDeviceViewport(const Rectf& rect);

// The six planes of a projection (left, right, bottom, top, near, far),
// normalized, facing inwards.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, FrustumPlane planes[6]);
// Stores the planes of the device's projection x view into the built-in
// vectors "kavel_CameraWorldClipPlanes0" to "kavel_CameraWorldClipPlanes5".
void SetClippingPlaneShaderProps(GfxDevice& device);
