#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>

// The projection matrices a projector draws its material with.
struct ProjectorMatrices
{
    Matrix4x4f projection; // "kavel_Projector": local x, y into [0, 1]
    Matrix4x4f distance;   // "kavel_ProjectorDistance": local z over the far distance
    Matrix4x4f clip;       // "kavel_ProjectorClip": local z from near (0) to far (1)
    Matrix4x4f culling;    // the frustum of the renderers it reaches
};

// What rendering reads of a projector; its owner keeps the fields current.
class Projector
{
public:
    // The world-to-local matrix of the projector's transform without scale.
    Matrix4x4f worldToLocalNoScale;
    int32_t layer = 0; // of its game object
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    float fieldOfView = 60.0f; // degrees
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    uint32_t ignoreLayers = 0;

    Projector() { worldToLocalNoScale.SetIdentity(); }

    Matrix4x4f GetProjectionMatrix() const;
    void ComputeMatrices(ProjectorMatrices& out) const;
};
