#pragma once

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>
#include <vector>

// One quality level. A new record holds the values of the lowest level, "Fastest".
struct QualitySetting
{
    KAVEL_DECLARE_TRANSFER_STRUCT(QualitySetting)

    std::string name = "Fastest";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 2.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;

    // Brings every value into its allowed set.
    void Clamp();
};

// Where a chosen level's values go. The texture module and the LOD manager
// install their setters at start-up; an empty slot is skipped (a build
// without a LOD manager leaves its slot empty).
struct QualitySettingsTargets
{
    // 0 off, 1 per texture, 2 forced on.
    void (*setGlobalAnisoMode)(int32_t mode) = nullptr;
    // Top mip levels skipped at upload; textures reload when it changed.
    void (*setMasterTextureLimit)(int32_t limit, bool reloadTextures) = nullptr;
    void (*setLODValues)(float lodBias, int32_t maximumLODLevel) = nullptr;
};
void SetQualitySettingsTargets(const QualitySettingsTargets& targets);

// The quality levels and the index of the current one. The stored index may
// be overridden by the player preference "KavelGraphicsQuality".
class QualitySettings : public GlobalGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47)
    KAVEL_DECLARE_SERIALIZE(QualitySettings)

public:
    static constexpr int32_t kDefaultLevelCount = 6;
    static constexpr int32_t kGoodLevel = 3;

    QualitySettings(MemLabelId label, ObjectCreationMode mode);

    // Takes the preference (clamped), then applies the level.
    void AwakeAfterLoad(int32_t awakeMode) override;
    // An empty list gets the "Good" level; values and the index are clamped.
    void CheckConsistency() override;
    // The six standard levels, "Fantastic" current.
    void ResetToDefaults() override;

    // Pushes the current level's texture and LOD values to their owners.
    void ApplySettings();

    const std::vector<QualitySetting>& GetQualitySettings() const { return m_QualitySettings; }
    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    const QualitySetting& GetCurrent() const { return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)]; }
    int32_t GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    // Negative distances become 0.
    void SetShadowDistance(float distance);
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }

    // The standard level of the given index (0 "Fastest" to 5 "Fantastic").
    static QualitySetting GetDefaultLevel(int32_t index);

private:
    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel;
    int32_t m_CurrentQuality;
};

// The manager of context slot 11, which must exist.
QualitySettings& GetQualitySettings();
// Null before the manager is loaded.
QualitySettings* GetQualitySettingsIfLoaded();
