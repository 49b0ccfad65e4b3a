// Metal textures: entries by id, uploads with format translation and CPU
// decompression, samplers shared per key and texture binding.

#include "Runtime/GfxDevice/metal/TexturesMetal.h"

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <algorithm>
#include <vector>

// ---- the entry pool ---------------------------------------------------------------------

struct MetalTextureEntryPool::Block
{
    // A free cell keeps the index of the next free cell in its first byte, so the free list needs
    // no memory of its own. The 255 entries of 16 bytes take 4080 bytes; the pointer, the two
    // counters and padding bring the block to 4096.
    MetalTextureEntry cells[kCellsPerBlock];
    Block* next;
    // Index of the first free cell, meaningful only while freeCount is above zero.
    uint8_t head;
    uint8_t freeCount;

    // Chains the cells in order: cell 0 names cell 1, and cell 254 holds 255, which is no cell.
    // That end value is never followed, because freeCount has reached zero by then.
    Block() : next(nullptr), head(0), freeCount(kCellsPerBlock)
    {
        for (int i = 0; i < kCellsPerBlock; ++i)
            *reinterpret_cast<uint8_t*>(&cells[i]) = static_cast<uint8_t>(i + 1);
    }
    bool Holds(const MetalTextureEntry* entry) const { return entry >= cells && entry < cells + kCellsPerBlock; }
};
// Stops the build when an entry changes size, so that the cell count and the block size are
// changed together.
static_assert(sizeof(MetalTextureEntryPool::Block) == MetalTextureEntryPool::kBlockBytes);

// Frees the blocks only. Textures that entries still hold are not released here;
// RemoveMetalTexture does that id by id.
MetalTextureEntryPool::~MetalTextureEntryPool()
{
    while (m_First != nullptr)
    {
        // The link lies inside the block, so it has to be read before the block is deleted.
        Block* next = m_First->next;
        delete m_First;
        m_First = next;
    }
}

// Serves from the block used last and walks the list only when that one is full. Blocks are added
// but never moved, which matters because the id map keeps raw pointers to the cells.
MetalTextureEntry* MetalTextureEntryPool::Allocate()
{
    if (m_LastAllocated == nullptr || m_LastAllocated->freeCount == 0)
    {
        m_LastAllocated = nullptr;
        // tail follows the link of the last block visited. When no block has room it ends at the
        // null link of the final block, or at m_First in an empty pool, and the new block is hung
        // there.
        Block** tail = &m_First;
        for (Block* block = m_First; block != nullptr; block = block->next)
        {
            tail = &block->next;
            if (block->freeCount != 0)
            {
                m_LastAllocated = block;
                break;
            }
        }
        if (m_LastAllocated == nullptr)
        {
            *tail = new Block();
            m_LastAllocated = *tail;
            m_LastFreed = *tail;
        }
    }
    Block& block = *m_LastAllocated;
    MetalTextureEntry* cell = &block.cells[block.head];
    // The next index must be read before the cell is reset, since the reset overwrites the byte
    // that holds it. The reset also gives the caller a null texture and an all-zero sampler key.
    block.head = *reinterpret_cast<uint8_t*>(cell);
    --block.freeCount;
    *cell = MetalTextureEntry{};
    return cell;
}

// Pushes the cell to the front of its block's free list, looking first in the block of the
// previous Free. Null and pointers that no block holds are ignored. The texture has to be released
// beforehand, because the list index overwrites the first byte of the texture pointer.
void MetalTextureEntryPool::Free(MetalTextureEntry* entry)
{
    if (entry == nullptr)
        return;
    if (m_LastFreed == nullptr || !m_LastFreed->Holds(entry))
    {
        m_LastFreed = nullptr;
        for (Block* block = m_First; block != nullptr && m_LastFreed == nullptr; block = block->next)
            if (block->Holds(entry))
                m_LastFreed = block;
        if (m_LastFreed == nullptr)
            return;
    }
    *reinterpret_cast<uint8_t*>(entry) = m_LastFreed->head;
    // With head 7, freeing cell 3 stores 7 in that cell and makes head 3, so the next two
    // allocations from this block return cells 3 and 7.
    m_LastFreed->head = static_cast<uint8_t>(entry - m_LastFreed->cells);
    ++m_LastFreed->freeCount;
}

size_t MetalTextureEntryPool::BlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}

namespace
{
RuntimeStatic<MetalTextureEntryPool> g_EntryPool(kMemGfxDevice, 16, "GfxDevice", "MetalTextureEntryPool",
                                                 kRuntimeStaticCreateOnFirstUse);
} // namespace

MetalTextureEntryPool& GetMetalTextureEntryPool()
{
    return *g_EntryPool.Get();
}

// ---- entries by id ------------------------------------------------------------------------

MetalTextureEntry* FindMetalTextureEntry(TextureID id)
{
    // The map stores entry pointers as integers. Until it has been created no id can have an
    // entry, so a missing map is treated like an unknown id.
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr)
        return nullptr;
    auto found = map->find(id);
    return found != map->end() ? reinterpret_cast<MetalTextureEntry*>(found->second) : nullptr;
}

// An id that already has an entry keeps it, along with its sampler settings and flags; only the
// texture is swapped. The native argument therefore counts only when the entry is new.
void RegisterMetalTexture(TextureID id, MTLTexture* texture, bool native)
{
    if (MetalTextureEntry* entry = FindMetalTextureEntry(id))
    {
        MTLAssign(&entry->texture, texture);
        return;
    }
    // Reached for each new id, not just the first, so this call has to leave an existing map as it
    // is.
    CreateTextureIdMap();
    MetalTextureEntry* entry = GetMetalTextureEntryPool().Allocate();
    MTLAssign(&entry->texture, texture);
    // The rest of the key is zero from Allocate: filter 0, wrap 0 and no anisotropy until
    // SetTextureParams fills them in. The value 2 is bit 1, the native mark.
    entry->samplerKey[kMetalSamplerFlags] = native ? 2 : 0;
    (*GetTextureIdMap())[id] = reinterpret_cast<intptr_t>(entry);
}

// The order matters: the texture is released while the pointer is intact, then the cell goes back
// to the pool, and last the map forgets the id. An unknown id does nothing.
void RemoveMetalTexture(TextureID id)
{
    MetalTextureEntry* entry = FindMetalTextureEntry(id);
    if (entry == nullptr)
        return;
    MTLObject::release(entry->texture);
    GetMetalTextureEntryPool().Free(entry);
    GetTextureIdMap()->erase(id);
}

// With neither an id nor a texture the result is 0 and nothing is registered. An id that exists is
// registered again even with a null texture, which leaves an entry that UploadMetalTexture later
// fills with a new texture.
TextureID AcquireMetalTextureId(TextureID* holder, MTLTexture* texture)
{
    TextureID id = holder != nullptr ? *holder : 0;
    if (id == 0 && texture != nullptr)
    {
        // Ids come from the real device when there is one, and straight from the shared allocator
        // otherwise.
        GfxDevice* device = GetRealGfxDevice();
        id = device != nullptr ? device->CreateTextureID() : AllocateTextureID();
        if (holder != nullptr)
            *holder = id;
    }
    if (id != 0)
        RegisterMetalTexture(id, texture, false);
    return id;
}

// ---- formats ------------------------------------------------------------------------------

MetalTextureFormat GetMetalTextureFormat(int32_t format, bool srgb)
{
    // One row per texture format number, so the order of the table is fixed by the format values.
    // Where no sRGB variant is listed, both columns hold the same pixel format.
    struct Row
    {
        uint16_t linear, srgb;
        int8_t upload; // -1: the format itself
    };
    static const Row kRows[60] = {
        {0, 0, -1},     {1, 1, 1},      {42, 42, 13},   {70, 71, 4},    {70, 71, 4},    {70, 71, 4},    {125, 125, -1},
        {40, 40, 7},    {70, 71, 4},    {20, 20, 9},    {0, 0, -1},     {0, 0, -1},     {0, 0, -1},     {42, 42, 13},
        {80, 81, 14},   {25, 25, 15},   {65, 65, 16},   {115, 115, 17}, {55, 55, 18},   {105, 105, 19}, {125, 125, -1},
        {0, 0, -1},     {0, 0, -1},     {0, 0, -1},     {0, 0, -1},     {0, 0, -1},     {0, 0, -1},     {0, 0, -1},
        {0, 0, -1},     {0, 0, -1},     {160, 161, 30}, {164, 165, 31}, {162, 163, 32}, {166, 167, 33}, {0, 0, -1},
        {0, 0, -1},     {0, 0, -1},     {0, 0, -1},     {0, 0, -1},     {0, 0, -1},     {0, 0, -1},     {170, 170, 41},
        {172, 172, 42}, {174, 174, 43}, {176, 176, 44}, {180, 181, 45}, {182, 183, 46}, {178, 179, 47}, {204, 186, -1},
        {206, 188, -1}, {208, 190, -1}, {212, 194, -1}, {216, 198, -1}, {218, 200, -1}, {204, 186, -1}, {206, 188, -1},
        {208, 190, -1}, {212, 194, -1}, {216, 198, -1}, {218, 200, -1},
    };
    // Formats outside the table get pixel format 0 and keep their own number as upload format.
    if (format < 0 || format >= int32_t(std::size(kRows)))
        return {0, format};
    // Format 3 with srgb set gives pixel format 71 and upload format 4, so its data is converted
    // before upload. Format 48 has upload -1 and stays 48, so its data goes up unchanged.
    const Row& row = kRows[format];
    return {srgb ? row.srgb : row.linear, row.upload < 0 ? format : row.upload};
}

namespace
{
// Decides two things in UploadMetalTexture: whether the device's support table is asked about the
// format, and whether a conversion decompresses or blits. The PVRTC formats 30 to 33 lie inside
// these ranges.
bool IsBlockCompressed(int32_t format)
{
    return (format >= 10 && format <= 12) || (format >= 28 && format <= 36) || (format >= 41 && format <= 59);
}

bool IsPVRTC(int32_t format)
{
    return format >= 30 && format <= 33;
}

// Bytes of one row of pixels (or of compressed blocks) and of the image.
void LevelPitches(int32_t width, int32_t height, int32_t format, size_t& rowBytes, size_t& imageBytes)
{
    const TextureFormat f = static_cast<TextureFormat>(format);
    imageBytes = CalculateImageSize(width, height, f);
    if (IsCompressedTextureFormat(f))
    {
        // Compressed rows are rows of blocks, rounded up. A height of 5 with blocks of 4 gives (5
        // + 3) / 4 = 2 rows, so one row is half the image bytes. The lower limits of 1 keep both
        // divisions away from zero.
        const int block = std::max(GetCompressedImageBlockSize(f), 1);
        rowBytes = imageBytes / size_t(std::max((height + block - 1) / block, 1));
    }
    else
        rowBytes = GetRowBytesFromWidthAndFormat(width, f);
}

// Logs an error and lets the upload end normally; the parts copied before the misfit stay in the
// texture.
void ReportUploadNotFitting(TextureID id)
{
    LogMessage(FormatString("Metal: texture %u: parts of an upload that do not fit its data or its texture were "
                            "left out\n",
                            unsigned(id))
                   .c_str(),
               0, "", __LINE__, kLogModeError);
}
} // namespace

// ---- uploads ------------------------------------------------------------------------------

void GfxDeviceMetal::UploadMetalTexture(const MetalUpload& upload)
{
    // Three formats are in play: source describes the caller's bytes, target.pixelFormat the Metal
    // texture, and target.uploadFormat the bytes handed to Metal. Data is converted only when
    // source and upload format differ.
    const int32_t source = upload.format;
    MetalTextureFormat target = GetMetalTextureFormat(source, upload.colorSpace == 1);
    // A compressed format the device can't sample is unpacked on the CPU to format 4, at the price
    // of a larger texture. The comparison with kTextureFormatCount keeps the index inside the
    // support table.
    if (IsBlockCompressed(source) && source < kTextureFormatCount && !GetGraphicsCaps().textureFormatSupported[source])
    {
        PrintUnsupportedCompressedFormatWarning(static_cast<TextureFormat>(source));
        target = {MTLPixelFormatRGBA8Unorm, 4};
    }
    const int32_t uploadFormat = target.uploadFormat;
    const bool cube = upload.kind == kMetalUploadCube;
    // Smallest level size that is uploaded, taken from the upload format and not the source. A
    // compressed source that gets unpacked thus keeps the small levels that its block size would
    // have cost it.
    const int32_t minimumSize = cube && (uploadFormat == 32 || uploadFormat == 33)
                                    ? 16
                                    : std::max(GetTextureFormatBlockSize(static_cast<TextureFormat>(uploadFormat)), 1);
    // Drops the levels below the minimum size. If that is 4, the sizes 4, 2 and 1 count as three
    // levels, so mipCount 9 leaves 9 - 2 = 7, and a 256 wide texture ends at 256 >> 6 = 4. At
    // least one level remains.
    const int32_t smallLevels = CalculateMipMapCount3D(minimumSize, minimumSize, 1);
    const int32_t levels = std::max(upload.mipCount - (smallLevels - 1), 1);
    const int32_t depth = upload.kind == kMetalUpload3D ? std::max(upload.depth, 1) : 1;
    // depth is for volumes, whose layers shrink with the mip level; slices is for cube faces and
    // array elements, whose number stays the same at each level.
    const int32_t slices = cube ? 6 : upload.kind == kMetalUpload2DArray ? std::max(upload.depth, 1) : 1;

    MetalTextureEntry* entry = FindMetalTextureEntry(upload.id);
    // The first upload creates the texture from its own size, format and level count. An entry
    // with a null texture counts as not created yet.
    if (entry == nullptr || entry->texture == nullptr)
    {
        using D = MTLTextureDescriptor;
        D* descriptor = mtl::New<D>(GetMetalDescriptorClasses().textureDescriptor);
        D::setWidth(descriptor, size_t(std::max(upload.width, 1)));
        D::setHeight(descriptor, size_t(std::max(upload.height, 1)));
        D::setDepth(descriptor, size_t(depth));
        D::setPixelFormat(descriptor, target.pixelFormat);
        // A cube is described with array length 1 although it has six faces, which is why the
        // slice limit further down multiplies the length by six.
        D::setArrayLength(descriptor, upload.kind == kMetalUpload2DArray ? size_t(slices) : 1);
        D::setMipmapLevelCount(descriptor, size_t(levels));
        // Indexed by upload.kind, so the order must follow the kind constants.
        static const uint32_t kTypes[] = {0, 0, MTLTextureType2D, 7, 5, 3};
        D::setTextureType(descriptor, kTypes[upload.kind]);
        MTLTexture* texture = MTLDevice::newTextureWithDescriptor(m_Device, descriptor);
        MTLObject::release(descriptor);
        if (texture == nullptr)
        {
            // Without a texture the id must not keep an empty entry, or binding it would succeed
            // with nothing behind it.
            RemoveMetalTexture(upload.id);
            return;
        }
        RegisterMetalTexture(upload.id, texture, false);
        // The entry holds its own reference from here on, so the one that came with creation is
        // given up.
        MTLObject::release(texture);
        entry = FindMetalTextureEntry(upload.id);
    }
    MTLTexture* texture = entry->texture;

    // A later upload reuses the first one's texture: what does not fit it,
    // or reads past the given data, is left out.
    const size_t textureSlices = MTLTexture::arrayLength(texture) * (cube ? 6 : 1);
    // With a different pixel format nothing can be copied: the loops below are skipped and only
    // the report is made.
    bool leftOut = MTLTexture::pixelFormat(texture) != target.pixelFormat;
    const uint8_t* end = upload.data + upload.dataSize;
    std::vector<uint8_t> converted;
    if (uploadFormat != source)
    {
        size_t rowBytes = 0, imageBytes = 0;
        LevelPitches(std::max(upload.width, 1), std::max(upload.height, 1), uploadFormat, rowBytes, imageBytes);
        // Sized for one image of level 0, the largest, and reused for each smaller level and each
        // depth layer.
        converted.resize(imageBytes + 16);
    }
    for (int32_t s = 0; s < slices && !leftOut; ++s)
    {
        if (size_t(s) >= textureSlices)
        {
            leftOut = true;
            break;
        }
        // Each slice starts at its own multiple of sliceBytes instead of where the previous one
        // stopped. The small levels that were dropped at the end of a slice therefore don't shift
        // the next one.
        const uint8_t* from = upload.data + size_t(s) * upload.sliceBytes;
        for (int32_t i = 0; i < levels && !leftOut; ++i)
        {
            // Sizes halve per level but stop at 1: for 10 by 4, level 3 is 10 >> 3 = 1 wide, and 4
            // >> 3 = 0 is raised to 1.
            const int32_t w = std::max(upload.width >> i, 1);
            const int32_t h = std::max(upload.height >> i, 1);
            const int32_t d = std::max(depth >> i, 1);
            const size_t level = size_t(i);
            // The level is compared with the existing texture, not with this upload, because the
            // texture may stem from an earlier upload with other sizes or fewer levels.
            if (level >= MTLTexture::mipmapLevelCount(texture) ||
                size_t(w) > std::max<size_t>(MTLTexture::width(texture) >> level, 1) ||
                size_t(h) > std::max<size_t>(MTLTexture::height(texture) >> level, 1) ||
                size_t(d) > std::max<size_t>(MTLTexture::depth(texture) >> level, 1))
            {
                // The break ends this slice, and the leftOut test in both loop headers ends the
                // rest.
                leftOut = true;
                break;
            }
            size_t rowBytes = 0, imageBytes = 0, sourceRowBytes = 0, sourceImageBytes = 0;
            LevelPitches(w, h, uploadFormat, rowBytes, imageBytes);
            LevelPitches(w, h, source, sourceRowBytes, sourceImageBytes);
            for (int32_t j = 0; j < d; ++j)
            {
                // Tests the whole image before a byte of it is read. It uses the source size,
                // since the converted size can be larger or smaller than what the caller supplied.
                if (from + sourceImageBytes > end || from < upload.data)
                {
                    leftOut = true;
                    break;
                }
                const uint8_t* bytes = from;
                if (uploadFormat != source)
                {
                    // Block formats need the decompressor; other formats are plain pixels that a
                    // blit can translate from one layout to the other.
                    if (IsBlockCompressed(source))
                        DecompressNativeTextureFormat(static_cast<TextureFormat>(source), w, h, from, sourceImageBytes,
                                                      w, h, converted.data());
                    else
                    {
                        // ImageReference only takes a mutable pointer, hence the cast. This image
                        // is the source of the blit, and the result lands in converted.
                        ImageReference in(w, h, int(sourceRowBytes), static_cast<TextureFormat>(source),
                                          const_cast<uint8_t*>(from));
                        ImageReference out(w, h, int(rowBytes), static_cast<TextureFormat>(uploadFormat),
                                           converted.data());
                        out.BlitImage(in);
                    }
                    bytes = converted.data();
                }
                // Metal expects zero for both pitches with PVRTC data, which isn't laid out in
                // rows.
                const bool pvrtc = IsPVRTC(uploadFormat);
                // Volumes go up one layer at a time, with j as the z origin and a region depth of
                // 1. For the other kinds depth is 1 and j stays 0.
                MTLTexture::replaceRegion_mipmapLevel_slice_withBytes_bytesPerRow_bytesPerImage(
                    texture, MTLRegion{{0, 0, size_t(j)}, {size_t(w), size_t(h), 1}}, level, size_t(s), bytes,
                    pvrtc ? 0 : rowBytes, pvrtc ? 0 : imageBytes);
                // Advances by the source size, also after a conversion, because from walks the
                // caller's data.
                from += sourceImageBytes;
            }
        }
    }
    if (leftOut)
        ReportUploadNotFitting(upload.id);
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, size_t dataSize,
                                     int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t, int32_t,
                                     int32_t colorSpace)
{
    // UploadMetalTexture would raise a zero size to 1, so empty textures are turned away here.
    if (width == 0 || height == 0)
        return;
    // A 2D texture is a single slice, so the total size also serves as the slice size.
    UploadMetalTexture(
        {kMetalUpload2D, texture, format, data, dataSize, dataSize, width, height, 1, mipCount, colorSpace});
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                       int32_t size, int32_t format, int32_t mipCount, uint32_t, int32_t colorSpace)
{
    // The data holds six faces, each with its full mip chain, faceDataSize bytes apart.
    UploadMetalTexture(
        {kMetalUploadCube, texture, format, data, dataSize, faceDataSize, size, size, 1, mipCount, colorSpace});
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                                     int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    // Color space 0 selects the linear pixel format; only the value 1 selects the sRGB one.
    UploadMetalTexture({kMetalUpload3D, texture, format, data, dataSize, dataSize, width, height, depth, mipCount, 0});
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width,
                                          int32_t height, int32_t elementCount, int32_t format, int32_t mipCount,
                                          uint32_t, int32_t colorSpace)
{
    // The total is computed from the element size. A negative count is raised to 0 first, since it
    // would otherwise turn into a huge unsigned size.
    UploadMetalTexture({kMetalUpload2DArray, texture, format, data, elementSize * size_t(std::max(elementCount, 0)),
                        elementSize, width, height, elementCount, mipCount, colorSpace});
}

// Replaces a rectangle in one level of an existing texture. The rows must be tightly packed and
// already in the texture's own pixel layout, as no conversion happens here.
void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                            int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                            int32_t)
{
    MetalTextureEntry* entry = FindMetalTextureEntry(texture);
    if (entry == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || mipLevel < 0)
        return;
    const size_t rowBytes = size_t(width) * size_t(GetBytesFromTextureFormat(static_cast<TextureFormat>(format)));
    // A region of 8 by 4 with 4 bytes per pixel needs 32 * 4 = 128 bytes; with less the upload is
    // reported and skipped as a whole.
    if (rowBytes * size_t(height) > dataSize)
    {
        ReportUploadNotFitting(texture);
        return;
    }
    MTLTexture::replaceRegion_mipmapLevel_withBytes_bytesPerRow(
        entry->texture, MTLRegion{{size_t(x), size_t(y), 0}, {size_t(width), size_t(height), 1}}, size_t(mipLevel),
        data, rowBytes);
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    RemoveMetalTexture(texture);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension)
{
    RegisterMetalTexture(texture, reinterpret_cast<MTLTexture*>(nativeTexture), true);
}

// Gives up only the reference taken at registration, so a native texture lives on while its owner
// holds one.
void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    RemoveMetalTexture(texture);
}

// The pointer is borrowed: it carries no extra reference and can go stale once the id is removed
// or gets another texture.
void* GfxDeviceMetal::GetNativeTexture(TextureID texture)
{
    const MetalTextureEntry* entry = FindMetalTextureEntry(texture);
    return entry != nullptr ? entry->texture : nullptr;
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    const RenderSurfaceMetal* metal = AsMetalSurface(surface);
    // A storage-less surface has no textures to label.
    if (metal == nullptr || (metal->flags & kMetalSurfaceNoStorage) != 0)
        return;
    MTLObject::setLabel(metal->texture, name != nullptr ? name : "");
    MTLObject::setLabel(metal->secondTexture, name != nullptr ? name : "");
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    if (const MetalTextureEntry* entry = FindMetalTextureEntry(texture))
        MTLObject::setLabel(entry->texture, name != nullptr ? name : "");
}

// Only records the settings in the entry's key; the sampler itself is looked up or made when the
// texture is bound.
void GfxDeviceMetal::SetTextureParams(TextureID texture, TextureDimension, int32_t filterMode, int32_t wrapMode,
                                      int32_t anisoLevel, bool hasMipMaps, int32_t, float, int32_t)
{
    MetalTextureEntry* entry = FindMetalTextureEntry(texture);
    if (entry == nullptr)
        return;
    entry->samplerKey[kMetalSamplerFilter] = static_cast<uint8_t>(filterMode);
    entry->samplerKey[kMetalSamplerWrap] = static_cast<uint8_t>(wrapMode);
    // Clamped before the cast, because 256 would wrap to 0 and read as no anisotropy.
    entry->samplerKey[kMetalSamplerAniso] = static_cast<uint8_t>(std::clamp(anisoLevel, 0, 255));
    uint8_t& flags = entry->samplerKey[kMetalSamplerFlags];
    // Replaces bit 0 and keeps the native mark: flags 2 becomes 3 with mip maps and stays 2
    // without.
    flags = static_cast<uint8_t>((flags & ~1u) | (hasMipMaps ? 1u : 0u));
}

// ---- samplers and binding -----------------------------------------------------------------

MTLSamplerState* GfxDeviceMetal::GetMetalSampler(const uint8_t key[8])
{
    std::array<uint8_t, 8> bytes;
    std::copy(key, key + 8, bytes.begin());
    auto found = m_Samplers.states.find(bytes);
    if (found != m_Samplers.states.end())
        return found->second;
    const int32_t filter = key[kMetalSamplerFilter];
    const int32_t wrap = key[kMetalSamplerWrap];
    using S = MTLSamplerDescriptor;
    S* descriptor = mtl::New<S>(GetMetalDescriptorClasses().samplerDescriptor);
    // Filter 0 gives 0 for min and mag and 1 for mip, filter 1 gives 1 and 1, and filter 2 gives 1
    // and 2. Filters 1 and 2 thus differ only between mip levels.
    const uint32_t minMag = filter == 0 ? 0 : 1;
    S::setMinFilter(descriptor, minMag);
    S::setMagFilter(descriptor, minMag);
    S::setMipFilter(descriptor, filter == 2 ? 2 : 1);
    // Metal accepts 1 to 16 here, so 0 leaves the descriptor's default and larger values are cut
    // to 16.
    if (key[kMetalSamplerAniso] != 0)
        S::setMaxAnisotropy(descriptor, std::min<size_t>(key[kMetalSamplerAniso], 16));
    const uint32_t address = wrap == 0 ? 2 : 0;
    S::setRAddressMode(descriptor, address);
    S::setTAddressMode(descriptor, address);
    S::setSAddressMode(descriptor, address);
    MTLObject::setLabel(descriptor, FormatString("Sampler_flt%i_wrap%i", filter, wrap));
    MTLSamplerState* state = MTLDevice::newSamplerStateWithDescriptor(m_Device, descriptor);
    MTLObject::release(descriptor);
    m_Samplers.states.emplace(bytes, state);
    return state;
}

// Returns false only for an id without an entry. Stages other than vertex and fragment send
// nothing to the encoder and still return true, so SetTextures records their ids as bound.
bool GfxDeviceMetal::BindMetalTexture(int32_t stage, int32_t textureIndex, int32_t samplerIndex, TextureID id)
{
    const MetalTextureEntry* entry = FindMetalTextureEntry(id);
    if (entry == nullptr)
        return false;
    MTLSamplerState* sampler = GetMetalSampler(entry->samplerKey);
    MTLRenderCommandEncoder* encoder = m_Commands.renderEncoder;
    if (stage == kShaderFragment)
    {
        MTLRenderCommandEncoder::setFragmentTexture_atIndex(encoder, entry->texture, size_t(textureIndex));
        MTLRenderCommandEncoder::setFragmentSamplerState_atIndex(encoder, sampler, size_t(samplerIndex));
    }
    else if (stage == kShaderVertex)
    {
        MTLRenderCommandEncoder::setVertexTexture_atIndex(encoder, entry->texture, size_t(textureIndex));
        MTLRenderCommandEncoder::setVertexSamplerState_atIndex(encoder, sampler, size_t(samplerIndex));
    }
    return true;
}

void GfxDeviceMetal::SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* textures)
{
    if (stage < 0 || stage >= kShaderTypeCount || textures == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = textures[i];
        if (binding.textureUnit < 0 || binding.textureUnit >= kMetalTextureUnits)
            continue;
        // Remembers what the encoder was last given, so an unchanged id costs no calls. The id is
        // stored only after a successful bind, which means an unknown id is tried again next time.
        TextureID& stored = m_BoundTextures[stage][binding.textureUnit];
        if (stored != binding.textureID &&
            BindMetalTexture(stage, binding.textureUnit, binding.textureUnit, binding.textureID))
            stored = binding.textureID;
    }
}

// Sends the remembered bindings again regardless of the comparison in SetTextures. A new Metal
// render encoder starts without bindings, and SetTextures alone would skip the ids it believes are
// bound.
void GfxDeviceMetal::RebindMetalTextures()
{
    for (int32_t stage = 0; stage < kShaderTypeCount; ++stage)
        for (int32_t unit = 0; unit < kMetalTextureUnits; ++unit)
            if (m_BoundTextures[stage][unit] != kNoMetalTexture)
                BindMetalTexture(stage, unit, unit, m_BoundTextures[stage][unit]);
}

GfxDeviceMetal::SamplerCache::~SamplerCache()
{
    for (auto& entry : states)
        MTLObject::release(entry.second);
}

// ---- surfaces for the platform layer ------------------------------------------------------

namespace
{
// Sets only the fields listed here and leaves the rest of the record alone, so the surface keeps
// whatever the device stored in it.
void DescribeSurface(RenderSurface& record, bool color, int32_t dimension, TextureID texture, uint32_t flags,
                     const MetalSurfaceDescription& description)
{
    record.textureID = texture;
    record.flags = flags;
    record.dim = dimension;
    record.width = description.width;
    record.height = description.height;
    record.depth = description.depth;
    record.samples = std::clamp(description.samples, 1, 4);
    record.backBuffer = description.backBuffer ? 1 : 0;
    record.colorSurface = color ? 1 : 0;
}

void DescribeDummy(RenderSurface& record, bool color, const MetalSurfaceDescription& description)
{
    // Clears the common part first so nothing from an earlier use remains. Assigning through the
    // base reference leaves the fields of the derived type untouched.
    record = RenderSurface{};
    record.dim = kTexDim2D;
    record.colorSurface = color ? 1 : 0;
    record.width = description.width;
    record.height = description.height;
    record.backBuffer = description.backBuffer ? 1 : 0;
    record.samples = 1;
    // The same bit that sends SetupMetalRenderSurface down its storage-less path.
    record.flags = 0x40;
}
} // namespace

RenderSurfaceHandle CreateMetalDummySurface(bool color, const MetalSurfaceDescription& description)
{
    auto* surface = new RenderSurfaceMetal{};
    DescribeDummy(*surface, color, description);
    return surface;
}

RenderSurfaceHandle SetupMetalRenderSurface(RenderSurfaceHandle surface, bool color, int32_t dimension,
                                            TextureID texture, uint32_t, uint32_t flags,
                                            const MetalSurfaceDescription& description)
{
    GfxDevice* device = GetGfxDevice();
    // A dummy needs no device: a missing surface is created directly, and a given one is
    // overwritten in place so its handle stays valid.
    if ((flags & 0x40) != 0)
    {
        if (surface == nullptr)
            surface = CreateMetalDummySurface(color, description);
        DescribeDummy(*surface, color, description);
        if (device != nullptr)
            if (RenderSurfaceHandle real = device->GetRealRenderSurface(surface); real != nullptr && real != surface)
                DescribeDummy(*real, color, description);
        return surface;
    }
    if (surface == nullptr && device != nullptr)
    {
        surface = device->AllocRenderSurface(color);
        device->AcquireThreadOwnership();
        device->ReleaseThreadOwnership();
    }
    // Happens when no surface was given and there is no device, or when the device returned none.
    if (surface == nullptr)
        return nullptr;
    DescribeSurface(*surface, color, dimension, texture, flags, description);
    if (device != nullptr)
        if (RenderSurfaceHandle real = device->GetRealRenderSurface(surface); real != nullptr && real != surface)
            DescribeSurface(*real, color, dimension, texture, flags, description);
    return surface;
}
