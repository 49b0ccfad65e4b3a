#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GLApi;
class MemoryBarriersGLES;
struct GLUnitTextureState;

// What the GL device keeps for a texture id in the shared texture-id map.
struct GLTextureEntry
{
    uint32_t name = 0;       // 0: no GL texture yet
    uint64_t writeStamp = 0; // the last shader write, for memory barriers
    int32_t dimension = kTexDim2D;
    uint32_t format = 3; // GLFormat
    int32_t width = 1;
    int32_t height = 1;
    int32_t depth = 1; // 6 for cube maps
    int32_t mipCount = 1;
    uint32_t internalFormat = 0;
};

// Null for an id without an entry.
GLTextureEntry* FindGLTextureEntry(TextureID texture);
// Made on first use (also the map itself); null for the map's reserved ids.
GLTextureEntry* GetOrCreateGLTextureEntry(TextureID texture);
// Frees the entry; its GL texture is the caller's to delete. Unknown ids do nothing.
void DeleteGLTextureEntry(TextureID texture);

// Binds each texture on its unit without a sampler object; a texture that a
// shader wrote after the last texture-fetch barrier makes that barrier pending.
void BindGLTextures(GLApi& api, GLUnitTextureState& units, MemoryBarriersGLES& barriers, int32_t count,
                    const GfxTextureBinding* textures);

// Sets a texture's sampling on the texture itself (2D, 3D, cube and array
// textures), creating its GL name on first use; it is left bound on unit 0.
// Trilinear filtering needs mips, so without them it is bilinear.
void SetGLTextureParams(GLApi& api, GLUnitTextureState& units, TextureID texture, TextureDimension dimension,
                        int32_t filterMode, int32_t wrapMode, int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace,
                        float mipBias, int32_t extraSamplerValue);
