/*
 * Works on raw pixel memory: fills mip chains, copies compressed block grids, replicates image
 * edges, rebuilds normals and picks decode constants for shaders. The functions keep no state
 * between calls and write into memory the caller owns, which must already have its full size. Mip
 * building leans on ImageReference blits to reduce slices and on AverageSlices to merge pairs of
 * them in volumes. CompressedImageBlocksSize and CopyCompressedImageBlocks count blocks with the
 * same rounding, so a buffer sized by the first fits the grid the second addresses.
 */
#include "Runtime/Textures/Image/ImageOperations.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/ImageConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Averages b into a: halves and floats as numbers, everything else byte by byte.
void AverageSlices(uint8_t* a, const uint8_t* b, size_t bytes, TextureFormat format)
{
    if (IsHalfTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t x, y;
            // Copying through memcpy lets both slices start at any address, with no two-byte
            // alignment needed.
            std::memcpy(&x, a + i, 2);
            std::memcpy(&y, b + i, 2);
            const uint16_t mean = FloatToHalfTruncated((HalfToFloat(x) + HalfToFloat(y)) * 0.5f);
            std::memcpy(a + i, &mean, 2);
        }
    }
    else if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float x, y;
            std::memcpy(&x, a + i, 4);
            std::memcpy(&y, b + i, 4);
            const float mean = (x + y) * 0.5f;
            std::memcpy(a + i, &mean, 4);
        }
    }
    else
    {
        // The sum is made in int, so 255 and 255 give 510 and then 255 without wrapping. Odd sums
        // round down: 3 and 4 give 3.
        for (size_t i = 0; i < bytes; ++i)
            a[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
    }
}

int CompressedBlockBytes(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatDXT1: case kTexFormatETC_RGB4: case kTexFormatATC_RGB4: case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED: case kTexFormatETC2_RGB: case kTexFormatETC2_RGBA1:
        return 8;
    // A format missing from the list above counts as 16 bytes a block, so a new 8-byte format has
    // to be added there or its sizes and pitches double.
    default:
        return 16;
    }
}

float FloatFromBits(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// 2^2.2 and 5^2.2 as single-precision values.
const float kDoubleLDRLinear = FloatFromBits(0x4093088D);
const float kRGBMLinear = FloatFromBits(0x4209F915);
} // namespace

void CreateMipMapChain(uint8_t* data, int width, int height, int depth, TextureFormat format)
{
    if (data == nullptr || !IsAddressableImageFormat(format) || width <= 0 || height <= 0 || depth <= 0)
        return;
    const size_t bpp = static_cast<size_t>(GetBytesFromTextureFormat(format));
    const int levels = CalculateMipMapCount3D(width, height, depth);
    uint8_t* temporary = nullptr;
    uint8_t* level = data;
    // Each pass reads level i and writes level i + 1, so the levels must be built in this order. A
    // side that has reached 1 stays 1 while the others go on halving.
    for (int i = 0; i + 1 < levels; ++i)
    {
        const int w = std::max(width >> i, 1), h = std::max(height >> i, 1), d = std::max(depth >> i, 1);
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t sliceBytes = static_cast<size_t>(w) * h * bpp;
        const size_t nextSliceBytes = static_cast<size_t>(nw) * nh * bpp;
        uint8_t* next = level + sliceBytes * d;
        if (d < 2)
        {
            ImageReference(nw, nh, static_cast<int>(nw * bpp), format, next)
                .BlitImage(ImageReference(w, h, static_cast<int>(w * bpp), format, level), kImageBlitBilinear);
        }
        else
        {
            if (temporary == nullptr)
            {
                // The largest slice a volume level averages, plus a pixel.
                temporary = static_cast<uint8_t*>(KAVEL_MALLOC(kMemTempAlloc, nextSliceBytes + bpp));
                // Without the buffer the chain ends here, and the levels from this one on keep
                // their old contents.
                if (temporary == nullptr)
                    return;
            }
            for (int j = 0; j < nd; ++j)
            {
                // Slices 2j and 2j + 1 become slice j. A depth of 5 gives nd = 2, which reads
                // slices 0 to 3 and leaves slice 4 out.
                uint8_t* target = next + nextSliceBytes * j;
                const ImageReference a(w, h, static_cast<int>(w * bpp), format, level + sliceBytes * (2 * j));
                const ImageReference b(w, h, static_cast<int>(w * bpp), format, level + sliceBytes * (2 * j + 1));
                ImageReference(nw, nh, static_cast<int>(nw * bpp), format, target).BlitImage(a, kImageBlitBilinear);
                // The first slice was reduced straight into its final place. The second goes to
                // the side buffer and is then averaged into the first.
                ImageReference(nw, nh, static_cast<int>(nw * bpp), format, temporary)
                    .BlitImage(b, kImageBlitBilinear);
                AverageSlices(target, temporary, nextSliceBytes, format);
            }
        }
        level = next;
    }
    KAVEL_FREE(kMemTempAlloc, temporary);
}

size_t CompressedImageBlocksSize(TextureFormat format, int width, int height)
{
    const int b = GetCompressedImageBlockSize(format);
    // Rounds up to whole blocks: with 4-pixel blocks of 8 bytes, 10 x 6 pixels take 3 x 2 blocks,
    // so 48 bytes. A side of zero or less counts no blocks.
    auto blocks = [b](int pixels) { return pixels > 0 ? static_cast<size_t>((pixels + b - 1) / b) : 0; };
    return blocks(width) * blocks(height) * static_cast<size_t>(CompressedBlockBytes(format));
}

void CopyCompressedImageBlocks(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                               uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroPad)
{
    const int b = GetCompressedImageBlockSize(format);
    const size_t blockBytes = static_cast<size_t>(CompressedBlockBytes(format));
    auto blocks = [b](int pixels) { return pixels > 0 ? (pixels + b - 1) / b : 0; };
    const int sourceRowBlocks = blocks(sourceWidth);
    const int destinationRowBlocks = blocks(destinationWidth);
    const int destinationRows = blocks(destinationHeight);
    // A source wider or taller than the destination is cut to its grid.
    const int rows = std::min(blocks(sourceHeight), destinationRows);
    // Both pitches come from their own widths, as the grids may differ. From 16 to 8 pixels wide
    // with 4-pixel blocks, 2 of the 4 blocks in each row are copied. Source and destination must
    // not overlap.
    const size_t copyBytes = static_cast<size_t>(std::min(sourceRowBlocks, destinationRowBlocks)) * blockBytes;
    const size_t sourcePitch = static_cast<size_t>(sourceRowBlocks) * blockBytes;
    const size_t destinationPitch = static_cast<size_t>(destinationRowBlocks) * blockBytes;
    for (int row = 0; row < rows; ++row)
    {
        uint8_t* to = destination + destinationPitch * row;
        std::memcpy(to, source + sourcePitch * row, copyBytes);
        if (zeroPad)
            std::memset(to + copyBytes, 0, destinationPitch - copyBytes);
    }
    if (zeroPad && destinationRows > rows)
        std::memset(destination + destinationPitch * rows, 0, destinationPitch * (destinationRows - rows));
}

void ExtendImageEdges(const ImageReference& image, int validWidth, int validHeight)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    if (image.GetImageData() == nullptr || validWidth <= 0 || validHeight <= 0 || validWidth > width ||
        validHeight > height)
        return;
    const size_t bpp = static_cast<size_t>(GetBytesFromTextureFormat(image.GetFormat()));
    // Columns go first: the row copies below take the whole width of the last valid row, so the
    // corner is right only once that row has been extended.
    for (int y = 0; y < validHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* last = row + (validWidth - 1) * bpp;
        for (int x = validWidth; x < width; ++x)
            std::memcpy(row + x * bpp, last, bpp);
    }
    const uint8_t* lastRow = image.GetRowPtr(validHeight - 1);
    for (int y = validHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, width * bpp);
}

void ConvertDXT5nmToNormalMap(const ImageReference& image)
{
    // Only the pixel size is checked. The bytes are then taken as x, y, z, alpha in this order, so
    // the caller has to pass a format laid out that way.
    if (image.GetImageData() == nullptr || GetBytesFromTextureFormat(image.GetFormat()) != 4)
        return;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, p += 4)
        {
            // Saved before the loop overwrites byte 3 with 255.
            const uint8_t nx = p[3];
            const float fx = 2.0f * nx / 255.0f - 1.0f;
            const float fy = 2.0f * p[1] / 255.0f - 1.0f;
            // Can fall below zero for inputs that are not unit vectors: x and y both 255 give 1 -
            // 1 - 1 = -1. Such pixels get z = 0 and no square root is taken.
            const float radicand = 1.0f - fx * fx - fy * fy;
            const unsigned z = radicand > 0.0f ? static_cast<unsigned>(255.0f * std::sqrt(radicand)) : 0u;
            p[0] = nx;
            p[2] = static_cast<uint8_t>(std::min(255u, z));
            p[3] = 255;
        }
    }
}

Vector4f GetTextureDecodeValues(int usageMode, bool linearColorSpace)
{
    switch (usageMode)
    {
    case 1: case 7:
        return Vector4f(linearColorSpace ? kDoubleLDRLinear : 2.0f, 0.01f, 0.0f, 0.0f);
    case 2: case 5:
        return linearColorSpace ? Vector4f(kRGBMLinear, 2.2f, 0.0f, 0.0f) : Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
    case 4:
        return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}

// Scales the first constant by the intensity for modes 0, 1, 2, 5 and 7; the other modes ignore
// it. For mode 2 in gamma space an intensity of 3 gives (15, 1, 0, 0).
Vector4f GetTextureDecodeValuesForIntensity(int usageMode, bool linearColorSpace, float intensity)
{
    switch (usageMode)
    {
    case 0:
        return Vector4f(linearColorSpace ? GammaToLinearSpace(intensity) : intensity, 0.01f, 0.0f, 0.0f);
    case 1: case 7:
        return Vector4f(linearColorSpace ? GammaToLinearSpace(2.0f * intensity) : 2.0f * intensity, 0.01f, 0.0f, 0.0f);
    case 2: case 5:
        return linearColorSpace ? Vector4f(GammaToLinearSpace(intensity) * kRGBMLinear, 2.2f, 0.0f, 0.0f)
                                : Vector4f(5.0f * intensity, 1.0f, 0.0f, 0.0f);
    default:
        return GetTextureDecodeValues(usageMode, linearColorSpace);
    }
}
