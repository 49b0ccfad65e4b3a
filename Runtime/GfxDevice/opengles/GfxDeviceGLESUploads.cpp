/*
 * Sends pixel data to GL textures, converting or decoding it on the CPU when the GPU cannot take
 * the source format. The upload methods fetch an entry with a GL name, register the upload with
 * the barrier tracker and pass on to a shared routine for whole textures or for rectangles. Those
 * routines choose an upload format, run each level through scratch memory if it differs from the
 * source format, and stop when the data is too short. Whole uploads also record format and size in
 * the entry, which later copies read. Sparse textures keep a separate table of tile sizes that
 * must be filled by creation before tiles can be uploaded.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
// What creating a sparse texture found out and tile uploads need again: the size of level 0, the
// tile size, the GL format, and the number of levels whose pages are committed tile by tile.
struct SparseTextureRecord
{
    int32_t width, height, tileWidth, tileHeight, sparseLevels;
    GLFormat format;
};

// Holds only textures whose sparse storage was granted. CreateSparseTexture adds records, and
// RemoveGLSparseTexture drops them, also when the texture is deleted.
std::map<TextureID, SparseTextureRecord>& SparseTextures()
{
    static std::map<TextureID, SparseTextureRecord> records;
    return records;
}

// Conversion scratch memory, 16-byte aligned for the pixel converters.
struct alignas(16) ScratchBlock
{
    uint8_t bytes[16];
};

// Rounds up to whole blocks, so 17 bytes take 2 blocks or 32 bytes, and 0 bytes give null. The
// contents start out undefined, and the pointer holds only while the array is neither resized nor
// destroyed.
uint8_t* ScratchBytes(dynamic_array<ScratchBlock>& scratch, size_t bytes)
{
    scratch.resize_uninitialized((bytes + 15) / 16);
    return scratch.empty() ? nullptr : scratch[0].bytes;
}

bool SwizzledFormat(TextureFormat format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatBGR24 || format == 9 || format == kTexFormatBGRA32;
}

// Makes the texture current on unit 0 without a sampler object, with its
// channel swizzle where the format needs one and the GPU can do it.
void BindForUpload(GfxDeviceGLES& device, uint32_t name, int32_t dimension, TextureFormat format, bool sRGB)
{
    GLApi& api = device.GetApi();
    SetUnitTexture(api, device.GetUnitTextures(), name, dimension, 0, 4);
    // The swizzle call takes no texture name and acts on the bound texture, so the bind above has
    // to come first.
    if (GetGLCaps().textureSwizzleSupport == 2 && SwizzledFormat(format))
        api.TextureSwizzle(dimension, api.GetTranslation().GetGLFormatDescFromTextureFormat(format, sRGB).swizzle);
}

// Size of one level with all its slices: an RGBA32 level of 4 by 4 with 2 slices takes 4 * 4 * 4 *
// 2 = 128 bytes.
uint32_t LevelBytes(int32_t width, int32_t height, int32_t depth, TextureFormat format)
{
    return CalculateImageSize(width, height, format) * static_cast<uint32_t>(depth);
}

// Converts slice by slice through the image blitter.
void ConvertRows(TextureFormat source, TextureFormat destination, int32_t width, int32_t height, int32_t slices,
                 const uint8_t* from, uint8_t* to)
{
    const uint32_t fromRow = GetRowBytesFromWidthAndFormat(width, source);
    const uint32_t toRow = GetRowBytesFromWidthAndFormat(width, destination);
    for (int32_t slice = 0; slice < slices; ++slice)
    {
        // Slices lie back to back without padding, each with its own stride per format. For RGBA32
        // at 8 by 4, a row is 32 bytes and slice 1 starts at byte 128. The const is cast away only
        // because the image reference takes a writable pointer; this image is the source of the
        // blit.
        ImageReference in(width, height, static_cast<int>(fromRow), source,
                          const_cast<uint8_t*>(from + size_t(slice) * fromRow * height));
        ImageReference out(width, height, static_cast<int>(toRow), destination, to + size_t(slice) * toRow * height);
        out.BlitImage(in);
    }
}

// Decodes a compressed level to RGBA32; formats 11 and 12 come out of their
// decoder in reversed byte order.
void DecodeLevel(TextureFormat format, int32_t width, int32_t height, const uint8_t* from, size_t fromBytes,
                 uint8_t* to)
{
    // A format without a decoder uploads black rather than stale scratch memory.
    if (!DecompressNativeTextureFormat(format, width, height, from, fromBytes, width, height, to))
        std::memset(to, 0, size_t(width) * height * 4);
    // Each pixel's four bytes are turned round in place, so 1, 2, 3, 4 becomes 4, 3, 2, 1. After a
    // failed decode this runs over zeros and changes nothing.
    if (format == kTexFormatDXT3 || format == kTexFormatDXT5)
        for (size_t i = 0, n = size_t(width) * height; i < n; ++i)
            std::reverse(to + i * 4, to + i * 4 + 4);
}

void LogShortTextureData(size_t given, size_t needed)
{
    char message[200];
    std::snprintf(message, sizeof(message),
                  "Texture upload: the pixel data holds %zu bytes but its levels need %zu; the levels past its end are "
                  "not uploaded",
                  given, needed);
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

// Tells which format the pixels are really sent in. Upload code compares the result with the
// source format: if equal, the data goes to GL as it is, otherwise it is decoded or converted
// first. A compressed format the device lacks is settled before the other cases and becomes
// RGBA32.
TextureFormat GetGLUploadFormat(TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (IsCompressedFormatUnsupportedByDevice(format))
        return kTexFormatRGBA32;
    // On desktop GL without the needed swizzle support, alpha-only data is widened to four
    // channels. On GLES it stays as it is.
    if (format == kTexFormatAlpha8 && caps.gl.textureSwizzleSupport != 2 && !caps.gl.isGLES)
        return kTexFormatRGBA32;
    switch (format)
    {
    case kTexFormatARGB4444:
        return kTexFormatRGBA4444;
    case kTexFormatARGB32:
        return kTexFormatRGBA32;
    case kTexFormatBGR24:
        return kTexFormatRGB24;
    case kTexFormatARGBFloat:
        if (caps.textureFormatSupported[kTexFormatARGBFloat])
            return kTexFormatARGBFloat;
        // Float data stays float as long as one of the two channel orders is supported. The last
        // resort is RGBA32, with 8 bits per channel, which loses range and precision.
        return caps.textureFormatSupported[kTexFormatRGBAFloat] ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    case kTexFormatBGRA32:
        return caps.textureFormatSupported[kTexFormatBGRA32] ? kTexFormatBGRA32 : kTexFormatRGBA32;
    default:
        return format;
    }
}

// Uploads all faces or elements with their mips. The data holds one face after another, each with
// its own mip chain from largest to smallest, and faceBytes is the distance between face starts.
// Returns the bytes sent in the upload format, which can differ from the bytes read.
size_t UploadGLTexture(GfxDeviceGLES& device, GLTextureEntry& entry, TextureFormat format, const uint8_t* data,
                       size_t dataSize, size_t faceBytes, int32_t width, int32_t height, int32_t depth,
                       int32_t mipCount, bool sRGB)
{
    GLApi& api = device.GetApi();
    BindForUpload(device, entry.name, entry.dimension, format, sRGB);

    const TextureFormat target = GetGLUploadFormat(format);
    const bool decompress = IsCompressedFormatUnsupportedByDevice(format);
    const GLFormat glFormat = api.GetTranslation().GetGLFormatFromTextureFormat(target, sRGB);
    const bool isCube = entry.dimension == kTexDimCUBE;
    const bool is3D = entry.dimension == kTexDim3D;
    // Cube faces and array elements are walked by the outer loop. The slices of a volume are not:
    // they belong to a level and go up together.
    const int32_t faces = isCube ? 6 : entry.dimension == kTexDim2DArray ? depth : 1;
    entry.format = static_cast<uint32_t>(glFormat);
    entry.width = width;
    entry.height = height;
    entry.depth = isCube ? 6 : depth;
    if (decompress)
        PrintUnsupportedCompressedFormatWarning(format);
    // Formats flagged immutable get storage for all levels before any pixels are sent. The count
    // that comes back replaces the requested one, so both the loop and the entry follow the levels
    // that were allocated.
    if (api.GetTranslation().GetGLFormatDesc(glFormat).flags & kGLFormatImmutable)
        mipCount = api.TextureStorage(entry.name, entry.dimension, glFormat, mipCount, width, height, depth);
    entry.mipCount = mipCount;

    // A format to be decoded also differs from its target, so it is excluded here to keep the two
    // paths apart.
    const bool convert = !decompress && target != format;
    const int32_t sliceDepth = is3D ? depth : 1;
    dynamic_array<ScratchBlock> scratch(kMemTempAlloc);
    uint8_t* buffer = nullptr;
    if (decompress || convert)
    {
        const int32_t minimum = GetTextureFormatBlockSize(target);
        // One buffer sized for level 0 serves all levels and faces, since later levels are no
        // larger.
        buffer =
            ScratchBytes(scratch, LevelBytes(std::max(width, minimum), std::max(height, minimum), sliceDepth, target));
    }

    size_t uploaded = 0;
    bool truncated = false;
    for (int32_t face = 0; face < faces && !truncated; ++face)
    {
        // Each face starts from its own multiple of faceBytes rather than where the last one
        // stopped. If fewer levels are uploaded than the data holds, the next face is still found:
        // with 80 bytes per face, face 2 starts at 160.
        const size_t faceStart = size_t(face) * faceBytes;
        size_t offset = faceStart;
        for (int32_t level = 0; level < mipCount; ++level)
        {
            const int32_t w = std::max(width >> level, 1);
            const int32_t h = std::max(height >> level, 1);
            // Only volumes shrink in depth, as sliceDepth is 1 for other textures. A volume of 8
            // slices has 2 at level 2.
            const int32_t d = std::max(sliceDepth >> level, 1);
            const size_t sourceBytes = LevelBytes(w, h, d, format);
            // A short block from a damaged file stops the upload rather than being read past its end.
            if (offset > dataSize || sourceBytes > dataSize - offset)
            {
                truncated = true;
                // The size logged as needed reaches only to the end of the level that did not fit.
                // For RGBA32 at 4 by 4 with 70 bytes, level 0 takes 64 and level 1 needs 16 more,
                // so 80 is reported.
                LogShortTextureData(dataSize, offset + sourceBytes);
                break;
            }
            const uint8_t* level0 = data + offset;
            const void* pixels = level0;
            if (convert)
            {
                ConvertRows(format, target, w, h, d, level0, buffer);
                pixels = buffer;
            }
            else if (decompress)
            {
                DecodeLevel(format, w, h, level0, sourceBytes, buffer);
                pixels = buffer;
            }
            // Source and target sizes are kept apart because the offset moves through source data
            // while GL is told the size of what it receives. An Alpha8 level of 4 by 4 widened to
            // RGBA32 reads 16 bytes and sends 64.
            const uint32_t targetBytes = LevelBytes(w, h, d, target);
            api.UploadTextureImage(entry.name, entry.dimension, face, glFormat, level, w, h, d,
                                   static_cast<int32_t>(targetBytes), pixels);
            uploaded += targetBytes;
            offset += sourceBytes;
        }
    }
    return uploaded;
}

// Replaces a rectangle in one level of a 2D texture. Unlike the whole upload, it does not touch
// the entry's recorded format or size. Data that is too short is logged and nothing is sent.
void UploadGLTextureSubImage(GfxDeviceGLES& device, uint32_t name, TextureFormat format, const uint8_t* data,
                             size_t dataSize, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                             bool sRGB)
{
    GLApi& api = device.GetApi();
    const TextureFormat target = GetGLUploadFormat(format);
    BindForUpload(device, name, kTexDim2D, format, sRGB);
    const size_t sourceBytes = LevelBytes(width, height, 1, format);
    if (sourceBytes > dataSize)
    {
        LogShortTextureData(dataSize, sourceBytes);
        return;
    }
    const GLFormat glFormat = api.GetTranslation().GetGLFormatFromTextureFormat(target, sRGB);
    if (target == format)
    {
        api.UploadTextureSubImage(name, kTexDim2D, glFormat, level, x, y, 0, width, height, 1,
                                  static_cast<int32_t>(sourceBytes), data);
        return;
    }
    // The buffer is at least one source block in each direction, giving the decoder room for a
    // full block. With 4 by 4 blocks, a 2 by 2 region gets 64 bytes for RGBA32, though only 16 are
    // sent.
    const int32_t minimum = GetTextureFormatBlockSize(format);
    const int32_t w = std::max(width, minimum);
    const int32_t h = std::max(height, minimum);
    dynamic_array<ScratchBlock> scratch(kMemTempAlloc);
    uint8_t* buffer = ScratchBytes(scratch, LevelBytes(w, h, 1, target));
    if (IsCompressedFormatUnsupportedByDevice(format))
        DecodeLevel(format, width, height, data, sourceBytes, buffer);
    else
        ConvertRows(format, target, width, height, 1, data, buffer);
    api.UploadTextureSubImage(name, kTexDim2D, glFormat, level, x, y, 0, width, height, 1,
                              static_cast<int32_t>(LevelBytes(width, height, 1, target)), buffer);
}

// An id without a record is fine, as erasing a missing key does nothing.
void RemoveGLSparseTexture(TextureID texture)
{
    SparseTextures().erase(texture);
}

namespace
{
// The id's entry with a GL name; a new name takes the given dimension.
GLTextureEntry* EntryWithName(GLApi& api, TextureID texture, int32_t dimension)
{
    GLTextureEntry* entry = GetOrCreateGLTextureEntry(texture);
    // A texture that already has a name keeps it along with its dimension; the dimension argument
    // matters only when the name is generated.
    if (entry != nullptr && entry->name == 0)
    {
        entry->name = api.GenTexture();
        entry->dimension = dimension;
    }
    return entry;
}
} // namespace

GLTextureEntry* GfxDeviceGLES::PrepareUploadEntry(TextureID texture, int32_t dimension)
{
    GLTextureEntry* entry = EntryWithName(m_Api, texture, dimension);
    // The upload is registered as a texture-update use against the entry's write stamp before any
    // pixels go out, so that the barrier tracker can order it after earlier GPU writes. The null
    // check matters because an id may get no entry.
    if (entry != nullptr)
        m_Barriers.AddPendingUse(entry->writeStamp, kGLBarrierTextureUpdate);
    return entry;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize,
                                    int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t, int32_t,
                                    int32_t colorSpace)
{
    // There is only one face, so the whole data size also serves as the face size.
    if (GLTextureEntry* entry = PrepareUploadEntry(texture, dimension))
        UploadGLTexture(*this, *entry, static_cast<TextureFormat>(format), data, dataSize, dataSize, width, height, 1,
                        mipCount, colorSpace != 0);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                           int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                           int32_t colorSpace)
{
    if (GLTextureEntry* entry = PrepareUploadEntry(texture, kTexDim2D))
        UploadGLTextureSubImage(*this, entry->name, static_cast<TextureFormat>(format), data, dataSize, mipLevel, x, y,
                                width, height, colorSpace != 0);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                      int32_t size, int32_t format, int32_t mipCount, uint32_t, int32_t colorSpace)
{
    // The data size covers all six faces and the face size is the step between them. An RGBA32
    // cube of size 4 with 3 mips has 64 + 16 + 4 = 84 bytes per face, so the last face starts at
    // 420 and the total is 504.
    if (GLTextureEntry* entry = PrepareUploadEntry(texture, kTexDimCUBE))
        UploadGLTexture(*this, *entry, static_cast<TextureFormat>(format), data, dataSize, faceDataSize, size, size, 1,
                        mipCount, colorSpace != 0);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                                    int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    // Volumes take no colour space argument and are uploaded as linear data.
    if (GLTextureEntry* entry = PrepareUploadEntry(texture, kTexDim3D))
        UploadGLTexture(*this, *entry, static_cast<TextureFormat>(format), data, dataSize, dataSize, width, height,
                        depth, mipCount, false);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width,
                                         int32_t height, int32_t elementCount, int32_t format, int32_t mipCount,
                                         uint32_t, int32_t colorSpace)
{
    if (GLTextureEntry* entry = PrepareUploadEntry(texture, kTexDim2DArray))
        UploadGLTexture(*this, *entry, static_cast<TextureFormat>(format), data,
                        elementSize * static_cast<size_t>(std::max(elementCount, 0)), elementSize, width, height,
                        elementCount, mipCount, colorSpace != 0);
}

// Creates storage whose pages are committed later, tile by tile. A result of 1 by 1 means refusal:
// no record is stored then, so tile uploads for this id do nothing. An old record goes first, so a
// refusal cannot leave outdated tile sizes behind.
GfxDevice::SparseTileSize GfxDeviceGLES::CreateSparseTexture(TextureID texture, int32_t width, int32_t height,
                                                             int32_t format, int32_t mipCount, int32_t colorSpace)
{
    RemoveGLSparseTexture(texture);
    const SparseTileSize refused{1, 1};
    GLTextureEntry* entry = EntryWithName(m_Api, texture, kTexDim2D);
    if (entry == nullptr)
        return refused;
    const GLFormat glFormat = m_Api.GetTranslation().GetGLFormatFromTextureFormat(format, colorSpace != 0);
    entry->format = static_cast<uint32_t>(glFormat);
    entry->width = width;
    entry->height = height;
    entry->depth = 1;
    entry->mipCount = mipCount;
    GfxTextureBinding binding;
    binding.textureID = texture;
    // The storage call names no texture, only a dimension, so the texture has to be bound before
    // it.
    SetTextures(kShaderFragment, 1, &binding);
    SparseTextureRecord record{width, height, 1, 1, 0, glFormat};
    if (!m_Api.TextureStorageSparse(entry->dimension, glFormat, mipCount, width, height, record.tileWidth,
                                    record.tileHeight, record.sparseLevels))
        return refused;
    SparseTextures()[texture] = record;
    return {record.tileWidth, record.tileHeight};
}

// Non-null data commits the tile's pages and then fills them, while null data releases the pages
// and uploads nothing. Tile coordinates count in tiles: with 128-texel tiles, tileX 2 starts at
// texel 256.
void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip,
                                            const uint8_t* data, size_t dataSize, int32_t)
{
    const auto found = SparseTextures().find(texture);
    GLTextureEntry* entry = FindGLTextureEntry(texture);
    if (found == SparseTextures().end() || entry == nullptr)
        return;
    const SparseTextureRecord& record = found->second;
    SetUnitTexture(m_Api, m_Units, entry->name, entry->dimension, 0, 4);
    const int32_t x = tileX * record.tileWidth;
    const int32_t y = tileY * record.tileHeight;
    // Levels from sparseLevels on are not committed per tile, so for them only the pixel upload
    // remains. For lower levels the commitment has to precede the upload, as texels need backing
    // pages to be stored.
    if (mip < record.sparseLevels)
        m_Api.TexturePageCommitment(entry->dimension, mip, x, y, 0, record.tileWidth, record.tileHeight, 1,
                                    data != nullptr);
    if (data == nullptr)
        return;
    const int32_t levelWidth = std::max(record.width >> mip, 1);
    const int32_t levelHeight = std::max(record.height >> mip, 1);
    // Tiles on the right and bottom edges are cut to the level. At width 300 with 128-texel tiles,
    // tile 2 starts at 256 and keeps 44 texels; tile 3 would start at 384, gives a negative width
    // and is dropped.
    const int32_t w = std::min(record.tileWidth, levelWidth - x);
    const int32_t h = std::min(record.tileHeight, levelHeight - y);
    if (w <= 0 || h <= 0)
        return;
    m_Api.UploadTextureSubImage(entry->name, entry->dimension, record.format, mip, x, y, 0, w, h, 1,
                                static_cast<int32_t>(dataSize), data);
}
