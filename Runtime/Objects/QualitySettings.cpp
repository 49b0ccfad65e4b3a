/*
 * Keeps the list of quality levels and the current index, and hands the current level's texture
 * and LOD values to setters installed by other modules. The transfer fills the list and upgrades
 * older layouts; the consistency check then makes the list non-empty and the index valid, which
 * GetCurrent and SetShadowDistance need because they index without a test. Awake comes after that:
 * it may replace the index by the player's preference and then applies the level. Setters
 * installed later receive nothing until ApplySettings runs again.
 */
#include "Runtime/Objects/QualitySettings.h"

#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

KAVEL_IMPLEMENT_CLASS(QualitySettings)

namespace
{
QualitySettingsTargets g_Targets;

const char* const kLevelNames[QualitySettings::kDefaultLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                      "Good",    "Beautiful", "Fantastic"};

// The integer preference, or the default when it is missing or not a number.
int32_t GetIntPreference(const char* key, int32_t defaultValue)
{
    const std::string text = GetPreferenceString(key);
    if (text.empty())
        return defaultValue;
    // strtol reports overflow through errno but does not clear it on success, so an old error
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be one number: "3" gives 3, while "3x" and "abc" give the default. The
    // range test matters where long is wider than 32 bits, since the cast would cut the value.
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return defaultValue;
    return static_cast<int32_t>(value);
}

// Counts that come in steps: 1, 2 or 4.
int32_t ClampToOneTwoFour(int32_t value)
{
    // Values between the steps go down: 3 becomes 2, 7 becomes 4, and 0 or a negative value
    // becomes 1.
    if (value <= 1)
        return 1;
    return value < 4 ? 2 : 4;
}
} // namespace

void SetQualitySettingsTargets(const QualitySettingsTargets& targets)
{
    g_Targets = targets;
}

template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    // This version belongs to the level record and is separate from the version 5 of the manager
    // that holds the list.
    transfer.SetVersion(2);
    TRANSFER_WITH_FLAGS(name, kMetaScriptField);
    TRANSFER_WITH_FLAGS(pixelLightCount, kMetaScriptField);
    TRANSFER_WITH_FLAGS(shadows, kMetaScriptField);
    TRANSFER_WITH_FLAGS(shadowResolution, kMetaScriptField);
    TRANSFER_WITH_FLAGS(shadowProjection, kMetaScriptField);
    TRANSFER_WITH_FLAGS(shadowCascades, kMetaScriptField);
    TRANSFER_WITH_FLAGS(shadowDistance, kMetaScriptField);
    TRANSFER_WITH_FLAGS(shadowNearPlaneOffset, kMetaScriptField);
    TRANSFER_WITH_FLAGS(shadowCascade2Split, kMetaScriptField);
    TRANSFER_WITH_FLAGS(shadowCascade4Split, kMetaScriptField | kMetaValueTypeVector);
    TRANSFER_WITH_FLAGS(blendWeights, kMetaScriptField);
    TRANSFER_WITH_FLAGS(textureQuality, kMetaScriptField);
    TRANSFER_WITH_FLAGS(anisotropicTextures, kMetaScriptField);
    TRANSFER_WITH_FLAGS(antiAliasing, kMetaScriptField);
    TRANSFER_WITH_FLAGS(softParticles, kMetaScriptField);
    TRANSFER_WITH_FLAGS(softVegetation, kMetaScriptField | kMetaHideInEditor);
    TRANSFER_WITH_FLAGS(realtimeReflectionProbes, kMetaScriptField);
    TRANSFER_WITH_FLAGS(billboardsFaceCameraPosition, kMetaScriptField);
    transfer.Align();
    TRANSFER_WITH_FLAGS(vSyncCount, kMetaScriptField);
    if constexpr (TransferFunction::IsConverting())
    {
        // The first layout had a bool where the count is now.
        if (transfer.IsStoredVersionAtMost(1))
        {
            // Starts from the present count and is used only when the old field was really read,
            // so data without it leaves vSyncCount alone. A stored true becomes 1, false becomes
            // 0.
            bool syncToVBL = vSyncCount != 0;
            transfer.Transfer(syncToVBL, "syncToVBL");
            if (transfer.DidReadLastField())
                vSyncCount = syncToVBL ? 1 : 0;
        }
    }
    TRANSFER_WITH_FLAGS(lodBias, kMetaScriptField);
    TRANSFER_WITH_FLAGS(maximumLODLevel, kMetaScriptField);
    TRANSFER_WITH_FLAGS(particleRaycastBudget, kMetaScriptField);
    TRANSFER_WITH_FLAGS(asyncUploadTimeSlice, kMetaScriptField);
    TRANSFER_WITH_FLAGS(asyncUploadBufferSize, kMetaScriptField);
    transfer.Align();
}

KAVEL_INSTANTIATE_TRANSFER(QualitySetting)

void QualitySetting::Clamp()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    shadowCascades = ClampToOneTwoFour(shadowCascades);
    // Written so that NaN becomes 0 as well.
    if (!(shadowDistance >= 0.0f))
        shadowDistance = 0.0f;
    if (!(shadowNearPlaneOffset >= 0.0f))
        shadowNearPlaneOffset = 0.0f;
    blendWeights = ClampToOneTwoFour(blendWeights);
    textureQuality = std::clamp(textureQuality, 0, 10);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 2);
    // The allowed sample counts are 0, 2, 4 and 8, and values between them go down: 1 becomes 0, 3
    // becomes 2, 6 becomes 4, 16 becomes 8.
    if (antiAliasing <= 1)
        antiAliasing = 0;
    else if (antiAliasing < 4)
        antiAliasing = 2;
    else if (antiAliasing < 8)
        antiAliasing = 4;
    else
        antiAliasing = 8;
    vSyncCount = std::clamp(vSyncCount, 0, 2);
    // The negated comparison catches NaN too, because every ordered comparison with NaN is false.
    if (!(lodBias > 0.0f))
        lodBias = 0.0f;
    maximumLODLevel = std::clamp(maximumLODLevel, 0, 7);
}

// Builds a level from a table row on top of a fresh record. Fields without a column, such as
// shadowProjection and the cascade splits, keep the record's initial values. The index is clamped,
// so -1 gives "Fastest" and 9 gives "Fantastic".
QualitySetting QualitySettings::GetDefaultLevel(int32_t index)
{
    struct Row
    {
        int32_t pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int32_t blendWeights, textureQuality, aniso, antiAliasing;
        bool softParticles, highEnd;
        int32_t vSync;
        float lodBias;
        int32_t raycastBudget;
    };
    // Rows are filled by position, so their order must match kLevelNames and their columns must
    // match Row. Row 3, "Good", reads as 3 pixel lights, 2 cascades, shadow distance 70 and
    // anti-aliasing 2.
    static const Row rows[kDefaultLevelCount] = {
        {0, 0, 0, 1, 15.0f, 1, 1, 0, 0, false, false, 0, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, false, false, 0, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, false, false, 1, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, false, true, 1, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, true, true, 1, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, true, true, 1, 2.0f, 4096},
    };
    const Row& row = rows[std::clamp(index, 0, kDefaultLevelCount - 1)];
    QualitySetting level;
    level.name = kLevelNames[std::clamp(index, 0, kDefaultLevelCount - 1)];
    level.pixelLightCount = row.pixelLights;
    level.shadows = row.shadows;
    level.shadowResolution = row.shadowResolution;
    level.shadowCascades = row.cascades;
    level.shadowDistance = row.shadowDistance;
    level.blendWeights = row.blendWeights;
    level.textureQuality = row.textureQuality;
    level.anisotropicTextures = row.aniso;
    level.antiAliasing = row.antiAliasing;
    level.softParticles = row.softParticles;
    // One column drives three flags, which are therefore on together from row 3 upwards and off
    // below it, except that row 3 is itself preceded by "Simple" with the flag set.
    level.softVegetation = row.highEnd;
    level.realtimeReflectionProbes = row.highEnd;
    level.billboardsFaceCameraPosition = row.highEnd;
    level.vSyncCount = row.vSync;
    level.lodBias = row.lodBias;
    level.particleRaycastBudget = row.raycastBudget;
    return level;
}

// The list starts empty, so GetCurrent must not be called until ResetToDefaults or
// CheckConsistency has filled it.
QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_StrippedMaximumLODLevel(0), m_CurrentQuality(0)
{
}

void QualitySettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    // Without this, a reset of a filled object would append the six levels to the old ones and
    // index 5 could name an old level.
    m_QualitySettings.clear();
    for (int32_t i = 0; i < kDefaultLevelCount; ++i)
        m_QualitySettings.push_back(GetDefaultLevel(i));
    m_CurrentQuality = kDefaultLevelCount - 1;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetDefaultLevel(kGoodLevel));
    for (QualitySetting& level : m_QualitySettings)
        level.Clamp();
    // Has to follow the filling of an empty list: with no levels the upper bound would be -1,
    // below the lower bound, which std::clamp does not allow.
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, static_cast<int32_t>(m_QualitySettings.size()) - 1);
}

void QualitySettings::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // The list is never empty after the consistency check; guard all the same.
    if (m_QualitySettings.empty())
        return;
    // The loaded index serves as the default, so it stays when the preference is missing or
    // unreadable. A preference of 9 with six levels ends as 5.
    const int32_t wanted = GetIntPreference("KavelGraphicsQuality", m_CurrentQuality);
    m_CurrentQuality = std::clamp(wanted, 0, static_cast<int32_t>(m_QualitySettings.size()) - 1);
    ApplySettings();
}

void QualitySettings::ApplySettings()
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    if (g_Targets.setGlobalAnisoMode != nullptr)
        g_Targets.setGlobalAnisoMode(level.anisotropicTextures);
    if (g_Targets.setMasterTextureLimit != nullptr)
        g_Targets.setMasterTextureLimit(level.textureQuality, true);
    // The larger limit wins: a level value of 0 with a stripped value of 2 passes on 2.
    if (g_Targets.setLODValues != nullptr)
        g_Targets.setLODValues(level.lodBias, std::max(level.maximumLODLevel, m_StrippedMaximumLODLevel));
}

// Edits the current level inside the list, so the distance stays with that level. No setter is
// called, as none of the targets takes a shadow distance.
void QualitySettings::SetShadowDistance(float distance)
{
    m_QualitySettings[static_cast<size_t>(m_CurrentQuality)].shadowDistance = std::max(distance, 0.0f);
}

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    // The levels hold no references.
    if constexpr (!TransferFunction::IsRemapping())
    {
        TRANSFER_WITH_FLAGS(m_CurrentQuality, kMetaScriptField);
        TRANSFER_WITH_FLAGS(m_QualitySettings, kMetaScriptField);
        if constexpr (TransferFunction::IsConverting())
        {
            // The upgrade steps run from newest to oldest and add up: version 2 data passes
            // through this block, the next one and the projection change inside it.
            if (transfer.IsStoredVersionAtMost(4))
            {
                int32_t m_DefaultStandaloneQuality = 3;
                int32_t m_DefaultWebPlayerQuality = 3;
                int32_t m_DefaultMobileQuality = 2;
                TRANSFER(m_DefaultStandaloneQuality);
                TRANSFER(m_DefaultWebPlayerQuality);
                TRANSFER(m_DefaultMobileQuality);
                transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
                // The mobile default becomes the current index, whatever was read into it before;
                // it is 2 when the old data lacks the field.
                m_CurrentQuality = m_DefaultMobileQuality;
                // Only a list of exactly six levels is renamed; any other length keeps its stored
                // names.
                if (m_QualitySettings.size() == kDefaultLevelCount)
                    for (int32_t i = 0; i < kDefaultLevelCount; ++i)
                        m_QualitySettings[static_cast<size_t>(i)].name = kLevelNames[i];
            }
            if (transfer.IsStoredVersionAtMost(3))
            {
                // The oldest layout stored the six levels as named fields.
                std::vector<QualitySetting> levels;
                for (int32_t i = 0; i < kDefaultLevelCount; ++i)
                {
                    // Starting from the standard level means a field absent from the old data
                    // keeps that level's standard value instead of the "Fastest" one.
                    levels.push_back(GetDefaultLevel(i));
                    transfer.Transfer(levels.back(), kLevelNames[i]);
                }
                // Overrides the initial projection value of 1 for data of version 2 or older.
                if (transfer.IsStoredVersionAtMost(2))
                    for (QualitySetting& level : levels)
                        level.shadowProjection = 0;
                m_QualitySettings = levels;
            }
        }
        TRANSFER(m_StrippedMaximumLODLevel);
    }
}

KAVEL_IMPLEMENT_SERIALIZE(QualitySettings)

QualitySettings& GetQualitySettings()
{
    // The cast is unchecked, so the slot must hold a QualitySettings.
    return static_cast<QualitySettings&>(GetManagerFromContext(ManagerContext::kQualitySettings));
}

QualitySettings* GetQualitySettingsIfLoaded()
{
    return static_cast<QualitySettings*>(GetManagerPtrFromContext(ManagerContext::kQualitySettings));
}
