// The systems' output textures: one record per system atlas, the texel
// blocks handed to the kit, the per-frame upload and the publication of the
// atlases to the lightmap settings.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GITexture.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <vector>

namespace
{
// The textures in slots 0 and 1 both carry the first name; the second belongs to slot 2.
const char* const kSystemTextureName = "Kavel GI SystemTex RGBM";
const char* const kDirectionalityTextureName = "Kavel GI SystemTex Directionality";
constexpr int32_t kOutputTextureKind = 3;
constexpr int32_t kRGBXTextureKind = 4;

// Records keep instance IDs instead of pointers, so a texture that was destroyed elsewhere comes
// back as null here and not as a dangling pointer. ID 0 means that no texture was made.
Texture2D* LiveTexture(int32_t instanceID)
{
    return instanceID != 0 ? PPtr<Texture2D>(instanceID).Dereference() : nullptr;
}

// Returns 0 when creation fails. LiveTexture reads that as no texture, so the next
// GetSystemOutputPointer call for the slot tries again.
int32_t CreateAtlasTexture(int32_t atlasSize, int32_t kind, const char* name)
{
    Texture2D* texture = CreateGITexture(atlasSize, atlasSize, kind, name);
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

// The system's atlas when its output block and its RGBX texture lie inside
// it; null otherwise (damaged mappings would make the kit write past the
// texture).
const EnlightenSystemAtlasInformation* FittingAtlas(const EnlightenSceneMapping& mapping,
                                                    const EnlightenSystemInformation& system,
                                                    const RadiosityData* data)
{
    const EnlightenSystemAtlasInformation* atlas = mapping.GetSystemAtlas(&system);
    if (atlas == nullptr || atlas->atlasSize <= 0 || system.atlasOffsetX < 0 || system.atlasOffsetY < 0)
        return nullptr;
    // The sums are done in 64 bits, so a large offset from the mapping can't wrap round and pass.
    // In an atlas of 256, a block 64 wide at offset 192 just fits (192 + 64 = 256), while one at
    // offset 193 does not.
    const int64_t size = atlas->atlasSize;
    auto fits = [&](int64_t width, int64_t height)
    { return system.atlasOffsetX + width <= size && system.atlasOffsetY + height <= size; };
    // Only the parts that are present are measured: with null data the atlas passes on its size
    // and offsets alone.
    if (data != nullptr && data->systemCore != nullptr &&
        !fits(data->systemCore->m_OutputWidth, data->systemCore->m_OutputHeight))
        return nullptr;
    if (data != nullptr && data->rgbxTexture != nullptr &&
        !fits(data->rgbxTexture->GetWidth(), data->rgbxTexture->GetHeight()))
        return nullptr;
    return atlas;
}
} // namespace

// ---- AtlasedSystem ---------------------------------------------------------

AtlasedSystem::~AtlasedSystem()
{
    // One count per output, which matches one successful GetSystemOutputPointer call for output 0
    // and one for output 1. The record itself is not freed here; ReleaseUnusedAtlasTextures does
    // that once it finds the count at 0.
    if (m_AtlasTextures != nullptr)
        for (int output = 0; output < 2; ++output)
            m_AtlasTextures->referenceCount.fetch_sub(1, std::memory_order_acq_rel);
}

void AtlasedSystem::CommitOutput()
{
    // Checked before the lock is taken, so a system with nothing new never waits for an upload in
    // RefreshOutputTextures.
    Enlighten::SolutionSpace* space = GetSolutionSpace(0);
    if (space == nullptr || !space->HasNewOutput())
        return;
    SystemAtlasTextures* record = m_AtlasTextures;
    // Without a record there are no shared textures to guard or mark, so the commit runs without a
    // lock.
    if (record == nullptr)
    {
        space->CommitOutput();
        return;
    }
    std::lock_guard<std::mutex> lock(record->lock);
    // Slot 2 is not marked, because its texels are copied in by GetSystemOutputPointer and don't
    // come from a solve. The release stores pair with the acquire loads in RefreshOutputTextures.
    if (space->CommitOutput())
    {
        record->dirty[0].store(1, std::memory_order_release);
        record->dirty[1].store(1, std::memory_order_release);
    }
}

// ---- Output blocks ---------------------------------------------------------

void* EnlightenRuntimeManager::GetSystemOutputPointer(const Hash128& systemGuid, AtlasedSystem& system, int32_t output)
{
    // Finds or makes the record of the system's atlas, makes the slot's texture if needed and
    // returns the address of the system's first texel in it. Any output other than 1 is treated as
    // slot 0.
    const int32_t slot = output == 1 ? 1 : 0;
    const EnlightenSceneMapping& mapping = GetRealtimeGISceneMapping();
    const EnlightenSystemInformation* information = mapping.FindSystem(systemGuid);
    const RadiosityData* data =
        information != nullptr ? FindRadiosityData(m_DataCache, information->radiositySystemHash) : nullptr;
    const EnlightenSystemAtlasInformation* atlas =
        information != nullptr ? FittingAtlas(mapping, *information, data) : nullptr;
    if (atlas == nullptr)
    {
        // With the pointer cleared, the system's destructor gives back no references and
        // CommitOutput takes the path without a record.
        system.m_AtlasTextures = nullptr;
        return nullptr;
    }

    SystemAtlasTextures* record = nullptr;
    const auto found = m_AtlasTextures.find(atlas->atlasHash);
    if (found == m_AtlasTextures.end())
    {
        // The count is not raised for a new record: the value it is constructed with has to stand
        // for this call. Each later call that finds the record adds one of its own.
        record = KavelNew<SystemAtlasTextures>(kMemGI);
        m_AtlasTextures[atlas->atlasHash] = record;
    }
    else
    {
        record = found->second;
        record->referenceCount.fetch_add(1, std::memory_order_acq_rel);
    }

    std::lock_guard<std::mutex> lock(record->lock);
    // Covers both the first use of the slot and a texture destroyed since. The new texture is
    // marked dirty so that it is uploaded even if no solve has written to it yet.
    if (LiveTexture(record->textureIds[slot]) == nullptr)
    {
        record->textureIds[slot] = CreateAtlasTexture(atlas->atlasSize, kOutputTextureKind, kSystemTextureName);
        record->dirty[slot].store(1, std::memory_order_release);
    }
    // Slot 2 is filled along with slot 1, as the directionality is fixed data of the system. Each
    // system copies only its own block at its own offset, so systems that share an atlas fill the
    // texture piece by piece.
    if (slot == 1)
    {
        Texture2D* directionality = LiveTexture(record->textureIds[2]);
        if (directionality == nullptr)
        {
            record->textureIds[2] = CreateAtlasTexture(atlas->atlasSize, kRGBXTextureKind, kDirectionalityTextureName);
            directionality = LiveTexture(record->textureIds[2]);
        }
        ImageReference destination;
        if (directionality != nullptr && data != nullptr && data->rgbxTexture != nullptr &&
            data->rgbxTexture->GetTexels() != nullptr &&
            directionality->GetWritableImageReference(destination, 0, 0))
        {
            const Geo::GeoRGBXTexture& rgbx = *data->rgbxTexture;
            const TextureFormat format = destination.GetFormat();
            // Wraps the system's texels as an image without copying them. The format is taken from
            // the destination, so the source must be tightly packed texels of that same format.
            // The cast only satisfies the parameter type; the image serves purely as the source of
            // the blit.
            ImageReference source(rgbx.GetWidth(), rgbx.GetHeight(),
                                  rgbx.GetWidth() * GetBytesFromTextureFormat(format), format,
                                  const_cast<Geo::u8*>(rgbx.GetTexels()));
            destination.BlitImageAt(information->atlasOffsetX, information->atlasOffsetY, source);
        }
        record->dirty[2].store(1, std::memory_order_release);
    }

    system.m_AtlasTextures = record;
    Texture2D* texture = LiveTexture(record->textureIds[slot]);
    SharedTextureData* texels = texture != nullptr ? texture->GetWritableTextureData() : nullptr;
    if (texels == nullptr)
        return nullptr;
    const int32_t bytesPerTexel = GetBytesFromTextureFormat(texture->GetTextureFormat());
    // Skips whole atlas rows, then texels within the row. With an atlas of 256, 4 bytes per texel
    // and offset (16, 2) this gives 2 * 256 * 4 + 16 * 4 = 2112 bytes. It relies on rows without
    // padding and stays valid only while the texture's data isn't moved.
    return texels->GetData() + size_t(information->atlasOffsetY) * size_t(atlas->atlasSize) * size_t(bytesPerTexel) +
           size_t(information->atlasOffsetX) * size_t(bytesPerTexel);
}

int32_t EnlightenRuntimeManager::GetAtlasRowBytes(const Hash128& systemGuid) const
{
    const EnlightenSystemAtlasInformation* atlas = GetRealtimeGISceneMapping().FindSystemAtlas(systemGuid);
    // The distance from one row of a system's block to the next is a full atlas row, not the
    // block's width. The format is fixed here, while GetSystemOutputPointer asks the texture, so
    // both must agree on the texel size. An unknown system or an empty atlas gives 0.
    return atlas != nullptr && atlas->atlasSize > 0
               ? static_cast<int32_t>(GetRowBytesFromWidthAndFormat(atlas->atlasSize, kTexFormatRGBA32))
               : 0;
}

Texture2D* EnlightenRuntimeManager::GetSystemAtlasTextures(const Hash128& dataHash, int32_t slot) const
{
    if (slot < 0 || slot > 2)
        return nullptr;
    // Several systems can share one data hash, and the map runs from guid to hash, so this is a
    // linear search. Guids without a live system or without an atlas record are passed over, and
    // the first one that has both decides the result.
    for (const auto& entry : m_DataHashByGuid)
    {
        if (entry.second != dataHash)
            continue;
        const auto system = m_SystemByGuid.find(entry.first);
        if (system == m_SystemByGuid.end() || system->second == nullptr || system->second->m_AtlasTextures == nullptr)
            continue;
        return LiveTexture(system->second->m_AtlasTextures->textureIds[slot]);
    }
    return nullptr;
}

// ---- Per frame -------------------------------------------------------------

void EnlightenRuntimeManager::RefreshOutputTextures()
{
    bool anyDirty = false;
    for (const auto& entry : m_AtlasTextures)
    {
        SystemAtlasTextures& record = *entry.second;
        // Records with no flag set are skipped without touching their lock, so an idle atlas costs
        // three loads per frame.
        if (record.dirty[0].load(std::memory_order_acquire) == 0 && record.dirty[1].load(std::memory_order_acquire) == 0 &&
            record.dirty[2].load(std::memory_order_acquire) == 0)
            continue;
        // Under the lock, so a commit never writes into a texture being
        // uploaded; a commit after the exchange marks it dirty again.
        std::lock_guard<std::mutex> lock(record.lock);
        bool uploaded = false;
        for (int slot = 0; slot < 3; ++slot)
        {
            if (record.dirty[slot].exchange(0, std::memory_order_acq_rel) == 0)
                continue;
            // Set even if the texture has gone, so the update counter records that output changed
            // and not that an upload took place. It rises by at most one per call, however many
            // atlases were dirty.
            anyDirty = true;
            if (Texture2D* texture = LiveTexture(record.textureIds[slot]))
            {
                texture->Apply(false, false);
                uploaded = true;
            }
        }
        // A threaded device reads the texels later and holds them shared
        // until then: wait for it before the kit may write again, so no
        // upload reads half-written texels and no later set-up moves the
        // texels the kit writes into.
        if (uploaded && IsGfxDevice())
        {
            GfxDevice* device = GetGfxDevice();
            device->WaitOnCPUFence(device->InsertCPUFence());
        }
    }
    if (anyDirty)
        ++m_OutputUpdateCount;
}

void EnlightenRuntimeManager::ReleaseRecordTextures(SystemAtlasTextures& record)
{
    // The count is checked here as well as by the callers, since a system that still holds the
    // record may write through an address inside these textures.
    if (record.referenceCount.load(std::memory_order_acquire) >= 1)
    {
        ConsoleErrorPrintf("Attempting to release atlas texture that is in use. Cannot release texture.\n");
        return;
    }
    for (int32_t& id : record.textureIds)
    {
        if (Texture2D* texture = LiveTexture(id))
            DestroySingleObject(texture);
        id = 0;
    }
}

void EnlightenRuntimeManager::ReleaseUnusedAtlasTextures()
{
    std::vector<Hash128> unused;
    // The hashes are gathered first and erased in a second loop, because erasing while this loop
    // runs would invalidate its iterator.
    for (const auto& entry : m_AtlasTextures)
        if (entry.second->referenceCount.load(std::memory_order_acquire) == 0)
            unused.push_back(entry.first);
    for (const Hash128& hash : unused)
    {
        const auto it = m_AtlasTextures.find(hash);
        ReleaseRecordTextures(*it->second);
        KavelDelete(it->second, kMemGI);
        m_AtlasTextures.erase(it);
    }
}

void EnlightenRuntimeManager::ReleaseAtlasTextures()
{
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        ReleaseRecordTextures(*it->second);
        // A record still referenced stays with its textures until its
        // systems are gone: freeing it would leave them a dangling pointer.
        if (it->second->referenceCount.load(std::memory_order_acquire) >= 1)
        {
            ++it;
            continue;
        }
        KavelDelete(it->second, kMemGI);
        it = m_AtlasTextures.erase(it);
    }
}

void EnlightenRuntimeManager::PublishRealtimeLightmaps()
{
    LightmapSettings* settings = GetLightmapSettingsIfLoaded();
    const EnlightenSceneMapping& mapping = GetRealtimeGISceneMapping();
    std::vector<DynamicLightmapTextures> entries;
    entries.reserve(mapping.m_SystemAtlases.size());
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        // The first system stands for the whole atlas, since all systems in it share the same
        // textures. An index outside the system list leaves it null and the atlas counts as
        // missing.
        const EnlightenSystemInformation* system =
            atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < mapping.m_Systems.size()
                ? &mapping.m_Systems[size_t(atlas.firstSystemId)]
                : nullptr;
        Texture2D* textures[3] = {nullptr, nullptr, nullptr};
        if (system != nullptr)
            for (int32_t slot = 0; slot < 3; ++slot)
                textures[slot] = GetSystemAtlasTextures(system->radiositySystemHash, slot);
        if (textures[0] == nullptr)
        {
            const Hash128 zero{};
            ConsoleWarningPrintf("GI output for inputsystem: %s (%s) is missing.\n",
                                 Hash128ToString(system != nullptr ? system->inputSystemHash : zero).c_str(),
                                 Hash128ToString(system != nullptr ? system->radiositySystemHash : zero).c_str());
        }
        // An entry is added even when the textures are missing, so entry n always belongs to atlas
        // n of the mapping.
        entries.push_back({GetTextureIDOrBlack(textures[0]), GetTextureIDOrBlack(textures[1]),
                           GetTextureIDOrBlack(textures[2])});
    }
    // Without settings the mapping is the empty one, so the loop has not run and there is nothing
    // to hand over.
    if (settings != nullptr)
        settings->SetRealtimeLightmapTextures(entries.data(), static_cast<uint32_t>(entries.size()));
}
