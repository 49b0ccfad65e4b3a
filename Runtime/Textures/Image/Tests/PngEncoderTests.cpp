/*
 * Checks PNG encoding end to end: pixels are encoded to memory or to a file, then read back and
 * compared with expected values. The helpers build an Image from raw bytes, load a file as bytes
 * and decode a PNG into RGBA. Image memory holds the bottom row first while a PNG holds the top
 * row first, so expected pixels list the rows in the opposite order from the input. Other tests
 * cover images that must be refused, and file writes that must leave no side file behind.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "Runtime/Textures/Image/Image.h"

#include <cstring>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <vector>

namespace
{
struct PngTestDecoded
{
    bool ok = false;
    int width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<uint8_t> rgba; // top row first, as the file stores it
};

// Decoded with libpng itself, independently of the encoder.
PngTestDecoded PngTestDecode(const uint8_t* data, size_t size)
{
    PngTestDecoded out;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    // A failed header read returns with ok still false and rgba empty, so callers test ok before
    // looking at the pixels.
    if (!png_image_begin_read_from_memory(&image, data, size))
        return out;
    // The file's own alpha flag must be taken before format is overwritten with the layout wanted
    // for the output.
    out.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    // The size depends on the format just set: 2x2 in RGBA needs 16 bytes. The stride of 0 in the
    // read below means tightly packed rows.
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    out.ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

Image PngTestImage(int width, int height, TextureFormat format, const std::vector<uint8_t>& bytes)
{
    Image image(width, height, format);
    // One flat copy that ignores row stride, so bytes must match the image's memory layout and
    // must not exceed its buffer.
    std::memcpy(image.GetImageData(), bytes.data(), bytes.size());
    return image;
}

std::vector<uint8_t> PngTestReadFile(const std::string& path)
{
    const std::string text = ReadTextFile(path);
    // Copying the whole range keeps the zero bytes that a PNG contains.
    return std::vector<uint8_t>(text.begin(), text.end());
}
} // namespace

TEST(PngEncoderTest, RoundTripsThroughLibpng)
{
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> pixels; // 2x2, bottom row first in memory
        bool pngHasAlpha;
        std::vector<uint8_t> expectedTopFirst; // RGBA
    };
    // RGB565 pixels are little-endian: 0x00, 0xF8 is 0xF800, pure red in the bottom row, so it
    // comes out as 255, 0, 0, 255 at the start of the second expected row. Formats without alpha
    // decode to alpha 255.
    const Case cases[] = {
        {kTexFormatRGBA32,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         true,
         {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}},
        {kTexFormatRGB24,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         false,
         {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}},
        {kTexFormatARGB32,
         {4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11, 16, 13, 14, 15},
         true,
         {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}},
        {kTexFormatAlpha8, {1, 2, 3, 4}, true, {0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 2}},
        {kTexFormatRGB565,
         {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF},
         false,
         {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const Image image = PngTestImage(2, 2, c.format, c.pixels);
        dynamic_array<uint8_t> png;
        ASSERT_TRUE(EncodeImageToPNG(image, png));
        const PngTestDecoded decoded = PngTestDecode(png.data(), png.size());
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.width, 2);
        EXPECT_EQ(decoded.height, 2);
        EXPECT_EQ(decoded.hasAlpha, c.pngHasAlpha);
        EXPECT_EQ(decoded.rgba, c.expectedTopFirst);
    }
}

TEST(PngEncoderTest, RefusesImagesWithoutEncodablePixels)
{
    uint8_t block[16] = {};
    const Image empty(0, 0, kTexFormatRGBA32);
    const ImageReference compressed(4, 4, 8, kTexFormatDXT1, block);
    const Image yuv(2, 2, kTexFormatYUY2);
    struct Case
    {
        const ImageReference* image;
        const char* message;
    };
    // The YUY2 message contains the numeric value of the format, so renumbering the enum breaks
    // this case.
    const Case cases[] = {{&empty, "Cannot encode an image without pixels as PNG"},
                          {&compressed, "Cannot encode an image without pixels as PNG"},
                          {&yuv, "Cannot encode an image of texture format 21 as PNG"}};
    for (const Case& c : cases)
    {
        // The first two cases expect the same text, so each case gets its own capture.
        LogCapture log;
        dynamic_array<uint8_t> png;
        EXPECT_FALSE(EncodeImageToPNG(*c.image, png));
        EXPECT_TRUE(png.empty());
        EXPECT_TRUE(log.Contains(c.message, kConsoleError)) << c.message;
    }
}

class PngFileTest : public testing::Test
{
protected:
    // Declared before folder, so it is constructed first and destroyed last.
    FileSystemScope scope;
    TempFolder folder;
};

TEST_F(PngFileTest, WritesTheFileWhole)
{
    const Image image = PngTestImage(2, 1, kTexFormatRGB24, {10, 20, 30, 40, 50, 60});
    const std::string path = folder / "shot.png";
    // An existing file makes the write a replacement; its text would not decode as a PNG if it
    // survived.
    ASSERT_TRUE(WriteTextFile(path, "an older file"));
    ASSERT_TRUE(EncodeImageToPNGFile(image, path));

    const std::vector<uint8_t> bytes = PngTestReadFile(path);
    const PngTestDecoded decoded = PngTestDecode(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.rgba, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    EXPECT_FALSE(PathIsThere(path + ".tmp"));
}

TEST_F(PngFileTest, UnwritablePathFailsAndLeavesNothing)
{
    const Image image(2, 2, kTexFormatRGBA32);
    const std::string missingFolder = folder / "missing/shot.png";
    EXPECT_FALSE(EncodeImageToPNGFile(image, missingFolder));
    EXPECT_FALSE(PathIsThere(missingFolder));

    // The target is a folder: the side file is written but cannot replace it.
    const std::string folderTarget = folder / "taken";
    ASSERT_EQ(mkdir(folderTarget.c_str(), 0700), 0);
    // A file inside the folder shows whether the failed replacement disturbed its contents.
    const std::string inside = folderTarget + "/keep";
    ASSERT_TRUE(WriteTextFile(inside, "keep"));
    EXPECT_FALSE(EncodeImageToPNGFile(image, folderTarget));
    EXPECT_EQ(ReadTextFile(inside), "keep");
    EXPECT_FALSE(PathIsThere(folderTarget + ".tmp"));
}
