/*
 * Keeps the GL side of each texture id in the shared id map and puts textures on their units. The
 * map stores entry pointers as integers; lookups cast them back, and the delete path frees them.
 * Binding tolerates ids without an entry, while setting a texture's sampling creates the entry and
 * its GL name as needed.
 */
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"

GLTextureEntry* FindGLTextureEntry(TextureID texture)
{
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || texture == kTextureIdMapEmptyKey || texture == kTextureIdMapDeletedKey)
        return nullptr;
    const auto found = map->find(texture);
    return found != map->end() ? reinterpret_cast<GLTextureEntry*>(found->second) : nullptr;
}

GLTextureEntry* GetOrCreateGLTextureEntry(TextureID texture)
{
    if (texture == kTextureIdMapEmptyKey || texture == kTextureIdMapDeletedKey)
        return nullptr;
    if (GLTextureEntry* entry = FindGLTextureEntry(texture))
        return entry;
    // The lookup also returns null when there is no map, so the map has to be made before it is
    // dereferenced below.
    CreateTextureIdMap();
    GLTextureEntry* entry = KavelNew<GLTextureEntry>(kMemGfxDevice);
    (*GetTextureIdMap())[texture] = reinterpret_cast<intptr_t>(entry);
    return entry;
}

void DeleteGLTextureEntry(TextureID texture)
{
    GLTextureEntry* entry = FindGLTextureEntry(texture);
    if (entry == nullptr)
        return;
    // Out of the map first, so that no lookup can reach a freed entry.
    GetTextureIdMap()->erase(texture);
    KavelDelete(entry, kMemGfxDevice);
}

void BindGLTextures(GLApi& api, GLUnitTextureState& units, MemoryBarriersGLES& barriers, int32_t count,
                    const GfxTextureBinding* textures)
{
    // An unknown id binds no texture.
    static const GLTextureEntry kNoEntry;
    for (int32_t i = 0; i < count; ++i)
    {
        const GLTextureEntry* found = FindGLTextureEntry(textures[i].textureID);
        const GLTextureEntry& entry = found != nullptr ? *found : kNoEntry;
        barriers.AddPendingUse(entry.writeStamp, kGLBarrierTextureFetch);
        SetUnitTexture(api, units, entry.name, entry.dimension, textures[i].textureUnit, 4);
    }
}

void SetGLTextureParams(GLApi& api, GLUnitTextureState& units, TextureID texture, TextureDimension dimension,
                        int32_t filterMode, int32_t wrapMode, int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace,
                        float mipBias, int32_t extraSamplerValue)
{
    // Checked before the entry is made, so a refused dimension leaves no entry behind. The range
    // test relies on the order of the enum values.
    if (dimension < kTexDim2D || dimension > kTexDim2DArray)
        return;
    GLTextureEntry* entry = GetOrCreateGLTextureEntry(texture);
    if (entry == nullptr)
        return;
    if (entry->name == 0)
    {
        entry->name = api.GenTexture();
        entry->dimension = dimension;
    }
    // TextureSampler is given no texture name: it acts on what is bound, so this bind must come
    // first.
    SetUnitTexture(api, units, entry->name, dimension, 0, 4);
    const int32_t filter = filterMode == 2 && !hasMipMaps ? 1 : filterMode;
    api.TextureSampler(dimension, filter, wrapMode, anisoLevel, hasMipMaps, extraSamplerValue, mipBias, colorSpace);
}
