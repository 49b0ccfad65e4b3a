/*
 * Encodes an image as an 8-bit RGB or RGBA PNG, into a byte array or a file. The file function
 * encodes into memory first, so nothing touches the disk unless the encoding succeeded. Images
 * already in RGB24 or RGBA32 go to libpng directly, and others are first blitted into a temporary
 * image of one of these formats. libpng hands its output back through PngAppendBytes, which adds
 * it to the caller's array.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/FileCopyMove.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageConversion.h"

#include <png.h>

namespace
{
void PngAppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    dynamic_array<uint8_t>& output = *static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png));
    // Grows geometrically: libpng hands over many small chunks.
    output.insert(output.end(), data, data + length);
}

void PngFlushNothing(png_structp)
{
}

// Plain C data only between setjmp and a possible longjmp.
bool PngWriteRows(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, with setjmp returning non-zero. The jump skips
    // destructors, so this function must not create objects that own memory after this point. Both
    // png and info are set before it and are still valid for the cleanup.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // The array's address comes back in PngAppendBytes through png_get_io_ptr, so both must agree
    // on its type.
    png_set_write_fn(png, &output, &PngAppendBytes, &PngFlushNothing);
    png_set_compression_level(png, 1);
    // Any format but RGB24 is declared as RGBA with four bytes a pixel, so callers may pass only
    // RGB24 or RGBA32.
    const int colorType = image.GetFormat() == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
    png_set_IHDR(png, info, image.GetWidth(), image.GetHeight(), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Row 0 in memory is the bottom of the picture; PNG starts at the top.
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !output.empty();
}
} // namespace

bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    // Cleared before the checks, so a refused image leaves the array empty. After an error inside
    // libpng it can hold part of a stream, and only the return value tells.
    output.clear();
    if (image.GetImageData() == nullptr)
    {
        LogMessage(FormatString("Cannot encode an image without pixels as PNG (%dx%d, format %d)", image.GetWidth(),
                                image.GetHeight(), static_cast<int>(image.GetFormat()))
                       .c_str(),
                   0, "", __LINE__, kLogModeError);
        return false;
    }
    if (!HasPixelKernels(image.GetFormat()))
    {
        LogMessage(FormatString("Cannot encode an image of texture format %d as PNG",
                                static_cast<int>(image.GetFormat()))
                       .c_str(),
                   0, "", __LINE__, kLogModeError);
        return false;
    }
    const TextureFormat pngFormat = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    output.reserve(4096);
    if (image.GetFormat() == pngFormat)
        return PngWriteRows(image, output);
    Image converted(image.GetWidth(), image.GetHeight(), pngFormat);
    if (converted.GetImageData() == nullptr)
        return false;
    converted.BlitImage(image, kImageBlitCopy);
    return PngWriteRows(converted, output);
}

bool EncodeImageToPNGFile(const ImageReference& image, const std::string& path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!EncodeImageToPNG(image, bytes))
        return false;
    // Written beside the target and renamed over it, so that a failed write
    // never leaves a cut file at the path.
    const std::string sidePath = path + ".tmp";
    if (WriteBytesToFile(bytes.data(), bytes.size(), sidePath.c_str()))
    {
        FileSystemEntry from(sidePath.c_str());
        FileSystemEntry to(path.c_str());
        if (MoveFileOrDirectory(from, to, kFileMoveDeleteDestination))
            return true;
    }
    // Reached when either the write or the move failed; both leave the side file to be removed.
    DeleteFileOrDirectory(sidePath.c_str());
    return false;
}
