#pragma once

// JPEG files written with libjpeg's compressor, for the decoder tests and the
// image benchmarks.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
// After cstdio: the header needs FILE.
#include <jpeglib.h>

// Rows top first, components (1 grey or 3 RGB) bytes a pixel; a rowBytes of 0
// repeats the first row on every line.
inline std::vector<uint8_t> WriteJpegFile(const uint8_t* pixels, size_t rowBytes, int width, int height, int components,
                                          int quality, bool progressive)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + rowBytes * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}
