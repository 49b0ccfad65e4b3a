/*
 * Feeds PNG and JPEG files built in memory to the image decoders and to the functions that load a
 * picture into a texture, then compares the stored pixels. The usual path is to write a file with
 * WritePng or WriteJpeg, pass it through Load and read the result back with PixelsOf; some tests
 * drive PngDecoder or JpegDecoder directly. Into a new texture, PNG pictures arrive as ARGB32 and
 * JPEG ones as RGB24, and bytes that cannot be decoded give an 8 x 8 error image while the load
 * still reports success. The S3TC capability is global, so the fixture puts it back after each
 * test.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/ImageDecoder.h"
#include "Runtime/Textures/Texture/Tests/JpegFileWriter.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <vector>
// After cstdio: the header needs FILE.
#include <jpeglib.h>

namespace
{
typedef std::vector<uint8_t> Bytes;

// Input for WritePng. There must be as many rows as the height, each with enough bytes for width
// pixels, because libpng reads through the bare row pointers.
struct PngPicture
{
    int width, height, colorType, bitDepth;
    bool interlaced;
    // Rows top first, packed as the colour type and depth require.
    std::vector<Bytes> rows;
    std::vector<png_color> palette;
    // One alpha value per palette entry, from entry 0 on. When it is empty, no tRNS chunk is
    // written.
    Bytes transparency;
};

// libpng write callback: the pointer handed to png_set_write_fn comes back through png_get_io_ptr,
// so the file grows in that vector instead of on disk.
void AppendToBytes(png_structp png, png_bytep data, png_size_t length)
{
    Bytes& out = *static_cast<Bytes*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}

// Kinds of PNG the engine's encoder does not write (grey, palette, 16-bit,
// interlaced), written directly.
Bytes WritePng(const PngPicture& picture)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where the structs are freed and an empty file
    // is returned.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "writing the test PNG failed";
        return {};
    }
    png_set_write_fn(png, &out, &AppendToBytes, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    if (!picture.transparency.empty())
        png_set_tRNS(png, info, picture.transparency.data(), static_cast<int>(picture.transparency.size()), nullptr);
    // Writes the header chunks, so the palette and transparency have to be set by now.
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const Bytes& row : picture.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    // Takes the whole picture at once and runs the Adam7 passes itself, which writing row by row
    // would leave to the caller.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG of one colour (the first component only when grey).
Bytes WriteJpeg(int width, int height, const uint8_t rgb[3], bool progressive, bool grey = false)
{
    const int components = grey ? 1 : 3;
    Bytes row(static_cast<size_t>(width) * components);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < components; ++c)
            row[x * components + c] = rgb[c];
    return WriteJpegFile(row.data(), 0, width, height, components, 95, progressive);
}

// Pixel (3, 2) is 60, 40, 6, so swapped rows, columns or channels show up in a comparison. The
// products wrap at 256 in larger pictures: column 13 gives 260, stored as 4.
PngPicture RgbPng(int width, int height, bool interlaced)
{
    PngPicture picture{width, height, PNG_COLOR_TYPE_RGB, 8, interlaced, {}, {}, {}};
    for (int y = 0; y < height; ++y)
    {
        Bytes row;
        for (int x = 0; x < width; ++x)
            row.insert(row.end(), {uint8_t(x * 20), uint8_t(y * 20), uint8_t(x * y)});
        picture.rows.push_back(row);
    }
    return picture;
}

Bytes PixelsOf(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetTextureData();
    // Size of the top level alone, so textures with and without mips can be compared.
    const size_t size = CalculateImageSize(data->GetWidth(), data->GetHeight(), data->GetFormat());
    return Bytes(data->GetData(), data->GetData() + size);
}

class ImageFileTest : public Texture2DFixture<FakeThreadableDevice>
{
protected:
    void SetUp() override
    {
        Texture2DFixture::SetUp();
        savedS3TC = GetGraphicsCaps().hasS3TCCompression;
    }
    void TearDown() override
    {
        GetGraphicsCaps().hasS3TCCompression = savedS3TC;
        Texture2DFixture::TearDown();
    }
    // A load that ends in the error image also returns true, so expected keeps its default for
    // broken files; callers tell the outcomes apart by size and format.
    Texture2D& Load(const Bytes& bytes, bool expected = true)
    {
        Texture2D& texture = Make();
        EXPECT_EQ(expected, LoadMemoryImageIntoTexture(texture, bytes.data(), bytes.size(), false, false));
        return texture;
    }
    bool savedS3TC = false;
};

// Bottom row first, as the texture stores it.
Bytes ErrorImage()
{
    // An upside-down question mark, because the rows listed first are the bottom ones. R becomes
    // red (255, 0, 0), a full stop white.
    const char* rows[8] = {"...RR...", "...RR...", "........", "...RR...",
                           "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR.."};
    Bytes out;
    for (const char* row : rows)
        for (int x = 0; x < 8; ++x)
            out.insert(out.end(), {255, uint8_t(row[x] == 'R' ? 0 : 255), uint8_t(row[x] == 'R' ? 0 : 255)});
    return out;
}

TEST_F(ImageFileTest, FirstBytePicksTheDecoderAndAnythingElseGivesTheErrorImage)
{
    const uint8_t red[3] = {255, 0, 0};
    Image rgb(3, 2, kTexFormatRGB24);
    dynamic_array<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(rgb, png));
    // The good files are 3 and 5 pixels wide, so a width of 8 marks the error image in the loop
    // below. The last two entries hold only the opening bytes of a real format and must end like
    // bytes of no known format.
    struct Case
    {
        const char* name;
        Bytes bytes;
        int width, height;
        TextureFormat format;
    } cases[] = {
        {"png", Bytes(png.begin(), png.end()), 3, 2, kTexFormatARGB32},
        {"jpeg", WriteJpeg(5, 4, red, false), 5, 4, kTexFormatRGB24},
        {"text", Bytes{'G', 'I', 'F', '8'}, 8, 8, kTexFormatRGB24},
        {"empty", Bytes{}, 8, 8, kTexFormatRGB24},
        {"png signature only", Bytes{0x89, 'P', 'N', 'G'}, 8, 8, kTexFormatRGB24},
        {"jpeg marker only", Bytes{0xFF, 0xD8}, 8, 8, kTexFormatRGB24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture quiet;
        Texture2D& texture = Load(c.bytes);
        EXPECT_EQ(c.width, texture.GetDataWidth());
        EXPECT_EQ(c.height, texture.GetDataHeight());
        EXPECT_EQ(c.format, texture.GetTextureFormat());
        if (c.width == 8)
        {
            EXPECT_EQ(ErrorImage(), PixelsOf(texture));
            EXPECT_FALSE(texture.HasMipMap());
        }
    }
}

TEST_F(ImageFileTest, PngRowsArriveBottomUpInARGB32)
{
    // Top row red then green; bottom row blue then white at half alpha.
    PngPicture picture{2,  2,     PNG_COLOR_TYPE_RGBA,
                       8,  false, {{255, 0, 0, 255, 0, 255, 0, 255}, {0, 0, 255, 255, 255, 255, 255, 128}},
                       {}, {}};
    Texture2D& texture = Load(WritePng(picture));
    // Blue comes first because the bottom row is stored first, then half transparent white, red
    // and green. Each pixel has its alpha moved to the front: 255, 255, 255, 128 becomes 128, 255,
    // 255, 255.
    const Bytes expected = {255, 0, 0, 255, 128, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0};
    EXPECT_EQ(expected, PixelsOf(texture));
}

TEST_F(ImageFileTest, PngKindsExpandToOpaqueOrTransparentARGB32)
{
    PngPicture grey{2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{7, 200}}, {}, {}};
    // 0x30 is 00 11 00 00 in two-bit samples; the two highest pairs are the pixels, and 3 is the
    // largest value, so it widens to 255.
    PngPicture grey2bit{2, 1, PNG_COLOR_TYPE_GRAY, 2, false, {{0x30}}, {}, {}}; // values 0 and 3
    PngPicture greyAlpha{1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{90, 40}}, {}, {}};
    // Samples are two bytes, high byte first, and only the high byte survives. 0x00FF gives 0,
    // where rounding would give 1.
    PngPicture deep{1, 1, PNG_COLOR_TYPE_RGB, 16, false, {{0xFF, 0x00, 0x80, 0x10, 0x00, 0xFF}}, {}, {}};
    PngPicture palette{2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{1, 0}}, {{10, 20, 30}, {40, 50, 60}}, {}};
    PngPicture paletteAlpha = palette;
    // One alpha for two colours: entry 0 becomes transparent and entry 1, which has none, stays
    // opaque.
    paletteAlpha.transparency = {0};
    PngPicture greyKey{2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{7, 200}}, {}, {}};
    struct Case
    {
        const char* name;
        PngPicture picture;
        Bytes pixels; // ARGB, left to right
        bool greyKeyed;
    } cases[] = {
        {"grey", grey, {255, 7, 7, 7, 255, 200, 200, 200}, false},
        {"grey 2 bit", grey2bit, {255, 0, 0, 0, 255, 255, 255, 255}, false},
        {"grey alpha", greyAlpha, {40, 90, 90, 90}, false},
        {"16 bit", deep, {255, 0xFF, 0x80, 0x00}, false},
        {"palette", palette, {255, 40, 50, 60, 255, 10, 20, 30}, false},
        {"palette tRNS", paletteAlpha, {255, 40, 50, 60, 0, 10, 20, 30}, false},
        {"grey tRNS", greyKey, {0, 7, 7, 7, 255, 200, 200, 200}, true},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes file;
        if (c.greyKeyed)
        {
            // A grey key colour is a tRNS chunk with a colour, not a table.
            Bytes out;
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            png_set_write_fn(png, &out, &AppendToBytes, nullptr);
            png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                         PNG_FILTER_TYPE_DEFAULT);
            // For a grey picture only the gray member counts: pixels of value 7 become
            // transparent, 200 stays opaque.
            png_color_16 key{};
            key.gray = 7;
            // Table pointer and count are empty here and the colour goes in the last argument, the
            // reverse of the call in WritePng.
            png_set_tRNS(png, info, nullptr, 0, &key);
            png_write_info(png, info);
            png_bytep row = c.picture.rows[0].data();
            png_write_rows(png, &row, 1);
            png_write_end(png, info);
            png_destroy_write_struct(&png, &info);
            file = out;
        }
        else
            file = WritePng(c.picture);
        Texture2D& texture = Load(file);
        EXPECT_EQ(kTexFormatARGB32, texture.GetTextureFormat());
        EXPECT_EQ(c.pixels, PixelsOf(texture));
    }
}

TEST_F(ImageFileTest, InterlacedPngEqualsItsTwin)
{
    // Neither 11 nor 9 is a multiple of the 8 x 8 Adam7 pattern, so the passes meet incomplete
    // blocks at the edges.
    const Bytes plain = PixelsOf(Load(WritePng(RgbPng(11, 9, false))));
    const Bytes interlaced = PixelsOf(Load(WritePng(RgbPng(11, 9, true))));
    EXPECT_EQ(11u * 9u * 4u, plain.size());
    EXPECT_EQ(plain, interlaced);
}

TEST_F(ImageFileTest, JpegDecodesInEveryTargetOrderAndFromGreyAndProgressive)
{
    // Three distinct values, so a channel written to the wrong byte misses by far more than the
    // tolerance.
    const uint8_t colour[3] = {200, 40, 90};
    struct Case
    {
        const char* name;
        TextureFormat format;
        int size;
        int r, g, b, a; // byte positions, -1 absent
    } cases[] = {
        {"RGB24", kTexFormatRGB24, 3, 0, 1, 2, -1},  {"BGR24", kTexFormatBGR24, 3, 2, 1, 0, -1},
        {"RGBA32", kTexFormatRGBA32, 4, 0, 1, 2, 3}, {"ARGB32", kTexFormatARGB32, 4, 1, 2, 3, 0},
        {"BGRA32", kTexFormatBGRA32, 4, 2, 1, 0, 3},
    };
    for (bool progressive : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (progressive ? " progressive" : ""));
            const Bytes file = WriteJpeg(16, 8, colour, progressive);
            JpegDecoder decoder;
            decoder.SetSourceMemory(file.data(), static_cast<uint32_t>(file.size()));
            ASSERT_EQ(16, decoder.GetWidth());
            ASSERT_EQ(8, decoder.GetHeight());
            // The filler of 0x11 makes an alpha byte that Decode leaves alone fail the check for
            // 255.
            Bytes pixels(16 * 8 * c.size, 0x11);
            decoder.Decode(pixels.data(), 16 * c.size, true, c.format);
            ASSERT_FALSE(decoder.IsFailed());
            for (int p = 0; p < 16 * 8; ++p)
            {
                const uint8_t* px = &pixels[p * c.size];
                EXPECT_NEAR(colour[0], px[c.r], 3);
                EXPECT_NEAR(colour[1], px[c.g], 3);
                EXPECT_NEAR(colour[2], px[c.b], 3);
                if (c.a >= 0)
                {
                    EXPECT_EQ(255, px[c.a]);
                }
            }
        }
    const uint8_t grey[3] = {77, 77, 77};
    Texture2D& texture = Load(WriteJpeg(4, 4, grey, false, true));
    for (uint8_t value : PixelsOf(texture))
        EXPECT_NEAR(77, value, 2);
}

TEST_F(ImageFileTest, DecodersRefuseFormatsTheyCannotWriteAndMissingData)
{
    PngDecoder png;
    const Bytes pngFile = WritePng(RgbPng(2, 2, false));
    png.SetSourceMemory(pngFile.data(), static_cast<uint32_t>(pngFile.size()));
    // The header is already parsed once the source is set, so the size is known before Decode.
    EXPECT_EQ(2, png.GetWidth());
    // Large enough for either decode, 2 rows of 8 bytes, so the failures come from the format and
    // not from lack of room.
    Bytes out(64);
    png.Decode(out.data(), 8, false, kTexFormatRGB24);
    EXPECT_TRUE(png.IsFailed());
    // A failed decode also takes back the size read earlier.
    EXPECT_EQ(0, png.GetWidth());

    const uint8_t colour[3] = {1, 2, 3};
    const Bytes jpegFile = WriteJpeg(2, 2, colour, false);
    JpegDecoder jpeg;
    jpeg.SetSourceMemory(jpegFile.data(), static_cast<uint32_t>(jpegFile.size()));
    jpeg.Decode(out.data(), 8, false, kTexFormatAlpha8);
    EXPECT_TRUE(jpeg.IsFailed());
    EXPECT_EQ(0, jpeg.GetHeight());

    JpegDecoder none;
    none.SetSourceMemory(nullptr, 10);
    EXPECT_TRUE(none.IsFailed());
    EXPECT_EQ(0, none.GetWidth());
}

TEST_F(ImageFileTest, TruncatedFilesDecodeOrFallBackWithoutReadingPastTheEnd)
{
    const uint8_t colour[3] = {30, 160, 220};
    const Bytes jpeg = WriteJpeg(32, 32, colour, true);
    const Bytes png = WritePng(RgbPng(32, 32, true));
    LogCapture quiet;
    // Progressive and interlaced files spread the whole picture over several passes, so a cut file
    // may still decode at full size. Full size and the error image are both accepted, but nothing
    // in between, and Load expects true either way.
    for (const Bytes* file : {&jpeg, &png})
        for (size_t length : {size_t(3), file->size() / 4, file->size() / 2, file->size() - 3})
        {
            SCOPED_TRACE(length);
            // A private copy of exactly that length, so a read past it is caught.
            const Bytes cut(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(length));
            Texture2D& texture = Load(cut);
            const bool whole = texture.GetDataWidth() == 32 && texture.GetDataHeight() == 32;
            const bool error = texture.GetDataWidth() == 8 && texture.GetTextureFormat() == kTexFormatRGB24;
            EXPECT_TRUE(whole || error);
        }
}

TEST_F(ImageFileTest, ReloadingKeepsMemoryOfTheSameSizeAndFormatAndReinitialisesOtherwise)
{
    Texture2D& texture = Load(WritePng(RgbPng(4, 4, false)));
    // The next file has the same size and also decodes to ARGB32, so the pixel block has to stay
    // where it is.
    const uint8_t* memory = texture.GetTextureData()->GetData();
    const Bytes again = WritePng(RgbPng(4, 4, true));
    ASSERT_TRUE(LoadMemoryImageIntoTexture(texture, again.data(), again.size(), false, false));
    EXPECT_EQ(memory, texture.GetTextureData()->GetData());

    const Bytes larger = WritePng(RgbPng(6, 5, false));
    ASSERT_TRUE(LoadMemoryImageIntoTexture(texture, larger.data(), larger.size(), false, false));
    EXPECT_EQ(6, texture.GetDataWidth());
    EXPECT_EQ(5, texture.GetDataHeight());
    // Equal to a load into a new texture: nothing of the 4 x 4 picture is left.
    EXPECT_EQ(PixelsOf(Load(larger)), PixelsOf(texture));

    // A texture with mips keeps them at the new size.
    Texture2D& mipped = Make();
    ASSERT_TRUE(mipped.InitTexture(2, 2, kTexFormatRGB24, kTexture2DMipMaps, 1, -1, 0));
    ASSERT_TRUE(LoadMemoryImageIntoTexture(mipped, larger.data(), larger.size(), false, false));
    EXPECT_EQ(kTexFormatARGB32, mipped.GetTextureFormat());
    EXPECT_GT(mipped.GetTextureData()->GetMipCount(), 1);
}

TEST_F(ImageFileTest, CompressedTargetsAndNonReadableLoads)
{
    const Bytes file = WritePng(RgbPng(8, 8, false));
    GetGraphicsCaps().hasS3TCCompression = true;
    Texture2D& compressed = Make();
    // The result is false although the texture does end up as DXT5, so it must not be read as a
    // failed load.
    EXPECT_FALSE(LoadMemoryImageIntoTexture(compressed, file.data(), file.size(), true, false));
    EXPECT_EQ(kTexFormatDXT5, compressed.GetTextureFormat());

    // Without S3TC support the compress request is dropped.
    GetGraphicsCaps().hasS3TCCompression = false;
    Texture2D& plain = Make();
    EXPECT_TRUE(LoadMemoryImageIntoTexture(plain, file.data(), file.size(), true, false));
    EXPECT_EQ(kTexFormatARGB32, plain.GetTextureFormat());

    Texture2D& locked = Make();
    // The last argument gives up the readable copy: the texture is already uploaded on return and
    // its pixels can no longer be read.
    EXPECT_TRUE(LoadImageIntoTexture(locked, file.data(), file.size(), false, true));
    EXPECT_FALSE(locked.IsReadable());
    EXPECT_TRUE(locked.IsUnreloadable());
    EXPECT_TRUE(locked.IsUploaded());
}

TEST_F(ImageFileTest, ImagesTooLargeForATextureFailTheLoad)
{
    // A header of 20000 x 1: refused by the texture before any pixels are
    // allocated, so the error image stands in.
    PngPicture wide{20000, 1, PNG_COLOR_TYPE_GRAY, 8, false, {Bytes(20000, 9)}, {}, {}};
    LogCapture log;
    Texture2D& texture = Load(WritePng(wide));
    EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
    EXPECT_EQ(8, texture.GetDataWidth());
}
} // namespace
