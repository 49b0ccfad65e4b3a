/*
 * Holds a scene's fog, ambient, halo and reflection settings and turns them into values the
 * renderer reads. ApplySettings is the centre: it runs when the registered settings object awakes
 * with mode 0 or the active scene changes, and hands results to the shared pass context, the
 * device's built-in vectors and the two receivers of the default reflection. The ambient colours
 * take a separate path, reaching the device only through SetupAmbientShaderValues. Class
 * initialization must come first, because it creates the light list and the managers used here;
 * cleanup undoes it. Loading older data passes through an upgrade that rewrites fields to their
 * present meaning.
 */
#include "Runtime/GI/RenderSettings.h"

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/StoredSphericalHarmonics.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>
#include <cmath>

KAVEL_IMPLEMENT_CLASS(RenderSettings)

namespace
{
// The global light and lightmap defaults and the halo falloff. Named at
// each use: the property registry may be rebuilt, and its ids with it.
struct RenderSettingsPropertyNames
{
    RenderSettingsPropertyNames()
    {
        lightTextureB0.Init("_LightTextureB0");
        lightTexture0.Init("_LightTexture0");
        shadowMapTexture.Init("_ShadowMapTexture");
        lightAsQuad.Init("_LightAsQuad");
        lightPos.Init("_LightPos");
        lightDir.Init("_LightDir");
        lightColor.Init("_LightColor");
        lightmapHDR.Init("kavel_Lightmap_HDR");
        dynamicLightmapHDR.Init("kavel_DynamicLightmap_HDR");
        haloFalloff.Init("_HaloFalloff");
    }
    FastPropertyName lightTextureB0, lightTexture0, shadowMapTexture, lightAsQuad, lightPos, lightDir, lightColor,
        lightmapHDR, dynamicLightmapHDR, haloFalloff;
};

// Built-in vector indices of the values written here.
struct RenderSettingsVectorIndices
{
    // Looks each vector up by its shader name. The fields have no initializers, so a name that is
    // not found must be set to -1 here; SetRenderSettingsVector then skips it instead of indexing
    // with an indeterminate value.
    RenderSettingsVectorIndices()
    {
        const std::pair<int32_t*, const char*> entries[] = {
            {&fogStart, "kavel_FogStart"},
            {&fogEnd, "kavel_FogEnd"},
            {&fogDensity, "kavel_FogDensity"},
            {&fogColor, "kavel_FogColor"},
            {&fogParams, "kavel_FogParams"},
            {&lightModelAmbient, "glstate_lightmodel_ambient"},
            {&ambientSky, "kavel_AmbientSky"},
            {&ambientEquator, "kavel_AmbientEquator"},
            {&ambientGround, "kavel_AmbientGround"},
            {&indirectSpecColor, "kavel_IndirectSpecColor"},
        };
        for (const auto& [index, name] : entries)
            if (!GetBuiltinVectorIndex(name, *index))
                *index = -1;
    }
    int32_t fogStart, fogEnd, fogDensity, fogColor, fogParams, lightModelAmbient, ambientSky, ambientEquator,
        ambientGround, indirectSpecColor;
};

// The indices are resolved on the first call and kept for the rest of the process, unlike the
// property names, which are looked up afresh at each use.
const RenderSettingsVectorIndices& RenderSettingsVectors()
{
    static const RenderSettingsVectorIndices indices;
    return indices;
}

// Does nothing without a device or with a negative index, so callers need to check neither. A
// value written before the device exists is lost and has to be written again.
void SetRenderSettingsVector(int32_t index, const Vector4f& value)
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && index >= 0)
        device->GetBuiltinValues().vectors[index] = value;
}

Vector4f RenderSettingsVector(const ColorRGBA& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

bool RenderSettingsIsLinear()
{
    return GetActiveColorSpace() == 1;
}

// Red, green and blue through gamma-to-linear; alpha as it is.
ColorRGBA RenderSettingsToLinear(const ColorRGBA& c)
{
    return ColorRGBA(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// The colour as the active colour space wants it.
ColorRGBA RenderSettingsToActiveSpace(const ColorRGBA& c)
{
    return RenderSettingsIsLinear() ? RenderSettingsToLinear(c) : c;
}

// Alpha is scaled along with the colour, so an opaque colour scaled by 0.5 ends with alpha 0.5.
ColorRGBA RenderSettingsScaled(const ColorRGBA& c, float s)
{
    return ColorRGBA(c.r * s, c.g * s, c.b * s, c.a * s);
}

// The stand-by receiver of the default reflection. The pointer below starts at it and is never set
// to null, which lets GetDefaultReflectionTarget dereference it without a check.
DefaultReflectionTarget g_BaseDefaultReflectionTarget;
DefaultReflectionTarget* g_DefaultReflectionTarget = &g_BaseDefaultReflectionTarget;

// The light list made by the class initialization.
LightManager* g_RenderSettingsLightManager = nullptr;

// The three fog keywords, switched off before the one of the mode goes on.
constexpr int32_t kFogKeywordLinear = 17;
constexpr int32_t kFogKeywordExp = 18;
constexpr int32_t kFogKeywordExp2 = 19;
} // namespace

// Null puts the base target back. The target is only borrowed: nothing here deletes it, so its
// owner must pass null before destroying it.
void SetDefaultReflectionTarget(DefaultReflectionTarget* target)
{
    g_DefaultReflectionTarget = target != nullptr ? target : &g_BaseDefaultReflectionTarget;
}

DefaultReflectionTarget& GetDefaultReflectionTarget()
{
    return *g_DefaultReflectionTarget;
}

RenderSettings::RenderSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_AmbientSkyColor(0, 0, 0, 0), m_AmbientEquatorColor(0, 0, 0, 0),
      m_AmbientGroundColor(0, 0, 0, 0), m_FogColor(0, 0, 0, 0), m_IndirectSpecularColor(0, 0, 0, 0)
{
    m_AmbientProbe.SetZero();
    m_AmbientProbeInUse.SetZero();
}

// A light manager is made only when none is installed. The pointer kept in
// g_RenderSettingsLightManager marks the one made here, so that CleanupClass deletes that one and
// leaves a manager installed by others alone.
void RenderSettings::InitializeClass()
{
    if (GetLightManager() == nullptr)
    {
        g_RenderSettingsLightManager = new LightManager();
        SetLightManager(g_RenderSettingsLightManager);
    }
    CreateLightProbeProxyVolumeManager();
    CreateReflectionProbes();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.activeSceneChanged.Register(&RenderSettings::OnActiveSceneChanged);
    // The built-in textures go before the engine's sweep of the remaining
    // objects, so that none of their pointers outlives its texture.
    callbacks.beforeObjectsDestroyed.Unregister(&BuiltinTextures::DestroyAll);
    // The removal just before this keeps the callback from being listed twice when the class is
    // initialized again.
    callbacks.beforeObjectsDestroyed.Register(&BuiltinTextures::DestroyAll);
}

// Fills the built-in textures that ApplySettings binds as defaults. Their destruction is already
// registered by InitializeClass.
void RenderSettings::PostInitializeClass()
{
    // The textures are device textures: without a device there is nothing
    // to make them for.
    if (GetGfxDevice() != nullptr)
        BuiltinTextures::Initialize();
}

// The callbacks go first, so that a scene change can no longer reach ApplySettings while the
// managers are being destroyed.
void RenderSettings::CleanupClass()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.activeSceneChanged.Unregister(&RenderSettings::OnActiveSceneChanged);
    callbacks.beforeObjectsDestroyed.Unregister(&BuiltinTextures::DestroyAll);
    DestroyLightProbeProxyVolumeManager();
    DestroyReflectionProbes();
    if (g_RenderSettingsLightManager != nullptr)
    {
        // The global pointer is cleared before the delete so that it never dangles, and only if it
        // still refers to this manager: one installed later stays in place.
        if (GetLightManager() == g_RenderSettingsLightManager)
            SetLightManager(nullptr);
        delete g_RenderSettingsLightManager;
        g_RenderSettingsLightManager = nullptr;
    }
}

// The scene numbers are not needed. The settings are taken from the manager context, so whichever
// object is registered at the time of the call is applied.
void RenderSettings::OnActiveSceneChanged(int32_t, int32_t)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->ApplySettings();
}

// Only the registered settings object may write the shared shader state. Another instance that is
// loaded without being the manager leaves the current look untouched.
void RenderSettings::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    if (awakeMode == 0 && GetManagerPtrFromContext(ManagerContext::kRenderSettings) == this)
        ApplySettings();
}

// Brings stored or edited values into the ranges the rest of the code relies on.
void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // The end of linear fog stays at least 0.01 past its start: start 50 with end 20 becomes
    // 50.01. With very large starts the 0.01 is lost to float rounding (at 1000000 the end equals
    // the start), so UpdateFog still has to test the range before dividing.
    if (m_LinearFogEnd < m_LinearFogStart + 0.01f)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Fog = false;
    m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = kFogExp2;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBA(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBA(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBA(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture.SetInstanceID(0);
    // Only the id is stored here. ApplySettings looks the same resource up again if the reference
    // does not resolve.
    m_SpotCookie.SetInstanceID(GetBuiltinResourceManager().GetResourceInstanceID(Texture2D::kClassID, "Soft.psd"));
    // Mode 0 selects the generated skybox reflection; with another value ApplySettings takes
    // m_CustomReflection.
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_CustomReflection.SetInstanceID(0);
    m_IndirectSpecularColor = ColorRGBA(0, 0, 0, 1);
}

// The order of the fields and the alignment after the one-byte flag shape the stored layout. A
// field whose meaning changes needs a higher version and a matching step in UpgradeStoredData, or
// older scenes load with wrong values.
template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    TRANSFER_WITH_FLAGS(m_Fog, kMetaScriptField);
    transfer.Align();
    TRANSFER_WITH_FLAGS(m_FogColor, kMetaScriptField);
    TRANSFER_WITH_FLAGS(m_FogMode, kMetaScriptField);
    TRANSFER_WITH_FLAGS(m_FogDensity, kMetaScriptField);
    TRANSFER_WITH_FLAGS(m_LinearFogStart, kMetaScriptField);
    TRANSFER_WITH_FLAGS(m_LinearFogEnd, kMetaScriptField);
    TRANSFER(m_AmbientSkyColor);
    TRANSFER(m_AmbientEquatorColor);
    TRANSFER(m_AmbientGroundColor);
    TRANSFER(m_AmbientIntensity);
    TRANSFER(m_AmbientMode);
    transfer.Align();
    TRANSFER_WITH_FLAGS(m_SkyboxMaterial, kMetaScriptField);
    TRANSFER(m_HaloStrength);
    TRANSFER(m_FlareStrength);
    TRANSFER(m_FlareFadeSpeed);
    TRANSFER(m_HaloTexture);
    TRANSFER(m_SpotCookie);
    TRANSFER(m_DefaultReflectionMode);
    TRANSFER(m_DefaultReflectionResolution);
    TRANSFER(m_ReflectionBounces);
    TRANSFER(m_ReflectionIntensity);
    TRANSFER_WITH_FLAGS(m_CustomReflection, kMetaScriptField);
    TRANSFER(m_AmbientProbe);
    TRANSFER_WITH_FLAGS(m_GeneratedSkyboxReflection, kMetaScriptField);
    TRANSFER(m_Sun);
    TRANSFER(m_IndirectSpecularColor);
    // Resolved at compile time, so transfer functions that cannot convert never instantiate the
    // upgrade. It comes last because it works on fields that must already have been read.
    if constexpr (TransferFunction::IsConverting())
        UpgradeStoredData(transfer);
}

// The steps are cumulative and run from oldest to newest: version 1 data passes through all of
// them, version 6 data only through the last. Each step relies on the fields as the earlier ones
// left them, so new steps belong at the end.
template <class TransferFunction> void RenderSettings::UpgradeStoredData(TransferFunction& transfer)
{
    if (transfer.IsStoredVersionAtMost(1))
    {
        // Older data kept one ambient colour; fields the data lacks keep
        // their values.
        transfer.Transfer(m_AmbientSkyColor, "m_AmbientLight");
        m_AmbientEquatorColor = m_AmbientSkyColor;
        m_AmbientGroundColor = m_AmbientSkyColor;
        m_AmbientMode = kAmbientFlat;
    }
    // Flat ambient in data up to version 4 has its colour in the equator field, while
    // UpdateAmbientProbe reads the sky field. For version 1 data this changes nothing, as the step
    // above made both colours equal.
    if (transfer.IsStoredVersionAtMost(4) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsStoredVersionAtMost(5))
    {
        if (m_AmbientMode != kAmbientTrilight && RenderSettingsIsLinear())
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
    // The colours now carry the intensity themselves: a sky red of 0.4 with intensity 0.5 becomes
    // 0.2. This has to follow the step above, which may still convert the intensity.
    // UpdateAmbientProbe uses the colours alone, so the intensity is not applied a second time.
    if (transfer.IsStoredVersionAtMost(6))
    {
        m_AmbientSkyColor = RenderSettingsScaled(m_AmbientSkyColor, m_AmbientIntensity);
        m_AmbientEquatorColor = RenderSettingsScaled(m_AmbientEquatorColor, m_AmbientIntensity);
        m_AmbientGroundColor = RenderSettingsScaled(m_AmbientGroundColor, m_AmbientIntensity);
    }
}

KAVEL_IMPLEMENT_SERIALIZE(RenderSettings)

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // Squared exponential falloff, from 0 at the viewer towards 1 in full fog. With density 0.01
    // at distance 100, x is 1 and the result is 1 - 1/e, about 0.63. The fog mode plays no part
    // here.
    const float x = m_FogDensity * distance;
    return 1.0f - std::exp(-(x * x));
}

// Pushes the fog values and keywords at once, so no later ApplySettings is needed for the switch
// to show.
void RenderSettings::SetUseFog(bool on)
{
    m_Fog = on;
    UpdateFog();
}

// The assigned sun counts only while its light is in the light list; otherwise the choice falls to
// FindGlobalMainLight. The result belongs to the list, so it should be fetched anew rather than
// kept.
const LightData* RenderSettings::GetSun() const
{
    const LightManager* lights = GetLightManager();
    if (lights == nullptr)
        return nullptr;
    if (!m_Sun.IsNull())
        for (const LightListNode* node = lights->First(); node != nullptr; node = lights->Next(*node))
            if (node->GetData() != nullptr && node->GetData()->instanceID == m_Sun.GetInstanceID())
                return node->GetData();
    return FindGlobalMainLight(*lights, false);
}

Texture2D* RenderSettings::GetSpotCookie() const
{
    return m_SpotCookie.Dereference();
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Dereference();
}

void RenderSettings::ApplySettings()
{
    // Without a shared pass context only these defaults are skipped; the remaining steps still
    // run.
    if (ShaderPassContext* context = GetSharedPassContext())
    {
        const RenderSettingsPropertyNames n;
        ShaderPropertySheet& sheet = context->m_Properties;
        // Defaults for the case that no light has set its own values: white textures leave what
        // they multiply unchanged, and the zero light colour adds no light.
        sheet.SetTexture(n.lightTextureB0, GetAttenuationTexture());
        sheet.SetTexture(n.lightTexture0, GetWhiteTexture());
        sheet.SetTexture(n.shadowMapTexture, GetWhiteTexture());
        sheet.SetFloat(n.lightAsQuad, 0, 0.0f);
        sheet.SetVector(n.lightPos, Vector4f(0, 0, 0, 1), 0);
        sheet.SetVector(n.lightDir, Vector4f(0, 0, 1, 0), 0);
        sheet.SetVector(n.lightColor, Vector4f(0, 0, 0, 0), 0);
        sheet.SetVector(n.lightmapHDR, Vector4f(0, 0, 0, 0), 0);
        sheet.SetVector(n.dynamicLightmapHDR, Vector4f(0, 0, 0, 0), 0);
    }
    // Falls back to the built-in cookie, or to id 0 if that cannot be found. The fallback goes
    // into a transferred field, so it is written out with the settings from then on.
    if (m_SpotCookie.Dereference() == nullptr)
    {
        Object* soft = GetBuiltinResourceManager().GetResource(Texture2D::kClassID, "Soft.psd");
        m_SpotCookie.SetInstanceID(soft != nullptr ? soft->GetInstanceID() : 0);
    }
    UpdateAmbientProbe();
    UpdateFog();
    UpdateHaloTexture();
    UpdateLightEffects();
    const InstanceID defaultReflection = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.GetInstanceID()
                                                                      : m_CustomReflection.GetInstanceID();
    GetDefaultReflectionTarget().SetDefaultReflection(defaultReflection, m_ReflectionIntensity);
    // The probe manager exists only between CreateReflectionProbes and DestroyReflectionProbes,
    // hence the null check. It gets the same texture and intensity as the replaceable target
    // above.
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->SetDefaultReflection(defaultReflection, m_ReflectionIntensity);
    UpdateIndirectSpecularColor();
}

// Chooses between the stored probe and one built from the three colours. Skybox mode without a
// loaded skybox material has no sky to stand for, so it is treated as flat ambient with the sky
// colour.
void RenderSettings::UpdateAmbientProbe()
{
    if (m_AmbientMode == kAmbientCustom || (m_AmbientMode == kAmbientSkybox && GetSkyboxMaterial() != nullptr))
    {
        m_AmbientProbeInUse = m_AmbientProbe;
        return;
    }
    // Linear whatever the colour space: the probe is a lighting value.
    ColorRGBA sky = RenderSettingsToLinear(m_AmbientSkyColor);
    ColorRGBA equator = RenderSettingsToLinear(m_AmbientEquatorColor);
    ColorRGBA ground = RenderSettingsToLinear(m_AmbientGroundColor);
    if (m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox)
        equator = ground = sky;
    // The calls below accumulate, so the probe has to start from zero or each update would add to
    // the last.
    m_AmbientProbeInUse.SetZero();
    m_AmbientProbeInUse.AddAmbient(equator);
    // The equator colour lights all directions, and only the differences from it come from
    // straight above and below. With linear values sky 0.2, equator 0.1 and ground 0.05, that adds
    // 0.1 from above and -0.05 from below; negative light is expected here. In flat mode both
    // differences are zero.
    m_AmbientProbeInUse.AddDirectionalLight(
        Vector3f(0, 1, 0), ColorRGBA(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, 0));
    m_AmbientProbeInUse.AddDirectionalLight(
        Vector3f(0, -1, 0), ColorRGBA(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, 0));
}

void RenderSettings::UpdateFog()
{
    // From here on the switched-off state is simply one more mode, whatever m_FogMode holds.
    const int32_t mode = m_Fog ? m_FogMode : kFogOff;
    // Values for fog that is off: a far range and zero density, so that shaders reading them see
    // no stale settings.
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    Vector4f params(0, 0, 0, 0);
    if (mode != kFogOff)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        params.x = density * 1.2011224f;
        params.y = density * 1.442695f;
        if (mode == kFogLinear && std::fabs(end - start) > 0.0001f)
        {
            // Makes params.z * distance + params.w fall from 1 at the start to 0 at the end. Start
            // 0 and end 300 give z = -1/300 and w = 1, so distance 150 yields 0.5. For other
            // modes, or a range too small to divide by, both stay 0.
            params.z = -1.0f / (end - start);
            params.w = end / (end - start);
        }
    }
    const RenderSettingsVectorIndices& v = RenderSettingsVectors();
    SetRenderSettingsVector(v.fogStart, Vector4f(start, start, start, start));
    SetRenderSettingsVector(v.fogEnd, Vector4f(end, end, end, end));
    SetRenderSettingsVector(v.fogDensity, Vector4f(density, density, density, density));
    SetRenderSettingsVector(v.fogColor, RenderSettingsVector(RenderSettingsToActiveSpace(m_FogColor)));
    SetRenderSettingsVector(v.fogParams, params);

    if (ShaderPassContext* context = GetSharedPassContext())
    {
        ShaderKeywordSet& keywords = context->m_Keywords;
        // All three go off first because the context keeps its keywords between calls; a change of
        // mode would otherwise leave two fog variants enabled. With fog off none comes back on.
        keywords.Disable(kFogKeywordLinear);
        keywords.Disable(kFogKeywordExp);
        keywords.Disable(kFogKeywordExp2);
        if (mode == kFogLinear)
            keywords.Enable(kFogKeywordLinear);
        else if (mode == kFogExp)
            keywords.Enable(kFogKeywordExp);
        else if (mode == kFogExp2)
            keywords.Enable(kFogKeywordExp2);
    }
}

void RenderSettings::UpdateHaloTexture()
{
    ShaderPassContext* context = GetSharedPassContext();
    if (context == nullptr)
        return;
    // A halo texture that is unset or does not resolve is replaced by the built-in one for binding
    // only; the field itself stays as it is.
    Texture2D* halo = m_HaloTexture.Dereference();
    context->m_Properties.SetTexture(RenderSettingsPropertyNames().haloFalloff,
                                     halo != nullptr ? halo : GetHaloTexture());
}

void RenderSettings::UpdateLightEffects()
{
    const LightManager* lights = GetLightManager();
    if (lights == nullptr)
        return;
    for (const LightListNode* node = lights->First(); node != nullptr; node = lights->Next(*node))
        node->RefreshEffects();
}

// Derives the colour from the stored ambient probe, not from the one in use. It depends on the
// skybox material, the reflection intensity and the colour space, so it must run again after any
// of them changes.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (GetSkyboxMaterial() == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBA(0, 0, 0, 1);
        return;
    }
    const float intensity = m_ReflectionIntensity;
    // Takes the first coefficient of each colour channel; the channels lie nine coefficients
    // apart. A coefficient of 0.5 with intensity 0.8 gives 0.4.
    ColorRGBA c(m_AmbientProbe.sh[0] * intensity, m_AmbientProbe.sh[9] * intensity,
                m_AmbientProbe.sh[18] * intensity, intensity);
    // The probe is linear, so only gamma space needs a conversion. Alpha carries the plain
    // intensity and is not converted.
    if (GetActiveColorSpace() == 0)
        c = ColorRGBA(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), intensity);
    m_IndirectSpecularColor = c;
}

// The conversion comes before the halving; as it is not linear, the other order would give a
// different colour. Alpha is halved too.
ColorRGBA RenderSettings::GetLightModelAmbient() const
{
    return RenderSettingsScaled(RenderSettingsToActiveSpace(m_AmbientSkyColor), 0.5f);
}

// ApplySettings does not call this, so a changed ambient colour reaches shaders only at the next
// call.
void RenderSettings::SetupAmbientShaderValues() const
{
    const RenderSettingsVectorIndices& v = RenderSettingsVectors();
    SetRenderSettingsVector(v.lightModelAmbient, RenderSettingsVector(GetLightModelAmbient()));
    SetRenderSettingsVector(v.ambientSky, RenderSettingsVector(RenderSettingsToActiveSpace(m_AmbientSkyColor)));
    SetRenderSettingsVector(v.ambientEquator,
                            RenderSettingsVector(RenderSettingsToActiveSpace(m_AmbientEquatorColor)));
    SetRenderSettingsVector(v.ambientGround, RenderSettingsVector(RenderSettingsToActiveSpace(m_AmbientGroundColor)));
    // Already in the active colour space since UpdateIndirectSpecularColor, so unlike the colours
    // above it must not be converted again.
    SetRenderSettingsVector(v.indirectSpecColor, RenderSettingsVector(m_IndirectSpecularColor));
}

// The cast is unchecked: a RenderSettings must be registered in the context. Where that is not
// certain, GetRenderSettingsPtr is the one to call.
RenderSettings& GetRenderSettings()
{
    return static_cast<RenderSettings&>(GetManagerFromContext(ManagerContext::kRenderSettings));
}

// Gives null both for an empty slot and for a manager of another class.
RenderSettings* GetRenderSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kRenderSettings);
    return manager != nullptr && manager->IsDerivedFrom(RenderSettings::kClassID)
               ? static_cast<RenderSettings*>(manager)
               : nullptr;
}
