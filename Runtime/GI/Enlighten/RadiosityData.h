#pragma once

// The realtime GI data cache: per radiosity system and per probe set the
// precomputed data loaded from the scene's GI files, which hashes are
// present, and the per-system material workspaces made on first use.

#include "Platform/LightingKit/GeoBase.h"
#include "Platform/LightingKit/LightingKitData.h"
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A sorted set of hashes with a cached content hash.
class Hash128Set
{
public:
    void Add(const Hash128& hash);
    // Moves the last element into the removed one's place.
    void Remove(const Hash128& hash);
    void Append(const Hash128Set& other);
    void Clear();
    // Sorts (ascending, duplicates dropped) when it was changed.
    void Sort();
    bool Contains(const Hash128& hash) const;
    // SpookyHash128 of the sorted elements one by one from seeds 0, 0.
    const Hash128& GetContentHash();

    size_t Size() const { return m_Elements.size(); }
    bool Empty() const { return m_Elements.empty(); }
    const Hash128& operator[](size_t i) const { return m_Elements[i]; }
    const Hash128* begin() const { return m_Elements.data(); }
    const Hash128* end() const { return m_Elements.data() + m_Elements.size(); }

private:
    std::vector<Hash128, LabeledAllocator<Hash128>> m_Elements{LabeledAllocator<Hash128>(kMemGI)};
    bool m_NeedsSorting = false;
    bool m_ContentHashStale = true;
    Hash128 m_ContentHash{};
};

// Hashes only in wanted go to added, only in present to removed; returns
// added + removed (0 without filling anything when the content is equal).
size_t DiffHash128Sets(Hash128Set& present, Hash128Set& wanted, Hash128Set* added, Hash128Set* removed);

struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    Enlighten::VisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* systemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Geo::GeoRGBXTexture* rgbxTexture = nullptr;
    TexelIdMap* texelIdMap = nullptr;
    uint8_t* albedoTextureData = nullptr;
    uint8_t* emissiveTextureData = nullptr;
    Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

    // Each creates the on-demand fields first when the field is null; null
    // when creation failed.
    uint8_t* GetAlbedoTextureData();
    uint8_t* GetEmissiveTextureData();
    Enlighten::AlbedoBuffer* GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
    uint8_t* GetAlbedoTextureDataNoCreate() const { return albedoTextureData; }
    uint8_t* GetEmissiveTextureDataNoCreate() const { return emissiveTextureData; }
};

// Level-1 texture size of the system core; false without one.
bool GetRadiosityTextureSize(const RadiosityData& data, int32_t& width, int32_t& height);
bool CreateRadiosityWorkspaces(RadiosityData& data);
// Frees every block of the entry through the kit; every field null after.
void ReleaseRadiosityData(RadiosityData& data);

struct RadProbeSetData
{
    Enlighten::RadProbeSetCore* core = nullptr;
    ProbeSetPositions* positions = nullptr;
};
void ReleaseRadProbeSetData(RadProbeSetData& data);

struct GIDataCache
{
    GIDataCache() = default;
    ~GIDataCache();
    GIDataCache(const GIDataCache&) = delete;
    GIDataCache& operator=(const GIDataCache&) = delete;

    Hash128Set presentSystems;
    Hash128Set systemsLoadedSinceMerge;
    std::map<Hash128, RadiosityData> systems;
    Hash128Set presentProbeSets;
    Hash128Set probeSetsLoadedSinceMerge;
    std::map<Hash128, RadProbeSetData> probeSets;
};

bool LoadGIInputWorkspace(GIDataCache& cache, const std::string& dataFolder, const Hash128& hash);
bool LoadGIVisibilityData(GIDataCache& cache, const std::string& dataFolder, const Hash128& hash);
bool LoadGIClusterAlbedo(GIDataCache& cache, const std::string& dataFolder, const Hash128& hash);
bool LoadGISystemCore(GIDataCache& cache, const std::string& dataFolder, const Hash128& hash);
bool LoadGIProbeSet(GIDataCache& cache, const std::string& dataFolder, const Hash128& hash);
void MergeGILoadedSets(GIDataCache& cache);
void UnloadGISystemsNotIn(GIDataCache& cache, Hash128Set& wanted);
void UnloadGIProbeSetsNotIn(GIDataCache& cache, Hash128Set& wanted);
void RemoveGISystem(GIDataCache& cache, const Hash128& hash);
void RemoveGIProbeSet(GIDataCache& cache, const Hash128& hash);
RadiosityData* FindRadiosityData(GIDataCache& cache, const Hash128& hash);
const RadiosityData* FindRadiosityData(const GIDataCache& cache, const Hash128& hash);
RadProbeSetData* FindRadProbeSetData(GIDataCache& cache, const Hash128& hash);
