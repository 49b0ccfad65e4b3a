#pragma once

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

class Cubemap;
class Material;
class Texture2D;
struct LightData;

// No light component class is built: the sun is kept by instance id under
// the light reference type name, so that stored type trees match the data.
struct LightReference : GraphicsObjectReference
{
    static const char* GetTypeString() { return "PPtr<Light>"; }
};

// Ambient light modes.
enum AmbientMode : int32_t
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientTrilightAlias = 2, // handled exactly as trilight
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

enum FogMode : int32_t
{
    kFogOff = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

// Where the default reflection goes; the reflection probe manager fills it.
// The base does nothing.
class DefaultReflectionTarget
{
public:
    virtual ~DefaultReflectionTarget() = default;
    // texture is an instance id that may be 0 or not resolve.
    virtual void SetDefaultReflection(InstanceID /*texture*/, float /*intensity*/) {}
};
// Null puts the base back.
void SetDefaultReflectionTarget(DefaultReflectionTarget* target);
DefaultReflectionTarget& GetDefaultReflectionTarget();

// A scene's lighting environment: fog, ambient light, skybox, halos and
// flares, the default reflection and the sun. The current scene's instance
// sits in manager-context slot 24.
class RenderSettings : public LevelGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, 104)
    KAVEL_DECLARE_SERIALIZE(RenderSettings)

public:
    RenderSettings(MemLabelId label, ObjectCreationMode mode);

    // Makes the light list (when none is installed) and the light-probe
    // proxy volume manager and follows active-scene changes; cleanup undoes it.
    static void InitializeClass();
    // The built-in generated textures.
    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // Pushes fog, ambient, halo, light-effect and default-reflection state.
    void ApplySettings();
    void UpdateAmbientProbe();
    void UpdateFog();
    void UpdateHaloTexture();
    void UpdateLightEffects();
    void UpdateIndirectSpecularColor();
    // The ambient built-in vectors; at the start of every forward pass.
    void SetupAmbientShaderValues() const;
    // The sky colour, linear in linear colour space, halved.
    ColorRGBA GetLightModelAmbient() const;

    // 0 with fog off, else 1 - e^-(density * distance)^2 in every mode.
    float CalcFogFactor(float distance) const;
    void SetUseFog(bool on);
    bool GetUseFog() const { return m_Fog; }

    // m_Sun when it resolves to a light record, else the brightest
    // directional light; null for none.
    const LightData* GetSun() const;
    Texture2D* GetSpotCookie() const;
    Material* GetSkyboxMaterial() const;
    const ColorRGBA& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const SphericalHarmonicsL2& GetAmbientProbeInUse() const { return m_AmbientProbeInUse; }

    // Direct readers use these fields as the render loops do.
    ColorRGBA m_AmbientSkyColor;
    ColorRGBA m_AmbientEquatorColor;
    ColorRGBA m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = 0;
    SphericalHarmonicsL2 m_AmbientProbeInUse;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int32_t m_FogMode = kFogExp2;
    ColorRGBA m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity = 1.0f;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    LightReference m_Sun;
    ColorRGBA m_IndirectSpecularColor;

private:
    static void OnActiveSceneChanged(int32_t previous, int32_t next);
    template <class TransferFunction> void UpgradeStoredData(TransferFunction& transfer);
};

// The manager of context slot 24; callers rely on it being loaded.
RenderSettings& GetRenderSettings();
// Null while none is loaded.
RenderSettings* GetRenderSettingsPtr();
