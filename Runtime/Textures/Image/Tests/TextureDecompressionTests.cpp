/*
 * Checks the native texture decoders and their log messages against small blocks whose pixels were
 * worked out by hand. Decode fills a buffer with canary bytes, runs DecompressNativeTextureFormat
 * into it and returns a Decoded, which can then tell whether bytes past the destination were
 * touched. The ETC, PVRTC and ASTC tests build source blocks with small helpers and compare chosen
 * pixels through ExpectPixels. Several tables give formats as plain numbers, so that ids without a
 * decoder, such as 60 or -1, go through the same calls.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Equals 205, a value that no expected pixel in these tests has in any channel, so a byte still
// holding it was not decoded.
const uint8_t kCanary = 0xCD;

// One expected result: a position in the destination and the four bytes that should be there, in
// the order red, green, blue, alpha.
struct Pixel
{
    int x, y;
    uint8_t r, g, b, a;
};

// Decodes into a pitch x rows destination followed by canary bytes.
struct Decoded
{
    // The decoder's return value. It is kept apart from the pixels so that a refusal can be
    // checked together with the absence of writes.
    bool ok;
    std::vector<uint8_t> pixels;
    // Counted in pixels, not bytes; the byte offsets multiply it by the 4 bytes of a pixel.
    int pitch;

    // With pitch 8, pixel (7,7) starts at byte (7 * 8 + 7) * 4 = 252. There is no range check: x
    // must be below pitch and y below the decoded row count, otherwise the pointer lands in
    // another row or in the canary tail.
    const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * pitch + x) * 4]; }
    // The rows argument must be the row count given to Decode. A smaller value makes the scan
    // start inside the decoded pixels, which is what AllUntouched makes use of.
    bool TailUntouched(int rows) const
    {
        for (size_t i = static_cast<size_t>(pitch) * rows * 4; i < pixels.size(); ++i)
            if (pixels[i] != kCanary)
                return false;
        return true;
    }
    // With 0 rows the scan starts at byte 0 and covers the destination as well as the tail, as a
    // refused decode must leave both alone.
    bool AllUntouched() const { return TailUntouched(0); }
};

// Runs one decode into a fresh canary buffer. SIZE_MAX as sourceBytes stands for the whole vector,
// while any other value, 0 included, is passed on as the claimed size, so a test can announce
// fewer bytes than the vector holds. pitch and rows must not be negative, because they size the
// buffer.
Decoded Decode(TextureFormat format, int width, int height, const std::vector<uint8_t>& source, int pitch, int rows,
               size_t sourceBytes = SIZE_MAX)
{
    Decoded d;
    d.pitch = pitch;
    // The extra 64 bytes are room for 16 pixels of overrun. A 4 x 4 destination gets 64 + 64 = 128
    // bytes, and an empty one still gets 64, so the pointer handed to the decoder stays valid.
    d.pixels.assign(static_cast<size_t>(pitch) * rows * 4 + 64, kCanary);
    d.ok = DecompressNativeTextureFormat(format, width, height, source.data(),
                                         sourceBytes == SIZE_MAX ? source.size() : sourceBytes, pitch, rows,
                                         d.pixels.data());
    return d;
}

// Compares only the listed pixels; the others are not looked at. EXPECT is used instead of ASSERT
// so that one wrong channel does not hide the remaining ones.
void ExpectPixels(const Decoded& d, const std::vector<Pixel>& expected)
{
    for (const Pixel& p : expected)
    {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
        const uint8_t* got = d.At(p.x, p.y);
        EXPECT_EQ(got[0], p.r);
        EXPECT_EQ(got[1], p.g);
        EXPECT_EQ(got[2], p.b);
        EXPECT_EQ(got[3], p.a);
    }
}

// PVRTC blends the colours of neighbouring blocks, so its modulation tests need a grid of equal
// blocks: the blend then gives the same two colours at every pixel and only the modulation varies.
std::vector<uint8_t> Repeat(const std::vector<uint8_t>& block, int count)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

// Pixel indices shared by several blocks: (1,0) index 1, (0,1) index 2,
// (3,3) index 3, every other pixel index 0.
const uint8_t kIndices0123[4] = {0x80, 0x02, 0x80, 0x10};
// (1,0) index 1, (2,0) index 2, (2,1) index 1, (0,3) index 2, (3,3) index 3.
const uint8_t kIndividualIndices[4] = {0x81, 0x08, 0x82, 0x10};

// Bytes 0 to 2 hold the colours, byte 3 the tables and mode flags, bytes 4 and 5 the high index
// bits and bytes 6 and 7 the low ones. Index bits are numbered 4 * x + y from the lowest bit. In
// kIndices0123 the high half is 0x8002 and the low half 0x8010: bit 1 is set only in the high
// half, which gives (0,1) index 2, and bit 4 only in the low half, which gives (1,0) index 1.
std::vector<uint8_t> ETCBlock(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, const uint8_t* indices = kIndices0123)
{
    return {b0, b1, b2, b3, indices[0], indices[1], indices[2], indices[3]};
}

struct ETCCase
{
    const char* name;
    TextureFormat format;
    std::vector<uint8_t> block;
    std::vector<Pixel> expected;
};
} // namespace

// Runs every id with a decoder and a sample of those without one through the same 8 x 8 decode.
TEST(TextureDecompression, DispatchDecodesOnlyItsFamilies)
{
    // 4096 bytes are far more than any 8 x 8 level here reads; the largest need is 64. A refusal
    // in this test therefore comes from the format and not from a short source.
    const std::vector<uint8_t> zeros(4096, 0);
    for (int format : {30, 31, 32, 33, 34, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59})
    {
        SCOPED_TRACE(format);
        const Decoded d = Decode(static_cast<TextureFormat>(format), 8, 8, zeros, 8, 8);
        EXPECT_TRUE(d.ok);
        // The last pixel of the level shows that decoding reached the end. Only its alpha is
        // compared with the canary, so no particular colour is demanded from a zero block.
        EXPECT_NE(d.At(7, 7)[3], kCanary);
        EXPECT_TRUE(d.TailUntouched(8));
    }
    for (int format : {10, 11, 12, 28, 29, 35, 36, 41, 42, 43, 44, 0, 4, 5, 22, 60, 61, 62, 1000, -1})
    {
        SCOPED_TRACE(format);
        const Decoded d = Decode(static_cast<TextureFormat>(format), 8, 8, zeros, 8, 8);
        EXPECT_FALSE(d.ok);
        EXPECT_TRUE(d.AllUntouched());
    }
    // The level variant ignores its mip level.
    std::vector<uint8_t> pixels(16 * 4, kCanary);
    // Level 3 is passed with a 4 x 4 size and the 8 bytes of a single block. If the level were
    // used to shrink the size, or to skip data, this call would behave differently from the plain
    // one.
    EXPECT_TRUE(DecompressNativeTextureFormatForLevel(kTexFormatETC2_RGB, 4, 4, 3, zeros.data(), 8, 4, 4,
                                                      pixels.data()));
    // The level variant has to refuse the same formats as the plain function, and EAC has no
    // decoder there.
    EXPECT_FALSE(DecompressNativeTextureFormatForLevel(kTexFormatEAC_R, 4, 4, 0, zeros.data(), 8, 4, 4,
                                                       pixels.data()));
}

// Pairs sizes that are just sufficient with sizes one byte short, then adds dimensions that are
// refused however much data there is.
TEST(TextureDecompression, RefusesShortSourcesAndBadSizesWithoutWriting)
{
    const std::vector<uint8_t> zeros(4096, 0);
    struct Case
    {
        int format, width, height;
        size_t sourceBytes;
        bool ok;
    };
    // The limits follow from the block counts. Format 34 at 6 x 6 needs 2 * 2 blocks of 8 bytes,
    // 32 in all, so 31 fails. Format 32 at 4 x 4 would fill one block but is raised to 2 * 2,
    // again 32 bytes. Format 53 has 12 x 12 blocks, so 13 x 12 needs 2 * 1 blocks of 16 bytes.
    const Case cases[] = {
        // What each walk reads: ETC whole blocks (6 x 6 takes four), PVRTC at
        // least its 2 x 2 grid, ASTC whole blocks.
        {34, 6, 6, 32, true},    {34, 6, 6, 31, false},  {45, 4, 4, 7, false},   {46, 8, 4, 16, true},
        {47, 8, 8, 64, true},    {47, 8, 8, 63, false},  {32, 4, 4, 32, true},   {33, 4, 4, 31, false},
        {32, 16, 8, 64, true},   {32, 16, 8, 63, false}, {30, 8, 4, 32, true},   {31, 32, 4, 63, false},
        {48, 5, 5, 64, true},    {48, 5, 5, 63, false},  {53, 13, 12, 32, true}, {59, 13, 13, 63, false},
        // Sizes: PVRTC wraps and orders blocks by powers of two only.
        {32, 12, 8, 4096, false}, {30, 16, 6, 4096, false}, {33, 0, 8, 4096, false},
        {34, -4, 4, 4096, false}, {48, 4, -1, 4096, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "x" << c.height << " " << c.sourceBytes);
        // The vector behind the call always holds 4096 bytes and only the claimed size changes, so
        // the result depends on the size check and not on the memory that is really there.
        const Decoded d = Decode(static_cast<TextureFormat>(c.format), c.width, c.height, zeros, 16, 16,
                                 c.sourceBytes);
        EXPECT_EQ(d.ok, c.ok);
        if (!c.ok)
        {
            // A refusal must come before the first write; a decoder that stopped halfway would
            // leave a partly changed destination.
            EXPECT_TRUE(d.AllUntouched());
        }
    }
    // An empty level decodes to nothing.
    EXPECT_TRUE(Decode(kTexFormatETC2_RGB, 4, 0, zeros, 4, 4, 0).AllUntouched());
    // No blocks are needed for height 0, so a source size of 0 counts as success and not as a
    // short source.
    EXPECT_TRUE(Decode(kTexFormatETC2_RGB, 4, 0, zeros, 4, 4, 0).ok);
    std::vector<uint8_t> pixels(64, kCanary);
    // Called directly because Decode would turn a pitch of -1 into a huge buffer size. Source and
    // destination are big enough, which leaves the negative pitch as the only reason to refuse.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 4, 4, zeros.data(), 8, -1, 4, pixels.data()));
}

// Compares the complete text, newline included, at the edges of the id ranges and for two ids that
// belong to no family.
TEST(TextureDecompression, WarningNamesTheFamily)
{
    struct Case
    {
        int format;
        const char* text;
    };
    const Case cases[] = {
        {10, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {12, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {28, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {29, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {30, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {33, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {34, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {35, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {36, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {41, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {44, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {45, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {47, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {48, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {59, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {60, "WARNING: Compressed texture format (60) is not supported, decompressing texture\n"},
        {1000, "WARNING: Compressed texture format (1000) is not supported, decompressing texture\n"},
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        // Clearing before each call makes the count of one below mean one line from this call, not
        // one in total.
        capture.clear();
        PrintUnsupportedCompressedFormatWarning(static_cast<TextureFormat>(c.format));
        const std::vector<LogCapture::Line> lines = capture.lines();
        // ASSERT ends the test when nothing was logged, as the next check reads the first element.
        ASSERT_EQ(lines.size(), 1u) << c.format;
        EXPECT_EQ(lines[0].text, c.text);
    }
    capture.clear();
    ASTCencInternalError("Codec.cpp", 42);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "ASTCenc: Internal error: File=Codec.cpp Line=42\n");
}

// Each case aims at one way of reading an ETC block and lists pixels that tell the index values
// apart.
TEST(TextureDecompression, ETCBlocksDecodeExactly)
{
    const uint8_t kDiffIndices[4] = {0x20, 0x80, 0x20, 0x04};
    const uint8_t kAllIndex2[4] = {0xFF, 0xFF, 0x00, 0x00};
    const uint8_t kPlanarTail[4] = {0x00, 0x00, 0x1F, 0xC0};
    // In the first case 0x84 gives the left half 8, widened to 0x88 = 136, and the right half 4,
    // widened to 0x44 = 68. Table 0 then yields 136 + 2 = 138 and 136 + 8 = 144. Table 7 yields 68
    // + 47 = 115 and 68 + 183 = 251, while 68 - 183 is clamped to 0. In the planar case red at
    // (3,0) is (3 * (255 - 130) + 4 * 130 + 2) / 4 = 224, rounded down.
    const std::vector<ETCCase> cases = {
        // Individual mode, no flip: left half base 0x88 with table 0, right
        // half 0x44 with table 7; indices run down the columns and clamp.
        {"individual", kTexFormatETC2_RGB, ETCBlock(0x84, 0x84, 0x84, 0x1C, kIndividualIndices),
         {{0, 0, 138, 138, 138, 255}, {1, 0, 144, 144, 144, 255}, {2, 0, 21, 21, 21, 255}, {3, 0, 115, 115, 115, 255},
          {2, 1, 251, 251, 251, 255}, {1, 1, 138, 138, 138, 255}, {0, 3, 134, 134, 134, 255}, {3, 3, 0, 0, 0, 255}}},
        // Differential mode, flipped: top half (16,0,31) table 1, bottom half
        // (19,0,27) table 2.
        {"differential", kTexFormatETC2_RGB, ETCBlock(0x83, 0x00, 0xFC, 0x2B, kDiffIndices),
         {{0, 0, 137, 5, 255, 255}, {3, 1, 115, 0, 238, 255}, {0, 2, 185, 29, 251, 255}, {1, 3, 147, 0, 213, 255},
          {3, 3, 165, 9, 231, 255}}},
        // T mode (red overflows): C1 (11,2,12), C2 (5,10,3), distance 32.
        {"T", kTexFormatETC2_RGB, ETCBlock(0xF3, 0x2C, 0x5A, 0x3B),
         {{0, 0, 187, 34, 204, 255}, {1, 0, 117, 202, 83, 255}, {0, 1, 85, 170, 51, 255}, {3, 3, 53, 138, 19, 255}}},
        // H mode (green overflows): C1 (9,6,13) >= C2 (2,14,7) sets the
        // distance's low bit: distance 32.
        {"H", kTexFormatETC2_RGB, ETCBlock(0x4B, 0x0E, 0x97, 0x3E),
         {{0, 0, 185, 134, 253, 255}, {1, 0, 121, 70, 189, 255}, {0, 1, 66, 255, 151, 255}, {3, 3, 2, 206, 87, 255}}},
        // Planar (blue overflows): O (32,0,3), H (63,0,0), V (0,127,0).
        {"planar", kTexFormatETC2_RGB, ETCBlock(0x40, 0x00, 0x05, 0xFF, kPlanarTail),
         {{0, 0, 130, 0, 12, 255}, {3, 0, 224, 0, 3, 255}, {2, 1, 160, 64, 3, 255}, {1, 2, 96, 128, 3, 255},
          {0, 3, 33, 191, 3, 255}, {3, 3, 126, 191, 0, 255}}},
        // Punch-through, opaque flag clear: index 0 keeps the base, index 2
        // is transparent black.
        {"punch-through clear", kTexFormatETC2_RGBA1, ETCBlock(0x50, 0xA0, 0x28, 0x48),
         {{0, 0, 82, 165, 41, 255}, {1, 0, 111, 194, 70, 255}, {0, 1, 0, 0, 0, 0}, {3, 3, 53, 136, 12, 255}}},
        {"punch-through opaque", kTexFormatETC2_RGBA1, ETCBlock(0x50, 0xA0, 0x28, 0x4A),
         {{0, 0, 91, 174, 50, 255}, {1, 0, 111, 194, 70, 255}, {0, 1, 73, 156, 32, 255}, {3, 3, 53, 136, 12, 255}}},
        {"punch-through all index 2", kTexFormatETC2_RGBA1, ETCBlock(0x50, 0xA0, 0x28, 0x48, kAllIndex2),
         {{0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0}, {3, 3, 0, 0, 0, 0}}},
        // T mode with the flag clear: index 2 is transparent.
        {"punch-through T", kTexFormatETC2_RGBA1, ETCBlock(0xF3, 0x2C, 0x5A, 0x39),
         {{0, 0, 187, 34, 204, 255}, {1, 0, 117, 202, 83, 255}, {0, 1, 0, 0, 0, 0}, {3, 3, 53, 138, 19, 255}}},
        // Planar ignores the flag.
        {"punch-through planar", kTexFormatETC2_RGBA1, ETCBlock(0x40, 0x00, 0x05, 0xFD, kPlanarTail),
         {{0, 0, 130, 0, 12, 255}, {3, 3, 126, 191, 0, 255}}},
    };
    for (const ETCCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A 4 x 4 level is exactly one block, so every listed pixel comes from the bytes of the
        // case.
        const Decoded d = Decode(c.format, 4, 4, c.block, 4, 4);
        ASSERT_TRUE(d.ok);
        ExpectPixels(d, c.expected);
        EXPECT_TRUE(d.TailUntouched(4));
        // ETC1 data goes through the same decoder.
        if (c.format == kTexFormatETC2_RGB)
        {
            // Compares the whole buffers, canary tail included. The two formats share one decoder,
            // so the T, H and planar blocks must also give equal results under the ETC1 id.
            EXPECT_EQ(Decode(kTexFormatETC_RGB4, 4, 4, c.block, 4, 4).pixels, d.pixels);
        }
    }
}

// The 8 alpha bytes come before the 8 colour bytes in each 16-byte block. The colour half is the
// individual-mode block of the previous test, so its colours must come out unchanged beside the
// new alpha.
TEST(TextureDecompression, ETC2AlphaBlockAddsScaledModifiers)
{
    const std::vector<uint8_t> colour = ETCBlock(0x84, 0x84, 0x84, 0x1C, kIndividualIndices);
    // Base 100, multiplier 2, table 0: (0,0) index 7 (+14), (3,3) index 3
    // (-15), every other pixel index 0 (-3).
    std::vector<uint8_t> block = {0x64, 0x20, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x03};
    block.insert(block.end(), colour.begin(), colour.end());
    Decoded d = Decode(kTexFormatETC2_RGBA8, 4, 4, block, 4, 4);
    ASSERT_TRUE(d.ok);
    // Alpha is base + modifier * multiplier: 100 + 14 * 2 = 128 at (0,0), 100 - 15 * 2 = 70 at
    // (3,3) and 100 - 3 * 2 = 94 elsewhere.
    ExpectPixels(d, {{0, 0, 138, 138, 138, 128}, {0, 1, 138, 138, 138, 94}, {2, 0, 21, 21, 21, 94},
                     {3, 3, 0, 0, 0, 70}});
    // Multiplier 0 leaves the base whatever the indices.
    block = {0x80, 0x05, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    block.insert(block.end(), colour.begin(), colour.end());
    d = Decode(kTexFormatETC2_RGBA8, 4, 4, block, 4, 4);
    ASSERT_TRUE(d.ok);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(d.At(x, y)[3], 128);
}

// ETC output is cut at the destination and not at the level: with an 8 x 8 destination, columns
// and rows 6 and 7 of a 6 x 6 level are filled from the edge blocks too.
TEST(TextureDecompression, ETCWritesWholeBlocksOnlyInsideTheDestination)
{
    // Four blocks of a 6 x 6 level, each a plain individual-mode colour.
    std::vector<uint8_t> source;
    const uint8_t zero[4] = {0, 0, 0, 0};
    // Repeating a digit gives both halves of the block the same 4-bit colour, so 0x22 widens to a
    // base of 0x22 everywhere.
    for (uint8_t c : {0x11, 0x22, 0x33, 0x44})
    {
        const std::vector<uint8_t> block = ETCBlock(c, c, c, 0x00, zero);
        source.insert(source.end(), block.begin(), block.end());
    }
    struct Case
    {
        int pitch, rows;
    };
    // The destinations are the full block area, the exact level, a mix of narrower and taller, and
    // one that ends inside the first block row.
    for (const Case& c : {Case{8, 8}, Case{6, 6}, Case{5, 7}, Case{8, 3}})
    {
        SCOPED_TRACE(testing::Message() << c.pitch << "x" << c.rows);
        const Decoded d = Decode(kTexFormatETC2_RGB, 6, 6, source, c.pitch, c.rows);
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.TailUntouched(c.rows));
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < c.pitch; ++x)
            {
                // Blocks are stored row by row, two to a row. Pixel (5,4) lies in block 1 * 2 + 1
                // = 3, whose red is 4 * 0x11 + 2 = 70.
                const int block = (y / 4) * 2 + (x / 4);
                // Index 0 of table 0 adds 2 to each base.
                const uint8_t expected = static_cast<uint8_t>((block + 1) * 0x11 + 2);
                ASSERT_EQ(d.At(x, y)[0], expected) << x << "," << y;
                ASSERT_EQ(d.At(x, y)[3], 255) << x << "," << y;
            }
    }
}

namespace
{
// Writes both words lowest byte first, modulation before colours. Colour A therefore fills bytes 4
// and 5, and bit 0 of the colour word is the mode flag, which is why the tests add 1 to a colour
// word to switch modes.
std::vector<uint8_t> PVRTCBlock(uint32_t modulation, uint32_t colours)
{
    std::vector<uint8_t> b(8);
    for (int i = 0; i < 4; ++i)
    {
        b[i] = static_cast<uint8_t>(modulation >> (8 * i));
        b[4 + i] = static_cast<uint8_t>(colours >> (8 * i));
    }
    return b;
}

// Opaque colours: colour A (low half, blue 4 bits at 1-4) and colour B.
const uint32_t kRedA = 0xFC00, kGreenA = 0x83E0, kBlueA = 0x801E, kWhiteA = 0xFFFE, kBlackA = 0x8000;
// Colour B has five blue bits, and its bit 0 is the lowest of them and not a flag, so opaque white
// is 0xFFFF here and 0xFFFE for colour A.
const uint32_t kWhiteB = 0xFFFF;
} // namespace

// Four different blocks make the blend visible: each expected pixel names the blocks that
// contribute to it.
TEST(TextureDecompression, PVRTC4BitsReadsTheMinimumGridAndWrapsInsideIt)
{
    // A 4 x 4 texture still has 2 x 2 blocks: P (row 0, column 0), R (row 1),
    // Q (column 1) and S in block order. Weight 0 shows colour A alone.
    const std::vector<uint8_t> blocks[4] = {PVRTCBlock(0, kRedA), PVRTCBlock(0, kBlueA), PVRTCBlock(0, kGreenA),
                                            PVRTCBlock(0, kWhiteA)};
    std::vector<uint8_t> source;
    for (const std::vector<uint8_t>& b : blocks)
        source.insert(source.end(), b.begin(), b.end());
    // A 4 x 4 level at 4 bits a pixel would fill 8 bytes; the 2 x 2 minimum makes it 32, the
    // amount DecompressNativeTextureFormat asks for.
    ASSERT_EQ(source.size(), 32u);
    const Decoded d = Decode(kTexFormatPVRTC_RGB4, 4, 4, source, 4, 4);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(d.TailUntouched(4));
    // Colour stands alone at a block's centre, (2,2), and blends with the neighbours away from it.
    // At (0,0) red comes from the red and the white block, (255 + 255) / 4 = 127.
    ExpectPixels(d, {
                        {2, 2, 255, 0, 0, 255},     // P alone
                        {2, 0, 127, 0, 127, 255},   // P and R half each
                        {0, 2, 127, 127, 0, 255},   // P and Q half each
                        {0, 0, 127, 127, 127, 255}, // all four a quarter
                    });
}

// Modulation 0xE4 is 11 10 01 00 in binary, so reading two bits at a time from the low end gives
// the first four pixels the values 0, 1, 2 and 3.
TEST(TextureDecompression, PVRTC4BitsModulation)
{
    // Identical blocks of black A and white B; pixels (0..3, 0) hold values
    // 0, 1, 2, 3.
    struct Case
    {
        const char* name;
        uint32_t colours;
        std::vector<Pixel> expected;
    };
    // Mode 0 weighs colour B by 0, 3, 5 and 8 eighths: 255 * 3 / 8 = 95 and 255 * 5 / 8 = 159. In
    // mode 1 the values 1 and 2 both take one half, 127, and value 2 also sets alpha to 0.
    const Case cases[] = {
        {"mode 0", kWhiteB << 16 | kBlackA,
         {{0, 0, 0, 0, 0, 255}, {1, 0, 95, 95, 95, 255}, {2, 0, 159, 159, 159, 255}, {3, 0, 255, 255, 255, 255}}},
        {"mode 1 punch-through", kWhiteB << 16 | kBlackA | 1,
         {{0, 0, 0, 0, 0, 255}, {1, 0, 127, 127, 127, 255}, {2, 0, 127, 127, 127, 0}, {3, 0, 255, 255, 255, 255}}},
        // Colour A equal to colour B: the pixel is that colour; value 2
        // still clears alpha.
        {"A = B", kRedA << 16 | kRedA | 1,
         {{0, 0, 255, 0, 0, 255}, {2, 0, 255, 0, 0, 0}, {3, 3, 255, 0, 0, 255}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(kTexFormatPVRTC_RGBA4, 8, 8, Repeat(PVRTCBlock(0xE4, c.colours), 4), 8, 8);
        ASSERT_TRUE(d.ok);
        ExpectPixels(d, c.expected);
    }
}

// Blocks are 8 x 4 pixels at this rate. Bit 0 of the colour word selects between one stored bit
// for each pixel and the averaged layouts.
TEST(TextureDecompression, PVRTC2BitsModulation)
{
    // 16 x 8: 2 x 2 identical blocks of black A and white B.
    struct Case
    {
        const char* name;
        uint32_t modulation, colours;
        std::vector<Pixel> expected;
    };
    const uint32_t colours = kWhiteB << 16 | kBlackA;
    // In the direct case 0x201 sets bits 0 and 9, and 9 is row 1, column 1. The averages are in
    // eighths and rounded down: 23 / 4 = 5 gives 159, 14 / 2 = 7 gives 223 and 9 / 2 = 4 gives
    // 127.
    const Case cases[] = {
        // One bit a pixel, row-major: (0,0) and (1,1) set.
        {"direct", 0x201, colours,
         {{0, 0, 255, 255, 255, 255}, {1, 0, 0, 0, 0, 255}, {1, 1, 255, 255, 255, 255}, {8, 0, 255, 255, 255, 255}}},
        // Averaged blocks: stored (0,0) = 3 (its low bit copies bit 1),
        // (2,0) = 2, (1,1) = 1 and (1,3) = 2; (1,0) averages its neighbours:
        // all four (8+5+3+5+2)/4, horizontal (8+5+1)/2, vertical (3+5+1)/2.
        {"all four", 0x0200010A, colours | 1,
         {{1, 0, 159, 159, 159, 255}, {0, 0, 255, 255, 255, 255}, {2, 0, 159, 159, 159, 255}}},
        {"horizontal", 0x0200010B, colours | 1, {{1, 0, 223, 223, 223, 255}, {0, 0, 255, 255, 255, 255}}},
        {"vertical", 0x0210010B, colours | 1, {{1, 0, 127, 127, 127, 255}, {0, 0, 255, 255, 255, 255}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(kTexFormatPVRTC_RGB2, 16, 8, Repeat(PVRTCBlock(c.modulation, c.colours), 4), 16, 8);
        ASSERT_TRUE(d.ok);
        ExpectPixels(d, c.expected);
    }
}

// One flat red source is decoded into destinations narrower, shorter and empty. With 0 rows the
// decode must succeed while the whole buffer keeps its canaries.
TEST(TextureDecompression, PVRTCWritesOnlyInsideTheDestination)
{
    const std::vector<uint8_t> source = Repeat(PVRTCBlock(0, kRedA), 4);
    for (int pitch : {4, 8, 3})
        for (int rows : {8, 5, 0})
        {
            SCOPED_TRACE(testing::Message() << pitch << "x" << rows);
            const Decoded d = Decode(kTexFormatPVRTC_RGB4, 8, 8, source, pitch, rows);
            ASSERT_TRUE(d.ok);
            EXPECT_TRUE(d.TailUntouched(rows));
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < pitch; ++x)
                    ASSERT_EQ(d.At(x, y)[0], 255);
        }
}

namespace
{
// A constant-colour ASTC block of 16-bit channels.
std::vector<uint8_t> ASTCConstantBlock(uint16_t r, uint16_t g, uint16_t b, uint16_t a)
{
    std::vector<uint8_t> block = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (uint16_t c : {r, g, b, a})
    {
        block.push_back(static_cast<uint8_t>(c));
        block.push_back(static_cast<uint8_t>(c >> 8));
    }
    return block;
}
} // namespace

// Unlike the ETC decoder, this path also stops at the level's own width, so the two extra columns
// of the 10-pixel destination must keep their canaries.
TEST(TextureDecompression, ASTCDecodesBlocksAndCopiesRowsInsideTheDestination)
{
    // 8 x 8 in 6 x 6 blocks: 2 x 2 blocks, the right and bottom ones cut.
    std::vector<uint8_t> source;
    const uint16_t colours[4][4] = {
        {0xFFFF, 0, 0, 0xFFFF}, {0, 0xFFFF, 0, 0xFFFF}, {0, 0, 0xFFFF, 0x8080}, {0x8080, 0x8080, 0x8080, 0}};
    for (const uint16_t* c : colours)
    {
        const std::vector<uint8_t> block = ASTCConstantBlock(c[0], c[1], c[2], c[3]);
        source.insert(source.end(), block.begin(), block.end());
    }
    // The positions sit on both sides of the block borders: (5,5) is the last pixel of the first
    // block, (6,0) the first of the second and (7,7) lies in the cut corner block.
    const std::vector<Pixel> corners = {
        {0, 0, 255, 0, 0, 255}, {5, 5, 255, 0, 0, 255}, {6, 0, 0, 255, 0, 255}, {0, 6, 0, 0, 255, 128},
        {7, 7, 128, 128, 128, 0}};
    struct Case
    {
        int pitch, rows;
    };
    for (const Case& c : {Case{8, 8}, Case{10, 9}, Case{8, 7}, Case{7, 8}, Case{3, 2}})
    {
        SCOPED_TRACE(testing::Message() << c.pitch << "x" << c.rows);
        // Both ids must give the same pixels, so the alpha of 128 and 0 is expected from the RGB
        // id as well.
        for (TextureFormat format : {kTexFormatASTC_RGB_6x6, kTexFormatASTC_RGBA_6x6})
        {
            const Decoded d = Decode(format, 8, 8, source, c.pitch, c.rows);
            ASSERT_TRUE(d.ok);
            EXPECT_TRUE(d.TailUntouched(c.rows));
            std::vector<Pixel> inside;
            // Pixels outside a small destination are left out, as At would read another row or the
            // tail for them. At 3 x 2 only (0,0) remains.
            for (const Pixel& p : corners)
                if (p.x < c.pitch && p.y < c.rows)
                    inside.push_back(p);
            ExpectPixels(d, inside);
            // Columns of a wider destination stay as they were.
            for (int y = 0; y < c.rows; ++y)
                for (int x = 8; x < c.pitch; ++x)
                    ASSERT_EQ(d.At(x, y)[0], kCanary);
        }
    }
}
