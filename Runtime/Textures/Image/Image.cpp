/*
 * Holds, copies, resizes and measures pictures in memory. A view carries size, row bytes, format
 * and a data pointer; a null pointer is the shared sign for "no pixels", which the drawing methods
 * test before they hand work to the blit functions. The owning image adds allocation: it takes a
 * buffer with slack at its end and frees it in its destructor, while moves and resizes go through
 * one swap of the fields. The size arithmetic at the end allocates nothing and also covers
 * block-compressed formats.
 */
#include "Runtime/Textures/Image/Image.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/ImageBlitter.h"
#include "Runtime/Textures/Image/ImageConversion.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace
{
// Row bytes of an allocatable image, or -1 when the size or format allows
// none (including a row too long for the 32-bit row bytes).
int64_t ImageAllocationRowBytes(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0 || !IsAddressableImageFormat(format))
        return -1;
    // The product is formed in 64 bits, so an overlong row is caught here and not after it has
    // wrapped.
    const int64_t rowBytes = static_cast<int64_t>(width) * GetBytesFromTextureFormat(format);
    return rowBytes > INT_MAX ? -1 : rowBytes;
}

// Pixels plus the zeroed slack that row kernels may read past the end.
uint8_t* AllocateImagePixels(int64_t rowBytes, int height)
{
    const size_t pixels = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    const size_t slack = static_cast<size_t>(GetMaxBytesPerPixel());
    uint8_t* data = static_cast<uint8_t*>(KAVEL_MALLOC_ALIGNED(kMemNewDelete, pixels + slack, 16));
    // Only the slack is cleared; the pixels stay uninitialised. A failed allocation returns null,
    // which leaves the image with a size but no pixels.
    if (data != nullptr)
        std::memset(data + pixels, 0, slack);
    return data;
}

uint32_t CalculateImageBlocks(int width, int height, int block)
{
    // Partial blocks count as whole ones: 5x9 pixels with block 4 give 2 * 3 = 6 blocks.
    return static_cast<uint32_t>((width + block - 1) / block) * static_cast<uint32_t>((height + block - 1) / block);
}

// Mode 3 works in one of these formats; see ImageReference::BlitImage.
bool FindHighQualityWorkingFormat(TextureFormat source, TextureFormat destination, TextureFormat& out)
{
    // False just when the blit drops alpha. From RGBA32 to RGB24 the loop then passes over RGB24,
    // which stands earlier in the list, and settles on RGBA32, so the resize still sees the alpha.
    const bool keepAlpha = !(HasAlphaTextureFormat(source) && !HasAlphaTextureFormat(destination));
    static const TextureFormat kOrder[] = {kTexFormatAlpha8, kTexFormatRGB24,    kTexFormatBGR24,
                                           kTexFormatRGBA32, kTexFormatBGRA32,   kTexFormatARGB32,
                                           kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat};
    for (TextureFormat f : kOrder)
    {
        if (f == source || (keepAlpha && f == destination))
        {
            out = f;
            return true;
        }
    }
    // The 16-bit packed formats are not in the list, so a pair without a match there is widened to
    // 8 bits per channel: RGB565 on both sides works in RGB24. If this fails too, the blit leaves
    // the destination as it was.
    auto either = [&](TextureFormat f) { return source == f || destination == f; };
    if (either(kTexFormatARGB4444))
        out = kTexFormatARGB32;
    else if (either(kTexFormatRGBA4444))
        out = kTexFormatRGBA32;
    else if (either(kTexFormatRGB565))
        out = kTexFormatRGB24;
    else
        return false;
    return true;
}

void BlitImageHighQuality(const ImageReference& s, const ImageReference& d)
{
    TextureFormat working;
    if (!FindHighQualityWorkingFormat(s.GetFormat(), d.GetFormat(), working))
        return;
    const bool sourceReady = s.GetFormat() == working;
    const bool destinationReady = d.GetFormat() == working;
    if (sourceReady && destinationReady)
        ResizeImageHighQuality(s, d);
    else if (sourceReady)
    {
        Image resized(d.GetWidth(), d.GetHeight(), working);
        // Only a resize that reports success reaches the destination.
        if (ResizeImageHighQuality(s, resized))
            BlitImagePixels(resized, d, 0);
    }
    else if (destinationReady)
    {
        Image converted(s.GetWidth(), s.GetHeight(), working);
        BlitImagePixels(s, converted, 0);
        ResizeImageHighQuality(converted, d);
    }
    else
    {
        // One temporary has the source's size and one the destination's, so both mode 0 blits
        // below are one to one and the resize does all the scaling.
        Image converted(s.GetWidth(), s.GetHeight(), working);
        Image resized(d.GetWidth(), d.GetHeight(), working);
        BlitImagePixels(s, converted, 0);
        if (ResizeImageHighQuality(converted, resized))
            BlitImagePixels(resized, d, 0);
    }
}
} // namespace

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // Size and format are kept even when the pointer is dropped, so callers must test the data
    // pointer, not the width, to learn whether there are pixels.
    if (width > 0 && height > 0 && IsAddressableImageFormat(format))
        m_Data = static_cast<uint8_t*>(data);
}

void ImageReference::BlitImage(const ImageReference& source, int blitMode)
{
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    if (blitMode == kImageBlitHighQuality)
        BlitImageHighQuality(source, *this);
    else
        BlitImagePixels(source, *this, blitMode);
}

void ImageReference::BlitImageAt(int x, int y, const ImageReference& source)
{
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    BlitImageAtOffset(source, *this, x, y);
}

// The result shares pixels and row bytes with this view: drawing into it changes this picture, and
// it must not outlive the buffer.
ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (m_Data == nullptr)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    // Clamped in 64 bits: a huge offset plus size must not wrap.
    auto clip = [](int at, int size, int limit, int& start) {
        start = std::clamp(at, 0, limit);
        const int64_t end = std::min<int64_t>(static_cast<int64_t>(start) + size, limit);
        // With a limit of 100, a position of 90 and a size of 20 give start 90, end 100 and length
        // 10. A position at or past the limit gives length 0, and the constructor then drops the
        // pointer.
        return static_cast<int>(std::max<int64_t>(end - start, 0));
    };
    int x0, y0;
    const int w = clip(x, width, m_Width, x0);
    const int h = clip(y, height, m_Height, y0);
    uint8_t* data = GetRowPtr(y0) + static_cast<size_t>(x0) * GetBytesFromTextureFormat(m_Format);
    return ImageReference(w, h, m_RowBytes, m_Format, data);
}

void ImageReference::FlipImageY()
{
    if (m_Data != nullptr)
        FlipImagePixelsY(*this);
}

void ImageReference::ClearImage(const ColorRGBA32& color, int channelMask)
{
    if (m_Data != nullptr)
        ClearImagePixels(*this, color, channelMask);
}

Image::Image(int width, int height, TextureFormat format)
{
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = static_cast<int32_t>(GetRowBytesFromWidthAndFormat(width, format));
    const int64_t rowBytes = ImageAllocationRowBytes(width, height, format);
    // Otherwise m_Data stays null, while the requested size and format remain readable.
    if (rowBytes >= 0)
        m_Data = AllocateImagePixels(rowBytes, height);
}

Image::~Image()
{
    KAVEL_FREE(kMemNewDelete, m_Data);
}

Image::Image(Image&& other) noexcept
{
    // This image still has its default members, so the swap leaves the other one with zero size
    // and a null pointer.
    SwapWith(other);
}

Image& Image::operator=(Image&& other) noexcept
{
    if (this != &other)
    {
        // The temporary ends up with this image's former pixels and frees them when the block
        // ends.
        Image taken(std::move(other));
        SwapWith(taken);
    }
    return *this;
}

void Image::SwapWith(Image& other) noexcept
{
    // These fields describe one buffer together; leaving one out would pair a pointer with the
    // wrong layout.
    std::swap(m_Data, other.m_Data);
    std::swap(m_Width, other.m_Width);
    std::swap(m_Height, other.m_Height);
    std::swap(m_RowBytes, other.m_RowBytes);
    std::swap(m_Format, other.m_Format);
}

void Image::ReformatImage(int width, int height, TextureFormat format, bool exact)
{
    // Measured from the current fields, not from what was once allocated. After a 64x64 image of
    // 4-byte pixels shrinks to 32x32 in place, its old size counts as 32 * 128 + 4 = 4100 bytes,
    // so going back to 64x64 takes a new buffer.
    const int64_t oldSize = static_cast<int64_t>(m_Height) * m_RowBytes + GetBytesFromTextureFormat(m_Format);
    const int64_t rowBytes = ImageAllocationRowBytes(width, height, format);
    const int64_t newSize = static_cast<int64_t>(height) * (rowBytes < 0 ? 0 : rowBytes) +
                            GetBytesFromTextureFormat(format);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = static_cast<int32_t>(GetRowBytesFromWidthAndFormat(width, format));
    // A kept buffer must also exist and be addressable in the new format;
    // an image that holds no pixels keeps no memory.
    const bool keep = m_Data != nullptr && rowBytes >= 0 && (exact ? oldSize == newSize : oldSize >= newSize);
    if (keep)
        return;
    // Taken before the old buffer goes, so a replaced buffer never comes
    // back at the same address (a kept view can tell the two apart).
    uint8_t* fresh = rowBytes >= 0 ? AllocateImagePixels(rowBytes, height) : nullptr;
    KAVEL_FREE(kMemNewDelete, m_Data);
    // Null after a failed allocation, and the old pixels are gone by then.
    m_Data = fresh;
}

void Image::SetImage(const ImageReference& source, bool exact)
{
    if (&source == this)
        return;
    // A view into this image's own pixels would be lost when the buffer is
    // replaced or reused: copy it out first.
    const size_t ownBytes = static_cast<size_t>(m_RowBytes) * std::max(m_Height, 0);
    const uint8_t* from = source.GetImageData();
    if (m_Data != nullptr && from != nullptr && from >= m_Data && from < m_Data + ownBytes)
    {
        Image copy;
        // The copy has no buffer yet, so this call cannot enter the same branch again. After the
        // swap the old pixels are freed with the copy, so the caller's view into them must not be
        // used any more.
        copy.SetImage(source, true);
        SwapWith(copy);
        return;
    }
    ReformatImage(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
    // Size and format now match, so this is a plain row copy.
    BlitImage(source, kImageBlitCopy);
}

void Image::ResizeImage(int width, int height, TextureFormat format, int blitMode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    Image resized(width, height, format);
    // Drawn into a second buffer because the blit reads the old pixels while it writes the new
    // ones.
    resized.BlitImage(*this, blitMode);
    SwapWith(resized);
}

uint32_t CalculateImageSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height);
    switch (static_cast<int>(format))
    {
    case 10: case 35:
        return CalculateImageBlocks(width, height, 4) * 8;
    case 11: case 12: case 36:
        return CalculateImageBlocks(width, height, 4) * 16;
    case 30: case 31:
        // Small levels are padded: 4x4 counts as 16x8 at 2 bits per pixel, which is 32 bytes.
        return (std::max(h, 8u) * std::max(w, 16u) * 2 + 7) / 8;
    case 32: case 33:
        return (std::max(h, 8u) * std::max(w, 8u) * 4 + 7) / 8;
    // ETC and EAC store whole 4x4 blocks too: a 6x6 image holds four.
    case 34: case 41: case 42: case 45: case 46: case 60:
        return CalculateImageBlocks(width, height, 4) * 8;
    case 43: case 44: case 47: case 61:
        return CalculateImageBlocks(width, height, 4) * 16;
    case 21:
        return w * h * 2;
    default:
        break;
    }
    // A block takes 16 bytes whatever its footprint: 10x10 pixels in 8x8 blocks need 4 blocks, or
    // 64 bytes.
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        return CalculateImageBlocks(width, height, GetCompressedImageBlockSize(format)) * 16;
    return h * w * static_cast<uint32_t>(GetBytesFromTextureFormat(format));
}

int GetCompressedImageBlockSize(TextureFormat format)
{
    static const int kAstcBlock[6] = {4, 5, 6, 8, 10, 12};
    // Two runs of six formats share the table: offset 7 gives 7 % 6 = 1, a side of 5. The enum
    // order must stay in step with it.
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        return kAstcBlock[(format - kTexFormatASTC_RGB_4x4) % 6];
    return 4;
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    const int largest = std::max(std::max(width, height), depth);
    int count = 1;
    // Halves the largest side down to 1: 256x64x1 has 9 levels.
    for (int size = largest; size > 1; size >>= 1)
        ++count;
    return count;
}

uint32_t CalculateImageMipMapSize(int width, int height, TextureFormat format, int mipCount)
{
    // Needed because the loop raises each side to at least 1, which would count an image of no
    // width as one pixel wide.
    if (width == 0 || height == 0 || mipCount <= 0)
        return 0;
    uint32_t total = 0;
    for (int i = 0; i < mipCount; ++i)
    {
        // Shifting a 32-bit int by 32 or more is undefined.
        const int shift = std::min(i, 31);
        // An 8x2 image of 4-byte pixels sums to 64 + 16 + 8 + 4 = 92 bytes over its four levels.
        total += CalculateImageSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
    }
    return total;
}

uint32_t CalculateImageSizeWithMips(int width, int height, TextureFormat format)
{
    return CalculateImageMipMapSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}
