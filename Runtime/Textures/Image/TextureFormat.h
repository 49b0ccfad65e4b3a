#pragma once

#include <cstddef>
#include <cstdint>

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

// Ids 0-61 have table entries; ABGR32 is the pixel converter's own.
constexpr int kTextureFormatCount = 62;


// Render-target pixel layouts; only the ones the engine names have names.
enum RenderTextureFormat : int32_t
{
    kRTFormatDepth = 1,
    kRTFormatShadowmap = 3,
    kRTFormatDefault = 7,
    kRTFormatDefaultHDR = 9,
    kRTFormatCount = 23,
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
// The block texture dimensions are rounded up to.
int GetTextureFormatBlockSize(TextureFormat format);
// The smallest size a software decoder works on.
int GetTextureFormatDecompressBlockSize(TextureFormat format);
// Extra bytes at the end of a texture's CPU pixel buffer.
int GetTextureFormatSlackBytes(TextureFormat format);

// Channel layout of a convertible format, as the pixel converter reads it.
enum TextureFormatDescriptorKind : uint32_t
{
    kTextureFormatDescriptorInteger = 1,
    kTextureFormatDescriptorFloat = 256,
    kTextureFormatDescriptorHalf = 65536,
};

struct TextureFormatChannel
{
    // Integer kinds: bit count, shift and mask within the little-endian pixel
    // word. Float and half kinds: 1, the component index in memory and
    // 1 << index. Absent channels are all zero.
    uint32_t bits;
    uint32_t shift;
    uint32_t mask;
};

struct TextureFormatDescriptor
{
    uint32_t kind;
    uint32_t bytesPerPixel;
    uint32_t reserved[3];
    TextureFormatChannel alpha, red, green, blue;
};
static_assert(sizeof(TextureFormatDescriptor) == 17 * 4, "descriptors are 17 words");

// Formats without a descriptor of their own get RGBA32's.
const TextureFormatDescriptor& GetTextureFormatDescriptor(TextureFormat format);

// Render-target formats the device may not filter.
bool IsDepthRenderTextureFormat(RenderTextureFormat format);
bool IsHalfOrDepthRenderTextureFormat(RenderTextureFormat format);
bool IsFloatRenderTextureFormat(RenderTextureFormat format);

// Puts pixel data read from a file of the other byte order into this
// machine's order: 16-bit formats swap words, ARGBFloat swaps 32-bit words,
// everything else is stored byte by byte and stays. A partial word at the
// end is left alone.
void SwapTextureFormatBytes(TextureFormat format, void* data, size_t byteCount);

// The mip level whose size comes nearest to a target size from above: by the
// highest set bits of the sizes, never below 0. Callers clamp it to their
// mip count.
int CalculateMipLevelForSize(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);
