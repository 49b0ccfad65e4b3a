/*
 * Converts rows of pixels between texture formats, and clears or flips images in place. A
 * converter picks its route from the two formats at construction and then handles one row per
 * call: a plain copy, a byte shuffle, a trip through ARGB32, a bit copy between half formats, or a
 * trip through float RGBA. ARGB32 is the common middle form for the integer formats, and float
 * RGBA takes over as soon as one side is float or half. The layout tables drive these kernels, so
 * a format must be listed both in its table and in the matching format test. The converter owns
 * one growing scratch buffer that successive rows reuse, so concurrent threads need a converter
 * each.
 */
#include "Runtime/Textures/Image/ImageConversion.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/FloatToHalf.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstring>

namespace
{
// Reads byte by byte, low byte first, so the pointer needs no alignment and the result does not
// depend on the host's byte order.
inline uint16_t ConversionLoad16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Stores the low 16 bits of v; higher bits are dropped.
inline void ConversionStore16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Formats of whole-byte channels: where each of the format's bytes sits in
// an ARGB32 pixel (bytes a, r, g, b), and the value of the ARGB32 channels
// the format lacks.
struct BytePixelLayout
{
    // Pixel size, and also the number of argbIndex entries in use; the rest are -1 and must not be
    // used as an index.
    int bytes;
    int8_t argbIndex[4];
    uint8_t fill;
};

// Entry k of argbIndex names the ARGB32 byte that byte k of the format holds. BGRA32 is {3, 2, 1,
// 0}: its first byte is blue, which is byte 3 of ARGB32. Returns false and leaves out untouched
// for packed, float and half formats.
bool GetBytePixelLayout(TextureFormat format, BytePixelLayout& out)
{
    switch (format)
    {
    // With a fill of 0 the colour of an alpha-only pixel reads as black, while the three-byte
    // formats below fill with 255 so that they read as opaque.
    case kTexFormatAlpha8: out = {1, {0, -1, -1, -1}, 0}; return true;
    case kTexFormatRGB24: out = {3, {1, 2, 3, -1}, 255}; return true;
    case kTexFormatBGR24: out = {3, {3, 2, 1, -1}, 255}; return true;
    case kTexFormatRGBA32: out = {4, {1, 2, 3, 0}, 0}; return true;
    case kTexFormatBGRA32: out = {4, {3, 2, 1, 0}, 0}; return true;
    case kTexFormatABGR32: out = {4, {0, 3, 2, 1}, 0}; return true;
    case kTexFormatARGB32: out = {4, {0, 1, 2, 3}, 0}; return true;
    default: return false;
    }
}

// The pixel size is a template argument so that the per-pixel loop unrolls.
template <int Bytes> void BytePixelsToARGB32(const uint8_t* s, uint8_t* d, size_t count, const BytePixelLayout& layout)
{
    // Index Bytes of the staged pixel holds the fill value.
    int source[4] = {Bytes, Bytes, Bytes, Bytes};
    // Inverts the layout into "which source byte feeds ARGB32 byte n". For BGR24, {3, 2, 1} gives
    // source = {3, 2, 1, 0}; alpha keeps index 3, one past the pixel, where the fill value sits.
    for (int i = 0; i < Bytes; ++i)
        source[layout.argbIndex[i]] = i;
    uint8_t pixel[Bytes + 1];
    pixel[Bytes] = layout.fill;
    for (size_t i = 0; i < count; ++i, s += Bytes, d += 4)
    {
        // Staging the pixel next to the fill value lets a missing channel be fetched by index like
        // a present one, with no branch per channel.
        std::memcpy(pixel, s, Bytes);
        d[0] = pixel[source[0]];
        d[1] = pixel[source[1]];
        d[2] = pixel[source[2]];
        d[3] = pixel[source[3]];
    }
}

// The reverse direction needs no fill: ARGB32 has all four channels, and those the destination
// lacks are dropped.
template <int Bytes>
void BytePixelsFromARGB32(const uint8_t* s, uint8_t* d, size_t count, const BytePixelLayout& layout)
{
    int from[Bytes];
    for (int i = 0; i < Bytes; ++i)
        from[i] = layout.argbIndex[i];
    for (size_t i = 0; i < count; ++i, s += 4, d += Bytes)
    {
        for (int k = 0; k < Bytes; ++k)
            d[k] = s[from[k]];
    }
}

// Between two whole-byte formats the trip through ARGB32 is one byte
// shuffle: the same result in one pass.
template <int SourceBytes, int DestinationBytes>
void BytePixelsShuffle(const uint8_t* s, uint8_t* d, size_t count, const BytePixelLayout& from,
                       const BytePixelLayout& to)
{
    // Joins the two layouts into one table. BGR24 to RGBA32: source becomes {3, 2, 1, 0}, the
    // destination's {1, 2, 3, 0} picks from it, and pick is {2, 1, 0, 3}. Index 3 is the fill
    // slot, so alpha is written as 255.
    int source[4] = {SourceBytes, SourceBytes, SourceBytes, SourceBytes};
    for (int i = 0; i < SourceBytes; ++i)
        source[from.argbIndex[i]] = i;
    int pick[DestinationBytes];
    for (int k = 0; k < DestinationBytes; ++k)
        pick[k] = source[to.argbIndex[k]];
    // Channels that keep their place (RGBA32 to RGB24 and back, say) need
    // no table, and the loop then vectorises.
    constexpr int kept = SourceBytes < DestinationBytes ? SourceBytes : DestinationBytes;
    // Holds when each shared byte stays at its index and each extra destination byte takes the
    // fill. RGB24 to RGBA32 has pick {0, 1, 2, 3} and qualifies; RGB24 to Alpha8 has pick {3}, the
    // fill rather than byte 0, and goes through the table.
    bool inPlace = true;
    for (int k = 0; k < DestinationBytes; ++k)
        inPlace = inPlace && pick[k] == (k < kept ? k : SourceBytes);
    if (inPlace)
    {
        const uint8_t fill = from.fill;
        for (size_t i = 0; i < count; ++i, s += SourceBytes, d += DestinationBytes)
        {
            for (int k = 0; k < kept; ++k)
                d[k] = s[k];
            for (int k = kept; k < DestinationBytes; ++k)
                d[k] = fill;
        }
        return;
    }
    uint8_t pixel[SourceBytes + 1];
    pixel[SourceBytes] = from.fill;
    for (size_t i = 0; i < count; ++i, s += SourceBytes, d += DestinationBytes)
    {
        std::memcpy(pixel, s, SourceBytes);
        for (int k = 0; k < DestinationBytes; ++k)
            d[k] = pixel[pick[k]];
    }
}

using BytePixelsShuffleKernel = void (*)(const uint8_t*, uint8_t*, size_t, const BytePixelLayout&,
                                         const BytePixelLayout&);

// By pixel sizes 1, 3 and 4 (index: size / 2, giving 0, 1 and 2).
const BytePixelsShuffleKernel kBytePixelsShuffleKernels[3][3] = {
    {&BytePixelsShuffle<1, 1>, &BytePixelsShuffle<1, 3>, &BytePixelsShuffle<1, 4>},
    {&BytePixelsShuffle<3, 1>, &BytePixelsShuffle<3, 3>, &BytePixelsShuffle<3, 4>},
    {&BytePixelsShuffle<4, 1>, &BytePixelsShuffle<4, 3>, &BytePixelsShuffle<4, 4>},
};

// Packed 16-bit formats: channel a, r, g, b at these shifts and widths.
struct PackedPixelLayout
{
    // Shifts count from bit 0 of the 16-bit word as ConversionLoad16 assembles it.
    uint32_t shift[4];
    uint32_t bits[4]; // 0 for an absent channel (alpha of RGB565 reads 255)
};

bool GetPackedPixelLayout(TextureFormat format, PackedPixelLayout& out)
{
    switch (format)
    {
    case kTexFormatARGB4444: out = {{12, 8, 4, 0}, {4, 4, 4, 4}}; return true;
    case kTexFormatRGBA4444: out = {{0, 12, 8, 4}, {4, 4, 4, 4}}; return true;
    case kTexFormatRGB565: out = {{0, 11, 5, 0}, {0, 5, 6, 5}}; return true;
    default: return false;
    }
}

// An n-bit channel widens by repeating its bits (4 bits: v * 17).
inline uint8_t ExpandChannelBits(uint32_t v, uint32_t bits)
{
    // Needed for more than the value: with a width of 0 the loop below would add 0 to filled and
    // never end.
    if (bits == 0)
        return 255;
    // Moves the field to the top of the byte, then fills the low bits with a copy of its top bits.
    // The 5-bit value 0x11 becomes 0x88, then 0x88 | 0x04 = 0x8C. Full scale reaches 255 and zero
    // stays 0.
    uint32_t out = v << (8 - bits);
    for (uint32_t filled = bits; filled < 8; filled += bits)
        out |= out >> bits;
    return static_cast<uint8_t>(out);
}

void PackedPixelsToARGB32(const uint8_t* s, uint8_t* d, size_t count, const PackedPixelLayout& layout)
{
    // Per-channel lookup of every field value, built once per row.
    uint8_t expand[4][64];
    // 64 entries cover the widest field, the 6-bit green of RGB565. For narrower fields v is
    // masked first, so the entries past the field's range repeat the valid ones.
    for (int c = 0; c < 4; ++c)
    {
        for (uint32_t v = 0; v < 64; ++v)
            expand[c][v] = ExpandChannelBits(v & ((1u << layout.bits[c]) - 1), layout.bits[c]);
    }
    for (size_t i = 0; i < count; ++i, s += 2, d += 4)
    {
        const uint32_t v = ConversionLoad16(s);
        for (int c = 0; c < 4; ++c)
            d[c] = expand[c][(v >> layout.shift[c]) & ((1u << layout.bits[c]) - 1)];
    }
}

// Narrower channels keep the top bits of the byte (no rounding).
void PackedPixelsFromARGB32(const uint8_t* s, uint8_t* d, size_t count, const PackedPixelLayout& layout)
{
    // An absent channel has width 0, so its byte is shifted right by 8 and adds nothing. RGB565
    // from r 0xFF, g 0x80, b 0x07 gives 31 << 11 | 32 << 5 | 0 = 0xFC00. Because widening leaves
    // the original field in the top bits, a packed pixel survives the trip to ARGB32 and back
    // unchanged.
    for (size_t i = 0; i < count; ++i, s += 4, d += 2)
    {
        uint32_t v = 0;
        for (int c = 0; c < 4; ++c)
            v |= (static_cast<uint32_t>(s[c]) >> (8 - layout.bits[c])) << layout.shift[c];
        ConversionStore16(d, v);
    }
}

// Converts count pixels of the format to ARGB32 (toARGB) or back.
void ConvertPixelsARGB32(const uint8_t* s, uint8_t* d, size_t count, TextureFormat format, bool toARGB)
{
    using ByteKernel = void (*)(const uint8_t*, uint8_t*, size_t, const BytePixelLayout&);
    // Indexed by bytes per pixel. The null slots are not reached, since the byte layouts have
    // sizes 1, 3 and 4.
    static const ByteKernel kTo[5] = {nullptr, &BytePixelsToARGB32<1>, nullptr, &BytePixelsToARGB32<3>,
                                      &BytePixelsToARGB32<4>};
    static const ByteKernel kFrom[5] = {nullptr, &BytePixelsFromARGB32<1>, nullptr, &BytePixelsFromARGB32<3>,
                                        &BytePixelsFromARGB32<4>};
    BytePixelLayout bytes;
    PackedPixelLayout packed;
    // A format with neither layout writes nothing, so callers must have checked the format
    // beforehand.
    if (GetPackedPixelLayout(format, packed))
        (toARGB ? PackedPixelsToARGB32 : PackedPixelsFromARGB32)(s, d, count, packed);
    else if (GetBytePixelLayout(format, bytes))
        (toARGB ? kTo : kFrom)[bytes.bytes](s, d, count, bytes);
}

void PixelsToARGB32(const uint8_t* s, uint8_t* d, size_t count, TextureFormat format)
{
    ConvertPixelsARGB32(s, d, count, format, true);
}

void PixelsFromARGB32(const uint8_t* s, uint8_t* d, size_t count, TextureFormat format)
{
    ConvertPixelsARGB32(s, d, count, format, false);
}

// Where each float/half format keeps its channels: component index of
// r, g, b, a in memory, -1 when absent (reads as 1.0).
struct FloatPixelLayout
{
    // Also the stride from one pixel to the next, counted in components rather than bytes.
    int components;
    bool half;
    int r, g, b, a;
};

// An unknown format gets zero components and no channels: reading it would yield 1.0 everywhere
// and writing it would store nothing.
FloatPixelLayout GetFloatPixelLayout(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatARGBFloat: return {4, false, 1, 2, 3, 0};
    case kTexFormatRFloat: return {1, false, 0, -1, -1, -1};
    case kTexFormatRGFloat: return {2, false, 0, 1, -1, -1};
    case kTexFormatRGBAFloat: return {4, false, 0, 1, 2, 3};
    case kTexFormatRGBFloat: return {3, false, 0, 1, 2, -1};
    case kTexFormatRHalf: return {1, true, 0, -1, -1, -1};
    case kTexFormatRGHalf: return {2, true, 0, 1, -1, -1};
    case kTexFormatRGBAHalf: return {4, true, 0, 1, 2, 3};
    default: return {0, false, -1, -1, -1, -1};
    }
}

// The single-precision constant nearest 1/255.
float ConversionByteScale()
{
    // Multiplying 255 by this constant rounds to exactly 1.0 in single precision, so a full byte
    // becomes full intensity. Each byte value also returns to itself through FloatChannelToByte.
    const uint32_t bits = 0x3B808081;
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return scale;
}

uint8_t FloatChannelToByte(float v)
{
    // Written as a negated test because comparisons with NaN are false. Both range checks must
    // precede the cast, as converting NaN or an out-of-range float to an integer is undefined.
    if (!(v >= 0.0f)) // below zero and NaN
        return 0;
    if (v > 1.0f)
        return 255;
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Any format with kernels to float RGBA (r, g, b, a per pixel).
void PixelsToFloatRGBA(const uint8_t* s, float* d, size_t count, TextureFormat format, uint8_t* scratch)
{
    // Integer formats go through ARGB32 in scratch, which must hold count * 4 bytes; float and
    // half sources leave scratch unused. ARGB32 stores alpha first, hence the index rotation
    // below.
    if (IsIntegerPixelFormat(format))
    {
        PixelsToARGB32(s, scratch, count, format);
        const float k = ConversionByteScale();
        for (size_t i = 0; i < count; ++i, scratch += 4, d += 4)
        {
            d[0] = scratch[1] * k;
            d[1] = scratch[2] * k;
            d[2] = scratch[3] * k;
            d[3] = scratch[0] * k;
        }
        return;
    }
    // Float components are copied as bytes because the source row may not be aligned for float
    // access.
    const FloatPixelLayout layout = GetFloatPixelLayout(format);
    const int index[4] = {layout.r, layout.g, layout.b, layout.a};
    for (size_t i = 0; i < count; ++i, d += 4)
    {
        for (int c = 0; c < 4; ++c)
        {
            if (index[c] < 0)
                d[c] = 1.0f;
            else if (layout.half)
                d[c] = HalfToFloat(ConversionLoad16(s + (i * layout.components + index[c]) * 2));
            else
                std::memcpy(&d[c], s + (i * layout.components + index[c]) * 4, 4);
        }
    }
}

void PixelsFromFloatRGBA(const float* s, uint8_t* d, size_t count, TextureFormat format, uint8_t* scratch)
{
    // Integer destinations clamp to 0..1 here, while float and half destinations below keep values
    // outside that range. Scratch again needs count * 4 bytes.
    if (IsIntegerPixelFormat(format))
    {
        uint8_t* argb = scratch;
        for (size_t i = 0; i < count; ++i, s += 4, argb += 4)
        {
            argb[0] = FloatChannelToByte(s[3]);
            argb[1] = FloatChannelToByte(s[0]);
            argb[2] = FloatChannelToByte(s[1]);
            argb[3] = FloatChannelToByte(s[2]);
        }
        PixelsFromARGB32(scratch, d, count, format);
        return;
    }
    const FloatPixelLayout layout = GetFloatPixelLayout(format);
    const int index[4] = {layout.r, layout.g, layout.b, layout.a};
    for (size_t i = 0; i < count; ++i, s += 4)
    {
        for (int c = 0; c < 4; ++c)
        {
            // The destination has no place for this channel, so its value is dropped.
            if (index[c] < 0)
                continue;
            const size_t component = i * layout.components + index[c];
            if (layout.half)
            {
                uint32_t bits;
                // FloatToHalfRounded works on the bit pattern, so the float is reinterpreted
                // rather than converted to an integer.
                std::memcpy(&bits, &s[c], 4);
                ConversionStore16(d + component * 2, FloatToHalfRounded(bits));
            }
            else
                std::memcpy(d + component * 4, &s[c], 4);
        }
    }
}

// Half to half keeps each channel's bits (a round trip through float would
// turn -0 into +0); channels the source lacks are 1.0.
void CopyHalfPixels(const uint8_t* s, uint8_t* d, size_t count, TextureFormat from, TextureFormat to)
{
    // The channel indices are matched by colour, not by position, so the two formats may differ in
    // component count.
    const FloatPixelLayout in = GetFloatPixelLayout(from);
    const FloatPixelLayout out = GetFloatPixelLayout(to);
    const int inIndex[4] = {in.r, in.g, in.b, in.a};
    const int outIndex[4] = {out.r, out.g, out.b, out.a};
    for (size_t i = 0; i < count; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            if (outIndex[c] < 0)
                continue;
            // 1.0 as a half: the exponent field is 15, equal to the bias, and the mantissa is 0.
            uint16_t v = 0x3C00;
            if (inIndex[c] >= 0)
                v = ConversionLoad16(s + (i * in.components + inIndex[c]) * 2);
            ConversionStore16(d + (i * out.components + outIndex[c]) * 2, v);
        }
    }
}

const FloatToHalfConverter& GetTruncatingHalfConverter()
{
    // Built once, completely, before any thread reads it.
    static const FloatToHalfConverter converter;
    return converter;
}

// Channel masks (red, green, blue, alpha) within the little-endian pixel
// word of the integer formats.
struct ClearChannelMasks
{
    // A zero mask marks an absent channel. Three-byte formats use the low 24 bits, with the first
    // byte in memory lowest.
    uint32_t mask[4];
};

bool GetClearChannelMasks(TextureFormat format, ClearChannelMasks& out)
{
    switch (format)
    {
    case kTexFormatAlpha8: out = {{0, 0, 0, 0xFF}}; return true;
    case kTexFormatRGB565: out = {{0xF800, 0x07E0, 0x001F, 0}}; return true;
    case kTexFormatRGBA4444: out = {{0xF000, 0x0F00, 0x00F0, 0x000F}}; return true;
    case kTexFormatARGB4444: out = {{0x0F00, 0x00F0, 0x000F, 0xF000}}; return true;
    case kTexFormatRGB24: out = {{0xFF, 0xFF00, 0xFF0000, 0}}; return true;
    case kTexFormatBGR24: out = {{0xFF0000, 0xFF00, 0xFF, 0}}; return true;
    case kTexFormatRGBA32: out = {{0xFF, 0xFF00, 0xFF0000, 0xFF000000}}; return true;
    case kTexFormatABGR32: out = {{0xFF000000, 0xFF0000, 0xFF00, 0xFF}}; return true;
    case kTexFormatARGB32: out = {{0xFF00, 0xFF0000, 0xFF000000, 0xFF}}; return true;
    case kTexFormatBGRA32: out = {{0xFF0000, 0xFF00, 0xFF, 0xFF000000}}; return true;
    default: return false;
    }
}

// Gives the index of the top set bit, 15 for 0xF800. v must not be zero, for which __builtin_clz
// is undefined; the clear loop skips zero masks for that reason.
int ClearHighestSetBit(uint32_t v)
{
    return 31 - __builtin_clz(v);
}
} // namespace

// Each format here has a byte or packed layout and a set of clear masks above. Adding one without
// a layout would make its conversion write nothing.
bool IsIntegerPixelFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8: case kTexFormatARGB4444: case kTexFormatRGB24: case kTexFormatRGBA32:
    case kTexFormatARGB32: case kTexFormatRGB565: case kTexFormatBGR24: case kTexFormatRGBA4444:
    case kTexFormatBGRA32: case kTexFormatABGR32:
        return true;
    default:
        return false;
    }
}

bool IsFloatOrHalfPixelFormat(TextureFormat format)
{
    return IsFloatTextureFormat(format) || IsHalfTextureFormat(format);
}

bool HasPixelKernels(TextureFormat format)
{
    return IsIntegerPixelFormat(format) || IsFloatOrHalfPixelFormat(format);
}

// Rounds the bits of a float to the nearest half, ties going away from zero. The cases are split
// by the float's exponent: normal halves, subnormal or vanishing values, infinity and NaN, and
// finally the top of the range, where rounding may overflow.
uint16_t FloatToHalfRounded(uint32_t bits)
{
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF);
    uint32_t mantissa = bits & 0x7FFFFF;
    // Both zeros give +0, so the sign of -0 is lost here.
    if ((bits & 0x7FFFFFFF) == 0)
        return 0;
    // The common case, with 112 being the difference of the biases (127 - 15). The rounded
    // mantissa is added, not OR-ed, so a carry moves into the exponent: 0x3FFFFFFF gives 0x3C00 +
    // 0x400 = 0x4000, which is 2.0. Stopping at 141 keeps that carry from reaching infinity.
    if (exponent >= 113 && exponent <= 141)
        return static_cast<uint16_t>((sign | ((exponent - 112) << 10)) + ((mantissa + 0x1000) >> 13));
    int e = exponent - 112;
    if (e <= 0)
    {
        // Below 2^-25, half of the smallest subnormal half, the result is +0 even for negative
        // input.
        if (e < -10)
            return 0;
        // Restores the implicit leading bit and shifts to the subnormal scale. An input of 2^-25
        // has exponent 102, so t is 0x800000 >> 11 = 0x1000; the rounding bit is set, t becomes
        // 0x3000 and the result is 1, the smallest subnormal. A carry out of the mantissa lands on
        // the smallest normal half, which is the correct encoding.
        uint32_t t = (mantissa | 0x800000) >> (113 - exponent);
        if (t & 0x1000)
            t += 0x2000;
        return static_cast<uint16_t>(sign | (t >> 13));
    }
    // Infinity keeps a zero mantissa; a NaN keeps the top ten bits of its payload.
    if (exponent == 255)
        return static_cast<uint16_t>(sign | 0x7C00 | (mantissa >> 13));
    // Exponents 142 to 254 remain. Rounding comes before the overflow test because it can raise e
    // to 31: 65520 has mantissa 0x7FF000, carries, and becomes infinity, while 65504 has no
    // rounding bit and stays 0x7BFF, the largest finite half.
    if (mantissa & 0x1000)
    {
        mantissa += 0x2000;
        if (mantissa & 0x800000)
        {
            mantissa = 0;
            e += 1;
        }
    }
    if (e >= 31)
        return static_cast<uint16_t>(sign | 0x7C00);
    return static_cast<uint16_t>(sign | (e << 10) | (mantissa >> 13));
}

uint16_t FloatToHalfTruncated(float value)
{
    return GetTruncatingHalfConverter().Convert(value);
}

// The result is exact, since a float can represent every finite half. Normal values only have
// their exponent rebiased by 112: 0x3C00 has exponent 15, which becomes 127, giving 1.0.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 0x1F)
        bits = sign | 0x7F800000 | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // Subnormal half: normalise into a float.
        exponent = 113;
        // Ends because the zero mantissa was handled above. For 0x0001 ten shifts reach 0x400 and
        // the exponent drops from 113 to 103, giving 2^-24.
        while ((mantissa & 0x400) == 0)
        {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Unsupported formats are not reported here; m_Valid stays false and ConvertRow then does nothing.
PixelRowConverter::PixelRowConverter(TextureFormat source, TextureFormat destination)
    : m_Source(source), m_Destination(destination)
{
    m_Valid = HasPixelKernels(source) && HasPixelKernels(destination);
    m_ThroughFloat = IsFloatOrHalfPixelFormat(source) || IsFloatOrHalfPixelFormat(destination);
    BytePixelLayout from, to;
    // Packs the two kernel table indices into one number, which ConvertRow splits with / 3 and %
    // 3. RGB24 to RGBA32 gives 1 * 3 + 2 = 5, so row 1, column 2.
    if (GetBytePixelLayout(source, from) && GetBytePixelLayout(destination, to))
        m_ByteShuffle = from.bytes / 2 * 3 + to.bytes / 2;
}

PixelRowConverter::~PixelRowConverter()
{
    KAVEL_FREE(kMemNewDelete, m_Buffer);
}

// Grows but never shrinks, and does not keep the old contents. A larger request frees the previous
// block, so pointers from earlier calls must not be held across it.
uint8_t* PixelRowConverter::ReserveBuffer(size_t bytes)
{
    if (bytes > m_BufferBytes)
    {
        KAVEL_FREE(kMemNewDelete, m_Buffer);
        m_Buffer = static_cast<uint8_t*>(KAVEL_MALLOC(kMemNewDelete, bytes));
        // After a failed allocation the size returns to 0, so the next request tries again instead
        // of handing out null as a valid block.
        m_BufferBytes = m_Buffer != nullptr ? bytes : 0;
    }
    return m_Buffer;
}

// The two rows must not overlap, as they are copied with memcpy. The order of the tests matters:
// each route is tried before the more general one that follows it.
void PixelRowConverter::ConvertRow(uint8_t* destination, const uint8_t* source, size_t count)
{
    if (!m_Valid || count == 0)
        return;
    // Equal formats are copied bit for bit, so float values are neither clamped nor rounded.
    if (m_Source == m_Destination)
    {
        std::memcpy(destination, source, count * GetBytesFromTextureFormat(m_Source));
        return;
    }
    if (!m_ThroughFloat)
    {
        // With ARGB32 on one side a single kernel does the work and no middle row is needed. The
        // buffered route further down is left for pairs that involve a packed format.
        if (m_Source == kTexFormatARGB32)
            PixelsFromARGB32(source, destination, count, m_Destination);
        else if (m_Destination == kTexFormatARGB32)
            PixelsToARGB32(source, destination, count, m_Source);
        else if (m_ByteShuffle >= 0)
        {
            BytePixelLayout from, to;
            GetBytePixelLayout(m_Source, from);
            GetBytePixelLayout(m_Destination, to);
            kBytePixelsShuffleKernels[m_ByteShuffle / 3][m_ByteShuffle % 3](source, destination, count, from, to);
        }
        else if (uint8_t* middle = ReserveBuffer((count + 1) * 4))
        {
            PixelsToARGB32(source, middle, count, m_Source);
            PixelsFromARGB32(middle, destination, count, m_Destination);
        }
        return;
    }
    // Must be tested before the float route, which would also accept this pair.
    if (IsHalfTextureFormat(m_Source) && IsHalfTextureFormat(m_Destination))
    {
        CopyHalfPixels(source, destination, count, m_Source, m_Destination);
        return;
    }
    // Float RGBA (16 bytes a pixel) followed by ARGB32 scratch (4 bytes).
    uint8_t* buffer = ReserveBuffer((count + 1) * 20);
    // Without memory the row is left unwritten and the caller is not told.
    if (buffer == nullptr)
        return;
    // The floats come first so that they start at the allocation's own alignment. For 3 pixels the
    // buffer is 80 bytes and scratch starts at byte 64.
    float* rgba = reinterpret_cast<float*>(buffer);
    uint8_t* scratch = buffer + (count + 1) * 16;
    // Both steps can share scratch because at least one side is float or half, so at most one of
    // them uses it.
    PixelsToFloatRGBA(source, rgba, count, m_Source, scratch);
    PixelsFromFloatRGBA(rgba, destination, count, m_Destination, scratch);
}

// Takes the destination first, unlike ConvertFloatImageToInteger. Converts the area common to both
// images, starting at row 0 and column 0. The converter must have been built for these two formats
// in this direction, as nothing here checks it.
void ConvertImageRows(const ImageReference& destination, const ImageReference& source, PixelRowConverter& converter)
{
    const int width = source.GetWidth() < destination.GetWidth() ? source.GetWidth() : destination.GetWidth();
    const int height = source.GetHeight() < destination.GetHeight() ? source.GetHeight() : destination.GetHeight();
    for (int y = 0; y < height; ++y)
        converter.ConvertRow(destination.GetRowPtr(y), source.GetRowPtr(y), static_cast<size_t>(width));
}

// Other format pairs are ignored and leave the destination unchanged.
void ConvertFloatImageToInteger(const ImageReference& source, const ImageReference& destination)
{
    if (!IsFloatOrHalfPixelFormat(source.GetFormat()) || !IsIntegerPixelFormat(destination.GetFormat()))
        return;
    PixelRowConverter converter(source.GetFormat(), destination.GetFormat());
    ConvertImageRows(destination, source, converter);
}

// Bit 0 of clearMask selects red, green and blue, bit 1 selects alpha; unselected channels keep
// their pixels' values.
void ClearImagePixels(const ImageReference& image, const ColorRGBA32& color, int clearMask)
{
    const TextureFormat format = image.GetFormat();
    if (IsFloatOrHalfPixelFormat(format))
    {
        LogMessage("Clearing float images not supported in player", 0, "", __LINE__, kLogModeError);
        return;
    }
    ClearChannelMasks masks;
    if (image.GetImageData() == nullptr || !GetClearChannelMasks(format, masks))
        return;
    // Puts channel c in bits 8 * c to 8 * c + 7, red lowest, whatever the image format.
    const uint32_t w = color.r | (color.g << 8) | (color.b << 16) | (static_cast<uint32_t>(color.a) << 24);
    uint32_t channels[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c)
    {
        const uint32_t m = masks.mask[c];
        if (m == 0)
            continue;
        // Lines up the top bit of the colour byte (t) with the top bit of the format's field (h),
        // so narrow fields keep the high bits. Green of RGB565 has h = 10 and t = 15: a value of
        // 0x80 sits at 0x8000, moves right by 5 to 0x0400 and fits the mask 0x07E0.
        const int h = ClearHighestSetBit(m);
        const int t = 7 + 8 * c;
        if (h > t)
            channels[c] = (w << (h - t)) & m & ((0xFFu << (t - 7)) << (h - t));
        else
            channels[c] = (w >> (t - h)) & m & ((0xFFu << (t - 7)) >> (t - h));
    }
    uint32_t writeMask = 0;
    if (clearMask & 1)
        writeMask |= masks.mask[0] | masks.mask[1] | masks.mask[2];
    if (clearMask & 2)
        writeMask |= masks.mask[3];
    const uint32_t value = writeMask & (channels[0] | channels[1] | channels[2] | channels[3]);
    const int bpp = GetBytesFromTextureFormat(format);
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, p += bpp)
        {
            // Starts at zero because fewer than four bytes may be loaded. Copying exactly bpp
            // bytes each way keeps a three-byte pixel from touching its neighbour.
            uint32_t pixel = 0;
            std::memcpy(&pixel, p, bpp);
            pixel = value | (pixel & ~writeMask);
            std::memcpy(p, &pixel, bpp);
        }
    }
}

void FlipImagePixelsY(const ImageReference& image)
{
    const size_t rowLength = static_cast<size_t>(image.GetWidth()) * GetBytesFromTextureFormat(image.GetFormat());
    // The height test also keeps the bottom row pointer below from being taken at row -1 for an
    // empty image.
    if (image.GetImageData() == nullptr || image.GetHeight() < 2 || rowLength == 0)
        return;
    uint8_t* top = image.GetRowPtr(0);
    uint8_t* bottom = image.GetRowPtr(image.GetHeight() - 1);
    uint8_t swap[256];
    // The pointers close in from both ends. With an odd height they meet on the middle row, which
    // stays where it is.
    while (top < bottom)
    {
        // Swaps in pieces so that a fixed stack buffer serves any width: a 600-byte row goes as
        // 256, 256 and 88 bytes.
        for (size_t done = 0; done < rowLength; done += sizeof(swap))
        {
            const size_t n = rowLength - done < sizeof(swap) ? rowLength - done : sizeof(swap);
            std::memcpy(swap, top + done, n);
            std::memcpy(top + done, bottom + done, n);
            std::memcpy(bottom + done, swap, n);
        }
        // Steps by the full row stride, while the swap covers just the pixel bytes, so any padding
        // between rows is left alone.
        top += image.GetRowBytes();
        bottom -= image.GetRowBytes();
    }
}
