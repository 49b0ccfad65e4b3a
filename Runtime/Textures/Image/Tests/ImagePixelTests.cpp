/*
 * Checks pixel reads and writes, mip chains, block copies, edge extension, normal map conversion
 * and texture decode values against results worked out by hand. The pixel tests build small images
 * as raw byte vectors, call the functions on them and compare colours or bytes; compressed
 * rectangles are compared with a decode of the whole image instead. Outputs are often prefilled
 * with a marker value, so that a failing call which still wrote something shows up. Tests that
 * expect errors open their own LogCapture around the calls and look for the message text.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageConversion.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Image/ImagePixels.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
using PixelTestBytes = std::vector<uint8_t>;

// The tests look for this wording in the log, so rewording either error means changing it here
// too. The same read message is expected for unreadable formats, for compressed data that is too
// short and for partial PVRTC reads.
const char kPixelReadMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                 "RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char kPixelWriteMessage[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// The bytes are the floats' own memory representation, so they follow the byte order of the
// machine running the test.
PixelTestBytes PixelTestFloats(std::initializer_list<float> values)
{
    PixelTestBytes out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Takes raw 16-bit patterns, because there is no half literal: 0x3400 is 0.25, 0x3800 is 0.5,
// 0x3C00 is 1 and 0x4000 is 2.
PixelTestBytes PixelTestHalves(std::initializer_list<uint16_t> values)
{
    PixelTestBytes out(values.size() * 2);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Deterministic bytes standing in for compressed data: every pattern decodes.
PixelTestBytes PixelTestNoise(size_t count, uint32_t seed)
{
    PixelTestBytes out(count);
    for (uint8_t& b : out)
    {
        // Unsigned arithmetic wraps modulo 2^32, so the same seed gives the same bytes on every
        // platform.
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very short
        // periods.
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

void ExpectPixelColor(const ColorRGBA& actual, const ColorRGBA& expected)
{
    // The tolerance is far below one 8-bit step (1/255, about 0.0039), so a channel that is off by
    // a single step still fails.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], 1e-6f) << "channel " << c;
}
} // namespace

TEST(ImagePixelTest, ReadAndWriteOnePixelPerFormat)
{
    // One pixel as it lies in memory, with the float and the 8-bit colour it has to read as.
    struct Case
    {
        TextureFormat format;
        PixelTestBytes stored;
        ColorRGBA read;
        ColorRGBA32 read32;
    };
    // The 4-bit formats are little-endian 16-bit words. ARGB4444 bytes 0x65, 0xA5 form 0xA565:
    // alpha 10, red 5, green 6, blue 5. Divided by 15 that is 2/3, 1/3, 0.4, 1/3; times 17 it is
    // 170, 85, 102, 85.
    const float third = 1.0f / 3.0f;
    // Float values outside [0, 1] survive the float read but are clamped in the 8-bit one: 2.5
    // becomes 255 and -1 becomes 0. In between they are rounded, so 0.5 gives 127.5 and then 128,
    // and 0.25 gives 63.75 and then 64.
    const Case cases[] = {
        {kTexFormatAlpha8, {51}, {1, 1, 1, 0.2f}, {255, 255, 255, 51}},
        {kTexFormatRGB24, {51, 102, 153}, {0.2f, 0.4f, 0.6f, 1}, {51, 102, 153, 255}},
        {kTexFormatBGR24, {153, 102, 51}, {0.2f, 0.4f, 0.6f, 1}, {51, 102, 153, 255}},
        {kTexFormatRGBA32, {51, 102, 153, 204}, {0.2f, 0.4f, 0.6f, 0.8f}, {51, 102, 153, 204}},
        {kTexFormatARGB32, {204, 51, 102, 153}, {0.2f, 0.4f, 0.6f, 0.8f}, {51, 102, 153, 204}},
        {kTexFormatBGRA32, {153, 102, 51, 204}, {0.2f, 0.4f, 0.6f, 0.8f}, {51, 102, 153, 204}},
        {kTexFormatARGB4444, {0x65, 0xA5}, {third, 0.4f, third, 2 * third}, {85, 102, 85, 170}},
        {kTexFormatRGBA4444, {0x5A, 0x56}, {third, 0.4f, third, 2 * third}, {85, 102, 85, 170}},
        {kTexFormatRGB565, {0x1F, 0xF8}, {1, 0, 1, 1}, {255, 0, 255, 255}},
        {kTexFormatRHalf, PixelTestHalves({0x3800}), {0.5f, 1, 1, 1}, {128, 255, 255, 255}},
        {kTexFormatRGHalf, PixelTestHalves({0x3800, 0x3400}), {0.5f, 0.25f, 1, 1}, {128, 64, 255, 255}},
        {kTexFormatRGBAHalf, PixelTestHalves({0x3800, 0x3400, 0, 0x3C00}), {0.5f, 0.25f, 0, 1}, {128, 64, 0, 255}},
        {kTexFormatRFloat, PixelTestFloats({2.5f}), {2.5f, 1, 1, 1}, {255, 255, 255, 255}},
        {kTexFormatRGFloat, PixelTestFloats({0.5f, -1}), {0.5f, -1, 1, 1}, {128, 0, 255, 255}},
        {kTexFormatRGBFloat, PixelTestFloats({0, 0.5f, 1}), {0, 0.5f, 1, 1}, {0, 128, 255, 255}},
        {kTexFormatRGBAFloat, PixelTestFloats({0, 0.5f, 1, 0.25f}), {0, 0.5f, 1, 0.25f}, {0, 128, 255, 64}},
        {kTexFormatARGBFloat, PixelTestFloats({0.25f, 0, 0.5f, 1}), {0, 0.5f, 1, 0.25f}, {0, 128, 255, 64}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        ExpectPixelColor(GetImagePixel(c.stored.data(), c.format), c.read);
        EXPECT_EQ(GetImagePixel32(c.stored.data(), c.format), c.read32);

        // Writing what was read stores the same bytes (halves truncate, which
        // these exact values survive).
        PixelTestBytes written(c.stored.size(), 0xEE);
        // The buffer starts as 0xEE, so a byte the write skips differs from the stored one.
        EXPECT_TRUE(SetImagePixel(written.data(), c.read, c.format));
        // For these four formats the float write is checked by its return value alone; their bytes
        // are compared after the 8-bit write below.
        if (c.format != kTexFormatAlpha8 && c.format != kTexFormatRGB565 && c.format != kTexFormatRGB24 &&
            c.format != kTexFormatBGR24)
        {
            EXPECT_EQ(written, c.stored);
        }
        PixelTestBytes written32(c.stored.size(), 0xEE);
        EXPECT_TRUE(SetImagePixel32(written32.data(), c.read32, c.format));
        // Floats and halves cannot make the round trip through 8 bits: 0.5 reads as 128, and 128 /
        // 255 is about 0.502. The other formats must come back exactly.
        if (!IsFloatTextureFormat(c.format) && !IsHalfTextureFormat(c.format))
        {
            EXPECT_EQ(written32, c.stored);
        }
    }

    // Writes clamp and round; RGB565 saturates above 1.
    uint8_t bytes[4] = {};
    // 0.5 in both blue and alpha is 127.5 in 8 bits and has to round up to 128.
    SetImagePixel(bytes, ColorRGBA(2.0f, -1.0f, 0.5f, 0.5f), kTexFormatRGBA32);
    EXPECT_EQ(PixelTestBytes(bytes, bytes + 4), (PixelTestBytes{255, 0, 128, 128}));
    SetImagePixel(bytes, ColorRGBA(7.0f, 7.0f, 7.0f, 1.0f), kTexFormatRGB565);
    EXPECT_EQ(PixelTestBytes(bytes, bytes + 2), (PixelTestBytes{0xFF, 0xFF}));
    // The 8-bit path drops low bits instead of rounding. Red 0xFF >> 3 is 31, green 0x80 >> 2 is
    // 32 and blue 0x0F >> 3 is 1, where rounding would give 2. Packed that is 0xFC01, stored low
    // byte first; alpha has no place in the format.
    SetImagePixel32(bytes, ColorRGBA32(0xFF, 0x80, 0x0F, 0), kTexFormatRGB565);
    EXPECT_EQ(PixelTestBytes(bytes, bytes + 2), (PixelTestBytes{0x01, 0xFC}));

    // Unknown formats log and leave the memory alone.
    LogCapture log;
    uint8_t untouched[4] = {1, 2, 3, 4};
    // This check comes before the writes, so the read message can only stem from the read.
    ExpectPixelColor(GetImagePixel(untouched, kTexFormatYUY2), ColorRGBA(1, 1, 1, 1));
    EXPECT_TRUE(log.Contains(kPixelReadMessage));
    EXPECT_FALSE(SetImagePixel(untouched, ColorRGBA(0, 0, 0, 0), kTexFormatYUY2));
    EXPECT_FALSE(SetImagePixel32(untouched, ColorRGBA32(0, 0, 0, 0), kTexFormatDXT1));
    EXPECT_TRUE(log.Contains(kPixelWriteMessage));
    EXPECT_EQ(PixelTestBytes(untouched, untouched + 4), (PixelTestBytes{1, 2, 3, 4}));
}

TEST(ImagePixelTest, WrappingClampingAndBilinear)
{
    // Each pixel's alpha is ten times its column, so the value read back tells which column was
    // sampled.
    PixelTestBytes row(8);
    for (int i = 0; i < 8; ++i)
        row[i] = static_cast<uint8_t>(i * 10);
    struct Case
    {
        int x;
        bool clamp;
        int column;
    };
    // Wrapping must give a non-negative column: -9 % 8 is -1 in C++, which has to become 7. The
    // smallest int is a multiple of 8 and wraps to 0; it has no positive counterpart, so an
    // implementation that negates the coordinate would overflow.
    for (const Case& c : {Case{-1, false, 7}, Case{-1, true, 0}, Case{-8, false, 0}, Case{-9, false, 7},
                          Case{17, false, 1}, Case{17, true, 7}, Case{std::numeric_limits<int>::min(), false, 0}})
    {
        // Row 3 does not exist in this image of one row, so y has to be brought back to row 0 in
        // both modes as well.
        const ColorRGBA p = GetPixelFromImageData(row.data(), 8, 1, kTexFormatAlpha8, c.clamp, c.x, 3);
        EXPECT_NEAR(p.a, c.column * 10 / 255.0f, 1e-6f) << c.x << " clamp " << c.clamp;
    }

    // u = 0.5 on two pixels samples pixel 1 and its (wrapped or clamped)
    // neighbour with weight 0.
    const PixelTestBytes two{0, 200};
    for (bool clamp : {false, true})
        EXPECT_NEAR(GetPixelBilinearFromImageData(two.data(), 2, 1, kTexFormatAlpha8, clamp, 0.5f, 0.0f).a,
                    200 / 255.0f, 1e-6f);
    // 0.25 x 2 is 0.5, halfway between pixels 0 and 1: (0 + 200) / 2 = 100.
    EXPECT_NEAR(GetPixelBilinearFromImageData(two.data(), 2, 1, kTexFormatAlpha8, true, 0.25f, 0.0f).a,
                100 / 255.0f, 1e-6f);
    const PixelTestBytes square{0, 100, 200, 40};
    // Both coordinates land on 0.5, so the four pixels weigh the same: (0 + 100 + 200 + 40) / 4 =
    // 85.
    EXPECT_NEAR(GetPixelBilinearFromImageData(square.data(), 2, 2, kTexFormatAlpha8, true, 0.25f, 0.25f).a,
                85 / 255.0f, 1e-5f);
    // The result is not looked at. The call only has to return for a NaN and for a coordinate far
    // beyond the range of int.
    GetPixelBilinearFromImageData(square.data(), 2, 2, kTexFormatAlpha8, false, std::nanf(""), 1e30f);

    Image image(2, 2, kTexFormatRGBA32);
    // The last four of the sixteen bytes are pixel (1, 1), as rows are packed and each pixel takes
    // four bytes.
    std::memcpy(image.GetImageData(), PixelTestBytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 51, 102, 153, 204}.data(), 16);
    ExpectPixelColor(image.GetPixel(1, 1), ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f));
}

TEST(ImagePixelTest, RectangleChecksLogTheLastFailure)
{
    const PixelTestBytes pixels(4 * 4 * 4, 9);
    struct Case
    {
        int x, y, w, h;
        const char* message;
    };
    // The fourth case breaks two rules at once, x < 0 and x + width > 4 (-1 + 6 = 5), and the
    // message for the upper bound has to be the one reported.
    const Case cases[] = {
        {0, 0, 0, 2, "Width and height must be positive"},
        {-1, 0, 2, 2, "Texture rectangle is out of bounds (-1 < 0)"},
        {0, -2, 2, 2, "Texture rectangle is out of bounds (-2 < 0)"},
        {-1, 0, 6, 2, "Texture rectangle is out of bounds (-1 + 6 > 4)"},
        {0, 3, 2, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        // 5 lies outside what these bytes can read as (at most 1 in float) and differs from the
        // stored 9, so any write to the outputs is noticed.
        std::vector<ColorRGBA> out(16, ColorRGBA(5, 5, 5, 5));
        std::vector<ColorRGBA32> out32(16, ColorRGBA32(5, 5, 5, 5));
        EXPECT_FALSE(GetPixelsFromImageData(pixels.data(), 4, 4, kTexFormatRGBA32, c.x, c.y, c.w, c.h, out.data()));
        EXPECT_FALSE(
            GetPixels32FromImageData(pixels.data(), 4, 4, kTexFormatRGBA32, c.x, c.y, c.w, c.h, out32.data()));
        // One line from each of the two calls: a rectangle that breaks several rules still logs a
        // single error.
        EXPECT_EQ(log.lines().size(), 2u);
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(out[0], ColorRGBA(5, 5, 5, 5));
        EXPECT_EQ(out32[0], ColorRGBA32(5, 5, 5, 5));
    }
}

TEST(ImagePixelTest, RectanglesOfUncompressedFormats)
{
    // 3 x 2 RGB565: a rectangle of the top-right 2 x 1 reads bottom row first.
    const PixelTestBytes rgb565{0, 0, 0x1F, 0, 0xE0, 0x07, 0x00, 0xF8, 0xFF, 0xFF, 0x1F, 0xF8};
    ColorRGBA out[2];
    ColorRGBA32 out32[2];
    // As 16-bit words the rows are black, blue, green and then red, white, magenta. Skipping one
    // row of 6 bytes and one pixel of 2 bytes starts at byte 8, so white and magenta are expected.
    ASSERT_TRUE(GetPixelsFromImageData(rgb565.data(), 3, 2, kTexFormatRGB565, 1, 1, 2, 1, out));
    ExpectPixelColor(out[0], ColorRGBA(1, 1, 1, 1));
    ExpectPixelColor(out[1], ColorRGBA(1, 0, 1, 1));
    // Starting at the origin, the second pixel is 0x001F, pure blue; the missing alpha reads as
    // 255.
    ASSERT_TRUE(GetPixels32FromImageData(rgb565.data(), 3, 2, kTexFormatRGB565, 0, 0, 2, 1, out32));
    EXPECT_EQ(out32[1], ColorRGBA32(0, 0, 255, 255));

    struct Case
    {
        TextureFormat format;
        PixelTestBytes pixel;
        ColorRGBA32 expected;
        bool readable;
    };
    // The last two formats can be read pixel by pixel, as the first test shows, but the rectangle
    // functions refuse them. Code that switches between the two kinds of read cannot assume the
    // same list of formats.
    const Case cases[] = {
        {kTexFormatAlpha8, {7}, {255, 255, 255, 7}, true},
        {kTexFormatRGB24, {1, 2, 3}, {1, 2, 3, 255}, true},
        {kTexFormatARGB32, {4, 1, 2, 3}, {1, 2, 3, 4}, true},
        {kTexFormatBGRA32, {3, 2, 1, 4}, {1, 2, 3, 4}, true},
        {kTexFormatRGBA32, {1, 2, 3, 4}, {1, 2, 3, 4}, true},
        {kTexFormatRGBAHalf, PixelTestHalves({0x3C00, 0, 0x3800, 0x3C00}), {255, 0, 128, 255}, true},
        {kTexFormatRGBAFloat, PixelTestFloats({1, 0, 0.5f, 2}), {255, 0, 128, 255}, true},
        {kTexFormatARGB4444, {0, 0}, {}, false},
        {kTexFormatRFloat, PixelTestFloats({1}), {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        LogCapture log;
        ColorRGBA32 color32(9, 9, 9, 9);
        ColorRGBA color(9, 9, 9, 9);
        EXPECT_EQ(GetPixels32FromImageData(c.pixel.data(), 1, 1, c.format, 0, 0, 1, 1, &color32), c.readable);
        EXPECT_EQ(GetPixelsFromImageData(c.pixel.data(), 1, 1, c.format, 0, 0, 1, 1, &color), c.readable);
        if (c.readable)
        {
            EXPECT_EQ(color32, c.expected);
            // Converting the float result to 8 bits lets one expected value serve both functions;
            // the float alpha of 2 is clamped to 255 on the way.
            EXPECT_EQ(ColorRGBA32::FromColorRGBA(color), c.expected);
        }
        else
        {
            EXPECT_TRUE(log.Contains(kPixelReadMessage));
            EXPECT_EQ(color32, ColorRGBA32(9, 9, 9, 9));
        }
    }
}

TEST(ImagePixelTest, RectanglesOfCompressedFormatsMatchTheWholeImage)
{
    struct Case
    {
        TextureFormat format;
        int width, height;
        int x, y, w, h;
    };
    // Rectangles are chosen to cut through blocks. The ETC one covers x 5 to 10 and y 3 to 6, two
    // 4 x 4 blocks each way. The 6 x 6 and 14 x 14 images are no multiple of their block size, so
    // their last blocks are only partly used. PVRTC is read as the whole image.
    const Case cases[] = {
        {kTexFormatETC_RGB4, 12, 8, 5, 3, 6, 4},   {kTexFormatETC2_RGBA8, 6, 6, 1, 4, 5, 2},
        {kTexFormatETC2_RGBA1, 8, 8, 4, 4, 4, 4},  {kTexFormatASTC_RGBA_6x6, 14, 14, 7, 2, 5, 9},
        {kTexFormatASTC_RGB_4x4, 8, 4, 0, 0, 8, 4}, {kTexFormatPVRTC_RGBA4, 8, 8, 0, 0, 8, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        const PixelTestBytes data = PixelTestNoise(CalculateImageSize(c.width, c.height, c.format), c.format);
        // Rounded up to a multiple of 12, which both 4 and 6 divide, so whole blocks of either
        // size fit the reference buffer: 14 becomes 24 and 8 becomes 12.
        const int pitch = (c.width + 11) / 12 * 12;
        const int rows = (c.height + 11) / 12 * 12;
        PixelTestBytes whole(static_cast<size_t>(pitch) * rows * 4);
        // This decode is the reference. It shows that rectangle reads agree with the full decoder,
        // not that the decoder itself is right.
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, data.data(), data.size(), pitch,
                                                  rows, whole.data()));
        std::vector<ColorRGBA32> rect(static_cast<size_t>(c.w) * c.h);
        std::vector<ColorRGBA> rectFloat(rect.size());
        ASSERT_TRUE(GetPixels32FromImageData(data.data(), c.width, c.height, c.format, c.x, c.y, c.w, c.h,
                                             rect.data()));
        ASSERT_TRUE(GetPixelsFromImageData(data.data(), c.width, c.height, c.format, c.x, c.y, c.w, c.h,
                                           rectFloat.data()));
        for (int j = 0; j < c.h; ++j)
        {
            for (int i = 0; i < c.w; ++i)
            {
                // Rows of the reference are pitch pixels apart, not width, because of the padding.
                const uint8_t* p = &whole[(static_cast<size_t>(c.y + j) * pitch + c.x + i) * 4];
                const ColorRGBA32 expected(p[0], p[1], p[2], p[3]);
                EXPECT_EQ(rect[static_cast<size_t>(j) * c.w + i], expected) << i << "," << j;
                EXPECT_EQ(ColorRGBA32::FromColorRGBA(rectFloat[static_cast<size_t>(j) * c.w + i]), expected);
            }
        }
        // A single PVRTC pixel cannot be read and would give white, as the end of this test
        // checks.
        if (c.format != kTexFormatPVRTC_RGBA4)
        {
            const uint8_t* p = &whole[(static_cast<size_t>(c.y) * pitch + c.x) * 4];
            EXPECT_EQ(ColorRGBA32::FromColorRGBA(
                          GetPixelFromImageData(data.data(), c.width, c.height, c.format, false, c.x, c.y)),
                      ColorRGBA32(p[0], p[1], p[2], p[3]));
        }
    }

    // Data shorter than the blocks the rectangle needs fails, untouched.
    {
        LogCapture log;
        // An 8 x 8 image holds four blocks of 8 bytes, 32 in all, with the block rows following
        // one another.
        const PixelTestBytes etc = PixelTestNoise(CalculateImageSize(8, 8, kTexFormatETC_RGB4), 5);
        ColorRGBA32 out[4];
        std::fill(std::begin(out), std::end(out), ColorRGBA32(9, 9, 9, 9));
        // The rectangle lies within block 0, so 8 bytes are enough although the image is larger.
        EXPECT_TRUE(GetPixels32FromImageData(etc.data(), 8, 8, kTexFormatETC_RGB4, 0, 0, 2, 2, out, 8));
        // Pixels from (6, 6) on lie in block 3, bytes 24 to 31, so 24 bytes end just before it.
        EXPECT_FALSE(GetPixels32FromImageData(etc.data(), 8, 8, kTexFormatETC_RGB4, 6, 6, 2, 2, out, 24));
        // Here block 2 is needed, bytes 16 to 23, and 20 bytes cut it in half.
        EXPECT_FALSE(GetPixels32FromImageData(etc.data(), 8, 8, kTexFormatETC_RGB4, 0, 6, 2, 2, out, 20));
        EXPECT_TRUE(log.Contains(kPixelReadMessage));
    }

    // PVRTC only as a whole image; formats without a CPU decoder give white.
    const PixelTestBytes pvrtc = PixelTestNoise(CalculateImageSize(8, 8, kTexFormatPVRTC_RGB4), 3);
    const PixelTestBytes dxt = PixelTestNoise(CalculateImageSize(8, 8, kTexFormatDXT5), 4);
    // Both formats fail for different reasons but share the outcome: the rectangle call returns
    // false and leaves the output alone, while the single and bilinear reads return white.
    for (const auto& [format, data] : {std::make_pair(kTexFormatPVRTC_RGB4, &pvrtc), std::make_pair(kTexFormatDXT5, &dxt)})
    {
        LogCapture log;
        ColorRGBA32 out[4];
        std::fill(std::begin(out), std::end(out), ColorRGBA32(9, 9, 9, 9));
        EXPECT_FALSE(GetPixels32FromImageData(data->data(), 8, 8, format, 0, 0, 2, 2, out));
        EXPECT_EQ(out[0], ColorRGBA32(9, 9, 9, 9));
        ExpectPixelColor(GetPixelFromImageData(data->data(), 8, 8, format, true, 1, 1), ColorRGBA(1, 1, 1, 1));
        ExpectPixelColor(GetPixelBilinearFromImageData(data->data(), 8, 8, format, true, 0.5f, 0.5f),
                         ColorRGBA(1, 1, 1, 1));
        EXPECT_TRUE(log.Contains(kPixelReadMessage));
    }
}

TEST(ImagePixelTest, WritingRectangles)
{
    // Values below 0 and above 1 are included to tell formats that clamp from those that store the
    // number as it is.
    const std::vector<ColorRGBA> colors{{2, 0, 0, 1}, {-1, 0.5f, 0, 1}, {0.5f, 1, 1, 0}, {0, 0, 0, 0}};
    struct Case
    {
        TextureFormat format;
        int x, y, w, h, count;
        const char* message;
    };
    // BGRA32 and BGR24 are refused here although SetImagePixel accepts both. The third case offers
    // 3 colours for 2 x 2 pixels.
    const Case failures[] = {
        {kTexFormatDXT1, 0, 0, 1, 1, 4, kPixelWriteMessage},
        {kTexFormatRGBA32, 0, 0, 0, 1, 4, "Width and height must be positive"},
        {kTexFormatRGBA32, 0, 0, 2, 2, 3, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 1, 0, 2, 1, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 0, -1, 1, 1, 4, "Texture rectangle is out of bounds"},
        {kTexFormatBGRA32, 0, 0, 1, 1, 4, kPixelWriteMessage},
        {kTexFormatBGR24, 0, 0, 1, 1, 4, kPixelWriteMessage},
    };
    for (const Case& c : failures)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        // 16 bytes a pixel is room for the widest format, and the whole buffer is compared, so a
        // stray write is seen wherever it lands within it.
        PixelTestBytes image(2 * 2 * 16, 0x33);
        EXPECT_FALSE(SetPixelsToImageData(image.data(), 2, 2, c.format, c.x, c.y, c.w, c.h, c.count, colors.data()));
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(image, PixelTestBytes(2 * 2 * 16, 0x33));
    }

    PixelTestBytes floats(3 * 2 * 4, 0);
    // Only red is stored: 2 and -1 go to columns 1 and 2 of the bottom row, 0.5 and 0 to the row
    // above. Column 0 keeps its zeros, and nothing is clamped.
    ASSERT_TRUE(SetPixelsToImageData(floats.data(), 3, 2, kTexFormatRFloat, 1, 0, 2, 2, 4, colors.data()));
    EXPECT_EQ(floats, PixelTestFloats({0, 2, -1, 0, 0.5f, 0}));
    PixelTestBytes bytes(2 * 4, 0);
    // Alpha comes first in memory, and here the colours are clamped: 2 gives 255, -1 gives 0 and
    // 0.5 rounds to 128.
    ASSERT_TRUE(SetPixelsToImageData(bytes.data(), 2, 1, kTexFormatARGB32, 0, 0, 2, 1, 2, colors.data()));
    EXPECT_EQ(bytes, (PixelTestBytes{255, 255, 0, 0, 255, 0, 128, 0}));
    PixelTestBytes halves(2 * 2, 0);
    ASSERT_TRUE(SetPixelsToImageData(halves.data(), 1, 1, kTexFormatRGHalf, 0, 0, 1, 1, 1, colors.data()));
    EXPECT_EQ(halves, PixelTestHalves({0x4000, 0x0000}));
}

TEST(ImageOperationsTest, MipChainsOfPlanesAndVolumes)
{
    // 4 x 2 Alpha8: levels 2 x 1 and 1 x 1 by bilinear halving.
    PixelTestBytes plane(8 + 2 + 1, 0);
    const PixelTestBytes top{0, 40, 80, 120, 40, 80, 120, 160};
    std::copy(top.begin(), top.end(), plane.begin());
    // The levels follow one another without gaps, at bytes 0, 8 and 10. The first pixel of level 1
    // is (0 + 40 + 40 + 80) / 4 = 40, the second (80 + 120 + 120 + 160) / 4 = 120, and the last
    // level is their mean, 80.
    CreateMipMapChain(plane.data(), 4, 2, 1, kTexFormatAlpha8);
    EXPECT_EQ(PixelTestBytes(plane.begin() + 8, plane.end()), (PixelTestBytes{40, 120, 80}));

    // 2 x 2 x 2 RGBA32: the two slices are reduced and averaged bytewise.
    PixelTestBytes volume(2 * 2 * 2 * 4 + 4, 0);
    // Each slice takes 16 bytes. The mean of 10 and 31 is 20.5, and the expected 20 shows that the
    // fraction is dropped.
    std::fill(volume.begin(), volume.begin() + 16, 10);
    std::fill(volume.begin() + 16, volume.begin() + 32, 31);
    CreateMipMapChain(volume.data(), 2, 2, 2, kTexFormatRGBA32);
    EXPECT_EQ(PixelTestBytes(volume.begin() + 32, volume.end()), PixelTestBytes(4, 20));

    // Halves average through float and truncate: (1 + 2^-10 + 1) / 2 keeps
    // 1 + 2^-11, which truncates to 1.
    PixelTestBytes halfVolume(2 * 2 + 2, 0);
    const PixelTestBytes slices = PixelTestHalves({0x3C00, 0x3C01});
    std::copy(slices.begin(), slices.end(), halfVolume.begin());
    CreateMipMapChain(halfVolume.data(), 1, 1, 2, kTexFormatRHalf);
    EXPECT_EQ(PixelTestBytes(halfVolume.begin() + 4, halfVolume.end()), PixelTestHalves({0x3C00}));

    PixelTestBytes floatVolume(3 * 4, 0);
    const PixelTestBytes floatSlices = PixelTestFloats({1.0f, 4.0f});
    std::copy(floatSlices.begin(), floatSlices.end(), floatVolume.begin());
    CreateMipMapChain(floatVolume.data(), 1, 1, 2, kTexFormatRFloat);
    EXPECT_EQ(PixelTestBytes(floatVolume.begin() + 8, floatVolume.end()), PixelTestFloats({2.5f}));

    // Compressed chains are left alone.
    PixelTestBytes compressed(64, 7);
    CreateMipMapChain(compressed.data(), 8, 8, 1, kTexFormatDXT1);
    EXPECT_EQ(compressed, PixelTestBytes(64, 7));
}

TEST(ImageOperationsTest, CopyingCompressedBlocks)
{
    // DXT1 blocks of 8 bytes; sizes in pixels.
    struct Case
    {
        int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
        bool zeroPad;
        PixelTestBytes blocks; // destination block values, 0xEE untouched
    };
    // Source blocks are numbered from 1, row by row. A 12 x 12 source has the rows 1 2 3, 4 5 6
    // and 7 8 9, so a grid of 2 x 2 keeps 1, 2, 4 and 5. Blocks the source does not reach stay
    // 0xEE, or become 0 with zeroPad.
    const Case cases[] = {
        {4, 4, 8, 8, false, {1, 0xEE, 0xEE, 0xEE}},
        {4, 4, 8, 8, true, {1, 0, 0, 0}},
        {8, 4, 8, 8, true, {1, 2, 0, 0}},
        // Larger sources are cut to the destination's grid.
        {12, 12, 8, 8, true, {1, 2, 4, 5}},
        {12, 12, 4, 8, false, {1, 4, 0xEE, 0xEE}},
        {6, 6, 8, 8, false, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sourceWidth << "x" << c.sourceHeight << " into " << c.destinationWidth
                                        << "x" << c.destinationHeight);
        // Partial blocks count as whole ones: 6 pixels give (6 + 3) / 4 = 2 blocks.
        const int sourceBlocks = ((c.sourceWidth + 3) / 4) * ((c.sourceHeight + 3) / 4);
        PixelTestBytes source;
        for (int b = 0; b < sourceBlocks; ++b)
            source.insert(source.end(), 8, static_cast<uint8_t>(b + 1));
        const size_t destinationBlocks = static_cast<size_t>((c.destinationWidth + 3) / 4) *
                                         ((c.destinationHeight + 3) / 4);
        PixelTestBytes destination(destinationBlocks * 8, 0xEE);
        CopyCompressedImageBlocks(kTexFormatDXT1, source.data(), c.sourceWidth, c.sourceHeight, destination.data(),
                                  c.destinationWidth, c.destinationHeight, c.zeroPad);
        PixelTestBytes expected;
        for (size_t b = 0; b < c.blocks.size(); ++b)
            expected.insert(expected.end(), 8, c.blocks[b]);
        // The table lists four blocks in each case; a smaller destination, such as 4 x 8 with two,
        // cuts off the rest.
        expected.resize(destinationBlocks * 8, 0xEE);
        EXPECT_EQ(destination, expected);
    }
}

TEST(ImageOperationsTest, EdgesNormalMapsAndDecodeValues)
{
    Image image(4, 3, kTexFormatAlpha8);
    const PixelTestBytes valid{1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0};
    std::memcpy(image.GetImageData(), valid.data(), valid.size());
    // The valid part is the 2 x 2 corner at the origin. Its last column is repeated to the right
    // and its last row, already extended, upwards, so the far corner takes the value 4.
    ExtendImageEdges(image, 2, 2);
    EXPECT_EQ(PixelTestBytes(image.GetImageData(), image.GetImageData() + 12),
              (PixelTestBytes{1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4}));

    Image normals(2, 1, kTexFormatRGBA32);
    const PixelTestBytes packed{0, 128, 0, 255, 9, 128, 9, 128};
    std::memcpy(normals.GetImageData(), packed.data(), packed.size());
    // The old alpha becomes red, green stays, blue is rebuilt from those two and alpha is set to
    // 255. The 9s in red and blue must have no influence. A full red leaves nothing for blue, and
    // two values near the middle give almost the full blue, 254.
    ConvertDXT5nmToNormalMap(normals);
    EXPECT_EQ(PixelTestBytes(normals.GetImageData(), normals.GetImageData() + 8),
              (PixelTestBytes{255, 128, 0, 255, 128, 128, 254, 255}));

    // Copies the representation out, so that two floats can be compared bit for bit.
    auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    struct Case
    {
        int mode;
        bool linear;
        Vector4f expected;
    };
    // With linear set, the multiplier is raised to the power 2.2: 2 becomes 4.594794 and 5 becomes
    // 34.493244. Mode 4 keeps its plain 2 even then, and is the one case here with -1 in z.
    const Case cases[] = {
        {1, false, {2, 0.01f, 0, 0}},  {7, true, {4.594794f, 0.01f, 0, 0}}, {2, false, {5, 1, 0, 0}},
        {5, true, {34.493244f, 2.2f, 0, 0}}, {4, true, {2, 0.01f, -1, 0}},  {0, true, {1, 0.01f, 0, 0}},
        {3, false, {1, 0.01f, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const Vector4f v = GetTextureDecodeValues(c.mode, c.linear);
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.mode;
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.z, c.expected.z);
        EXPECT_EQ(v.w, 0.0f);
    }
    // EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last place; these two lines pin
    // the exact result.
    EXPECT_EQ(bits(GetTextureDecodeValues(1, true).x), 0x4093088Du);
    EXPECT_EQ(bits(GetTextureDecodeValues(2, true).x), 0x4209F915u);

    // The intensity scales the multiplier: 0.75 x 2 = 1.5 and 0.5 x 5 = 2.5. With linear set it is
    // first converted from sRGB, where 0.5 takes the power curve and 0.02 the straight segment, a
    // division by 12.92.
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(0, false, 0.5f).x, 0.5f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(0, true, 0.5f).x, std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(1, false, 0.75f).x, 1.5f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(1, true, 1.0f).x, std::pow(2.0f, 2.2f));
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(5, false, 0.5f).x, 2.5f);
    EXPECT_FLOAT_EQ(GetTextureDecodeValuesForIntensity(2, true, 0.02f).x, 0.02f / 12.92f * 34.493244f);
    EXPECT_EQ(GetTextureDecodeValuesForIntensity(4, true, 3.0f).z, -1.0f);
}
