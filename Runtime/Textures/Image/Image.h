#pragma once

#include "Runtime/Textures/Image/TextureFormat.h"

#include <cstdint>
#include <string>

struct ColorRGBA;
struct ColorRGBA32;
template <class T> class dynamic_array;

// Formats whose pixels an image can address one by one.
bool IsAddressableImageFormat(TextureFormat format);

// Blit modes of ImageReference::BlitImage.
enum ImageBlitMode : int
{
    kImageBlitCopy = 0,     // overlapping area, converting the format
    kImageBlitNearest = 1,  // scaled, nearest pixel
    kImageBlitBilinear = 2, // scaled, bilinear
    kImageBlitHighQuality = 3,
};

// A non-owning view of pixel memory; row 0 is the bottom row of the picture.
// The data pointer is kept only for positive sizes and addressable formats.
class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetRowPtr(int y) const { return m_Data + static_cast<intptr_t>(y) * m_RowBytes; }

    void BlitImage(const ImageReference& source, int blitMode = kImageBlitCopy);
    void BlitImageAt(int x, int y, const ImageReference& source);
    ImageReference ClipImage(int x, int y, int width, int height) const;
    void FlipImageY();
    // channelMask: bit 0 the colour channels, bit 1 alpha.
    void ClearImage(const ColorRGBA32& color, int channelMask = 3);
    // One pixel as float RGBA; the caller keeps (x, y) inside the image.
    ColorRGBA GetPixel(int x, int y) const;

protected:
    TextureFormat m_Format = kTexFormatNone;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

// An image that owns its pixels. Never shared: copies go through SetImage.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    // Moving hands the pixels over; the source is left empty.
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    // New size and format; the contents are lost when the buffer is replaced.
    void ReformatImage(int width, int height, TextureFormat format, bool exact = false);
    // Copies the source (size, format and pixels) into this image.
    void SetImage(const ImageReference& source, bool exact = false);
    // Converts in place to another size or format, keeping the picture.
    void ResizeImage(int width, int height, TextureFormat format, int blitMode = kImageBlitBilinear);

private:
    void SwapWith(Image& other) noexcept;
};

// Size arithmetic, in bytes or counts.
uint32_t CalculateImageSize(int width, int height, TextureFormat format);
// Pixels per side of a compressed block: the ASTC footprint, else 4.
int GetCompressedImageBlockSize(TextureFormat format);
int CalculateMipMapCount3D(int width, int height, int depth);
uint32_t CalculateImageMipMapSize(int width, int height, TextureFormat format, int mipCount);
uint32_t CalculateImageSizeWithMips(int width, int height, TextureFormat format);

// PNG: RGBA when the format has alpha, else RGB; the picture's top row first.
bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output);
// The file appears whole or not at all.
bool EncodeImageToPNGFile(const ImageReference& image, const std::string& path);
