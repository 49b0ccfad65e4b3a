// Readable textures of one realtime GI system's inputs and outputs for the
// debug overlay, and the hash that says when to make one again. Main thread.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GITexture.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <cmath>
#include <cstring>
#include <vector>

// Chains the type and one counter onto the system's guid, so each system and type has its own
// value. The counters belong to the manager and not to one system, so a step of either changes the
// hash for every system that depends on it. A type with no counter, such as kGITextureSizeOnly,
// keeps the same hash for as long as the guid does.
Hash128 EnlightenRuntimeManager::GetGITextureHash(const Hash128& systemGuid, int32_t type) const
{
    Hash128 hash = systemGuid;
    SpookyHash128(&type, sizeof(type), &hash.u64[0], &hash.u64[1]);
    if (type == kGITextureAlbedo || type == kGITextureEmission)
        SpookyHash128(&m_AlbedoUploadCount, sizeof(m_AlbedoUploadCount), &hash.u64[0], &hash.u64[1]);
    else if (type == kGITextureIrradiance || type == kGITextureDirectionality || type == kGITextureInputLighting)
        SpookyHash128(&m_OutputUpdateCount, sizeof(m_OutputUpdateCount), &hash.u64[0], &hash.u64[1]);
    return hash;
}

// Gives the size for one system, which for a terrain is one chunk; GetGITexture works out the
// whole. Use width and height only after a true result.
bool EnlightenRuntimeManager::GetGITextureSize(const Hash128& systemGuid, int32_t type, int32_t& width, int32_t& height)
{
    if (type == kGITextureInputLighting)
    {
        const int32_t count = GetInputLightingPointCount(systemGuid);
        if (count < 1)
            return false;
        // Lays the points out in a nearly square grid that has more texels than points. With 10
        // points the width is 3 (the root 3.16 cut down) and the height 10 / 3 + 1 = 4.33, cut to
        // 4, so 12 texels hold them. Nine points also give 3 by 4. The max keeps the width from
        // reaching zero before the division.
        width = std::max(1, static_cast<int32_t>(std::sqrt(static_cast<double>(count))));
        height = static_cast<int32_t>(static_cast<double>(count) / width + 1.0);
        return true;
    }
    RadiosityData* data = FindRadiosityData(m_DataCache, FindDataHashByGuid(systemGuid));
    if (data == nullptr || data->systemCore == nullptr)
        return false;
    switch (type)
    {
    case kGITextureAlbedo:
    case kGITextureEmission:
        // Without texture data for the wanted type there is no size, and GetGITexture then returns
        // null before it allocates.
        if ((type == kGITextureAlbedo ? data->GetAlbedoTextureDataNoCreate()
                                      : data->GetEmissiveTextureDataNoCreate()) == nullptr)
            return false;
        return GetRadiosityTextureSize(*data, width, height);
    case kGITextureSizeOnly:
    case kGITextureIrradiance:
    case kGITextureDirectionality:
        width = data->systemCore->m_OutputWidth;
        height = data->systemCore->m_OutputHeight;
        return true;
    default:
        return false;
    }
}

// Gives -1 when the system has no loaded data or no input workspace, so callers test for less than
// 1 to cover an empty workspace as well.
int32_t EnlightenRuntimeManager::GetInputLightingPointCount(const Hash128& systemGuid)
{
    const RadiosityData* data = FindRadiosityData(m_DataCache, FindDataHashByGuid(systemGuid));
    if (data == nullptr || data->inputWorkspace == nullptr)
        return -1;
    return Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
}

// Appends to the list without clearing it, and leaves it untouched when it returns false. Blocks
// on the worker, so it costs more than the point count alone.
bool EnlightenRuntimeManager::GetInputLightingPoints(const Hash128& systemGuid, std::vector<InputLightingPoint>& out)
{
    const RadiosityData* data = FindRadiosityData(m_DataCache, FindDataHashByGuid(systemGuid));
    if (m_UpdateManager == nullptr || data == nullptr || data->inputWorkspace == nullptr)
        return false;
    void* buffer = nullptr;
    // The command carries the address of the local variable, so the worker has to be done with it
    // before the pointer is read or this function returns. The flush below must stay between the
    // two.
    m_UpdateManager->GetWorker()->EnqueueCommand(
        Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>(
            Enlighten::CopyInputLightingBufferInfo{ToGeoGuid(systemGuid), &buffer}));
    // The copy has been made once the worker ran the command.
    m_UpdateManager->Flush();
    const int32_t count = Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
    for (int32_t i = 0; i < count; ++i)
    {
        Enlighten::InputWorkspaceDebugPoint debug{};
        Enlighten::InputWorkspaceLitDebugPoint lit{};
        Enlighten::GetInputWorkspaceDebugPoint(data->inputWorkspace, &debug, i);
        Enlighten::GetInputWorkspaceLitDebugPoint(data->inputWorkspace, &lit, i, buffer);
        InputLightingPoint point;
        // The low 24 bits hold the cluster index and the top byte is 1: cluster 5 becomes
        // 0x01000005. Higher bits of the index are masked off so that they cannot change the top
        // byte.
        point.flags = 0x01000000u | (debug.m_ClusterIndex & 0x00FFFFFFu);
        point.color = ColorRGBA(lit.m_Colour[0], lit.m_Colour[1], lit.m_Colour[2], 1.0f);
        std::memcpy(point.position, debug.m_Position, sizeof(point.position));
        std::memcpy(point.normal, debug.m_Normal, sizeof(point.normal));
        point.pointIndex = debug.m_PointIndex;
        out.push_back(point);
    }
    // The lit points are read out of this buffer, so it can be freed only after the loop.
    Geo::GeoFree(buffer);
    return true;
}

// Fills the caller's block for the types whose data sits in the system itself. Irradiance and
// directionality return false here because GetGITexture reads them from the atlas.
bool EnlightenRuntimeManager::GetGITexturePixels(const Hash128& systemGuid, int32_t type, ColorRGBA32* texels,
                                                 int32_t texelCount)
{
    if (type == kGITextureInputLighting)
    {
        std::vector<InputLightingPoint> points;
        if (!GetInputLightingPoints(systemGuid, points))
            return false;
        // The grid has more texels than points, so the rest stays zero: with 10 points in 3 by 4
        // texels the last two do. The max turns a negative count into 0 before the cast, which
        // would otherwise make it huge.
        std::memset(texels, 0, size_t(std::max(texelCount, 0)) * sizeof(ColorRGBA32));
        for (size_t i = 0; i < points.size() && i < size_t(std::max(texelCount, 0)); ++i)
            texels[i] = ColorRGBA32::FromColorRGBA(points[i].color);
        return true;
    }
    if (type != kGITextureAlbedo && type != kGITextureEmission)
        return false;
    RadiosityData* data = FindRadiosityData(m_DataCache, FindDataHashByGuid(systemGuid));
    if (data == nullptr || data->systemCore == nullptr)
        return false;
    const uint8_t* source =
        type == kGITextureAlbedo ? data->GetAlbedoTextureDataNoCreate() : data->GetEmissiveTextureDataNoCreate();
    int32_t width = 0, height = 0;
    if (source == nullptr || !Enlighten::GetTextureSize(data->systemCore, 1, width, height))
        return false;
    // Never more than the caller's block holds.
    const int32_t count = std::min(width * height, texelCount);
    if (count > 0)
        std::memcpy(texels, source, size_t(count) * 4);
    return true;
}

// Sizes the texture, gathers its texels in one of three ways and uploads them: a rectangle of the
// atlas for irradiance and directionality, chunks pasted together for a terrain's other types, or
// one system's own pixels. A step that fails returns null before a texture is made. Each success
// makes a new texture that is not kept here.
Texture2D* EnlightenRuntimeManager::GetGITexture(const Hash128& systemGuid, int32_t type)
{
    int32_t width = 0, height = 0;
    if (type == kGITextureSizeOnly || !GetGITextureSize(systemGuid, type, width, height))
        return nullptr;
    const EnlightenSceneMapping& mapping = GetRealtimeGISceneMapping();
    const EnlightenSystemInformation* system = mapping.FindSystem(systemGuid);
    if (system == nullptr)
        return nullptr;
    int32_t chunksX = 0, chunksY = 0;
    const bool terrain = mapping.GetTerrainChunkCounts(systemGuid, chunksX, chunksY) && chunksX > 0 && chunksY > 0;

    std::vector<ColorRGBA32> texels;
    if (type == kGITextureIrradiance || type == kGITextureDirectionality)
    {
        Texture2D* source = GetSystemAtlasTextures(system->radiositySystemHash, type == kGITextureIrradiance ? 0 : 1);
        if (source == nullptr)
            return nullptr;
        // A terrain's rectangle starts at this system's atlas offset, so the guid has to be that
        // of its first chunk. Two chunks of 16 texels across share one column and give 2 * 15 + 1
        // = 31.
        if (terrain)
        {
            // Neighbouring chunks share their edge texels.
            width = chunksX * (width - 1) + 1;
            height = chunksY * (height - 1) + 1;
        }
        texels.resize(size_t(width) * size_t(height));
        if (!source->GetPixels32(system->atlasOffsetX, system->atlasOffsetY, width, height, 0, texels.data(), 0))
            return nullptr;
    }
    else if (terrain)
    {
        // The chunks are read as consecutive entries of m_Systems from this index on, which again
        // needs the first chunk's guid.
        const int32_t first = mapping.FindSystemIndex(systemGuid);
        const EnlightenRendererInformation* renderers = mapping.GetSystemRenderers(first);
        if (first < 0 || renderers == nullptr)
            return nullptr;
        const InstanceID terrainRenderer = renderers->renderer.GetInstanceID();
        const int32_t wholeWidth = chunksX * width;
        texels.assign(size_t(wholeWidth) * size_t(chunksY * height), ColorRGBA32());
        std::vector<ColorRGBA32> block(size_t(width) * size_t(height));
        for (int32_t k = 0; k < chunksX * chunksY; ++k)
        {
            const size_t index = size_t(first) + size_t(k);
            if (index >= mapping.m_Systems.size())
                return nullptr;
            const Hash128& chunk = mapping.m_Systems[index].inputSystemHash;
            Vector4f st;
            // A zero scale is refused here because the placement below divides by it.
            if (!GetGITexturePixels(chunk, type, block.data(), int32_t(block.size())) ||
                !mapping.GetTerrainChunkUVST(terrainRenderer, chunk, st) || st.x == 0.0f || st.y == 0.0f)
                return nullptr;
            // Offset divided by scale is the chunk's place in the grid, rounded to the nearest
            // whole number to absorb float error. A scale of 0.5 with an offset of 0.5 gives
            // column 1.
            const int32_t column = static_cast<int32_t>(std::floor(st.z / st.x + 0.5f));
            const int32_t row = static_cast<int32_t>(std::floor(st.w / st.y + 0.5f));
            // A placement outside the grid would write outside the texture.
            if (column < 0 || column >= chunksX || row < 0 || row >= chunksY)
                return nullptr;
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(&texels[size_t(row * height + y) * size_t(wholeWidth) + size_t(column * width)],
                            &block[size_t(y) * size_t(width)], size_t(width) * sizeof(ColorRGBA32));
        }
        width = wholeWidth;
        height = chunksY * height;
    }
    else
    {
        texels.resize(size_t(width) * size_t(height));
        if (!GetGITexturePixels(systemGuid, type, texels.data(), int32_t(texels.size())))
            return nullptr;
    }

    const std::string name = FormatString("Kavel GI textype:%d (%dx%d)", type, width, height);
    Texture2D* texture = CreateGITexture(width, height, type, name.c_str());
    if (texture != nullptr)
    {
        texture->SetPixels32(0, texels.data(), int32_t(texels.size()));
        texture->Apply(false, false);
    }
    return texture;
}
