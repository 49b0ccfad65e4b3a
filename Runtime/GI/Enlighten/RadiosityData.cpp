/*
 * Keeps the realtime GI data of systems and probe sets in maps keyed by hash, beside sets that
 * record which hashes are loaded. The load functions fill an entry field by field; the system core
 * and probe set loads finish by noting the hash in a loaded-since-merge set, which
 * MergeGILoadedSets moves into the present set. The unload functions compare only the present set
 * with the wanted one, so a merge has to come first for new hashes to be considered. Material
 * workspaces are built from the loaded data when a getter finds its field null.
 */
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include "Runtime/Core/Utilities/Hash.h"

#include <algorithm>
#include <cstring>

// ---- Hash128Set ----------------------------------------------------------

void Hash128Set::Add(const Hash128& hash)
{
    // Appends without looking for duplicates; Sort drops them later, so Size can count a hash
    // twice until then.
    m_Elements.push_back(hash);
    m_NeedsSorting = true;
    m_ContentHashStale = true;
}

void Hash128Set::Remove(const Hash128& hash)
{
    for (size_t i = 0; i < m_Elements.size(); ++i)
    {
        if (m_Elements[i] == hash)
        {
            // Only the first match goes. Filling the gap from the back avoids shifting the rest
            // but can break the order, hence the sort flag.
            m_Elements[i] = m_Elements.back();
            m_Elements.pop_back();
            m_NeedsSorting = true;
            m_ContentHashStale = true;
            return;
        }
    }
}

void Hash128Set::Append(const Hash128Set& other)
{
    if (other.m_Elements.empty())
        return;
    m_Elements.insert(m_Elements.end(), other.m_Elements.begin(), other.m_Elements.end());
    m_NeedsSorting = true;
    m_ContentHashStale = true;
}

void Hash128Set::Clear()
{
    // Swapping with a fresh vector gives the storage back too, which clear() would keep.
    decltype(m_Elements)(LabeledAllocator<Hash128>(kMemGI)).swap(m_Elements);
    m_NeedsSorting = false;
    m_ContentHashStale = true;
}

void Hash128Set::Sort()
{
    if (!m_NeedsSorting)
        return;
    std::sort(m_Elements.begin(), m_Elements.end());
    // unique only drops neighbours, so it has to follow the sort. The content hash needs no flag
    // here: whatever sets m_NeedsSorting also marks the hash stale.
    m_Elements.erase(std::unique(m_Elements.begin(), m_Elements.end()), m_Elements.end());
    m_NeedsSorting = false;
}

bool Hash128Set::Contains(const Hash128& hash) const
{
    // A linear search, because the elements may be unsorted at this point.
    return std::find(m_Elements.begin(), m_Elements.end(), hash) != m_Elements.end();
}

const Hash128& Hash128Set::GetContentHash()
{
    // The seeds carry over from one element to the next, so the result depends on order and
    // duplicates; sorting first makes equal sets hash alike. An empty set gives 0, 0.
    Sort();
    if (m_ContentHashStale)
    {
        uint64_t seed1 = 0, seed2 = 0;
        for (const Hash128& h : m_Elements)
            SpookyHash128(&h, sizeof(h), &seed1, &seed2);
        m_ContentHash.u64[0] = seed1;
        m_ContentHash.u64[1] = seed2;
        m_ContentHashStale = false;
    }
    return m_ContentHash;
}

size_t DiffHash128Sets(Hash128Set& present, Hash128Set& wanted, Hash128Set* added, Hash128Set* removed)
{
    if (present.GetContentHash() == wanted.GetContentHash())
        return 0;
    present.Sort();
    wanted.Sort();
    size_t count = 0, i = 0, j = 0;
    // Walks both sorted sets in step. With present {1, 3} and wanted {2, 3}: 1 < 2 goes to
    // removed, 2 < 3 goes to added, 3 matches and advances both, and the count is 2. Once one set
    // is used up, the rest of the other goes to its own side.
    while (i < present.Size() || j < wanted.Size())
    {
        if (j == wanted.Size() || (i < present.Size() && present[i] < wanted[j]))
        {
            if (removed)
                removed->Add(present[i]);
            ++i, ++count;
        }
        else if (i == present.Size() || wanted[j] < present[i])
        {
            if (added)
                added->Add(wanted[j]);
            ++j, ++count;
        }
        else
            ++i, ++j;
    }
    return count;
}

// ---- RadiosityData -------------------------------------------------------

bool GetRadiosityTextureSize(const RadiosityData& data, int32_t& width, int32_t& height)
{
    if (data.systemCore == nullptr)
        return false;
    return Enlighten::GetTextureSize(data.systemCore, 1, width, height);
}

namespace
{
// The on-demand fields; the buffers hold a lock object that ends with them.
void FreeRadiosityOnDemandFields(RadiosityData& data)
{
    // These two were built inside GeoAlloc memory, so the destructor is run by hand before the
    // block is freed.
    if (data.albedoBuffer)
        data.albedoBuffer->~AlbedoBuffer();
    if (data.emissiveBuffer)
        data.emissiveBuffer->~EmissiveBuffer();
    Geo::GeoFree(data.dynamicMaterialWorkspace);
    Geo::GeoFree(data.albedoBuffer);
    Geo::GeoFree(data.emissiveBuffer);
    Geo::GeoFree(data.albedoTextureData);
    Geo::GeoFree(data.emissiveTextureData);
    data.dynamicMaterialWorkspace = nullptr;
    data.albedoBuffer = nullptr;
    data.emissiveBuffer = nullptr;
    data.albedoTextureData = nullptr;
    data.emissiveTextureData = nullptr;
}
} // namespace

bool CreateRadiosityWorkspaces(RadiosityData& data)
{
    // The workspaces are sized from these loaded parts, so the call fails until system core,
    // cluster albedo and input workspace are all there; visibility data is not needed.
    if (data.systemCore == nullptr || data.materialData == nullptr || data.inputWorkspace == nullptr)
        return false;
    // Each step replaces what an earlier, failed call left.
    FreeRadiosityOnDemandFields(data);

    if (void* memory = Geo::GeoAlloc(Enlighten::CalcDynamicMaterialWorkspaceSize(data.materialData)))
    {
        data.dynamicMaterialWorkspace = Enlighten::CreateDynamicMaterialWorkspace(data.materialData, memory);
        // The field is null after a failed creation and no longer leads to the block, so it is
        // freed through the local pointer.
        if (data.dynamicMaterialWorkspace == nullptr)
            Geo::GeoFree(memory);
    }
    if (void* memory = Geo::GeoAlloc(Enlighten::CalcAlbedoBufferSize(data.inputWorkspace)))
    {
        data.albedoBuffer = Enlighten::CreateAlbedoBuffer(data.inputWorkspace, memory);
        if (data.albedoBuffer == nullptr)
            Geo::GeoFree(memory);
    }
    if (void* memory = Geo::GeoAlloc(Enlighten::CalcEmissiveBufferSize(data.inputWorkspace)))
    {
        data.emissiveBuffer = Enlighten::CreateEmissiveBuffer(data.inputWorkspace, memory);
        if (data.emissiveBuffer == nullptr)
            Geo::GeoFree(memory);
    }

    int32_t width = 0, height = 0;
    if (Enlighten::GetTextureSize(data.systemCore, 1, width, height) && width > 0 && height > 0)
    {
        // Four bytes a texel: 64 x 32 gives 8192 bytes. Widening before multiplying keeps the
        // product out of int32_t.
        const size_t bytes = size_t(width) * size_t(height) * 4;
        data.albedoTextureData = static_cast<uint8_t*>(Geo::GeoAlloc(bytes));
        data.emissiveTextureData = static_cast<uint8_t*>(Geo::GeoAlloc(bytes));
        if (data.albedoTextureData)
            std::memset(data.albedoTextureData, 0, bytes);
        if (data.emissiveTextureData)
            std::memset(data.emissiveTextureData, 0, bytes);
    }
    // False still leaves the parts that did succeed in data; a later call or ReleaseRadiosityData
    // frees them.
    return data.dynamicMaterialWorkspace && data.albedoBuffer && data.emissiveBuffer && data.albedoTextureData &&
           data.emissiveTextureData;
}

namespace
{
template <class T> T* RadiosityOnDemand(RadiosityData& data, T* RadiosityData::*field)
{
    // The result is ignored because the wanted field may be filled even when another part failed.
    // A rebuild replaces all five on-demand fields, so pointers taken earlier from the other
    // getters do not survive it.
    if (data.*field == nullptr)
        CreateRadiosityWorkspaces(data);
    return data.*field;
}
} // namespace

uint8_t* RadiosityData::GetAlbedoTextureData()
{
    return RadiosityOnDemand(*this, &RadiosityData::albedoTextureData);
}
uint8_t* RadiosityData::GetEmissiveTextureData()
{
    return RadiosityOnDemand(*this, &RadiosityData::emissiveTextureData);
}
Enlighten::AlbedoBuffer* RadiosityData::GetAlbedoBuffer()
{
    return RadiosityOnDemand(*this, &RadiosityData::albedoBuffer);
}
Enlighten::EmissiveBuffer* RadiosityData::GetEmissiveBuffer()
{
    return RadiosityOnDemand(*this, &RadiosityData::emissiveBuffer);
}
Enlighten::DynamicMaterialWorkspace* RadiosityData::GetDynamicMaterialWorkspace()
{
    return RadiosityOnDemand(*this, &RadiosityData::dynamicMaterialWorkspace);
}

void ReleaseRadiosityData(RadiosityData& data)
{
    Enlighten::DeleteInputWorkspace(data.inputWorkspace);
    Enlighten::DeleteVisibilityData(data.visibilityData);
    Enlighten::DeleteRadSystemCore(data.systemCore);
    Enlighten::DeleteClusterAlbedoWorkspaceMaterialData(data.materialData);
    if (data.rgbxTexture)
        data.rgbxTexture->Release();
    DestroyTexelIdMap(data.texelIdMap);
    FreeRadiosityOnDemandFields(data);
    data = RadiosityData();
}

void ReleaseRadProbeSetData(RadProbeSetData& data)
{
    Enlighten::DeleteRadProbeSetCore(data.core);
    DestroyProbeSetPositions(data.positions);
    data = RadProbeSetData();
}

// ---- GIDataCache ---------------------------------------------------------

GIDataCache::~GIDataCache() = default;

namespace
{
template <class T, class ReadFunction>
bool LoadGIRadiosityField(GIDataCache& cache, const std::string& dataFolder, const Hash128& hash,
                          T* RadiosityData::*field, ReadFunction read)
{
    T* object = nullptr;
    if (!read(object, dataFolder, hash))
        return false;
    // The map entry is made only after a successful read, so a failed one leaves no empty entry
    // behind.
    cache.systems[hash].*field = object;
    return true;
}
} // namespace

bool LoadGIInputWorkspace(GIDataCache& cache, const std::string& dataFolder, const Hash128& hash)
{
    return LoadGIRadiosityField(cache, dataFolder, hash, &RadiosityData::inputWorkspace,
                                [](auto& out, const std::string& f, const Hash128& h) {
                                    return ReadGIInputWorkspaceFile(out, f, h);
                                });
}

bool LoadGIVisibilityData(GIDataCache& cache, const std::string& dataFolder, const Hash128& hash)
{
    return LoadGIRadiosityField(cache, dataFolder, hash, &RadiosityData::visibilityData, ReadGIVisibilityDataFile);
}

bool LoadGIClusterAlbedo(GIDataCache& cache, const std::string& dataFolder, const Hash128& hash)
{
    return LoadGIRadiosityField(cache, dataFolder, hash, &RadiosityData::materialData, ReadGIClusterAlbedoFile);
}

bool LoadGISystemCore(GIDataCache& cache, const std::string& dataFolder, const Hash128& hash)
{
    if (!LoadGIRadiosityField(cache, dataFolder, hash, &RadiosityData::systemCore,
                              [](auto& out, const std::string& f, const Hash128& h) {
                                  return ReadGIRadSystemCoreFile(out, f, h);
                              }))
        return false;
    if (!LoadGIRadiosityField(cache, dataFolder, hash, &RadiosityData::rgbxTexture, ReadGIRGBXTextureFile) ||
        !LoadGIRadiosityField(cache, dataFolder, hash, &RadiosityData::texelIdMap, ReadGITexelIdMapFile))
    {
        // Removes the whole entry, not just the core: input workspace, visibility data and
        // materials loaded earlier for this hash go too.
        RemoveGISystem(cache, hash);
        return false;
    }
    cache.systemsLoadedSinceMerge.Add(hash);
    return true;
}

bool LoadGIProbeSet(GIDataCache& cache, const std::string& dataFolder, const Hash128& hash)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!ReadGIRadProbeSetCoreFile(core, dataFolder, hash))
        return false;
    // Stored before the positions are read, so that RemoveGIProbeSet can free the core if that
    // read fails.
    cache.probeSets[hash].core = core;
    ProbeSetPositions* positions = nullptr;
    if (!ReadGIProbeSetPositionsFile(positions, dataFolder, hash))
    {
        RemoveGIProbeSet(cache, hash);
        return false;
    }
    cache.probeSets[hash].positions = positions;
    cache.probeSetsLoadedSinceMerge.Add(hash);
    return true;
}

void MergeGILoadedSets(GIDataCache& cache)
{
    cache.presentSystems.Append(cache.systemsLoadedSinceMerge);
    cache.systemsLoadedSinceMerge.Clear();
    cache.presentProbeSets.Append(cache.probeSetsLoadedSinceMerge);
    cache.probeSetsLoadedSinceMerge.Clear();
}

namespace
{
void UnloadGIHashesNotIn(GIDataCache& cache, Hash128Set& present, Hash128Set& wanted,
                         void (*remove)(GIDataCache&, const Hash128&))
{
    Hash128Set removed;
    if (DiffHash128Sets(present, wanted, nullptr, &removed) == 0)
        return;
    // Walks a separate copy, since remove reorders the present set as it goes.
    for (const Hash128& hash : removed)
        remove(cache, hash);
}
} // namespace

void UnloadGISystemsNotIn(GIDataCache& cache, Hash128Set& wanted)
{
    UnloadGIHashesNotIn(cache, cache.presentSystems, wanted, RemoveGISystem);
}

void UnloadGIProbeSetsNotIn(GIDataCache& cache, Hash128Set& wanted)
{
    UnloadGIHashesNotIn(cache, cache.presentProbeSets, wanted, RemoveGIProbeSet);
}

namespace
{
template <class Entry>
void RemoveGIEntry(std::map<Hash128, Entry>& entries, Hash128Set& present, Hash128Set& loaded, const Hash128& hash,
                   void (*release)(Entry&))
{
    // The hash must not refer into the map or either set: erasing the entry or moving set elements
    // could change it before its last use. Both sets are updated because the hash may be loaded
    // but not yet merged.
    auto it = entries.find(hash);
    if (it != entries.end())
    {
        release(it->second);
        entries.erase(it);
    }
    present.Remove(hash);
    loaded.Remove(hash);
}
} // namespace

void RemoveGISystem(GIDataCache& cache, const Hash128& hash)
{
    RemoveGIEntry(cache.systems, cache.presentSystems, cache.systemsLoadedSinceMerge, hash, ReleaseRadiosityData);
}

void RemoveGIProbeSet(GIDataCache& cache, const Hash128& hash)
{
    RemoveGIEntry(cache.probeSets, cache.presentProbeSets, cache.probeSetsLoadedSinceMerge, hash,
                  ReleaseRadProbeSetData);
}

RadiosityData* FindRadiosityData(GIDataCache& cache, const Hash128& hash)
{
    // find is used because operator[] would add an empty entry for an unknown hash. The pointer
    // stays valid while other entries come and go, until this one is removed.
    auto it = cache.systems.find(hash);
    return it == cache.systems.end() ? nullptr : &it->second;
}

const RadiosityData* FindRadiosityData(const GIDataCache& cache, const Hash128& hash)
{
    auto it = cache.systems.find(hash);
    return it == cache.systems.end() ? nullptr : &it->second;
}

RadProbeSetData* FindRadProbeSetData(GIDataCache& cache, const Hash128& hash)
{
    // The same lifetime holds here: the pointer ends when RemoveGIProbeSet runs for this hash.
    auto it = cache.probeSets.find(hash);
    return it == cache.probeSets.end() ? nullptr : &it->second;
}
