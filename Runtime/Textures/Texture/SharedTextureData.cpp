/*
 * Holds the pixel block behind a texture and serves it in two ways: as a direct view of one mip
 * level, or as a copy of one image blitted into a destination. Both compute offsets from the same
 * layout, image index times image size plus the bytes of the levels before the wanted one. A
 * record may start without pixels, and both readers then return false until AllocatePixels has
 * succeeded. Block-compressed formats have no direct view and go through a temporary decoded
 * image.
 */
#include "Runtime/Textures/Texture/SharedTextureData.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <algorithm>
#include <cstring>
#include <new>

SharedTextureData::SharedTextureData(MemLabelId label, int32_t width, int32_t height, TextureFormat format,
                                     int32_t imageSize, int32_t imageCount, int32_t mipCount, uint32_t allocation)
    : m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    // The zero-fill flag counts only together with the allocate flag; on its own it leaves the
    // record without pixels.
    if ((allocation & kSharedTextureDataAllocate) == 0)
        return;
    // The slack lies behind the last image, so GetDataSize can be larger than GetImagesByteSize.
    // Code that walks the images must use the latter.
    const size_t bytes = GetImagesByteSize() + static_cast<size_t>(GetTextureFormatSlackBytes(format));
    if ((allocation & kSharedTextureDataZeroFill) != 0)
        m_Data.resize_initialized(bytes, 0);
    else
        m_Data.resize_uninitialized(bytes);
}

bool SharedTextureData::AllocatePixels()
{
    try
    {
        // One memset: the fill element by element is slow for blocks of this size.
        m_Data.resize_uninitialized(GetImagesByteSize() + static_cast<size_t>(GetTextureFormatSlackBytes(m_Format)));
        // An empty array may have no valid pointer to hand to memset, even for zero bytes.
        if (!m_Data.empty())
            std::memset(m_Data.data(), 0, m_Data.size());
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory becomes a return value here; the allocating constructor has no
        // such handler.
        return false;
    }
}

SharedTextureData::SharedTextureData(const SharedTextureData& other)
    : ThreadSharedObject(other), m_Data(other.m_Data.get_memory_label()), m_Width(other.m_Width),
      m_Height(other.m_Height), m_Format(other.m_Format), m_ImageSize(other.m_ImageSize),
      m_ImageCount(other.m_ImageCount), m_MipCount(other.m_MipCount)
{
    // Copies the whole array, slack included. A record without pixels gives a copy without pixels.
    m_Data.assign(other.m_Data.begin(), other.m_Data.end());
}

SharedTextureData* SharedTextureData::Create(MemLabelId label, int32_t width, int32_t height, TextureFormat format,
                                             int32_t imageSize, int32_t imageCount, int32_t mipCount,
                                             uint32_t allocation)
{
    // The caller's label reaches only the pixel array. The record uses the fixed label that
    // Release passes back, and the two must stay the same.
    return KavelNew<SharedTextureData>(kMemTexture, label, width, height, format, imageSize, imageCount, mipCount,
                                       allocation);
}

void SharedTextureData::Release(const SharedTextureData* data)
{
    if (data != nullptr)
        data->ReleaseWithLabel(kMemTexture);
}

int32_t SharedTextureData::GetStoredMipCount() const
{
    // A 4x4 texture has levels 4, 2 and 1, so a mip count of 5 is cut to 3. The outer max keeps
    // level 0 even when the mip count is 0.
    return std::max(1, std::min(m_MipCount, CalculateMipMapCount3D(m_Width, m_Height, 1)));
}

bool SharedTextureData::GetImageReference(ImageReference& image, int32_t imageIndex, int32_t mip) const
{
    if (m_Data.empty() || IsCompressedTextureFormat(m_Format) || m_Width <= 0 || m_Height <= 0)
        return false;
    // Each side halves per level and stops at 1: 8x2 at mip 2 gives 2x1. Neither the mip nor the
    // image index is range-checked here, so callers pass valid ones, as ExtractImage does for the
    // level by clamping it.
    const int width = std::max(m_Width >> mip, 1);
    const int height = std::max(m_Height >> mip, 1);
    const size_t offset = static_cast<size_t>(imageIndex) * m_ImageSize +
                          CalculateImageMipMapSize(m_Width, m_Height, m_Format, mip);
    // The view is writable although this method is const, and it points into the shared pixels.
    // Writes through it are seen by every holder of the record, and it must not be used after the
    // array is reallocated.
    image = ImageReference(width, height, static_cast<int>(GetRowBytesFromWidthAndFormat(width, m_Format)), m_Format,
                           const_cast<uint8_t*>(m_Data.data()) + offset);
    return true;
}

bool SharedTextureData::ExtractImage(const ImageReference& destination, int blitMode, bool matchMip,
                                     int32_t imageIndex) const
{
    int level = matchMip ? CalculateMipLevelForSize(m_Width, m_Height, destination.GetWidth(),
                                                    destination.GetHeight())
                         : 0;
    // The chosen level may lie beyond the stored chain, since the match looks only at sizes; the
    // clamp keeps the offset inside the image.
    level = std::max(0, std::min(level, GetStoredMipCount() - 1));
    const int width = std::max(m_Width >> level, 1);
    const int height = std::max(m_Height >> level, 1);

    // Declared outside the branch because source refers to its pixels until the blit below is
    // done.
    Image decoded;
    ImageReference source;
    if (IsCompressedTextureFormat(m_Format))
    {
        const size_t offset = static_cast<size_t>(imageIndex) * m_ImageSize +
                              CalculateImageMipMapSize(m_Width, m_Height, m_Format, level);
        if (m_Data.empty() || offset > m_Data.size())
            return false;
        // Rounds up to whole blocks of 4: a 6x3 level decodes into 8x4, and a 1x1 level into 4x4.
        const int paddedWidth = (width + 3) & ~3;
        const int paddedHeight = (height + 3) & ~3;
        decoded = Image(paddedWidth, paddedHeight, kTexFormatRGBA32);
        if (!DecompressNativeTextureFormatForLevel(m_Format, width, height, level, m_Data.data() + offset,
                                                   m_Data.size() - offset, paddedWidth, paddedHeight,
                                                   decoded.GetImageData()))
            return false;
        // Cuts the padding off again, so that the blit sees only the level's real pixels.
        source = decoded.ClipImage(0, 0, width, height);
    }
    else if (!GetImageReference(source, imageIndex, level))
        return false;

    ImageReference target = destination;
    target.BlitImage(source, blitMode);
    // Must follow the blit, since it repeats pixels the blit has just written. The minimum covers
    // a destination smaller than the level, where nothing is left to fill on that side.
    if (blitMode == kImageBlitCopy)
        ExtendImageEdges(target, std::min(width, target.GetWidth()), std::min(height, target.GetHeight()));
    return true;
}
