#pragma once

// Drives realtime global illumination at run time: keeps the lighting kit's
// systems and probe sets equal to the loaded scenes' mapping, runs the kit
// once per frame and uploads the solver's output textures. Main thread only;
// the kit's threads write output texels and probe coefficients only inside
// their commits.

#include "Platform/LightingKit/LightingKit.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Modules/EnlightenInterface.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GI/Enlighten/AtlasedSystem.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/LightProbes.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class EnlightenSceneMapping;
class HLRTManager;

// A kit GUID and an engine hash are the same 16 bytes.
inline Geo::GeoGuid ToGeoGuid(const Hash128& hash)
{
    Geo::GeoGuid guid;
    std::memcpy(&guid, &hash, sizeof(guid));
    return guid;
}
inline Hash128 ToHash128(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    std::memcpy(&hash, &guid, sizeof(hash));
    return hash;
}
class Texture2D;

// Inserts the hash where it keeps the queue sorted, unless it is there.
void InsertSortedUnique(std::vector<Hash128>& queue, const Hash128& hash);

// The output textures of one system atlas: [0] irradiance, [1] directional
// output, [2] the atlas's RGBX texture. The kit's commits write texels under
// the lock and set the dirty flags; the main thread uploads under the lock and
// clears them.
struct SystemAtlasTextures
{
    int32_t textureIds[3] = {0, 0, 0};
    std::atomic<uint8_t> dirty[3] = {0, 0, 0};
    std::atomic<int32_t> referenceCount{1};
    std::mutex lock;
};

// {data hash, kit GUID} of the systems or probe sets in the kit, sorted by
// data hash (duplicates dropped) whenever it is read.
class GIEntrySet
{
public:
    struct Entry
    {
        Hash128 dataHash;
        Hash128 guid;
    };

    void Add(const Hash128& dataHash, const Hash128& guid);
    void Remove(const Hash128& dataHash);
    void Clear();
    void Normalize();
    // SpookyHash128 of the sorted data hashes one by one from seeds 0, 0; the
    // zero hash when empty (comparable with Hash128Set::GetContentHash).
    Hash128 GetContentHash();
    size_t Size();
    const Entry& operator[](size_t i);

private:
    std::vector<Entry> m_Entries;
    bool m_Dirty = false;
};

// {light hash, instance id} of the lights in the kit, sorted by hash with
// equal hashes dropped whenever it is read; only the hash is compared.
class RealtimeLightSet
{
public:
    void Add(const RealtimeLightEntry& entry);
    void Clear();
    void Normalize();
    Hash128 GetContentHash();
    size_t Size();
    const RealtimeLightEntry& operator[](size_t i);
    // Removes the entries of these hashes (absent ones are ignored) by
    // moving the last entry into each place, highest place first.
    size_t RemoveHashes(const Hash128* hashes, size_t count);

private:
    std::vector<RealtimeLightEntry> m_Entries;
    bool m_Dirty = false;
};

// The kinds of GI debug texture (the codes select sampling in
// CreateGITexture).
enum GITextureType : int32_t
{
    kGITextureSizeOnly = 0,
    kGITextureAlbedo = 1,
    kGITextureEmission = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureInputLighting = 7,
};

// One lit input sample point of a system.
struct InputLightingPoint
{
    uint32_t flags = 0;
    ColorRGBA color{0, 0, 0, 1};
    float position[4] = {};
    float normal[4] = {};
    int32_t pointIndex = 0;
};

// Renders a system's albedo and emission into its texture data and hands
// them to the kit (system GUID, with emission, include baked emission).
class EnlightenRuntimeManager;
bool UpdateSystemAlbedoEmission(EnlightenRuntimeManager& manager, const Hash128& systemGuid, bool withEmission,
                                bool includeBakedEmission);
using GIAlbedoEmissionUpdate = bool (*)(EnlightenRuntimeManager& manager, const Hash128& systemGuid, bool withEmission,
                                        bool includeBakedEmission);

class EnlightenRuntimeManager : public IEnlighten
{
public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    bool UpdateRendererEmission(Renderer& renderer, const ColorRGBA& color) override;
    // The same by the renderer's instance id.
    bool UpdateRendererEmission(int32_t rendererInstanceID, const ColorRGBA& color);
    bool UpdateRendererMaterials(int32_t rendererInstanceID) override;
    void SceneLoaded(int32_t sceneHandle) override;
    void UpdateSceneData(const std::string& path) override;
    void UpdateAllMaterials() override;

    // The per-frame update (the GI hook).
    void Update();
    bool IsRealtimeGIEnabled() const;
    int32_t ComputeGIWorkerThreadCount(int32_t processorCount) const;

    // Synchronisation with the kit.
    void LoadMissingSystemData(const std::string& path, Hash128Set& wanted);
    void LoadMissingProbeSetData(const std::string& path, Hash128Set& wanted);
    void SyncSystems(Hash128Set& wanted, bool release);
    void SyncProbeSets(Hash128Set& wanted, bool release, const ProbeSetMap& probeSetMap);
    void SyncWithDataCache(const ProbeSetMap& probeSetMap);
    void RemoveAllFromKit(bool release);

    // Output textures.
    void* GetSystemOutputPointer(const Hash128& systemGuid, AtlasedSystem& system, int32_t output);
    int32_t GetAtlasRowBytes(const Hash128& systemGuid) const;
    Texture2D* GetSystemAtlasTextures(const Hash128& dataHash, int32_t slot) const;
    void PublishRealtimeLightmaps();
    void RefreshOutputTextures();
    void ReleaseUnusedAtlasTextures();
    void ReleaseAtlasTextures();

    Hash128 FindDataHashByGuid(const Hash128& guid) const;

    // What reaches the kit each frame before it solves.
    void ProcessMaterialRefreshQueue();
    void UpdateEnvironment();
    void UpdateRealtimeLights();
    void SendWorkerProperties(bool force);
    bool IssueAlbedoUpdate(const Hash128& systemGuid);
    void ProcessAlbedoUploadQueue();
    const float* GetLightFalloffCurve();

    // Debug textures of one system. GetGITexture makes a new hidden texture
    // the caller destroys; null when a piece is missing.
    Texture2D* GetGITexture(const Hash128& systemGuid, int32_t type);
    Hash128 GetGITextureHash(const Hash128& systemGuid, int32_t type) const;
    bool GetGITextureSize(const Hash128& systemGuid, int32_t type, int32_t& width, int32_t& height);
    bool GetGITexturePixels(const Hash128& systemGuid, int32_t type, ColorRGBA32* texels, int32_t texelCount);
    // -1 without data.
    int32_t GetInputLightingPointCount(const Hash128& systemGuid);
    // Waits for the kit's worker: never from a kit thread.
    bool GetInputLightingPoints(const Hash128& systemGuid, std::vector<InputLightingPoint>& out);

    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    GIDataCache& GetDataCache() { return m_DataCache; }
    const dynamic_array<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }

    bool m_SynchronousUpdate = false;
    std::vector<Hash128> m_MaterialRefreshQueue;
    std::vector<Hash128> m_AlbedoUploadQueue;
    int32_t m_AlbedoUploadCount = 0;
    int32_t m_OutputUpdateCount = 0;
    GIDataCache m_DataCache;
    int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    std::map<Hash128, Hash128> m_DataHashByGuid;
    std::map<Hash128, AtlasedSystem*> m_SystemByGuid;
    std::map<Hash128, SystemAtlasTextures*> m_AtlasTextures;
    std::map<Hash128, Enlighten::BaseProbeSet*> m_ProbeSetByGuid;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutput{kMemDynamicArray};
    GIEntrySet m_CurrentSystems;
    GIEntrySet m_CurrentProbeSets;
    Hash128 m_EnvironmentHash{};
    int32_t m_EnvironmentResolution = 8;
    void* m_EnvironmentBuffer = nullptr;
    int32_t m_EnvironmentBufferSize = 0;
    Hash128 m_EnvironmentGuid{};
    bool m_ForceEnabled = false;
    bool m_RefreshOutputTextures = true;
    uint64_t m_UpdateCount = 0;
    int32_t m_ProcessorCount = 0;
    RealtimeLightSet m_LightSet;
    float* m_LightFalloff = nullptr;
    // The three settings of the last worker-properties send.
    float m_SentIndirectOutputScale = 1.0f;
    float m_SentBounceScale = 0.9f;
    float m_SentTemporalCoherenceThreshold = 1.0f;
    // The material refresh's render (tests put their own here).
    GIAlbedoEmissionUpdate m_UpdateSystemAlbedoEmission = &UpdateSystemAlbedoEmission;

private:
    void CreateUpdateManager(const ProbeSetMap& probeSetMap);
    // The difference to apply; makes the update manager when additions need
    // one. False when there is nothing to do.
    bool DiffForSync(GIEntrySet& current, Hash128Set& wanted, const ProbeSetMap& probeSetMap,
                     std::vector<Hash128>& added, std::vector<GIEntrySet::Entry>& removed);
    void ApplySystemChanges(const std::vector<Hash128>& added, const std::vector<GIEntrySet::Entry>& removed);
    void ApplyProbeSetChanges(const std::vector<Hash128>& added, const std::vector<GIEntrySet::Entry>& removed,
                              const ProbeSetMap& probeSetMap);
    void ResizeProbeOutput(size_t probeCount);
    void QueueMaterialRefresh(const Hash128& guid);
    void ReleaseRecordTextures(SystemAtlasTextures& record);

    // The probe-set map of the last scene data update (hash to first probe).
    ProbeSetMap m_ProbeSetMap;
};

// The mapping of all loaded scenes (the active lightmap settings'), empty
// while none are loaded.
const EnlightenSceneMapping& GetRealtimeGISceneMapping();

// The scene's GI data folder: its folder, "GI", its file name without
// extension ("x/y/Lake.scene" gives "x/y/GI/Lake").
std::string GIDataPath(const std::string& scenePath);

void InitializeEnlightenRuntime(void* userData);
void CleanupEnlightenRuntime();
void EnlightenRuntimeFrameHook(int32_t argument);
bool HasEnlightenRuntimeManager();
EnlightenRuntimeManager* GetEnlightenRuntimeManager();
// Adds the module's start to the engine's runtime statics (order 0, no
// cleanup); the player calls it while it installs its modules.
void RegisterEnlightenRuntimeStatic();
