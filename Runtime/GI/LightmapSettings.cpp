/*
 * Holds the scene's lightmaps, GI settings and probe reference, and keeps renderer lightmap
 * indices right while scenes load and unload. The lightmap list is resolved into texture IDs in a
 * reference-counted block that others can acquire; the setters call UnshareData before they change
 * it, so a block already handed out stays as it was. An additive load first moves the new
 * renderers' indices and then appends the scene's lightmaps and GI systems to the active settings.
 * An unload cuts those ranges out and shifts the indices behind them, and a change of active scene
 * copies the merged lists to the new scene's settings.
 */
#include "Runtime/GI/LightmapSettings.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Modules/EnlightenInterface.h"
#include "Runtime/Core/Modules/ITerrainManager.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/Persistent/AwakeOrderQueue.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <cstring>

KAVEL_IMPLEMENT_CLASS(LightmapSettings)

template <> struct SerializeTraits<LightmapData>
{
    static const char* GetTypeString() { return "LightmapData"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = true;
    static constexpr size_t kMinimumSerializedSize = 24;

    template <class TransferFunction> static void Transfer(LightmapData& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Lightmap, "m_Lightmap");
        transfer.Transfer(data.m_IndirectLightmap, "m_IndirectLightmap");
    }
};

template <class TransferFunction> void GISettings::Transfer(TransferFunction& transfer)
{
    // Version 2 replaced the boolean m_DynamicEnv with m_EnvironmentLightingMode; the conversion
    // at the end handles older data.
    transfer.SetVersion(2);
    TRANSFER(m_BounceScale);
    TRANSFER(m_IndirectOutputScale);
    TRANSFER(m_AlbedoBoost);
    TRANSFER(m_TemporalCoherenceThreshold);
    if constexpr (TransferFunction::IsWriting())
    {
        // Baked environment lighting without baked lightmaps is stored as realtime.
        uint32_t mode = m_EnvironmentLightingMode == 1 && !m_EnableBakedLightmaps ? 0u : m_EnvironmentLightingMode;
        // A local copy is written, so saving doesn't change the live setting. Mode 1 with baked
        // lightmaps off goes out as 0 and is read back as 0.
        transfer.Transfer(mode, "m_EnvironmentLightingMode");
    }
    else
        TRANSFER(m_EnvironmentLightingMode);
    TRANSFER(m_EnableBakedLightmaps);
    TRANSFER(m_EnableRealtimeLightmaps);
    // The bools above take single bytes, so the stream is padded before whatever follows.
    transfer.Align();
    if constexpr (TransferFunction::IsConverting())
    {
        // Data of version 1 or lower has only the boolean: true becomes mode 0 (realtime) and
        // false mode 1 (baked).
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? 0u : 1u;
        }
    }
}

// The template's body is in this source file, so the versions that other files link against have
// to be instantiated here.
KAVEL_INSTANTIATE_TRANSFER(GISettings)

SharedLightmapSettingsData::SharedLightmapSettingsData() : LightmapSettingsData{0, 1, nullptr, 0, nullptr, 0} {}

// The base is set up with null arrays and zero counts instead of the other's pointers, since two
// owners of one array would delete it twice. The resize calls then allocate arrays of this
// object's own.
SharedLightmapSettingsData::SharedLightmapSettingsData(const SharedLightmapSettingsData& other)
    : ThreadSharedObject(other), LightmapSettingsData{other.bakedDataMode, other.lightmapsMode, nullptr, 0, nullptr, 0}
{
    ResizeLightmaps(other.lightmapCount);
    // With a count of 0 both pointers are null, and memcpy must not be given null pointers even
    // for zero bytes.
    if (other.lightmapCount > 0)
        std::memcpy(m_OwnedLightmaps, other.lightmaps, other.lightmapCount * sizeof(StaticLightmapTextures));
    ResizeDynamicLightmaps(other.dynamicLightmapCount);
    if (other.dynamicLightmapCount > 0)
        std::memcpy(m_OwnedDynamicLightmaps, other.dynamicLightmaps,
                    other.dynamicLightmapCount * sizeof(DynamicLightmapTextures));
}

SharedLightmapSettingsData::~SharedLightmapSettingsData()
{
    // The public lightmaps and dynamicLightmaps pointers are aliases of these two arrays, so they
    // need no deletion of their own.
    delete[] m_OwnedLightmaps;
    delete[] m_OwnedDynamicLightmaps;
}

// Replaces the array and keeps none of its contents; the new entries are zeroed. Pointers to the
// old array dangle afterwards, so a block that others hold has to be unshared first. The public
// pointer and the count change together, and a count of 0 gives a null pointer.
void SharedLightmapSettingsData::ResizeLightmaps(uint32_t count)
{
    delete[] m_OwnedLightmaps;
    m_OwnedLightmaps = count > 0 ? new StaticLightmapTextures[count]() : nullptr;
    lightmaps = m_OwnedLightmaps;
    lightmapCount = count;
}

void SharedLightmapSettingsData::ResizeDynamicLightmaps(uint32_t count)
{
    delete[] m_OwnedDynamicLightmaps;
    m_OwnedDynamicLightmaps = count > 0 ? new DynamicLightmapTextures[count]() : nullptr;
    dynamicLightmaps = m_OwnedDynamicLightmaps;
    dynamicLightmapCount = count;
}

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
    m_SharedData = KavelNew<SharedLightmapSettingsData>(kMemDefault);
}

LightmapSettings::~LightmapSettings()
{
    // This gives up only the settings' own reference. A block that someone acquired lives on until
    // that holder releases it too.
    if (m_SharedData != nullptr)
        m_SharedData->ReleaseWithLabel(kMemDefault);
    m_SharedData = nullptr;
}

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    // Reading ends by storing the lightmaps mode in the shared block, so this object needs a block
    // of its own by then.
    if constexpr (TransferFunction::IsReading())
        UnshareData();
    // A remapping pass unshares only when it writes values back.
    if constexpr (TransferFunction::IsRemapping())
        if (transfer.IsWritingBack())
            UnshareData();
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    TRANSFER(m_EnlightenSceneMapping);
    TRANSFER(m_LightProbes);
    StoredAsVector<dynamic_array<LightmapData>> lightmaps{m_Lightmaps};
    transfer.Transfer(lightmaps, "m_Lightmaps");
    // The mode lives in the shared block and not in a member, so it passes through a local
    // variable that the conversion below can still correct.
    int32_t lightmapsMode = GetLightmapsMode();
    transfer.Transfer(lightmapsMode, "m_LightmapsMode");
    transfer.Align();
    TRANSFER(m_GISettings);
    TRANSFER(m_RuntimeCPUUsage);
    if constexpr (TransferFunction::IsConverting())
    {
        // The limits add up: data of version 1 gets both corrections, version 3 only the mode, and
        // version 4 or later neither. The mode read above is overwritten, not combined.
        if (transfer.IsStoredVersionAtMost(3))
            lightmapsMode = 1;
        if (transfer.IsStoredVersionAtMost(1))
        {
            m_GISettings.m_EnableBakedLightmaps = true;
            m_GISettings.m_EnableRealtimeLightmaps = false;
        }
    }
    // Stored after the conversion so that the corrected mode is the one kept.
    if constexpr (TransferFunction::IsReading())
        GetSharedData().lightmapsMode = lightmapsMode;
}

KAVEL_IMPLEMENT_SERIALIZE(LightmapSettings)

void LightmapSettings::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Transfer only fills the list of references. The texture IDs that go with it are looked up
    // here, once loading is done.
    RebuildLightmapTextureIDs();
}

void LightmapSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_RuntimeCPUUsage = 25;
    // The GI settings return to their in-class defaults. The lightmap list, the probe reference
    // and the shared block are not touched by these two assignments.
    m_GISettings = GISettings();
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    // An unset reference is answered without a lookup; a set one can still give null when it does
    // not resolve to a LightProbes object.
    if (m_LightProbes.IsNull())
        return nullptr;
    return PPtr<LightProbes>::Cast(Object::ResolveReadReference(m_LightProbes.GetInstanceID(), false));
}

bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetProbeCount() > 0;
}

bool LightmapSettings::HasTetrahedralizedLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    // Probes can exist without a mesh over them, so this can be false while HasLightProbes is
    // true. Without cells, FindTetrahedron has nothing to walk and leaves the weights unset.
    return probes != nullptr && !probes->GetData().m_Tetrahedralization.m_Tetrahedra.empty();
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    // The first lightmap speaks for the whole list, so the lightmaps are expected to share one
    // encoding. An empty list or a texture that can't be resolved falls through to the default
    // values below.
    if (!m_Lightmaps.empty())
        if (const Texture2D* lightmap = m_Lightmaps[0].m_Lightmap.Dereference())
        {
            // Both the active color space and the texture's stored one have to agree before the
            // linear decode values are chosen.
            const bool linear = GetActiveColorSpace() == 1 && lightmap->GetStoredColorSpace() != 0;
            return GetTextureDecodeValues(lightmap->GetUsageMode(), linear);
        }
    return GetTextureDecodeValues(0, false);
}

Vector4f LightmapSettings::GetDynamicLightmapDecodeValues() const
{
    // Only the second component depends on the color space: 0.45454547 in color space 0 and 1 in
    // any other.
    return Vector4f(5.0f, GetActiveColorSpace() == 0 ? 0.45454547f : 1.0f, 0.0f, 0.0f);
}

SharedLightmapSettingsData& LightmapSettings::GetSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = KavelNew<SharedLightmapSettingsData>(kMemDefault);
    return *m_SharedData;
}

// Hands out the current block with an added reference that the caller has to release. Later
// changes through the setters go to a copy, so the caller can go on reading this block.
const SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    SharedLightmapSettingsData& data = GetSharedData();
    data.AddRef();
    return &data;
}

void LightmapSettings::UnshareData()
{
    // With a count of 1 this object is the sole holder and can change the block in place.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    // The copy is made before the old reference is released, because that release may free the
    // block if the other holders have let go meanwhile. With a count of 3 the old block stays with
    // its two other holders, and this object goes on with the copy.
    SharedLightmapSettingsData* copy = KavelNew<SharedLightmapSettingsData>(kMemDefault, *m_SharedData);
    m_SharedData->ReleaseWithLabel(kMemDefault);
    m_SharedData = copy;
}

void LightmapSettings::RebuildLightmapTextureIDs()
{
    // Has to come before the resize, which deletes the array that holders of the old block may
    // still be reading.
    UnshareData();
    SharedLightmapSettingsData& data = GetSharedData();
    data.ResizeLightmaps(static_cast<uint32_t>(m_Lightmaps.size()));
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const auto* lightmap = PPtr<Texture2D>::Cast(
            Object::ResolveReadReference(m_Lightmaps[i].m_Lightmap.GetInstanceID(), false));
        const auto* indirect = PPtr<Texture2D>::Cast(
            Object::ResolveReadReference(m_Lightmaps[i].m_IndirectLightmap.GetInstanceID(), false));
        // Entry i always belongs to m_Lightmaps[i]. A missing texture gets the black one instead
        // of being left out, since skipping it would shift all later entries away from the
        // renderers' indices.
        data.GetLightmaps()[i] = {GetTextureIDOrBlack(lightmap), GetTextureIDOrBlack(indirect)};
    }
}

// Replaces the realtime textures with a copy of the given array; null counts as an empty one. The
// array must not be this object's own, because the resize can free it before the copy is made.
void LightmapSettings::SetRealtimeLightmapTextures(const DynamicLightmapTextures* textures, uint32_t count)
{
    UnshareData();
    SharedLightmapSettingsData& data = GetSharedData();
    data.ResizeDynamicLightmaps(textures != nullptr ? count : 0);
    if (data.dynamicLightmapCount > 0)
        std::memcpy(data.GetDynamicLightmaps(), textures, count * sizeof(DynamicLightmapTextures));
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    // The mode is part of the shared block, so holders of the old block keep the old mode.
    UnshareData();
    GetSharedData().lightmapsMode = mode;
}

// For callers that run while the settings are known to exist; the pointer version below can be
// tested for null.
LightmapSettings& GetLightmapSettings()
{
    return static_cast<LightmapSettings&>(GetManagerFromContext(ManagerContext::kLightmapSettings));
}

LightmapSettings* GetLightmapSettingsIfLoaded()
{
    return static_cast<LightmapSettings*>(GetManagerPtrFromContext(ManagerContext::kLightmapSettings));
}

GISettings& GetGISettings()
{
    return GetLightmapSettings().GetGISettings();
}

LightProbes* GetCurrentLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettingsIfLoaded();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

// Gives a valid ID for a missing texture too, so the arrays built from it need no special case for
// empty slots.
TextureID GetTextureIDOrBlack(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : GetBlackTextureID();
}

// ---- Lightmaps across scene loads ----

namespace
{
// Indices from this value up are markers rather than positions in the list, and moving one would
// turn it into a real index. The limit of 65533 lightmaps keeps real indices at 65532 or below,
// clear of the markers.
constexpr uint16_t kFirstUnmovedLightmapIndex = 65534;
constexpr int32_t kMaxLightmaps = 65533;

RuntimeStaticRegistration s_LightmapSceneCallbackRegistration([](void*) { RegisterLightmapSceneCallbacks(); },
                                                              [](void*) { UnregisterLightmapSceneCallbacks(); });

void OffsetLightmapIndex(uint16_t& index, int32_t offset)
{
    // With an offset of 4, index 1 becomes 5, while 65535 stays as it is.
    if (index < kFirstUnmovedLightmapIndex)
        index = static_cast<uint16_t>(index + offset);
}

void ShiftLightmapIndex(uint16_t& index, const LightmapIndexShift& shift)
{
    // If lightmaps 2 to 4 were removed, the shift is {5, -3}: index 6 becomes 3 and index 1 stays.
    if (shift.delta != 0 && index >= shift.threshold && index < kFirstUnmovedLightmapIndex)
        index = static_cast<uint16_t>(index + shift.delta);
}

LightmapSettings* SceneLightmapSettings(int32_t sceneHandle)
{
    const RuntimeScene* scene = GetRuntimeSceneManager().GetSceneByHandle(sceneHandle);
    if (scene == nullptr)
        return nullptr;
    // A scene's level managers are counted from kSceneSettings, so the global manager index is
    // rebased first. The slot holds a plain Object, which is why its class is checked before the
    // cast.
    Object* manager = scene->GetLevelManager(ManagerContext::kLightmapSettings - ManagerContext::kSceneSettings);
    return manager != nullptr && manager->IsDerivedFrom(LightmapSettings::kClassID)
               ? static_cast<LightmapSettings*>(manager)
               : nullptr;
}
} // namespace

void LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    // Counted in 64 bits so that the sum in the limit check can't overflow. An empty list returns
    // without recording a range, and the scene's unload then finds nothing to remove.
    const int64_t n = static_cast<int64_t>(lightmaps.size());
    if (n <= 0)
        return;
    // The batch is taken whole or not at all. With 65530 lightmaps present, three more fit exactly
    // and four are refused.
    if (static_cast<int64_t>(m_Lightmaps.size()) + n > kMaxLightmaps)
    {
        LogMessage(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                                static_cast<int>(n), kMaxLightmaps)
                       .c_str(),
                   0, "", __LINE__, kLogModeError);
        return;
    }
    // Read before the insertion, while the size is still the position of the first new lightmap.
    const int32_t first = static_cast<int32_t>(m_Lightmaps.size());
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    m_LightmapSceneRanges.push_back({sceneHandle, first, static_cast<int32_t>(n)});
    RebuildLightmapTextureIDs();
}

LightmapIndexShift LightmapSettings::RemoveSceneLightmaps(int32_t sceneHandle)
{
    // The answer for "nothing moves": delta 0 makes ShiftLightmapIndex leave every index alone.
    const LightmapIndexShift none = {0xFFFFFFFFu, 0};
    size_t k = 0;
    while (k < m_LightmapSceneRanges.size() && m_LightmapSceneRanges[k].sceneHandle != sceneHandle)
        ++k;
    if (k == m_LightmapSceneRanges.size())
        return none;
    // A copy, because the entry is erased below while its numbers are still needed.
    const LightmapSceneRange range = m_LightmapSceneRanges[k];
    // A range that no longer lies inside the list removes nothing.
    if (range.firstLightmap < 0 || range.lightmapCount < 0 ||
        static_cast<size_t>(range.firstLightmap) + static_cast<size_t>(range.lightmapCount) > m_Lightmaps.size())
        return none;
    m_Lightmaps.erase(m_Lightmaps.begin() + range.firstLightmap,
                      m_Lightmaps.begin() + range.firstLightmap + range.lightmapCount);
    m_LightmapSceneRanges.erase(m_LightmapSceneRanges.begin() + k, m_LightmapSceneRanges.begin() + k + 1);
    // Ranges are appended in list order, so exactly those after k sit behind the gap. With ranges
    // (0, 2), (2, 3) and (5, 1), removing the middle one moves the last to (2, 1) and returns {5,
    // -3}.
    for (size_t i = k; i < m_LightmapSceneRanges.size(); ++i)
        m_LightmapSceneRanges[i].firstLightmap -= range.lightmapCount;
    RebuildLightmapTextureIDs();
    // When the last range went, no lightmap changed its position and the caller can skip the walk
    // over the renderers.
    if (k == m_LightmapSceneRanges.size())
        return none;
    return {static_cast<uint32_t>(range.firstLightmap + range.lightmapCount), -range.lightmapCount};
}

// Used after a load that replaces the scene: everything present belongs to this one scene, so old
// ranges are dropped and a single range covers the list. Without lightmaps there is no range at
// all.
void LightmapSettings::InitSceneRanges(int32_t sceneHandle)
{
    m_EnlightenSceneMapping.ResetSceneRanges(sceneHandle);
    m_LightmapSceneRanges.clear();
    if (!m_Lightmaps.empty())
        m_LightmapSceneRanges.push_back({sceneHandle, 0, static_cast<int32_t>(m_Lightmaps.size())});
}

LightmapSettings* FindLoadedLightmapSettings(const AwakeOrderQueue& loaded)
{
    // Looks only among the objects this load brought in, so it can't return the active scene's
    // settings by mistake.
    for (const AwakeOrderQueue::Item& item : loaded.GetBucketItems(0))
    {
        Object* object = Object::IDToPointer(item.instanceID);
        if (object != nullptr && object->IsDerivedFrom(LightmapSettings::kClassID))
            return static_cast<LightmapSettings*>(object);
    }
    return nullptr;
}

void MergeAdditiveSceneLightmaps(int32_t sceneHandle, const AwakeOrderQueue& loaded)
{
    LightmapSettings* scene = FindLoadedLightmapSettings(loaded);
    if (scene == nullptr)
        return;
    LightmapSettings& active = GetLightmapSettings();
    const bool hasSystems = !scene->m_EnlightenSceneMapping.m_Systems.empty();
    // A scene with neither lightmaps nor GI systems has no indices to move, but its probes are
    // still taken over below.
    if (!scene->m_Lightmaps.empty() || hasSystems)
    {
        // A mismatch is only reported; the active mode stays and the merge goes on.
        if (active.GetLightmapsMode() != scene->GetLightmapsMode())
            LogMessage(FormatString("The loaded level has a different lightmaps mode than the current one. Current: "
                                    "%d. Loaded: %d. Will use: %d.",
                                    active.GetLightmapsMode(), scene->GetLightmapsMode(), active.GetLightmapsMode())
                           .c_str(),
                       0, "", __LINE__, kLogModeWarningWithLocation);
        // The offsets have to be read before anything is appended, as afterwards they would count
        // the new entries too. With 4 lightmaps and 2 atlases active, a loaded renderer's indices
        // 0 and 1 become 4 and 3.
        const int32_t staticOffset = static_cast<int32_t>(active.m_Lightmaps.size());
        const int32_t realtimeOffset = static_cast<int32_t>(active.m_EnlightenSceneMapping.m_SystemAtlases.size());
        if (staticOffset != 0 || realtimeOffset != 0)
        {
            for (const AwakeOrderQueue::Item& item : loaded.GetBucketItems(11))
            {
                // The class is known from the queue item, so other objects are skipped without a
                // lookup, and the cast to Renderer below rests on this test.
                if (!Object::IsDerivedFromClassID(item.classID, Renderer::kClassID))
                    continue;
                // Only what the load put in memory moves; nothing is loaded for it.
                Object* object = Object::FindInIDMap(item.instanceID);
                if (object == nullptr)
                    continue;
                RendererData& data = static_cast<Renderer*>(object)->GetRendererData();
                OffsetLightmapIndex(data.lightmapIndex, staticOffset);
                OffsetLightmapIndex(data.dynamicLightmapIndex, realtimeOffset);
            }
            // Terrains keep lightmap indices as well, and these have to move by the same offsets.
            // The manager is null when there is no terrain module.
            if (ITerrainManager* terrain = GetITerrainManager())
                terrain->OffsetLightmapIndices(loaded, staticOffset, realtimeOffset);
        }
        active.AppendLightmaps(sceneHandle, scene->m_Lightmaps);
        if (hasSystems)
            active.m_EnlightenSceneMapping.AppendScene(sceneHandle, scene->m_EnlightenSceneMapping);
    }
    // Probes are replaced, not merged: the last additive scene that has some decides. A scene
    // without probes leaves the current ones in place.
    if (scene->GetLightProbes() != nullptr)
        active.m_LightProbes = scene->m_LightProbes;
}

void OnSceneLoadedLightmaps(int32_t sceneHandle, AwakeOrderQueue& loaded, int32_t loadMode)
{
    // Bit 4 is ignored, so modes 1 and 5 merge into the active scene, while every other mode
    // starts the ranges afresh.
    if ((loadMode & ~4) == 1)
        MergeAdditiveSceneLightmaps(sceneHandle, loaded);
    else if (LightmapSettings* settings = GetLightmapSettingsIfLoaded())
        settings->InitSceneRanges(sceneHandle);
    // Comes last, so that the realtime GI runtime finds the merged mapping.
    if (IEnlighten* enlighten = GetIEnlighten())
        enlighten->SceneLoaded(sceneHandle);
}

void OnSceneUnloadedLightmaps(int32_t sceneHandle)
{
    LightmapSettings* settings = GetLightmapSettingsIfLoaded();
    if (settings == nullptr)
        return;
    // Stays at "nothing moves" when the scene brought no GI systems.
    LightmapIndexShift realtimeShift = {0xFFFFFFFFu, 0};
    EnlightenSceneMapping& mapping = settings->m_EnlightenSceneMapping;
    const int32_t range = mapping.FindSceneRange(sceneHandle);
    if (range >= 0)
    {
        realtimeShift = mapping.RemoveScene(range);
        // The runtime is told only after the mapping has lost the scene's systems, so that it
        // works from the reduced mapping.
        if (IEnlighten* enlighten = GetIEnlighten())
            enlighten->UpdateSceneData(std::string());
    }
    const LightmapIndexShift staticShift = settings->RemoveSceneLightmaps(sceneHandle);
    // Saves the search through all renderers when no remaining index changed.
    if (staticShift.delta == 0 && realtimeShift.delta == 0)
        return;
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(Renderer::kClassID, renderers);
    for (Object* object : renderers)
    {
        // Persistent objects are left out; their indices are not changed by a scene's unload.
        if (object->IsPersistent())
            continue;
        RendererData& data = static_cast<Renderer*>(object)->GetRendererData();
        // Static and realtime indices point into different lists, so each has its own shift, and
        // one may move while the other stays.
        ShiftLightmapIndex(data.lightmapIndex, staticShift);
        ShiftLightmapIndex(data.dynamicLightmapIndex, realtimeShift);
    }
    if (ITerrainManager* terrain = GetITerrainManager())
        terrain->ShiftLightmapIndices(staticShift, realtimeShift);
}

void OnActiveSceneChangedLightmaps(int32_t previousScene, int32_t newScene)
{
    LightmapSettings* source = SceneLightmapSettings(previousScene);
    LightmapSettings* destination = SceneLightmapSettings(newScene);
    // Besides missing settings this rules out copying an object onto itself, where replacing the
    // realtime textures would free the array being copied.
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    destination->m_LightProbes = source->m_LightProbes;
    destination->m_Lightmaps = source->m_Lightmaps;
    // The ranges go along with the lists, so a later unload of any merged scene still finds its
    // part under the new active scene.
    destination->m_LightmapSceneRanges = source->m_LightmapSceneRanges;
    destination->m_EnlightenSceneMapping = source->m_EnlightenSceneMapping;
    // The static IDs can be rebuilt from the copied list. Realtime textures exist only in the
    // shared block, so they are copied from there; the destination keeps its own lightmaps mode.
    destination->RebuildLightmapTextureIDs();
    const SharedLightmapSettingsData& sourceData = source->GetSharedData();
    destination->SetRealtimeLightmapTextures(sourceData.dynamicLightmaps, sourceData.dynamicLightmapCount);
}

void RegisterLightmapSceneCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoaded.Register(&OnSceneLoadedLightmaps);
    callbacks.sceneUnloaded.Register(&OnSceneUnloadedLightmaps);
    callbacks.activeSceneChanged.Register(&OnActiveSceneChangedLightmaps);
}

void UnregisterLightmapSceneCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Each call has to name the same function that was registered for that event, so the two lists
    // must be changed together.
    callbacks.sceneLoaded.Unregister(&OnSceneLoadedLightmaps);
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloadedLightmaps);
    callbacks.activeSceneChanged.Unregister(&OnActiveSceneChangedLightmaps);
}
