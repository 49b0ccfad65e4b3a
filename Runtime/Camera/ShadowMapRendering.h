#pragma once

// Drawing a light's shadow map from its job header: a pooled texture, the
// light's command buffers around it, and asynchronous device commands that
// draw sorted, batched casters into each cascade tile, cube face or the spot
// map.

#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstdint>

class RenderTexture;

// One command's share of the casters.
class ShadowMapJobHeaderScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    ShadowMapJobHeaderScratch(RenderTexture* texture, const ShaderPassContext& context);

    RenderTexture* shadowMap;
    ShaderPassContext passContext;
    dynamic_array<CasterEntry> casters;
    int32_t firstFace = 0;
    int32_t lastFace = 5;
    bool allowDynamicBatching = true;
};

// How many commands draw c casters with w workers.
int32_t ComputeShadowCommandCount(int32_t lightType, int32_t workers, int32_t casterCount);

// The 64-bit order of a caster part: depth in bits 0-14, sub-mesh 15-22,
// sort value 23-38, second sort flag 39, material sort identity 40-62 and
// two-sided 63.
uint64_t MakeShadowCasterSortKey(float depth01, int32_t subMesh, uint32_t sortValue, bool secondFlag,
                                 uint32_t materialSortIdentity, bool twoSided);
// "kavel_LODFade" of a cross-fade value.
Vector4f ComputeShadowLODFade(float fade);
// "kavel_LightShadowBias" of a directional cascade; the z term times 2.5
// under the 5x5 soft filter.
Vector4f ComputeDirectionalShadowBias(float bias, float projectionM22, float normalBias, float texelSizeX,
                                      float texelSizeY, bool softFilter);
// Whether the 5x5 filter applies to the header's light.
bool UsesSoftShadowFilter(const ShadowMapJobHeader& header);

// Main thread: the light's shadow map, or null when none could be made.
RenderTexture* DrawShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext);
// The device command of one scratch.
void DrawShadowMapAsync(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* header);
// Draws the casters whose mask has the cascade's bit.
void DrawShadowCasters(int32_t cascadeIndex, const ShadowCasterCullContext& cullData, ShaderPassContext& passContext,
                       const dynamic_array<CasterEntry>& casters, const dynamic_array<CasterPartEntry>& parts,
                       const RenderNodeQueue& renderNodes, bool allowDynamicBatching);
// Puts the device's wireframe mode back.
void RestoreWireframe(bool savedFlag);
