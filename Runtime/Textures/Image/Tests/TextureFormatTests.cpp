/*
 * Pins the facts that the rest of the engine reads from a texture format id: sizes, flags,
 * descriptor words, byte order and mip choice. The tests are driven by tables, with ids as plain
 * integers cast to TextureFormat, so that gaps and out-of-range ids are checked as well. Each
 * table row is independent of the others, and a failure names the format or sizes it belongs to.
 */
#include "Runtime/Textures/Image/TextureFormat.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// One row of expected answers for an id. The flags string must have exactly five characters,
// because the test reads positions 0 to 4 without checking the length.
struct FormatFactsCase
{
    int format;
    // bytes is 0 where a pixel has no whole-byte size of its own, as in the compressed rows. block
    // and decompressBlock can differ: ids 30 and 31 have 1 and 16, and ids 28 and 29 have 4 and 1.
    // In the ASTC rows, 48 to 59, both are 1, so neither gives the ASTC block size. slack equals
    // bytes in every row.
    int bytes, block, decompressBlock, slack;
    // a: has alpha, h: half, f: float, c: compressed, v: valid; '.' where not.
    const char* flags;
};

// Every id of the table, the converter's own id and ids beyond both.
const FormatFactsCase kFormatFactsCases[] = {
    {0, 0, 1, 1, 0, "....."}, {1, 1, 1, 1, 1, "a...v"}, {2, 2, 1, 1, 2, "a...v"}, {3, 3, 1, 1, 3, "....v"},
    {4, 4, 1, 1, 4, "a...v"}, {5, 4, 1, 1, 4, "a...v"}, {6, 16, 1, 1, 16, "a.f.v"}, {7, 2, 1, 1, 2, "....v"},
    {8, 3, 1, 1, 3, "....v"}, {9, 2, 1, 1, 2, "a...v"}, {10, 0, 4, 4, 0, "...cv"}, {11, 0, 4, 4, 0, "a..cv"},
    {12, 0, 4, 4, 0, "a..cv"}, {13, 2, 1, 1, 2, "a...v"}, {14, 4, 1, 1, 4, "a...v"}, {15, 2, 1, 1, 2, ".h..v"},
    {16, 4, 1, 1, 4, ".h..v"}, {17, 8, 1, 1, 8, "ah..v"}, {18, 4, 1, 1, 4, "..f.v"}, {19, 8, 1, 1, 8, "..f.v"},
    {20, 16, 1, 1, 16, "a.f.v"}, {21, 2, 1, 1, 2, "....v"}, {22, 0, 1, 1, 0, "....v"}, {23, 12, 1, 1, 12, "..f.."},
    {24, 0, 1, 1, 0, "....."}, {25, 0, 1, 1, 0, "....."}, {26, 0, 1, 1, 0, "....."}, {27, 0, 1, 1, 0, "....."},
    {28, 0, 4, 1, 0, "...c."}, {29, 0, 4, 1, 0, "...c."}, {30, 0, 1, 16, 0, "...cv"}, {31, 0, 1, 16, 0, "a..cv"},
    {32, 0, 1, 8, 0, "...cv"}, {33, 0, 1, 8, 0, "a..cv"}, {34, 0, 4, 4, 0, "...cv"}, {35, 0, 4, 4, 0, "...cv"},
    {36, 0, 4, 4, 0, "a..cv"}, {37, 0, 1, 1, 0, "....."}, {38, 0, 1, 1, 0, "....."}, {39, 0, 1, 1, 0, "....."},
    {40, 0, 1, 1, 0, "....."}, {41, 0, 4, 4, 0, "...cv"}, {42, 0, 4, 4, 0, "...cv"}, {43, 0, 4, 4, 0, "...cv"},
    {44, 0, 4, 4, 0, "...cv"}, {45, 0, 4, 4, 0, "...cv"}, {46, 0, 4, 4, 0, "a..cv"}, {47, 0, 4, 4, 0, "a..cv"},
    {48, 0, 1, 1, 0, "...cv"}, {49, 0, 1, 1, 0, "...cv"}, {50, 0, 1, 1, 0, "...cv"}, {51, 0, 1, 1, 0, "...cv"},
    {52, 0, 1, 1, 0, "...cv"}, {53, 0, 1, 1, 0, "...cv"}, {54, 0, 1, 1, 0, "a..cv"}, {55, 0, 1, 1, 0, "a..cv"},
    {56, 0, 1, 1, 0, "a..cv"}, {57, 0, 1, 1, 0, "a..cv"}, {58, 0, 1, 1, 0, "a..cv"}, {59, 0, 1, 1, 0, "a..cv"},
    {60, 0, 1, 8, 0, "....v"}, {61, 0, 1, 8, 0, "a...v"}, {1000, 4, 1, 1, 4, "....."},
    {-1, 0, 1, 1, 0, "....."}, {62, 0, 1, 1, 0, "....."}, {999, 0, 1, 1, 0, "....."}, {1001, 0, 1, 1, 0, "....."},
};
} // namespace

// Valid and usable by pixel size are separate answers: id 23 has 12 bytes and is not valid, while
// id 22 is valid and has 0 bytes.
TEST(TextureFormatFacts, EveryIdOfTheTable)
{
    for (const FormatFactsCase& c : kFormatFactsCases)
    {
        SCOPED_TRACE(c.format);
        const TextureFormat format = static_cast<TextureFormat>(c.format);
        EXPECT_EQ(GetBytesFromTextureFormat(format), c.bytes);
        // A width of 3 shows that rows are not padded: id 3 gives 9 bytes, not 12.
        EXPECT_EQ(GetRowBytesFromWidthAndFormat(3, format), 3u * c.bytes);
        EXPECT_EQ(GetTextureFormatBlockSize(format), c.block);
        EXPECT_EQ(GetTextureFormatDecompressBlockSize(format), c.decompressBlock);
        EXPECT_EQ(GetTextureFormatSlackBytes(format), c.slack);
        EXPECT_EQ(HasAlphaTextureFormat(format), c.flags[0] == 'a');
        EXPECT_EQ(IsHalfTextureFormat(format), c.flags[1] == 'h');
        EXPECT_EQ(IsFloatTextureFormat(format), c.flags[2] == 'f');
        EXPECT_EQ(IsCompressedTextureFormat(format), c.flags[3] == 'c');
        EXPECT_EQ(IsValidTextureFormat(format), c.flags[4] == 'v');
    }
    EXPECT_EQ(GetMaxBytesPerPixel(), 16);
    // 32-bit unsigned arithmetic: a width past the int range still multiplies.
    EXPECT_EQ(GetRowBytesFromWidthAndFormat(-1, kTexFormatRGBA32), 0xFFFFFFFCu);
}

// Compares descriptors as raw words, so a moved, resized or reordered field shows up even when
// every accessor still agrees.
TEST(TextureFormatFacts, DescriptorsWordByWord)
{
    struct Case
    {
        int format;
        // Word 1 is the byte size of a pixel. The last twelve words are four triples in the order
        // alpha, red, green, blue. For the integer formats a triple is bit count, shift and mask:
        // red of id 7 is 5, 11 and 0x1F << 11 = 0xF800. For the half and float formats it is 1,
        // the component index and 1 << index, and a channel that is absent is all zeros.
        uint32_t words[17];
    };
    const Case cases[] = {
        {1, {1, 1, 0, 0, 0, 8, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {7, {1, 2, 0, 0, 0, 0, 0, 0, 5, 11, 0xF800, 6, 5, 0x07E0, 5, 0, 0x001F}},
        {13, {1, 2, 0, 0, 0, 4, 0, 0x000F, 4, 12, 0xF000, 4, 8, 0x0F00, 4, 4, 0x00F0}},
        {2, {1, 2, 0, 0, 0, 4, 12, 0xF000, 4, 8, 0x0F00, 4, 4, 0x00F0, 4, 0, 0x000F}},
        {3, {1, 3, 0, 0, 0, 0, 0, 0, 8, 0, 0xFF, 8, 8, 0xFF00, 8, 16, 0xFF0000}},
        {8, {1, 3, 0, 0, 0, 0, 0, 0, 8, 16, 0xFF0000, 8, 8, 0xFF00, 8, 0, 0xFF}},
        {4, {1, 4, 0, 0, 0, 8, 24, 0xFF000000, 8, 0, 0xFF, 8, 8, 0xFF00, 8, 16, 0xFF0000}},
        {1000, {1, 4, 0, 0, 0, 8, 0, 0xFF, 8, 24, 0xFF000000, 8, 16, 0xFF0000, 8, 8, 0xFF00}},
        {5, {1, 4, 0, 0, 0, 8, 0, 0xFF, 8, 8, 0xFF00, 8, 16, 0xFF0000, 8, 24, 0xFF000000}},
        {14, {1, 4, 0, 0, 0, 8, 24, 0xFF000000, 8, 16, 0xFF0000, 8, 8, 0xFF00, 8, 0, 0xFF}},
        {15, {65536, 2, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
        {16, {65536, 4, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 0, 0}},
        {17, {65536, 8, 0, 0, 0, 1, 3, 8, 1, 0, 1, 1, 1, 2, 1, 2, 4}},
        {18, {256, 4, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
        {19, {256, 8, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 0, 0}},
        {23, {256, 12, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 2, 1, 2, 4}},
        {20, {256, 16, 0, 0, 0, 1, 3, 8, 1, 0, 1, 1, 1, 2, 1, 2, 4}},
        {6, {256, 16, 0, 0, 0, 1, 0, 1, 1, 1, 2, 1, 2, 4, 1, 3, 8}},
    };
    const auto words = [](int format) {
        std::vector<uint32_t> out(17);
        // Copies 68 bytes from the start of the descriptor, so the struct must stay at least that
        // large.
        std::memcpy(out.data(), &GetTextureFormatDescriptor(static_cast<TextureFormat>(format)), 17 * 4);
        return out;
    };
    for (const Case& c : cases)
        EXPECT_EQ(words(c.format), std::vector<uint32_t>(c.words, c.words + 17)) << "format " << c.format;
    // Every other id reads as RGBA32.
    for (int format : {0, 9, 10, 21, 22, 34, 61, 62, -1})
        EXPECT_EQ(words(format), words(kTexFormatRGBA32)) << "format " << format;
}

// Ids 1 and 3 are depth and count as half-or-depth too; no id is both float and half-or-depth.
TEST(TextureFormatFacts, RenderTextureFormatPredicates)
{
    // Starts at -1 and includes the count itself, so one id beyond each end must answer false
    // everywhere.
    for (int format = -1; format <= kRTFormatCount; ++format)
    {
        const RenderTextureFormat rt = static_cast<RenderTextureFormat>(format);
        EXPECT_EQ(IsDepthRenderTextureFormat(rt), format == 1 || format == 3) << format;
        EXPECT_EQ(IsHalfOrDepthRenderTextureFormat(rt),
                  format == 1 || format == 2 || format == 3 || format == 13 || format == 15)
            << format;
        EXPECT_EQ(IsFloatRenderTextureFormat(rt), format == 11 || format == 12 || format == 14) << format;
    }
}

// Swapping is chosen by format and not by pixel size: kTexFormatARGBFloat is swapped in 32-bit
// words, while kTexFormatRGBAFloat stays as it is.
TEST(TextureFormatFacts, ByteSwapPerFormat)
{
    // Nine bytes leave one over for both word sizes; that last 9 must stay in place, neither
    // swapped nor read past.
    const std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> words16 = {2, 1, 4, 3, 6, 5, 8, 7, 9};
    const std::vector<uint8_t> words32 = {4, 3, 2, 1, 8, 7, 6, 5, 9};
    struct Case
    {
        TextureFormat format;
        // Refers to one of the three vectors above, which must outlive the table.
        const std::vector<uint8_t>& expected;
    };
    const Case cases[] = {
        {kTexFormatARGB4444, words16}, {kTexFormatRGB565, words16},  {kTexFormatRGBA4444, words16},
        {kTexFormatARGBFloat, words32}, {kTexFormatRGBAFloat, source}, {kTexFormatRFloat, source},
        {kTexFormatRHalf, source},      {kTexFormatRGBAHalf, source},  {kTexFormatRGBA32, source},
        {kTexFormatDXT1, source},
    };
    for (const Case& c : cases)
    {
        // The swap works in place, so each case starts from its own copy.
        std::vector<uint8_t> data = source;
        SwapTextureFormatBytes(c.format, data.data(), data.size());
        EXPECT_EQ(data, c.expected) << "format " << c.format;
    }
}

// Each axis drops by the difference of the highest set bits, and a negative drop counts as 0. 300
// has bit 8 and 64 has bit 6, which gives level 2; 255 and 128 both have bit 7, which gives level
// 0.
TEST(TextureFormatFacts, MipLevelForTargetSize)
{
    struct Case
    {
        int sourceWidth, sourceHeight, targetWidth, targetHeight, level;
    };
    const Case cases[] = {
        {256, 256, 64, 64, 2}, {64, 64, 256, 256, 0}, {256, 256, 256, 256, 0},
        // The larger drop of the two axes wins; sizes count by their highest bit.
        {256, 64, 128, 64, 1}, {64, 256, 64, 16, 4}, {255, 255, 128, 128, 0}, {300, 300, 64, 64, 2},
        {1, 1, 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateMipLevelForSize(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight), c.level)
            << c.sourceWidth << "x" << c.sourceHeight << " to " << c.targetWidth << "x" << c.targetHeight;
}
