/*
 * Takes Texture2D through initialisation, upload, unloading, mip rebuilding and extraction, and
 * then through its stored form. The device keeps the arguments and bytes of the uploads it gets,
 * and most checks compare those with sizes worked out by hand. The storage tests start from one
 * valid description, change fields, write it with the data tools and read it back, looking at
 * whether pixels were kept, refused or merely described. Where the GPU size matters, npotLevel is
 * set before InitTexture or the read, because that size is already fixed when they return. At
 * level 0 sides grow to a power of two, at level 2 they stay.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "Tools/DataFolder/TextureObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <string>
#include <vector>

namespace
{
// Records the uploads with their arguments, names, deletions and releases.
class UploadRecordingDevice : public FakeThreadableDevice
{
public:
    // One upload as the device received it. The bytes are a copy, because scaled and padded images
    // live in buffers that are released after the upload.
    struct Upload
    {
        TextureID texture;
        int32_t width, height, format, mipCount;
        uint32_t flags;
        std::vector<uint8_t> bytes;
    };
    std::vector<Upload> uploads;
    std::vector<TextureID> deleted;
    std::vector<std::string> names;
    int releases = 0;

    void UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, size_t size, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t flags, int32_t, int32_t) override
    {
        uploads.push_back({texture, width, height, format, mipCount, flags, std::vector<uint8_t>(data, data + size)});
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }
    void SetTextureName(TextureID, const char* name) override { names.emplace_back(name); }
    // Counted and then handed to the base, so that the release still takes place; the reference
    // count checks after an upload depend on it.
    void ReleaseSharedTextureData(const ThreadSharedObject* data) override
    {
        ++releases;
        FakeThreadableDevice::ReleaseSharedTextureData(data);
    }
};

using Texture2DTest = Texture2DFixture<UploadRecordingDevice>;
} // namespace

TEST_F(Texture2DTest, InitTextureChecksSizeFormatAndOverflow)
{
    struct Case
    {
        int32_t width, height;
        TextureFormat format;
        int32_t options;
        bool ok;
        const char* error;
    };
    // 16385 is one above the largest side. At 16384 x 16384 RGBA32 takes 1 GiB and is accepted,
    // while the float format takes 4 GiB for level 0 alone, which no 32-bit size can hold.
    const Case cases[] = {
        {16385, 1, kTexFormatRGBA32, 0, false, "Texture has out of range width / height"},
        {1, -4, kTexFormatRGBA32, 0, false, "Texture has out of range width / height"},
        {16, 16, static_cast<TextureFormat>(25), 0, false, "TextureFormat is invalid!"},
        {16, 16, kTexFormatNone, 0, false, "TextureFormat is invalid!"},
        // 16384 x 16384 floats with their chain need more than 4 GiB: refused without a message.
        {16384, 16384, kTexFormatRGBAFloat, kTexture2DMipMaps | kTexture2DNoZeroFill, false, nullptr},
        {16384, 16384, kTexFormatRGBA32, kTexture2DNoZeroFill, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " + std::to_string(c.format));
        Texture2D& texture = Make();
        // Starts from a small valid texture, so that a refused call which had already changed the
        // size, format or data would be noticed.
        ASSERT_TRUE(texture.InitTexture(8, 8, kTexFormatAlpha8, 0, 1, -1, 0));
        LogCapture log;
        EXPECT_EQ(texture.InitTexture(c.width, c.height, c.format, c.options, 1, -1, 0), c.ok);
        if (c.error != nullptr)
            EXPECT_TRUE(log.Contains(c.error));
        else
            EXPECT_TRUE(log.lines().empty());
        if (!c.ok)
        {
            // The texture is left as it was.
            EXPECT_EQ(texture.GetDataWidth(), 8);
            EXPECT_EQ(texture.GetTextureFormat(), kTexFormatAlpha8);
            ASSERT_NE(texture.GetTextureData(), nullptr);
        }
        else
        {
            EXPECT_EQ(texture.GetTextureData()->GetImagesByteSize(), size_t(16384) * 16384 * 4);
        }
        // Destroyed inside the loop because the accepted case holds 1 GiB. It leaves the list
        // first, or TearDown would destroy it a second time.
        made.pop_back();
        DestroySingleObject(&texture);
    }
}

TEST_F(Texture2DTest, MipCountAndGpuSizeFollowTheDevice)
{
    // A mipCount of -1 leaves the choice to the options. mips is the expected number of levels,
    // imageSize the bytes of one image on the CPU side.
    struct Case
    {
        int32_t npotLevel, width, height, options, mipCount;
        int32_t gpuWidth, gpuHeight, mips;
        uint32_t imageSize;
    };
    // At npot level 0 a 100 x 50 image becomes 128 x 64 with eight levels, 128 down to 1. At level
    // 2 it keeps its size and has seven: 100, 50, 25, 12, 6, 3, 1. A 16 x 16 image has five, so
    // asking for three is honoured and asking for six is not.
    const Case cases[] = {
        // The full chain of the GPU size, the bytes of the data size's chain.
        {0, 100, 50, kTexture2DMipMaps, -1, 128, 64, 8, CalculateImageSizeWithMips(100, 50, kTexFormatRGBA32)},
        {2, 100, 50, kTexture2DMipMaps, -1, 100, 50, 7, CalculateImageSizeWithMips(100, 50, kTexFormatRGBA32)},
        {1, 100, 50, 0, -1, 100, 50, 1, 100 * 50 * 4},
        // An explicit count above the chain falls back to one level.
        {2, 16, 16, kTexture2DMipMaps, 6, 16, 16, 1, CalculateImageSizeWithMips(16, 16, kTexFormatRGBA32)},
        {2, 16, 16, kTexture2DMipMaps, 3, 16, 16, 3, CalculateImageSizeWithMips(16, 16, kTexFormatRGBA32)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " npot " +
                     std::to_string(c.npotLevel) + " mips " + std::to_string(c.mipCount));
        GetGraphicsCaps().npotLevel = c.npotLevel;
        Texture2D& texture = Make();
        ASSERT_TRUE(texture.InitTexture(c.width, c.height, kTexFormatRGBA32, c.options, 1, c.mipCount, 0));
        EXPECT_EQ(texture.GetGpuWidth(), c.gpuWidth);
        EXPECT_EQ(texture.GetGpuHeight(), c.gpuHeight);
        EXPECT_EQ(texture.GetMipmapCount(), c.mips);
        EXPECT_EQ(texture.GetTextureData()->GetMipCount(), c.mips);
        EXPECT_EQ(uint32_t(texture.GetTextureData()->GetImageSize()), c.imageSize);
        // The texel size follows the GPU size, so it is 1/128 and not 1/100 in the first case.
        EXPECT_FLOAT_EQ(texture.GetTexelSizeX(), 1.0f / float(c.gpuWidth));
        EXPECT_EQ(texture.GetDimension(), kTexDim2D);
    }
}

TEST_F(Texture2DTest, UploadPlansScaleOrPadToTheGpuSize)
{
    // What one upload must look like. toOriginalSizeId tells which of the texture's two device ids
    // it is meant for.
    struct Expected
    {
        bool toOriginalSizeId;
        int32_t width, height, format, mipCount;
        uint32_t flags;
    };
    struct Case
    {
        const char* name;
        int32_t npotLevel, usage, size;
        TextureFormat format;
        int32_t options;
        std::vector<Expected> uploads;
    };
    // Side 100 becomes 128 and side 30 becomes 32, whose chain has six levels. Scaling sends two
    // images, padding one. The scaled ETC image goes out as RGBA32, while its copy stays in ETC.
    // In both pairs the copy's flags are those of the main upload less 16: 19 and 3, 23 and 7.
    const Case cases[] = {
        {"npot 1 as is", 1, 0, 100, kTexFormatRGBA32, 0, {{false, 100, 100, kTexFormatRGBA32, 1, 19}}},
        {"npot 0 scaled with a copy",
         0,
         0,
         100,
         kTexFormatRGBA32,
         0,
         {{false, 128, 128, kTexFormatRGBA32, 1, 19}, {true, 128, 128, kTexFormatRGBA32, 1, 3}}},
        {"npot 0 padded", 0, kTexUsagePadded, 100, kTexFormatRGBA32, 0, {{false, 128, 128, kTexFormatRGBA32, 1, 19}}},
        {"etc scaled to rgba32 with an etc copy",
         0,
         0,
         30,
         kTexFormatETC_RGB4,
         kTexture2DMipMaps | kTexture2DDeviceFlag,
         {{false, 32, 32, kTexFormatRGBA32, 6, 23}, {true, 32, 32, kTexFormatETC_RGB4, 6, 7}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().npotLevel = c.npotLevel;
        // Drops the earlier cases' uploads, since expected and recorded ones are matched by index.
        device.uploads.clear();
        Texture2D& texture = Make();
        texture.SetName("plan");
        ASSERT_TRUE(texture.InitTexture(c.size, c.size, c.format, c.options, 1, -1, 0));
        texture.SetUsageMode(c.usage);
        texture.UploadTexture(false);
        ASSERT_EQ(device.uploads.size(), c.uploads.size());
        for (size_t i = 0; i < c.uploads.size(); ++i)
        {
            const Expected& e = c.uploads[i];
            const UploadRecordingDevice::Upload& u = device.uploads[i];
            EXPECT_EQ(u.texture, e.toOriginalSizeId ? texture.GetOriginalSizeCopyID() : texture.GetTextureID());
            EXPECT_EQ(u.width, e.width);
            EXPECT_EQ(u.height, e.height);
            EXPECT_EQ(u.format, e.format);
            EXPECT_EQ(u.mipCount, e.mipCount);
            EXPECT_EQ(u.flags, e.flags);
            // A single level is measured by itself, a chain as the sum of its levels, both at the
            // GPU size and in the format sent.
            const uint32_t bytes = e.mipCount > 1 ? CalculateImageSizeWithMips(e.width, e.height, TextureFormat(e.format))
                                                  : CalculateImageSize(e.width, e.height, TextureFormat(e.format));
            EXPECT_EQ(u.bytes.size(), bytes);
        }
        EXPECT_EQ(texture.HasOriginalSizeCopy(), c.uploads.size() == 2);
        EXPECT_EQ(texture.GetGpuWidth(), c.uploads[0].width);
        EXPECT_TRUE(texture.IsUploaded());
        EXPECT_EQ(device.names.back(), "plan");
        // Every buffer the upload made or shared went back through the device.
        ASSERT_NE(texture.GetTextureData(), nullptr);
        EXPECT_EQ(texture.GetTextureData()->GetRefCount(), 1);
    }
}

// Padding leaves the image unscaled in the corner of the larger one. Width 3 grows to 4 and height
// 2 stays, so each row gets its last pixel once more: 1 2 3 3, then 4 5 6 6. The texel sizes are
// 1/4 and 1/2, those of the padded image.
TEST_F(Texture2DTest, PaddedCopyKeepsPixelsAndExtendsEdges)
{
    GetGraphicsCaps().npotLevel = 0;
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(3, 2, kTexFormatAlpha8, 0, 1, -1, 0));
    const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(texture.GetWritableTextureData()->GetData(), pixels, sizeof pixels);
    texture.SetUsageMode(kTexUsagePadded);
    texture.UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 1u);
    const std::vector<uint8_t> expected = {1, 2, 3, 3, 4, 5, 6, 6};
    EXPECT_EQ(device.uploads[0].bytes, expected);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeX(), 0.25f);
    EXPECT_FLOAT_EQ(texture.GetTexelSizeY(), 0.5f);
}

TEST_F(Texture2DTest, CompressedCopyTakesTheLevelWhoseBlocksFit)
{
    // 30 x 30: levels 30, 15, 7, 3, 1 into a 32 x 32 chain. Level 1 of the
    // copy (16 x 16, 4 x 4 blocks) must come from source level 1 (15 x 15).
    GetGraphicsCaps().npotLevel = 0;
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(30, 30, kTexFormatETC_RGB4, kTexture2DMipMaps, 1, -1, 0));
    SharedTextureData& data = *texture.GetWritableTextureData();
    // Gives each source level a byte of its own, 0x10 to 0x14, so a copied block shows which level
    // it came from.
    for (int level = 0; level < 5; ++level)
    {
        const uint32_t at = CalculateImageMipMapSize(30, 30, kTexFormatETC_RGB4, level);
        const uint32_t size = CalculateImageSize(std::max(30 >> level, 1), std::max(30 >> level, 1), kTexFormatETC_RGB4);
        std::memset(data.GetData() + at, 0x10 + level, size);
    }
    texture.UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 2u);
    const std::vector<uint8_t>& copy = device.uploads[1].bytes;
    // ETC stores 8 bytes per 4 x 4 block. Side 30 rounds up to 8 blocks like side 32, and side 15
    // to 4 like side 16, so the grids agree level by level. The last byte of level 1, at 16 * 8 -
    // 1, shows that the whole level was copied.
    const uint32_t level1 = CalculateImageMipMapSize(32, 32, kTexFormatETC_RGB4, 1);
    EXPECT_EQ(copy[0], 0x10);
    EXPECT_EQ(copy[level1], 0x11);
    EXPECT_EQ(copy[level1 + 16 * 8 - 1], 0x11);
}

TEST_F(Texture2DTest, UnreadableTextureDropsItsDataAfterUpload)
{
    GetGraphicsCaps().npotLevel = 2;
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1, 0));
    // Must come before the upload: it is the upload of an unreadable texture that gives up the CPU
    // block.
    texture.SetIsReadable(false);
    texture.UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].flags, 3u);
    EXPECT_EQ(texture.GetTextureData(), nullptr);

    LogCapture log;
    Image image(8, 8, kTexFormatRGBA32);
    EXPECT_FALSE(texture.ExtractImage(image, kImageBlitCopy, false, 0));
    EXPECT_TRUE(log.Contains("Texture is not accessible."));
    // There is nothing left to send, so the call logs the error and the device still counts one
    // upload.
    texture.UploadTexture(false);
    EXPECT_TRUE(log.Contains("No texture data available to upload"));
    EXPECT_EQ(device.uploads.size(), 1u);
}

TEST_F(Texture2DTest, RepeatedUploadsAndUnloads)
{
    GetGraphicsCaps().npotLevel = 0;
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(20, 20, kTexFormatRGBA32, 0, 1, -1, 0));
    texture.UploadTexture(false);
    texture.UploadTexture(false);
    // Side 20 becomes 32, so each call sends two images. The second call's flags are two lower, 17
    // and 1, and passing true brings back those of the first call, 19 and 3.
    texture.UploadTexture(true);
    std::vector<uint32_t> flags;
    for (const auto& upload : device.uploads)
        flags.push_back(upload.flags);
    // Main texture then original-size copy; the copy never carries 16.
    EXPECT_EQ(flags, (std::vector<uint32_t>{19, 3, 17, 1, 19, 3}));
    EXPECT_TRUE(device.deleted.empty());

    // An unreloadable texture could not be brought back, so a plain unload leaves it on the device
    // and only the forced one deletes it.
    texture.SetIsUnreloadable(true);
    texture.UnloadFromGpu(false);
    EXPECT_TRUE(device.deleted.empty());
    texture.UnloadFromGpu(true);
    // The ids are still there after the unload, main id first, in the order of deletion.
    const std::vector<TextureID> both = {texture.GetTextureID(), texture.GetOriginalSizeCopyID()};
    EXPECT_EQ(device.deleted, both);
    EXPECT_FALSE(texture.IsUploaded());
    EXPECT_FALSE(texture.HasOriginalSizeCopy());
    // Six uploads before and six after: once unloaded, this texture is not sent again.
    texture.UploadToGpu();
    EXPECT_EQ(device.uploads.size(), 6u);
}

// An image written on the device is sent from CPU data only to create the
// device texture: again after every re-initialisation, never over it.
TEST_F(Texture2DTest, ImageWrittenOnTheDeviceIsNotUploadedAgain)
{
    struct Case
    {
        bool writtenOnDevice;
        std::vector<int32_t> uploadedWidths;
    };
    // There are three updates at side 16 and two at side 32. An ordinary texture sends all five;
    // one written on the device sends the first after each InitTexture, giving 16 and 32.
    const Case cases[] = {{false, {16, 16, 16, 32, 32}}, {true, {16, 32}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.writtenOnDevice);
        device.uploads.clear();
        Texture2D& texture = Make();
        // Set ahead of InitTexture and not repeated for the second one, so the setting has to
        // survive re-initialisation.
        texture.SetIsWrittenOnDevice(c.writtenOnDevice);
        ASSERT_TRUE(texture.InitTexture(16, 16, kTexFormatAlpha8, 0, 1, 1, 0));
        texture.UpdateImageData();
        texture.UpdateImageData();
        texture.UpdateImageDataDontTouchMipmap();
        ASSERT_TRUE(texture.InitTexture(32, 32, kTexFormatAlpha8, 0, 1, 1, 0));
        texture.UpdateImageData();
        texture.UpdateImageData();
        std::vector<int32_t> widths;
        for (const auto& upload : device.uploads)
            widths.push_back(upload.width);
        EXPECT_EQ(widths, c.uploadedWidths);
        EXPECT_TRUE(texture.IsUploaded());
    }
}

TEST_F(Texture2DTest, RebuildMipMapLeavesAHeldBlockUntouched)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatAlpha8, kTexture2DMipMaps, 1, -1, 0));
    // Covers level 0, bytes 0 to 15. Level 1 is at 16 to 19 and level 2 at 20, and both stay 0
    // until the mips are rebuilt.
    std::memset(texture.GetWritableTextureData()->GetData(), 200, 16);
    const SharedTextureData* held = texture.GetTextureData();
    // Stands for another holder, such as an upload in progress. The rebuild must work on a new
    // block: byte 16 stays 0 in the held one and becomes 200 in the texture's.
    held->AddRef();
    texture.RebuildMipMap();
    EXPECT_NE(texture.GetTextureData(), held);
    EXPECT_EQ(held->GetData()[16], 0);
    EXPECT_EQ(texture.GetTextureData()->GetData()[16], 200);
    EXPECT_EQ(texture.GetTextureData()->GetData()[20], 200);
    SharedTextureData::Release(held);

    // Nobody else holds it now: rebuilt in place.
    const SharedTextureData* own = texture.GetTextureData();
    texture.RebuildMipMap();
    // The same pointer as before proves that no copy was made, which would be waste with a single
    // holder.
    EXPECT_EQ(texture.GetTextureData(), own);

    LogCapture log;
    ASSERT_TRUE(texture.InitTexture(8, 8, kTexFormatDXT5, kTexture2DMipMaps, 1, -1, 0));
    texture.RebuildMipMap();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed textures is not supported"));
}

TEST_F(Texture2DTest, ExtractImageScalesFromTheNearestLevel)
{
    Texture2D& texture = Make();
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatAlpha8, kTexture2DMipMaps, 1, -1, 0));
    uint8_t* bytes = texture.GetWritableTextureData()->GetData();
    // Gives the levels 10, 90 and 170, so an extracted value names its source level.
    std::memset(bytes, 10, 16);
    std::memset(bytes + 16, 90, 4);
    bytes[20] = 170;
    Image two(2, 2, kTexFormatAlpha8);
    // Level 1 has exactly the wanted size and is used, hence 90 and not a scaled 10.
    ASSERT_TRUE(texture.ExtractImage(two, kImageBlitCopy, true, 0));
    EXPECT_EQ(two.GetImageData()[0], 90);
    Image three(3, 3, kTexFormatAlpha8);
    // No level is 3 x 3, so the image is scaled down from the 4 x 4 level and not up from the 2 x
    // 2 one. Level 0 is 10 throughout, which any filter keeps; index 8 is the last pixel.
    ASSERT_TRUE(texture.ExtractImage(three, kImageBlitCopy, false, 0));
    EXPECT_EQ(three.GetImageData()[8], 10);
}

namespace
{
using Stored = tools::Texture2DSource;

// A 4 x 4 RGBA32 texture of one level, every byte 7.
Stored StoredTexture()
{
    Stored t;
    t.name = "stored";
    t.width = t.height = 4;
    t.imageSize = 64;
    t.format = kTexFormatRGBA32;
    t.bytes.assign(64, 7);
    return t;
}

// Goes through the data tools' writer and not Texture2D's own, which makes it possible to store
// fields that contradict each other.
StoredBytes WriteStoredTexture(const Stored& t)
{
    return StoredBuiltObject(tools::Texture2DFileObject(t).data);
}
} // namespace

TEST_F(Texture2DTest, WrittenTextureReadsBackThroughEveryReader)
{
    // Keeps the 6 x 4 size, so the chain is 6 x 4, 3 x 2, 1 x 1 and the expected mip count is
    // three.
    GetGraphicsCaps().npotLevel = 2;
    Texture2D& source = Make();
    source.SetName("round");
    ASSERT_TRUE(source.InitTexture(6, 4, kTexFormatRGB565, kTexture2DMipMaps, 1, -1, 0));
    SharedTextureData& data = *source.GetWritableTextureData();
    // Neighbouring bytes always differ, so a swapped or shifted pair cannot pass for the right
    // one.
    for (size_t i = 0; i < data.GetImagesByteSize(); ++i)
        data.GetData()[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::vector<uint8_t> pixels(data.GetData(), data.GetData() + data.GetImagesByteSize());
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(source);

    for (uint32_t flags : {0u, uint32_t(kTransferSwapEndianness)})
    {
        const StoredBytes stored = StoreObject(source, flags);
        // Both readers are run on the same bytes: the direct one, which expects the current
        // layout, and the converting one, which finds the fields through the type tree.
        for (bool converting : {false, true})
        {
            SCOPED_TRACE(std::string(flags != 0 ? "swapped" : "plain") + (converting ? " converting" : ""));
            Texture2D& copy = Make();
            if (converting)
                ReadObjectConverting(copy, *tree, stored, flags);
            else
                EXPECT_EQ(ReadObject(copy, stored, flags), stored.Size());
            ASSERT_NE(copy.GetTextureData(), nullptr);
            EXPECT_STREQ(copy.GetName(), "round");
            EXPECT_EQ(copy.GetDataWidth(), 6);
            EXPECT_EQ(copy.GetDataHeight(), 4);
            EXPECT_EQ(copy.GetTextureFormat(), kTexFormatRGB565);
            EXPECT_EQ(copy.GetMipmapCount(), 3);
            const SharedTextureData& read = *copy.GetTextureData();
            // The writer stores the pixel bytes as they are; a big-endian
            // file's 16-bit pixels are turned into this machine's order.
            std::vector<uint8_t> expected = pixels;
            if (flags != 0)
                for (size_t i = 0; i + 1 < expected.size(); i += 2)
                    std::swap(expected[i], expected[i + 1]);
            EXPECT_EQ(std::vector<uint8_t>(read.GetData(), read.GetData() + read.GetImagesByteSize()), expected);
        }
    }

    // Field order of the layout.
    std::vector<std::string> names;
    // Walks the direct children of the root. Stored files depend on these names and their order,
    // so adding, renaming or moving a field fails here.
    for (TypeTreeIterator child = tree->Root().Children(); child; child = child.Next())
        names.emplace_back(child.Name());
    const std::vector<std::string> expected = {"m_Name",          "m_Width",          "m_Height",
                                               "m_CompleteImageSize", "m_TextureFormat", "m_MipCount",
                                               "m_IsReadable",    "m_ReadAllowed",    "m_ImageCount",
                                               "m_TextureDimension", "m_TextureSettings", "m_LightmapFormat",
                                               "m_ColorSpace",    "image data",       "m_StreamData"};
    EXPECT_EQ(names, expected);
}

// An unreadable texture has no CPU block after its upload, so there is no size or format to write.
// What comes back is an empty texture, with width 0 and a block without pixels, and the reader
// takes it without a message.
TEST_F(Texture2DTest, TextureWithoutCpuDataWritesFormatZeroAndOneMip)
{
    Texture2D& source = Make();
    ASSERT_TRUE(source.InitTexture(4, 4, kTexFormatRGBA32, kTexture2DMipMaps, 1, -1, 0));
    source.SetIsReadable(false);
    source.UploadTexture(false);
    ASSERT_EQ(source.GetTextureData(), nullptr);
    Texture2D& copy = Make();
    LogCapture log;
    ReadObject(copy, StoreObject(source));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(copy.GetStoredFormat(), 0);
    EXPECT_EQ(copy.GetMipmapCount(), 1);
    EXPECT_EQ(copy.GetDataWidth(), 0);
    ASSERT_NE(copy.GetTextureData(), nullptr);
    EXPECT_FALSE(copy.GetTextureData()->HasPixels());
}

TEST_F(Texture2DTest, ReaderRefusesImageDataItsFieldsDoNotDescribe)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*edit)(Stored&);
        bool accepted;
    };
    // The 3 x 3 case counts on the device size 4 x 4: three levels, stored as 3 x 3, 1 x 1, 1 x 1
    // or 36 + 4 + 4 bytes. By the same rule four levels are too many for a 4 x 4 image. Six images
    // of 0x40000000 bytes come to 6 GiB, which wraps to 2 GiB in 32 bits, while six of 0x08000000
    // come to 768 MiB and are refused although they fit.
    const Case cases[] = {
        {"as written", [](Stored&) {}, true},
        {"streamed or unreadable: no bytes", [](Stored& t) { t.bytes.clear(); }, true},
        {"saved without data", [](Stored& t) { t.width = t.height = t.imageSize = 0; t.bytes.clear(); }, true},
        {"mips of the device size", [](Stored& t) { t.width = 3; t.height = 3; t.imageSize = 36 + 4 + 4;
                                        t.mipCount = 3; t.bytes.assign(44, 1); }, true},
        {"count larger than the images", [](Stored& t) { t.bytes.assign(128, 1); }, false},
        {"count smaller than the images", [](Stored& t) { t.bytes.assign(32, 1); }, false},
        {"image size short of its chain", [](Stored& t) { t.mipCount = 3; }, false},
        {"zero width with bytes", [](Stored& t) { t.width = 0; }, false},
        {"too wide", [](Stored& t) { t.width = 16385; }, false},
        {"invalid format", [](Stored& t) { t.format = 25; }, false},
        {"no mips", [](Stored& t) { t.mipCount = 0; }, false},
        {"too many mips", [](Stored& t) { t.mipCount = 4; }, false},
        {"no images", [](Stored& t) { t.imageCount = 0; }, false},
        {"more images than a cube", [](Stored& t) { t.imageCount = 7; t.bytes.clear(); }, false},
        {"image size beyond any chain", [](Stored& t) { t.imageSize = 4096; t.bytes.clear(); }, false},
        {"huge images, nothing stored", [](Stored& t) { t.imageSize = 0x40000000; t.imageCount = 6;
                                           t.bytes.clear(); }, false},
        {"huge images without width / height", [](Stored& t) { t.width = t.height = 0; t.imageSize = 0x08000000;
                                                  t.imageCount = 6; t.bytes.clear(); }, false},
    };
    // The device must want powers of two, or a 3 x 3 image would have two levels and its case with
    // three would be refused.
    GetGraphicsCaps().npotLevel = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stored t = StoredTexture();
        c.edit(t);
        const StoredBytes stored = WriteStoredTexture(t);
        Texture2D& texture = Make();
        // The texture already holds a valid block, so a null block after a refusal shows that the
        // old pixels were dropped and not left under the new fields.
        ASSERT_TRUE(texture.InitTexture(2, 2, kTexFormatAlpha8, 0, 1, -1, 0));
        LogCapture log;
        // The bytes are consumed either way, so what follows still reads.
        EXPECT_EQ(ReadObject(texture, stored), stored.Size());
        EXPECT_EQ(texture.GetTextureData() != nullptr, c.accepted);
        EXPECT_EQ(log.Contains("has invalid image data"), !c.accepted);
        EXPECT_EQ(texture.GetStreamData().path, "");
        if (c.accepted && !t.bytes.empty())
        {
            // The expected first byte is 7 for the unchanged 64-byte image and 1 for the 44-byte
            // chain.
            EXPECT_EQ(texture.GetTextureData()->GetData()[0], 1 + (t.bytes.size() == 64 ? 6 : 0));
        }
        // Run for the refused textures as well, which must get through awake without pixels.
        texture.AwakeAfterLoad(0);
    }
}

// A readable texture stored without bytes (and not streamed) keeps a
// zero-filled block of its stored sizes; nothing but the device's largest
// texture bounds what the file may ask for, so a 43-byte file could ask for
// 2 GiB. Unreadable ones keep no block at all and are not bounded.
TEST_F(Texture2DTest, AReadableTextureStoredWithoutBytesIsNoLargerThanTheLargestTexture)
{
    struct Case
    {
        const char* name;
        int32_t width, height, format, imageSize;
        bool readable;
        bool pixels; // a zero-filled block is kept
    };
    // The limit applies to each side, so 128 x 32 and 32 x 128 both fail. 16384 x 8191 floats take
    // 2,147,221,504 bytes, the most whole rows of that width whose size still fits an int32_t.
    const Case cases[] = {
        {"at the largest texture", 64, 32, kTexFormatRGBA32, 64 * 32 * 4, true, true},
        {"wider than the largest texture", 128, 32, kTexFormatRGBA32, 128 * 32 * 4, true, false},
        {"taller than the largest texture", 32, 128, kTexFormatRGBA32, 128 * 32 * 4, true, false},
        {"2 GiB of floats", 16384, 8191, kTexFormatRGBAFloat, 16384 * 8191 * 16, true, false},
        {"2 GiB of floats, unreadable", 16384, 8191, kTexFormatRGBAFloat, 16384 * 8191 * 16, false, false},
    };
    // Far below the fixture's 4096, which keeps the one block that is allocated at 8 KiB.
    GetGraphicsCaps().maxTextureSize = 64;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stored t = StoredTexture();
        t.width = c.width;
        t.height = c.height;
        t.format = c.format;
        t.imageSize = c.imageSize;
        t.readable = c.readable;
        t.bytes.clear();
        Texture2D& texture = Make();
        LogCapture log;
        const StoredBytes stored = WriteStoredTexture(t);
        EXPECT_EQ(ReadObject(texture, stored), stored.Size());
        const bool refused = c.readable && !c.pixels;
        EXPECT_EQ(log.Contains("Texture2D 'stored' has invalid image data (stored without pixels and larger than "
                               "the largest texture); it is loaded without pixels."),
                  refused);
        // Refused means no block at all. The unreadable texture keeps one that has its sizes but
        // no pixels, and its stated width stays readable.
        EXPECT_EQ(texture.GetTextureData() == nullptr, refused);
        EXPECT_EQ(texture.GetDataWidth(), refused ? 0 : c.width);
        if (texture.GetTextureData() == nullptr)
            continue;
        ASSERT_EQ(texture.GetTextureData()->HasPixels(), c.pixels);
        if (c.pixels)
        {
            const SharedTextureData& data = *texture.GetTextureData();
            EXPECT_EQ(data.GetImagesByteSize(), size_t(c.imageSize));
            EXPECT_TRUE(std::all_of(data.GetData(), data.GetData() + data.GetDataSize(),
                                    [](uint8_t b) { return b == 0; }));
        }
    }
}

// A block the memory is not there for fails the load with an error; it does
// not end the process.
TEST_F(Texture2DTest, APixelBlockThatCannotBeAllocatedFailsTheLoad)
{
#if defined(KAVEL_SANITIZER_ASAN) || defined(KAVEL_SANITIZER_TSAN)
    GTEST_SKIP() << "the sanitizers reserve address space that an address-space limit would break";
#else
    // Raised above the fixture's 4096; otherwise the size check would refuse the image and the
    // allocation would not be reached.
    GetGraphicsCaps().maxTextureSize = 16384;
    Stored t = StoredTexture();
    t.width = 16384;
    t.height = 8192;
    // 2^14 * 2^13 * 4 bytes is 2^29, or 512 MiB.
    t.imageSize = 16384 * 8192 * 4;
    t.bytes.clear();
    const StoredBytes stored = WriteStoredTexture(t);
    Texture2D& texture = Make();

    // Room for what the process holds now and less than the 512 MiB block.
    long pages = 0;
    // The first number in statm is the size of the process's address space in pages, the same
    // quantity RLIMIT_AS limits.
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    ASSERT_GT(pages, 0);
    rlimit original;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &original), 0);
    rlimit limited = original;
    // Leaves 256 MiB on top of the present size: half of what the block needs, but plenty for the
    // small allocations made while reading and logging.
    limited.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256ull << 20);
    // With a tighter limit already in force, the new one would loosen it, and the test would no
    // longer control how much room there is.
    if (original.rlim_cur != RLIM_INFINITY && original.rlim_cur < limited.rlim_cur)
        GTEST_SKIP() << "address space already limited";
    // The object, its bytes and the log are made before the limit, so that the read is what runs
    // short.
    LogCapture log;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    const size_t read = ReadObject(texture, stored);
    // Lifted before the first check, so that a failing one can build its message and no early
    // return leaves the process limited.
    setrlimit(RLIMIT_AS, &original);

    EXPECT_EQ(read, stored.Size());
    EXPECT_TRUE(log.Contains("Texture2D 'stored' has invalid image data (its pixel memory could not be allocated); "
                             "it is loaded without pixels."));
    EXPECT_EQ(texture.GetTextureData(), nullptr);
    EXPECT_EQ(texture.GetDataWidth(), 0);
#endif
}

// PVRTC levels are stored in fewer bytes than a grid of 4 x 4 blocks would
// take, so the original-size copy of a texture the device takes at another
// size cannot regrid them: a level of the same sides is copied whole, the
// others stay zero, and nothing is read or written past the levels.
TEST_F(Texture2DTest, PvrtcLevelsAreNeverCopiedAsABlockGrid)
{
    GetGraphicsCaps().npotLevel = 0;
    Texture2D& texture = Make();
    // 12 x 8 has four levels: 12 x 8, 6 x 4, 3 x 2, 1 x 1. The device takes 16 x 8, whose five
    // levels are 16 x 8, 8 x 4, 4 x 2, 2 x 1, 1 x 1. The last pair is the only one with equal
    // sides.
    ASSERT_TRUE(texture.InitTexture(12, 8, kTexFormatPVRTC_RGBA2, kTexture2DMipMaps, 1, -1, 0));
    SharedTextureData& data = *texture.GetWritableTextureData();
    ASSERT_EQ(data.GetImagesByteSize(), 4u * 32u) << "four levels of 32 bytes";
    // The values run from 1 to 128, so none is 0 and a byte copied to a level that should stay
    // empty stands out.
    for (size_t i = 0; i < data.GetImagesByteSize(); ++i)
        data.GetData()[i] = static_cast<uint8_t>(i + 1);
    const std::vector<uint8_t> lastLevel(data.GetData() + 96, data.GetData() + 128);
    texture.UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 2u);
    const UploadRecordingDevice::Upload& copy = device.uploads[1];
    EXPECT_EQ(copy.texture, texture.GetOriginalSizeCopyID());
    EXPECT_EQ(copy.width, 16);
    ASSERT_EQ(copy.bytes.size(), 5u * 32u) << "16 x 8 down to 1 x 1";
    for (size_t level = 0; level < 4; ++level)
        EXPECT_EQ(std::vector<uint8_t>(copy.bytes.begin() + 32 * level, copy.bytes.begin() + 32 * (level + 1)),
                  std::vector<uint8_t>(32, 0))
            << level;
    // The source's last level, bytes 96 to 127, ends up as the copy's last, bytes 128 to 159:
    // levels are matched by their sides and not by their index.
    EXPECT_EQ(std::vector<uint8_t>(copy.bytes.begin() + 128, copy.bytes.end()), lastLevel);
}

TEST_F(Texture2DTest, DimensionOneUploadsAsTwo)
{
    Stored t = StoredTexture();
    t.dimension = 1;
    Texture2D& texture = Make();
    ReadObject(texture, WriteStoredTexture(t));
    // The read keeps the stored value as it is; it is the awake step that turns it into a 2D
    // texture before the upload.
    EXPECT_EQ(texture.GetDimension(), 1);
    texture.AwakeAfterLoad(0);
    EXPECT_EQ(texture.GetDimension(), kTexDim2D);
    ASSERT_EQ(device.uploads.size(), 1u);
    // A second awake with this value must not send the texture again, so the count stays at one.
    texture.AwakeAfterLoad(0x20);
    EXPECT_EQ(device.uploads.size(), 1u);
}

TEST_F(Texture2DTest, LoadedSizesWithoutStoredPixelsAreNeverRead)
{
    // Unreadable, no bytes and no stream: the block describes pixels it lacks.
    Stored t = StoredTexture();
    t.readable = false;
    t.bytes.clear();
    Texture2D& texture = Make();
    ReadObject(texture, WriteStoredTexture(t));
    ASSERT_NE(texture.GetTextureData(), nullptr);
    EXPECT_FALSE(texture.HasPixelData());
    LogCapture log;
    // Awake passes over the missing pixels without an upload; the explicit upload after it is the
    // one that logs the error.
    texture.AwakeAfterLoad(0);
    EXPECT_TRUE(device.uploads.empty());
    texture.UploadTexture(true);
    EXPECT_TRUE(log.Contains("No texture data available to upload"));
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_FALSE(texture.CheckPixelAccess());
    // Has no check of its own. It has to return without touching pixels that are not there.
    texture.RebuildMipMap();
    Image image(4, 4, kTexFormatRGBA32);
    EXPECT_FALSE(texture.ExtractImage(image, kImageBlitCopy, false, 0));

    Texture2D& copy = Make();
    // The block still knows its sizes, so writing and reading the texture again gives width 4,
    // unlike a texture whose block is gone, which comes back with width 0.
    ReadObject(copy, StoreObject(texture));
    EXPECT_EQ(copy.GetDataWidth(), 4);
    EXPECT_FALSE(copy.HasPixelData());
}

// Pixel memory for an image stored without bytes: a readable texture gets a
// zero-filled block of the stated size to write into, an unreadable one none,
// unless the reader belongs to a built-in resource file, which keeps it.
TEST_F(Texture2DTest, ImageWithoutBytesGetsPixelMemoryWhenReadableOrBuiltin)
{
    struct Case
    {
        bool readable;
        uint32_t flags;
        bool pixels;
    };
    // Readable or built-in is enough to get pixel memory. The last case adds the swap flag to show
    // that the built-in flag is still recognised beside others.
    const Case cases[] = {
        {false, 0, false},
        {false, kTransferBuiltinResourceFile, true},
        {true, 0, true},
        {true, kTransferBuiltinResourceFile, true},
        {false, kTransferBuiltinResourceFile | kTransferSwapEndianness, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "readable " << c.readable << ", flags " << std::hex << c.flags);
        Stored t = StoredTexture();
        t.readable = c.readable;
        t.bytes.clear();
        // The writer has to use the byte order the reader is told to expect, so both are taken
        // from the same flag.
        t.bigEndian = (c.flags & kTransferSwapEndianness) != 0;
        Texture2D& texture = Make();
        LogCapture log;
        const StoredBytes stored = WriteStoredTexture(t);
        EXPECT_EQ(ReadObject(texture, stored, c.flags), stored.Size());
        // Missing bytes are a valid state here, so none of the cases may log anything.
        EXPECT_TRUE(log.lines().empty());
        ASSERT_NE(texture.GetTextureData(), nullptr);
        EXPECT_EQ(texture.HasPixelData(), c.pixels);
        if (!c.pixels)
            continue;
        const SharedTextureData& block = *texture.GetTextureData();
        ASSERT_EQ(block.GetImagesByteSize(), 64u);
        EXPECT_EQ(std::vector<uint8_t>(block.GetData(), block.GetData() + 64), std::vector<uint8_t>(64, 0));
        // The block is the texture's own: it uploads as loaded.
        texture.AwakeAfterLoad(0);
        EXPECT_EQ(device.uploads.size(), 1u);
        // Leaves the next case to count its uploads from zero.
        device.uploads.clear();
    }
}
