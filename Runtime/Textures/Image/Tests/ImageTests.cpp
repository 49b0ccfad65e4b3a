/*
 * Checks pixel conversion, scaling, clipping, flipping, clearing and buffer reuse for images, plus
 * the size and format arithmetic beneath them, against bytes worked out by hand. Many tests walk a
 * table of cases under a SCOPED_TRACE or a streamed label, so a failure names its case. The
 * helpers turn byte lists into images and images back into byte lists; comparing whole pixel
 * buffers also shows writes that should not have happened. Multi-byte channels and packed 16-bit
 * pixels are spelled out low byte first, so the expected values assume a little-endian machine.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageConversion.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
using ImageTestBytes = std::vector<uint8_t>;

// An image filled from bytes, row 0 first.
Image MakeImageTestImage(int width, int height, TextureFormat format, const ImageTestBytes& bytes)
{
    Image image(width, height, format);
    // The list must fill the image exactly at its own stride. Rows carry no padding here: a
    // 3-pixel RGB24 row is 9 bytes, not 12. This expectation does not stop the test, so the copy
    // below runs even after a mismatch.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(image.GetRowBytes()) * height);
    std::memcpy(image.GetImageData(), bytes.data(), bytes.size());
    return image;
}

// Collects the visible pixels only. Going through GetRowPtr row by row leaves out whatever lies
// between the end of a row and the next one, so a clipped view or a wide stride compares by its
// own columns.
ImageTestBytes ImageTestPixels(const ImageReference& image)
{
    ImageTestBytes out;
    const size_t row = static_cast<size_t>(image.GetWidth()) * GetBytesFromTextureFormat(image.GetFormat());
    for (int y = 0; y < image.GetHeight(); ++y)
        out.insert(out.end(), image.GetRowPtr(y), image.GetRowPtr(y) + row);
    return out;
}

// Gives floats as they lie in memory, four bytes each, so float images can use the same byte-wise
// comparison as integer ones. That comparison is exact: 0.0f and -0.0f count as different.
ImageTestBytes ImageTestFloatBytes(std::initializer_list<float> values)
{
    ImageTestBytes out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}
} // namespace

// The 8-bit formats list their channels in memory order, so RGBA {1, 2, 3, 4} becomes ARGB {4, 1,
// 2, 3}. A missing alpha reads as 255, while Alpha8 supplies black colour.
TEST(ImageConversionTest, OnePixelBetweenFormats)
{
    struct Case
    {
        TextureFormat from;
        ImageTestBytes source;
        TextureFormat to;
        ImageTestBytes expected;
    };
    // Packed formats are read as one word. RGB24 {255, 128, 7} to RGB565 drops low bits: 255 >> 3
    // = 31, 128 >> 2 = 32, 7 >> 3 = 0, giving 0xFC00, stored as 0x00, 0xFC. Widening four bits
    // multiplies by 17, so nibble 3 becomes 51. A float 0.5 is 127.5 in byte range and rounds to
    // 128. Float and half targets are not clamped, which is why -1 survives into ARGBFloat.
    const Case cases[] = {
        {kTexFormatRGBA32, {1, 2, 3, 4}, kTexFormatRGB24, {1, 2, 3}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, kTexFormatARGB32, {4, 1, 2, 3}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, kTexFormatBGRA32, {3, 2, 1, 4}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, kTexFormatAlpha8, {4}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, kTexFormatABGR32, {4, 3, 2, 1}},
        {kTexFormatRGB24, {1, 2, 3}, kTexFormatRGBA32, {1, 2, 3, 255}},
        {kTexFormatRGB24, {1, 2, 3}, kTexFormatBGR24, {3, 2, 1}},
        {kTexFormatARGB32, {4, 1, 2, 3}, kTexFormatRGBA32, {1, 2, 3, 4}},
        {kTexFormatBGRA32, {3, 2, 1, 4}, kTexFormatRGB24, {1, 2, 3}},
        {kTexFormatAlpha8, {9}, kTexFormatRGBA32, {0, 0, 0, 9}},
        // Alpha8 to RGB24 goes through ARGB32 and is black; the reverse is 255.
        {kTexFormatAlpha8, {9}, kTexFormatRGB24, {0, 0, 0}},
        {kTexFormatRGB24, {1, 2, 3}, kTexFormatAlpha8, {255}},
        {kTexFormatRGB565, {0xFF, 0xFF}, kTexFormatARGB32, {255, 255, 255, 255}},
        {kTexFormatRGB24, {255, 128, 7}, kTexFormatRGB565, {0x00, 0xFC}},
        {kTexFormatARGB4444, {0x21, 0x43}, kTexFormatRGBA32, {3 * 17, 2 * 17, 1 * 17, 4 * 17}},
        {kTexFormatRGBA32, {0x3F, 0x2F, 0x1F, 0x4F}, kTexFormatRGBA4444, {0x14, 0x32}},
        {kTexFormatRGB565, {0x00, 0xF8}, kTexFormatARGB4444, {0x00, 0xFF}},
        // Floats: absent channels are 1, out-of-range values clamp, NaN is 0.
        {kTexFormatRFloat, ImageTestFloatBytes({0.5f}), kTexFormatARGB32, {255, 128, 255, 255}},
        {kTexFormatRFloat, ImageTestFloatBytes({2.0f}), kTexFormatRGB24, {255, 255, 255}},
        {kTexFormatRFloat, ImageTestFloatBytes({-1.0f}), kTexFormatRGB24, {0, 255, 255}},
        {kTexFormatRFloat, ImageTestFloatBytes({std::numeric_limits<float>::quiet_NaN()}), kTexFormatRGB24,
         {0, 255, 255}},
        {kTexFormatRGBA32, {255, 0, 0, 255}, kTexFormatRGBAFloat, ImageTestFloatBytes({1.0f, 0.0f, 0.0f, 1.0f})},
        {kTexFormatRGFloat, ImageTestFloatBytes({0.25f, 0.5f}), kTexFormatRGBAHalf,
         {0x00, 0x34, 0x00, 0x38, 0x00, 0x3C, 0x00, 0x3C}},
        {kTexFormatRGBAHalf, {0x00, 0x3C, 0x00, 0x00, 0x00, 0xBC, 0x00, 0x38}, kTexFormatARGBFloat,
         ImageTestFloatBytes({0.5f, 1.0f, 0.0f, -1.0f})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Image source = MakeImageTestImage(1, 1, c.from, c.source);
        Image destination(1, 1, c.to);
        destination.BlitImage(source, kImageBlitCopy);
        EXPECT_EQ(ImageTestPixels(destination), c.expected);
    }
}

// Pins the two float-to-half routes where they disagree. 65504 is the largest finite half; 65520
// rounds up to infinity (0x7C00) but truncates to 0x7BFF, and 65519 stays finite in both. Negative
// zero loses its sign when rounded and keeps it when truncated.
TEST(ImageConversionTest, HalfFloatConversions)
{
    struct Case
    {
        float value;
        uint16_t rounded;
        uint16_t truncated;
    };
    const Case cases[] = {
        {1.0f, 0x3C00, 0x3C00},     {65504.0f, 0x7BFF, 0x7BFF}, {65520.0f, 0x7C00, 0x7BFF},
        {65519.0f, 0x7BFF, 0x7BFF}, {-0.0f, 0x0000, 0x8000},    {-2.0f, 0xC000, 0xC000},
        {1e-10f, 0x0000, 0x0000},   {std::ldexp(1.0f, -24), 0x0001, 0x0001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // The rounding version takes the raw bit pattern of the float rather than its value;
        // copying the bytes obtains it without breaking the aliasing rules.
        uint32_t bits;
        std::memcpy(&bits, &c.value, 4);
        EXPECT_EQ(FloatToHalfRounded(bits), c.rounded);
        EXPECT_EQ(FloatToHalfTruncated(c.value), c.truncated);
    }
    // Each of these halves must survive the trip to float and back: zero, the smallest and largest
    // subnormals, normal values and infinity. 0x8000 would not, since rounding turns negative zero
    // into 0x0000.
    for (uint16_t h : {0x0000, 0x0001, 0x03FF, 0x3555, 0x7BFF, 0xC000, 0x7C00})
    {
        const float f = HalfToFloat(h);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        EXPECT_EQ(FloatToHalfRounded(bits), h) << h;
    }
}

// A non-null buffer is not enough for a view to expose pixels: the format must be addressable and
// both sizes above zero. The owning Image follows the same rule, so callers can test
// GetImageData() for null in either case.
TEST(ImageRecordTest, DataOnlyForAddressableFormatsAndPositiveSizes)
{
    uint8_t buffer[64] = {};
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool hasData;
    };
    const Case cases[] = {
        {2, 2, kTexFormatRGBA32, true},      {2, 2, kTexFormatDXT5, false}, {2, 2, kTexFormatNone, false},
        {2, 2, static_cast<TextureFormat>(22), false}, {2, 2, kTexFormatABGR32, true},
        {0, 2, kTexFormatRGBA32, false},     {2, -1, kTexFormatRGBA32, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
        const ImageReference view(c.width, c.height, 8, c.format, buffer);
        EXPECT_EQ(view.GetImageData() != nullptr, c.hasData);
        const Image owned(c.width, c.height, c.format);
        EXPECT_EQ(owned.GetImageData() != nullptr, c.hasData);
    }
    // The allocation ends in zeroed slack the row kernels may read.
    const Image image(3, 1, kTexFormatRGB24);
    // Nine bytes shows that rows are not rounded up to a multiple of four, so the sixteen slack
    // bytes start right after the last pixel.
    EXPECT_EQ(image.GetRowBytes(), 9);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.GetImageData()[9 + i], 0);
}

// The compressed view hands out no pixel pointer although it was built on a real block, so the
// blit has nothing to read and must leave the destination as it was.
TEST(ImageRecordTest, BlitFromCompressedReferenceDoesNothing)
{
    uint8_t block[16] = {1, 2, 3};
    const ImageReference compressed(4, 4, 16, kTexFormatDXT5, block);
    Image destination = MakeImageTestImage(1, 1, kTexFormatRGBA32, {5, 6, 7, 8});
    destination.BlitImage(compressed, kImageBlitCopy);
    EXPECT_EQ(ImageTestPixels(destination), (ImageTestBytes{5, 6, 7, 8}));
}

TEST(ImageRecordTest, ReformatKeepsOrReplacesTheBuffer)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        // With exact set, the buffer stays only if the new image needs the same number of bytes;
        // without it, any image that fits may reuse the buffer.
        bool exact;
        bool keeps;
    };
    // Starting from 4x4 RGBA32: 64 bytes plus 4.
    const Case cases[] = {
        {4, 4, kTexFormatRGBA32, true, true},   {2, 2, kTexFormatRGBA32, false, true},
        {2, 2, kTexFormatRGBA32, true, false},  {8, 4, kTexFormatRGBA32, false, false},
        {4, 4, kTexFormatARGB32, true, true},   {4, 4, kTexFormatRGB24, false, true},
        {16, 1, kTexFormatRGBA32, true, true},  {4, 4, kTexFormatRGBAFloat, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format << " exact "
                                        << c.exact);
        Image image(4, 4, kTexFormatRGBA32);
        const uint8_t* before = image.GetImageData();
        image.ReformatImage(c.width, c.height, c.format, c.exact);
        EXPECT_EQ(image.GetImageData() == before, c.keeps);
        // Fatal on purpose: without a buffer the remaining checks of this test would mean little.
        ASSERT_NE(image.GetImageData(), nullptr);
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        EXPECT_EQ(image.GetFormat(), c.format);
        EXPECT_EQ(image.GetRowBytes(), c.width * GetBytesFromTextureFormat(c.format));
    }
}

TEST(ImageRecordTest, ReformatToNoPixelsHoldsNoBuffer)
{
    // A smaller image would keep the buffer, but a compressed or empty one
    // has no addressable pixels: nothing may point at the old memory.
    for (TextureFormat format : {kTexFormatDXT1, kTexFormatRGBA32})
    {
        Image image(4, 4, kTexFormatRGBA32);
        // DXT1 keeps its 4x4 size and is refused for its format; RGBA32 is refused for its zero
        // width.
        image.ReformatImage(format == kTexFormatDXT1 ? 4 : 0, 4, format, false);
        EXPECT_EQ(image.GetImageData(), nullptr) << format;
        // The image must recover from the empty state, obtaining memory again for the next
        // addressable size.
        image.ReformatImage(2, 2, kTexFormatRGB24, false);
        EXPECT_NE(image.GetImageData(), nullptr) << format;
    }
}

// The target starts larger and in another format, so its old size, format and stride must all give
// way to those of the source.
TEST(ImageRecordTest, SetImageCopiesSizeFormatAndPixels)
{
    const Image source = MakeImageTestImage(2, 1, kTexFormatRGB24, {1, 2, 3, 4, 5, 6});
    Image image(8, 8, kTexFormatAlpha8);
    image.SetImage(source, false);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 1);
    EXPECT_EQ(image.GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(ImageTestPixels(image), (ImageTestBytes{1, 2, 3, 4, 5, 6}));
}

TEST(ImageRecordTest, SetImageFromAViewOfItselfKeepsThePixels)
{
    // The view lies in the buffer a reformat reuses (or frees).
    Image image = MakeImageTestImage(3, 2, kTexFormatAlpha8, {1, 2, 3, 4, 5, 6});
    // The view keeps the parent's stride of 3 while the result has a stride of 2. It covers 2, 3
    // in the first row and 5, 6 in the second, and these must be read before the memory under them
    // is overwritten or released.
    const ImageReference view = image.ClipImage(1, 0, 2, 2);
    image.SetImage(view, true);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(ImageTestPixels(image), (ImageTestBytes{2, 3, 5, 6}));
}

// Source and destination are the same object, so the old pixels have to outlive the change of size
// and format. The tables use mode 2 for bilinear and 1 for nearest.
TEST(ImageRecordTest, ResizeConvertsInPlace)
{
    struct Case
    {
        TextureFormat from;
        int width, height;
        ImageTestBytes source;
        int toWidth, toHeight;
        TextureFormat to;
        int mode;
        ImageTestBytes expected;
    };
    // Enlarging 2 pixels to 3 puts the middle one at position 0.5: (0 + 255) / 2 = 127.5, cut to
    // 127. Shrinking 4 to 2 averages neighbours: (0 + 100) / 2 = 50 and (200 + 250) / 2 = 225.
    // Nearest fits the index floor((i + 0.5) * from / to): for 2 to 4 that gives 0, 0, 1, 1, and
    // for two rows to one it gives row 1, hence {50, 60, 70}.
    const Case cases[] = {
        // The screenshot conversion: same size, alpha dropped.
        {kTexFormatRGBA32, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, kTexFormatRGB24, 2, {1, 2, 3, 5, 6, 7}},
        // Bilinear enlarging lines up the first and last pixels.
        {kTexFormatAlpha8, 2, 1, {0, 255}, 3, 1, kTexFormatAlpha8, 2, {0, 127, 255}},
        // Bilinear shrinking samples at 0.5 and 2.5.
        {kTexFormatAlpha8, 4, 1, {0, 100, 200, 250}, 2, 1, kTexFormatAlpha8, 2, {50, 225}},
        // Nearest from 3x3 to 1x1 takes the middle pixel.
        {kTexFormatAlpha8, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, 1, kTexFormatAlpha8, 1, {5}},
        {kTexFormatAlpha8, 2, 1, {10, 20}, 4, 1, kTexFormatAlpha8, 1, {10, 10, 20, 20}},
        // Scaling and converting together.
        {kTexFormatRGB24, 2, 1, {0, 0, 0, 254, 128, 2}, 3, 1, kTexFormatRGBA32, 2,
         {0, 0, 0, 255, 127, 64, 1, 255, 254, 128, 2, 255}},
        {kTexFormatRGBA32, 1, 2, {10, 20, 30, 40, 50, 60, 70, 80}, 1, 1, kTexFormatRGB24, 1, {50, 60, 70}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " mode " << c.mode);
        Image image = MakeImageTestImage(c.width, c.height, c.from, c.source);
        image.ResizeImage(c.toWidth, c.toHeight, c.to, c.mode);
        EXPECT_EQ(image.GetWidth(), c.toWidth);
        EXPECT_EQ(image.GetHeight(), c.toHeight);
        EXPECT_EQ(image.GetFormat(), c.to);
        EXPECT_EQ(ImageTestPixels(image), c.expected);
    }
}

// An unchanged pointer shows that the call returns without reallocating, so pointers into the
// image stay valid across such a resize.
TEST(ImageRecordTest, ResizeToTheSameSizeAndFormatChangesNothing)
{
    Image image = MakeImageTestImage(2, 1, kTexFormatRGB24, {1, 2, 3, 4, 5, 6});
    const uint8_t* before = image.GetImageData();
    image.ResizeImage(2, 1, kTexFormatRGB24, kImageBlitBilinear);
    EXPECT_EQ(image.GetImageData(), before);
}

TEST(ImageRecordTest, HighQualityResize)
{
    // A flat colour stays flat through the filters, converting on the way.
    Image source(5, 3, kTexFormatRGB565);
    // Only 0 and 255 are used because they pass through the 5 and 6 bit channels of RGB565
    // unchanged; a value in between would come back altered and blur what the filter did.
    source.ClearImage(ColorRGBA32(255, 0, 255, 255), 3);
    Image destination(9, 2, kTexFormatRGBA32);
    destination.BlitImage(source, kImageBlitHighQuality);
    // Stepping i * 4 across both rows works because the 9-pixel rows are packed at 36 bytes.
    for (int i = 0; i < 9 * 2; ++i)
        EXPECT_EQ(ImageTestBytes(destination.GetImageData() + i * 4, destination.GetImageData() + i * 4 + 4),
                  (ImageTestBytes{255, 0, 255, 255}));

    // No working format between two R-half images: nothing happens.
    Image halfSource(4, 4, kTexFormatRHalf);
    // 32 bytes is 4 * 4 pixels of two bytes. The non-zero source against a zeroed destination
    // makes even a partial write visible.
    std::memset(halfSource.GetImageData(), 0x3C, 32);
    Image halfDestination(2, 2, kTexFormatRHalf);
    std::memset(halfDestination.GetImageData(), 0, 8);
    halfDestination.BlitImage(halfSource, kImageBlitHighQuality);
    EXPECT_EQ(ImageTestPixels(halfDestination), ImageTestBytes(8, 0));
}

// Scaling between two different float formats is refused with a logged message, and the 0x11 fill
// proves that no byte was written. It is the size change that triggers this: float formats of
// equal size still convert.
TEST(ImageRecordTest, BilinearFloatNeedsOneFormat)
{
    LogCapture log;
    Image source(2, 2, kTexFormatRGBAFloat);
    Image destination(3, 3, kTexFormatRGBAHalf);
    std::memset(destination.GetImageData(), 0x11, 3 * 3 * 8);
    destination.BlitImage(source, kImageBlitBilinear);
    EXPECT_TRUE(log.Contains("Bilinear floating-point blitter is not supported for different pixel formats"));
    EXPECT_EQ(ImageTestPixels(destination), ImageTestBytes(3 * 3 * 8, 0x11));

    // Within one float format the same mode works, and the midpoint is an exact 0.5.
    const Image floats = MakeImageTestImage(2, 1, kTexFormatRFloat, ImageTestFloatBytes({0.0f, 1.0f}));
    Image wider(3, 1, kTexFormatRFloat);
    wider.BlitImage(floats, kImageBlitBilinear);
    EXPECT_EQ(ImageTestPixels(wider), ImageTestFloatBytes({0.0f, 0.5f, 1.0f}));
}

TEST(ImageRecordTest, ClipClampsToTheImage)
{
    struct Case
    {
        int x, y, width, height;
        // The origin is clamped first and the size is then limited to what remains from there. A
        // negative origin therefore does not shorten the clip: x = -1 with width 2 gives x = 0 and
        // still width 2.
        int clippedX, clippedY, clippedWidth, clippedHeight;
    };
    // An origin past the edge stops at the edge: x = 10 becomes 4 with width 0, while the height
    // stays 3. The INT32_MAX sizes need the limit taken as image size minus origin, since origin
    // plus size would overflow an int.
    const Case cases[] = {
        {-5, -5, 10, 10, 0, 0, 4, 4}, {10, 0, 3, 3, 4, 0, 0, 3}, {1, 2, 2, 1, 1, 2, 2, 1},
        {3, 3, 5, 5, 3, 3, 1, 1},     {-1, 0, 2, 4, 0, 0, 2, 4}, {1, 1, -2, 0, 1, 1, 0, 0},
        {2, 2, INT32_MAX, INT32_MAX, 2, 2, 2, 2},
    };
    Image image(4, 4, kTexFormatRGB24);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        const ImageReference clip = image.ClipImage(c.x, c.y, c.width, c.height);
        EXPECT_EQ(clip.GetWidth(), c.clippedWidth);
        EXPECT_EQ(clip.GetHeight(), c.clippedHeight);
        // The stride belongs to the parent's memory, so it is kept even for an empty clip.
        EXPECT_EQ(clip.GetRowBytes(), image.GetRowBytes());
        // The parent's rows are 4 * 3 = 12 bytes and its pixels 3 bytes wide. A clip without area
        // must not carry a pointer.
        if (c.clippedWidth > 0 && c.clippedHeight > 0)
            EXPECT_EQ(clip.GetImageData(), image.GetImageData() + c.clippedY * 12 + c.clippedX * 3);
        else
            EXPECT_EQ(clip.GetImageData(), nullptr);
    }
    const ImageReference empty = ImageReference().ClipImage(0, 0, 1, 1);
    EXPECT_EQ(empty.GetImageData(), nullptr);
}

// Unlike ClipImage, a negative offset here cuts pixels off the source: at x = -2 the first two
// fall outside and only the 3 lands, in column 0. At x = 2 the right edge cuts the 3 instead, and
// at x = 4 nothing overlaps.
TEST(ImageRecordTest, BlitAtAnOffsetClipsToBothImages)
{
    const Image source = MakeImageTestImage(3, 1, kTexFormatAlpha8, {1, 2, 3});
    struct Case
    {
        int x;
        ImageTestBytes expected;
    };
    const Case cases[] = {{-2, {3, 0, 0, 0}}, {1, {0, 1, 2, 3}}, {2, {0, 0, 1, 2}}, {4, {0, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        Image destination = MakeImageTestImage(4, 1, kTexFormatAlpha8, {0, 0, 0, 0});
        destination.BlitImageAt(c.x, 0, source);
        EXPECT_EQ(ImageTestPixels(destination), c.expected) << c.x;
    }
}

TEST(ImageRecordTest, FlipReversesRows)
{
    // With three rows the middle one has no partner and stays in place.
    Image odd = MakeImageTestImage(2, 3, kTexFormatAlpha8, {1, 2, 3, 4, 5, 6});
    odd.FlipImageY();
    EXPECT_EQ(ImageTestPixels(odd), (ImageTestBytes{5, 6, 3, 4, 1, 2}));
    Image one = MakeImageTestImage(2, 1, kTexFormatRGBA32, {1, 2, 3, 4, 5, 6, 7, 8});
    one.FlipImageY();
    EXPECT_EQ(ImageTestPixels(one), (ImageTestBytes{1, 2, 3, 4, 5, 6, 7, 8}));
    // A clipped view flips only its own rows and columns.
    Image image = MakeImageTestImage(2, 2, kTexFormatAlpha8, {1, 2, 3, 4});
    // The view writes through to its parent: column 1 swaps 2 and 4, while column 0 keeps 1 and 3.
    image.ClipImage(1, 0, 1, 2).FlipImageY();
    EXPECT_EQ(ImageTestPixels(image), (ImageTestBytes{1, 4, 3, 2}));
}

TEST(ImageRecordTest, ClearWritesTheMaskedChannels)
{
    struct Case
    {
        TextureFormat format;
        ImageTestBytes before;
        ColorRGBA32 color;
        // Bit 1 selects the colour channels and bit 2 the alpha, so 3 writes both.
        int mask;
        ImageTestBytes after;
    };
    // Unselected channels keep their bits even inside a packed word: ARGB4444 0x1234 with alpha
    // 0x80 and mask 2 becomes 0x8234. Mask 2 on RGB565 changes nothing, as there is no alpha to
    // write. The float image is left alone and is the one case that logs.
    const Case cases[] = {
        {kTexFormatRGB565, {0, 0}, ColorRGBA32(255, 255, 255, 0), 1, {0xFF, 0xFF}},
        {kTexFormatRGB565, {0x34, 0x12}, ColorRGBA32(255, 255, 255, 0), 2, {0x34, 0x12}},
        {kTexFormatARGB4444, {0x34, 0x12}, ColorRGBA32(0, 0, 0, 0x80), 2, {0x34, 0x82}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, ColorRGBA32(9, 8, 7, 6), 3, {9, 8, 7, 6}},
        {kTexFormatARGB32, {1, 2, 3, 4}, ColorRGBA32(9, 8, 7, 6), 1, {1, 9, 8, 7}},
        {kTexFormatBGR24, {1, 2, 3}, ColorRGBA32(9, 8, 7, 6), 3, {7, 8, 9}},
        {kTexFormatAlpha8, {1}, ColorRGBA32(9, 8, 7, 6), 2, {6}},
        {kTexFormatRFloat, {1, 2, 3, 4}, ColorRGBA32(9, 8, 7, 6), 3, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " mask " << c.mask);
        // Created anew for each case, so a message from the float case cannot count for another.
        LogCapture log;
        Image image = MakeImageTestImage(1, 1, c.format, c.before);
        image.ClearImage(c.color, c.mask);
        EXPECT_EQ(ImageTestPixels(image), c.after);
        EXPECT_EQ(log.Contains("Clearing float images not supported in player"), c.format == kTexFormatRFloat);
    }
}

TEST(ImageSizeTest, BytesOfImagesAndMipChains)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        uint32_t bytes;
    };
    // Block formats round each side up: 5x9 EAC_R is 2 by 3 blocks of 8 bytes, 48 in all, and
    // 13x12 in 12x12 ASTC needs two blocks of 16. PVRTC has a minimum of 32 bytes even for a
    // single pixel. Zero or negative sizes count as 0 bytes instead of wrapping to a huge unsigned
    // value.
    const Case cases[] = {
        {1, 1, kTexFormatPVRTC_RGB2, 32},  {1, 1, kTexFormatPVRTC_RGBA4, 32}, {5, 5, kTexFormatDXT1, 32},
        {1, 1, kTexFormatETC_RGB4, 8},     {8, 8, kTexFormatDXT5, 64},        {4, 4, kTexFormatEAC_RG, 16},
        {5, 5, kTexFormatASTC_RGB_5x5, 16}, {13, 12, kTexFormatASTC_RGBA_12x12, 32}, {3, 2, kTexFormatYUY2, 12},
        // Whole blocks for sizes off the block grid.
        {6, 6, kTexFormatETC_RGB4, 32},    {6, 6, kTexFormatETC2_RGBA8, 64},   {5, 9, kTexFormatEAC_R, 48},
        {3, 2, kTexFormatRGB24, 18},       {3, 2, kTexFormatRGBAFloat, 96},    {0, 2, kTexFormatRGBA32, 0},
        {-1, 2, kTexFormatDXT1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.bytes)
            << c.width << "x" << c.height << " format " << c.format;

    // The largest side decides the count, halving with rounding down: 17, 8, 4, 2, 1 makes five
    // levels.
    EXPECT_EQ(CalculateMipMapCount3D(256, 1, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(3, 5, 17), 5);
    EXPECT_EQ(CalculateImageSizeWithMips(4, 2, kTexFormatRGBA32), (8u + 2u + 1u) * 4u);
    // Levels below 4x4 still take a whole 8-byte block, so 4x4, 2x2 and 1x1 cost the same.
    EXPECT_EQ(CalculateImageSizeWithMips(8, 8, kTexFormatDXT1), 32u + 8u + 8u + 8u);
    EXPECT_EQ(CalculateImageMipMapSize(4, 4, kTexFormatAlpha8, 0), 0u);
    // The count asked for is not cut at the 1x1 level: levels 2 to 39 add one byte each, 38 in
    // total. Sides have to stay at 1 however far the level number goes.
    EXPECT_EQ(CalculateImageMipMapSize(4, 4, kTexFormatAlpha8, 40), 16u + 4u + 38u);
}

TEST(TextureFormatTest, FormatFacts)
{
    struct Case
    {
        TextureFormat format;
        int bytes;
        // These facts are independent of each other. RGBFloat has a pixel size but is not valid,
        // the formats numbered 60 and 61 are valid with a size of 0, and ABGR32 is invalid here
        // although it can be blitted to and cleared. Do not use one answer in place of another.
        bool alpha, compressed, valid;
    };
    const Case cases[] = {
        {kTexFormatAlpha8, 1, true, false, true},     {kTexFormatRGB24, 3, false, false, true},
        {kTexFormatARGBFloat, 16, true, false, true}, {kTexFormatDXT5, 0, true, true, true},
        {kTexFormatRGBFloat, 12, false, false, false}, {kTexFormatDXT1Crunched, 0, false, true, false},
        {static_cast<TextureFormat>(60), 0, false, false, true}, {static_cast<TextureFormat>(61), 0, true, false, true},
        {kTexFormatABGR32, 4, false, false, false},   {static_cast<TextureFormat>(62), 0, false, false, false},
        {static_cast<TextureFormat>(-1), 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(GetBytesFromTextureFormat(c.format), c.bytes);
        EXPECT_EQ(HasAlphaTextureFormat(c.format), c.alpha);
        EXPECT_EQ(IsCompressedTextureFormat(c.format), c.compressed);
        EXPECT_EQ(IsValidTextureFormat(c.format), c.valid);
    }
}

TEST(ImageRecordTest, FormatsWithoutKernelsAreRefusedInsideTheirRows)
{
    // 21 is an addressable two-byte format without kernels; 9 and 22 hold
    // no addressable pixels at all. Converting, scaling, clearing or flipping them does
    // nothing, and a same-format copy moves only their own bytes.
    for (int id : {9, 21, 22})
    {
        SCOPED_TRACE(id);
        const TextureFormat format = static_cast<TextureFormat>(id);
        // Two rows of two 2-byte pixels, followed by four guard bytes that no operation may touch.
        ImageTestBytes bytes(2 * 2 * 2 + 4, 0x5A);
        const ImageReference odd(2, 2, 4, format, bytes.data());
        Image rgba(2, 2, kTexFormatRGBA32);
        std::memset(rgba.GetImageData(), 0x11, 16);
        const ImageTestBytes rgbaBefore = ImageTestPixels(rgba);
        rgba.BlitImage(odd, kImageBlitCopy);
        rgba.BlitImage(odd, kImageBlitBilinear);
        EXPECT_EQ(ImageTestPixels(rgba), rgbaBefore);

        // This view shares the bytes vector with odd, so a write through target would show up
        // there.
        ImageReference target(odd);
        target.BlitImage(rgba, kImageBlitCopy);
        Image larger(3, 3, kTexFormatRGBA32);
        target.BlitImage(larger, kImageBlitNearest);
        target.ClearImage(ColorRGBA32(1, 2, 3, 4), 3);
        EXPECT_EQ(bytes, ImageTestBytes(12, 0x5A));

        Image copy(1, 1, format);
        // Of the three formats, only 21 gets a buffer and can be copied. The copy is clipped to
        // one pixel and so moves two bytes.
        if (copy.GetImageData() != nullptr)
        {
            copy.BlitImage(odd, kImageBlitCopy);
            EXPECT_EQ(ImageTestPixels(copy), (ImageTestBytes{0x5A, 0x5A}));
        }
        bytes[0] = 1;
        target.FlipImageY();
        // Flipping swaps whole rows and needs no kernel, so format 21 does flip: the marker moves
        // from byte 0 to byte 4, the start of the second row. The other two formats leave it in
        // place.
        EXPECT_EQ(bytes[0], id == 21 ? 0x5A : 1);
        EXPECT_EQ(bytes[4], id == 21 ? 1 : 0x5A);
        EXPECT_EQ(ImageTestBytes(bytes.begin() + 8, bytes.end()), ImageTestBytes(4, 0x5A));
    }
}

TEST(ImageRecordTest, FlipOfAnEmptyImageDoesNothing)
{
    // The view points at a real byte while claiming no rows, so any write through it would change
    // the 7.
    uint8_t byte = 7;
    ImageReference(0, 0, 0, kTexFormatAlpha8, &byte).FlipImageY();
    Image empty(0, 0, kTexFormatRGBA32);
    empty.FlipImageY();
    EXPECT_EQ(byte, 7);
}

TEST(ImageRecordTest, BilinearUpscaleStaysInsideTheSourceRows)
{
    // Exactly sized storage: under the address sanitizer a read of the
    // right-hand neighbour past the last column would be caught.
    for (TextureFormat format : {kTexFormatAlpha8, kTexFormatRGB565, kTexFormatRGB24, kTexFormatRGBA32,
                                 kTexFormatRFloat, kTexFormatRGBAHalf})
    {
        SCOPED_TRACE(format);
        const int bpp = GetBytesFromTextureFormat(format);
        // A plain vector is used since an Image ends in slack bytes that would hide such a read.
        // In the last row, the pixel after column 1 already lies outside the storage.
        std::vector<uint8_t> pixels(static_cast<size_t>(2 * 2 * bpp), 0);
        const ImageReference source(2, 2, 2 * bpp, format, pixels.data());
        Image destination(5, 3, format);
        destination.BlitImage(source, kImageBlitBilinear);
        // Converting while scaling is run as well as staying in one format. Neither result is
        // compared, so without a sanitizer this test shows little more than that the calls return.
        Image converted(5, 3, kTexFormatARGB32);
        converted.BlitImage(source, kImageBlitBilinear);
    }
}

TEST(ImageConversionTest, FloatSourcesScaleThenConvert)
{
    // Mode 1 with a float source is bilinear as well.
    const Image floats = MakeImageTestImage(2, 1, kTexFormatRFloat, ImageTestFloatBytes({0.0f, 1.0f}));
    Image bytes(3, 1, kTexFormatRGB24);
    // The middle value tells the order apart: scaling first gives 0.5, then 128, whereas scaling
    // the bytes 0 and 255 gives 127 in the resize test above. True nearest sampling would give 0
    // or 255.
    bytes.BlitImage(floats, kImageBlitNearest);
    EXPECT_EQ(ImageTestPixels(bytes), (ImageTestBytes{0, 255, 255, 128, 255, 255, 255, 255, 255}));

    Image direct(2, 1, kTexFormatAlpha8);
    // An R-only source has no alpha, and the missing channel counts as 1, so both pixels become
    // 255 whatever their red is.
    ConvertFloatImageToInteger(floats, direct);
    EXPECT_EQ(ImageTestPixels(direct), (ImageTestBytes{255, 255}));

    // Half to half keeps the bits: -0 stays -0.
    const Image halves = MakeImageTestImage(1, 1, kTexFormatRHalf, {0x00, 0x80});
    Image wider(1, 1, kTexFormatRGHalf);
    wider.BlitImage(halves, kImageBlitCopy);
    EXPECT_EQ(ImageTestPixels(wider), (ImageTestBytes{0x00, 0x80, 0x00, 0x3C}));
}

TEST(ImageConversionTest, HighPrecisionBlitsRescaleOnlyForDifferentSizesWithAScalingMode)
{
    // Each case: a source, a destination size and format, a mode, and the
    // destination's bytes afterwards (initially all 0xEE).
    struct Case
    {
        const char* name;
        Image source;
        int width, height;
        TextureFormat format;
        int mode;
        ImageTestBytes expected;
    };
    const auto floats = [](std::initializer_list<float> v) { return ImageTestFloatBytes(v); };
    const ImageTestBytes twoHalves = {0x00, 0x38, 0x00, 0xC0}; // 0.5, -2
    // In the ARGB32 case, bytes {255, 0, 255, 0} mean alpha 1, red 0, green 1, blue 0, so the RGBA
    // halves read 0, 1, 0, 1. In the mode 0 case the third destination pixel lies beyond the
    // 2-pixel source and keeps its 0xEE bytes.
    const Case cases[] = {
        {"equal sizes never rescale: half into float through RGBA float",
         MakeImageTestImage(2, 1, kTexFormatRHalf, twoHalves), 2, 1, kTexFormatRGFloat, 2,
         floats({0.5f, 1.0f, -2.0f, 1.0f})},
        {"mode 0 never rescales: the overlap converts, the rest stays",
         MakeImageTestImage(2, 1, kTexFormatRFloat, floats({0.5f, -2.0f})), 3, 1, kTexFormatRHalf, 0,
         {0x00, 0x38, 0x00, 0xC0, 0xEE, 0xEE}},
        {"32-bit integer into RGBA half converts directly",
         MakeImageTestImage(1, 1, kTexFormatARGB32, {255, 0, 255, 0}), 1, 1, kTexFormatRGBAHalf, 1,
         {0x00, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x3C}},
        {"integer source converts, then scales",
         MakeImageTestImage(1, 1, kTexFormatRGB24, {255, 0, 0}), 2, 1, kTexFormatRFloat, 1, floats({1.0f, 1.0f})},
    };
    for (const Case& c : cases)
    {
        Image destination(c.width, c.height, c.format);
        const ImageTestBytes fill(ImageTestPixels(destination).size(), 0xEE);
        std::copy(fill.begin(), fill.end(), destination.GetImageData());
        destination.BlitImage(c.source, c.mode);
        EXPECT_EQ(ImageTestPixels(destination), c.expected) << c.name;
    }
}
