/*
 * Creates, loads, fills and uploads volume textures whose mip levels lie back to back in one CPU
 * block. Creation, loading, SetPixels and mip rebuilding take sizes and offsets from the same
 * helpers, so a change there changes the layout for all of them. A new volume gets its block from
 * InitTexture, a stored one from Transfer, and awakening follows either. Uploading a volume that
 * is not readable frees the block, after which SetPixels and RebuildMipMap have nothing to work
 * on.
 */
#include "Runtime/Textures/Texture/Texture3D.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Image/ImagePixels.h"

#include <algorithm>

namespace
{
constexpr uint32_t kMaxVolumeSide = 2048;
// 2^31 is one more than an int32_t can hold, so a size below it fits m_DataSize.
constexpr int64_t kMaxVolumeBytes = int64_t(1) << 31;
constexpr uint32_t kVolumeMetaNotEditable = 16;
constexpr int32_t kVolumeAwakeFromCode = 4;

int32_t VolumeMipChain(int32_t width, int32_t height, int32_t depth)
{
    return CalculateMipMapCount3D(width, height, depth);
}

// Sizes from 2 GB up stand as 2 GB: no volume may be that large, and the
// product of stored sides could otherwise overflow.
int64_t VolumeLevelSize(int32_t width, int32_t height, int32_t depth, TextureFormat format, int32_t level)
{
    // Sides stop at 1: 8x4x2 at level 2 is 2x1x1. The first cast makes the product 64-bit.
    const int64_t area = int64_t(std::max(width >> level, 1)) * std::max(height >> level, 1);
    if (area >= kMaxVolumeBytes)
        return kMaxVolumeBytes;
    const int64_t voxels = area * std::max(depth >> level, 1);
    // The cap is on voxels, before the texel size is applied. The result may exceed 2^31 (16-byte
    // texels give up to 2^35) but stays far inside 64 bits.
    return std::min(voxels, kMaxVolumeBytes) * GetBytesFromTextureFormat(format);
}

// Adds up the first levels, so the result is also the offset of the level with that number. For
// 4x4x4 at 4 bytes, the levels take 256, 32 and 4 bytes: level 2 starts at 288 and the chain is
// 292.
int64_t VolumeChainSize(int32_t width, int32_t height, int32_t depth, TextureFormat format, int32_t levels)
{
    int64_t total = 0;
    for (int32_t level = 0; level < levels; ++level)
        total += VolumeLevelSize(width, height, depth, format, level);
    return total;
}

void LogVolumeError(const std::string& text, int32_t instanceID)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}
} // namespace

KAVEL_IMPLEMENT_CLASS(Texture3D)

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode) : LayeredTexture(label, mode) {}

Texture3D* Texture3D::CreateForScript(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap)
{
    auto* texture = static_cast<Texture3D*>(Object::Produce(kClassID, 0, kMemBaseObject));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    if (!texture->InitTexture(width, height, depth, format, mipmap))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    // Comes last, because awakening leads to UploadAfterAwake, which needs the block and layout
    // InitTexture made.
    texture->AwakeAfterLoad(kVolumeAwakeFromCode);
    return texture;
}

void Texture3D::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    UploadAfterAwake(awakeMode);
}

// One body serves reading and writing, and the order of the calls is the stored order, so moving a
// field breaks existing data. Format and mip count pass through locals and are put in place only
// when reading.
template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    int32_t format = m_Format;
    int32_t mipCount = GetMipmapCount();
    transfer.Transfer(m_Width, "m_Width", kVolumeMetaNotEditable);
    transfer.Transfer(m_Height, "m_Height", kVolumeMetaNotEditable);
    transfer.Transfer(m_Depth, "m_Depth", kVolumeMetaNotEditable);
    transfer.Transfer(format, "m_Format");
    // Version 1 data holds a yes/no mip flag instead of a count. Yes is turned into the full
    // chain, which is worked out from the three sides, so these must have been read already.
    bool storedMipMap = false;
    if constexpr (TransferFunction::IsConverting())
        storedMipMap = transfer.IsStoredVersion(1);
    if (storedMipMap)
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap", kVolumeMetaNotEditable);
        mipCount = mipMap ? VolumeMipChain(m_Width, m_Height, m_Depth) : 1;
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", kVolumeMetaNotEditable);
    transfer.Align();
    // When reading, this number is not stored back; the checks below use the byte count of the
    // image data itself.
    uint32_t dataSize = static_cast<uint32_t>(m_DataSize);
    transfer.Transfer(dataSize, "m_DataSize", kVolumeMetaNotEditable);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();

    int32_t byteCount = m_DataSize;
    transfer.TransferTypeless(&byteCount, "image data", kMetaHideInEditor);
    // Any pass that does not read ends here; what follows replaces the texture's state and block.
    if constexpr (!TransferFunction::IsReading())
    {
        transfer.TransferTypelessData(byteCount, m_Block.GetData());
        return;
    }
    m_Format = static_cast<TextureFormat>(format);
    SetMipCount(mipCount);
    // The count must cover the chain the stored sizes describe: the upload
    // reads that much.
    const bool sizesValid = m_Width >= 1 && m_Height >= 1 && m_Depth >= 1 && IsValidTextureFormat(m_Format) &&
                            mipCount >= 1 && mipCount <= VolumeMipChain(m_Width, m_Height, m_Depth);
    // The chain is measured only when sizesValid holds: the format then has a texel size, and the
    // mip count that bounds the loop is within range.
    const bool covered = sizesValid && byteCount >= VolumeChainSize(m_Width, m_Height, m_Depth, m_Format, mipCount);
    // Asks for one spare texel behind the data, as InitTexture does; an unknown format has no
    // texel size to ask for.
    const size_t slack = sizesValid ? GetBytesFromTextureFormat(m_Format) : 0;
    transfer.TransferTypelessData(byteCount, BeginImageRead(byteCount, covered, slack));
    // Closes what BeginImageRead opened, so it must follow the transfer of the bytes.
    FinishImageRead();
}

KAVEL_IMPLEMENT_SERIALIZE(Texture3D)

bool Texture3D::InitTexture(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap)
{
    const int32_t id = GetInstanceID();
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth))
    {
        LogVolumeError(FormatString("Texture3D has non-power of two size (%dx%dx%d)", width, height, depth), id);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogVolumeError(FormatString("Invalid texture format (%d) for Texture3D", format), id);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        LogVolumeError(FormatString("Texture3D does not support compressed formats (format %d)", format), id);
        return false;
    }
    // The unsigned casts turn a negative side into a huge one, -4 into 4294967292, so one
    // comparison refuses both kinds.
    if (uint32_t(width) > kMaxVolumeSide || uint32_t(height) > kMaxVolumeSide || uint32_t(depth) > kMaxVolumeSide)
    {
        LogVolumeError(FormatString("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)",
                                    width, height, depth, kMaxVolumeSide),
                       id);
        return false;
    }
    const int32_t mipCount = mipmap ? VolumeMipChain(width, height, depth) : 1;
    const int64_t dataSize = VolumeChainSize(width, height, depth, format, mipCount);
    // 1024x1024x1024 without mips is 2^30 bytes at 1 byte per voxel and passes; at 2 bytes it is
    // 2^31 and is refused.
    if (dataSize >= kMaxVolumeBytes)
    {
        LogVolumeError(
            FormatString("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth),
            id);
        return false;
    }
    // The spare texel is allocated but not counted in m_DataSize. A failed allocation returns
    // without a log line, and the old block stays.
    if (!m_Block.Allocate(static_cast<size_t>(dataSize) + GetBytesFromTextureFormat(format), 0xCD))
        return false;
    // Stored only once the block exists, so layout and block change together.
    StoreLayout(width, height, depth, format, mipCount, static_cast<int32_t>(dataSize));
    return true;
}

// Treats the level as one 2D image with its depth slices stacked in height. Level 1 of an 8x8x4
// volume is 4x4x2 and is written as 4 wide and 8 high.
bool Texture3D::SetPixels(int colorCount, const ColorRGBA* colors, int level)
{
    if (colorCount == 0 || colors == nullptr)
        return false;
    // This is also the state after an unreadable volume was uploaded.
    if (m_Block.GetData() == nullptr)
    {
        LogVolumeError("Texture has no data", GetInstanceID());
        return false;
    }
    if (level < 0 || level >= GetMipmapCount())
    {
        LogVolumeError("Invalid mip level", GetInstanceID());
        return false;
    }
    uint8_t* start = m_Block.GetData() + VolumeChainSize(m_Width, m_Height, m_Depth, m_Format, level);
    const int width = std::max(m_Width >> level, 1);
    const int height = std::max(m_Height >> level, 1) * std::max(m_Depth >> level, 1);
    return SetPixelsToImageData(start, width, height, m_Format, 0, 0, width, height, colorCount, colors);
}

void Texture3D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Cleared before the upload, because UploadTexture looks at m_IsReadable to decide whether to
    // free the block.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    // The upload sends the whole chain, so the smaller levels must be rebuilt before it.
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture(false);
}

void Texture3D::UploadTexture(bool force)
{
    GfxDevice* device = GetGfxDevice();
    // Returns before the free below, so a volume that could not be uploaded keeps its pixels even
    // when unreadable.
    if (device == nullptr || !GetGraphicsCaps().has3DTextures)
        return;
    device->UploadTexture3D(m_TexID, m_Block.GetData(), static_cast<size_t>(m_DataSize), m_Width, m_Height, m_Depth,
                            m_Format, GetMipmapCount(), UploadFlags(force));
    FinishUpload(*device);
    // The size goes to 0 with the block, so a later transfer does not announce bytes that are
    // gone.
    if (!m_IsReadable)
    {
        m_Block.Free();
        m_DataSize = 0;
    }
}

void Texture3D::RebuildMipMap()
{
    if (GetMipmapCount() <= 1 || m_Block.GetData() == nullptr)
        return;
    // InitTexture refuses these formats, but loading checks only that the format is valid, so one
    // can still arrive here.
    if (IsCompressedTextureFormat(m_Format))
    {
        LogVolumeError("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // The chain is rebuilt in full; a block holding fewer levels is left alone.
    if (m_DataSize < VolumeChainSize(m_Width, m_Height, m_Depth, m_Format, VolumeMipChain(m_Width, m_Height, m_Depth)))
        return;
    CreateMipMapChain(m_Block.GetData(), m_Width, m_Height, m_Depth, m_Format);
}
