/*
 * Scales one image into another of the same format with the stb resizer, compiled here as a
 * private copy. The pixel format is first translated into the resizer's data type, channel count
 * and alpha position, then both images go in with their own row strides. Differing formats, a
 * format without a translation or an image without data give false before anything is written.
 */
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/ImageBlitter.h"

// The resizer's working memory comes from the temporary allocator.
#define STBIR_MALLOC(size, context) ((void)(context), MallocWithLabel((size), 16, kMemTempAlloc, 0, "", __LINE__))
// Both macros have to stand before the include below, or the resizer falls back to malloc and
// free.
#define STBIR_FREE(ptr, context) ((void)(context), FreeWithLabel((ptr), kMemTempAlloc))
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "Runtime/Textures/Image/StbImageResize.h"

namespace
{
struct ResizeLayout
{
    stbir_datatype type;
    int channels;
    int alpha; // STBIR_ALPHA_CHANNEL_NONE when there is none
};

bool GetResizeLayout(TextureFormat format, ResizeLayout& out)
{
    switch (format)
    {
    // The single channel is itself the alpha, hence index 0.
    case kTexFormatAlpha8: out = {STBIR_TYPE_UINT8, 1, 0}; return true;
    case kTexFormatRGB24:
    case kTexFormatBGR24: out = {STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE}; return true;
    case kTexFormatRGBA32:
    case kTexFormatBGRA32: out = {STBIR_TYPE_UINT8, 4, 3}; return true;
    case kTexFormatARGB32: out = {STBIR_TYPE_UINT8, 4, 0}; return true;
    case kTexFormatRGBFloat: out = {STBIR_TYPE_FLOAT, 3, STBIR_ALPHA_CHANNEL_NONE}; return true;
    case kTexFormatARGBFloat: out = {STBIR_TYPE_FLOAT, 4, 0}; return true;
    case kTexFormatRGBAFloat: out = {STBIR_TYPE_FLOAT, 4, 3}; return true;
    default: return false;
    }
}

// Mitchell when shrinking along the axis, cubic B-spline otherwise.
stbir_filter ImageResizeFilter(int sourceSize, int destinationSize)
{
    return destinationSize < sourceSize ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
}
} // namespace

bool ResizeImageHighQuality(const ImageReference& s, const ImageReference& d)
{
    ResizeLayout layout;
    if (s.GetFormat() != d.GetFormat() || !GetResizeLayout(s.GetFormat(), layout) || s.GetImageData() == nullptr ||
        d.GetImageData() == nullptr)
        return false;
    // Channels are filtered as stored, without weighting colour by alpha. Each axis picks its own
    // filter: 64 x 64 into 32 x 128 uses Mitchell across and the B-spline down.
    return stbir_resize(s.GetImageData(), s.GetWidth(), s.GetHeight(), s.GetRowBytes(), d.GetImageData(),
                        d.GetWidth(), d.GetHeight(), d.GetRowBytes(), layout.type, layout.channels, layout.alpha,
                        STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                        ImageResizeFilter(s.GetWidth(), d.GetWidth()), ImageResizeFilter(s.GetHeight(), d.GetHeight()),
                        STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}
