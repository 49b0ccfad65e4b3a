#pragma once

// What the lighting shaders receive to sample a light's shadow map: cascade
// matrices, splits and spheres, and the soft-filter availability.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstdint>

class GfxDevice;
class ShaderPassContext;

// "kavel_WorldToShadow1".."3", "_LightSplitsNear"/"_LightSplitsFar", the
// split spheres, their squared radii and "kavel_ShadowCascadeScales" into the
// device; "SHADOWS_SINGLE_CASCADE" on for fewer than two cascades.
void SetCascadeShaderValues(GfxDevice& device, const Matrix4x4f worldToShadow[4], int32_t cascadeCount,
                            const float splitDistances[5], const Vector4f splitSpheres[4],
                            ShaderPassContext& passContext);
// (1, s0/s1, s0/s2, s0/s3) with si the length of the first column of
// worldToShadow[i] plus 0.000001.
Vector4f ComputeShadowCascadeScales(const Matrix4x4f worldToShadow[4]);

// The 5x5 soft filter: the device does not exclude it, the quality level
// has soft shadows (shadows > 1) and a shadow distance.
bool IsSoftShadowFilterAvailable(int32_t qualityShadows, float qualityShadowDistance);
