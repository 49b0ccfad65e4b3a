#include "Runtime/Textures/Image/TextureDecompression.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Textures/Image/TextureDecompressionFamilies.h"

#include <algorithm>

namespace
{
// ETC1 intensity modifiers (small, large) per table codeword.
const int kETCModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// Distances of the T and H modes.
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// EAC modifiers per table index.
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

enum ETCAlphaMode
{
    kETCAlphaOpaque,       // colour decode writes A = 255
    kETCAlphaPunchThrough, // colour decode writes A from the opaque flag
    kETCAlphaSeparate,     // an EAC block writes A afterwards
};

inline uint64_t ReadETCWord(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

inline uint8_t ClampETCChannel(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline int Bits(uint64_t word, int shift, int count)
{
    return static_cast<int>((word >> shift) & ((1u << count) - 1));
}

inline int Extend4(int v) { return (v << 4) | v; }
inline int Extend5(int v) { return (v << 3) | (v >> 2); }
inline int Extend6(int v) { return (v << 2) | (v >> 4); }
inline int Extend7(int v) { return (v << 1) | (v >> 6); }

// One 4x4 block's destination, already clipped.
struct ETCBlockTarget
{
    uint8_t* pixels;
    size_t rowBytes;
    int columns;
    int rows;

    uint8_t* At(int x, int y) const { return pixels + y * rowBytes + x * 4; }
};

inline void PutETCPixel(uint8_t* p, int r, int g, int b, ETCAlphaMode alphaMode)
{
    p[0] = ClampETCChannel(r);
    p[1] = ClampETCChannel(g);
    p[2] = ClampETCChannel(b);
    if (alphaMode != kETCAlphaSeparate)
        p[3] = 255;
}

inline void PutTransparentPixel(uint8_t* p)
{
    p[0] = p[1] = p[2] = p[3] = 0;
}

// The 2-bit pixel index: the most significant bit sits 16 bits above the
// least; pixels are numbered down the columns.
inline int ETCPixelIndex(uint64_t block, int x, int y)
{
    const int i = x * 4 + y;
    return static_cast<int>(((block >> (i + 16)) & 1) << 1 | ((block >> i) & 1));
}

void DecodeETCSubBlocks(uint64_t block, bool differential, ETCAlphaMode alphaMode, const ETCBlockTarget& t)
{
    int base[2][3];
    if (differential)
    {
        for (int c = 0; c < 3; ++c)
        {
            const int value = Bits(block, 59 - c * 8, 5);
            const int delta = (Bits(block, 56 - c * 8, 3) ^ 4) - 4;
            base[0][c] = Extend5(value);
            base[1][c] = Extend5(value + delta);
        }
    }
    else
    {
        for (int c = 0; c < 3; ++c)
        {
            base[0][c] = Extend4(Bits(block, 60 - c * 8, 4));
            base[1][c] = Extend4(Bits(block, 56 - c * 8, 4));
        }
    }
    const int tables[2] = {Bits(block, 37, 3), Bits(block, 34, 3)};
    const bool flip = (block >> 32) & 1;
    // With the opaque flag clear, index 2 is transparent and index 0 keeps the base.
    const bool transparentIndices = alphaMode == kETCAlphaPunchThrough && ((block >> 33) & 1) == 0;
    for (int y = 0; y < t.rows; ++y)
        for (int x = 0; x < t.columns; ++x)
        {
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int index = ETCPixelIndex(block, x, y);
            uint8_t* p = t.At(x, y);
            if (transparentIndices && index == 2)
            {
                PutTransparentPixel(p);
                continue;
            }
            int modifier = kETCModifiers[tables[sub]][index & 1];
            if (index & 2)
                modifier = -modifier;
            if (transparentIndices && index == 0)
                modifier = 0;
            PutETCPixel(p, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier, alphaMode);
        }
}

// T and H modes: four paint colours picked by the pixel index.
void DecodeETCPaintBlock(const int paint[4][3], uint64_t block, ETCAlphaMode alphaMode, const ETCBlockTarget& t)
{
    const bool transparentIndex2 = alphaMode == kETCAlphaPunchThrough && ((block >> 33) & 1) == 0;
    for (int y = 0; y < t.rows; ++y)
        for (int x = 0; x < t.columns; ++x)
        {
            const int index = ETCPixelIndex(block, x, y);
            uint8_t* p = t.At(x, y);
            if (transparentIndex2 && index == 2)
                PutTransparentPixel(p);
            else
                PutETCPixel(p, paint[index][0], paint[index][1], paint[index][2], alphaMode);
        }
}

void DecodeETCTBlock(uint64_t block, ETCAlphaMode alphaMode, const ETCBlockTarget& t)
{
    const int c1[3] = {Extend4(Bits(block, 59, 2) << 2 | Bits(block, 56, 2)), Extend4(Bits(block, 52, 4)),
                       Extend4(Bits(block, 48, 4))};
    const int c2[3] = {Extend4(Bits(block, 44, 4)), Extend4(Bits(block, 40, 4)), Extend4(Bits(block, 36, 4))};
    const int d = kETCDistances[Bits(block, 34, 2) << 1 | Bits(block, 32, 1)];
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = c1[c];
        paint[1][c] = c2[c] + d;
        paint[2][c] = c2[c];
        paint[3][c] = c2[c] - d;
    }
    DecodeETCPaintBlock(paint, block, alphaMode, t);
}

void DecodeETCHBlock(uint64_t block, ETCAlphaMode alphaMode, const ETCBlockTarget& t)
{
    const int r1 = Bits(block, 59, 4);
    const int g1 = Bits(block, 56, 3) << 1 | Bits(block, 52, 1);
    const int b1 = Bits(block, 51, 1) << 3 | Bits(block, 47, 3);
    const int r2 = Bits(block, 43, 4);
    const int g2 = Bits(block, 39, 4);
    const int b2 = Bits(block, 35, 4);
    const int order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
    const int d = kETCDistances[Bits(block, 34, 1) << 2 | Bits(block, 32, 1) << 1 | order];
    const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const int c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = c1[c] + d;
        paint[1][c] = c1[c] - d;
        paint[2][c] = c2[c] + d;
        paint[3][c] = c2[c] - d;
    }
    DecodeETCPaintBlock(paint, block, alphaMode, t);
}

void DecodeETCPlanarBlock(uint64_t block, ETCAlphaMode alphaMode, const ETCBlockTarget& t)
{
    const int origin[3] = {Extend6(Bits(block, 57, 6)), Extend7(Bits(block, 56, 1) << 6 | Bits(block, 49, 6)),
                           Extend6(Bits(block, 48, 1) << 5 | Bits(block, 43, 2) << 3 | Bits(block, 39, 3))};
    const int horizontal[3] = {Extend6(Bits(block, 34, 5) << 1 | Bits(block, 32, 1)), Extend7(Bits(block, 25, 7)),
                               Extend6(Bits(block, 19, 6))};
    const int vertical[3] = {Extend6(Bits(block, 13, 6)), Extend7(Bits(block, 6, 7)), Extend6(Bits(block, 0, 6))};
    for (int y = 0; y < t.rows; ++y)
        for (int x = 0; x < t.columns; ++x)
        {
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = (x * (horizontal[c] - origin[c]) + y * (vertical[c] - origin[c]) + 4 * origin[c] + 2) >> 2;
            // Planar blocks are opaque whatever the punch-through flag says.
            PutETCPixel(t.At(x, y), v[0], v[1], v[2], alphaMode);
        }
}

void DecodeETC2ColourBlock(uint64_t block, ETCAlphaMode alphaMode, const ETCBlockTarget& t)
{
    // Punch-through blocks use the differential bit as the opaque flag and
    // are always differential.
    const bool differential = alphaMode == kETCAlphaPunchThrough || ((block >> 33) & 1);
    if (!differential)
    {
        DecodeETCSubBlocks(block, false, alphaMode, t);
        return;
    }
    // An overflowing differential sum selects the ETC2 modes.
    const int r = Bits(block, 59, 5) + ((Bits(block, 56, 3) ^ 4) - 4);
    const int g = Bits(block, 51, 5) + ((Bits(block, 48, 3) ^ 4) - 4);
    const int b = Bits(block, 43, 5) + ((Bits(block, 40, 3) ^ 4) - 4);
    if (r < 0 || r > 31)
        DecodeETCTBlock(block, alphaMode, t);
    else if (g < 0 || g > 31)
        DecodeETCHBlock(block, alphaMode, t);
    else if (b < 0 || b > 31)
        DecodeETCPlanarBlock(block, alphaMode, t);
    else
        DecodeETCSubBlocks(block, true, alphaMode, t);
}

void DecodeEACAlphaBlock(uint64_t block, const ETCBlockTarget& t)
{
    const int base = Bits(block, 56, 8);
    const int multiplier = Bits(block, 52, 4);
    const int* modifiers = kEACModifiers[Bits(block, 48, 4)];
    for (int y = 0; y < t.rows; ++y)
        for (int x = 0; x < t.columns; ++x)
        {
            const int index = Bits(block, 45 - 3 * (x * 4 + y), 3);
            t.At(x, y)[3] = ClampETCChannel(base + modifiers[index] * multiplier);
        }
}

// Walks the blocks in row-major order; each writes only the part of its 4x4
// pixels that lies inside the destination's pitch and rows.
void DecodeETCBlocks(int width, int height, const uint8_t* source, int blockBytes, ETCAlphaMode alphaMode,
                     int destPitch, int destRows, uint8_t* dest)
{
    const int blocksAcross = (width + 3) / 4;
    const int blocksDown = (height + 3) / 4;
    const size_t rowBytes = static_cast<size_t>(destPitch) * 4;
    for (int by = 0; by < blocksDown; ++by)
    {
        const int rows = std::min(4, destRows - by * 4);
        for (int bx = 0; bx < blocksAcross; ++bx, source += blockBytes)
        {
            const int columns = std::min(4, destPitch - bx * 4);
            if (rows <= 0 || columns <= 0)
                continue;
            const ETCBlockTarget target = {dest + by * 4 * rowBytes + static_cast<size_t>(bx) * 16, rowBytes,
                                           columns, rows};
            if (alphaMode == kETCAlphaSeparate)
            {
                DecodeETC2ColourBlock(ReadETCWord(source + 8), alphaMode, target);
                DecodeEACAlphaBlock(ReadETCWord(source), target);
            }
            else
                DecodeETC2ColourBlock(ReadETCWord(source), alphaMode, target);
        }
    }
}

int ASTCFootprint(TextureFormat format)
{
    static const int kFootprints[6] = {4, 5, 6, 8, 10, 12};
    return kFootprints[(format - kTexFormatASTC_RGB_4x4) % 6];
}

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

uint64_t BlocksOf(int size, int block)
{
    return (static_cast<uint64_t>(size) + block - 1) / block;
}

// What the decoder of the format reads at this size; 0 when there is no
// decoder or it refuses the size.
uint64_t DecompressSourceBytes(TextureFormat format, int width, int height)
{
    switch (format)
    {
    case kTexFormatETC_RGB4:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1:
        return BlocksOf(width, 4) * BlocksOf(height, 4) * 8;
    case kTexFormatETC2_RGBA8:
        return BlocksOf(width, 4) * BlocksOf(height, 4) * 16;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
    {
        if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
            return 0;
        const int blockWidth = format <= kTexFormatPVRTC_RGBA2 ? 8 : 4;
        return static_cast<uint64_t>(std::max(width / blockWidth, 2)) * std::max(height / 4, 2) * 8;
    }
    default:
        break;
    }
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
    {
        const int footprint = ASTCFootprint(format);
        return BlocksOf(width, footprint) * BlocksOf(height, footprint) * 16;
    }
    return 0;
}
} // namespace

void DecodeETCRGBBlocks(int width, int height, const uint8_t* source, int destPitch, int destRows, uint8_t* dest)
{
    DecodeETCBlocks(width, height, source, 8, kETCAlphaOpaque, destPitch, destRows, dest);
}

void DecodeETC2PunchThroughBlocks(int width, int height, const uint8_t* source, int destPitch, int destRows,
                                  uint8_t* dest)
{
    DecodeETCBlocks(width, height, source, 8, kETCAlphaPunchThrough, destPitch, destRows, dest);
}

void DecodeETC2RGBABlocks(int width, int height, const uint8_t* source, int destPitch, int destRows, uint8_t* dest)
{
    DecodeETCBlocks(width, height, source, 16, kETCAlphaSeparate, destPitch, destRows, dest);
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const void* source,
                                   size_t sourceBytes, int destPitch, int destRows, uint8_t* dest)
{
    if (width < 0 || height < 0 || destPitch < 0 || destRows < 0)
        return false;
    const bool empty = width == 0 || height == 0;
    const uint64_t needed = empty ? 0 : DecompressSourceBytes(format, width, height);
    if (!empty && needed == 0)
        return false;
    if (needed > sourceBytes || (needed > 0 && source == nullptr))
        return false;
    const bool isPVRTC = format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
    const bool isASTC = format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12;
    const bool isETC = format == kTexFormatETC_RGB4 || (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8);
    if (!isPVRTC && !isASTC && !isETC)
        return false;
    // PVRTC's wrap and block order need powers of two, which 0 is not.
    if (isPVRTC && empty)
        return false;
    if (empty || destPitch == 0 || destRows == 0)
        return true;
    if (dest == nullptr)
        return false;

    const uint8_t* blocks = static_cast<const uint8_t*>(source);
    switch (format)
    {
    case kTexFormatETC_RGB4:
    case kTexFormatETC2_RGB:
        DecodeETCRGBBlocks(width, height, blocks, destPitch, destRows, dest);
        return true;
    case kTexFormatETC2_RGBA1:
        DecodeETC2PunchThroughBlocks(width, height, blocks, destPitch, destRows, dest);
        return true;
    case kTexFormatETC2_RGBA8:
        DecodeETC2RGBABlocks(width, height, blocks, destPitch, destRows, dest);
        return true;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        DecodePVRTCBlocks(width, height, 2, blocks, destPitch, destRows, dest);
        return true;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        DecodePVRTCBlocks(width, height, 4, blocks, destPitch, destRows, dest);
        return true;
    default:
        return DecompressASTCWithKit(width, height, ASTCFootprint(format), blocks, sourceBytes, destPitch, destRows,
                                     dest);
    }
}

bool DecompressNativeTextureFormatForLevel(TextureFormat format, int width, int height, int /*mipLevel*/,
                                           const void* source, size_t sourceBytes, int destPitch, int destRows,
                                           uint8_t* dest)
{
    return DecompressNativeTextureFormat(format, width, height, source, sourceBytes, destPitch, destRows, dest);
}

void PrintUnsupportedCompressedFormatWarning(TextureFormat format)
{
    const char* family = nullptr;
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        family = "DXT";
    else if (format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched)
        family = "Crunch";
    else if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        family = "PVRTC";
    else if (format == kTexFormatETC_RGB4)
        family = "ETC";
    else if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
        family = "ATC";
    else if (format >= kTexFormatEAC_R && format <= kTexFormatEAC_RG_SIGNED)
        family = "EAC";
    else if (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8)
        family = "ETC2";
    else if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        family = "ASTC";
    if (family)
        ConsolePrintf("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        ConsolePrintf("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n",
                      static_cast<int>(format));
}

void ASTCencInternalError(const char* file, int line)
{
    ConsolePrintf("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}
