#pragma once

#include <cstdint>
#include <string>

struct ColorRGBA32;
template <class T> class dynamic_array;

// Pixel layout ids; the numbers are also what serialized textures store.
enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGBFloat = 23,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatABGR32 = 1000,
};

// Per-format facts (pure functions of one static table).
int GetBytesFromTextureFormat(TextureFormat format);
int GetMaxBytesPerPixel();
uint32_t GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
bool IsValidTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
int GetTextureFormatBlockSize(TextureFormat format);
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
int CalculateMipMapCount3D(int width, int height, int depth);
uint32_t CalculateImageMipMapSize(int width, int height, TextureFormat format, int mipCount);
uint32_t CalculateImageSizeWithMips(int width, int height, TextureFormat format);

// PNG: RGBA when the format has alpha, else RGB; the picture's top row first.
bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output);
// The file appears whole or not at all.
bool EncodeImageToPNGFile(const ImageReference& image, const std::string& path);
