/*
 * Builds the camera and light values that the shadow tests start from, filling in by hand the
 * matrices that depend on each other so that they agree.
 */
#pragma once

// Cameras for the shadow tests.

#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ShadowCulling.h"

#include <cmath>

// A perspective camera at the origin looking down -z, aspect 1, 800 x 600 pixels.
inline ShadowCameraValues MakeShadowTestCamera(float fov = 60.0f, float nearClip = 0.3f, float farClip = 1000.0f,
                                               float shadowDistance = 50.0f,
                                               int32_t projection = kShadowProjectionStableFit)
{
    // Fields not set below stay zero.
    ShadowCameraValues c = {};
    c.cameraToWorld.SetIdentity();
    c.worldToCamera.SetIdentity();
    c.projection.SetPerspective(fov, 1.0f, nearClip, farClip);
    // The view matrix is the identity, so world and camera space coincide and this equals the
    // projection. A test that moves the camera has to recompute it.
    c.worldToClip = c.projection * c.worldToCamera;
    c.cullingMatrix = c.worldToClip;
    c.cullingMask = 0xFFFFFFFFu;
    c.position = Vector3f(0, 0, 0);
    c.viewportWidth = 800.0f;
    c.viewportHeight = 600.0f;
    c.viewportPixelHeight = 600;
    c.nearClip = nearClip;
    c.farClip = farClip;
    c.fieldOfView = fov;
    c.aspect = 1.0f;
    c.shadowDistance = shadowDistance;
    c.shadowProjection = projection;
    c.orthographicSize = 5.0f;
    return c;
}

// A light of the type at the position shining along forward (unit length).
inline LightData MakeShadowTestLight(int32_t type, const Vector3f& position, const Vector3f& forward,
                                     float range = 20.0f, float spotAngle = 60.0f)
{
    LightData light;
    light.type = type;
    light.range = range;
    light.spotAngle = spotAngle;
    // The helper axis must not be nearly parallel to forward, or the cross product shrinks toward
    // zero and cannot be normalized. A forward of (0, -1, 0) therefore uses x instead of y.
    const Vector3f up = std::fabs(forward.y) < 0.9f ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
    const Vector3f right = Normalize(Cross(up, forward));
    light.worldMatrix.SetPositionAndBasis(position, right, Cross(forward, right), forward);
    return light;
}
