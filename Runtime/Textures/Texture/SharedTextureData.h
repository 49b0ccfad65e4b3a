#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Textures/Image/TextureFormat.h"

#include <cstdint>

class ImageReference;

// Allocation flags of SharedTextureData.
enum SharedTextureDataAllocation : uint32_t
{
    kSharedTextureDataNoMemory = 0,
    kSharedTextureDataZeroFill = 1,
    kSharedTextureDataAllocate = 256,
};

// The CPU pixels of a 2D texture or cube: image i at i x image size, each a
// mip chain from level 0. Shared by the texture and the uploads in flight;
// whoever edits it while others hold it edits a copy. The record itself is
// always allocated with the Texture label, which the device releases it with.
class SharedTextureData : public ThreadSharedObject
{
public:
    SharedTextureData(MemLabelId label, int32_t width, int32_t height, TextureFormat format, int32_t imageSize,
                      int32_t imageCount, int32_t mipCount, uint32_t allocation);
    // A new record with the same fields and a copy of the pixels.
    SharedTextureData(const SharedTextureData& other);

    static SharedTextureData* Create(MemLabelId label, int32_t width, int32_t height, TextureFormat format,
                                     int32_t imageSize, int32_t imageCount, int32_t mipCount, uint32_t allocation);
    // Zero-filled pixel memory for a record made without any; false, the
    // record left without pixels, when the memory cannot be had.
    bool AllocatePixels();
    // Drops one reference; null is ignored.
    static void Release(const SharedTextureData* data);

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    int32_t GetImageSize() const { return m_ImageSize; }
    int32_t GetImageCount() const { return m_ImageCount; }
    int32_t GetMipCount() const { return m_MipCount; }
    // Levels the pixel bytes hold: a texture sized for the device may count
    // more levels than its own size has.
    int32_t GetStoredMipCount() const;
    bool HasPixels() const { return !m_Data.empty(); }
    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }
    // Bytes the images occupy (without the slack at the end).
    size_t GetImagesByteSize() const { return static_cast<size_t>(m_ImageSize) * static_cast<size_t>(m_ImageCount); }
    uint8_t* GetImagePointer(int32_t image) { return m_Data.data() + static_cast<size_t>(image) * m_ImageSize; }

    // One level of one image; false without pixels or for compressed formats.
    bool GetImageReference(ImageReference& image, int32_t imageIndex, int32_t mip) const;
    // Copies one image into the destination, from the level nearest its size
    // when matchMip is set, else from level 0; compressed levels are decoded
    // first. With blit mode 0 the rest of the destination repeats the last
    // column and row. False when decoding fails.
    bool ExtractImage(const ImageReference& destination, int blitMode, bool matchMip, int32_t imageIndex) const;

private:
    dynamic_array<uint8_t> m_Data;
    int32_t m_Width;
    int32_t m_Height;
    TextureFormat m_Format;
    int32_t m_ImageSize;
    int32_t m_ImageCount;
    int32_t m_MipCount;
};
