#pragma once

// Metal textures by engine texture id: one 16-byte entry per id in the shared
// texture id map, from a pool of 4096-byte blocks.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class MTLTexture;

struct MetalTextureEntry
{
    MTLTexture* texture; // retained
    // Four zero bytes, filter, wrap, anisotropy and flags (bit 0 mip maps,
    // bit 1 registered as a native texture).
    uint8_t samplerKey[8];
};
static_assert(sizeof(MetalTextureEntry) == 16);

enum MetalSamplerKeyByte
{
    kMetalSamplerFilter = 4,
    kMetalSamplerWrap = 5,
    kMetalSamplerAniso = 6,
    kMetalSamplerFlags = 7,
};

// 255 cells a block; blocks are kept until the pool goes.
class MetalTextureEntryPool
{
public:
    static constexpr size_t kBlockBytes = 4096;
    static constexpr int kCellsPerBlock = 255;

    MetalTextureEntryPool() = default;
    MetalTextureEntryPool(const MetalTextureEntryPool&) = delete;
    MetalTextureEntryPool& operator=(const MetalTextureEntryPool&) = delete;
    ~MetalTextureEntryPool();

    MetalTextureEntry* Allocate();
    void Free(MetalTextureEntry* entry);
    size_t BlockCount() const;

    struct Block;

private:
    Block* m_First = nullptr;
    Block* m_LastAllocated = nullptr;
    Block* m_LastFreed = nullptr;
};

MetalTextureEntryPool& GetMetalTextureEntryPool();

// The entry of an id; null when the id has none.
MetalTextureEntry* FindMetalTextureEntry(TextureID id);
// Sets or replaces the texture of an id; native marks it as registered from
// outside the device.
void RegisterMetalTexture(TextureID id, MTLTexture* texture, bool native);
// Releases the texture and forgets the id.
void RemoveMetalTexture(TextureID id);
// The id in holder, or, when it has none and a texture is given, a new one
// from the device; the texture is registered under it.
TextureID AcquireMetalTextureId(TextureID* holder, MTLTexture* texture);

// Texture format -> Metal pixel format (sRGB variant where one exists) and
// the format data is converted to before upload.
struct MetalTextureFormat
{
    uint32_t pixelFormat;
    int32_t uploadFormat;
};
MetalTextureFormat GetMetalTextureFormat(int32_t format, bool srgb);

// What the iOS layer knows of a display surface.
struct MetalSurfaceDescription
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t samples = 1;
    bool backBuffer = false;
};

// A new storage-less surface.
RenderSurfaceHandle CreateMetalDummySurface(bool color, const MetalSurfaceDescription& description);
// Fills a surface (allocated on the current device when null) and the real
// surface behind it for a texture the iOS layer provides; with flag 0x40 a
// storage-less one. Samples are clamped to 1..4.
RenderSurfaceHandle SetupMetalRenderSurface(RenderSurfaceHandle surface, bool color, int32_t dimension,
                                            TextureID texture, uint32_t pixelFormat, uint32_t flags,
                                            const MetalSurfaceDescription& description);
