#include "Runtime/Textures/Image/TextureDecompressionFamilies.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr int kPVRTCWeights[4] = {0, 3, 5, 8};
constexpr int kPVRTCPunchThroughWeights[4] = {0, 4, 4, 8};

// A pixel's entry in PVRTCPixelBlock::weights: the weight in eighths of
// colour B, and flags for a 4 bpp pixel that is to be transparent and for a
// 2 bpp pixel that takes the average of its stored neighbours.
constexpr int kPVRTCWeightBits = 15;
constexpr int kPVRTCPunchThroughFlag = 16;
constexpr int kPVRTCAveragedFlag = 32;

// Colours A and B side by side, each in four 16-bit lanes of one 64-bit half
// (red lowest, then green, blue and alpha), so that interpolation and
// blending treat all eight channels at once. Alpha is stored doubled: then
// the 5-bit colour channels and the 4-bit alpha share one scale and one
// shift.
typedef uint16_t PVRTCLanes __attribute__((vector_size(16)));
typedef uint64_t PVRTCHalves __attribute__((vector_size(16)));

// A block ready for the pixel walk.
struct PVRTCPixelBlock
{
    PVRTCLanes colours;
    // 2 bpp, mode 1: 0 all four neighbours, 1 horizontal, 2 vertical.
    int averaging;
    // By pixel, row-major (8 x 4 room for both rates).
    uint8_t weights[4][8];
};

inline uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint32_t Widen4To5(uint32_t v) { return (v << 1) | (v >> 3); }

constexpr uint64_t PackPVRTCLanes(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return static_cast<uint64_t>(r) | static_cast<uint64_t>(g) << 16 | static_cast<uint64_t>(b) << 32 |
           static_cast<uint64_t>(a * 2) << 48;
}

// A colour half: opaque 5:5:5 (colour A's blue 4 bits) or translucent
// 3:4:4:4 (colour A's blue 3 bits).
constexpr uint64_t UnpackPVRTCColour(uint32_t half, bool isColourA)
{
    if (half & 0x8000)
        return PackPVRTCLanes((half >> 10) & 31, (half >> 5) & 31,
                              isColourA ? Widen4To5((half >> 1) & 15) : half & 31, 15);
    const uint32_t blueA3 = (half >> 1) & 7;
    return PackPVRTCLanes(Widen4To5((half >> 8) & 15), Widen4To5((half >> 4) & 15),
                          isColourA ? (blueA3 << 2) | (blueA3 >> 1) : Widen4To5(half & 15), ((half >> 12) & 7) << 1);
}

// Every channel of a colour half comes from its high byte or from its low
// byte (green's two parts add), so a colour is the sum of two looked-up
// parts. The low byte's part depends on the opaque flag and on the colour.
struct PVRTCColourTable
{
    uint64_t high[256];
    uint64_t low[2][2][256]; // colour A, opaque flag, byte

    constexpr PVRTCColourTable() : high(), low()
    {
        for (uint32_t byte = 0; byte < 256; ++byte)
        {
            high[byte] = UnpackPVRTCColour(byte << 8, false);
            for (int isColourA = 0; isColourA < 2; ++isColourA)
                for (uint32_t opaque = 0; opaque < 2; ++opaque)
                    low[isColourA][opaque][byte] = UnpackPVRTCColour(opaque << 15 | byte, isColourA) -
                                                   UnpackPVRTCColour(opaque << 15, isColourA);
        }
    }
};
constexpr PVRTCColourTable kPVRTCColours;

template <bool isColourA>
inline uint64_t LookUpPVRTCColour(uint32_t half)
{
    return kPVRTCColours.high[half >> 8] + kPVRTCColours.low[isColourA][half >> 15][half & 255];
}

// 4 bpp weights of the four pixels that one modulation byte holds, per
// block mode; mode 1 is punch-through.
struct PVRTC4WeightTable
{
    uint8_t rows[2][256][4];

    constexpr PVRTC4WeightTable() : rows()
    {
        for (int bits = 0; bits < 256; ++bits)
            for (int x = 0; x < 4; ++x)
            {
                const int value = (bits >> (2 * x)) & 3;
                rows[0][bits][x] = static_cast<uint8_t>(kPVRTCWeights[value]);
                rows[1][bits][x] = static_cast<uint8_t>(kPVRTCPunchThroughWeights[value] |
                                                        (value == 2 ? kPVRTCPunchThroughFlag : 0));
            }
    }
};
constexpr PVRTC4WeightTable kPVRTC4Weights;

void UnpackPVRTC2Modulation(uint32_t modulation, int mode, PVRTCPixelBlock& block)
{
    block.averaging = 0;
    if (mode == 0)
    {
        // One bit a pixel: weight 0 or the full 8.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x, modulation >>= 1)
                block.weights[y][x] = static_cast<uint8_t>((modulation & 1) ? 8 : 0);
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
                block.weights[y][x] = static_cast<uint8_t>(kPVRTCWeights[modulation & 3]);
                modulation >>= 2;
            }
            else
                block.weights[y][x] = kPVRTCAveragedFlag;
        }
}

template <int bitsPerPixel>
void PreparePVRTCBlock(const uint8_t* p, PVRTCPixelBlock& block)
{
    const uint32_t colourWord = ReadLittleEndian32(p + 4);
    const int mode = colourWord & 1;
    block.colours = reinterpret_cast<PVRTCLanes>(
        PVRTCHalves{LookUpPVRTCColour<true>(colourWord & 0xFFFE), LookUpPVRTCColour<false>(colourWord >> 16)});
    const uint32_t modulation = ReadLittleEndian32(p);
    if constexpr (bitsPerPixel == 4)
    {
        block.averaging = 0;
        for (int y = 0; y < 4; ++y)
            std::memcpy(block.weights[y], kPVRTC4Weights.rows[mode][(modulation >> (8 * y)) & 255], 4);
    }
    else
        UnpackPVRTC2Modulation(modulation, mode, block);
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

// The four blocks around a pixel, top-left (P), top-right (Q), bottom-left
// (R), bottom-right (S).
using PVRTCNeighbourhood = const PVRTCPixelBlock* [2][2];

// A stored weight at (x, y) of the 2 x 2 block area of 2 bpp blocks.
inline int PVRTCAreaWeight(const PVRTCNeighbourhood& n, int x, int y)
{
    return n[y / 4][x / 8]->weights[y % 4][x % 8] & kPVRTCWeightBits;
}

// A 2 bpp averaged pixel's weight from its neighbours around (x, y) in the
// area; which ones its own block says.
int PVRTCAveragedWeight(const PVRTCNeighbourhood& n, int averaging, int x, int y)
{
    switch (averaging)
    {
    case 1:
        return (PVRTCAreaWeight(n, x - 1, y) + PVRTCAreaWeight(n, x + 1, y) + 1) / 2;
    case 2:
        return (PVRTCAreaWeight(n, x, y - 1) + PVRTCAreaWeight(n, x, y + 1) + 1) / 2;
    default:
        return (PVRTCAreaWeight(n, x - 1, y) + PVRTCAreaWeight(n, x + 1, y) + PVRTCAreaWeight(n, x, y - 1) +
                PVRTCAreaWeight(n, x, y + 1) + 2) /
               4;
    }
}

const uint64_t kPVRTCLowBytes = 0x00FF00FF00FF00FFull;
const uint64_t kPVRTCColourTop3 = 0x0000000700070007ull;
const uint64_t kPVRTCAlphaTop4 = 0x000F000000000000ull;
const uint64_t kPVRTCEachLane = 0x0001000100010001ull;

// Interpolated lanes to 8-bit channels: the scale shifted off, then the top
// bits repeated below (5-bit colour, 4-bit alpha).
inline PVRTCLanes WidenPVRTCLanes(PVRTCLanes lanes, int shift)
{
    const PVRTCLanes top3 = reinterpret_cast<PVRTCLanes>(PVRTCHalves{kPVRTCColourTop3, kPVRTCColourTop3});
    const PVRTCLanes top4 = reinterpret_cast<PVRTCLanes>(PVRTCHalves{kPVRTCAlphaTop4, kPVRTCAlphaTop4});
    const PVRTCLanes v = lanes >> shift;
    return v + (((v >> 5) & top3) | ((v >> 4) & top4));
}

// Colour A times 8 - w and colour B times w, by weight entry (weights 0-8,
// with or without the punch-through flag, which zeroes alpha).
struct PVRTCBlendTable
{
    PVRTCLanes byEntry[kPVRTCPunchThroughFlag + 9];

    PVRTCBlendTable() : byEntry()
    {
        const uint64_t noAlpha = 0x0000FFFFFFFFFFFFull;
        for (uint64_t w = 0; w <= 8; ++w)
        {
            const uint64_t fromA = (8 - w) * kPVRTCEachLane, fromB = w * kPVRTCEachLane;
            byEntry[w] = reinterpret_cast<PVRTCLanes>(PVRTCHalves{fromA, fromB});
            byEntry[kPVRTCPunchThroughFlag + w] =
                reinterpret_cast<PVRTCLanes>(PVRTCHalves{fromA & noAlpha, fromB & noAlpha});
        }
    }
};

// Four 8-bit lanes to an RGBA pixel in memory order.
inline uint32_t PackPVRTCPixel(uint64_t lanes)
{
    const uint64_t pairs = lanes | (lanes >> 8);
    const uint32_t rgba = static_cast<uint32_t>((pairs & 0xFFFF) | ((pairs >> 16) & 0xFFFF0000u));
    if constexpr (std::endian::native == std::endian::little)
        return rgba;
    else
        return __builtin_bswap32(rgba);
}

int Log2OfPowerOfTwo(int v)
{
    int bits = 0;
    while ((1 << bits) < v)
        ++bits;
    return bits;
}

// Walks the cells between four block centres: inside one the neighbourhood
// is fixed and colours A and B are bilinear in the pixel's offset (a, b), so
// they are stepped along each row with integer additions.
template <int bitsPerPixel>
void DecodePVRTCCells(int width, int height, const uint8_t* source, int destPitch, int destRows, uint8_t* dest)
{
    const int blockWidth = bitsPerPixel == 4 ? 4 : 8;
    const int halfWidth = blockWidth / 2;
    const int blocksAcross = std::max(width / blockWidth, 2);
    const int blocksDown = std::max(height / 4, 2);
    const uint32_t lowBits = static_cast<uint32_t>(Log2OfPowerOfTwo(std::min(blocksAcross, blocksDown)));
    const int columns = std::min(width, destPitch);
    const int rows = std::min(height, destRows);
    const size_t rowBytes = static_cast<size_t>(destPitch) * 4;
    // 4 bpp lanes carry 16 and 2 bpp lanes 32 times the stored value.
    const int shift = bitsPerPixel == 4 ? 1 : 2;
    // A texture narrower (lower) than a block has one cell whose offsets
    // start half a block in; the pixels still wrap to it.
    const int cellsAcross = std::max(width / blockWidth, 1);
    const int firstA = width >= blockWidth ? 0 : halfWidth;
    const int endA = firstA + std::min(width, blockWidth);
    const int cellsDown = std::max(height / 4, 1);
    const int firstB = height >= 4 ? 0 : 2;
    const int endB = firstB + std::min(height, 4);
    // Past the middle of a cell pixels belong to the next column (row) of
    // blocks, unless the texture is no more than one block wide (high):
    // then they wrap back into the first.
    const bool splitColumns = width >= 2 * blockWidth;
    const bool splitRows = height >= 8;
    static const PVRTCBlendTable kBlend;

    // Two rows of blocks ready for the walk: each block is unpacked once, when
    // its row first joins a row of cells.
    std::vector<PVRTCPixelBlock> prepared(2 * static_cast<size_t>(blocksAcross));
    PVRTCPixelBlock* upper = prepared.data();
    PVRTCPixelBlock* lower = upper + blocksAcross;
    auto prepareRow = [&](int row, PVRTCPixelBlock* blocks) {
        const uint32_t rowAddress = PVRTCTwiddleRow(static_cast<uint32_t>(row), lowBits);
        for (int column = 0; column < blocksAcross; ++column)
        {
            const uint32_t address = rowAddress | PVRTCTwiddleColumn(static_cast<uint32_t>(column), lowBits);
            PreparePVRTCBlock<bitsPerPixel>(source + static_cast<size_t>(address) * 8, blocks[column]);
        }
    };
    prepareRow(0, lower);
    for (int top = 0; top < cellsDown; ++top)
    {
        std::swap(upper, lower);
        prepareRow((top + 1) % blocksDown, lower);
        for (int left = 0; left < cellsAcross; ++left)
        {
            const int right = (left + 1) % blocksAcross;
            const PVRTCNeighbourhood n = {{&upper[left], &upper[right]}, {&lower[left], &lower[right]}};

            // Both colours at offset (a, b), times 4 x blockWidth:
            // 4 (bw P + a (Q - P)) + b ((bw R + a (S - R)) - (bw P + a (Q - P))).
            // Lanes wrap on their own; every value read back is a true
            // lane value in 0..1023.
            const PVRTCLanes p = n[0][0]->colours, q = n[0][1]->colours, r = n[1][0]->colours,
                             s = n[1][1]->colours;
            const PVRTCLanes across = q - p, acrossChange = (s - r) - (q - p), down = r - p;
            for (int b = firstB; b < endB; ++b)
            {
                const int y = (top * 4 + 2 + b) & (height - 1);
                if (y >= rows)
                    continue;
                // The pixels' own blocks: the row's left blocks up to the
                // middle of the cell, then its right ones.
                const PVRTCPixelBlock* const* ownRow = n[splitRows && b >= 2 ? 1 : 0];
                const PVRTCPixelBlock* ownLeft = ownRow[0];
                const PVRTCPixelBlock* ownRight = ownRow[splitColumns ? 1 : 0];
                uint8_t entries[8];
                std::memcpy(entries, ownLeft->weights[(2 + b) & 3] + halfWidth, halfWidth);
                std::memcpy(entries + halfWidth, ownRight->weights[(2 + b) & 3], halfWidth);
                const uint16_t ub = static_cast<uint16_t>(b);
                const PVRTCLanes step = 4 * across + ub * acrossChange;
                PVRTCLanes value = static_cast<uint16_t>(4 * blockWidth) * p +
                                   static_cast<uint16_t>(b * blockWidth) * down +
                                   static_cast<uint16_t>(firstA) * step;
                uint8_t* out = dest + y * rowBytes;
                for (int a = firstA; a < endA; ++a, value += step)
                {
                    const int x = (left * blockWidth + halfWidth + a) & (width - 1);
                    if (x >= columns)
                        continue;
                    const int entry = entries[a];
                    int blend = entry;
                    if constexpr (bitsPerPixel == 2)
                        if (entry & kPVRTCAveragedFlag)
                            blend = PVRTCAveragedWeight(n, (a < halfWidth ? ownLeft : ownRight)->averaging,
                                                        halfWidth + a, 2 + b);
                    const PVRTCHalves products =
                        reinterpret_cast<PVRTCHalves>(WidenPVRTCLanes(value, shift) * kBlend.byEntry[blend]);
                    const uint64_t blended = ((products[0] + products[1]) >> 3) & kPVRTCLowBytes;
                    const uint32_t pixel = PackPVRTCPixel(blended);
                    std::memcpy(out + x * 4, &pixel, 4);
                }
            }
        }
    }
}
} // namespace

void DecodePVRTCBlocks(int width, int height, int bitsPerPixel, const uint8_t* source, int destPitch, int destRows,
                       uint8_t* dest)
{
    if (bitsPerPixel == 4)
        DecodePVRTCCells<4>(width, height, source, destPitch, destRows, dest);
    else
        DecodePVRTCCells<2>(width, height, source, destPitch, destRows, dest);
}
