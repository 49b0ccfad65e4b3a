#pragma once

// What the lighting shaders receive to sample a light's shadow map: cascade
// matrices, splits and spheres, and the soft-filter availability.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstdint>

class Camera;
class GfxDevice;
class RenderTexture;
class ShaderPassContext;
struct LightData;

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

// The pass of the screen-space shadow shader: the "ShadowmapFilter" =
// "PCF_5x5" one under the 5x5 filter's conditions, else pass 0.
int32_t SelectScreenSpaceShadowPass(int32_t taggedPass, int32_t qualityShadows, float qualityShadowDistance,
                                    int32_t shadowType, int32_t shaderLevel);

// Resolves a directional light's cascaded map into the screen-sized mask
// "Screenspace ShadowMap" and sets the lighting pass's keywords; the map goes
// back to the pool unless keepShadowMap. Null (and a warning once per
// process) without the graphics settings' screen-space shadow shader.
RenderTexture* DrawScreenSpaceShadowMask(Camera& camera, const LightData& light, RenderTexture* shadowMap,
                                         int32_t shadowType, int32_t shadowProjection, bool keepShadowMap,
                                         ShaderPassContext& passContext);
