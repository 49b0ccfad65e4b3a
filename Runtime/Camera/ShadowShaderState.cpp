/*
 * Hands a light's cascade data to the shaders as built-in device values and resolves a directional
 * light's shadow map into a screen-sized mask. The mask path picks a material pass from the
 * quality level, light and device, draws one quad that samples the map, then switches the keywords
 * over for lighting. Light command buffers run at event 2, before the quad, and at event 3, after
 * the keywords are final. Keywords live in the caller's pass context and outlast each call, so the
 * code turns them off as deliberately as on.
 */
#include "Runtime/Camera/ShadowShaderState.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <cmath>

Vector4f ComputeShadowCascadeScales(const Matrix4x4f worldToShadow[4])
{
    // The ratios tell how much finer cascade 0 is than the others: first-column lengths of 0.1 and
    // 0.05 give 0.1 / 0.05 = 2 for cascade 1.
    float s[4];
    for (int i = 0; i < 4; ++i)
    {
        const Matrix4x4f& m = worldToShadow[i];
        // The small addend keeps the divisor above zero, so an all-zero matrix gives a large ratio
        // instead of a division by zero.
        s[i] = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0) +
                         m.Get(3, 0) * m.Get(3, 0)) +
               0.000001f;
    }
    return Vector4f(1.0f, s[0] / s[1], s[0] / s[2], s[0] / s[3]);
}

void SetCascadeShaderValues(GfxDevice& device, const Matrix4x4f worldToShadow[4], int32_t cascadeCount,
                            const float splitDistances[5], const Vector4f splitSpheres[4],
                            ShaderPassContext& passContext)
{
    // Matrix 0 is not set here; callers upload "kavel_WorldToShadow0" themselves. All four
    // matrices and spheres are read whatever cascadeCount says, so unused entries must still hold
    // initialized values.
    SetDeferredBuiltinMatrix(device, "kavel_WorldToShadow1", worldToShadow[1]);
    SetDeferredBuiltinMatrix(device, "kavel_WorldToShadow2", worldToShadow[2]);
    SetDeferredBuiltinMatrix(device, "kavel_WorldToShadow3", worldToShadow[3]);
    // Five borders make four ranges: cascade i runs from splitDistances[i] to splitDistances[i +
    // 1], so the far vector is the near one shifted by one entry.
    SetDeferredBuiltinVector(device, "_LightSplitsNear",
                             Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetDeferredBuiltinVector(device, "_LightSplitsFar",
                             Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    const char* const sphereNames[4] = {"kavel_ShadowSplitSpheres0", "kavel_ShadowSplitSpheres1",
                                        "kavel_ShadowSplitSpheres2", "kavel_ShadowSplitSpheres3"};
    for (int i = 0; i < 4; ++i)
        SetDeferredBuiltinVector(device, sphereNames[i], splitSpheres[i]);
    // The w components go out as they are under the squared-radius name, so whoever fills
    // splitSpheres must already have squared them.
    SetDeferredBuiltinVector(device, "kavel_ShadowSplitSqRadii",
                             Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    SetDeferredBuiltinVector(device, "kavel_ShadowCascadeScales", ComputeShadowCascadeScales(worldToShadow));
    // Both branches write the keyword, because a light with one cascade would otherwise leave it
    // on for the next light drawn with the same context.
    if (cascadeCount < 2)
        passContext.m_Keywords.Enable(kKeywordShadowsSingleCascade);
    else
        passContext.m_Keywords.Disable(kKeywordShadowsSingleCascade);
}

bool IsSoftShadowFilterAvailable(int32_t qualityShadows, float qualityShadowDistance)
{
    // The device's first shadow workaround switch leaves the 5x5 filter out.
    return !GetGraphicsCaps().shadowWorkaroundA && qualityShadows > 1 && qualityShadowDistance > 0.0f;
}

// Stricter than IsSoftShadowFilterAvailable: the light itself must be soft and the shader level at
// least 30. With taggedPass 1, shadows 2, distance 40 and a soft light, level 30 gives pass 1 and
// level 25 gives pass 0.
int32_t SelectScreenSpaceShadowPass(int32_t taggedPass, int32_t qualityShadows, float qualityShadowDistance,
                                    int32_t shadowType, int32_t shaderLevel)
{
    // FindTaggedPass reports a missing pass as -1, which must not reach SetPass as an index.
    if (taggedPass < 0)
        return 0;
    const bool filter = qualityShadows > 1 && !GetGraphicsCaps().shadowWorkaroundA && shadowType == kShadowTypeSoft &&
                        qualityShadowDistance > 0.0f && shaderLevel >= 30;
    return filter ? taggedPass : 0;
}

namespace
{
// The screen-space shadow material, held by id: one destroyed meanwhile is made again.
InstanceID g_ScreenSpaceShadowMaterial = 0;

// Returns an index within the active sub-shader, the numbering SetPass is given below, or -1 when
// the shader, registry, sub-shader or tag is missing. The first matching pass wins.
int32_t FindTaggedPass(const Material& material, const char* key, const char* value)
{
    const Shader* shader = material.GetShader();
    ShaderTagRegistry* registry = GetShaderTagRegistry();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr || registry == nullptr)
        return -1;
    // Pass tags are stored as id pairs, so both strings are turned into ids once, before the loop.
    const int32_t keyID = registry->GetID(key);
    const int32_t valueID = registry->GetID(value);
    const Shadeform::RuntimeShader& runtime = *shader->GetRuntimeShader();
    const int32_t subShaderIndex = shader->GetActiveSubShaderIndex();
    if (subShaderIndex < 0 || subShaderIndex >= runtime.GetSubShaderCount())
        return -1;
    const Shadeform::SubShader& subShader = runtime.GetSubShader(subShaderIndex);
    for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
    {
        const auto it = subShader.GetPass(p).m_Tags.find(keyID);
        if (it != subShader.GetPass(p).m_Tags.end() && it->second == valueID)
            return p;
    }
    return -1;
}

void RunMaskLightEvent(const LightData& light, int32_t event, ShaderPassContext& passContext)
{
    if (light.commandBuffers == nullptr)
        return;
    // Prepare fills the queue that Execute then draws from, so both calls need the same queue and
    // this order. It lives for one event only.
    RenderNodeQueue queue(kMemTempJobAlloc);
    light.commandBuffers->PrepareEvent(event, passContext, queue);
    light.commandBuffers->ExecuteEvent(event, passContext, queue);
}
} // namespace

RenderTexture* DrawScreenSpaceShadowMask(Camera& camera, const LightData& light, RenderTexture* shadowMap,
                                         int32_t shadowType, int32_t shadowProjection, bool keepShadowMap,
                                         ShaderPassContext& passContext)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    GfxDevice* device = GetGfxDevice();
    Material* material = GetBuiltinShaderMaterial(kBuiltinShaderScreenSpaceShadows, 1, g_ScreenSpaceShadowMaterial);
    if (material == nullptr || pool == nullptr || device == nullptr)
    {
        LogMessageOnce("Screenspace cascaded shadow map support is disabled in graphics settings",
                       kLogModeWarningWithLocation);
        // A null pool is one of the ways into this branch, so it is tested again before the map is
        // given back.
        if (!keepShadowMap && pool != nullptr)
            pool->Release(shadowMap);
        return nullptr;
    }
    const bool splitSpheres = shadowProjection == kShadowProjectionStableFit && shadowType != kShadowTypeNone;
    ShaderKeywordSet& keywords = passContext.m_Keywords;
    // Clears the whole run of shadow keywords left by earlier drawing. This relies on the
    // constants between these two being consecutive shadow keywords.
    for (int32_t keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSplitSpheres; ++keyword)
        keywords.Disable(keyword);
    keywords.Enable(kKeywordShadowsDepth);
    if (splitSpheres)
        keywords.Enable(kKeywordShadowsSplitSpheres);

    const Rectf rect = camera.GetPixelRect();
    RenderTexture* mask = pool->Get(static_cast<int32_t>(rect.width), static_cast<int32_t>(rect.height), 0, 0, 0,
                                    kRTReadWriteDefault, 0, 1);
    if (mask == nullptr)
    {
        // A failed mask still consumes the map, so the caller treats the map the same way on
        // success and failure.
        if (!keepShadowMap)
            pool->Release(shadowMap);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    RenderTexture::SetActive(mask);
    ClearWithFallbackQuad(kGfxClearColor, ColorRGBA(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0, nullptr);
    {
        // The inner block limits the full-screen matrices to the event 2 commands and the quad,
        // whose vertices run from 0 to 1.
        FullScreenMatrices fullScreen(*device);
        FastPropertyName name;
        name.Init("_ShadowMapTexture");
        material->SetTexture(name, shadowMap);
        RunMaskLightEvent(light, 2, passContext);

        const QualitySettings* quality = GetQualitySettingsIfLoaded();
        // Without loaded settings both values are 0, which fails the filter's conditions and
        // selects pass 0.
        const int32_t qualityShadows = quality != nullptr ? quality->GetCurrent().shadows : 0;
        const float distance = quality != nullptr ? quality->GetCurrent().shadowDistance : 0.0f;
        const int32_t pass =
            SelectScreenSpaceShadowPass(FindTaggedPass(*material, "ShadowmapFilter", "PCF_5x5"), qualityShadows,
                                        distance, shadowType, GetGraphicsCaps().shaderLevel);
        const ShaderChannelBindings* channels = material->SetPass(pass, passContext, 0);
        // The far-plane corners in camera space tell the shader each pixel's view ray.
        const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device->ImmediateBegin(kPrimitiveQuads, channels);
        for (const auto& c : corners)
        {
            const Vector3f world = camera.ViewportToWorldPoint(Vector3f(c[0], c[1], camera.GetFar()));
            Vector3f ray = worldToCamera.MultiplyPoint3(world);
            // Flips the depth sign: a corner at camera-space z -100 is sent as 100.
            ray.z = -ray.z;
            device->ImmediateTexCoordAll(c[0], c[1], 0.0f);
            // The ray travels in the normal channel and is interpolated across the quad; the
            // texture coordinate carries the viewport position.
            device->ImmediateNormal(ray.x, ray.y, ray.z);
            device->ImmediateVertex(c[0], c[1], 0.1f);
        }
        device->ImmediateEnd();
    }
    // The map can go back only now, because the quad above samples it.
    if (!keepShadowMap)
        pool->Release(shadowMap);

    // From here the keywords describe the lighting pass, which reads the screen mask rather than
    // the depth map, so depth and cube go off and screen goes on.
    keywords.Disable(kKeywordShadowsSoft);
    if (shadowType == kShadowTypeSoft)
        keywords.Enable(kKeywordShadowsSoft);
    if (splitSpheres)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kKeywordShadowsSplitSpheres);
    keywords.Disable(kKeywordShadowsDepth);
    keywords.Disable(kKeywordShadowsCube);
    keywords.Enable(kKeywordShadowsScreen);
    RunMaskLightEvent(light, 3, passContext);
    // The mask comes from the pool and now belongs to the caller, who has to give it back.
    return mask;
}
