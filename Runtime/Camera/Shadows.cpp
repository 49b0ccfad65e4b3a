/*
 * Joins shadow culling, map drawing, caching and shader setup to the render loops through
 * installed hooks and virtual overrides. PrepareShadowCulling attaches cull data to the results,
 * the light culling adds one record per shadow-casting light, and CullShadowCasters uses the
 * light's slot to find its record and launch a job. The resulting header stays in entry.casters,
 * where drawing, cascade setup and caching read it until ReleaseShadowedLight lets it go. A light
 * found in the cache takes its map and matrices from the cached record instead. Null cull data
 * stands for no shadows, and each user checks for it.
 */
#include "Runtime/Camera/Shadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraShadowMapCache.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/Camera/ShadowShaderState.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <algorithm>
#include <cstring>

namespace
{
// Missing settings count as 0, the same as shadows switched off. Callers here treat 0 as off and
// anything above 1 as soft.
int32_t QualityShadows()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    return quality != nullptr ? quality->GetCurrent().shadows : 0;
}

// Null when the results were never prepared or the quality level had no shadows at that time.
CameraShadowCulling* GetCameraShadowCulling(const CullResults& results)
{
    return static_cast<CameraShadowCulling*>(results.shadowCulling);
}

void SetBuiltinVector(const char* name, const Vector4f& value)
{
    if (GfxDevice* device = GetGfxDevice())
        SetDeferredBuiltinVector(*device, name, value);
}

void SetBuiltinMatrix(const char* name, const Matrix4x4f& value)
{
    if (GfxDevice* device = GetGfxDevice())
        SetDeferredBuiltinMatrix(*device, name, value);
}

// The cast relies on CullShadowCasters having stored the header. It gives null for a light whose
// job was not launched, such as one served from the cache.
ShadowMapJobHeader* GetHeader(const ShadowedLight& entry)
{
    return static_cast<ShadowMapJobHeader*>(entry.casters);
}

// Prepares the camera's cull data before its scene is culled.
void PrepareShadowCulling(Camera& camera, CullResults& results)
{
    // Data from an earlier cull of the same results is freed first. Clearing the pointer matters
    // because the early return below would otherwise leave it dangling; null makes the later
    // culling steps do nothing.
    KavelDelete(results.shadowCulling, kMemTempJobAlloc);
    results.shadowCulling = nullptr;
    if (QualityShadows() == 0)
        return;
    // The results own this object, and the delete above must name the same allocator label.
    auto* culling = KavelNew<CameraShadowCulling>(kMemTempJobAlloc);
    PrepareShadowCasterCullContext(camera, results.replacementShader, results.replacementTag,
                                   &results.sceneCullParameters, culling->cullData);
    // Plain pointers are kept, so the camera and the results must outlive the cull data and stay
    // at the same address.
    culling->camera = &camera;
    culling->results = &results;
    results.shadowCulling = culling;
}

// Holds no state of its own: each call finds its camera's data through the results, so one
// constant instance serves every camera.
class ShadowLightCulling : public LightShadowCulling
{
public:
    bool GetShadowCullingSphere(const CullResults& results, Vector4f& sphere) const override
    {
        const CameraShadowCulling* culling = GetCameraShadowCulling(results);
        // On false the sphere is left unwritten, so callers must test the result before reading
        // it.
        if (culling == nullptr || !culling->cullData.hasCullSphere)
            return false;
        const Vector3f& c = culling->cullData.cullSphereCenter;
        sphere = Vector4f(c.x, c.y, c.z, culling->cullData.cullSphereRadius);
        return true;
    }
    bool LightHasVisibleCasters(const CullResults& results, const AABB& bounds) const override
    {
        const CameraShadowCulling* culling = GetCameraShadowCulling(results);
        // Without cull data the answer is true, so this test alone never rejects a light; with
        // data, its bounds must lie within the shadow distance.
        return culling == nullptr || IsWithinShadowDistance(culling->cullData, bounds);
    }
    // One record per shadow-casting light, in slot order: the directional
    // lights' first, then the spot and point lights' from first on.
    void CullShadowCasters(CullResults& results, int32_t first) const override
    {
        CameraShadowCulling* culling = GetCameraShadowCulling(results);
        if (culling == nullptr)
            return;
        const dynamic_array<ShadowCastingLight>& lights = results.shadowCastingLights;
        // Starting at the current record count makes a repeated call add only new lights: with 2
        // records and 5 lights it adds indices 2, 3 and 4. Record i must keep matching
        // shadowCastingLights[i], because CullShadowCasters later indexes the records by the
        // light's slot.
        for (size_t i = culling->records.size(); i < lights.size(); ++i)
        {
            const ActiveLight& active = results.activeLights.lights[static_cast<size_t>(lights[i].activeLightIndex)];
            culling->AddRecord(*active.light, lights[i].activeLightIndex);
        }
        // Records below first are directional and those from first to the end are local, so all
        // records must exist before either selection starts.
        SelectDirectionalShadowCasters(first, results.sceneCullParameters, *culling);
        if (results.sceneCullParameters.castShadows && QualityShadows() != 0)
            SelectLocalLightShadowCasters(first, static_cast<int32_t>(culling->records.size()), *culling);
    }
    // Blocks on the fence of each record in turn; without cull data there is nothing to wait for.
    void WaitForShadowCasters(CullResults& results) const override
    {
        if (CameraShadowCulling* culling = GetCameraShadowCulling(results))
            for (ShadowLightCullRecord* record : culling->records)
                SyncFence(record->fence);
    }
};

// Static lifetime keeps the address given to SetLightShadowCulling valid for as long as it is
// installed.
const ShadowLightCulling g_ShadowLightCulling;
} // namespace

bool ShadowingForwardLightingSource::ShadowsSupported() const
{
    return GetGraphicsCaps().hasRenderTextures && QualityShadows() != 0;
}

bool ShadowingForwardLightingSource::SoftShadowsSupported() const
{
    return QualityShadows() > 1;
}

bool ShadowingForwardLightingSource::IsInShadowCullingVolume(const RenderLoopContext& context, const AABB& bounds) const
{
    // Missing cull data means outside the volume here, the opposite of the default in
    // LightHasVisibleCasters.
    return context.m_ShadowCullData != nullptr && IsWithinShadowDistance(*context.m_ShadowCullData, bounds);
}

void ShadowingForwardLightingSource::SetupShadowFade(const Camera& camera, ShaderPassContext& passContext,
                                                     float& nearDistance, float& farDistance) const
{
    // The base class supplies the near and far distances, and these stand even when shadows are
    // off. This override only adds the fade centre; the two distances computed for it below are
    // not passed on.
    ForwardLightingSource::SetupShadowFade(camera, passContext, nearDistance, farDistance);
    if (QualityShadows() == 0)
        return;
    Vector4f centerAndType;
    float distance = 0.0f;
    float fadeDistance = 0.0f;
    ComputeShadowFadeCenterAndType(camera, centerAndType, distance, fadeDistance);
    SetBuiltinVector("kavel_ShadowFadeCenterAndType", centerAndType);
}

bool ShadowingForwardLightingSource::FindCachedShadow(CameraShadowMapCache* cache, ShadowedLight& entry) const
{
    if (entry.light == nullptr || entry.light->light == nullptr)
        return false;
    const CachedShadowMap* record = CameraShadowMapCache::Find(cache, entry.light->light->instanceID);
    if (record == nullptr || record->shadowMap == nullptr)
        return false;
    // The entry borrows the record by pointer, so it may use it only while the cache keeps it.
    // shadowMapTexture is deliberately not set: that field marks a map the entry must release, and
    // this one belongs to the cache.
    entry.cachedShadow = record;
    entry.shadowMap = GetTextureBinding(record->shadowMap);
    entry.worldToShadow = record->worldToShadow[0];
    return true;
}

bool ShadowingForwardLightingSource::CullShadowCasters(CullResults& cullResults, ShadowedLight& entry) const
{
    CameraShadowCulling* culling = GetCameraShadowCulling(cullResults);
    // The negative test must come before the cast, since a slot of -1 would turn into a huge
    // unsigned index.
    if (culling == nullptr || entry.light == nullptr || entry.light->shadowMapSlot < 0 ||
        static_cast<size_t>(entry.light->shadowMapSlot) >= culling->records.size())
        return false;
    ShadowLightCullRecord& record = *culling->records[static_cast<size_t>(entry.light->shadowMapSlot)];
    ShadowLightScreenSize size;
    // Both eyes' screen rectangles are passed along, so the job can take either view's size into
    // account.
    for (int eye = 0; eye < 2; ++eye)
    {
        size.width[eye] = entry.light->screenRects[eye].width;
        size.height[eye] = entry.light->screenRects[eye].height;
    }
    const MinMaxAABB receivers(entry.receiverMin, entry.receiverMax);
    ShadowMapJobHeader* header = LaunchShadowMapJob(*culling, record, size, receivers);
    // The entry holds the header from here until ReleaseShadowedLight. A null result is stored
    // too, which makes RenderShadowMap fail cleanly afterwards.
    entry.casters = header;
    return header != nullptr;
}

bool ShadowingForwardLightingSource::RenderShadowMap(RenderLoopContext& /*context*/, ShadowedLight& entry,
                                                     ShaderPassContext& passContext) const
{
    ShadowMapJobHeader* header = GetHeader(entry);
    if (header == nullptr)
        return false;
    // If no map could be made, the header stays in the entry and is still released with it.
    RenderTexture* texture = DrawShadowMap(*header, passContext);
    if (texture == nullptr)
        return false;
    // The texture pointer records ownership, while the binding and matrix are copies that
    // SetShadowProperties reads later.
    entry.shadowMapTexture = texture;
    entry.shadowMap = GetTextureBinding(texture);
    entry.worldToShadow = header->worldToShadow[0];
    return true;
}

RenderTexture* ShadowingForwardLightingSource::CollectScreenSpaceShadows(
    RenderLoopContext& context, ShadowedLight& entry, int32_t shadowProjection, ShaderPassContext& passContext,
    const TextureBindingInfo& /*spotCookie*/, const TextureBindingInfo& /*attenuation*/) const
{
    if (context.m_Camera == nullptr || entry.shadowMapTexture == nullptr || entry.light == nullptr)
        return nullptr;
    // A stereo camera keeps the map in its cache for the second eye.
    const bool keep = context.m_Camera->GetStereoEnabled();
    RenderTexture* mask = DrawScreenSpaceShadowMask(*context.m_Camera, *entry.light->light, entry.shadowMapTexture,
                                                    entry.light->shadowType, shadowProjection, keep, passContext);
    // Without keep, the mask drawing has already given the map back, even if it failed. Forgetting
    // it here stops ReleaseShadowedLight from releasing it a second time.
    if (!keep)
        entry.shadowMapTexture = nullptr;
    // With no mask the light must not go on binding the old map, which may already be back in the
    // pool.
    if (mask == nullptr)
        entry.shadowMap = TextureBindingInfo();
    return mask;
}

TextureBindingInfo ShadowingForwardLightingSource::GetTextureBinding(RenderTexture* texture) const
{
    return MakeTextureBindingInfo(texture, 1);
}

void ShadowingForwardLightingSource::SetupShadowCascades(const ShadowedLight& entry, int32_t /*shadowProjection*/,
                                                         ShaderPassContext& passContext) const
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The cached record comes first because such a light has no job header to read from.
    if (const auto* cached = static_cast<const CachedShadowMap*>(entry.cachedShadow))
    {
        // Set separately because SetCascadeShaderValues starts at matrix 1.
        SetBuiltinMatrix("kavel_WorldToShadow0", cached->worldToShadow[0]);
        SetCascadeShaderValues(*device, cached->worldToShadow, cached->cascadeCount, cached->splitDistances,
                               cached->splitSpheres, passContext);
        return;
    }
    const ShadowMapJobHeader* header = GetHeader(entry);
    // With neither a record nor a header, the device keeps the cascade values it had.
    if (header == nullptr)
        return;
    SetBuiltinMatrix("kavel_WorldToShadow0", header->worldToShadow[0]);
    SetCascadeShaderValues(*device, header->worldToShadow, header->cascadeCount, header->splitDistances,
                           header->splitSpheres, passContext);
}

// Moves ownership of the map from the entry to the cache, although the entry arrives as const. If
// any part is missing, nothing is stored and the entry keeps the map.
void ShadowingForwardLightingSource::StoreCachedShadow(CameraShadowMapCache* cache, const ShadowedLight& entry) const
{
    const ShadowMapJobHeader* header = GetHeader(entry);
    if (cache == nullptr || header == nullptr || entry.shadowMapTexture == nullptr || entry.light == nullptr)
        return;
    const int32_t id = entry.light->light->instanceID;
    // The first record for a light wins. The entry then still owns its own map, and
    // ReleaseShadowedLight returns it to the pool.
    if (CameraShadowMapCache::Find(cache, id) != nullptr)
        return;
    CachedShadowMap record;
    record.shadowMap = entry.shadowMapTexture;
    // The arrays are copied because the header is released with the entry, while the record has to
    // last for later lookups.
    std::copy_n(header->worldToShadow, 4, record.worldToShadow);
    std::copy_n(header->splitDistances, 5, record.splitDistances);
    std::copy_n(header->splitSpheres, 4, record.splitSpheres);
    record.cascadeCount = header->cascadeCount;
    CameraShadowMapCache::Insert(cache, record, id);
    // The cache gives the map back when the camera's render is over.
    const_cast<ShadowedLight&>(entry).shadowMapTexture = nullptr;
}

void ShadowingForwardLightingSource::ReleaseShadowedLight(ShadowedLight& entry) const
{
    // Null here means the map was cached, already consumed by the mask drawing or never drawn, so
    // a map goes back only while the entry owns it.
    if (entry.shadowMapTexture != nullptr)
        if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
            pool->Release(entry.shadowMapTexture);
    entry.shadowMapTexture = nullptr;
    ReleaseShadowMapJobHeader(GetHeader(entry));
    // Cleared so that GetHeader cannot hand out the released header.
    entry.casters = nullptr;
}

void ShadowingForwardLightingSource::SetShadowProperties(const ShadowedLight& entry, float /*shadowDistanceNear*/,
                                                         float shadowDistanceFar, ShaderPassContext& passContext) const
{
    if (!entry.HasShadowMap())
        return;
    FastPropertyName name;
    name.Init("_ShadowMapTexture");
    passContext.m_Properties.SetTextureByID(name, entry.shadowMap.textureID, entry.shadowMap.dimension);
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || entry.light == nullptr || entry.light->light == nullptr)
        return;
    const LightData& light = *entry.light->light;
    BuiltinShaderValues& builtins = device->GetBuiltinValues();
    // Shared by the lookups below, so it may be used only right after a lookup that returned true.
    int32_t index = -1;
    // Writes the same built-in as SetupShadowCascades, here from the entry's own copy, so it works
    // for cached and freshly drawn maps alike.
    if (GetBuiltinMatrixIndex("kavel_WorldToShadow0", index))
        builtins.matrices[index] = entry.worldToShadow;
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    const float distance = quality != nullptr ? quality->GetCurrent().shadowDistance : 0.0f;
    Vector4f fade;
    ComputeShadowFadeValues(shadowDistanceFar, fade, light.shadowStrength, distance, distance);
    if (GetBuiltinVectorIndex("_LightShadowData", index))
        builtins.vectors[index] = fade;
    if (light.type == kLightPoint && GetBuiltinVectorIndex("_LightPositionRange", index))
    {
        const Vector3f p = light.worldMatrix.GetPosition();
        // Stores the reciprocal of the range: a range of 10 gives 0.1, and a range of 0 gives 0
        // instead of a division by zero.
        builtins.vectors[index] = Vector4f(p.x, p.y, p.z, light.range > 0.0f ? 1.0f / light.range : 0.0f);
    }
    // The four offsets are the corners of a one-texel square around the sample point. A texelSizeX
    // of 1/1024 gives halfX = 1/2048, about 0.000488, so x runs from -0.000488 to 0.000488.
    const float halfX = 0.5f * entry.shadowMap.texelSizeX;
    const float halfY = 0.5f * entry.shadowMap.texelSizeY;
    const char* const offsets[4] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3"};
    const Vector4f values[4] = {Vector4f(-halfX, -halfY, 0, 0), Vector4f(halfX, -halfY, 0, 0),
                                Vector4f(-halfX, halfY, 0, 0), Vector4f(halfX, halfY, 0, 0)};
    for (int i = 0; i < 4; ++i)
        if (GetBuiltinVectorIndex(offsets[i], index))
            builtins.vectors[index] = values[i];
}

void InstallShadows()
{
    SetLightShadowCulling(&g_ShadowLightCulling);
    // Works on a copy of the hooks and writes the full set back, so hooks installed by other
    // modules survive.
    RenderModuleHooks hooks = GetRenderModuleHooks();
    hooks.prepareShadowCulling = &PrepareShadowCulling;
    SetRenderModuleHooks(&hooks);
}

// Stops future culls from preparing shadow data; data already attached to cull results is not
// freed here.
void UninstallShadows()
{
    SetLightShadowCulling(nullptr);
    RenderModuleHooks hooks = GetRenderModuleHooks();
    hooks.prepareShadowCulling = nullptr;
    SetRenderModuleHooks(&hooks);
}
