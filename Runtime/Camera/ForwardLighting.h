#pragma once

// What the forward render loop and its draw jobs ask of the lighting system:
// per-object light blocks, light set-up in the pass context, shadow-map
// preparation and the shadow keywords. The lighting system installs its
// source; the base one knows no lights and no shadows, so objects draw unlit.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

class Camera;
class GfxDevice;
class RenderLoopContext;
class RenderTexture;
class ShaderPassContext;
class CameraShadowMapCache;
struct BuiltinShaderValues;
struct ForwardLightSettings;
struct LightmapSettingsData;
struct ShadowedLight;

// One object's lights, as the lighting system chose them for the forward
// passes: 144 bytes, followed in the same buffer by the pointers to the
// additional pixel lights and then to the vertex lights.
struct ForwardLightBlock
{
    float sh[27];
    const ActiveLight* mainLight; // null: no main light for this object
    int32_t additionalLightCount;
    int32_t vertexLightCount;
    float lastAdditionalLightFade;
    float lastVertexLightFade;
    float mainLightOcclusion;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    // For the block's builder: additional lights first, then vertex lights.
    const ActiveLight** GetLights() { return reinterpret_cast<const ActiveLight**>(this + 1); }
    const ActiveLight* const* GetAdditionalLights() const { return GetLights(); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + additionalLightCount; }
};
static_assert(sizeof(ForwardLightBlock) == 144, "light blocks are 144 bytes plus 8 per light");

// The per-object light data of one loop call: blocks back to back, each
// 8-byte aligned. Offsets are in bytes.
using ForwardLightData = dynamic_array<uint64_t>;

// Appends a zeroed block with room for lightCount light pointers; returns
// it with its byte offset. The reference is valid until the next append.
ForwardLightBlock& AppendForwardLightBlock(ForwardLightData& data, int32_t lightCount, uint32_t& offset);
const ForwardLightBlock& GetForwardLightBlock(const ForwardLightData& data, uint32_t offset);

// The answers of the lighting system to the forward loop. Every function
// may be called from the loop's draw jobs except where it says main thread.
class ForwardLightingSource
{
public:
    virtual ~ForwardLightingSource() = default;

    // ---- Per-object light data (main thread) ----
    // Appends the block of the scene's node from the node's assigned lights
    // and the visible lights of the scene. The base appends a block with no
    // lights and zero coefficients.
    virtual void BuildForwardLightBlock(ForwardLightData& data, const SharedRendererScene& scene, uint32_t nodeIndex,
                                        const ForwardLightSettings& settings, uint32_t& offset) const;

    // ---- Scene data (main thread) ----
    // The scene's ambient built-in vectors, set at the start of every
    // forward pass. The base sets none.
    virtual void SetupAmbientShaderValues() const {}
    // The scene's shared lightmap data with one reference, given back by
    // ReleaseLightmapData. The base has no lightmaps.
    virtual const LightmapSettingsData* AcquireLightmapData() const;
    virtual void ReleaseLightmapData(const LightmapSettingsData* /*data*/) const {}
    // The values of "kavel_Lightmap_HDR" and "kavel_DynamicLightmap_HDR".
    virtual void GetLightmapDecodeValues(Vector4f& staticDecode, Vector4f& dynamicDecode) const;
    // The render settings' spot cookie and the built-in attenuation texture.
    virtual TextureBindingInfo GetSpotCookieBinding() const { return {}; }
    virtual TextureBindingInfo GetAttenuationBinding() const { return {}; }

    // ---- Shadows (main thread unless noted) ----
    // Shadows possible at all for directional lights; soft shadows possible.
    virtual bool ShadowsSupported() const { return false; }
    virtual bool SoftShadowsSupported() const { return false; }
    // Whether bounds lie in the camera's shadow-culling volume; draw jobs too.
    virtual bool IsInShadowCullingVolume(const RenderLoopContext& /*context*/, const AABB& /*bounds*/) const
    {
        return false;
    }
    // The shadow fade built-in value into the pass context, and the camera's
    // two shadow distances.
    virtual void SetupShadowFade(const Camera& camera, ShaderPassContext& passContext, float& nearDistance,
                                 float& farDistance) const;
    // The light's entry in the camera's shadow-map cache: fills the entry's
    // cachedShadow, shadowMap and worldToShadow and returns true when found.
    virtual bool FindCachedShadow(CameraShadowMapCache* /*cache*/, ShadowedLight& /*entry*/) const { return false; }
    // Culls the light's shadow casters against the entry's receiver bounds
    // into the entry's casters; false when nothing casts.
    virtual bool CullShadowCasters(CullResults& /*cullResults*/, ShadowedLight& /*entry*/) const { return false; }
    // Renders the shadow map from the entry's casters; fills shadowMap and
    // worldToShadow. False when no map could be made.
    virtual bool RenderShadowMap(RenderLoopContext& /*context*/, ShadowedLight& /*entry*/,
                                 ShaderPassContext& /*passContext*/) const
    {
        return false;
    }
    // The screen-space shadow texture of a directional light's map, or null.
    virtual RenderTexture* CollectScreenSpaceShadows(RenderLoopContext& /*context*/, ShadowedLight& /*entry*/,
                                                     int32_t /*shadowProjection*/, ShaderPassContext& /*passContext*/,
                                                     const TextureBindingInfo& /*spotCookie*/,
                                                     const TextureBindingInfo& /*attenuation*/) const
    {
        return nullptr;
    }
    virtual TextureBindingInfo GetTextureBinding(RenderTexture* /*texture*/) const { return {}; }
    // A directional light's world-to-shadow matrices and cascade values, from
    // the entry's record (cached or just rendered) and its map's size, into
    // the device's built-in values.
    virtual void SetupShadowCascades(const ShadowedLight& /*entry*/, int32_t /*shadowProjection*/,
                                     ShaderPassContext& /*passContext*/) const
    {
    }
    // Keeps a map rendered here for the other cameras of the frame.
    virtual void StoreCachedShadow(CameraShadowMapCache* /*cache*/, const ShadowedLight& /*entry*/) const {}
    // Gives back what the entry holds (casters, its map's reference).
    virtual void ReleaseShadowedLight(ShadowedLight& /*entry*/) const {}
    // A shadowed light's values for the next draw: shadow map, matrix, point
    // light position and range, fade values and soft-shadow offsets. Draw jobs.
    virtual void SetShadowProperties(const ShadowedLight& /*entry*/, float /*shadowDistanceNear*/,
                                     float /*shadowDistanceFar*/, ShaderPassContext& /*passContext*/) const
    {
    }

    // ---- Light set-up for a pass (draw jobs) ----
    // Keywords and the light texture go into the pass context, the light
    // values into the draw's built-in values.
    // "FORWARDBASE": up to 4 vertex lights, then the main light.
    virtual void SetupForwardBaseLights(const ForwardLightBlock& /*block*/, ShaderPassContext& /*passContext*/,
                                        BuiltinShaderValues& /*builtins*/, const TextureBindingInfo& /*spotCookie*/,
                                        const TextureBindingInfo& /*attenuation*/) const
    {
    }
    // "FORWARDADD": one additional light with its fade.
    virtual void SetupForwardAddLight(float /*fade*/, const ActiveLight& /*light*/, ShaderPassContext& /*passContext*/,
                                      BuiltinShaderValues& /*builtins*/, const TextureBindingInfo& /*spotCookie*/,
                                      const TextureBindingInfo& /*attenuation*/) const
    {
    }
    // Vertex-lit passes: up to 8 lights; count 0 clears all eight.
    virtual void SetupVertexLights(int32_t /*count*/, const ActiveLight* const* /*lights*/,
                                   ShaderPassContext& /*passContext*/, BuiltinShaderValues& /*builtins*/) const
    {
    }
    // Scissors the device to the light's screen rectangle for the eye,
    // scaled by the render rectangle.
    virtual void SetLightScissor(const ActiveLight& /*light*/, int32_t /*eye*/, const Rectf& /*renderRectangle*/,
                                 GfxDevice& /*device*/) const
    {
    }
};
// The installed source, or the base one.
void SetForwardLightingSource(const ForwardLightingSource* source);
const ForwardLightingSource& GetForwardLightingSource();

// Puts back a scissor state saved before a light's scissor.
void RestoreLightScissor(bool enabled, const RectInt& rectangle, GfxDevice& device);

// Shadow types as the lights store them.
constexpr int32_t kShadowTypeNone = 0;
constexpr int32_t kShadowTypeSoft = 2;
// The quality level's shadow projection that fits cascades to spheres.
constexpr int32_t kShadowProjectionStableFit = 1;

// Built-in keyword numbers of the shadow keywords.
enum ShadowKeyword : int32_t
{
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordShadowsSoft = 8,
    kKeywordShadowsSplitSpheres = 9,
    kKeywordShadowsSingleCascade = 10,
};

// "SHADOWS_SOFT" for soft shadows where allowed, "SHADOWS_SPLIT_SPHERES" for
// stable-fit directional shadows, then exactly one of "SHADOWS_SCREEN"
// (screenSpace), "SHADOWS_CUBE" (point light) or "SHADOWS_DEPTH".
void SelectShadowKeywords(ShaderPassContext& passContext, int32_t lightType, int32_t shadowType,
                          int32_t shadowProjection, bool screenSpace, bool softAllowed);
// Clears the six shadow keywords.
void ClearShadowKeywords(ShaderPassContext& passContext);
