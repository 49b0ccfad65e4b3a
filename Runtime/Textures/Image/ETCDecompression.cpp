#include "Runtime/Textures/Image/TextureDecompressionFamilies.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

// Each block is reduced to a small palette and a selector per pixel, so the
// pixel loop is the same table copy whatever the block's mode.
namespace
{
// ETC1 intensity modifiers of pixel indices 0-3 per table codeword; in the second set
// index 0 adds nothing, as punch-through blocks with the opaque flag clear
// have it.
const int32_t kETCModifierQuads[2][8][4] __attribute__((aligned(16))) = {
    {{2, 8, -2, -8}, {5, 17, -5, -17}, {9, 29, -9, -29}, {13, 42, -13, -42}, {18, 60, -18, -60},
     {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}},
    {{0, 8, -2, -8}, {0, 17, -5, -17}, {0, 29, -9, -29}, {0, 42, -13, -42}, {0, 60, -18, -60},
     {0, 80, -24, -80}, {0, 106, -33, -106}, {0, 183, -47, -183}},
};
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
    kETCAlphaSeparate,     // an EAC block overwrites A afterwards
};

// Blocks are stored big-endian.
inline uint64_t ReadETCWord(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

inline uint8_t ClampETCChannel(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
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

    uint8_t* Row(int y) const { return pixels + y * rowBytes; }
};

// Four palette entries' values of one channel, worked on side by side.
typedef int32_t ETCQuad __attribute__((vector_size(16)));

inline ETCQuad ClampETCQuad(ETCQuad v)
{
    v &= ~(v < 0);
    return (v | (v > 255)) & 255;
}

// Four opaque RGBA pixels in memory order, each one word so a pixel is a
// single store.
inline ETCQuad PackETCQuad(ETCQuad r, ETCQuad g, ETCQuad b)
{
    r = ClampETCQuad(r);
    g = ClampETCQuad(g);
    b = ClampETCQuad(b);
    if constexpr (std::endian::native == std::endian::little)
        return r | g << 8 | b << 16 | static_cast<int32_t>(0xFF000000u);
    else
        return r << 24 | g << 16 | b << 8 | 255;
}

// Colours picked by a 3-bit selector: the sub-block (bit 2) and the 2-bit
// pixel index. Modes without sub-blocks use the first four entries only.
struct ETCPalette
{
    alignas(16) int32_t colours[8];

    void SetQuad(int sub, ETCQuad quad) { std::memcpy(colours + sub * 4, &quad, sizeof quad); }
};

// The selectors of row y as four nibbles, pixel x in bits 4x..4x+2. The
// 2-bit index's low bit lies in the block's bits 0-15 and its high bit 16
// above, pixels numbered down the columns; subBlockBits adds the sub-block.
inline uint32_t ETCRowSelectors(uint32_t indexBits, int y, uint32_t subBlockBits)
{
    const uint32_t low = (indexBits >> y) & 0x1111u;
    const uint32_t high = (indexBits >> (16 + y)) & 0x1111u;
    return low | (high << 1) | subBlockBits;
}

// Sub-block bits per row: side by side (x >= 2 is the second) or, flipped,
// one above the other (y >= 2).
const uint32_t kETCSubBlockRows[2][4] = {{0x4400, 0x4400, 0x4400, 0x4400}, {0, 0, 0x4444, 0x4444}};

inline void PutETCPixel(uint8_t* p, const int32_t colours[8], uint32_t selectors, int x)
{
    std::memcpy(p + x * 4, &colours[(selectors >> (x * 4)) & 7], 4);
}

void WriteETCPalette(const ETCPalette& palette, uint32_t indexBits, const uint32_t subBlockRows[4],
                     const ETCBlockTarget& t)
{
    if (t.columns == 4 && t.rows == 4)
    {
        // Whole blocks, by far the common case: four plain stores a row.
        for (int y = 0; y < 4; ++y)
        {
            const uint32_t selectors = ETCRowSelectors(indexBits, y, subBlockRows[y]);
            uint8_t* p = t.Row(y);
            PutETCPixel(p, palette.colours, selectors, 0);
            PutETCPixel(p, palette.colours, selectors, 1);
            PutETCPixel(p, palette.colours, selectors, 2);
            PutETCPixel(p, palette.colours, selectors, 3);
        }
        return;
    }
    for (int y = 0; y < t.rows; ++y)
    {
        const uint32_t selectors = ETCRowSelectors(indexBits, y, subBlockRows[y]);
        for (int x = 0; x < t.columns; ++x)
            PutETCPixel(t.Row(y), palette.colours, selectors, x);
    }
}

// Both base colour codings are worked out and one picked without a branch:
// in mixed data which one a block uses is unpredictable.
void DecodeETCSubBlocks(uint64_t block, bool differential, ETCAlphaMode alphaMode, const ETCBlockTarget& t)
{
    const int pick = -static_cast<int>(differential);
    int base[2][3];
    for (int c = 0; c < 3; ++c)
    {
        const int value = Bits(block, 59 - c * 8, 5);
        const int delta = (Bits(block, 56 - c * 8, 3) ^ 4) - 4;
        const int individual0 = Extend4(Bits(block, 60 - c * 8, 4));
        const int individual1 = Extend4(Bits(block, 56 - c * 8, 4));
        // Out-of-range sums never reach here, but stay inside the 5 bits.
        const int differential1 = Extend5((value + delta) & 31);
        base[0][c] = (Extend5(value) & pick) | (individual0 & ~pick);
        base[1][c] = (differential1 & pick) | (individual1 & ~pick);
    }
    const int tables[2] = {Bits(block, 37, 3), Bits(block, 34, 3)};
    // With the opaque flag clear, index 2 is transparent and index 0 keeps the base.
    const bool transparentIndices = alphaMode == kETCAlphaPunchThrough && ((block >> 33) & 1) == 0;
    ETCPalette palette;
    for (int sub = 0; sub < 2; ++sub)
    {
        ETCQuad modifiers;
        std::memcpy(&modifiers, kETCModifierQuads[transparentIndices][tables[sub]], sizeof modifiers);
        const int* b = base[sub];
        palette.SetQuad(sub, PackETCQuad(b[0] + modifiers, b[1] + modifiers, b[2] + modifiers));
        if (transparentIndices)
            palette.colours[sub * 4 + 2] = 0;
    }
    WriteETCPalette(palette, static_cast<uint32_t>(block), kETCSubBlockRows[(block >> 32) & 1], t);
}

// T and H modes: four paint colours picked by the pixel index.
void WriteETCPaintBlock(const ETCQuad paint[3], uint64_t block, ETCAlphaMode alphaMode, const ETCBlockTarget& t)
{
    ETCPalette palette;
    palette.SetQuad(0, PackETCQuad(paint[0], paint[1], paint[2]));
    if (alphaMode == kETCAlphaPunchThrough && ((block >> 33) & 1) == 0)
        palette.colours[2] = 0;
    static const uint32_t kNoSubBlocks[4] = {0, 0, 0, 0};
    WriteETCPalette(palette, static_cast<uint32_t>(block), kNoSubBlocks, t);
}

void DecodeETCTBlock(uint64_t block, ETCAlphaMode alphaMode, const ETCBlockTarget& t)
{
    const int c1[3] = {Extend4(Bits(block, 59, 2) << 2 | Bits(block, 56, 2)), Extend4(Bits(block, 52, 4)),
                       Extend4(Bits(block, 48, 4))};
    const int c2[3] = {Extend4(Bits(block, 44, 4)), Extend4(Bits(block, 40, 4)), Extend4(Bits(block, 36, 4))};
    const int d = kETCDistances[Bits(block, 34, 2) << 1 | Bits(block, 32, 1)];
    ETCQuad paint[3];
    for (int c = 0; c < 3; ++c)
        paint[c] = ETCQuad{c1[c], c2[c] + d, c2[c], c2[c] - d};
    WriteETCPaintBlock(paint, block, alphaMode, t);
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
    ETCQuad paint[3];
    for (int c = 0; c < 3; ++c)
        paint[c] = ETCQuad{c1[c] + d, c1[c] - d, c2[c] + d, c2[c] - d};
    WriteETCPaintBlock(paint, block, alphaMode, t);
}

// Planar blocks are opaque whatever the punch-through flag says. Each channel
// steps by its horizontal and vertical gradient across the block.
void DecodeETCPlanarBlock(uint64_t block, const ETCBlockTarget& t)
{
    const int origin[3] = {Extend6(Bits(block, 57, 6)), Extend7(Bits(block, 56, 1) << 6 | Bits(block, 49, 6)),
                           Extend6(Bits(block, 48, 1) << 5 | Bits(block, 43, 2) << 3 | Bits(block, 39, 3))};
    const int horizontal[3] = {Extend6(Bits(block, 34, 5) << 1 | Bits(block, 32, 1)), Extend7(Bits(block, 25, 7)),
                               Extend6(Bits(block, 19, 6))};
    const int vertical[3] = {Extend6(Bits(block, 13, 6)), Extend7(Bits(block, 6, 7)), Extend6(Bits(block, 0, 6))};
    int rowStart[3], stepX[3], stepY[3];
    for (int c = 0; c < 3; ++c)
    {
        rowStart[c] = 4 * origin[c] + 2;
        stepX[c] = horizontal[c] - origin[c];
        stepY[c] = vertical[c] - origin[c];
    }
    for (int y = 0; y < t.rows; ++y)
    {
        uint8_t* p = t.Row(y);
        int v[3] = {rowStart[0], rowStart[1], rowStart[2]};
        for (int x = 0; x < t.columns; ++x, p += 4)
        {
            for (int c = 0; c < 3; ++c)
            {
                p[c] = ClampETCChannel(v[c] >> 2);
                v[c] += stepX[c];
            }
            p[3] = 255;
        }
        for (int c = 0; c < 3; ++c)
            rowStart[c] += stepY[c];
    }
}

void DecodeETC2ColourBlock(uint64_t block, ETCAlphaMode alphaMode, const ETCBlockTarget& t)
{
    // Punch-through blocks use the differential bit as the opaque flag and
    // are always differential.
    const bool differential = alphaMode == kETCAlphaPunchThrough || ((block >> 33) & 1);
    // An overflowing differential sum selects the ETC2 modes.
    const int r = Bits(block, 59, 5) + ((Bits(block, 56, 3) ^ 4) - 4);
    const int g = Bits(block, 51, 5) + ((Bits(block, 48, 3) ^ 4) - 4);
    const int b = Bits(block, 43, 5) + ((Bits(block, 40, 3) ^ 4) - 4);
    const bool rOut = static_cast<unsigned>(r) > 31;
    const bool gOut = static_cast<unsigned>(g) > 31;
    const bool bOut = static_cast<unsigned>(b) > 31;
    if (differential & (rOut | gOut | bOut))
    {
        if (rOut)
            DecodeETCTBlock(block, alphaMode, t);
        else if (gOut)
            DecodeETCHBlock(block, alphaMode, t);
        else
            DecodeETCPlanarBlock(block, t);
        return;
    }
    DecodeETCSubBlocks(block, differential, alphaMode, t);
}

// Overwrites the alpha of the colour block's pixels.
void DecodeEACAlphaBlock(uint64_t block, const ETCBlockTarget& t)
{
    const int base = Bits(block, 56, 8);
    const int multiplier = Bits(block, 52, 4);
    const int* modifiers = kEACModifiers[Bits(block, 48, 4)];
    uint8_t alphas[8];
    for (int i = 0; i < 8; ++i)
        alphas[i] = ClampETCChannel(base + modifiers[i] * multiplier);
    for (int y = 0; y < t.rows; ++y)
    {
        uint8_t* p = t.Row(y) + 3;
        for (int x = 0; x < t.columns; ++x, p += 4)
            *p = alphas[Bits(block, 45 - 3 * (x * 4 + y), 3)];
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
