/*
 * Reads and writes single pixels, bilinear samples and rectangles of raw image memory in many
 * texture formats. Two small tables describe the byte and the float or half layouts, and packed
 * 16-bit formats are handled by shifts. Rectangle reads go through ReadPixelRectangle, which
 * checks the bounds, then either decodes a compressed area into a DecodedArea or runs a reader
 * over the rows. Writes accept uncompressed formats only. Failures are logged; the functions that
 * return a colour then give white, and the others return false.
 */
#include "Runtime/Textures/Image/ImagePixels.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageConversion.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const char kReadFormatMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                  "RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char kWriteFormatMessage[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

void LogPixelError(const char* message)
{
    LogMessage(message, 0, "", __LINE__, kLogModeError);
}

// Builds the value byte by byte, low byte first, so packed and half pixels read the same on any
// host and need no alignment.
inline uint32_t PixelLoad16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}

inline void PixelStore16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The index counts floats, not bytes. The copy keeps the host's byte order and works at unaligned
// addresses.
inline float PixelLoadFloat(const uint8_t* p, int index)
{
    float v;
    std::memcpy(&v, p + index * 4, 4);
    return v;
}

inline float PixelLoadHalf(const uint8_t* p, int index)
{
    return HalfToFloat(static_cast<uint16_t>(PixelLoad16(p + index * 2)));
}

inline void PixelStoreFloats(uint8_t* p, const float* values, int count)
{
    std::memcpy(p, values, static_cast<size_t>(count) * 4);
}

inline void PixelStoreHalves(uint8_t* p, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        PixelStore16(p + i * 2, FloatToHalfTruncated(values[i]));
}

// Clamps to 0..1, then rounds to the nearest step by adding a half before the cast cuts the
// fraction: 0.5 with scale 15 gives 7.5 + 0.5 = 8.
inline uint32_t PixelQuantize(float v, float scale)
{
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * scale + 0.5f);
}

inline uint8_t PixelByte(float v)
{
    return static_cast<uint8_t>(PixelQuantize(v, 255.0f));
}

// Where each byte format keeps r, g, b, a (-1: absent).
struct PixelByteOrder
{
    int bytes;
    // Indexed by channel, holding the byte offset: {2, 1, 0, 3} for BGRA32 puts red in byte 2 and
    // blue in byte 0.
    int index[4];
};

bool GetPixelByteOrder(TextureFormat format, PixelByteOrder& out)
{
    switch (format)
    {
    case kTexFormatAlpha8: out = {1, {-1, -1, -1, 0}}; return true;
    case kTexFormatRGB24: out = {3, {0, 1, 2, -1}}; return true;
    case kTexFormatBGR24: out = {3, {2, 1, 0, -1}}; return true;
    case kTexFormatRGBA32: out = {4, {0, 1, 2, 3}}; return true;
    case kTexFormatARGB32: out = {4, {1, 2, 3, 0}}; return true;
    case kTexFormatBGRA32: out = {4, {2, 1, 0, 3}}; return true;
    case kTexFormatABGR32: out = {4, {3, 2, 1, 0}}; return true;
    default: return false;
    }
}

// Float and half formats: components in memory and where r, g, b, a sit.
struct PixelFloatOrder
{
    // The number of values stored per pixel. The setters write this many from an array filled
    // through index, so every slot below it must be named by some channel.
    int components;
    bool half;
    int index[4];
};

bool GetPixelFloatOrder(TextureFormat format, PixelFloatOrder& out)
{
    switch (format)
    {
    case kTexFormatARGBFloat: out = {4, false, {1, 2, 3, 0}}; return true;
    case kTexFormatRFloat: out = {1, false, {0, -1, -1, -1}}; return true;
    case kTexFormatRGFloat: out = {2, false, {0, 1, -1, -1}}; return true;
    case kTexFormatRGBAFloat: out = {4, false, {0, 1, 2, 3}}; return true;
    case kTexFormatRGBFloat: out = {3, false, {0, 1, 2, -1}}; return true;
    case kTexFormatRHalf: out = {1, true, {0, -1, -1, -1}}; return true;
    case kTexFormatRGHalf: out = {2, true, {0, 1, -1, -1}}; return true;
    case kTexFormatRGBAHalf: out = {4, true, {0, 1, 2, 3}}; return true;
    default: return false;
    }
}

// Compressed formats read on the CPU: any rectangle of these...
bool IsBlockReadableFormat(TextureFormat format)
{
    // The ASTC test is a range, so it relies on the enum keeping all ASTC formats together between
    // these two.
    return format == kTexFormatETC_RGB4 || format == kTexFormatETC2_RGB || format == kTexFormatETC2_RGBA1 ||
           format == kTexFormatETC2_RGBA8 || (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12);
}

// ...and PVRTC only as a whole image.
bool IsPVRTCFormat(TextureFormat format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

// A decoded RGBA32 area of a compressed image, freed with the object.
class DecodedArea
{
public:
    DecodedArea() = default;
    // This class owns the pixels, which is why copying is deleted. Decode is meant to run once per
    // object, since Allocate replaces the pointer without freeing an earlier one.
    ~DecodedArea() { KAVEL_FREE(kMemTempAlloc, m_Pixels); }
    DecodedArea(const DecodedArea&) = delete;
    DecodedArea& operator=(const DecodedArea&) = delete;

    // Decodes the blocks covering (x, y, w, h); false when the format has
    // no CPU decoder for that area or the data is short.
    bool Decode(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x, int y, int w,
                int h)
    {
        // A short buffer makes the decoder refuse the blocks it lacks.
        const size_t sourceBytes = std::min<size_t>(dataSize, CalculateImageSize(width, height, format));
        if (IsPVRTCFormat(format))
        {
            if (x != 0 || y != 0 || w != width || h != height)
                return false;
            return Allocate(0, 0, width, height) &&
                   DecompressNativeTextureFormat(format, width, height, data, sourceBytes, width, height, m_Pixels);
        }
        if (!IsBlockReadableFormat(format))
            return false;
        const int block = GetCompressedImageBlockSize(format);
        // Widens the area to whole blocks, since a block can only be decoded entire. With 4-pixel
        // blocks, x = 5 and w = 2 give x0 = 4 and x1 = 10 / 4 * 4 = 8. The area can therefore
        // reach past the image's right and top edges.
        const int x0 = x / block * block;
        const int y0 = y / block * block;
        const int x1 = (x + w + block - 1) / block * block;
        const int y1 = (y + h + block - 1) / block * block;
        if (!Allocate(x0, y0, x1 - x0, y1 - y0))
            return false;
        // An image narrower than a block still stores a full block per row, so the width is raised
        // to one block for the offsets.
        const int rowWidth = std::max(width, block);
        for (int by = y0; by < y1; by += block)
        {
            // Every block row below, then the blocks left of the area.
            const size_t offset = CalculateImageSize(rowWidth, by, format) + CalculateImageSize(x0, block, format);
            // Also keeps the subtraction below from wrapping, as both values are unsigned.
            if (offset >= sourceBytes)
                return false;
            uint8_t* row = m_Pixels + static_cast<size_t>(by - y0) * m_Width * 4;
            // One block row is decoded per call, because the wanted blocks of successive rows are
            // not adjacent in the source unless the area spans the whole width. Each call fills
            // block rows of pixels, m_Width wide.
            if (!DecompressNativeTextureFormat(format, m_Width, block, data + offset, sourceBytes - offset, m_Width,
                                               block, row))
                return false;
        }
        return true;
    }

    const uint8_t* Pixel(int x, int y) const
    {
        // Takes image coordinates and shifts them by the area's origin. They must lie inside the
        // decoded area, as nothing is checked here.
        return m_Pixels + (static_cast<size_t>(y - m_Y) * m_Width + (x - m_X)) * 4;
    }

private:
    bool Allocate(int x, int y, int w, int h)
    {
        m_X = x;
        m_Y = y;
        m_Width = w;
        m_Pixels = static_cast<uint8_t*>(KAVEL_MALLOC(kMemTempAlloc, static_cast<size_t>(w) * h * 4));
        return m_Pixels != nullptr;
    }

    uint8_t* m_Pixels = nullptr;
    int m_X = 0, m_Y = 0, m_Width = 0;
};

// Brings any coordinate into 0..size - 1, by clamping or by repeating. An empty side gives 0,
// which avoids dividing by zero.
int WrapPixelCoordinate(int c, int size, bool clamp)
{
    if (size <= 0)
        return 0;
    if (clamp)
        return std::clamp(c, 0, size - 1);
    int64_t v = c;
    // The remainder of a negative number is negative in C++, so the value is first lifted above
    // zero by whole sizes. For size 4, -5 / 4 is -1, so 2 * 4 is added and 3 % 4 gives 3, the same
    // pixel as -1. The sum is made in 64 bits so that it cannot overflow.
    if (v < 0)
        v += (1 - v / size) * static_cast<int64_t>(size);
    return static_cast<int>(v % size);
}

ColorRGBA BytesToColor(const uint8_t* p)
{
    return ColorRGBA(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

// A checked rectangle of uncompressed image memory.
struct PixelRect
{
    const uint8_t* data;
    size_t rowBytes;
    int bpp;
    int x, y, w, h;

    // Points at the first wanted pixel of row j, counted from the rectangle's bottom. The offsets
    // are computed as size_t, so large images do not overflow int.
    const uint8_t* Row(int j) const
    {
        return data + static_cast<size_t>(y + j) * rowBytes + static_cast<size_t>(x) * bpp;
    }
};

// Rows of the block, bottom first, through one reader chosen per format.
template <class Out, class Read> void ReadPixelRows(const PixelRect& rect, Out* output, Read read)
{
    // The output is packed, w pixels to a row without padding, whatever the pitch of the source.
    // It needs room for w * h elements.
    for (int j = 0; j < rect.h; ++j)
    {
        const uint8_t* src = rect.Row(j);
        Out* out = output + static_cast<size_t>(j) * rect.w;
        for (int i = 0; i < rect.w; ++i, src += rect.bpp)
            out[i] = read(src);
    }
}

// The message of the last failing test, as the rectangle checks report.
bool CheckReadRectangle(int width, int height, int x, int y, int w, int h)
{
    // The tests do not stop at the first failure; each one overwrites the message, so the last
    // failing test is the one logged. With x = -1 and a rectangle that is also too tall, the
    // height is reported.
    char message[256];
    message[0] = '\0';
    if (w <= 0 || h <= 0)
        std::snprintf(message, sizeof(message), "Width and height must be positive");
    if (x < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
    // Added in 64 bits, as x + w could overflow int and then pass the test.
    if (static_cast<int64_t>(x) + w > width)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, w, width);
    if (static_cast<int64_t>(y) + h > height)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, h, height);
    if (message[0] == '\0')
        return true;
    LogPixelError(message);
    return false;
}

template <class Out>
bool ReadDecodedRectangle(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x,
                          int y, int w, int h, Out* output)
{
    DecodedArea area;
    if (!area.Decode(data, dataSize, width, height, format, x, y, w, h))
    {
        // The same message covers a format without a decoder, data that is too short and a failed
        // allocation. The output has not been touched at this point, which ReadOnePixel relies on.
        LogPixelError(kReadFormatMessage);
        return false;
    }
    for (int j = 0; j < h; ++j)
    {
        for (int i = 0; i < w; ++i)
        {
            const uint8_t* p = area.Pixel(x + i, y + j);
            if constexpr (std::is_same_v<Out, ColorRGBA32>)
                output[static_cast<size_t>(j) * w + i] = ColorRGBA32(p[0], p[1], p[2], p[3]);
            else
                output[static_cast<size_t>(j) * w + i] = BytesToColor(p);
        }
    }
    return true;
}

// The checks and the compressed path of the rectangle reads; readRows
// handles the uncompressed formats (false: not readable).
template <class Out, class ReadRows>
bool ReadPixelRectangle(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x,
                        int y, int w, int h, Out* output, ReadRows readRows)
{
    // The rectangle is checked before the format, so a bad rectangle is what gets logged when both
    // are wrong. The later steps index memory without further checks. Only the compressed path
    // looks at dataSize; uncompressed data must hold all rows up to y + h.
    if (!CheckReadRectangle(width, height, x, y, w, h))
        return false;
    if (IsCompressedTextureFormat(format))
        return ReadDecodedRectangle(data, dataSize, width, height, format, x, y, w, h, output);
    const PixelRect rect{data, GetRowBytesFromWidthAndFormat(width, format), GetBytesFromTextureFormat(format),
                         x, y, w, h};
    if (readRows(rect))
        return true;
    LogPixelError(kReadFormatMessage);
    return false;
}

// A single pixel (already inside the image) of any readable format.
ColorRGBA ReadOnePixel(const uint8_t* data, int width, int height, TextureFormat format, int x, int y)
{
    if (IsBlockReadableFormat(format))
    {
        // Starts as white and stays so if the decoding fails, which is why the result of the call
        // is not needed.
        ColorRGBA color(1.0f, 1.0f, 1.0f, 1.0f);
        ReadDecodedRectangle(data, kImageDataWhole, width, height, format, x, y, 1, 1, &color);
        return color;
    }
    // PVRTC ends here: it is decoded only as a whole image, so single pixels are refused although
    // a full rectangle can be read.
    if (IsCompressedTextureFormat(format) || !IsAddressableImageFormat(format))
    {
        LogPixelError(kReadFormatMessage);
        return ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }
    const size_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    return GetImagePixel(data + static_cast<size_t>(y) * rowBytes +
                             static_cast<size_t>(x) * GetBytesFromTextureFormat(format),
                         format);
}
} // namespace

ColorRGBA GetImagePixel(const uint8_t* p, TextureFormat format)
{
    PixelByteOrder bytes;
    PixelFloatOrder floats;
    // ABGR32 is in the table for the setters, but reading it is excluded here. It falls through to
    // the default case below, which logs and returns white.
    if (GetPixelByteOrder(format, bytes) && format != kTexFormatABGR32)
    {
        // Channels the format lacks keep the value 1, so Alpha8 reads as white with the stored
        // alpha, and RGB24 as opaque.
        ColorRGBA c(1.0f, 1.0f, 1.0f, 1.0f);
        for (int k = 0; k < 4; ++k)
            if (bytes.index[k] >= 0)
                c[k] = p[bytes.index[k]] / 255.0f;
        return c;
    }
    if (GetPixelFloatOrder(format, floats))
    {
        ColorRGBA c(1.0f, 1.0f, 1.0f, 1.0f);
        for (int k = 0; k < 4; ++k)
            if (floats.index[k] >= 0)
                c[k] = floats.half ? PixelLoadHalf(p, floats.index[k]) : PixelLoadFloat(p, floats.index[k]);
        return c;
    }
    const uint32_t v = PixelLoad16(p);
    switch (format)
    {
    case kTexFormatARGB4444:
        return ColorRGBA(((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f, (v >> 12) / 15.0f);
    case kTexFormatRGBA4444:
        return ColorRGBA((v >> 12) / 15.0f, ((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f);
    case kTexFormatRGB565:
        return ColorRGBA((v >> 11) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
    default:
        LogPixelError(kReadFormatMessage);
        return ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

// Works on bytes and packed bits directly where it can, without a round trip through floats. Float
// and half formats, and unreadable ones, go through GetImagePixel in the default case.
ColorRGBA32 GetImagePixel32(const uint8_t* p, TextureFormat format)
{
    PixelByteOrder bytes;
    if (GetPixelByteOrder(format, bytes) && format != kTexFormatABGR32)
    {
        uint8_t c[4] = {255, 255, 255, 255};
        for (int k = 0; k < 4; ++k)
            if (bytes.index[k] >= 0)
                c[k] = p[bytes.index[k]];
        return ColorRGBA32(c[0], c[1], c[2], c[3]);
    }
    const uint32_t v = PixelLoad16(p);
    // Multiplying by 17 repeats the four bits in both halves of the byte, so 15 becomes 255 and 8
    // becomes 136. The mask drops the higher channels, so callers need only shift.
    auto nibble = [](uint32_t n) { return static_cast<uint8_t>((n & 15) * 17); };
    switch (format)
    {
    case kTexFormatARGB4444:
        return ColorRGBA32(nibble(v >> 8), nibble(v >> 4), nibble(v), nibble(v >> 12));
    case kTexFormatRGBA4444:
        return ColorRGBA32(nibble(v >> 12), nibble(v >> 8), nibble(v >> 4), nibble(v));
    case kTexFormatRGB565:
    {
        const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        // The top bits are repeated at the bottom so that the full range is reached: a red of 31
        // gives 248 | 7 = 255, where the shift alone would stop at 248.
        return ColorRGBA32(static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
                           static_cast<uint8_t>(b << 3 | b >> 2), 255);
    }
    default:
        return ColorRGBA32::FromColorRGBA(GetImagePixel(p, format));
    }
}

// Writes one pixel and ignores channels the format has no room for. Byte and packed formats clamp
// to 0..1 and round, while float and half formats keep values outside that range.
bool SetImagePixel(uint8_t* p, const ColorRGBA& c, TextureFormat format)
{
    PixelByteOrder bytes;
    PixelFloatOrder floats;
    if (GetPixelByteOrder(format, bytes))
    {
        for (int k = 0; k < 4; ++k)
            if (bytes.index[k] >= 0)
                p[bytes.index[k]] = PixelByte(c[k]);
        return true;
    }
    if (GetPixelFloatOrder(format, floats))
    {
        // Collected in memory order first, as ARGBFloat keeps alpha in front. Slots for absent
        // channels stay unset and are not stored.
        float values[4];
        for (int k = 0; k < 4; ++k)
            if (floats.index[k] >= 0)
                values[floats.index[k]] = c[k];
        if (floats.half)
            PixelStoreHalves(p, values, floats.components);
        else
            PixelStoreFloats(p, values, floats.components);
        return true;
    }
    auto four = [](float v) { return PixelQuantize(v, 15.0f); };
    switch (format)
    {
    case kTexFormatARGB4444:
        PixelStore16(p, four(c.a) << 12 | four(c.r) << 8 | four(c.g) << 4 | four(c.b));
        return true;
    case kTexFormatRGBA4444:
        PixelStore16(p, four(c.r) << 12 | four(c.g) << 8 | four(c.b) << 4 | four(c.a));
        return true;
    case kTexFormatRGB565:
        PixelStore16(p, PixelQuantize(c.r, 31.0f) << 11 | PixelQuantize(c.g, 63.0f) << 5 | PixelQuantize(c.b, 31.0f));
        return true;
    default:
        LogPixelError(kWriteFormatMessage);
        return false;
    }
}

// Packed formats keep the top bits of each byte here, where SetImagePixel rounds. A channel of 15
// in a 4-bit format is stored as 0, but as 1 when it arrives as 15 / 255. Values expanded by
// GetImagePixel32 come back unchanged: 136 >> 4 is 8.
bool SetImagePixel32(uint8_t* p, const ColorRGBA32& c, TextureFormat format)
{
    const uint8_t channels[4] = {c.r, c.g, c.b, c.a};
    PixelByteOrder bytes;
    PixelFloatOrder floats;
    if (GetPixelByteOrder(format, bytes))
    {
        for (int k = 0; k < 4; ++k)
            if (bytes.index[k] >= 0)
                p[bytes.index[k]] = channels[k];
        return true;
    }
    if (GetPixelFloatOrder(format, floats))
    {
        float values[4];
        for (int k = 0; k < 4; ++k)
            if (floats.index[k] >= 0)
                values[floats.index[k]] = channels[k] * (1.0f / 255.0f);
        if (floats.half)
            PixelStoreHalves(p, values, floats.components);
        else
            PixelStoreFloats(p, values, floats.components);
        return true;
    }
    switch (format)
    {
    case kTexFormatARGB4444:
        PixelStore16(p, (c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
        return true;
    case kTexFormatRGBA4444:
        PixelStore16(p, (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4));
        return true;
    case kTexFormatRGB565:
        PixelStore16(p, (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
        return true;
    default:
        LogPixelError(kWriteFormatMessage);
        return false;
    }
}

ColorRGBA ImageReference::GetPixel(int x, int y) const
{
    return GetImagePixel(GetRowPtr(y) + static_cast<size_t>(x) * GetBytesFromTextureFormat(m_Format), m_Format);
}

ColorRGBA GetPixelFromImageData(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, int x,
                                int y)
{
    return ReadOnePixel(data, width, height, format, WrapPixelCoordinate(x, width, clamp),
                        WrapPixelCoordinate(y, height, clamp));
}

ColorRGBA GetPixelBilinearFromImageData(const uint8_t* data, int width, int height, TextureFormat format, bool clamp,
                                        float u, float v)
{
    // Far outside the image (or not a number) the sample position is pinned
    // so that the integer coordinates stay representable.
    auto split = [](float f, int& whole) {
        // The negated comparison also catches NaN, which fails every comparison. Such positions
        // become 0, because casting them to int would be undefined.
        if (!(std::fabs(f) < 1e9f))
            f = 0.0f;
        const float floor = std::floor(f);
        whole = static_cast<int>(floor);
        return f - floor;
    };
    int x0, y0;
    // Sample positions carry no half-pixel shift: u = 0.5 over 4 pixels lands exactly on pixel 2
    // with weight 0 for its neighbour. Using floor, not a plain cast, keeps the weight within 0..1
    // for negative positions too.
    const float tx = split(u * static_cast<float>(width), x0);
    const float ty = split(v * static_cast<float>(height), y0);
    ColorRGBA p[4];
    if (IsBlockReadableFormat(format) && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
    {
        // The 2x2 area lies inside: one decode for all four, bottom row first.
        if (!ReadDecodedRectangle(data, kImageDataWhole, width, height, format, x0, y0, 2, 2, p))
            return ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }
    else
    {
        // The low bit of k steps in x and the high bit in y, the same order as the decoded 2x2
        // area. Each pixel is wrapped or clamped on its own, so at the right edge a repeating
        // image blends with its first column.
        for (int k = 0; k < 4; ++k)
            p[k] = GetPixelFromImageData(data, width, height, format, clamp, x0 + (k & 1), y0 + (k >> 1));
    }
    ColorRGBA result;
    // Blends along x within each row, then along y between the two rows. Both paths above must
    // fill p in the order the weights expect: p[1] is right of p[0], and p[2] is above it.
    for (int c = 0; c < 4; ++c)
        result[c] = (p[0][c] * (1.0f - tx) + p[1][c] * tx) * (1.0f - ty) + (p[2][c] * (1.0f - tx) + p[3][c] * tx) * ty;
    return result;
}

bool GetPixelsFromImageData(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w,
                            int h, ColorRGBA* output, size_t dataSize)
{
    // This switch is the list of readable formats, and it is narrower than what GetImagePixel
    // takes: the 4444 formats, BGR24 and the other float and half formats are refused here.
    return ReadPixelRectangle(data, dataSize, width, height, format, x, y, w, h, output, [&](const PixelRect& rect) {
        switch (format)
        {
        case kTexFormatRGBAFloat:
            ReadPixelRows(rect, output, [](const uint8_t* p) {
                ColorRGBA c;
                // Relies on ColorRGBA being four floats in the order r, g, b, a, the memory layout
                // of RGBAFloat.
                std::memcpy(&c, p, sizeof(c));
                return c;
            });
            return true;
        case kTexFormatRGB565:
            ReadPixelRows(rect, output, [](const uint8_t* p) {
                const uint32_t v = PixelLoad16(p);
                return ColorRGBA((v >> 11) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
            });
            return true;
        case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32:
        case kTexFormatBGRA32: case kTexFormatRGBAHalf:
            ReadPixelRows(rect, output, [format](const uint8_t* p) { return GetImagePixel(p, format); });
            return true;
        default:
            return false;
        }
    });
}

bool GetPixels32FromImageData(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w,
                              int h, ColorRGBA32* output, size_t dataSize)
{
    // Accepts the same formats as GetPixelsFromImageData, so a format added to one switch should
    // be added to the other. The common byte orders get readers of their own, which avoids
    // choosing the format again for every pixel.
    return ReadPixelRectangle(data, dataSize, width, height, format, x, y, w, h, output, [&](const PixelRect& rect) {
        switch (format)
        {
        case kTexFormatRGBA32:
            // Already in output order: whole rows at once.
            for (int j = 0; j < rect.h; ++j)
                std::memcpy(output + static_cast<size_t>(j) * rect.w, rect.Row(j), static_cast<size_t>(rect.w) * 4);
            return true;
        case kTexFormatAlpha8:
            ReadPixelRows(rect, output, [](const uint8_t* p) { return ColorRGBA32(255, 255, 255, p[0]); });
            return true;
        case kTexFormatRGB24:
            ReadPixelRows(rect, output, [](const uint8_t* p) { return ColorRGBA32(p[0], p[1], p[2], 255); });
            return true;
        case kTexFormatARGB32:
            ReadPixelRows(rect, output, [](const uint8_t* p) { return ColorRGBA32(p[1], p[2], p[3], p[0]); });
            return true;
        case kTexFormatBGRA32:
            ReadPixelRows(rect, output, [](const uint8_t* p) { return ColorRGBA32(p[2], p[1], p[0], p[3]); });
            return true;
        case kTexFormatRGB565: case kTexFormatRGBAHalf: case kTexFormatRGBAFloat:
            ReadPixelRows(rect, output, [format](const uint8_t* p) { return GetImagePixel32(p, format); });
            return true;
        default:
            return false;
        }
    });
}

bool SetPixelsToImageData(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w, int h,
                          int colorCount, const ColorRGBA* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        LogPixelError(kWriteFormatMessage);
        return false;
    }
    if (w <= 0 || h <= 0)
    {
        LogPixelError("Width and height must be positive");
        return false;
    }
    // The product is made in 64 bits: 65536 x 65536 would become 0 in 32 bits and let any array
    // pass.
    if (colorCount < static_cast<int64_t>(w) * h)
    {
        LogPixelError("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || static_cast<int64_t>(x) + w > width || static_cast<int64_t>(y) + h > height)
    {
        LogPixelError("Texture rectangle is out of bounds");
        return false;
    }
    // Above zero it marks formats whose pixels are a leading part of a ColorRGBA: RFloat copies r,
    // RGFloat r and g, RGBAFloat all four. Zero sends the pixel through SetImagePixel.
    int floatCount = 0;
    switch (format)
    {
    case kTexFormatRFloat: floatCount = 1; break;
    case kTexFormatRGFloat: floatCount = 2; break;
    case kTexFormatRGBAFloat: floatCount = 4; break;
    case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32:
    case kTexFormatRGB565: case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf:
        break;
    // Refuses formats before anything is written, so a failed call leaves the image unchanged.
    // BGRA32 and the 4444 formats end here even though SetImagePixel could store them.
    default:
        LogPixelError(kWriteFormatMessage);
        return false;
    }
    const size_t rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    const int bpp = GetBytesFromTextureFormat(format);
    for (int j = 0; j < h; ++j)
    {
        uint8_t* p = data + static_cast<size_t>(y + j) * rowBytes + static_cast<size_t>(x) * bpp;
        const ColorRGBA* in = colors + static_cast<size_t>(j) * w;
        for (int i = 0; i < w; ++i, p += bpp)
        {
            if (floatCount > 0)
                std::memcpy(p, &in[i], static_cast<size_t>(floatCount) * 4);
            else
                SetImagePixel(p, in[i], format);
        }
    }
    return true;
}
