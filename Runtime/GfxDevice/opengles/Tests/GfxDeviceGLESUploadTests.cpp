// Texture uploads on Mesa: format fallback, decoding of formats the GPU
// lacks, short pixel data and sparse textures.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// Runs texture uploads through a GLES 3.0 device and checks them against reference bytes, the
// texture's record and the captured log. A new device is made for each test; pixels are read back
// through a framebuffer, while the sparse tile paths are checked by the GL calls they record. The
// capability tables are global and several tests overwrite them to force a path, so set-up saves
// them and tear-down puts them back once the device is gone.
class GLESUploads : public testing::Test
{
protected:
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override
    {
        InstallTestDisplay(false);
        // The GL caps are copied before the device exists, the format table further down only
        // after Init. Tear-down therefore restores the caps from before this device, but the
        // format table as it stood once the device was up.
        m_SavedGL = GetGLCaps();
        device = std::make_unique<TestDeviceGLES>();
        ASSERT_TRUE(device->Init(kGLLevelES30)) << "no GLES 3 context on the surfaceless display";
        std::copy(std::begin(GetGraphicsCaps().textureFormatSupported),
                  std::end(GetGraphicsCaps().textureFormatSupported), m_SavedFormats);
    }
    void TearDown() override
    {
        // The device goes first, so that its destruction still sees the caps it ran with.
        // Resetting an empty pointer does nothing, which lets a test destroy the device itself.
        device.reset();
        GetGLCaps() = m_SavedGL;
        std::copy(std::begin(m_SavedFormats), std::end(m_SavedFormats), GetGraphicsCaps().textureFormatSupported);
    }

    // Level 0 of a 2D texture (or one slice of an array) as RGBA bytes, read through a framebuffer.
    std::vector<uint8_t> ReadLevel0(uint32_t name, int32_t width, int32_t height, int32_t layer = -1)
    {
        GLApi& api = device->GetApi();
        GLuint framebuffer = 0;
        api.glGenFramebuffers(1, &framebuffer);
        api.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        // Layer 0 is a valid slice, so a negative value marks a plain 2D texture. An array texture
        // can't be attached with the 2D call and needs the layer variant.
        if (layer < 0)
            api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        else
            api.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, 0, layer);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        // Reading as RGBA bytes widens smaller formats: a 4-bit 0x8 comes back as 0x88, and a
        // format without alpha reads 0xFF there. Rows are width * 4 bytes, so the default pack
        // alignment of 4 adds no padding.
        api.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        api.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        api.glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    // Gives the expected value for entry->format from the device's own translation, so that the
    // tests need no GL enums of their own.
    GLFormat GLFormatOf(TextureFormat format) const
    {
        return device->GetApi().GetTranslation().GetGLFormatFromTextureFormat(format, false);
    }

    LogCapture log;
    std::unique_ptr<TestDeviceGLES> device;
    GraphicsCapsGL m_SavedGL;
    bool m_SavedFormats[kTextureFormatCount];
};

TEST_F(GLESUploads, FormatsTheGPUCannotSampleFallBack)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    bool* supported = caps.textureFormatSupported;
    // Each row sets the format's own support flag, that of RGBAFloat, the swizzle level and the
    // GLES flag. ARGB4444, ARGB32 and BGR24 change format even when flagged as supported.
    // ARGBFloat falls back in two steps: to RGBAFloat if that is supported, otherwise to RGBA32.
    const struct
    {
        TextureFormat format;
        bool formatSupported, floatSupported;
        int32_t swizzle;
        bool isGLES;
        TextureFormat expected;
    } cases[] = {
        {kTexFormatARGB4444, true, true, 2, true, kTexFormatRGBA4444},
        {kTexFormatARGB32, true, true, 2, true, kTexFormatRGBA32},
        {kTexFormatBGR24, true, true, 2, true, kTexFormatRGB24},
        {kTexFormatARGBFloat, true, true, 2, true, kTexFormatARGBFloat},
        {kTexFormatARGBFloat, false, true, 2, true, kTexFormatRGBAFloat},
        {kTexFormatARGBFloat, false, false, 2, true, kTexFormatRGBA32},
        {kTexFormatBGRA32, true, true, 2, true, kTexFormatBGRA32},
        {kTexFormatBGRA32, false, true, 2, true, kTexFormatRGBA32},
        {kTexFormatAlpha8, true, true, 2, false, kTexFormatAlpha8},
        {kTexFormatAlpha8, true, true, 0, true, kTexFormatAlpha8},
        {kTexFormatAlpha8, true, true, 0, false, kTexFormatRGBA32}, // desktop without swizzles
        {kTexFormatETC2_RGB, true, true, 2, true, kTexFormatETC2_RGB},
        {kTexFormatETC2_RGB, false, true, 2, true, kTexFormatRGBA32},
        {kTexFormatRGB565, false, true, 2, true, kTexFormatRGB565}, // uncompressed formats stay
    };
    for (const auto& c : cases)
    {
        // The flags live in the global table and outlast a row, so every row writes all four
        // inputs instead of relying on what the previous one left.
        supported[c.format] = c.formatSupported;
        supported[kTexFormatRGBAFloat] = c.floatSupported;
        caps.gl.textureSwizzleSupport = c.swizzle;
        caps.gl.isGLES = c.isGLES;
        EXPECT_EQ(GetGLUploadFormat(c.format), c.expected) << c.format << " " << c.formatSupported;
    }
}

TEST_F(GLESUploads, ETC2WithoutSupportIsDecodedToRGBA32)
{
    // Turned off by hand, so the decoding path runs whether or not the driver can sample ETC2.
    GetGraphicsCaps().textureFormatSupported[kTexFormatETC2_RGB] = false;
    // 8 x 8 with four levels: 32 + 8 + 8 + 8 bytes of blocks.
    std::vector<uint8_t> blocks(56);
    // The cast keeps the low byte, so i = 7 gives 270 - 256 = 14. As 37 is odd, all 56 bytes
    // differ, and a block read from the wrong offset would show in the comparison.
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<uint8_t>(i * 37 + 11);
    constexpr TextureID kTexture = 7101;
    GLTextureEntry* entry = device->PrepareUploadEntry(kTexture, kTexDim2D);
    ASSERT_NE(entry, nullptr);
    const size_t uploaded = UploadGLTexture(*device, *entry, kTexFormatETC2_RGB, blocks.data(), blocks.size(),
                                            blocks.size(), 8, 8, 1, 4, false);
    // The result counts decoded bytes, not the 56 source bytes: levels of 64, 16, 4 and 1 pixels
    // at 4 bytes each make 340.
    EXPECT_EQ(uploaded, size_t(4 * (64 + 16 + 4 + 1)));
    EXPECT_EQ(entry->format, uint32_t(GLFormatOf(kTexFormatRGBA32)));
    EXPECT_EQ(entry->mipCount, 4);
    // One warning for the whole texture, although four levels are decoded.
    EXPECT_EQ(log.Count("WARNING: ETC2 texture format is not supported, decompressing texture\n"), 1);

    std::vector<uint8_t> expected(8 * 8 * 4);
    // Level 0 is 2 x 2 blocks of 8 bytes, hence the first 32 bytes only. Its rows can be compared
    // with the read-back directly, because GL returns rows in the order in which they were
    // uploaded.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 8, 8, blocks.data(), 32, 8, 8, expected.data()));
    EXPECT_EQ(ReadLevel0(entry->name, 8, 8), expected);
    device->DeleteTexture(kTexture);
}

TEST_F(GLESUploads, PVRTCOnMesaIsDecodedWithItsWarning)
{
    // The rest only holds where PVRTC is missing: with support there would be no warning and no
    // RGBA32 storage. The test stops here in that case.
    ASSERT_FALSE(GetGraphicsCaps().textureFormatSupported[kTexFormatPVRTC_RGBA4]);
    std::vector<uint8_t> blocks(32); // 8 x 8 at 4 bits a pixel
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<uint8_t>(i * 53 + 7);
    constexpr TextureID kTexture = 7102;
    device->UploadTexture2D(kTexture, kTexDim2D, blocks.data(), blocks.size(), 8, 8, kTexFormatPVRTC_RGBA4, 1, 0, 0, 0);
    EXPECT_EQ(log.Count("WARNING: PVRTC texture format is not supported, decompressing texture\n"), 1);
    std::vector<uint8_t> expected(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, 8, 8, blocks.data(), blocks.size(), 8, 8,
                                              expected.data()));
    const GLTextureEntry* entry = FindGLTextureEntry(kTexture);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->format, uint32_t(GLFormatOf(kTexFormatRGBA32)));
    EXPECT_EQ(ReadLevel0(entry->name, 8, 8), expected);
    device->DeleteTexture(kTexture);
}

TEST_F(GLESUploads, AnUnsupportedFormatWithoutADecoderUploadsBlack)
{
    GetGraphicsCaps().textureFormatSupported[kTexFormatDXT1] = false;
    // A non-zero filler, so that the zeros expected below cannot be source bytes passed through.
    const std::vector<uint8_t> block(8, 0xA5);
    constexpr TextureID kTexture = 7106;
    device->UploadTexture2D(kTexture, kTexDim2D, block.data(), block.size(), 4, 4, kTexFormatDXT1, 1, 0, 0, 0);
    EXPECT_EQ(log.Count("WARNING: DXT texture format is not supported, decompressing texture\n"), 1);
    // Alpha is expected to be 0 as well: all 64 bytes are zero, not opaque black. The warning
    // still speaks of decompressing, although no decoder exists for this format.
    EXPECT_EQ(ReadLevel0(FindGLTextureEntry(kTexture)->name, 4, 4), std::vector<uint8_t>(4 * 4 * 4, 0));
    device->DeleteTexture(kTexture);
}

TEST_F(GLESUploads, ARGB4444IsStoredAsRGBA4444WithTheSameColours)
{
    // Four ARGB4444 pixels: opaque red, green, blue and half-transparent white.
    uint8_t argb[4 * 4] = {0xFF, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0x88, 0xFF, 0xFF, 0xFF};
    uint8_t packed[2 * 4];
    ImageReference source(2, 2, 8, kTexFormatARGB32, argb);
    ImageReference asArgb4444(2, 2, 4, kTexFormatARGB4444, packed);
    // The blit does the packing from 8 to 4 bits a channel. The source uses only 0x00, 0x88 and
    // 0xFF, which survive the trip: 0x88 becomes 0x8 and widens to 0x88 again, so the comparison
    // can be exact.
    asArgb4444.BlitImage(source);

    constexpr TextureID kTexture = 7103;
    device->UploadTexture2D(kTexture, kTexDim2D, packed, sizeof(packed), 2, 2, kTexFormatARGB4444, 1, 0, 0, 0);
    const GLTextureEntry* entry = FindGLTextureEntry(kTexture);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->format, uint32_t(GLFormatOf(kTexFormatRGBA4444)));
    const std::vector<uint8_t> rgba = ReadLevel0(entry->name, 2, 2);
    // The same four colours as in the source, with alpha moved from the first byte to the last.
    const std::vector<uint8_t> expected = {0xFF, 0, 0,    0xFF, 0,    0xFF, 0,    0xFF,
                                           0,    0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x88};
    EXPECT_EQ(rgba, expected);
    device->DeleteTexture(kTexture);
}

TEST_F(GLESUploads, ArraySlicesAndCubeFacesComeFromTheirOwnBytes)
{
    // Three 2 x 2 RGBA32 slices filled with 10, 20 and 30.
    std::vector<uint8_t> slices(3 * 16);
    // Integer division gives the slice number: bytes 0 to 15 become 10, 16 to 31 become 20 and 32
    // to 47 become 30. A wrong slice offset would then show up as another slice's value.
    for (size_t i = 0; i < slices.size(); ++i)
        slices[i] = static_cast<uint8_t>(10 * (i / 16 + 1));
    constexpr TextureID kArray = 7104;
    device->UploadTexture2DArray(kArray, slices.data(), 16, 2, 2, 3, kTexFormatRGBA32, 1, 0, 0);
    const GLTextureEntry* entry = FindGLTextureEntry(kArray);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->dimension, kTexDim2DArray);
    EXPECT_EQ(entry->depth, 3);
    for (int32_t slice = 0; slice < 3; ++slice)
        EXPECT_EQ(ReadLevel0(entry->name, 2, 2, slice), std::vector<uint8_t>(16, uint8_t(10 * (slice + 1)))) << slice;
    device->DeleteTexture(kArray);

    constexpr TextureID kCube = 7105;
    // Six faces of one RGBA32 pixel, 4 bytes each. For the cube the record is checked: its faces
    // count as a depth of 6.
    std::vector<uint8_t> faces(6 * 4, 0x40);
    device->UploadTextureCube(kCube, faces.data(), faces.size(), 4, 1, kTexFormatRGBA32, 1, 0, 0);
    entry = FindGLTextureEntry(kCube);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->dimension, kTexDimCUBE);
    EXPECT_EQ(entry->depth, 6);
    device->DeleteTexture(kCube);
}

TEST_F(GLESUploads, DataShorterThanTheLevelsStopsTheUploadWithOneError)
{
    // 4 x 4 RGBA32 with three levels: 64 + 16 + 4 bytes per face or slice.
    constexpr size_t kChain = 84;
    // The expected value is the sum of the whole levels that fit. With 83 bytes, 64 + 16 = 80 go
    // up and the last level is dropped. One byte short on a cube leaves five full faces and 80
    // bytes of the sixth, 500 in all. The array row has just level 0 for its second slice, so all
    // 148 bytes are used and it is still an error.
    const struct
    {
        int32_t dimension, depth;
        size_t dataSize, expected;
        bool error;
    } cases[] = {
        {kTexDim2D, 1, kChain, kChain, false},
        {kTexDim2D, 1, kChain - 1, 80, true},
        {kTexDim2D, 1, 10, 0, true},
        {kTexDimCUBE, 1, 6 * kChain, 6 * kChain, false},
        {kTexDimCUBE, 1, 6 * kChain - 1, 5 * kChain + 80, true},
        {kTexDim2DArray, 2, kChain + 64, kChain + 64, true},
        {kTexDim3D, 2, 128 + 16 + 4 - 1, 128 + 16, true}, // 3D levels hold their slices
    };
    // Sized for the largest row, the full cube of 504 bytes; the other rows pass a smaller size
    // over the same buffer.
    std::vector<uint8_t> data(6 * kChain, 0x7F);
    TextureID texture = 7110;
    for (const auto& c : cases)
    {
        // Messages add up across rows, so the log is emptied to count those of this row alone.
        log.clear();
        GLTextureEntry* entry = device->PrepareUploadEntry(++texture, c.dimension);
        ASSERT_NE(entry, nullptr);
        // Faces and array slices each hold a full mip chain, so they lie 84 bytes apart. A 3D
        // texture has one chain whose levels contain all their slices, here 4 * 4 * 2 * 4 = 128
        // bytes for level 0, so its data is a single face.
        const size_t faceBytes = c.dimension == kTexDim3D ? c.dataSize : kChain;
        EXPECT_EQ(UploadGLTexture(*device, *entry, kTexFormatRGBA32, data.data(), c.dataSize, faceBytes, 4, 4, c.depth,
                                  3, false),
                  c.expected)
            << c.dimension << " " << c.dataSize;
        // One message even if several levels are missing: the 10-byte row drops all three.
        EXPECT_EQ(log.Count("the levels past its end are not uploaded"), c.error ? 1 : 0) << c.dimension;
        device->DeleteTexture(texture);
    }
    EXPECT_EQ(device->GetApi().glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLESUploads, SubImagesAreConvertedAndShortDataUploadsNothing)
{
    // A 4 x 4 BGR24 texture, stored as RGB24, all red.
    constexpr TextureID kTexture = 7120;
    std::vector<uint8_t> red(4 * 4 * 3);
    // Red is the third byte of a BGR24 pixel.
    for (size_t i = 0; i < red.size(); i += 3)
        red[i + 2] = 0xFF;
    device->UploadTexture2D(kTexture, kTexDim2D, red.data(), red.size(), 4, 4, kTexFormatBGR24, 1, 0, 0, 0);
    const uint32_t name = FindGLTextureEntry(kTexture)->name;
    // Reads the whole level back on each call, so it shows the texture as it is at that moment.
    // Pixel (2, 2) starts at byte 4 * (2 * 4 + 2) = 40.
    auto pixelAt = [&](int32_t x, int32_t y)
    {
        const std::vector<uint8_t> pixels = ReadLevel0(name, 4, 4);
        return std::vector<uint8_t>(pixels.begin() + 4 * (y * 4 + x), pixels.begin() + 4 * (y * 4 + x + 1));
    };
    const std::vector<uint8_t> kRedPixel = {0xFF, 0, 0, 0xFF}, kBluePixel = {0, 0, 0xFF, 0xFF};
    EXPECT_EQ(pixelAt(2, 2), kRedPixel);

    // A blue 2 x 2 BGR24 rectangle at (2, 2); one byte short, nothing goes up.
    const uint8_t blue[3 * 4] = {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
    // The rectangle needs 2 * 2 * 3 = 12 bytes and gets 11. Not even its complete first row is
    // uploaded, so (2, 2) stays red.
    device->UploadTextureSubData2D(kTexture, blue, sizeof(blue) - 1, 0, 2, 2, 2, 2, kTexFormatBGR24, 0);
    EXPECT_EQ(log.Count("the levels past its end are not uploaded"), 1);
    EXPECT_EQ(pixelAt(2, 2), kRedPixel);
    device->UploadTextureSubData2D(kTexture, blue, sizeof(blue), 0, 2, 2, 2, 2, kTexFormatBGR24, 0);
    EXPECT_EQ(pixelAt(2, 2), kBluePixel);
    // The second row starts 6 bytes into the data, so this pixel is blue only if rows are read
    // without padding to 4 bytes. (1, 1) lies just outside the rectangle and must stay red.
    EXPECT_EQ(pixelAt(3, 3), kBluePixel);
    EXPECT_EQ(pixelAt(1, 1), kRedPixel);
    EXPECT_EQ(device->GetApi().glGetError(), GLenum(GL_NO_ERROR));
    device->DeleteTexture(kTexture);
}

TEST_F(GLESUploads, MesaHasNoSparseTexturesSoCreationAnswersOneByOne)
{
    constexpr TextureID kTexture = 7130;
    // A tile size of 1 x 1 is the answer for a refused creation.
    const GfxDevice::SparseTileSize tile = device->CreateSparseTexture(kTexture, 256, 256, kTexFormatRGBA32, 1, 0);
    EXPECT_EQ(tile.width, 1);
    EXPECT_EQ(tile.height, 1);
    // The refused texture takes no tiles: no GL call fails.
    GLApi& api = device->GetApi();
    // GL can hold more than one error flag, and each call returns and clears one. Draining them
    // makes the check below speak for the tile upload alone.
    while (api.glGetError() != GL_NO_ERROR)
    {
    }
    const uint8_t texel[4] = {1, 2, 3, 4};
    device->UploadSparseTextureTile(kTexture, 0, 0, 0, texel, sizeof(texel), 4);
    EXPECT_EQ(api.glGetError(), GLenum(GL_NO_ERROR));
    device->DeleteTexture(kTexture);
}

// The sparse paths against a recorded GL that reports 64 x 32 pages and two sparse levels.
TEST_F(GLESUploads, SparseTilesCommitReleaseAndUploadClippedToTheLevel)
{
    GLApi& api = device->GetApi();
    // The recorder's state is global, so it is emptied before the device's function table is
    // pointed at it. The page size and level count set next are what the device gets when it
    // queries GL.
    glrec::S() = glrec::State();
    glrec::Install(api);
    glrec::S().formatValues[GL_VIRTUAL_PAGE_SIZE_X_ARB] = 64;
    glrec::S().formatValues[GL_VIRTUAL_PAGE_SIZE_Y_ARB] = 32;
    glrec::S().texValues[GL_NUM_SPARSE_LEVELS_ARB] = 2;
    constexpr TextureID kTexture = 7131;
    const GfxDevice::SparseTileSize tile = device->CreateSparseTexture(kTexture, 128, 64, kTexFormatRGBA32, 3, 0);
    EXPECT_EQ(tile.width, 64);
    EXPECT_EQ(tile.height, 32);

    // One full 64 x 32 tile of RGBA32, 8192 bytes.
    std::vector<uint8_t> tileData(64 * 32 * 4);
    // Tile (1, 1) of level 0 starts at pixel (64, 32), since tile indices are multiplied by the
    // page size. The last argument of the commitment call is 1 to commit and 0 to release. Level 1
    // is 64 x 32, exactly one tile, and passing no data releases it without an upload.
    const struct
    {
        int32_t tileX, tileY, mip;
        bool withData;
        std::vector<std::string> commits, uploads;
    } cases[] = {
        {1,
         1,
         0,
         true,
         {glrec::Call("glTexPageCommitment", GL_TEXTURE_2D, 0, 64, 32, 0, 64, 32, 1, 1)},
         {glrec::Call("glTexSubImage2D", GL_TEXTURE_2D, 0, 64, 32, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, "ptr")}},
        {0, 0, 1, false, {glrec::Call("glTexPageCommitment", GL_TEXTURE_2D, 1, 0, 0, 0, 64, 32, 1, 0)}, {}},
        // Level 2 is 32 x 16: beyond the sparse levels it only uploads, clipped.
        {0,
         0,
         2,
         true,
         {},
         {glrec::Call("glTexSubImage2D", GL_TEXTURE_2D, 2, 0, 0, 32, 16, GL_RGBA, GL_UNSIGNED_BYTE, "ptr")}},
    };
    for (const auto& c : cases)
    {
        glrec::S().calls.clear();
        // The row pitch stays that of a full tile, 256 bytes, even for level 2, where only 32
        // pixels of each row are used.
        device->UploadSparseTextureTile(kTexture, c.tileX, c.tileY, c.mip, c.withData ? tileData.data() : nullptr,
                                        c.withData ? tileData.size() : 0, 64 * 4);
        EXPECT_EQ(glrec::Calls("glTexPageCommitment"), c.commits) << c.mip;
        EXPECT_EQ(glrec::Calls("glTexSubImage2D"), c.uploads) << c.mip;
    }

    // A new creation that fails drops the old record, and tiles are then ignored.
    glrec::S().formatValues[GL_VIRTUAL_PAGE_SIZE_X_ARB] = 48;
    // The same ID and arguments as the creation that succeeded; only the reported page width has
    // changed, from 64 to 48.
    const GfxDevice::SparseTileSize refused = device->CreateSparseTexture(kTexture, 128, 64, kTexFormatRGBA32, 3, 0);
    EXPECT_EQ(refused.width, 1);
    glrec::S().calls.clear();
    device->UploadSparseTextureTile(kTexture, 0, 0, 0, tileData.data(), tileData.size(), 64 * 4);
    EXPECT_TRUE(glrec::Calls("glTex").empty());
    device->DeleteTexture(kTexture);
    device.reset(); // its teardown runs on the recorded table
}
} // namespace
