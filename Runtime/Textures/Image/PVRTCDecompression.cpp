#include "Runtime/Textures/Image/TextureDecompressionFamilies.h"

#include <algorithm>
#include <cstddef>

namespace
{
// Colours A and B of a block: 5-bit red, green, blue and 4-bit alpha.
struct PVRTCColour
{
    int r, g, b, a;
};

struct PVRTCBlock
{
    PVRTCColour colourA, colourB;
    int mode;
    // Modulation values 0-3 by pixel (row-major within the block, 8 x 4
    // room for both rates). For 2 bpp averaged blocks only the stored
    // pixels hold values.
    int values[4][8];
    // 2 bpp, mode 1: 0 all four neighbours, 1 horizontal, 2 vertical.
    int averaging;
};

inline uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline int Widen4To5(int v) { return (v << 1) | (v >> 3); }

PVRTCColour UnpackPVRTCColour(uint32_t half, bool isColourA)
{
    PVRTCColour c;
    if (half & 0x8000)
    {
        c.r = (half >> 10) & 31;
        c.g = (half >> 5) & 31;
        c.b = isColourA ? Widen4To5((half >> 1) & 15) : half & 31;
        c.a = 15;
    }
    else
    {
        c.a = ((half >> 12) & 7) << 1;
        c.r = Widen4To5((half >> 8) & 15);
        c.g = Widen4To5((half >> 4) & 15);
        if (isColourA)
        {
            const int v = (half >> 1) & 7;
            c.b = (v << 2) | (v >> 1);
        }
        else
            c.b = Widen4To5(half & 15);
    }
    return c;
}

// Block colours of both kinds from the colour word.
void PVRTCUnpackColours(uint32_t colourWord, PVRTCBlock& block)
{
    block.mode = colourWord & 1;
    block.colourA = UnpackPVRTCColour(colourWord & 0xFFFE, true);
    block.colourB = UnpackPVRTCColour(colourWord >> 16, false);
}

void PVRTCUnpackModulation(uint32_t modulation, int bitsPerPixel, PVRTCBlock& block)
{
    block.averaging = 0;
    if (bitsPerPixel == 4)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x, modulation >>= 2)
                block.values[y][x] = modulation & 3;
        return;
    }
    if (block.mode == 0)
    {
        // One bit a pixel: weight 0 or the full 8 (value 3).
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x, modulation >>= 1)
                block.values[y][x] = (modulation & 1) ? 3 : 0;
        return;
    }
    // Averaged blocks: bit 0 chooses between all four neighbours and one
    // direction; then bit 20, the low bit of the centre pixel (4, 2), chooses
    // vertical (set) or horizontal, and that pixel keeps only its high bit.
    // The first pixel's low bit was spent on the choice as well.
    if (modulation & 1)
    {
        block.averaging = (modulation & (1u << 20)) ? 2 : 1;
        modulation = (modulation & (1u << 21)) ? modulation | (1u << 20) : modulation & ~(1u << 20);
    }
    modulation = (modulation & 2) ? modulation | 1 : modulation & ~1u;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            if (((x + y) & 1) == 0)
            {
                block.values[y][x] = modulation & 3;
                modulation >>= 2;
            }
            else
                block.values[y][x] = 0;
        }
}

// Morton bits of a block row (even positions) or column (odd positions);
// above the smaller count's bits the larger coordinate's bits follow.
uint32_t PVRTCTwiddleRow(uint32_t row, uint32_t lowBits)
{
    uint32_t out = 0;
    for (uint32_t i = 0; i < lowBits; ++i)
        out |= ((row >> i) & 1) << (2 * i);
    return out | ((row >> lowBits) << (2 * lowBits));
}

uint32_t PVRTCTwiddleColumn(uint32_t column, uint32_t lowBits)
{
    uint32_t out = 0;
    for (uint32_t i = 0; i < lowBits; ++i)
        out |= ((column >> i) & 1) << (2 * i + 1);
    return out | ((column >> lowBits) << (2 * lowBits));
}

const int kPVRTCWeights[4] = {0, 3, 5, 8};
const int kPVRTCPunchThroughWeights[4] = {0, 4, 4, 8};

// The four blocks around a pixel, top-left (P), top-right (Q), bottom-left
// (R), bottom-right (S).
struct PVRTCNeighbourhood
{
    PVRTCBlock blocks[2][2];
};

// A channel of colour A or B blended between the four blocks; the scale is
// 16 (4 bpp) or 32 (2 bpp) times the stored value.
inline int PVRTCInterpolate(int p, int q, int r, int s, int blockWidth, int a, int b)
{
    const int top = blockWidth * p + a * (q - p);
    const int bottom = blockWidth * r + a * (s - r);
    return (bottom - top) * b + 4 * top;
}

// To 8 bits from the interpolated values of one colour.
void PVRTCInterpolateColour(const PVRTCNeighbourhood& n, bool colourB, int blockWidth, int a, int b, int out[4])
{
    const PVRTCColour* c[4];
    for (int i = 0; i < 4; ++i)
    {
        const PVRTCBlock& block = n.blocks[i >> 1][i & 1];
        c[i] = colourB ? &block.colourB : &block.colourA;
    }
    const int colourShift = blockWidth == 4 ? 1 : 2;
    const int alphaShift = blockWidth == 4 ? 0 : 1;
    const int r = PVRTCInterpolate(c[0]->r, c[1]->r, c[2]->r, c[3]->r, blockWidth, a, b) >> colourShift;
    const int g = PVRTCInterpolate(c[0]->g, c[1]->g, c[2]->g, c[3]->g, blockWidth, a, b) >> colourShift;
    const int bl = PVRTCInterpolate(c[0]->b, c[1]->b, c[2]->b, c[3]->b, blockWidth, a, b) >> colourShift;
    const int al = PVRTCInterpolate(c[0]->a, c[1]->a, c[2]->a, c[3]->a, blockWidth, a, b) >> alphaShift;
    out[0] = r + (r >> 5);
    out[1] = g + (g >> 5);
    out[2] = bl + (bl >> 5);
    out[3] = al + (al >> 4);
}

void PVRTCInterpolateColours4(const PVRTCNeighbourhood& n, int a, int b, int colourA[4], int colourB[4])
{
    PVRTCInterpolateColour(n, false, 4, a, b, colourA);
    PVRTCInterpolateColour(n, true, 4, a, b, colourB);
}

void PVRTCInterpolateColours2(const PVRTCNeighbourhood& n, int a, int b, int colourA[4], int colourB[4])
{
    PVRTCInterpolateColour(n, false, 8, a, b, colourA);
    PVRTCInterpolateColour(n, true, 8, a, b, colourB);
}

// A stored modulation value at (x, y) of the 2 x 2 block area.
inline int PVRTCAreaValue(const PVRTCNeighbourhood& n, int blockWidth, int x, int y)
{
    const PVRTCBlock& block = n.blocks[y / 4][x / blockWidth];
    return kPVRTCWeights[block.values[y % 4][x % blockWidth]];
}

// The weight in eighths of a pixel: its own block holds its value at
// (ownX, ownY); averaged 2 bpp pixels read their neighbours around (areaX,
// areaY) in the 2 x 2 block area. punchThrough is set for a 4 bpp pixel that
// is to be transparent.
int PVRTCModulationWeight(const PVRTCNeighbourhood& n, const PVRTCBlock& own, int bitsPerPixel, int ownX, int ownY,
                          int areaX, int areaY, bool& punchThrough)
{
    const int value = own.values[ownY][ownX];
    punchThrough = false;
    if (bitsPerPixel == 4)
    {
        if (own.mode == 0)
            return kPVRTCWeights[value];
        punchThrough = value == 2;
        return kPVRTCPunchThroughWeights[value];
    }
    if (own.mode == 0 || ((ownX + ownY) & 1) == 0)
        return kPVRTCWeights[value];
    const int x = areaX, y = areaY;
    switch (own.averaging)
    {
    case 1:
        return (PVRTCAreaValue(n, 8, x - 1, y) + PVRTCAreaValue(n, 8, x + 1, y) + 1) / 2;
    case 2:
        return (PVRTCAreaValue(n, 8, x, y - 1) + PVRTCAreaValue(n, 8, x, y + 1) + 1) / 2;
    default:
        return (PVRTCAreaValue(n, 8, x - 1, y) + PVRTCAreaValue(n, 8, x + 1, y) + PVRTCAreaValue(n, 8, x, y - 1) +
                PVRTCAreaValue(n, 8, x, y + 1) + 2) /
               4;
    }
}

int Log2OfPowerOfTwo(int v)
{
    int bits = 0;
    while ((1 << bits) < v)
        ++bits;
    return bits;
}
} // namespace

void DecodePVRTCBlocks(int width, int height, int bitsPerPixel, const uint8_t* source, int destPitch, int destRows,
                       uint8_t* dest)
{
    const int blockWidth = bitsPerPixel == 4 ? 4 : 8;
    const int halfWidth = blockWidth / 2;
    const int blocksAcross = std::max(width / blockWidth, 2);
    const int blocksDown = std::max(height / 4, 2);
    const uint32_t lowBits = static_cast<uint32_t>(Log2OfPowerOfTwo(std::min(blocksAcross, blocksDown)));
    const int columns = std::min(width, destPitch);
    const int rows = std::min(height, destRows);
    const size_t rowBytes = static_cast<size_t>(destPitch) * 4;

    PVRTCNeighbourhood n;
    for (int y = 0; y < rows; ++y)
    {
        const int top = ((y - 2) & (height - 1)) / 4;
        const int rowIndex[2] = {top, (top + 1) % blocksDown};
        const int b = (y - 2) & 3;
        int loadedLeft = -1;
        uint8_t* out = dest + y * rowBytes;
        for (int x = 0; x < columns; ++x, out += 4)
        {
            const int left = ((x - halfWidth) & (width - 1)) / blockWidth;
            if (left != loadedLeft)
            {
                // The four blocks change only when the pixel crosses a block
                // centre; unpack them then.
                const int columnIndex[2] = {left, (left + 1) % blocksAcross};
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i)
                    {
                        const uint32_t address = PVRTCTwiddleRow(static_cast<uint32_t>(rowIndex[j]), lowBits) |
                                                 PVRTCTwiddleColumn(static_cast<uint32_t>(columnIndex[i]), lowBits);
                        const uint8_t* p = source + static_cast<size_t>(address) * 8;
                        PVRTCBlock& block = n.blocks[j][i];
                        PVRTCUnpackColours(ReadLittleEndian32(p + 4), block);
                        PVRTCUnpackModulation(ReadLittleEndian32(p), bitsPerPixel, block);
                    }
                loadedLeft = left;
            }
            const int a = (x - halfWidth) & (blockWidth - 1);
            int colourA[4], colourB[4];
            if (bitsPerPixel == 4)
                PVRTCInterpolateColours4(n, a, b, colourA, colourB);
            else
                PVRTCInterpolateColours2(n, a, b, colourA, colourB);
            // The pixel's own block is one of the four, except in textures
            // narrower or lower than the grid, where the wrap can leave it out.
            const int ownColumn = x / blockWidth;
            const PVRTCBlock* own;
            if (ownColumn == left && (y / 4) == top)
                own = &n.blocks[0][0];
            else if (ownColumn == left)
                own = &n.blocks[1][0];
            else if ((y / 4) == top)
                own = &n.blocks[0][1];
            else
                own = &n.blocks[1][1];
            bool punchThrough = false;
            const int w = PVRTCModulationWeight(n, *own, bitsPerPixel, x % blockWidth, y % 4, halfWidth + a, 2 + b,
                                                punchThrough);
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>(((colourB[c] - colourA[c]) * w + 8 * colourA[c]) >> 3);
            if (punchThrough)
                out[3] = 0;
        }
    }
}
