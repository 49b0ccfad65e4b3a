/*
 * Owns the realtime GI runtime: it loads a scene's GI data, keeps the lighting kit in step with it
 * and drives the kit once per frame. A loaded scene goes through UpdateSceneData, which loads what
 * is missing, creates the kit's update manager if there is none and only then unloads what is no
 * longer wanted. Renderer changes just put system guids in sorted queues, which Update empties
 * before it lets the kit solve. Much of the order here follows from the kit holding addresses
 * inside the cached data, the probe output and the atlas textures, so it must let go of them
 * before they move or are freed. The module functions at the end create the single manager and
 * tear it down.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GI/Enlighten/GIAlbedoEmission.h"
#include "Runtime/GI/Enlighten/GIDebugOverlay.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <algorithm>
#include <cstring>

namespace
{
EnlightenRuntimeManager* s_Manager = nullptr;
Geo::AnsiAllocator* s_KitAllocator = nullptr;

void* KitAllocate(size_t size, size_t alignment, void*)
{
    // Alignment is raised to at least 16: a request for 4 gets 16, one for 64 stays 64.
    return KAVEL_MALLOC_ALIGNED(kMemGI, size, static_cast<int>(alignment < 16 ? 16 : alignment));
}

void KitFree(void* memory, void*)
{
    KAVEL_FREE(kMemGI, memory);
}

const ProbeSetMap& CurrentProbeSetMap()
{
    // A static empty map lets callers hold a reference even when no light probes are loaded.
    static const ProbeSetMap empty;
    const LightProbes* probes = GetCurrentLightProbes();
    return probes != nullptr ? probes->GetProbeSetMap() : empty;
}

void ContentHashStep(const Hash128& element, Hash128& result)
{
    // The result so far seeds the next hash, so the elements must come in a fixed order for two
    // sets to compare equal.
    uint64_t seed1 = result.u64[0];
    uint64_t seed2 = result.u64[1];
    SpookyHash128(element.bytes, sizeof(element.bytes), &seed1, &seed2);
    result.u64[0] = seed1;
    result.u64[1] = seed2;
}

Hash128Set ToHash128Set(const dynamic_array<Hash128>& hashes)
{
    Hash128Set set;
    for (const Hash128& hash : hashes)
        set.Add(hash);
    return set;
}
} // namespace

const EnlightenSceneMapping& GetRealtimeGISceneMapping()
{
    // Callers get a usable reference in any case; without settings, lookups simply find nothing.
    // Otherwise it points into the loaded settings and is valid only as long as they are.
    static const EnlightenSceneMapping empty;
    const LightmapSettings* settings = GetLightmapSettingsIfLoaded();
    return settings != nullptr ? settings->GetEnlightenSceneMapping() : empty;
}

// ---- GIEntrySet ----------------------------------------------------------

void GIEntrySet::Add(const Hash128& dataHash, const Hash128& guid)
{
    m_Entries.push_back({dataHash, guid});
    m_Dirty = true;
}

void GIEntrySet::Remove(const Hash128& dataHash)
{
    // The search needs sorted entries, and after normalizing there is at most one entry per data
    // hash, so removing one is enough.
    Normalize();
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), dataHash,
                               [](const Entry& e, const Hash128& h) { return e.dataHash < h; });
    if (it == m_Entries.end() || it->dataHash != dataHash)
        return;
    *it = m_Entries.back();
    m_Entries.pop_back();
    // The last entry now fills the gap, which may break the order.
    m_Dirty = true;
}

void GIEntrySet::Clear()
{
    m_Entries.clear();
    m_Dirty = false;
}

void GIEntrySet::Normalize()
{
    if (!m_Dirty)
        return;
    if (m_Entries.size() >= 2)
    {
        // Since the sort is stable, the entry added first wins among those with the same data
        // hash, and its guid is the one kept.
        std::stable_sort(m_Entries.begin(), m_Entries.end(),
                         [](const Entry& a, const Entry& b) { return a.dataHash < b.dataHash; });
        m_Entries.erase(std::unique(m_Entries.begin(), m_Entries.end(),
                                    [](const Entry& a, const Entry& b) { return a.dataHash == b.dataHash; }),
                        m_Entries.end());
    }
    m_Dirty = false;
}

Hash128 GIEntrySet::GetContentHash()
{
    Normalize();
    // Only the data hashes count; two sets that differ in guids alone hash the same.
    Hash128 result{};
    for (const Entry& entry : m_Entries)
        ContentHashStep(entry.dataHash, result);
    return result;
}

size_t GIEntrySet::Size()
{
    Normalize();
    return m_Entries.size();
}

const GIEntrySet::Entry& GIEntrySet::operator[](size_t i)
{
    Normalize();
    return m_Entries[i];
}

void InsertSortedUnique(std::vector<Hash128>& queue, const Hash128& hash)
{
    // The queue must already be sorted. Keeping it so means a system queued many times in one
    // frame is handled once.
    auto it = std::lower_bound(queue.begin(), queue.end(), hash);
    if (it == queue.end() || *it != hash)
        queue.insert(it, hash);
}

// ---- Paths -----------------------------------------------------------------

std::string GIDataPath(const std::string& scenePath)
{
    // The data lies in a GI folder beside the scene, under the scene's name: "Scenes/Cave.scene"
    // gives "Scenes/GI/Cave".
    return JoinPath(JoinPath(RemoveLastPathComponent(scenePath), "GI"),
                    StripPathExtension(GetLastPathComponent(scenePath)));
}

// ---- Construction and destruction ----------------------------------------

EnlightenRuntimeManager::EnlightenRuntimeManager()
{
    // A fixed guid, so that updating and removing the environment always refer to the same object
    // in the kit.
    m_EnvironmentGuid.u64[0] = 0;
    m_EnvironmentGuid.u64[1] = 8;
    m_ProcessorCount = GetProcessorCount();
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The probes hold the address of m_ProbeOutput, which is about to go away with this object.
    if (LightProbes* probes = GetCurrentLightProbes())
        probes->SetRealtimeCoefficients(nullptr);
    // The kit is emptied and updated before the cached data is released further down, as its
    // systems and probe sets work on that data.
    RemoveAllFromKit(true);
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Update();
    m_MaterialRefreshQueue.clear();
    m_AlbedoUploadQueue.clear();
    ReleaseAtlasTextures();
    m_LightSet.Clear();
    Hash128Clear(m_EnvironmentHash);
    for (auto& entry : m_DataCache.systems)
        ReleaseRadiosityData(entry.second);
    m_DataCache.systems.clear();
    m_DataCache.presentSystems.Clear();
    m_DataCache.systemsLoadedSinceMerge.Clear();
    for (auto& entry : m_DataCache.probeSets)
        ReleaseRadProbeSetData(entry.second);
    m_DataCache.probeSets.clear();
    m_DataCache.presentProbeSets.Clear();
    m_DataCache.probeSetsLoadedSinceMerge.Clear();
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    KAVEL_FREE(kMemGI, m_EnvironmentBuffer);
    m_EnvironmentBuffer = nullptr;
    m_EnvironmentBufferSize = 0;
    KAVEL_FREE(kMemGI, m_LightFalloff);
    m_LightFalloff = nullptr;
}

bool EnlightenRuntimeManager::IsRealtimeGIEnabled() const
{
    if (m_ForceEnabled)
        return true;
    const LightmapSettings* settings = GetLightmapSettingsIfLoaded();
    return settings != nullptr && settings->GetGISettings().m_EnableRealtimeLightmaps;
}

int32_t EnlightenRuntimeManager::ComputeGIWorkerThreadCount(int32_t processorCount) const
{
    const LightmapSettings* settings = GetLightmapSettingsIfLoaded();
    // 25 is used when no settings are loaded. The product is cut down to a whole number and at
    // least one thread is kept: 8 processors at 25 percent give 2 threads, while 2 processors give
    // 0.5, which becomes 0 and then 1.
    const int32_t usage = settings != nullptr ? settings->m_RuntimeCPUUsage : 25;
    const float fraction = std::clamp(static_cast<float>(usage) / 100.0f, 0.0f, 1.0f);
    int32_t count = static_cast<int32_t>(static_cast<float>(processorCount) * fraction);
    count = std::min(count, processorCount);
    return std::max(count, 1);
}

// ---- IEnlighten ----------------------------------------------------------

bool EnlightenRuntimeManager::UpdateRendererEmission(Renderer& renderer, const ColorRGBA& color)
{
    return UpdateRendererEmission(renderer.GetInstanceID(), color);
}

bool EnlightenRuntimeManager::UpdateRendererEmission(int32_t rendererInstanceID, const ColorRGBA& color)
{
    const EnlightenSceneMapping& mapping = GetRealtimeGISceneMapping();
    const EnlightenRendererInformation* information = mapping.FindRendererInformation(rendererInstanceID);
    // The system ID comes from the mapping, so it is checked against the list before it is used as
    // an index.
    if (information == nullptr || information->systemId < 0 ||
        size_t(information->systemId) >= mapping.m_Systems.size())
        return false;
    const EnlightenSystemInformation& system = mapping.m_Systems[size_t(information->systemId)];
    RadiosityData* data = FindRadiosityData(m_DataCache, system.radiositySystemHash);
    if (data == nullptr || !UpdateRendererEmissionColour(information->instanceHash, *data, color))
        return false;
    // The emission was written straight into the data, so the system skips the material refresh
    // and goes directly to the upload queue. That queue is keyed by the input system hash, not by
    // the radiosity hash used to find the data.
    InsertSortedUnique(m_AlbedoUploadQueue, system.inputSystemHash);
    return true;
}

bool EnlightenRuntimeManager::UpdateRendererMaterials(int32_t rendererInstanceID)
{
    const Hash128 guid = GetRealtimeGISceneMapping().GetRendererInputSystemHash(rendererInstanceID);
    // A zero hash means the renderer belongs to no system.
    if (guid == Hash128{})
        return false;
    InsertSortedUnique(m_MaterialRefreshQueue, guid);
    return true;
}

void EnlightenRuntimeManager::SceneLoaded(int32_t sceneHandle)
{
    std::string scenePath;
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        if (const RuntimeScene* scene = scenes->GetSceneByHandle(sceneHandle))
        {
            // A scene in the build list takes its path from there; any other scene uses its own.
            const int32_t buildIndex = scene->GetBuildIndex();
            const BuildSettings* build = GetBuildSettingsPtr();
            if (buildIndex != -1 && build != nullptr && buildIndex >= 0 &&
                static_cast<size_t>(buildIndex) < build->scenes.size())
                scenePath = build->scenes[static_cast<size_t>(buildIndex)];
            else
                scenePath = scene->GetPath();
        }
    UpdateSceneData(GIDataPath(scenePath));
}

void EnlightenRuntimeManager::UpdateAllMaterials()
{
    for (const auto& entry : m_SystemByGuid)
        InsertSortedUnique(m_MaterialRefreshQueue, entry.first);
}

void EnlightenRuntimeManager::QueueMaterialRefresh(const Hash128& guid)
{
    InsertSortedUnique(m_MaterialRefreshQueue, guid);
}

// ---- Scene data ------------------------------------------------------------

void EnlightenRuntimeManager::UpdateSceneData(const std::string& path)
{
    // Lets the worker finish its queued commands first, since the steps below replace data those
    // commands may point to.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Flush();
    const EnlightenSceneMapping& mapping = GetRealtimeGISceneMapping();
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.CollectRadiositySystemHashes(hashes);
    Hash128Set wantedSystems = ToHash128Set(hashes);
    hashes.clear();
    mapping.CopyProbeSetHashes(hashes);
    Hash128Set wantedProbeSets = ToHash128Set(hashes);

    LightProbes* probes = GetCurrentLightProbes();
    if (probes != nullptr)
        probes->RebuildProbeSetMap();

    LoadMissingSystemData(path, wantedSystems);
    LoadMissingProbeSetData(path, wantedProbeSets);

    const size_t probeCount = probes != nullptr ? probes->GetProbeCount() : 0;
    // The output array is rebuilt if the number of probes or the collection of probe sets changed.
    // This comes before m_ProbeSetMap is refilled, so the old probe sets leave the kit under the
    // old map.
    if (probeCount != m_ProbeOutput.size() ||
        wantedProbeSets.GetContentHash() != m_DataCache.presentProbeSets.GetContentHash())
        ResizeProbeOutput(probeCount);

    m_ProbeSetMap.GetEntries().clear();
    if (probes != nullptr)
        for (const ProbeSetMapEntry& entry : probes->GetProbeSetMap().GetEntries())
            m_ProbeSetMap.GetEntries().push_back(entry);

    if (m_UpdateManager == nullptr)
        CreateUpdateManager(m_ProbeSetMap);

    // The kit is matched to the wanted sets before the cache unloads the rest, so nothing is freed
    // while the kit still uses it. The final SyncWithDataCache then works from the cleaned-up
    // cache.
    SyncSystems(wantedSystems, true);
    SyncProbeSets(wantedProbeSets, true, m_ProbeSetMap);

    MergeGILoadedSets(m_DataCache);
    UnloadGISystemsNotIn(m_DataCache, wantedSystems);
    UnloadGIProbeSetsNotIn(m_DataCache, wantedProbeSets);

    SyncWithDataCache(m_ProbeSetMap);

    // Attached last, when the array has its final size and address.
    if (probes != nullptr)
        probes->SetRealtimeCoefficients(&m_ProbeOutput);

    if (IsRealtimeGIEnabled())
    {
        UpdateAllMaterials();
        // A value that differs from the zero hash and, for practical purposes, from any computed
        // one, so the next UpdateEnvironment sends or removes the environment whatever was there
        // before.
        m_EnvironmentHash.u64[0] = ~uint64_t(0);
        m_EnvironmentHash.u64[1] = ~uint64_t(0);
    }
    PublishRealtimeLightmaps();
}

void EnlightenRuntimeManager::ResizeProbeOutput(size_t probeCount)
{
    // The light probes and the kit's probe sets hold addresses inside the
    // array: detach, and take the probe sets out of the kit (keeping their
    // data), before it moves; they come back with the new addresses.
    if (LightProbes* probes = GetCurrentLightProbes())
        if (probes->GetRealtimeCoefficients() == &m_ProbeOutput)
            probes->SetRealtimeCoefficients(nullptr);
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Flush();
    Hash128Set none;
    SyncProbeSets(none, false, m_ProbeSetMap);
    // The second flush waits for the removals just made, so the worker no longer writes into the
    // array when it is resized.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Flush();
    m_ProbeOutput.resize_uninitialized(probeCount);
    // The resize leaves the memory uninitialized, and readers may look at the coefficients before
    // the first solve has written them.
    if (probeCount > 0)
        std::memset(m_ProbeOutput.data(), 0, probeCount * sizeof(SphericalHarmonicsL2));
    // The probe sets are added again by the synchronisation that follows.
}

void EnlightenRuntimeManager::CreateUpdateManager(const ProbeSetMap& probeSetMap)
{
    if (m_UpdateManager != nullptr)
    {
        // The old manager is emptied, flushed and its worker stopped before it is released. The
        // cached data stays loaded, so the new manager can be filled from it at the end.
        RemoveAllFromKit(false);
        m_UpdateManager->Flush();
        m_UpdateManager->ShutdownWorkerThread();
        m_UpdateManager->Update();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // A new manager has no environment, which is what the zero hash stands for; UpdateEnvironment
    // will send the current one again.
    Hash128Clear(m_EnvironmentHash);
    m_WorkerThreadCount = ComputeGIWorkerThreadCount(m_ProcessorCount);

    Enlighten::UpdateManagerProperties properties;
    properties.m_SolveType = 1;
    properties.m_IrradianceOutputFormat = Enlighten::kIrradianceFormatRGBM8;
    properties.m_CubemapOutputFormat = Enlighten::kIrradianceFormatRGBM8;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_InputLightingPrecisionHint = 0;
    properties.m_UseEntireProbeSetSolver = false;
    properties.m_WorkerThreadAffinity = -1;
    properties.m_ThreadGroup = CreateHLRTThreadGroup(m_WorkerThreadCount);
    m_UpdateManager = CreateHLRTManager(properties);
    if (m_UpdateManager == nullptr)
    {
        // No manager exists to take over the thread group, so it has to be released here.
        if (properties.m_ThreadGroup != nullptr)
            properties.m_ThreadGroup->Release();
        return;
    }
    // Forced, because the new manager has received nothing yet, even though the settings may equal
    // the values last sent to the old one.
    SendWorkerProperties(true);
    SyncWithDataCache(probeSetMap);
}

// ---- Per frame -------------------------------------------------------------

void EnlightenRuntimeManager::Update()
{
    if (!IsRealtimeGIEnabled() || m_UpdateManager == nullptr)
        return;
    // The thread count is fixed when the manager is created, so a changed CPU usage setting means
    // building a new one.
    if (m_WorkerThreadCount != ComputeGIWorkerThreadCount(m_ProcessorCount))
    {
        CreateUpdateManager(CurrentProbeSetMap());
        if (m_UpdateManager == nullptr)
            return;
    }
    // When the kit is behind, the whole frame is skipped. The queues keep their content, so
    // changes are delayed and not lost.
    if (m_UpdateManager->IsUpdateQueueFull() && !m_SynchronousUpdate)
        return;

    // The material refresh must come before the albedo upload, since it fills the queue that the
    // upload empties; the other way round, changes would arrive a frame late.
    ProcessMaterialRefreshQueue();
    UpdateEnvironment();
    UpdateRealtimeLights();
    SendWorkerProperties(false);
    ProcessAlbedoUploadQueue();

    if (m_SynchronousUpdate)
    {
        // Asks one update of each system, then repeats until every count is back at 0. With no
        // systems the loop runs exactly once.
        for (const auto& entry : m_SystemByGuid)
            entry.second->SetPendingUpdateCount(1);
        bool pending = true;
        while (pending)
        {
            m_UpdateManager->Update();
            ++m_UpdateCount;
            // The kit's update queues the solve; the counts drop when it ran.
            m_UpdateManager->Flush();
            pending = false;
            for (const auto& entry : m_SystemByGuid)
                pending = pending || entry.second->GetPendingUpdateCount() > 0;
        }
    }
    else
    {
        m_UpdateManager->Update();
        ++m_UpdateCount;
    }

    bool probesChanged = false;
    if (m_RefreshOutputTextures)
    {
        RefreshOutputTextures();
        // The call stands on the left of the || so that it runs for each probe set; the other way
        // round, the first change would leave the remaining flags uncleared.
        for (const auto& entry : m_ProbeSetByGuid)
            probesChanged = entry.second->ReadAndClearNewOutput() || probesChanged;
    }
    // Comes after the upload, and frees records whose last system has gone since the previous
    // frame.
    ReleaseUnusedAtlasTextures();
    if (probesChanged)
        GlobalCallbacks::Get().probeDataChanged.Invoke();
}

Hash128 EnlightenRuntimeManager::FindDataHashByGuid(const Hash128& guid) const
{
    const auto it = m_DataHashByGuid.find(guid);
    // An unknown guid gives the zero hash.
    return it != m_DataHashByGuid.end() ? it->second : Hash128{};
}

// ---- Module ----------------------------------------------------------------

void InitializeEnlightenRuntime(void*)
{
    if (s_Manager != nullptr)
        return;
    // The allocator is installed before the manager exists, so that whatever the kit allocates for
    // the manager goes through it.
    s_KitAllocator = KavelNew<Geo::AnsiAllocator>(kMemGI, &KitAllocate, &KitFree, nullptr);
    Geo::InstallAllocator(s_KitAllocator);
    s_Manager = KavelNew<EnlightenRuntimeManager>(kMemGI);
    SetIEnlighten(s_Manager);
    // Registered once: engine cleanup invokes the list, and an entry removed
    // while the list runs would make it skip the next one.
    static bool cleanupRegistered = false;
    if (!cleanupRegistered)
        GlobalCallbacks::Get().beforeObjectsDestroyed.Register(&CleanupEnlightenRuntime);
    cleanupRegistered = true;
    GetPlayerLoopHooks().slots[kLoopHookGIUpdate] = &EnlightenRuntimeFrameHook;
}

void CleanupEnlightenRuntime()
{
    // The interface and the hook are cleared only if they still point to this runtime, so one that
    // replaced it is left alone.
    if (GetIEnlighten() == s_Manager)
        SetIEnlighten(nullptr);
    if (GetPlayerLoopHooks().slots[kLoopHookGIUpdate] == &EnlightenRuntimeFrameHook)
        GetPlayerLoopHooks().slots[kLoopHookGIUpdate] = nullptr;
    // The manager goes before the allocator, because its destructor releases kit objects whose
    // memory came from there.
    KavelDelete(s_Manager, kMemGI);
    s_Manager = nullptr;
    Geo::InstallAllocator(nullptr);
    KavelDelete(s_KitAllocator, kMemGI);
    s_KitAllocator = nullptr;
}

void EnlightenRuntimeFrameHook(int32_t)
{
    // The hook may be called while no manager exists, in which case the frame does nothing.
    if (s_Manager != nullptr)
        s_Manager->Update();
}

bool HasEnlightenRuntimeManager()
{
    return s_Manager != nullptr;
}

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return s_Manager;
}

void RegisterEnlightenRuntimeStatic()
{
    static bool registered = false;
    // Makes repeated calls harmless: the initializer and the debug overlay are registered once.
    if (registered)
        return;
    registered = true;
    RuntimeStaticRegistry::Add(&InitializeEnlightenRuntime, nullptr, 0, nullptr);
    // The debug view of the runtime's systems comes with it.
    RegisterGIDebugOverlayStatic();
}
