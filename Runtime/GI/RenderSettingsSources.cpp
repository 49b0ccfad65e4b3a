/*
 * Answers the renderer's questions about ambient light, fog, cookies, lightmaps, reflections,
 * light probes and the skybox from the managers of the scene that is current at the time of the
 * call. The source classes add no fields and look the manager up again on each query, so a scene
 * change needs no reinstall. Where a manager is not loaded, a query falls back to the base class's
 * answer or to null, false or zero. InstallRenderSettingsSources hands the addresses of the file's
 * constant objects to the rendering code and adds two camera hooks; UninstallRenderSettingsSources
 * takes both away again.
 */
#include "Runtime/GI/RenderSettingsSources.h"

#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightShaderValues.h"
#include "Runtime/Camera/ObjectLightBlock.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/Skybox.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>

namespace
{
// Draws shadows through the shadow system's answers.
class RenderSettingsForwardSource : public ShadowingForwardLightingSource
{
public:
    void BuildForwardLightBlock(ForwardLightData& data, const SharedRendererScene& scene, uint32_t nodeIndex,
                                const ForwardLightSettings& settings, uint32_t& offset) const override
    {
        BuildSceneObjectLightBlock(data, scene, nodeIndex, settings, offset);
    }
    // The leading :: is required: inside the class the member of the same name hides the global
    // function, and an unqualified call would look at the member alone. The argument order differs
    // too, with the eye going last.
    void SetLightScissor(const ActiveLight& light, int32_t eye, const Rectf& renderRectangle,
                         GfxDevice& device) const override
    {
        ::SetLightScissor(light, renderRectangle, false, device, eye);
    }
    void SetupForwardBaseLights(const ForwardLightBlock& block, ShaderPassContext& passContext,
                                BuiltinShaderValues& builtins, const TextureBindingInfo& spotCookie,
                                const TextureBindingInfo& attenuation) const override
    {
        SetupBaseLights(block, passContext, builtins, spotCookie, attenuation);
    }
    void SetupForwardAddLight(float fade, const ActiveLight& light, ShaderPassContext& passContext,
                              BuiltinShaderValues& builtins, const TextureBindingInfo& spotCookie,
                              const TextureBindingInfo& attenuation) const override
    {
        // An active light can carry no light record. Nothing is bound for it then, and the pass
        // keeps the light values it already had.
        if (light.light != nullptr)
            SetupPixelLight(*light.light, passContext, builtins, light.cookie, spotCookie, attenuation, fade);
    }
    void SetupVertexLights(int32_t count, const ActiveLight* const* lights, ShaderPassContext& passContext,
                           BuiltinShaderValues& builtins) const override
    {
        SetupVertexLitLights(count, lights, passContext, builtins);
    }
    TextureBindingInfo GetSpotCookieBinding() const override
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        // The binding is made even without settings or without a cookie; a null texture is passed
        // on and MakeTextureBindingInfo decides what it becomes.
        return MakeTextureBindingInfo(settings != nullptr ? settings->GetSpotCookie() : nullptr, 1);
    }
    TextureBindingInfo GetAttenuationBinding() const override
    {
        return MakeTextureBindingInfo(GetAttenuationTexture(), 1);
    }
    void SetupAmbientShaderValues() const override
    {
        // With no settings loaded the ambient built-ins are left as they stand; no default is
        // written here.
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            settings->SetupAmbientShaderValues();
    }
    // A counted reference on the lightmap snapshot, given back on release.
    const LightmapSettingsData* AcquireLightmapData() const override
    {
        if (LightmapSettings* settings = GetLightmapSettingsIfLoaded())
            return settings->AcquireSharedData();
        // The base's data is handed out without taking a counted reference here, so
        // ReleaseLightmapData has to recognise this pointer and leave it alone.
        return ForwardLightingSource::AcquireLightmapData();
    }
    void ReleaseLightmapData(const LightmapSettingsData* data) const override
    {
        // Tells the two results of AcquireLightmapData apart by address. This relies on the base
        // returning the same pointer on each call; a fresh one would fall through to the cast
        // below and be released as if it were a counted snapshot.
        if (data == nullptr || data == ForwardLightingSource::AcquireLightmapData())
            return;
        // What gets this far came from AcquireSharedData, which is what makes the downcast valid.
        // The release goes through the snapshot itself and not through the current lightmap
        // settings, so a snapshot taken before a scene change is still given back correctly after
        // it.
        static_cast<const SharedLightmapSettingsData*>(data)->ReleaseWithLabel(kMemDefault);
    }
    void GetLightmapDecodeValues(Vector4f& staticDecode, Vector4f& dynamicDecode) const override
    {
        const LightmapSettings* settings = GetLightmapSettingsIfLoaded();
        // Both vectors come from the same place, either the base or the loaded settings, so a
        // caller never gets a mixed pair.
        if (settings == nullptr)
            return ForwardLightingSource::GetLightmapDecodeValues(staticDecode, dynamicDecode);
        staticDecode = settings->GetLightmapDecodeValues();
        dynamicDecode = settings->GetDynamicLightmapDecodeValues();
    }
};

// Feeds the deferred loop from the same settings as the forward source. Ambient colour and cookie
// come from the render settings, and the reflection queries go straight to the reflection probe
// functions.
class RenderSettingsDeferredSource : public DeferredLightingSource
{
public:
    Vector4f GetAmbientColor() const override
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        if (settings == nullptr)
            return DeferredLightingSource::GetAmbientColor();
        // The stored sky colour goes out channel by channel, with no colour-space conversion or
        // scaling at this point.
        const ColorRGBA& c = settings->GetAmbientSkyColor();
        return Vector4f(c.r, c.g, c.b, c.a);
    }
    Texture* GetSpotCookie() const override
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        // The plain texture is returned here, where the forward source wraps the same cookie in a
        // binding. Callers have to accept null, both for missing settings and for a cookie that is
        // not set.
        return settings != nullptr ? settings->GetSpotCookie() : nullptr;
    }
    TextureID GetDefaultReflection(Vector4f& hdrDecode) const override
    {
        return GetReflectionProbesDefaultReflection(hdrDecode);
    }
    void GetReflectionProbes(dynamic_array<DeferredReflectionProbe>& out) const override
    {
        GetReflectionProbesForDeferred(out);
    }
};

// Supplies the per-object defaults and light-probe data. It draws on three managers that may be
// loaded independently, so each query checks the one it needs.
class RenderSettingsSceneSource : public LightingSceneSource
{
public:
    void GetEmptyReflectionProbeBlock(ReflectionProbeBlock& out) const override
    {
        if (const ReflectionProbes* probes = GetReflectionProbesPtr())
            out = probes->GetData().defaultBlendInfo;
        else
            LightingSceneSource::GetEmptyReflectionProbeBlock(out);
    }
    void GetAmbientProbe(SphericalHarmonicsL2& out) const override
    {
        // Takes the probe in use, not m_AmbientProbe, so objects are lit with the probe that the
        // render settings currently apply.
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            out = settings->GetAmbientProbeInUse();
        else
            LightingSceneSource::GetAmbientProbe(out);
    }
    float GetSecondProbeFactor() const override
    {
        const LightmapSettings* settings = GetLightmapSettingsIfLoaded();
        // Zero without lightmap settings, so a term multiplied by this factor drops out.
        return settings != nullptr ? settings->GetGISettings().m_IndirectOutputScale : 0.0f;
    }
    bool HasLightProbes() const override
    {
        const LightmapSettings* settings = GetLightmapSettingsIfLoaded();
        return settings != nullptr && settings->HasLightProbes();
    }
    bool SecondLightProbeConditionHolds() const override
    {
        const LightmapSettings* settings = GetLightmapSettingsIfLoaded();
        // Stricter than HasLightProbes: the probes must also have been divided into tetrahedra. It
        // is therefore never true while HasLightProbes is false.
        return settings != nullptr && settings->HasLightProbes() && settings->HasTetrahedralizedLightProbes();
    }
    // The probes' own arrays: the render loops read them where they lie.
    bool GetLightProbeData(LightProbeDataView& out) const override
    {
        const LightProbes* probes = GetCurrentLightProbes();
        // On false the view is not written, so the caller must test the result before reading any
        // of its fields.
        if (probes == nullptr || probes->GetProbeCount() == 0)
            return false;
        const LightProbeData& data = probes->GetData();
        // The view borrows pointers and owns nothing. It stays valid only while the probe arrays
        // are neither resized nor freed, so it must not be kept past a change of the current
        // probes.
        out.tetrahedra = data.m_Tetrahedralization.m_Tetrahedra.data();
        out.tetrahedronCount = static_cast<uint32_t>(data.m_Tetrahedralization.m_Tetrahedra.size());
        out.coefficients = probes->m_BakedCoefficients.data();
        // Coefficients and occlusion each carry their own count, because the two arrays are
        // separate and nothing here checks that they are equally long.
        out.probeCount = static_cast<uint32_t>(probes->m_BakedCoefficients.size());
        out.occlusion = probes->m_BakedLightOcclusion.data();
        out.occlusionCount = static_cast<uint32_t>(probes->m_BakedLightOcclusion.size());
        // Realtime coefficients are optional. Without them the pointer and count are set to null
        // and 0 explicitly, so a view that is reused does not keep those of an earlier call.
        const dynamic_array<SphericalHarmonicsL2>* realtime = probes->GetRealtimeCoefficients();
        out.secondCoefficients = realtime != nullptr ? realtime->data() : nullptr;
        out.secondCount = realtime != nullptr ? static_cast<uint32_t>(realtime->size()) : 0;
        return true;
    }
};

// The per-renderer and proxy-volume probe lookup walks the current probes.
class LightProbesNodeSource : public RenderNodeProbeSource
{
public:
    bool ResolveProbeAnchor(InstanceID anchor, Vector3f& position, int16_t& anchorProbe) const override
    {
        return ResolveReflectionProbeAnchor(anchor, position, anchorProbe);
    }
    // Returns the index of the cell that holds the position, or -1 when there are no probes or no
    // cells, and fills the four weights for blending that cell's corners. Passing the cell found
    // last time as the hint lets the search start from there.
    int32_t FindProbeTetrahedron(const Vector3f& position, int32_t hint, float weights[4]) const override
    {
        const LightProbes* probes = GetCurrentLightProbes();
        // Cleared before the early return, so a caller that ignores the -1 still blends with zeros
        // and not with uninitialised values.
        std::fill(weights, weights + 4, 0.0f);
        if (probes == nullptr || probes->GetData().m_Tetrahedralization.m_Tetrahedra.empty())
            return -1;
        // One variable serves both ways: it enters the search as the starting cell and is read
        // back as the answer. The search may write weights before it fails, which is why they are
        // cleared a second time for a negative cell. The value of t is not used here.
        int32_t cell = hint;
        float t = 0.0f;
        probes->GetData().FindTetrahedron(position, cell, weights, t);
        // Malformed data: the callers light with zero and occlude with 1.
        if (cell < 0)
            std::fill(weights, weights + 4, 0.0f);
        return cell;
    }
};

// Gives flares and halos the scene's fog and strengths. Without loaded settings each query returns
// the base's value and not zero.
class RenderSettingsFlareSource : public FlareLightingSource
{
public:
    float CalcFogFactor(float distance) const override
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        return settings != nullptr ? settings->CalcFogFactor(distance) : FlareLightingSource::CalcFogFactor(distance);
    }
    float GetHaloStrength() const override
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        return settings != nullptr ? settings->m_HaloStrength : FlareLightingSource::GetHaloStrength();
    }
    float GetFlareStrength() const override
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        return settings != nullptr ? settings->m_FlareStrength : FlareLightingSource::GetFlareStrength();
    }
    float GetFlareFadeSpeed() const override
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        return settings != nullptr ? settings->m_FlareFadeSpeed : FlareLightingSource::GetFlareFadeSpeed();
    }
};

// These objects have static storage because the setters are given their addresses, which have to
// stay valid for as long as the sources are installed.
const RenderSettingsForwardSource g_RenderSettingsForwardSource;
const RenderSettingsDeferredSource g_RenderSettingsDeferredSource;
const RenderSettingsSceneSource g_RenderSettingsSceneSource;
const RenderSettingsFlareSource g_RenderSettingsFlareSource;
const LightProbesNodeSource g_LightProbesNodeSource;

Material* RenderSettingsSkyboxMaterial()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

// Adapts the hook's signature to DrawCameraSkybox, which takes the material first and as a
// pointer.
void RenderSettingsDrawSkybox(Camera& camera, Material& material)
{
    DrawCameraSkybox(&material, camera);
}
} // namespace

void InstallRenderSettingsSources()
{
    SetForwardLightingSource(&g_RenderSettingsForwardSource);
    SetDeferredLightingSource(&g_RenderSettingsDeferredSource);
    SetLightingSceneSource(&g_RenderSettingsSceneSource);
    SetFlareLightingSource(&g_RenderSettingsFlareSource);
    SetRenderNodeProbeSource(&g_LightProbesNodeSource);
    InstallShadows();
    // The hook table is read, changed and written back, so entries set by other code survive.
    // Starting from an empty table would drop them.
    CameraRenderSetupHooks hooks = GetCameraRenderSetupHooks();
    hooks.getSceneSkyboxMaterial = &RenderSettingsSkyboxMaterial;
    hooks.drawSkybox = &RenderSettingsDrawSkybox;
    SetCameraRenderSetupHooks(&hooks);
}

void UninstallRenderSettingsSources()
{
    SetForwardLightingSource(nullptr);
    SetDeferredLightingSource(nullptr);
    SetLightingSceneSource(nullptr);
    SetFlareLightingSource(nullptr);
    SetRenderNodeProbeSource(nullptr);
    UninstallShadows();
    // Again just the two skybox entries are cleared; the rest of the table goes back as it was
    // read.
    CameraRenderSetupHooks hooks = GetCameraRenderSetupHooks();
    hooks.getSceneSkyboxMaterial = nullptr;
    hooks.drawSkybox = nullptr;
    SetCameraRenderSetupHooks(&hooks);
}
