#pragma once

#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

class LightProbes;
class Texture;
class Texture2D;

// One lightmap: its texture and its second, indirect one.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
};

// The scene's global-illumination settings.
struct GISettings
{
    KAVEL_DECLARE_TRANSFER_STRUCT(GISettings)

public:
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0; // 0 from the realtime solver, 1 baked
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    bool HasRealtimeEnvironmentLighting() const
    {
        return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == 0 || !m_EnableBakedLightmaps);
    }
};

// What the render loops read of the lightmaps, shared with them by counted
// references and never changed while someone else holds it. The view's
// pointers are into the record's own arrays.
class SharedLightmapSettingsData : public ThreadSharedObject, public LightmapSettingsData
{
public:
    SharedLightmapSettingsData();
    SharedLightmapSettingsData(const SharedLightmapSettingsData& other);
    SharedLightmapSettingsData& operator=(const SharedLightmapSettingsData&) = delete;
    ~SharedLightmapSettingsData() override;

    // Zero-filled arrays of the counts (none for 0).
    void ResizeLightmaps(uint32_t count);
    void ResizeDynamicLightmaps(uint32_t count);
    StaticLightmapTextures* GetLightmaps() { return m_OwnedLightmaps; }
    DynamicLightmapTextures* GetDynamicLightmaps() { return m_OwnedDynamicLightmaps; }

private:
    StaticLightmapTextures* m_OwnedLightmaps = nullptr;
    DynamicLightmapTextures* m_OwnedDynamicLightmaps = nullptr;
};

// The lightmaps of one loaded scene inside the merged list.
struct LightmapSceneRange
{
    int32_t sceneHandle;
    int32_t firstLightmap;
    int32_t lightmapCount;
};

// A scene's baked lighting: its lightmaps and their mode, its light probes,
// GI settings and CPU budget, and the realtime GI scene mapping. The active
// scene's instance sits in manager-context slot 25.
class LightmapSettings : public LevelGameManager
{
    KAVEL_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157)
    KAVEL_DECLARE_SERIALIZE(LightmapSettings)

public:
    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override {}
    void ResetToDefaults() override;

    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetGISettings() { return m_GISettings; }

    LightProbes* GetLightProbes() const;
    bool HasLightProbes() const;
    bool HasTetrahedralizedLightProbes() const;
    Vector4f GetLightmapDecodeValues() const;
    Vector4f GetDynamicLightmapDecodeValues() const;

    SharedLightmapSettingsData& GetSharedData();
    // One more reference on the snapshot; the caller releases it with
    // ThreadSharedObject::ReleaseAndDelete.
    const SharedLightmapSettingsData* AcquireSharedData();
    // Copy-on-write: a snapshot someone else holds is replaced by a copy.
    void UnshareData();
    void RebuildLightmapTextureIDs();
    void SetRealtimeLightmapTextures(const DynamicLightmapTextures* textures, uint32_t count);
    int32_t GetLightmapsMode() const { return m_SharedData != nullptr ? m_SharedData->lightmapsMode : 1; }
    void SetLightmapsMode(int32_t mode);

    // A scene's lightmaps go behind the others; refused (logged) when the
    // count would pass the limit.
    void AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // Cuts the scene's lightmaps out; the shift for the static indices.
    LightmapIndexShift RemoveSceneLightmaps(int32_t sceneHandle);
    // This manager's own lightmaps and systems belong to the scene.
    void InitSceneRanges(int32_t sceneHandle);

    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps{kMemDynamicArray};
    dynamic_array<LightmapSceneRange> m_LightmapSceneRanges{kMemDynamicArray};
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    int32_t m_RuntimeCPUUsage = 25;

private:
    SharedLightmapSettingsData* m_SharedData = nullptr;
};

LightmapSettings& GetLightmapSettings();
LightmapSettings* GetLightmapSettingsIfLoaded();
GISettings& GetGISettings();
// The probes the current scene's lightmap settings refer to; null while no
// lightmap settings are loaded or they name none.
LightProbes* GetCurrentLightProbes();
// The texture's id, or the built-in black texture's for null.
TextureID GetTextureIDOrBlack(const Texture* texture);

class AwakeOrderQueue;
// The loaded scene's lightmap settings among a load's objects, or null.
LightmapSettings* FindLoadedLightmapSettings(const AwakeOrderQueue& loaded);
// An additively loaded scene's lightmaps and mapping join the active manager.
void MergeAdditiveSceneLightmaps(int32_t sceneHandle, const AwakeOrderQueue& loaded);
// The scene events that keep the active manager's lightmaps right; made at
// runtime start-up, removed at its cleanup.
void OnSceneLoadedLightmaps(int32_t sceneHandle, AwakeOrderQueue& loaded, int32_t loadMode);
void OnSceneUnloadedLightmaps(int32_t sceneHandle);
void OnActiveSceneChangedLightmaps(int32_t previousScene, int32_t newScene);
void RegisterLightmapSceneCallbacks();
void UnregisterLightmapSceneCallbacks();
