#pragma once

// The shadow system behind the render loops' shadow seam: the camera's cull
// data and caster culling at culling time, and per shadowed light the job,
// the map, the cascade values and the cache entry.

#include "Runtime/Camera/ForwardLighting.h"

// The forward lighting answers about shadows; lighting sources that draw
// shadows derive from it.
class ShadowingForwardLightingSource : public ForwardLightingSource
{
public:
    bool ShadowsSupported() const override;
    bool SoftShadowsSupported() const override;
    bool IsInShadowCullingVolume(const RenderLoopContext& context, const AABB& bounds) const override;
    void SetupShadowFade(const Camera& camera, ShaderPassContext& passContext, float& nearDistance,
                         float& farDistance) const override;
    bool FindCachedShadow(CameraShadowMapCache* cache, ShadowedLight& entry) const override;
    bool CullShadowCasters(CullResults& cullResults, ShadowedLight& entry) const override;
    bool RenderShadowMap(RenderLoopContext& context, ShadowedLight& entry,
                         ShaderPassContext& passContext) const override;
    RenderTexture* CollectScreenSpaceShadows(RenderLoopContext& context, ShadowedLight& entry, int32_t shadowProjection,
                                             ShaderPassContext& passContext, const TextureBindingInfo& spotCookie,
                                             const TextureBindingInfo& attenuation) const override;
    TextureBindingInfo GetTextureBinding(RenderTexture* texture) const override;
    void SetupShadowCascades(const ShadowedLight& entry, int32_t shadowProjection,
                             ShaderPassContext& passContext) const override;
    void StoreCachedShadow(CameraShadowMapCache* cache, const ShadowedLight& entry) const override;
    void ReleaseShadowedLight(ShadowedLight& entry) const override;
    void SetShadowProperties(const ShadowedLight& entry, float shadowDistanceNear, float shadowDistanceFar,
                             ShaderPassContext& passContext) const override;
};

// Installs the light culling's shadow answers and the camera's shadow
// culling step; Uninstall takes them out again.
void InstallShadows();
void UninstallShadows();
