// What the runtime manager hands the kit each frame before it solves:
// re-rendered albedo and emission, the environment, the worker settings and
// the realtime lights.

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/RenderSettings.h"

#include <algorithm>
#include <cstring>

// ---- RealtimeLightSet ------------------------------------------------------

void RealtimeLightSet::Add(const RealtimeLightEntry& entry)
{
    m_Entries.push_back(entry);
    // Sorting is put off until something reads the set, so a run of additions costs one sort and
    // not one per light.
    m_Dirty = true;
}

void RealtimeLightSet::Clear()
{
    m_Entries.clear();
    // An empty set is already sorted and unique.
    m_Dirty = false;
}

void RealtimeLightSet::Normalize()
{
    if (!m_Dirty)
        return;
    // The sort is stable and std::unique keeps the first of equal entries, so of several lights
    // with the same hash the one added first survives, with its instance ID.
    std::stable_sort(m_Entries.begin(), m_Entries.end(),
                     [](const RealtimeLightEntry& a, const RealtimeLightEntry& b) { return a.hash < b.hash; });
    m_Entries.erase(std::unique(m_Entries.begin(), m_Entries.end(),
                                [](const RealtimeLightEntry& a, const RealtimeLightEntry& b)
                                { return a.hash == b.hash; }),
                    m_Entries.end());
    m_Dirty = false;
}

Hash128 RealtimeLightSet::GetContentHash()
{
    Normalize();
    // Each step takes the result so far as its seed, which makes the hash depend on order.
    // Normalizing first is what lets two sets with the same lights compare equal whatever order
    // they were added in. An empty set hashes to zero.
    Hash128 result{};
    for (const RealtimeLightEntry& entry : m_Entries)
        SpookyHash128(entry.hash.bytes, sizeof(entry.hash.bytes), &result.u64[0], &result.u64[1]);
    return result;
}

size_t RealtimeLightSet::Size()
{
    Normalize();
    return m_Entries.size();
}

const RealtimeLightEntry& RealtimeLightSet::operator[](size_t i)
{
    Normalize();
    // The index refers to sorted order. The reference holds only until the set is next changed or
    // sorted again.
    return m_Entries[i];
}

size_t RealtimeLightSet::RemoveHashes(const Hash128* hashes, size_t count)
{
    Normalize();
    std::vector<size_t> positions;
    positions.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The binary search needs the order made by Normalize, so all positions are found before
        // the first entry is moved. Unknown hashes are ignored, and a hash given twice is counted
        // once after the unique step below.
        const auto it =
            std::lower_bound(m_Entries.begin(), m_Entries.end(), hashes[i],
                             [](const RealtimeLightEntry& entry, const Hash128& hash) { return entry.hash < hash; });
        if (it != m_Entries.end() && it->hash == hashes[i])
            positions.push_back(size_t(it - m_Entries.begin()));
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Runs from the highest position down, so the last entry moved into a gap is never one still
    // waiting for removal. Taking positions 1 and 3 out of A B C D drops D first and then puts C
    // over B, leaving A C. Going upwards, position 3 would no longer exist after the first step.
    for (size_t k = positions.size(); k-- > 0;)
    {
        m_Entries[positions[k]] = m_Entries.back();
        m_Entries.pop_back();
    }
    // Filling gaps from the end breaks the sorted order, so the next reader has to sort again.
    if (!positions.empty())
        m_Dirty = true;
    return positions.size();
}

// ---- Feeds -----------------------------------------------------------------

namespace
{
struct SolverSettings
{
    // These values apply as they stand when no lightmap settings are loaded.
    float indirectOutputScale = 1.0f;
    float bounceScale = 1.0f;
    float temporalCoherenceThreshold = 1.0f;
};

SolverSettings ReadSolverSettings()
{
    SolverSettings settings;
    if (const LightmapSettings* lightmaps = GetLightmapSettingsIfLoaded())
    {
        const GISettings& gi = lightmaps->GetGISettings();
        settings.indirectOutputScale = gi.m_IndirectOutputScale;
        settings.bounceScale = gi.m_BounceScale;
        settings.temporalCoherenceThreshold = gi.m_TemporalCoherenceThreshold;
    }
    return settings;
}
} // namespace

void EnlightenRuntimeManager::ProcessMaterialRefreshQueue()
{
    std::sort(m_MaterialRefreshQueue.begin(), m_MaterialRefreshQueue.end());
    const bool withEmission = IsRealtimeGIEnabled();
    // Only systems whose albedo or emission was really updated move on to the upload queue; the
    // others are dropped when this queue is cleared. The callback must not queue refreshes itself,
    // as that would change the vector under the loop.
    for (const Hash128& guid : m_MaterialRefreshQueue)
        if (m_UpdateSystemAlbedoEmission != nullptr && m_UpdateSystemAlbedoEmission(*this, guid, withEmission, false))
            InsertSortedUnique(m_AlbedoUploadQueue, guid);
    m_MaterialRefreshQueue.clear();
}

void EnlightenRuntimeManager::UpdateEnvironment()
{
    // Without render settings there is no scene sky to take: the kit keeps
    // what it has.
    const RenderSettings* renderSettings = GetRenderSettingsPtr();
    if (m_UpdateManager == nullptr || renderSettings == nullptr)
        return;
    const LightmapSettings* lightmaps = GetLightmapSettingsIfLoaded();
    // Without settings only a forced runtime updates; it takes the sky.
    const bool realtimeEnvironment =
        lightmaps != nullptr ? lightmaps->GetGISettings().HasRealtimeEnvironmentLighting() : m_ForceEnabled;
    // The zero hash stands for no environment. Turning realtime environment lighting off therefore
    // shows up as a changed hash and leads to the removal below, once.
    const Hash128 wanted = realtimeEnvironment ? ComputeGIEnvironmentHash(renderSettings) : Hash128{};
    if (wanted == m_EnvironmentHash)
        return;
    const Geo::GeoGuid guid = ToGeoGuid(m_EnvironmentGuid);
    if (!(wanted == Hash128{}))
    {
        // The buffer is kept between calls and replaced only when the resolution changes its size;
        // a resolution of 32 needs 32 * 32 * 96 = 98304 bytes.
        const int32_t size = m_EnvironmentResolution * m_EnvironmentResolution * 96;
        if (m_EnvironmentBufferSize != size)
        {
            KAVEL_FREE(kMemGI, m_EnvironmentBuffer);
            m_EnvironmentBuffer = KAVEL_MALLOC_ALIGNED(kMemGI, size_t(size), 16);
            // A failed allocation is noted as size 0, so the next environment change tries to
            // allocate again.
            m_EnvironmentBufferSize = m_EnvironmentBuffer != nullptr ? size : 0;
        }
        float* faces = static_cast<float*>(m_EnvironmentBuffer);
        if (RenderGIEnvironment(renderSettings, m_EnvironmentResolution, faces))
            m_UpdateManager->UpdateEnvironment(guid, m_EnvironmentResolution, faces);
        else
            m_UpdateManager->RemoveEnvironment(guid);
    }
    else
    {
        m_UpdateManager->RemoveEnvironment(guid);
    }
    m_UpdateManager->MarkEnvironmentChanged();
    // Stored even if rendering failed and the environment was removed, so the attempt is not
    // repeated every frame but only when the hash changes.
    m_EnvironmentHash = wanted;
}

void EnlightenRuntimeManager::UpdateRealtimeLights()
{
    if (m_UpdateManager == nullptr)
        return;
    const uint32_t mask = IsRealtimeGIEnabled() ? 4u : 0u;
    std::vector<GILight> lights;
    EnumerateGILights(GetLightManager(), lights, mask, false);

    RealtimeLightSet wanted;
    for (const GILight& light : lights)
        wanted.Add({ComputeGILightHash(light), light.instanceID});
    // The usual case in a still scene: both sets hash the same and nothing is sent.
    if (wanted.GetContentHash() == m_LightSet.GetContentHash())
        return;

    std::vector<RealtimeLightEntry> added;
    std::vector<Hash128> removed;
    // Walks both sorted sets side by side. With 1 3 in the kit and 2 3 wanted, 1 is removed, 2 is
    // added and 3 is passed over. A light whose properties changed has a new hash, so it appears
    // as one removal and one addition.
    size_t i = 0, j = 0;
    const size_t currentSize = m_LightSet.Size(), wantedSize = wanted.Size();
    while (i < currentSize || j < wantedSize)
    {
        if (j >= wantedSize || (i < currentSize && m_LightSet[i].hash < wanted[j].hash))
            removed.push_back(m_LightSet[i++].hash);
        else if (i >= currentSize || wanted[j].hash < m_LightSet[i].hash)
            added.push_back(wanted[j++]);
        else
        {
            ++i;
            ++j;
        }
    }

    // The kit knows a light by its hash, so the old version of a changed light must be taken out
    // under its old hash. The set is then brought into line to match what the kit holds.
    for (const Hash128& hash : removed)
        m_UpdateManager->RemoveLight(ToGeoGuid(hash));
    m_LightSet.RemoveHashes(removed.data(), removed.size());

    const float* falloff = GetLightFalloffCurve();
    for (const RealtimeLightEntry& entry : added)
    {
        m_LightSet.Add(entry);
        // The light of the entry: the enumeration's record of its instance.
        const auto it = std::find_if(lights.begin(), lights.end(),
                                     [&entry](const GILight& light) { return light.instanceID == entry.instanceID; });
        if (it != lights.end())
            SendGILightToUpdateManager(entry, *it, m_UpdateManager, falloff);
    }
}

void EnlightenRuntimeManager::SendWorkerProperties(bool force)
{
    if (m_UpdateManager == nullptr)
        return;
    const SolverSettings settings = ReadSolverSettings();
    // The last sent values are compared exactly, which works because they are stored unrounded
    // just as they were read. A set m_ForceSend gets past the test and is reset below, so it
    // causes a single send.
    if (!force && m_WorkerProperties.m_UpdateMode == 2 && m_WorkerProperties.m_ForceSend == 0 &&
        settings.indirectOutputScale == m_SentIndirectOutputScale && settings.bounceScale == m_SentBounceScale &&
        settings.temporalCoherenceThreshold == m_SentTemporalCoherenceThreshold)
        return;
    m_WorkerProperties.m_ConvergenceRate = 0.2f;
    m_WorkerProperties.m_ForceSend = 0;
    m_SentIndirectOutputScale = settings.indirectOutputScale;
    m_SentBounceScale = settings.bounceScale;
    m_SentTemporalCoherenceThreshold = settings.temporalCoherenceThreshold;
    m_WorkerProperties.m_IndirectOutputScale = settings.indirectOutputScale;
    m_WorkerProperties.m_BounceScale = settings.bounceScale;
    m_WorkerProperties.m_TemporalCoherenceThreshold = settings.temporalCoherenceThreshold;
    m_WorkerProperties.m_UpdateMode = 2;
    m_UpdateManager->SetWorkerProperties(m_WorkerProperties);
    m_UpdateManager->SetUpdateCountForAll(-1);
}

bool EnlightenRuntimeManager::IssueAlbedoUpdate(const Hash128& systemGuid)
{
    // The queue holds system guids while the cache is keyed by data hash, so the guid is
    // translated first.
    RadiosityData* data = FindRadiosityData(m_DataCache, FindDataHashByGuid(systemGuid));
    if (data == nullptr || m_UpdateManager == nullptr)
        return false;
    Enlighten::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    if (albedo == nullptr || emissive == nullptr || workspace == nullptr || data->materialData == nullptr)
        return false;
    Enlighten::UpdateAlbedoBuffer(workspace, data->materialData, albedo);
    Enlighten::UpdateEmissiveBuffer(workspace, data->materialData, emissive);
    Enlighten::SystemAlbedoData albedoData;
    // Clears the fields that are not set below, so the command carries no stray values.
    std::memset(&albedoData, 0, sizeof(albedoData));
    albedoData.m_AlbedoBuffer = albedo;
    albedoData.m_EmissiveBuffer = emissive;
    albedoData.m_MarkChanged = 1;
    // The command carries pointers to the buffers, not their contents. The radiosity data must
    // therefore outlive the worker's use of it, which is why scene changes flush the kit before
    // data is unloaded.
    m_UpdateManager->GetWorker()->EnqueueCommand(
        Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(
            ToGeoGuid(systemGuid), &Enlighten::BaseSystem::SetAlbedoData, albedoData));
    return true;
}

void EnlightenRuntimeManager::ProcessAlbedoUploadQueue()
{
    if (m_AlbedoUploadQueue.empty())
        return;
    // A system that fails is reported and dropped, not tried again; it returns to the queue only
    // with its next material or emission change.
    for (const Hash128& guid : m_AlbedoUploadQueue)
        if (!IssueAlbedoUpdate(guid))
            ConsoleErrorPrintf("Failed to issue albedo update.\n");
    ++m_AlbedoUploadCount;
    m_AlbedoUploadQueue.clear();
}

const float* EnlightenRuntimeManager::GetLightFalloffCurve()
{
    // Built on first use and kept until the destructor frees it. If the allocation fails the
    // result is null, and the next call tries again.
    if (m_LightFalloff == nullptr)
    {
        m_LightFalloff =
            static_cast<float*>(KAVEL_MALLOC(kMemGI, sizeof(float) * size_t(Enlighten::kFalloffTableSize)));
        if (m_LightFalloff != nullptr)
            FillGILightFalloff(m_LightFalloff);
    }
    return m_LightFalloff;
}
