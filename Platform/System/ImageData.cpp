/*
 * Converts between encoded image bytes and RGBA pixels, all in memory, using libpng's simplified
 * interface and libjpeg. ImageWithData chooses a decoder by the leading bytes, and that decoder
 * checks the size in the header before it allocates pixels. The PNG path reports errors by return
 * values, while libjpeg's errors jump back into DecodeJpegInto, which turns them into false.
 * Callers see a failure only as a null pointer or an empty string.
 */
#include "Platform/System/ImageData.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace sys
{
namespace
{
// Larger pictures are refused rather than decoded into gigabytes.
constexpr uint32_t kMaxSide = 16384;

std::shared_ptr<DecodedImage> DecodePng(const std::string& bytes)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return nullptr;
    // At the limit the pixels take 16384 * 16384 * 4 bytes, which is 1 GiB.
    if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide)
    {
        // The begin call allocated read state that only a finishing read would release, so leaving
        // early has to free it.
        png_image_free(&png);
        return nullptr;
    }
    // Set before PNG_IMAGE_SIZE, which computes from the format. It also makes libpng convert
    // palette, grey and 16-bit pictures to four 8-bit channels.
    png.format = PNG_FORMAT_RGBA;
    auto image = std::make_shared<DecodedImage>();
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr))
    {
        png_image_free(&png);
        return nullptr;
    }
    return image;
}

struct JpegErrorManager
{
    // Must stay the first member: libjpeg hands back a pointer to it, which JpegErrorExit casts to
    // the whole struct.
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg requires that this hook does not return, and its default one exits the process.
void JpegErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// No C++ object with a destructor lives across the setjmp: a longjmp out of
// libjpeg must not skip one.
bool DecodeJpegInto(const std::string& bytes, DecodedImage& out)
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = &JpegErrorExit;
    error.base.emit_message = &JpegQuiet;
    // Zero on the first pass; a later libjpeg error lands here again with 1. It has to be armed
    // before the first call that can fail.
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > kMaxSide || info.image_height > kMaxSide)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Goes between reading the header, which sets a default colour space, and starting
    // decompression, which fixes it.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    while (info.output_scanline < info.output_height)
    {
        // libjpeg advances output_scanline itself. With a width of 100, row 2 starts at byte 800.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&out.rgba[static_cast<size_t>(info.output_scanline) * out.width * 4]);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
} // namespace

std::shared_ptr<DecodedImage> ImageWithData(const std::string& bytes)
{
    static const char kPngSignature[] = "\x89PNG";
    if (bytes.size() >= 4 && bytes.compare(0, 4, kPngSignature, 4) == 0)
        return DecodePng(bytes);
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
    {
        auto image = std::make_shared<DecodedImage>();
        if (DecodeJpegInto(bytes, *image))
            return image;
    }
    return nullptr;
}

std::string ImagePNGRepresentation(const DecodedImage& image)
{
    // A 2 x 3 picture must hold exactly 24 bytes, since the encoder reads by width and height and
    // not by the string's size.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        return {};
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this only works out the size; the second call writes the bytes and sets
    // size to the count written.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr))
        return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}
} // namespace sys
