/*
 * Drives the pixel calls a script can make on a Texture2D and checks them three ways: by the
 * values returned, by the text logged and by what reached the device. The device is a fake that
 * records uploads and answers readbacks with known rows, so no GPU is involved. Textures go into
 * the fixture's list and are destroyed in its TearDown. The device's records pile up over a whole
 * test, so a test that counts them per case clears them first.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Stands in for the graphics device. The base class supplies the rest of the device; the overrides
// here replace only the readback and the 2D upload, and append one record per call in call order.
class CountingUploadDevice : public FakeThreadableDevice
{
public:
    struct Upload
    {
        int32_t width, height, format, mipCount;
    };
    std::vector<Upload> uploads;
    struct Read
    {
        int x, y, width, height, destX, destY;
    };
    std::vector<Read> reads;
    // Fills the rectangle with rows of 10, 20, ... from its bottom row.
    bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                       int32_t destY) override
    {
        // Recorded before anything is written, so a test sees the rectangle as ReadPixels passed
        // it on, after its clipping.
        reads.push_back({x, y, width, height, destX, destY});
        // Just the first byte of a pixel is set: column 1 of a 4-byte format lands at byte 4, and
        // bytes 5 to 7 keep their value. In Alpha8 that byte is the whole pixel, which is why the
        // flip test uses it. The cast wraps from row 25 on, where 260 becomes 4, so value checks
        // should stay with few rows.
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                image.GetRowPtr(destY + row)[(destX + column) * GetBytesFromTextureFormat(image.GetFormat())] =
                    static_cast<uint8_t>(10 * (row + 1));
        return true;
    }
    // Lets one device pose as several renderers within a test, since ReadPixels decides by
    // renderer whether it takes Alpha8.
    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t*, size_t, int32_t width, int32_t height,
                         int32_t format, int32_t mipCount, uint32_t, int32_t, int32_t) override
    {
        uploads.push_back({width, height, format, mipCount});
    }
};

// Adds a Make that also names and initialises the texture. It hides the fixture's Make without
// arguments, hence the qualified call inside it.
class Texture2DPixelTest : public Texture2DFixture<CountingUploadDevice>
{
protected:
    Texture2D& Make(int width, int height, TextureFormat format, int options = 0)
    {
        Texture2D& texture = Texture2DFixture::Make();
        texture.SetName("pix");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a reference. The -1 leaves the mip count to the options: one
        // level without kTexture2DMipMaps, the full chain with it.
        EXPECT_TRUE(texture.InitTexture(width, height, format, options, 1, -1, 0));
        return texture;
    }
};
} // namespace

TEST_F(Texture2DPixelTest, AccessFailuresLogOncePerTextAndObject)
{
    Texture2D& texture = Make(4, 4, kTexFormatRGBA32);
    texture.ReleaseTextureData();
    LogCapture log;
    for (int i = 0; i < 3; ++i)
    {
        // With the data released the sample falls back to opaque white instead of reading. Three
        // rounds give three failures but one log line.
        const ColorRGBA c = texture.GetPixelBilinear(0, 0.5f, 0.5f);
        EXPECT_EQ(c.r, 1.0f);
        EXPECT_EQ(c.a, 1.0f);
    }
    EXPECT_EQ(log.Count("Texture 'pix' has no data"), 1);
    // The data is still released here, yet the message is the one about readability, so a missing
    // block does not hide the unreadable state. It is a new text for this object and is therefore
    // logged.
    texture.SetIsReadable(false);
    EXPECT_FALSE(texture.CheckPixelAccess());
    EXPECT_EQ(log.Count("Texture 'pix' is not readable, the texture memory can not be accessed from scripts."), 1);

    // A width of 0 passes InitTexture, as Make expects success; it is the access check that turns
    // the texture down.
    Texture2D& degenerate = Make(0, 4, kTexFormatRGBA32);
    degenerate.SetName("pix");
    EXPECT_FALSE(degenerate.CheckPixelAccess());
    EXPECT_FALSE(degenerate.CheckPixelAccess());
    EXPECT_EQ(log.Count("Texture 'pix' is degenerate (dimensions 0x4)"), 1);
    // Another object logs the same text again.
    Texture2D& other = Make(4, 4, kTexFormatRGBA32);
    other.ReleaseTextureData();
    other.GetPixelBilinear(0, 0, 0);
    EXPECT_EQ(log.Count("Texture 'pix' has no data"), 2);
}

TEST_F(Texture2DPixelTest, RectangleAccessChecksLevelAndImage)
{
    // The chain has levels 4, 2 and 1, so mip 3 is the first invalid one.
    Texture2D& texture = Make(4, 4, kTexFormatRGBA32, kTexture2DMipMaps);
    ColorRGBA colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0}};
    LogCapture log;
    texture.SetPixels(0, 0, 2, 2, 4, colors, 3, 0);
    EXPECT_TRUE(log.Contains("Invalid mip level"));
    texture.SetPixels(0, 0, 2, 2, 4, colors, 0, 1);
    EXPECT_TRUE(log.Contains("SetPixels called on an undefined image (valid values are 0 - 0"));
    ColorRGBA out[4];
    // The argument order differs from SetPixels: here the level comes before the buffer and the
    // image index last, while SetPixels takes count, colours, level, image. Swapping level and
    // image compiles without complaint.
    EXPECT_FALSE(texture.GetPixels(0, 0, 2, 2, 0, out, 2));
    EXPECT_TRUE(log.Contains("GetPixels called on an undefined image (valid values are 0 - 0"));
    // A rectangle of zero width succeeds and writes nothing. The value 9 cannot come from a
    // texture of this format, so a stray write would show.
    ColorRGBA untouched[1] = {{9, 9, 9, 9}};
    EXPECT_TRUE(texture.GetPixels(0, 0, 0, 5, 0, untouched, 0));
    EXPECT_EQ(untouched[0].r, 9.0f);

    // Fills the whole of level 1, which is 2 x 2. Read back as bytes, the second colour gives
    // green 255 and the fourth gives alpha 0.
    texture.SetPixels(0, 0, 2, 2, 4, colors, 1, 0);
    ColorRGBA32 read[4];
    ASSERT_TRUE(texture.GetPixels32(0, 0, 2, 2, 1, read, 0));
    EXPECT_EQ(read[1].g, 255);
    EXPECT_EQ(read[3].a, 0);
    // Level 0 is still zero-filled. The first colour is red, so a write that went to level 0, from
    // this call or from the two refused ones, would sample as red above 0.
    const ColorRGBA sample = texture.GetPixelBilinear(0, 0.0f, 0.0f);
    EXPECT_EQ(sample.r, 0.0f);
}

TEST_F(Texture2DPixelTest, SetPixelsCopiesABlockStillHeldByAnUpload)
{
    Texture2D& texture = Make(2, 2, kTexFormatRGBA32);
    const SharedTextureData* held = texture.GetTextureData();
    // The extra reference plays the part of an upload still reading the block. SetPixels must then
    // move the texture to a copy of its own: the held byte stays 0 while the texture's byte
    // becomes 255.
    held->AddRef();
    const ColorRGBA red(1, 0, 0, 1);
    texture.SetPixels(0, 0, 1, 1, 1, &red, 0, 0);
    EXPECT_EQ(held->GetData()[0], 0);
    EXPECT_EQ(texture.GetTextureData()->GetData()[0], 255);
    // Gives back the reference taken above; without it the old block would never be freed.
    SharedTextureData::Release(held);
}

TEST_F(Texture2DPixelTest, WholeLevelColor32Access)
{
    Texture2D& texture = Make(2, 2, kTexFormatARGB32);
    const ColorRGBA32 in[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    // Three colours for four pixels are refused outright, not written in part.
    EXPECT_FALSE(texture.SetPixels32(0, in, 3));
    ASSERT_TRUE(texture.SetPixels32(0, in, 4));
    EXPECT_EQ(texture.GetTextureData()->GetData()[0], 4); // alpha first
    ColorRGBA32 out[4] = {};
    LogCapture log;
    EXPECT_FALSE(texture.GetPixels32(0, out, 3));
    EXPECT_TRUE(log.Contains("GetPixels32 failed: insufficent pixel buffer size (3), must be at least 2 x 2"));
    ASSERT_TRUE(texture.GetPixels32(0, out, 4));
    EXPECT_EQ(std::memcmp(out, in, sizeof in), 0);
    // The texture has one level, so level 1 fails even with a buffer that is large enough.
    EXPECT_FALSE(texture.GetPixels32(1, out, 4));

    // A 6 x 6 PVRTC 4-bit level decodes as 8 x 8.
    Texture2D& pvrtc = Make(6, 6, kTexFormatPVRTC_RGB4);
    // A buffer sized from the texture would have 36 entries, but decoding needs 64. One entry less
    // is refused and exactly 64 passes, which pins the limit from both sides.
    std::vector<ColorRGBA32> buffer(64);
    EXPECT_FALSE(pvrtc.GetPixels32(0, buffer.data(), 63));
    EXPECT_TRUE(log.Contains("GetPixels32 failed: insufficent pixel buffer size (63), must be at least 8 x 8"));
    EXPECT_TRUE(pvrtc.GetPixels32(0, buffer.data(), 64));
}

TEST_F(Texture2DPixelTest, ApplyRebuildsMipsAndUploads)
{
    Texture2D& texture = Make(4, 4, kTexFormatAlpha8, kTexture2DMipMaps);
    // Sets level 0 alone. The chain takes 16 + 4 + 1 bytes, so byte 16, the first of level 1, is
    // 80 only if Apply rebuilt the mips.
    std::memset(texture.GetWritableTextureData()->GetData(), 80, 16);
    texture.Apply(true, false);
    EXPECT_EQ(texture.GetTextureData()->GetData()[16], 80);
    ASSERT_EQ(device.uploads.size(), 1u);

    Texture2D& dxt = Make(8, 8, kTexFormatDXT5, kTexture2DMipMaps);
    LogCapture log;
    // Asking for mips on a compressed texture is passed over in silence here, whereas calling
    // RebuildMipMap on one logs an error. The second argument gives up the CPU copy: after the
    // upload the data is gone and the texture is neither readable nor reloadable.
    dxt.Apply(true, true);
    EXPECT_FALSE(log.Contains("Rebuilding mipmaps"));
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[1].format, kTexFormatDXT5);
    EXPECT_EQ(dxt.GetTextureData(), nullptr);
    EXPECT_TRUE(dxt.IsUnreloadable());
    EXPECT_FALSE(dxt.IsReadable());
}

TEST_F(Texture2DPixelTest, CreateForScriptDestroysRefusedTextures)
{
    LogCapture log;
    EXPECT_EQ(Texture2D::CreateForScript(16385, 1, kTexFormatRGBA32, false, false, 0), nullptr);
    EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
    // A null return alone would not show that the half-made object was destroyed, so the live
    // objects are searched. The test has made no other texture yet, hence the expected 0.
    dynamic_array<Object*> live;
    Object::FindObjectsOfType(Texture2D::kClassID, live, false);
    EXPECT_EQ(live.size(), 0u);

    for (bool linear : {false, true})
    {
        Texture2D* texture = Texture2D::CreateForScript(8, 8, kTexFormatRGBA32, true, linear, 0);
        ASSERT_NE(texture, nullptr);
        // CreateForScript does not go through the fixture's Make, so the texture must be added by
        // hand to be destroyed in TearDown.
        made.push_back(texture);
        EXPECT_EQ(texture->GetStoredColorSpace(), linear ? 0 : 1);
        EXPECT_EQ(texture->GetMipmapCount(), 4);
        EXPECT_TRUE(texture->IsUploaded());
    }
}

TEST_F(Texture2DPixelTest, ReadPixelsChecksAndClipsTheRectangle)
{
    // A null error means that nothing at all may be logged. The last three fields are the
    // rectangle the device must be asked for, and count only when read is true.
    struct Case
    {
        const char* name;
        int sourceX, sourceY, width, height, destX, destY;
        const char* error;
        bool read;
        int readX, readWidth, readHeight;
    };
    // A source x of -10 with width 100 loses the ten columns left of the source, leaving 90 from x
    // 0. At destination (100, 120) in a 128 x 128 texture 28 columns and 8 rows remain.
    // Destination x 128 is the first column outside, which is an error rather than an empty read.
    const Case cases[] = {
        {"inside", 2, 3, 4, 4, 1, 1, nullptr, true, 2, 4, 4},
        {"negative source x shortens the width", -10, 0, 100, 2, 0, 0, nullptr, true, 0, 90, 2},
        {"cut to the texture", 0, 0, 300, 300, 100, 120, nullptr, true, 0, 28, 8},
        {"destination outside", 0, 0, 4, 4, 128, 0, "Trying to read pixels out of bounds", false, 0, 0, 0},
        {"negative destination", 0, 0, 4, 4, 0, -1, "Trying to read pixels out of bounds", false, 0, 0, 0},
        {"negative width", 0, 0, -4, 4, 0, 0, "Negative read pixels rectangle width|height", false, 0, 0, 0},
    };
    Texture2D& texture = Make(128, 128, kTexFormatARGB32);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.reads.clear();
        LogCapture log;
        texture.ReadPixels(0, c.sourceX, c.sourceY, c.width, c.height, c.destX, c.destY, false, false);
        if (c.error != nullptr)
            EXPECT_TRUE(log.Contains(c.error));
        else
            EXPECT_TRUE(log.lines().empty());
        // Stops the test when the count is wrong, because the first record is indexed next.
        ASSERT_EQ(device.reads.size(), c.read ? 1u : 0u);
        if (c.read)
        {
            EXPECT_EQ(device.reads[0].x, c.readX);
            EXPECT_EQ(device.reads[0].width, c.readWidth);
            EXPECT_EQ(device.reads[0].height, c.readHeight);
        }
    }
}

TEST_F(Texture2DPixelTest, ReadPixelsFormatsFrameAndFlip)
{
    Texture2D& alpha = Make(4, 4, kTexFormatAlpha8);
    const char* unsupported = "Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf";
    for (GfxDeviceRenderer renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererMetal,
                                       kGfxRendererOpenGLCore, kGfxRendererNull})
    {
        SCOPED_TRACE(static_cast<int>(renderer));
        device.SetRenderer(renderer);
        device.reads.clear();
        LogCapture log;
        alpha.ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
        // Alpha8 is taken on the two OpenGL ES renderers and on Metal; elsewhere the format
        // message is logged and the device is not asked.
        const bool allowed = renderer != kGfxRendererOpenGLCore && renderer != kGfxRendererNull;
        EXPECT_EQ(log.Contains(unsupported), !allowed);
        EXPECT_EQ(device.reads.size(), allowed ? 1u : 0u);
    }
    LogCapture log;
    Make(4, 4, kTexFormatRGB565).ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(log.Contains(unsupported));
    alpha.ReadPixels(1, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(log.Contains("ReadPixels called on undefined image 1 (valid values are 0 - 0"));

    // The back buffer outside a frame: logged, read anyway.
    device.SetRenderer(kGfxRendererOpenGLES3x);
    // The surface lives on this stack frame, so the device's pointer to it is cleared again right
    // after the read.
    RenderSurface backBuffer = {};
    backBuffer.backBuffer = 1;
    device.activeTargets.color[0] = &backBuffer;
    device.SetInsideFrameForTest(false);
    device.reads.clear();
    Texture2D& flipped = Make(4, 4, kTexFormatAlpha8);
    // Reads 2 x 3 pixels to column 1, row 0 with the flip on. The flip must stay inside that
    // rectangle: row 3 and columns 0 and 3 remain 0.
    flipped.ReadPixels(0, 0, 0, 2, 3, 1, 0, true, false);
    device.activeTargets.color[0] = nullptr;
    EXPECT_TRUE(log.Contains("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."));
    ASSERT_EQ(device.reads.size(), 1u);
    // Rows 10, 20, 30 flipped to 30, 20, 10 in columns 1 and 2 only.
    const uint8_t* pixels = flipped.GetTextureData()->GetData();
    const std::vector<uint8_t> expected = {0, 30, 30, 0, 0, 20, 20, 0, 0, 10, 10, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16), expected);
}
