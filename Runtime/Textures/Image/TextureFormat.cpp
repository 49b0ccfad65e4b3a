/*
 * Answers questions about pixel formats by id: bytes per pixel, block sizes, alpha, and channel
 * layout for conversion. The predicates test ranges of the numeric ids, so renumbering a format or
 * adding one means going through each range. Sizes come from the byte table and layouts from the
 * descriptor table; nothing here keeps changing state. SwapTextureFormatBytes is the one function
 * that writes to memory of the caller, and it does so in place.
 */
#include "Runtime/Textures/Image/TextureFormat.h"

#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// Bytes per pixel for ids 0-61; 0 for block formats and unused ids.
const unsigned char kTextureFormatBytesPerPixel[62] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2,  // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8,   // 10-19
    16, 2, 0, 12, 0, 0, 0, 0, 0, 0, // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // 50-59
    0, 0,                           // 60-61
};

// Both ends belong to the range. The tests below rest on related formats having neighbouring ids.
bool TextureFormatInRange(TextureFormat format, int first, int last)
{
    return format >= first && format <= last;
}
} // namespace

int GetBytesFromTextureFormat(TextureFormat format)
{
    // Id 1000 lies far outside the table, so it has to be answered before the range check turns it
    // into 0.
    if (format == kTexFormatABGR32)
        return 4;
    // The enum can hold any 32-bit number, for instance one from stored data; without this check
    // such an id would index outside the table.
    if (format < 0 || format > 61)
        return 0;
    return kTextureFormatBytesPerPixel[format];
}

int GetMaxBytesPerPixel()
{
    // Equals the largest table entry, that of ARGBFloat and RGBAFloat; a wider format needs this
    // raised as well.
    return 16;
}

uint32_t GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    // Block formats have no bytes per pixel, so their row size comes out as 0. A 100 pixel wide
    // RGB24 row gives 100 * 3 = 300, without any padding.
    return static_cast<uint32_t>(width) * static_cast<uint32_t>(GetBytesFromTextureFormat(format));
}

bool IsValidTextureFormat(TextureFormat format)
{
    // Narrower than the list of named formats: RGBFloat (23), the crunched pair (28, 29) and
    // ABGR32 are turned down here, although other functions in this file know them.
    return TextureFormatInRange(format, 1, 22) || TextureFormatInRange(format, 30, 36) ||
           TextureFormatInRange(format, 41, 59) || format == 60 || format == 61;
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return TextureFormatInRange(format, 10, 12) || TextureFormatInRange(format, 28, 36) ||
           TextureFormatInRange(format, 41, 59);
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    // The cast to int lets the cases use ids that have no enumerator, such as 9 and 61. The ASTC
    // formats with alpha, 54 to 59, are caught by the default branch.
    switch (static_cast<int>(format))
    {
    case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20:
    case 31: case 33: case 36: case 46: case 47: case 61:
        return true;
    default:
        return TextureFormatInRange(format, 54, 59);
    }
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return TextureFormatInRange(format, 15, 17);
}

bool IsFloatTextureFormat(TextureFormat format)
{
    return format == 6 || format == 18 || format == 19 || format == 20 || format == 23;
}

int GetTextureFormatDecompressBlockSize(TextureFormat format)
{
    // PVRTC depends on its bit rate here: 16 for the two 2-bit formats, 8 for the 4-bit ones. ASTC
    // and uncompressed formats fall through to 1.
    switch (static_cast<int>(format))
    {
    case 30: case 31:
        return 16;
    case 32: case 33: case 60: case 61:
        return 8;
    case 10: case 11: case 12: case 34: case 35: case 36:
        return 4;
    default:
        return TextureFormatInRange(format, 41, 47) ? 4 : 1;
    }
}

int GetTextureFormatSlackBytes(TextureFormat format)
{
    // One spare pixel for uncompressed formats, so RGBA32 gets 4 bytes and DXT1 gets 0.
    return IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

int GetTextureFormatBlockSize(TextureFormat format)
{
    // Not interchangeable with the decompress block size: PVRTC yields 1 here but 16 or 8 there,
    // and the crunched formats yield 4 here but 1 there.
    switch (static_cast<int>(format))
    {
    case 10: case 11: case 12: case 28: case 29: case 34: case 35: case 36:
        return 4;
    default:
        return TextureFormatInRange(format, 41, 47) ? 4 : 1;
    }
}

bool IsAddressableImageFormat(TextureFormat format)
{
    return TextureFormatInRange(format, 1, 8) || TextureFormatInRange(format, 13, 21) || format == 23 ||
           format == kTexFormatABGR32;
}

namespace
{
constexpr TextureFormatChannel kNoChannel = {0, 0, 0};

constexpr TextureFormatChannel ByteChannel(uint32_t shift)
{
    // The unsigned literal matters for shift 24, where the mask 0xFF000000 reaches the top bit.
    return {8, shift, 0xFFu << shift};
}

// Component 2 becomes {1, 2, 4}: an index in memory and its bit, not a bit position within a pixel
// word.
constexpr TextureFormatChannel ChannelOf(uint32_t index)
{
    return {1, index, 1u << index};
}

constexpr TextureFormatDescriptor Integer(uint32_t bpp, TextureFormatChannel a, TextureFormatChannel r,
                                          TextureFormatChannel g, TextureFormatChannel b)
{
    return {kTextureFormatDescriptorInteger, bpp, {0, 0, 0}, a, r, g, b};
}

constexpr TextureFormatDescriptor Components(uint32_t kind, uint32_t bpp, TextureFormatChannel a,
                                             TextureFormatChannel r, TextureFormatChannel g, TextureFormatChannel b)
{
    return {kind, bpp, {0, 0, 0}, a, r, g, b};
}

constexpr uint32_t kHalf = kTextureFormatDescriptorHalf;
constexpr uint32_t kFloat = kTextureFormatDescriptorFloat;

struct TextureFormatDescriptorEntry
{
    int format;
    TextureFormatDescriptor descriptor;
};

const TextureFormatDescriptor kRGBA32Descriptor =
    Integer(4, ByteChannel(24), ByteChannel(0), ByteChannel(8), ByteChannel(16));

// Shifts count from the low end of the little-endian word, so the first byte in memory has shift
// 0; ARGB32 therefore has alpha at 0 and blue at 24. For RGB565 the pixel 0xF81F gives red 0xF800
// >> 11 = 31, green 0 and blue 31. Lookup compares ids, so the order of rows is free.
const TextureFormatDescriptorEntry kTextureFormatDescriptors[] = {
    {kTexFormatAlpha8, Integer(1, ByteChannel(0), kNoChannel, kNoChannel, kNoChannel)},
    {kTexFormatRGB565, Integer(2, kNoChannel, {5, 11, 0xF800}, {6, 5, 0x07E0}, {5, 0, 0x001F})},
    {kTexFormatRGBA4444, Integer(2, {4, 0, 0x000F}, {4, 12, 0xF000}, {4, 8, 0x0F00}, {4, 4, 0x00F0})},
    {kTexFormatARGB4444, Integer(2, {4, 12, 0xF000}, {4, 8, 0x0F00}, {4, 4, 0x00F0}, {4, 0, 0x000F})},
    {kTexFormatRGB24, Integer(3, kNoChannel, ByteChannel(0), ByteChannel(8), ByteChannel(16))},
    {kTexFormatBGR24, Integer(3, kNoChannel, ByteChannel(16), ByteChannel(8), ByteChannel(0))},
    {kTexFormatRGBA32, kRGBA32Descriptor},
    {kTexFormatABGR32, Integer(4, ByteChannel(0), ByteChannel(24), ByteChannel(16), ByteChannel(8))},
    {kTexFormatARGB32, Integer(4, ByteChannel(0), ByteChannel(8), ByteChannel(16), ByteChannel(24))},
    {kTexFormatBGRA32, Integer(4, ByteChannel(24), ByteChannel(16), ByteChannel(8), ByteChannel(0))},
    {kTexFormatRHalf, Components(kHalf, 2, kNoChannel, ChannelOf(0), kNoChannel, kNoChannel)},
    {kTexFormatRGHalf, Components(kHalf, 4, kNoChannel, ChannelOf(0), ChannelOf(1), kNoChannel)},
    {kTexFormatRGBAHalf, Components(kHalf, 8, ChannelOf(3), ChannelOf(0), ChannelOf(1), ChannelOf(2))},
    {kTexFormatRFloat, Components(kFloat, 4, kNoChannel, ChannelOf(0), kNoChannel, kNoChannel)},
    {kTexFormatRGFloat, Components(kFloat, 8, kNoChannel, ChannelOf(0), ChannelOf(1), kNoChannel)},
    {kTexFormatRGBFloat, Components(kFloat, 12, kNoChannel, ChannelOf(0), ChannelOf(1), ChannelOf(2))},
    {kTexFormatRGBAFloat, Components(kFloat, 16, ChannelOf(3), ChannelOf(0), ChannelOf(1), ChannelOf(2))},
    {kTexFormatARGBFloat, Components(kFloat, 16, ChannelOf(0), ChannelOf(1), ChannelOf(2), ChannelOf(3))},
};

// Highest set bit; -1 for sizes without one.
int HighestBitOfSize(int value)
{
    // 256 and 300 both give 8, since bit_width is 9 for each; 0 and negative sizes give -1.
    return value > 0 ? std::bit_width(static_cast<uint32_t>(value)) - 1 : -1;
}

template <class Word> void SwapWords(void* data, size_t byteCount, Word (*swap)(Word))
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    // The bound drops an incomplete last word: 5 bytes of 16-bit data swap two words and leave the
    // fifth byte. Copying through a local word keeps this valid for data of any alignment.
    for (size_t offset = 0; offset + sizeof(Word) <= byteCount; offset += sizeof(Word))
    {
        Word word;
        std::memcpy(&word, bytes + offset, sizeof(Word));
        word = swap(word);
        std::memcpy(bytes + offset, &word, sizeof(Word));
    }
}

// A real function is needed because SwapWords takes a pointer, and compiler builtins can't be
// passed as one.
uint16_t SwapWord16(uint16_t value)
{
    return __builtin_bswap16(value);
}

uint32_t SwapWord32(uint32_t value)
{
    return __builtin_bswap32(value);
}
} // namespace

const TextureFormatDescriptor& GetTextureFormatDescriptor(TextureFormat format)
{
    for (const TextureFormatDescriptorEntry& entry : kTextureFormatDescriptors)
        if (entry.format == format)
            return entry.descriptor;
    // Callers can't tell this fallback from a true RGBA32 result, so they must check beforehand
    // that the format is convertible.
    return kRGBA32Descriptor;
}

bool IsDepthRenderTextureFormat(RenderTextureFormat format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowmap;
}

bool IsHalfOrDepthRenderTextureFormat(RenderTextureFormat format)
{
    // Covers both depth formats of IsDepthRenderTextureFormat plus ids 2, 13 and 15, which have no
    // enumerators.
    return format == 1 || format == 2 || format == 3 || format == 13 || format == 15;
}

bool IsFloatRenderTextureFormat(RenderTextureFormat format)
{
    return format == 11 || format == 12 || format == 14;
}

void SwapTextureFormatBytes(TextureFormat format, void* data, size_t byteCount)
{
    switch (format)
    {
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
    case kTexFormatRGBA4444:
        SwapWords<uint16_t>(data, byteCount, &SwapWord16);
        break;
    case kTexFormatARGBFloat:
        SwapWords<uint32_t>(data, byteCount, &SwapWord32);
        break;
    default:
        break;
    }
}

int CalculateMipLevelForSize(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    const int byWidth = HighestBitOfSize(sourceWidth) - HighestBitOfSize(targetWidth);
    const int byHeight = HighestBitOfSize(sourceHeight) - HighestBitOfSize(targetHeight);
    // The larger of the two differences wins: 1024x512 for a 256x256 target gives 10 - 8 = 2 and 9
    // - 8 = 1, so level 2. A target larger than the source gives negative differences, which
    // become level 0.
    return std::max(0, std::max(byWidth, byHeight));
}
