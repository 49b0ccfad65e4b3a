/*
 * Reads and writes the CPU copy of a 2D texture's pixels and applies changes to it. The calls work
 * on the shared m_TexData: they check that it has pixels and that the image and level exist, then
 * turn the two into a byte address for the format helpers. Writers call UnshareTextureData before
 * they take that address, because unsharing may replace the block. None of the writers calls
 * Apply, so that step is left to their caller. Failed checks end in a log line, a false result or
 * white, depending on the call.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImagePixels.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>

namespace
{
// One mip level of one image, seen inside the shared block. It owns nothing and must not be kept
// across UnshareTextureData.
struct LevelView
{
    const uint8_t* data;
    // Runs to the end of the whole block, not of the level, so later levels and images are counted
    // in.
    size_t bytesLeft;
    int width, height;
};

// Skips the whole images before this one, then the levels before this one. With 4 bytes per pixel,
// level 1 of a 4x4 image starts 64 bytes into the image and is 2x2.
LevelView GetLevel(const SharedTextureData& texData, int image, int level)
{
    // The cast makes the product a size_t, so a late image of a large texture does not overflow an
    // int.
    const size_t offset = static_cast<size_t>(image) * texData.GetImageSize() +
                          CalculateImageMipMapSize(texData.GetWidth(), texData.GetHeight(), texData.GetFormat(), level);
    const size_t size = texData.GetDataSize();
    // A start past the end becomes the end pointer with 0 bytes left, so no pointer outside the
    // block is formed. Sides stop at 1: 8x2 at level 2 gives 2x1.
    return {texData.GetData() + std::min(offset, size), offset < size ? size - offset : 0,
            std::max(texData.GetWidth() >> level, 1), std::max(texData.GetHeight() >> level, 1)};
}

void LogTextureError(const std::string& text, int32_t instanceID)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

void LogInsufficientBuffer(int length, int width, int height)
{
    LogMessage(FormatString("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                            length, width, height)
                   .c_str(),
               0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

// True means pixels exist and neither side is 0, so callers may then use m_TexData freely. On
// failure one of three messages is chosen: zero size, readable but empty, or not readable.
bool Texture2D::CheckPixelAccess() const
{
    const bool hasPixels = HasPixelData();
    if (hasPixels && m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
        return true;
    std::string text;
    if (hasPixels)
        text = FormatString("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(),
                            m_TexData->GetHeight());
    else if (m_IsReadable)
        text = FormatString("Texture '%s' has no data", GetName());
    else
        text = FormatString("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            GetName());
    // Pixel calls often sit in per-frame loops; logging once keeps a failing one from flooding the
    // log.
    LogMessageOnce(text, kLogModeError, GetInstanceID());
    return false;
}

// Uses m_TexData without a null test, so CheckPixelAccess must have succeeded first. With 4 stored
// levels, 0 to 3 pass.
bool Texture2D::CheckLevelAndImage(int level, int image, const char* operation) const
{
    // Only the levels the bytes hold: a device-sized count may name more.
    if (level < 0 || level >= m_TexData->GetStoredMipCount())
    {
        LogTextureError("Invalid mip level", GetInstanceID());
        return false;
    }
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        LogTextureError(FormatString("%s called on an undefined image (valid values are 0 - %d", operation,
                                     m_TexData->GetImageCount() - 1),
                        GetInstanceID());
        return false;
    }
    return true;
}

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBA* colors,
                          int level, int image)
{
    // An empty rectangle returns before the access check, so it logs nothing even on an unreadable
    // texture.
    if (blockWidth == 0 || blockHeight == 0 || !CheckPixelAccess())
        return;
    if (!CheckLevelAndImage(level, image, "SetPixels"))
        return;
    // An upload queued for the render thread may still be reading the block.
    UnshareTextureData();
    // Taken after unsharing; an earlier view could still point into the block the upload reads.
    const LevelView view = GetLevel(*m_TexData, image, level);
    SetPixelsToImageData(const_cast<uint8_t*>(view.data), view.width, view.height, m_TexData->GetFormat(), x, y,
                         blockWidth, blockHeight, colorCount, colors);
}

// Samples level 0 only and answers white whenever the pixels or the image are not there, so white
// alone does not prove success.
ColorRGBA Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    const ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckPixelAccess())
        return white;
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        LogTextureError(FormatString("GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                                     m_TexData->GetImageCount() - 1),
                        GetInstanceID());
        return white;
    }
    const LevelView view = GetLevel(*m_TexData, image, 0);
    // Just clamp is told apart here; every other wrap mode is passed as false.
    return GetPixelBilinearFromImageData(view.data, view.width, view.height, m_TexData->GetFormat(),
                                         m_TextureSettings.m_WrapMode == kTexWrapClamp, u, v);
}

// Serves both block readers. The flag decides what output points to: ColorRGBA32 when true,
// ColorRGBA when false. No buffer length is passed, so the caller must provide room for the whole
// block.
bool Texture2D::ReadPixelBlock(int x, int y, int blockWidth, int blockHeight, int level, int image, void* output,
                               bool asColor32) const
{
    // Nothing to read counts as success, before any check of the texture.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    // The order matters: the second check goes through m_TexData, which the first has proved
    // usable.
    if (!CheckPixelAccess() || !CheckLevelAndImage(level, image, "GetPixels"))
        return false;
    const LevelView view = GetLevel(*m_TexData, image, level);
    const TextureFormat format = m_TexData->GetFormat();
    if (asColor32)
        return GetPixels32FromImageData(view.data, view.width, view.height, format, x, y, blockWidth, blockHeight,
                                        static_cast<ColorRGBA32*>(output), view.bytesLeft);
    return GetPixelsFromImageData(view.data, view.width, view.height, format, x, y, blockWidth, blockHeight,
                                  static_cast<ColorRGBA*>(output), view.bytesLeft);
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int level, ColorRGBA* output,
                          int image) const
{
    return ReadPixelBlock(x, y, blockWidth, blockHeight, level, image, output, false);
}

bool Texture2D::GetPixels32(int x, int y, int blockWidth, int blockHeight, int level, ColorRGBA32* output,
                            int image) const
{
    return ReadPixelBlock(x, y, blockWidth, blockHeight, level, image, output, true);
}

// Reads a whole level of image 0; length counts pixels, not bytes. Uncompressed formats are
// converted by a blit. Compressed ones are decoded straight into the buffer when the sides are
// whole blocks, and through a padded image otherwise.
bool Texture2D::GetPixels32(int level, ColorRGBA32* buffer, int length) const
{
    if (!HasPixelData())
        return false;
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
    {
        LogTextureError(FormatString("GetPixels32 called on a degenerate image (dimensions %dx%d)",
                                     m_TexData->GetWidth(), m_TexData->GetHeight()),
                        GetInstanceID());
        return false;
    }
    if (level < 0 || level >= m_TexData->GetStoredMipCount())
        return false;
    const TextureFormat format = m_TexData->GetFormat();
    const LevelView view = GetLevel(*m_TexData, 0, level);
    if (!IsCompressedTextureFormat(format))
    {
        // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the test.
        if (static_cast<int64_t>(view.width) * view.height > length)
        {
            LogInsufficientBuffer(length, view.width, view.height);
            return false;
        }
        ImageReference source;
        if (!m_TexData->GetImageReference(source, 0, level))
            return false;
        // Wraps the caller's memory with tightly packed rows of 4 bytes per pixel, so the blit
        // writes there directly.
        ImageReference target(view.width, view.height, view.width * 4, kTexFormatRGBA32, buffer);
        target.BlitImage(source, kImageBlitCopy);
        return true;
    }
    const int block = GetTextureFormatDecompressBlockSize(format);
    // A small compressed level still takes a full block, so its sides are raised to the block
    // size. A 2x1 level with 4x4 blocks is delivered as 4x4, and the buffer needs 16 pixels, not
    // 2.
    const int width = std::max(view.width, block);
    const int height = std::max(view.height, block);
    if (static_cast<int64_t>(width) * height > length)
    {
        LogInsufficientBuffer(length, width, height);
        return false;
    }
    if (width % block == 0 && height % block == 0)
    {
        DecompressNativeTextureFormatForLevel(format, width, height, level, view.data, view.bytesLeft, width, height,
                                              reinterpret_cast<uint8_t*>(buffer));
        return true;
    }
    // Rounds up to whole blocks: width 6 with block 4 gives (6 + 3) / 4 * 4 = 8.
    const int paddedWidth = (width + block - 1) / block * block;
    const int paddedHeight = (height + block - 1) / block * block;
    Image decoded(paddedWidth, paddedHeight, kTexFormatRGBA32);
    if (DecompressNativeTextureFormatForLevel(format, width, height, level, view.data, view.bytesLeft, paddedWidth,
                                              paddedHeight, decoded.GetImageData()))
    {
        // Copies just the unpadded corner, so the extra columns and rows stay out of the caller's
        // buffer.
        ImageReference target(width, height, width * 4, kTexFormatRGBA32, buffer);
        target.BlitImage(decoded.ClipImage(0, 0, width, height), kImageBlitCopy);
    }
    return true;
}

// The length must equal the level's pixel count exactly, while the matching read also accepts a
// larger buffer. The data is unshared before that test, even if the call is then refused.
bool Texture2D::SetPixels32(int level, const ColorRGBA32* buffer, int length)
{
    ImageReference target;
    if (!GetWritableImageReference(target, 0, level))
        return false;
    if (static_cast<int64_t>(target.GetWidth()) * target.GetHeight() != length)
        return false;
    // The reference takes a mutable pointer, but the blit uses it as its source.
    const ImageReference source(target.GetWidth(), target.GetHeight(), target.GetWidth() * 4, kTexFormatRGBA32,
                                const_cast<ColorRGBA32*>(buffer));
    target.BlitImage(source, kImageBlitCopy);
    return true;
}

bool Texture2D::GetWritableImageReference(ImageReference& image, int imageIndex, int level)
{
    // Ranges are tested before unsharing, so a refused call does not cost a private copy.
    if (m_TexData == nullptr || level < 0 || level >= m_TexData->GetStoredMipCount() || imageIndex < 0 ||
        imageIndex >= m_TexData->GetImageCount())
        return false;
    // Must come before the reference is taken, since the reference points into the block in use at
    // that moment.
    UnshareTextureData();
    return m_TexData->GetImageReference(image, imageIndex, level);
}

// Copies a rectangle of the active render target into level 0 of one image. The start, size signs,
// image and format are checked first, then the rectangle is clipped, read, and optionally flipped.
void Texture2D::ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destX, int destY,
                           bool flip, bool rebuildMipMaps)
{
    const int32_t id = GetInstanceID();
    // Just the start must lie inside the texture; a rectangle reaching too far is clipped further
    // down instead of refused.
    if (destX < 0 || destY < 0 || destX >= m_DataWidth || destY >= m_DataHeight)
    {
        LogTextureError("Trying to read pixels out of bounds", id);
        return;
    }
    if (width < 0 || height < 0)
    {
        LogTextureError("Negative read pixels rectangle width|height", id);
        return;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const RenderSurfaceHandle color = device->GetActiveRenderColorSurface(0);
    // This is reported but does not stop the read.
    if (!device->IsInsideFrame() && color != nullptr && color->backBuffer != 0)
        LogTextureError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
                        id);
    // Without data, image 0 passes this test and is refused later, when no writable reference can
    // be had.
    const int imageCount = m_TexData != nullptr ? m_TexData->GetImageCount() : 1;
    if (image < 0 || image >= imageCount)
    {
        LogTextureError(FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                                     imageCount - 1),
                        id);
        return;
    }
    const TextureFormat format = GetTextureFormat();
    const GfxDeviceRenderer renderer = device->GetRenderer();
    const bool alphaAllowed = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                              renderer == kGfxRendererMetal;
    const bool accepted = format == kTexFormatRGB24 || format == kTexFormatARGB32 || format == kTexFormatARGBFloat ||
                          format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat ||
                          (format == kTexFormatAlpha8 && alphaAllowed);
    if (!accepted)
    {
        LogTextureError("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf",
                        id);
        return;
    }
    ImageReference target;
    if (!GetWritableImageReference(target, image, 0))
    {
        LogTextureError("Unable to retrieve image reference", id);
        return;
    }
    // A start of -10 with width 100 becomes start 0 with width 90.
    if (sourceX < 0)
    {
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0)
    {
        height += sourceY;
        sourceY = 0;
    }
    // Cuts what would pass the texture's edge: 256 wide, destX 200 and width 100 leaves 56.
    width = std::min(width, m_DataWidth - destX);
    height = std::min(height, m_DataHeight - destY);
    // Clipping can leave nothing; the device is then not asked and the mip levels stay as they
    // were.
    if (width <= 0 || height <= 0)
        return;
    device->ReadbackImage(target, sourceX, sourceY, width, height, destX, destY);
    if (flip)
    {
        // The clip refers to the target's own memory, so flipping it turns the rectangle just read
        // and leaves the pixels around it alone.
        ImageReference written = target.ClipImage(destX, destY, width, height);
        written.FlipImageY();
    }
    if (rebuildMipMaps && ((m_CreationOptions & kTexture2DMipMaps) != 0 || HasMipMap()))
        RebuildMipMap();
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // The flags change before the update call below, which therefore already runs with the new
    // state.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    const int32_t format = GetTextureFormat();
    // Formats in these ranges take the path that leaves the mip levels alone, even when
    // updateMipmaps is true.
    const bool keepsMips = (format >= 10 && format <= 12) || (format >= 28 && format <= 36) ||
                           (format >= 41 && format <= 59);
    if (keepsMips || !updateMipmaps)
        UpdateImageDataDontTouchMipmap();
    else
        UpdateImageData();
}
