// Keeps the lighting kit's systems and probe sets equal to wanted sets of
// data hashes: loads missing data, adds and removes kit objects.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/KavelGPUTexture.h"
#include "Runtime/GI/Enlighten/KavelGPUTextureUpdater.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/Player/PlayerSettings.h"

#include <cstring>

namespace
{
// Hashes of wanted missing from current go to added, entries of current not
// wanted to removed; 0 (nothing filled) when the contents are equal.
size_t DiffGIEntrySet(GIEntrySet& current, Hash128Set& wanted, std::vector<Hash128>& added,
                      std::vector<GIEntrySet::Entry>& removed)
{
    // Equal content hashes end the call before any walk, so a synchronisation that changes nothing
    // leaves both output lists untouched.
    if (current.GetContentHash() == wanted.GetContentHash())
        return 0;
    wanted.Sort();
    size_t i = 0, j = 0;
    const size_t currentSize = current.Size();
    // A merge walk over two lists in ascending hash order; the order is what lets one comparison
    // prove a hash absent from the other side. With current {1, 3} and wanted {2, 3}, 1 goes to
    // removed, 2 goes to added, and 3 advances both indices.
    while (i < currentSize || j < wanted.Size())
    {
        // The bounds tests come first so that neither list is read past its end; once one list
        // runs out, the rest of the other goes wholly to removed or added.
        if (j >= wanted.Size() || (i < currentSize && current[i].dataHash < wanted[j]))
            removed.push_back(current[i++]);
        else if (i >= currentSize || wanted[j] < current[i].dataHash)
            added.push_back(wanted[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
    return added.size() + removed.size();
}
} // namespace

// Fills the data cache only. Nothing reaches the kit here, so a synchronisation has to follow
// before a loaded system takes part in lighting.
void EnlightenRuntimeManager::LoadMissingSystemData(const std::string& path, Hash128Set& wanted)
{
    wanted.Sort();
    for (const Hash128& hash : wanted)
    {
        if (FindRadiosityData(m_DataCache, hash) != nullptr)
            continue;
        // All four even when one fails, so the log names every missing file.
        bool loaded = LoadGIInputWorkspace(m_DataCache, path, hash);
        // The load call stands left of && so that an earlier failure cannot short-circuit it.
        loaded = LoadGIVisibilityData(m_DataCache, path, hash) && loaded;
        loaded = LoadGISystemCore(m_DataCache, path, hash) && loaded;
        loaded = LoadGIClusterAlbedo(m_DataCache, path, hash) && loaded;
        if (!loaded)
            ConsoleErrorPrintf("Failed loading Enlighten system data for hash: 0x%s\n", Hash128ToString(hash).c_str());
    }
}

// The result of the load is not looked at: a probe set that could not be loaded shows up later as
// the warning in ApplyProbeSetChanges.
void EnlightenRuntimeManager::LoadMissingProbeSetData(const std::string& path, Hash128Set& wanted)
{
    wanted.Sort();
    for (const Hash128& hash : wanted)
        if (FindRadProbeSetData(m_DataCache, hash) == nullptr)
            LoadGIProbeSet(m_DataCache, path, hash);
}

bool EnlightenRuntimeManager::DiffForSync(GIEntrySet& current, Hash128Set& wanted, const ProbeSetMap& probeSetMap,
                                          std::vector<Hash128>& added, std::vector<GIEntrySet::Entry>& removed)
{
    // A true result promises the callers a non-null m_UpdateManager, which they use without a test
    // of their own.
    if (DiffGIEntrySet(current, wanted, added, removed) == 0)
        return false;
    if (m_UpdateManager != nullptr)
        return true;
    // Nothing is in a kit that does not exist; additions make it.
    if (added.empty())
        return false;
    CreateUpdateManager(probeSetMap);
    if (m_UpdateManager == nullptr)
        return false;
    // Creating the manager synchronises with the data cache and may have changed current, so the
    // first difference is stale. Both lists are emptied because DiffGIEntrySet appends to them.
    added.clear();
    removed.clear();
    // Nothing may be left to do here, when the creation already added what was wanted.
    return DiffGIEntrySet(current, wanted, added, removed) != 0;
}

void EnlightenRuntimeManager::SyncSystems(Hash128Set& wanted, bool release)
{
    std::vector<Hash128> added;
    std::vector<GIEntrySet::Entry> removed;
    if (!DiffForSync(m_CurrentSystems, wanted, m_ProbeSetMap, added, removed))
        return;
    // The kit objects go before their cached data, since the kit was handed pointers into that
    // data (workspace, visibility, core).
    ApplySystemChanges(added, removed);
    if (release)
        for (const GIEntrySet::Entry& entry : removed)
        {
            // The flush has to precede the removal of the cache data, so that commands already
            // queued are dealt with while the data still exists.
            m_UpdateManager->Flush();
            RemoveGISystem(m_DataCache, entry.dataHash);
        }
}

// Works as SyncSystems does, but takes the caller's map, because each added probe set needs its
// first probe's index in the shared output.
void EnlightenRuntimeManager::SyncProbeSets(Hash128Set& wanted, bool release, const ProbeSetMap& probeSetMap)
{
    std::vector<Hash128> added;
    std::vector<GIEntrySet::Entry> removed;
    if (!DiffForSync(m_CurrentProbeSets, wanted, probeSetMap, added, removed))
        return;
    ApplyProbeSetChanges(added, removed, probeSetMap);
    if (release)
        for (const GIEntrySet::Entry& entry : removed)
        {
            m_UpdateManager->Flush();
            RemoveGIProbeSet(m_DataCache, entry.dataHash);
        }
}

void EnlightenRuntimeManager::SyncWithDataCache(const ProbeSetMap& probeSetMap)
{
    if (m_UpdateManager == nullptr)
    {
        CreateUpdateManager(probeSetMap);
        return; // the creation synchronises with the cache
    }
    // The cache's own set of present systems is the wanted set, so whatever the cache no longer
    // lists leaves the kit. The release loop runs over a separate list of removed entries, not
    // over this set.
    SyncSystems(m_DataCache.presentSystems, true);
    SyncProbeSets(m_DataCache.presentProbeSets, true, probeSetMap);
}

void EnlightenRuntimeManager::RemoveAllFromKit(bool release)
{
    // Against an empty wanted set every current entry counts as removed and none as added, so this
    // call never creates an update manager, and the empty probe-set map is never searched.
    Hash128Set none;
    const ProbeSetMap noProbeSets;
    SyncSystems(none, release);
    SyncProbeSets(none, release, noProbeSets);
}

void EnlightenRuntimeManager::ApplySystemChanges(const std::vector<Hash128>& added,
                                                 const std::vector<GIEntrySet::Entry>& removed)
{
    bool changed = false;
    // Removals run before additions because the maps are keyed by GUID: if new data has the GUID
    // of an outgoing system, erasing afterwards would drop the new entry.
    for (const GIEntrySet::Entry& entry : removed)
    {
        const auto it = m_SystemByGuid.find(entry.guid);
        if (it != m_SystemByGuid.end() && it->second != nullptr)
        {
            AtlasedSystem* system = it->second;
            // The active index is checked against the number of spaces before it is used; an index
            // of -1, for example, gives a null space.
            const int32_t active = system->GetActiveSolutionSpaceIndex();
            Enlighten::SolutionSpace* space =
                active >= 0 && active < system->GetNumSolutionSpaces() ? system->GetSolutionSpace(active) : nullptr;
            m_UpdateManager->ReleaseSystemSolutionSpaces(&space, 1);
        }
        // The system pointer must not be used after this call, and the map entry holding it is
        // erased just below.
        m_UpdateManager->RemoveSystem(ToGeoGuid(entry.guid), false);
        m_DataHashByGuid.erase(entry.guid);
        m_SystemByGuid.erase(entry.guid);
        m_CurrentSystems.Remove(entry.dataHash);
        changed = true;
    }

    for (const Hash128& hash : added)
    {
        const std::string name = Hash128ToString(hash);
        RadiosityData* data = FindRadiosityData(m_DataCache, hash);
        // A skipped hash is not entered in m_CurrentSystems, so the next synchronisation that
        // wants it finds it as added and tries again.
        if (data == nullptr || data->systemCore == nullptr)
        {
            ConsoleWarningPrintf("Error adding Enlighten system data: %s. RadiosityData is missing.\n", name.c_str());
            continue;
        }
        // The data hash names the cached data, while this GUID from the system core names the
        // object inside the kit; m_DataHashByGuid links the two.
        const Hash128 guid = ToHash128(data->systemCore->m_SystemId);
        // The static cast is unchecked: it holds only while the manager's AllocateSystem makes
        // AtlasedSystem objects.
        auto* system = static_cast<AtlasedSystem*>(
            m_UpdateManager->AllocateSystem(data->inputWorkspace, data->visibilityData, 1));
        if (system == nullptr)
        {
            ConsoleErrorPrintf("Error adding Enlighten system %s: Failed to allocate system.\n", name.c_str());
            continue;
        }
        if (!m_UpdateManager->AddSystem(system))
        {
            m_UpdateManager->RemoveSystem(ToGeoGuid(guid), false);
            ConsoleErrorPrintf("Error adding Enlighten system %s: Failed to add system to manager.\n", name.c_str());
            continue;
        }
        // Only the first two slots are filled, irradiance and directional output; the other two
        // stay null.
        Enlighten::IGpuTexture* textures[4] = {nullptr, nullptr, nullptr, nullptr};
        for (int32_t output = 0; output < 2; ++output)
        {
            const int32_t rowPitch = GetAtlasRowBytes(guid);
            void* texels = GetSystemOutputPointer(guid, *system, output);
            // Width and height are the system's own, but the row pitch is the atlas's, so writing
            // steps over neighbouring systems. With a pitch of 4096 bytes, row 3 starts 12288
            // bytes after texels.
            KavelGPUTextureUpdater* updater = CreateKavelGPUTextureUpdater(
                Enlighten::kCpuTextureKind, rowPitch, texels, data->systemCore->m_OutputWidth,
                data->systemCore->m_OutputHeight, GetActiveColorSpace(), 5, output);
            textures[output] = CreateKavelGPUTexture(updater);
        }
        Enlighten::SolutionSpace* space =
            m_UpdateManager->AllocateSystemSolutionSpace(data->systemCore, textures, Enlighten::kIrradianceFormatRGBM8);
        if (space == nullptr)
        {
            // Taken out again (the kit released the textures with the failed
            // space), so a later synchronisation adds it afresh.
            m_UpdateManager->RemoveSystem(ToGeoGuid(guid), false);
            ConsoleErrorPrintf("Error adding Enlighten system %s: Failed to allocate system solution space.\n",
                               name.c_str());
            continue;
        }
        system->SetSolutionSpaces(&space, 1);
        m_UpdateManager->GetWorker()->EnqueueCommand(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid>(
            ToGeoGuid(guid), &Enlighten::BaseSystem::SetEnvironmentGuid, ToGeoGuid(m_EnvironmentGuid)));
        // Reached only after every step that can fail. The set and both maps must change together,
        // as removal relies on all three.
        m_CurrentSystems.Add(hash, guid);
        m_SystemByGuid[guid] = system;
        m_DataHashByGuid[guid] = hash;
        QueueMaterialRefresh(guid);
        changed = true;
    }
    // Sent once for the whole batch, and not at all when every addition failed and nothing was
    // removed.
    if (changed)
        m_UpdateManager->SetUpdateCountForAll(-1);
}

void EnlightenRuntimeManager::ApplyProbeSetChanges(const std::vector<Hash128>& added,
                                                   const std::vector<GIEntrySet::Entry>& removed,
                                                   const ProbeSetMap& probeSetMap)
{
    bool changed = false;
    // Removed first for the same reason as systems: the maps are keyed by GUID.
    for (const GIEntrySet::Entry& entry : removed)
    {
        m_UpdateManager->RemoveProbeSet(ToGeoGuid(entry.guid), false);
        m_DataHashByGuid.erase(entry.guid);
        m_ProbeSetByGuid.erase(entry.guid);
        m_CurrentProbeSets.Remove(entry.dataHash);
        changed = true;
    }
    for (const Hash128& hash : added)
    {
        const std::string name = Hash128ToString(hash);
        RadProbeSetData* data = FindRadProbeSetData(m_DataCache, hash);
        if (data == nullptr || data->core == nullptr)
        {
            ConsoleWarningPrintf("Error adding Enlighten probeset %s: Data not available.\n", name.c_str());
            continue;
        }
        const Hash128 guid = ToHash128(data->core->m_ProbeSetId);
        // A negative result means the map lacks this hash. With 100 output probes, a set of 4
        // starting at 96 ends exactly at 100 and fits; a set of 5 does not and is skipped without
        // a log line.
        const int32_t first = probeSetMap.FindOffset(hash);
        // Unknown to the light probes, or not fitting their probes: the kit
        // would write outside the output.
        if (first < 0 || size_t(first) + data->core->m_ProbeCount > m_ProbeOutput.size())
            continue;
        const float* positions = nullptr;
        // Too few positions count as none, so the kit gets null rather than an array shorter than
        // the probe count.
        if (data->positions != nullptr && data->positions->positions.size() >= data->core->m_ProbeCount)
            positions = &data->positions->positions.data()->x;
        // The kit writes coefficients straight into m_ProbeOutput from this set's first probe on,
        // so that storage must not move while the set is in the kit. The size test avoids indexing
        // an empty array, which a set of zero probes at offset 0 would otherwise reach.
        Enlighten::BaseProbeSet* probeSet = m_UpdateManager->AllocateProbeSet(
            data->core, 0, positions, 9, m_ProbeOutput.size() > 0 ? m_ProbeOutput[size_t(first)].sh : nullptr);
        if (probeSet == nullptr)
        {
            ConsoleErrorPrintf("Error adding Enlighten probe set: Failed to allocate probe set %s.\n", name.c_str());
            continue;
        }
        if (!m_UpdateManager->AddProbeSet(probeSet))
        {
            // The manager did not take the set, so it is released here, before any map or set
            // records it.
            probeSet->Release();
            ConsoleErrorPrintf("Error adding Enlighten probe set: Failed to add probe set %s to update manager.\n",
                               name.c_str());
            continue;
        }
        m_UpdateManager->GetWorker()->EnqueueCommand(
            Enlighten::SetParameterCommand<Enlighten::BaseProbeSet, Geo::GeoGuid>(
                ToGeoGuid(guid), &Enlighten::BaseProbeSet::SetEnvironmentGuid, ToGeoGuid(m_EnvironmentGuid)));
        // As with systems, recorded only on full success, so a failed set is tried again by a
        // later synchronisation.
        m_ProbeSetByGuid[guid] = probeSet;
        m_DataHashByGuid[guid] = hash;
        m_CurrentProbeSets.Add(hash, guid);
        changed = true;
    }
    if (changed)
        m_UpdateManager->SetUpdateCountForAll(-1);
}
