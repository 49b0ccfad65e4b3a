/*
 * Loads, creates, rebuilds and uploads an array of equally sized 2D images held in one CPU block,
 * slice after slice, each with its own mip chain. Both InitTexture and the reading side of
 * Transfer set m_SliceSize, the byte stride that UploadTexture and RebuildMipMap use to find a
 * slice, so one of them has to succeed before an upload does anything. Sizes are worked out in 64
 * bits and checked before they are stored in 32-bit fields. Apply ties the later steps together:
 * it optionally rebuilds the mips, then uploads.
 */
#include "Runtime/Textures/Texture/Texture2DArray.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageOperations.h"

#include <algorithm>

namespace
{
// Both tests against this limit refuse a size equal to it, so the largest accepted total is
// 2147483647 bytes, which still fits the int32_t size fields.
constexpr int64_t kMaxArrayBytes = int64_t(1) << 31;
constexpr uint32_t kArrayMetaNotEditable = 16;
// No device takes larger sides; the size arithmetic is exact up to them.
constexpr int32_t kMaxArraySide = 16384;

// The depth passed is 1 because slices are separate images: their number must not affect the
// length of the chain.
int32_t ArrayMipChain(int32_t width, int32_t height)
{
    return CalculateMipMapCount3D(width, height, 1);
}

// The bytes of one slice with its levels; -1 when level 0 alone reaches
// 2 GB (the 32-bit size arithmetic would wrap there). Sides up to the
// largest texture size.
int64_t ArraySliceSize(int32_t width, int32_t height, TextureFormat format, int32_t mipCount)
{
    // At 16384 x 16384, 4 bytes per pixel give 2^30 and pass, while 8 bytes give 2^31 and are
    // refused.
    if (!IsCompressedTextureFormat(format) &&
        int64_t(width) * height * GetBytesFromTextureFormat(format) >= kMaxArrayBytes)
        return -1;
    return CalculateImageMipMapSize(width, height, format, mipCount);
}

void LogArrayError(const std::string& text, int32_t instanceID)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}
} // namespace

KAVEL_IMPLEMENT_CLASS(Texture2DArray)

Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode) : LayeredTexture(label, mode) {}

void Texture2DArray::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    UploadAfterAwake(awakeMode);
}

template <class TransferFunction> void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // The format and mip count go through int32_t locals, so stored values reach the members only
    // by way of the cast and SetMipCount below.
    int32_t format = m_Format;
    int32_t mipCount = GetMipmapCount();
    uint32_t dataSize = static_cast<uint32_t>(m_DataSize);
    transfer.Transfer(m_Width, "m_Width", kArrayMetaNotEditable);
    transfer.Transfer(m_Height, "m_Height", kArrayMetaNotEditable);
    transfer.Transfer(m_Depth, "m_Depth", kArrayMetaNotEditable);
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(mipCount, "m_MipCount", kArrayMetaNotEditable);
    transfer.Transfer(dataSize, "m_DataSize", kArrayMetaNotEditable);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();

    int32_t byteCount = m_DataSize;
    transfer.TransferTypeless(&byteCount, "image data", kMetaHideInEditor);
    // Writing ends here; everything after this block validates and takes in data that was read.
    if constexpr (!TransferFunction::IsReading())
    {
        transfer.TransferTypelessData(byteCount, m_Block.GetData());
        return;
    }
    m_Format = static_cast<TextureFormat>(format);
    SetMipCount(mipCount);
    // The upload reads every slice's chain as the stored sizes describe it:
    // the count must cover that.
    const bool sizesValid = m_Width >= 1 && m_Width <= kMaxArraySide && m_Height >= 1 && m_Height <= kMaxArraySide &&
                            m_Depth >= 1 && IsValidTextureFormat(m_Format) && mipCount >= 1 &&
                            mipCount <= ArrayMipChain(m_Width, m_Height);
    // The ranges are tested first because the size arithmetic holds only within them; -1 then
    // makes the coverage test below fail.
    const int64_t slice = sizesValid ? ArraySliceSize(m_Width, m_Height, m_Format, mipCount) : -1;
    // A 4 x 4 slice at 4 bytes per pixel with 3 levels takes 64 + 16 + 4 = 84 bytes, so 6 slices
    // need at least 504. Surplus bytes are accepted.
    const bool covered = slice >= 0 && byteCount >= slice * m_Depth;
    uint8_t* destination = BeginImageRead(byteCount, covered, 0);
    transfer.TransferTypelessData(byteCount, destination);
    // The stride comes from the stored byte count, so it can exceed the computed slice size. Zero
    // marks an image that was not taken, and UploadTexture then does nothing.
    m_SliceSize = destination != nullptr ? byteCount / m_Depth : 0;
    FinishImageRead();
}

KAVEL_IMPLEMENT_SERIALIZE(Texture2DArray)

bool Texture2DArray::InitTexture(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipmap)
{
    const int32_t id = GetInstanceID();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.has2DArrayTextures)
    {
        LogArrayError("Texture2DArray is not supported on this platform/GPU", id);
        return false;
    }
    // This applies to newly created arrays only; Transfer accepts other sides.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        LogArrayError("Texture2DArray has non-power of two size", id);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogArrayError(FormatString("Invalid texture format (%i) for Texture2DArray", format), id);
        return false;
    }
    const struct
    {
        int32_t value, limit;
        const char* name;
    } ranges[] = {{width, caps.maxTextureSize, "width"},
                  {height, caps.maxTextureSize, "height"},
                  {depth, caps.maxTextureArraySlices, "depth"}};
    for (const auto& range : ranges)
    {
        if (range.value <= 0 || range.value > range.limit)
        {
            LogArrayError(FormatString("Texture2DArray has out of range %s (got %i max supported %i)", range.name,
                                       range.value, range.limit),
                          id);
            return false;
        }
    }
    const int32_t mipCount = mipmap ? ArrayMipChain(width, height) : 1;
    const int64_t slice = ArraySliceSize(width, height, format, mipCount);
    // 2048 x 2048 at 4 bytes without mips is 2^24 bytes per slice: 127 slices pass, 128 reach 2^31
    // and are refused.
    if (slice < 0 || slice * depth >= kMaxArrayBytes)
    {
        LogArrayError("Texture2DArray is too large; only support up to 2GB sizes", id);
        return false;
    }
    // Allocation comes before StoreLayout, so that a failure does not record a layout with no
    // memory behind it.
    if (!m_Block.Allocate(static_cast<size_t>(slice * depth), 0xFF))
        return false;
    StoreLayout(width, height, depth, format, mipCount, static_cast<int32_t>(slice * depth));
    m_SliceSize = static_cast<int32_t>(slice);
    return true;
}

void Texture2DArray::Apply(bool updateMipmaps)
{
    // The rebuild only changes CPU memory, so it must precede the upload for the device to receive
    // the new levels.
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture(false);
}

void Texture2DArray::UploadTexture(bool force)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().has2DArrayTextures || m_Block.GetData() == nullptr || m_SliceSize == 0)
        return;
    // The stored colour space counts only while the active one is 1; otherwise the device is given
    // 0.
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    device->UploadTexture2DArray(m_TexID, m_Block.GetData(), static_cast<size_t>(m_SliceSize), m_Width, m_Height,
                                 m_Depth, m_Format, GetMipmapCount(), UploadFlags(force), colorSpace);
    FinishUpload(*device);
}

void Texture2DArray::RebuildMipMap()
{
    if (GetMipmapCount() <= 1 || m_Block.GetData() == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogArrayError("Rebuilding mipmaps of compressed 2DArray textures is not supported", GetInstanceID());
        return;
    }
    // Every slice's chain is rebuilt in full; slices holding fewer levels are left alone.
    if (m_SliceSize < ArraySliceSize(m_Width, m_Height, m_Format, ArrayMipChain(m_Width, m_Height)))
        return;
    // The offset is widened to size_t before multiplying, since it may be computed for large
    // blocks. With a stride of 84, slice 3 starts at byte 252.
    for (int32_t slice = 0; slice < m_Depth; ++slice)
        CreateMipMapChain(m_Block.GetData() + static_cast<size_t>(slice) * m_SliceSize, m_Width, m_Height, 1, m_Format);
}
