/*
 * Exercises volume textures against a fake device that records uploads and deletions: size and
 * format checks, upload and release of pixel memory, reading back stored objects, and creation
 * from script. The fixture registers the class and forces 3D texture support on, so a test that
 * needs the unsupported path switches it off itself. Volumes go into the inherited list of made
 * objects, whichever way they were created.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "Runtime/Textures/Texture/Texture3D.h"
#include "Tools/DataFolder/TextureObjects.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Keeps the arguments of each upload but not the pixel pointer, so the records stay usable after a
// volume frees its block.
class VolumeRecordingDevice : public FakeThreadableDevice
{
public:
    struct Upload
    {
        size_t size;
        int32_t width, height, depth, format, mipCount;
        uint32_t flags;
    };
    std::vector<Upload> uploads;
    std::vector<TextureID> deleted;
    void UploadTexture3D(TextureID, const uint8_t*, size_t size, int32_t width, int32_t height, int32_t depth,
                         int32_t format, int32_t mipCount, uint32_t flags) override
    {
        uploads.push_back({size, width, height, depth, format, mipCount, flags});
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }
};

class Texture3DTest : public Texture2DFixture<VolumeRecordingDevice>
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
        Texture2DFixture::SetUp();
        // The old capability is saved before it is overwritten and put back in TearDown(), so
        // neither this change nor one made inside a test reaches later tests.
        saved3D = GetGraphicsCaps().has3DTextures;
        GetGraphicsCaps().has3DTextures = true;
    }
    void TearDown() override
    {
        GetGraphicsCaps().has3DTextures = saved3D;
        Texture2DFixture::TearDown();
    }
    Texture3D& MakeVolume()
    {
        auto* volume = static_cast<Texture3D*>(Object::Produce(Texture3D::kClassID));
        made.push_back(volume);
        return *volume;
    }
    bool saved3D = false;
};
} // namespace

TEST_F(Texture3DTest, InitTextureChecksInOrder)
{
    struct Case
    {
        int32_t width, height, depth;
        TextureFormat format;
        const char* error;
    };
    // Every row is refused for the first check it fails. The first row has both a bad width and a
    // bad format, and expects the size message. In the last row each side is within 2048, but 2048
    // * 2048 * 128 * 4 bytes is 2^31, one more than a signed 32-bit integer can hold.
    const Case cases[] = {
        {100, 16, 16, static_cast<TextureFormat>(25), "Texture3D has non-power of two size (100x16x16)"},
        {16, 16, 16, static_cast<TextureFormat>(25), "Invalid texture format (25) for Texture3D"},
        {16, 16, 16, kTexFormatDXT1, "Texture3D does not support compressed formats (format 10)"},
        {4096, 16, 16, kTexFormatRGBA32,
         "Texture3D has out of range width / height / depth (4096x16x16, max allowed 2048)"},
        {2048, 2048, 128, kTexFormatRGBA32, "Texture3D (2048x2048x128) is too large, currently up to 2GB is allowed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        Texture3D& volume = MakeVolume();
        // Starts from a valid 8-byte volume so that a refused call has earlier state to preserve.
        ASSERT_TRUE(volume.InitTexture(2, 2, 2, kTexFormatAlpha8, false));
        LogCapture log;
        EXPECT_FALSE(volume.InitTexture(c.width, c.height, c.depth, c.format, false));
        EXPECT_TRUE(log.Contains(c.error));
        // The texture keeps what it had.
        EXPECT_EQ(volume.GetDataWidth(), 2);
        EXPECT_EQ(volume.GetFormat(), kTexFormatAlpha8);
        EXPECT_EQ(volume.GetDataSize(), 8);
    }

    Texture3D& volume = MakeVolume();
    ASSERT_TRUE(volume.InitTexture(16, 16, 16, kTexFormatRGBA32, false));
    ASSERT_EQ(volume.GetDataSize(), 16384);
    const uint8_t* bytes = volume.GetPixelData();
    // The 0xCD fill is expected to run four bytes beyond the size that GetDataSize() reports.
    EXPECT_EQ(std::count(bytes, bytes + 16384 + 4, 0xCD), 16384 + 4);
    ASSERT_TRUE(volume.InitTexture(32, 16, 8, kTexFormatAlpha8, true));
    // Sides halve and stop at 1: 32x16x8, 16x8x4, 8x4x2, 4x2x1, 2x1x1, 1x1x1.
    EXPECT_EQ(volume.GetMipmapCount(), 6);
    EXPECT_EQ(volume.GetDataSize(), 4096 + 512 + 64 + 8 + 2 + 1);
}

TEST_F(Texture3DTest, UnreadableVolumeFreesItsBlockAfterUpload)
{
    Texture3D& volume = MakeVolume();
    ASSERT_TRUE(volume.InitTexture(4, 4, 4, kTexFormatAlpha8, true));
    std::vector<ColorRGBA> colors(64, ColorRGBA(0, 0, 0, 0.5f));
    LogCapture log;
    // A 4x4x4 chain has levels 0 to 2, so 3 is the first index out of range.
    EXPECT_FALSE(volume.SetPixels(64, colors.data(), 3));
    EXPECT_TRUE(log.Contains("Invalid mip level"));
    ASSERT_TRUE(volume.SetPixels(64, colors.data(), 0));
    volume.Apply(true, false);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].flags, 2u);
    EXPECT_EQ(device.uploads[0].mipCount, 3);
    // Level 1 starts after the 64 bytes of level 0.
    EXPECT_EQ(volume.GetPixelData()[64], 128);

    // The second argument gives up the readable copy: the upload still happens, then the pointer
    // is null and the size 0.
    volume.Apply(false, true);
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[1].flags, 0u);
    EXPECT_EQ(volume.GetPixelData(), nullptr);
    EXPECT_EQ(volume.GetDataSize(), 0);
    // With no pixels left to upload again, unloading must leave the device texture alone, and a
    // further upload request sends nothing.
    volume.UnloadFromGpu(false);
    EXPECT_TRUE(device.deleted.empty());
    volume.UploadToGpu();
    EXPECT_EQ(device.uploads.size(), 2u);

    // Without 3D support a volume can still be initialised in memory, but Apply() sends nothing to
    // the device.
    GetGraphicsCaps().has3DTextures = false;
    Texture3D& other = MakeVolume();
    ASSERT_TRUE(other.InitTexture(4, 4, 4, kTexFormatAlpha8, false));
    other.Apply(false, false);
    EXPECT_EQ(device.uploads.size(), 2u);
}

TEST_F(Texture3DTest, ReaderKeepsNoBlockShortOfTheVolumeChain)
{
    Texture3D& source = MakeVolume();
    ASSERT_TRUE(source.InitTexture(4, 4, 2, kTexFormatAlpha8, true));
    const StoredBytes stored = StoreObject(source);
    Texture3D& copy = MakeVolume();
    EXPECT_EQ(ReadObject(copy, stored), stored.Size());
    EXPECT_EQ(copy.GetDataSize(), source.GetDataSize());
    EXPECT_EQ(copy.GetMipmapCount(), 3);
    // The source was never written after InitTexture(), so its fill value shows that the bytes
    // came through storage.
    EXPECT_EQ(copy.GetPixelData()[0], 0xCD);

    // The same bytes claiming a larger volume.
    tools::LayeredTextureSource wide;
    wide.width = 8;
    wide.height = 4;
    wide.depth = 2;
    wide.format = kTexFormatAlpha8;
    wide.mipCount = 3;
    // These 37 bytes are the full chain of a 4x4x2 volume. At 8x4x2, level 0 alone takes 64.
    wide.dataSize = 32 + 4 + 1;
    wide.bytes.assign(wide.dataSize, 1);
    const StoredBytes wider = StoredBuiltObject(tools::Texture3DObject(wide).data);
    Texture3D& bad = MakeVolume();
    LogCapture log;
    // The refused object is still read to its end, although its pixels are dropped.
    EXPECT_EQ(ReadObject(bad, wider), wider.Size());
    EXPECT_TRUE(log.Contains("has invalid image data"));
    EXPECT_EQ(bad.GetPixelData(), nullptr);
    EXPECT_EQ(bad.GetDataSize(), 0);
}

TEST_F(Texture3DTest, CreateForScriptDestroysRefusedVolumes)
{
    LogCapture log;
    // A width of 3 is not a power of two. The search below shows that no volume object outlives
    // the refusal.
    EXPECT_EQ(Texture3D::CreateForScript(3, 4, 4, kTexFormatRGBA32, false), nullptr);
    dynamic_array<Object*> live;
    Object::FindObjectsOfType(Texture3D::kClassID, live, false);
    EXPECT_EQ(live.size(), 0u);
    Texture3D* volume = Texture3D::CreateForScript(4, 4, 4, kTexFormatRGBA32, false);
    ASSERT_NE(volume, nullptr);
    // Added by hand because this volume did not come from MakeVolume().
    made.push_back(volume);
    // Creation from script uploads by itself, with no Apply() call here.
    EXPECT_TRUE(volume->IsUploaded());
}
