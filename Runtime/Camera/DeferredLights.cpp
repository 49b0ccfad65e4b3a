/*
 * Draws lights into the light buffer, each as a screen quad or as a mesh around the light's reach.
 * BuildDeferredLightList pairs the culled lights with their shadow data, RenderDeferredLighting
 * prepares material, meshes and normals, and RenderDeferredLightStage draws the list and then the
 * main light. For each light the shadow map comes first, then the light buffer is bound, a closed
 * volume marks its pixels in the stencil buffer, and the light's pass shades where the stencil
 * matches. This relies on the stencil codes of the geometry stage. ReleaseDeferredLightList gives
 * the shadow data back afterwards.
 */
#include "Runtime/Camera/DeferredLights.h"

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightShaderValues.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace
{
// Filled by LoadLightVolumeMeshes and read by GetLightVolumeMesh. Zero means that the mesh has not
// been found.
InstanceID g_LightVolumeMeshes[kLightVolumeMeshCount] = {};
// Shares its index with the ID array above, so the names must stay in the order of the
// kLightVolume constants.
const char* const kLightVolumeMeshNames[kLightVolumeMeshCount] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};

constexpr int32_t kCameraEventBeforeLighting = 6;
constexpr int32_t kCameraEventAfterLighting = 7;
constexpr int32_t kLightBufferTarget = 3;
constexpr float kLargePointLightRectHeight = 0.25f;

// Device compare functions and stencil operations.
enum : uint8_t
{
    kCompareLess = 2,
    kCompareEqual = 3,
    kCompareLessEqual = 4,
    kCompareGreater = 5,
    kCompareNotEqual = 6,
    kCompareAlways = 8,
    kOpKeep = 0,
    kOpZero = 1,
    kOpInvert = 5,
};
// Blend factors of "_SrcBlend" and "_DstBlend".
constexpr float kBlendZero = 0.0f;
constexpr float kBlendOne = 1.0f;
constexpr float kBlendDestColor = 2.0f;

// Area lights keep their reach in another field. Falloff, shadow values and volume size all take
// it from here, so they agree.
float LightRange(const LightData& light)
{
    return light.type == kLightArea ? light.areaSize : light.range;
}

// The light buffer's colour surface with the camera target's depth.
void BindLightBuffer(GfxDevice& device, RenderTexture* lightBuffer, RenderTexture* cameraTarget)
{
    if (lightBuffer == nullptr)
        return;
    RenderSurfaceHandle color = lightBuffer->GetColorSurface();
    RenderSurfaceHandle depth =
        cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    // Rendering a shadow map may have switched the targets. If both surfaces are still in place
    // the bind is skipped, which spares a target change between lights without shadow maps.
    if (device.GetActiveRenderColorSurface(0) == color && device.GetActiveRenderDepthSurface() == depth)
        return;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    RenderTexture* textures[1] = {lightBuffer};
    RenderTexture::SetActive(setup, textures, 1, 0);
}

// Created once per stage and shared by its lights. Just the stencil state of the draw itself
// depends on the single light and is made there.
struct LightStageStates
{
    DeviceStencilState* disabledStencil;
    DeviceRasterState* cullBack;
    DeviceRasterState* cullFront;
    DeviceDepthState* testLessEqual;
    DeviceDepthState* testGreater;
    DeviceBlendState* opaque;
};

LightStageStates CreateLightStageStates(GfxDevice& device)
{
    LightStageStates states;
    StencilStateDesc disabled;
    states.disabledStencil = device.CreateStencilState(disabled);
    RasterStateDesc back;
    back.cullMode = kCullBack;
    states.cullBack = device.CreateRasterState(back);
    RasterStateDesc front;
    front.cullMode = kCullFront;
    states.cullFront = device.CreateRasterState(front);
    DepthStateDesc lessEqual;
    // Neither depth state writes depth: the light shapes are tested against the scene's depth and
    // must leave it as it is for the lights that follow.
    lessEqual.depthWrite = 0;
    lessEqual.depthFunc = kCompareLessEqual;
    states.testLessEqual = device.CreateDepthState(lessEqual);
    DepthStateDesc greater;
    greater.depthWrite = 0;
    greater.depthFunc = kCompareGreater;
    states.testGreater = device.CreateDepthState(greater);
    BlendStateDesc opaque;
    states.opaque = device.CreateBlendState(opaque);
    return states;
}

// Gives the texture back when this light was left in charge of it. Pointer and flag are cleared in
// either case, so a second call does nothing.
void ReleaseScreenSpaceShadows(ShadowedLight& shadow)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (shadow.releaseScreenSpaceMap && shadow.screenSpaceShadowMap != nullptr && pool != nullptr)
        pool->Release(shadow.screenSpaceShadowMap);
    shadow.screenSpaceShadowMap = nullptr;
    shadow.releaseScreenSpaceMap = false;
}

// Quality settings that are not loaded count as level 0, which turns shadows off.
int32_t QualityShadows()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    return quality != nullptr ? quality->GetCurrent().shadows : 0;
}

// Steps 6-7 of a light: its shadow map rendered or taken from the cache.
// True when the light draws with a shadow map.
bool SetupDeferredLightShadows(DeferredRenderLoop& loop, DeferredLightEntry& entry, Material& material,
                               const LightStageStates& states, bool forwardReceiversPresent,
                               ShaderPassContext& passContext)
{
    const ForwardLightingSource& lighting = GetForwardLightingSource();
    const LightData& light = *entry.light->light;
    ShadowedLight& shadow = entry.shadow;
    const int32_t qualityShadows = QualityShadows();
    const bool cached = shadow.cachedShadow != nullptr;
    // A cached map is usable without casters, as they are needed just for rendering. Without
    // either, the keywords must be cleared, or those of the light before would stay on.
    if (qualityShadows == 0 || (shadow.casters == nullptr && !cached))
    {
        ClearShadowKeywords(passContext);
        return false;
    }
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    const int32_t projection = quality != nullptr ? quality->GetCurrent().shadowProjection : 0;
    // A hard-shadows-only level lowers soft shadows to hard ones.
    const int32_t shadowType = qualityShadows == 1 ? 1 : light.shadowType;
    SelectShadowKeywords(passContext, light.type, shadowType, projection, false, true);

    GfxDevice& device = *GetGfxDevice();
    RenderLoopContext& context = *loop.context;
    {
        // The scope ends before the light's own values are set, so the matrices changed for shadow
        // rendering are restored by then.
        SavedDeviceMatrices saved(device);
        device.SetViewMatrix(context.m_WorldToCameraMatrix);
        device.SetStencilState(states.disabledStencil, 0);
        if (!cached)
            lighting.RenderShadowMap(context, shadow, passContext);
    }
    device.SetInvertWinding(false);
    // Rendering may leave no map. The light is then drawn unshadowed, and the shadow keywords
    // selected above have to go again.
    if (!shadow.HasShadowMap())
    {
        ClearShadowKeywords(passContext);
        return false;
    }
    // With a cached map RenderShadowMap did not run for this light, so its position and inverse
    // range are set here. A range of 10 gives 0.1 in the last component.
    if (cached && light.type == kLightPoint)
    {
        const Vector3f position = entry.light->worldPosition;
        SetDeferredBuiltinVector(device, "_LightPositionRange",
                                 Vector4f(position.x, position.y, position.z, 1.0f / LightRange(light)));
    }
    // Lights carry no strength of their own: full strength.
    SetDeferredBuiltinVector(device, "_LightShadowData", Vector4f(0, 0, 0, 0));
    if (light.type == kLightSpot)
        SetDeferredBuiltinMatrix(device, "kavel_WorldToShadow0", shadow.worldToShadow);
    else if (light.type == kLightDirectional)
    {
        lighting.SetupShadowCascades(shadow, projection, passContext);
        if (!cached)
        {
            // The collected screen-space texture takes the place of the cascade map in
            // shadow.shadowMap, so the lookups further down use it. A cached directional light
            // skips this and goes on with the map it was stored with.
            RenderTexture* screenSpace =
                lighting.CollectScreenSpaceShadows(context, shadow, projection, passContext,
                                                   lighting.GetSpotCookieBinding(), lighting.GetAttenuationBinding());
            if (screenSpace != nullptr)
            {
                shadow.shadowMap = lighting.GetTextureBinding(screenSpace);
                shadow.screenSpaceShadowMap = screenSpace;
            }
        }
    }
    // The forward loop takes the map from the cache; directional maps only
    // where it can use them through cascades.
    const bool store =
        !cached && forwardReceiversPresent && !(light.type == kLightDirectional && !UsesCascadedShadowMaps());
    if (store)
        lighting.StoreCachedShadow(context.m_ShadowCache, shadow);
    // A screen-space texture the cache did not take goes back to the pool
    // once the light is drawn.
    shadow.releaseScreenSpaceMap = shadow.screenSpaceShadowMap != nullptr && !store;

    Texture* texture = Texture::FindTextureByID(shadow.shadowMap.textureID);
    if (texture != nullptr)
    {
        // Half a texel in each direction gives four sample points around the centre: a width of
        // 1024 yields 0.5 / 1024, about 0.00049. The lower limit of 1 prevents a division by zero.
        const float halfX = 0.5f / static_cast<float>(std::max(texture->GetGpuWidth(), 1));
        const float halfY = 0.5f / static_cast<float>(std::max(texture->GetGpuHeight(), 1));
        SetDeferredBuiltinVector(device, "_ShadowOffsets0", Vector4f(-halfX, -halfY, 0, 0));
        SetDeferredBuiltinVector(device, "_ShadowOffsets1", Vector4f(halfX, -halfY, 0, 0));
        SetDeferredBuiltinVector(device, "_ShadowOffsets2", Vector4f(-halfX, halfY, 0, 0));
        SetDeferredBuiltinVector(device, "_ShadowOffsets3", Vector4f(halfX, halfY, 0, 0));
    }
    material.SetTexture(DeferredPropertyName("_ShadowMapTexture"), texture);
    return true;
}

// The shadow map has to be ready before the light buffer is bound, since rendering it may change
// targets, matrices and stencil state. The stencil marks are made last, right before the draw that
// uses them up.
void RenderDeferredLight(DeferredRenderLoop& loop, DeferredLightEntry& entry, const DeferredLightStage& stage,
                         RenderTexture* cameraTarget, const LightStageStates& states, const Vector4f& shadowFade,
                         bool forwardReceiversPresent, ShaderPassContext& passContext)
{
    Material& material = *stage.material;
    RenderTexture* lightBuffer = stage.lightBuffer;
    const ActiveLight& active = *entry.light;
    if (active.light == nullptr)
        return;
    const LightData& light = *active.light;
    Camera* camera = loop.context->m_Camera;
    GfxDevice& device = *GetGfxDevice();

    // 1.-3. Type keyword, light matrix, cookie.
    const int32_t lightmapMode = GetLightmapModeForRendering(light);
    Texture* cookie = const_cast<Texture*>(light.cookie);
    SetLightKeywords(light, passContext.m_Keywords);
    // A light without a cookie of its own falls back to the shared spot cookie. The keywords are
    // chosen from the light itself, so the fallback does not affect them.
    if (cookie == nullptr)
        cookie = GetDeferredLightingSource().GetSpotCookie();
    Matrix4x4f worldToLight;
    if (ComputeWorldToLightMatrix(light, worldToLight, WorldToLightForm::kDeferred))
        SetDeferredBuiltinMatrix(device, "kavel_WorldToLight", worldToLight);
    material.SetTexture(DeferredPropertyName("_LightTexture0"), cookie);

    // 4.-5. Quad or volume, and the light's values.
    const bool asQuad = IsLightDrawnAsQuad(active);
    passContext.m_Properties.SetFloat(DeferredPropertyName("_LightAsQuad"), 0, asQuad ? 1.0f : 0.0f);
    const float range = LightRange(light);
    const Vector3f position = active.worldPosition;
    // The last component is the inverse squared range, which lets a shader scale squared distances
    // without a root: a range of 10 gives 0.01.
    passContext.m_Properties.SetVector(DeferredPropertyName("_LightPos"),
                                       Vector4f(position.x, position.y, position.z, 1.0f / (range * range)), 0);
    const Vector3f direction = light.worldMatrix.GetAxisZ();
    passContext.m_Properties.SetVector(DeferredPropertyName("_LightDir"),
                                       Vector4f(direction.x, direction.y, direction.z, 0), 0);
    passContext.m_Properties.SetVector(DeferredPropertyName("_LightColor"), GetLightShaderColor(light), 0);
    material.SetTexture(DeferredPropertyName("_LightTextureB0"), GetAttenuationTexture());

    // 6.-7.
    const bool shadowed =
        SetupDeferredLightShadows(loop, entry, material, states, forwardReceiversPresent, passContext);
    // 12. Whatever way the light's draw ends.
    struct ScreenSpaceShadowsRelease
    {
        ~ScreenSpaceShadowsRelease() { ReleaseScreenSpaceShadows(shadow); }
        ShadowedLight& shadow;
    } releaseScreenSpace{entry.shadow};

    // 8.-9.
    BindLightBuffer(device, lightBuffer, cameraTarget);
    const uint32_t lightMask = ComputeLightStencilMask(active.cullingMask, loop.layerStencilBits);
    SavedDeviceMatrices saved(device);
    // Quads are given in viewport units from 0 to 1 and need this projection. The saved matrices
    // come back when the function ends.
    if (asQuad && camera != nullptr)
        saved.LoadFullScreenOrtho(camera->GetProjectionFar());

    // 10. Closed volumes first mark the pixels they enclose.
    const bool marked = IsLightVolumeMarked(active, lightmapMode);
    if (marked && camera != nullptr)
    {
        const ShaderChannelBindings* channels = SetupStencilMarkingPass(
            device, passContext, lightMask, kDeferredStencilNonBackground | kDeferredStencilNoBakedLighting);
        // Without its mesh the volume has marked nothing, and the draw below would need the same
        // mesh, so the light is skipped.
        if (!DrawLightVolume(device, *camera, active, false, channels))
            return;
        // The marking pass switched colour writes off, so they must be on again before the light
        // is drawn.
        device.SetBlendState(states.opaque);
    }

    // 11. The light's draw.
    SetDeferredBuiltinVector(device, "kavel_LightmapFade", Vector4f(shadowFade.x, shadowFade.y, 0, 0));
    // The light records no strength of their own: a shadowed light is fully dark.
    SetDeferredBuiltinVector(device, "_LightShadowData",
                             Vector4f(shadowed ? 0.0f : 1.0f, shadowFade.y, shadowFade.z, shadowFade.w));
    if (stage.setBlendFactors)
    {
        // HDR adds the light, LDR multiplies it into the buffer: with 0.5 stored and 0.5 drawn,
        // HDR gives 1.0 and LDR 0.25. The factors must be set before SetPass, which puts the
        // material's state on the device.
        material.SetFloat(DeferredPropertyName("_SrcBlend"), stage.hdr ? kBlendOne : kBlendDestColor);
        material.SetFloat(DeferredPropertyName("_DstBlend"), stage.hdr ? kBlendOne : kBlendZero);
    }
    const ShaderChannelBindings* channels = material.SetPass(stage.pass, passContext, 0);
    int32_t reference = 0;
    const StencilStateDesc stencil = MakeLightStencilState(lightmapMode, lightMask, marked, reference);
    device.SetStencilState(device.CreateStencilState(stencil), reference);
    // When the near plane cuts the volume, its front faces are partly clipped and would leave a
    // hole. The back faces are drawn instead, with a greater test that keeps the pixels whose
    // surface lies in front of the far side.
    const bool inside = !asQuad && IsLightVolumeEnclosingCamera(active);
    device.SetRasterState(inside ? states.cullFront : states.cullBack);
    device.SetDepthState(inside ? states.testGreater : states.testLessEqual);
    if (camera != nullptr)
        DrawLightVolume(device, *camera, active, asQuad, channels);
}
} // namespace

// The result steers the stencil work: mode 0 allows volume marking, and mode 1 adds
// kDeferredStencilNoBakedLighting to the bits a pixel must have. A negative bake index gives 0,
// but area lights give 2 whatever their index.
int32_t GetLightmapModeForRendering(const LightData& light)
{
    if (light.type == kLightArea)
        return 2;
    if (light.bakeIndex < 0)
        return 0;
    return light.lightmappingMode == 1 ? 1 : 2;
}

// The entries point into cullResults.activeLights, so the cull results must outlive the list and
// keep their lights in place. The main light goes into its own field, which lets the stage draw it
// last.
void BuildDeferredLightList(DeferredLightList& list, CullResults& cullResults, CameraShadowMapCache* shadowCache,
                            const Vector3f& receiverMin, const Vector3f& receiverMax)
{
    const ForwardLightingSource& lighting = GetForwardLightingSource();
    const bool shadowsOn = QualityShadows() != 0;
    const auto init = [&](DeferredLightEntry& entry, const ActiveLight& light)
    {
        entry.light = &light;
        entry.shadow = MakeShadowedLight(&light);
        entry.shadow.receiverMin = receiverMin;
        entry.shadow.receiverMax = receiverMax;
        // A shadow found in the cache needs no casters, so the culling is skipped.
        if (lighting.FindCachedShadow(shadowCache, entry.shadow))
            return;
        // Casters are culled for lights that have a shadow map slot while shadows are on. If the
        // culling fails, null casters make SetupDeferredLightShadows draw the light without a
        // shadow.
        if (light.shadowMapSlot != -1 && shadowsOn && !lighting.CullShadowCasters(cullResults, entry.shadow))
            entry.shadow.casters = nullptr;
    };
    const ActiveLights& lights = cullResults.activeLights;
    list.entries.clear();
    list.mainLight = DeferredLightEntry();
    const bool hasMain = lights.hasMainLight && lights.lights.size() != 0;
    // The main light stands at index 0 and is left out of the entries: of five lights including a
    // main one, four are reserved and the loop starts at 1.
    list.entries.reserve(lights.lights.size() - (hasMain ? 1 : 0));
    for (size_t i = hasMain ? 1 : 0; i < lights.lights.size(); ++i)
    {
        const ActiveLight& light = lights.lights[i];
        // Lights off the screen are dropped here. The main light does not pass through this test.
        if (!light.isOnScreen)
            continue;
        DeferredLightEntry entry;
        init(entry, light);
        list.entries.push_back(entry);
    }
    if (hasMain)
        init(list.mainLight, lights.lights[0]);
}

// Each entry is reset after its release, so a second call finds no light and releases nothing
// twice.
void ReleaseDeferredLightList(DeferredLightList& list)
{
    const ForwardLightingSource& lighting = GetForwardLightingSource();
    const auto release = [&](DeferredLightEntry& entry)
    {
        if (entry.light != nullptr)
            lighting.ReleaseShadowedLight(entry.shadow);
        entry = DeferredLightEntry();
    };
    for (DeferredLightEntry& entry : list.entries)
        release(entry);
    release(list.mainLight);
    list.entries.clear();
}

// A directional light has no bounded shape. A volume cut by both the near and the far plane lacks
// parts of its front and its back faces, so neither side could be drawn whole, and a quad takes
// its place.
bool IsLightDrawnAsQuad(const ActiveLight& light)
{
    const int32_t type = light.light != nullptr ? light.light->type : light.lightType;
    return type == kLightDirectional || (light.intersectsNear && light.intersectsFar);
}

// Counting faces works if the whole volume lies between the near and the far plane, as a clipped
// face would upset the count. Lights in other lightmap modes are drawn without marks.
bool IsLightVolumeMarked(const ActiveLight& light, int32_t lightmapMode)
{
    const int32_t type = light.light != nullptr ? light.light->type : light.lightType;
    return !light.intersectsNear && !light.intersectsFar && lightmapMode == 0 &&
           (type == kLightSpot || type == kLightPoint);
}

// Covers volumes that the near plane cuts but the far plane does not, so the back faces are
// complete and can be drawn alone.
bool IsLightVolumeEnclosingCamera(const ActiveLight& light)
{
    const int32_t type = light.light != nullptr ? light.light->type : light.lightType;
    return light.intersectsNear && !light.intersectsFar && (type == kLightSpot || type == kLightPoint);
}

// A pixel is lit if its stencil value, seen through the read mask, equals the reference. The
// lightMask bits are part of the read mask but not of the reference, so a pixel with one of them
// set is refused.
StencilStateDesc MakeLightStencilState(int32_t lightmapMode, uint32_t lightMask, bool marked, int32_t& reference)
{
    const uint32_t base = lightmapMode == 1 ? kDeferredStencilNonBackground | kDeferredStencilNoBakedLighting
                                            : kDeferredStencilNonBackground;
    StencilStateDesc desc;
    if (marked)
    {
        // The mark joins both mask and reference, so just the pixels enclosed by the volume pass.
        desc.readMask = static_cast<uint8_t>(base | lightMask | kDeferredStencilVolumeMark);
        // Every outcome writes zero, but through this mask it reaches the mark bit alone. Drawing
        // the light thus wipes its marks for the next one and leaves the surface codes intact.
        desc.writeMask = kDeferredStencilVolumeMark;
        desc.SetFrontFace(kCompareEqual, kOpZero, kOpZero, kOpZero);
        desc.SetBackFace(kCompareEqual, kOpZero, kOpZero, kOpZero);
        reference = static_cast<int32_t>(base | kDeferredStencilVolumeMark);
    }
    else
    {
        desc.readMask = static_cast<uint8_t>(base | lightMask);
        desc.writeMask = 0xFF;
        desc.SetFrontFace(kCompareEqual, kOpKeep, kOpKeep, kOpKeep);
        desc.SetBackFace(kCompareEqual, kOpKeep, kOpKeep, kOpKeep);
        reference = static_cast<int32_t>(base);
    }
    return desc;
}

// Fills in the stage for the standard deferred material and leaves the drawing to
// RenderDeferredLightStage. Without a material or a pass context no light is drawn.
void RenderDeferredLighting(DeferredRenderLoop& loop, DeferredLightList& list, RenderTexture* cameraTarget,
                            RenderTexture* const gbuffer[4], const Vector4f& shadowFade, bool forwardReceiversPresent)
{
    ShaderPassContext* sharedPassContext = GetSharedPassContext();
    DeferredLightStage stage;
    stage.material = GetDeferredShadingMaterial();
    if (sharedPassContext == nullptr || stage.material == nullptr)
        return;
    // RenderGBuffer puts the camera target itself into the last slot when it works in HDR, so
    // comparing the two recovers that choice here.
    stage.hdr = gbuffer[kLightBufferTarget] == cameraTarget && cameraTarget != nullptr;
    stage.lightBuffer = gbuffer[kLightBufferTarget];

    // 2.-3.
    LoadLightVolumeMeshes();
    if (gbuffer[2] != nullptr)
    {
        sharedPassContext->m_Properties.SetTexture(DeferredPropertyName("_CameraNormalsTexture"), gbuffer[2]);
        sharedPassContext->m_Properties.SetTexture(DeferredPropertyName("_LastCameraNormalsTexture"), gbuffer[2]);
    }
    RenderDeferredLightStage(loop, list, cameraTarget, stage, shadowFade, forwardReceiversPresent);
}

// Runs for any filled-in stage: the material is required, while makeLightBuffer and finish are
// optional hooks called with stage.user.
void RenderDeferredLightStage(DeferredRenderLoop& loop, DeferredLightList& list, RenderTexture* cameraTarget,
                              DeferredLightStage& stage, const Vector4f& shadowFade, bool forwardReceiversPresent)
{
    GfxDevice* devicePointer = GetGfxDevice();
    ShaderPassContext* sharedPassContext = GetSharedPassContext();
    if (devicePointer == nullptr || sharedPassContext == nullptr || stage.material == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    ShaderPassContext& passContext = *sharedPassContext;
    Camera* camera = loop.context->m_Camera;

    // 4.-6.
    const bool wireframe = device.GetWireframe();
    // Light shapes must be filled to reach all their pixels, so wireframe is switched off here and
    // the earlier setting is restored at the end.
    device.SetWireframe(false);
    device.SetInvertWinding(false);
    const LightStageStates states = CreateLightStageStates(device);
    {
        // This scope restores the matrices on leaving, after the closing camera event has run.
        SavedDeviceMatrices saved(device);
        Matrix4x4f identity;
        device.SetWorldMatrix(identity.SetIdentity());
        RunDeferredCameraEvent(camera, kCameraEventBeforeLighting, loop.nodeQueue);

        // 7. The main light last.
        const auto draw = [&](DeferredLightEntry& entry)
        {
            // The buffer is made when the first light is about to be drawn, so a stage with an
            // empty list does not ask for one. Later lights find it set and reuse it.
            if (stage.lightBuffer == nullptr && stage.makeLightBuffer != nullptr)
                stage.lightBuffer = stage.makeLightBuffer(stage.user);
            RenderDeferredLight(loop, entry, stage, cameraTarget, states, shadowFade, forwardReceiversPresent,
                                passContext);
        };
        for (DeferredLightEntry& entry : list.entries)
            draw(entry);
        if (list.mainLight.light != nullptr)
            draw(list.mainLight);

        // 8.-9.
        ClearShadowKeywords(passContext);
        // Without this the last light's stencil test would also cut the output of the finish hook
        // and of the camera event.
        device.SetStencilState(states.disabledStencil, 0);
        if (stage.finish != nullptr)
            stage.finish(stage.user);
        RunDeferredCameraEvent(camera, kCameraEventAfterLighting, loop.nodeQueue);
    }
    device.SetWireframe(wireframe);
}

// Keeps IDs that still resolve to a mesh and looks up the others. While the built-in resources are
// not ready the ID becomes zero, and the next call tries again.
void LoadLightVolumeMeshes()
{
    for (int32_t i = 0; i < kLightVolumeMeshCount; ++i)
    {
        InstanceID& id = g_LightVolumeMeshes[i];
        Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
        if (object != nullptr && object->IsDerivedFrom(Mesh::kClassID))
            continue;
        id = AreBuiltinResourcesInitialized()
                 ? GetBuiltinResourceManager().GetResourceInstanceID(Mesh::kClassID, kLightVolumeMeshNames[i])
                 : 0;
    }
}

// Does no loading: the result is null for an index out of range, a mesh that was not found or an
// object that is gone. LoadLightVolumeMeshes has to run first.
Mesh* GetLightVolumeMesh(int32_t which)
{
    if (which < 0 || which >= kLightVolumeMeshCount || g_LightVolumeMeshes[which] == 0)
        return nullptr;
    Object* object = Object::IDToPointer(g_LightVolumeMeshes[which]);
    return object != nullptr && object->IsDerivedFrom(Mesh::kClassID) ? static_cast<Mesh*>(object) : nullptr;
}

// The rectangle's height is a fraction of the viewport. At 0.3 the rounder icosphere is taken, at
// 0.25 still the icosahedron, whose coarse outline matters less on a small light.
int32_t ChoosePointLightMesh(const ActiveLight& light)
{
    return light.screenRects[0].height > kLargePointLightRectHeight ? kLightVolumeIcosphere : kLightVolumeIcosahedron;
}

// Serves both the marking pass and the light's own draw, so the two cover the same shape. False
// means that the volume's mesh is missing; the quad path returns true.
bool DrawLightVolume(GfxDevice& device, const Camera& camera, const ActiveLight& light, bool asQuad,
                     const ShaderChannelBindings* channels)
{
    const LightData* data = light.light;
    const int32_t type = data != nullptr ? data->type : light.lightType;
    const float range = data != nullptr ? LightRange(*data) : light.range;
    if (!asQuad && (type == kLightPoint || type == kLightSpot))
    {
        Mesh* mesh = GetLightVolumeMesh(type == kLightPoint ? ChoosePointLightMesh(light) : kLightVolumePyramid);
        if (mesh == nullptr)
            return false;
        Matrix4x4f matrix;
        if (type == kLightPoint)
        {
            matrix.SetTranslate(light.worldPosition);
            matrix.Scale(Vector3f(range, range, range));
        }
        else
        {
            matrix = data != nullptr ? data->worldMatrix : Matrix4x4f().SetIdentity();
            // The pyramid is widened by range / cone sideways and by range along its axis: range
            // 10 with a factor of 2 gives 5, 5 and 10. A factor of zero is replaced by 1 to avoid
            // dividing by it.
            const float cone = data != nullptr && data->spotConeFactor != 0.0f ? data->spotConeFactor : 1.0f;
            matrix.Scale(Vector3f(range / cone, range / cone, range));
        }
        // Volumes bind position and normal to fixed inputs, whatever the pass.
        DrawMeshNowWithMatrix(LightVolumeChannelBindings(), *mesh, matrix, -1, 0);
        return true;
    }
    // A directional light covers the whole viewport, other quads the light's first screen
    // rectangle. The rays are taken slightly beyond the near plane.
    const Rectf rect = type == kLightDirectional ? Rectf(0, 0, 1, 1) : light.screenRects[0];
    DrawLightQuad(device, camera, channels, rect, camera.GetProjectionNear() * 1.001f);
    return true;
}

// Each corner carries its camera-space ray in the normal, so interpolation gives the shader a ray
// for every pixel. The vertices are in viewport units, so the caller must have loaded the
// full-screen projection before.
void DrawLightQuad(GfxDevice& device, const Camera& camera, const ShaderChannelBindings* channels, const Rectf& rect,
                   float depth)
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // The corners run around the rectangle in one direction. Quads are drawn with back faces
    // culled, so the reverse order would turn them away from the camera.
    const Vector3f corners[4] = {{x, y, depth}, {x, y + h, depth}, {x + w, y + h, depth}, {x + w, y, depth}};
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (const Vector3f& corner : corners)
    {
        const Vector3f ray = camera.ViewportToCameraPoint(corner);
        device.ImmediateNormal(ray.x, ray.y, ray.z);
        device.ImmediateVertex(corner.x, corner.y, 0.0f);
    }
    device.ImmediateEnd();
}

// The inputs are fixed per device, 12 and 13 with the alternative slots and 0 and 2 without, so
// the volumes do not depend on the channels of the pass in use.
ShaderChannelBindings LightVolumeChannelBindings()
{
    const bool alternative = GetGraphicsCaps().altVertexSlots;
    ShaderChannelBindings channels;
    channels.Bind(kVertexChannelPosition, alternative ? 12 : 0);
    channels.Bind(kVertexChannelNormal, alternative ? 13 : 2);
    return channels;
}

SavedDeviceMatrices::SavedDeviceMatrices(GfxDevice& device)
    : m_Adapter(KavelNew<ShaderWarmUpDeviceAdapter>(kMemTempAlloc, device)),
      m_Saved(KavelNew<DeviceMatricesState>(kMemTempAlloc, *m_Adapter))
{
}

SavedDeviceMatrices::~SavedDeviceMatrices()
{
    // The saved state was built on the adapter, so it has to go first, while the adapter still
    // exists.
    KavelDelete(m_Saved, kMemTempAlloc);
    KavelDelete(m_Adapter, kMemTempAlloc);
}

void SavedDeviceMatrices::LoadFullScreenOrtho(float farPlane)
{
    LoadFullScreenOrthoMatrix(false, *m_Adapter, -1.0f, farPlane);
}

// Sets up everything for marking except the draw itself, which the caller issues with
// DrawLightVolume. It changes the blend, raster, depth and stencil states, so the caller has to
// set its own again afterwards.
const ShaderChannelBindings* SetupStencilMarkingPass(GfxDevice& device, ShaderPassContext& passContext,
                                                     uint32_t lightMask, uint32_t referenceBits)
{
    Material* material = Material::GetStencilWriteMaterial();
    const ShaderChannelBindings* channels = material != nullptr ? material->SetPass(0, passContext, 0) : nullptr;
    BlendStateDesc blend;
    // No colour channel is written: this pass changes the stencil buffer alone.
    blend.renderTargetWriteMask = 0;
    device.SetBlendState(device.CreateBlendState(blend));
    RasterStateDesc raster;
    // Both sides of the volume have to be drawn, since the mark results from front and back faces
    // together.
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = kCompareLessEqual;
    device.SetDepthState(device.CreateDepthState(depth));
    StencilStateDesc stencil;
    stencil.readMask = 0xFF;
    stencil.writeMask = kDeferredStencilVolumeMark;
    // Without mask bits every pixel may be marked. Otherwise a pixel is passed over if its whole
    // stencil value equals the mask and reference bits combined.
    const uint8_t compare = lightMask != 0 ? kCompareNotEqual : kCompareAlways;
    // The mark flips at each face that fails the depth test. A surface inside the volume hides
    // just the back face, so it flips once and stays marked. One in front hides both faces and
    // flips twice, back to unmarked, and one behind hides neither.
    stencil.SetFrontFace(compare, kOpKeep, kOpKeep, kOpInvert);
    stencil.SetBackFace(compare, kOpKeep, kOpKeep, kOpInvert);
    device.SetStencilState(device.CreateStencilState(stencil), static_cast<int32_t>(lightMask | referenceBits));
    return channels;
}
