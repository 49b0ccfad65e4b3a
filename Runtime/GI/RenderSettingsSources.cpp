#include "Runtime/GI/RenderSettingsSources.h"

#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture/Texture2D.h"

namespace
{
class RenderSettingsForwardSource : public ForwardLightingSource
{
public:
    void SetupAmbientShaderValues() const override
    {
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            settings->SetupAmbientShaderValues();
    }
};

class RenderSettingsDeferredSource : public DeferredLightingSource
{
public:
    Vector4f GetAmbientColor() const override
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        if (settings == nullptr)
            return DeferredLightingSource::GetAmbientColor();
        const ColorRGBA& c = settings->GetAmbientSkyColor();
        return Vector4f(c.r, c.g, c.b, c.a);
    }
    Texture* GetSpotCookie() const override
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        return settings != nullptr ? settings->GetSpotCookie() : nullptr;
    }
};

class RenderSettingsSceneSource : public LightingSceneSource
{
public:
    void GetAmbientProbe(SphericalHarmonicsL2& out) const override
    {
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            out = settings->GetAmbientProbeInUse();
        else
            LightingSceneSource::GetAmbientProbe(out);
    }
};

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

const RenderSettingsForwardSource g_RenderSettingsForwardSource;
const RenderSettingsDeferredSource g_RenderSettingsDeferredSource;
const RenderSettingsSceneSource g_RenderSettingsSceneSource;
const RenderSettingsFlareSource g_RenderSettingsFlareSource;

Material* RenderSettingsSkyboxMaterial()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}
} // namespace

void InstallRenderSettingsSources()
{
    SetForwardLightingSource(&g_RenderSettingsForwardSource);
    SetDeferredLightingSource(&g_RenderSettingsDeferredSource);
    SetLightingSceneSource(&g_RenderSettingsSceneSource);
    SetFlareLightingSource(&g_RenderSettingsFlareSource);
    CameraRenderSetupHooks hooks = GetCameraRenderSetupHooks();
    hooks.getSceneSkyboxMaterial = &RenderSettingsSkyboxMaterial;
    SetCameraRenderSetupHooks(&hooks);
}

void UninstallRenderSettingsSources()
{
    SetForwardLightingSource(nullptr);
    SetDeferredLightingSource(nullptr);
    SetLightingSceneSource(nullptr);
    SetFlareLightingSource(nullptr);
    CameraRenderSetupHooks hooks = GetCameraRenderSetupHooks();
    hooks.getSceneSkyboxMaterial = nullptr;
    SetCameraRenderSetupHooks(&hooks);
}
