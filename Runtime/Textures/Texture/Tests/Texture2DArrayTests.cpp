/*
 * Checks 2D array textures: the limits InitTexture enforces, what reaches the device on upload,
 * and which stored arrays the reader accepts. The fixture uses a device that records array uploads
 * instead of performing them, and sets the global caps so that arrays are supported with up to 64
 * slices. Pixel data lies slice after slice, each slice followed by its own smaller mip levels, so
 * the byte offsets in the tests are a multiple of the slice size plus the offset of a level.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "Runtime/Textures/Texture/Texture2DArray.h"
#include "Tools/DataFolder/TextureObjects.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Keeps the arguments of an upload but not the pixel pointer, so pixel values have to be checked
// on the array's own block.
class ArrayRecordingDevice : public FakeThreadableDevice
{
public:
    struct Upload
    {
        TextureID texture;
        size_t sliceSize;
        int32_t width, height, depth, format, mipCount;
        uint32_t flags;
        int32_t colorSpace;
    };
    std::vector<Upload> uploads;
    std::vector<TextureID> deleted;
    void UploadTexture2DArray(TextureID texture, const uint8_t*, size_t sliceSize, int32_t width, int32_t height,
                              int32_t depth, int32_t format, int32_t mipCount, uint32_t flags,
                              int32_t colorSpace) override
    {
        uploads.push_back({texture, sliceSize, width, height, depth, format, mipCount, flags, colorSpace});
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture); }
};

class Texture2DArrayTest : public Texture2DFixture<ArrayRecordingDevice>
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Texture2DArray::kClassID, &Texture2DArray::RegisterClass, nullptr, nullptr, nullptr);
        Texture2DFixture::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        savedSupport = caps.has2DArrayTextures;
        savedSlices = caps.maxTextureArraySlices;
        // The caps are global, so TearDown puts the saved values back. The depth cases of 65 and 0
        // are measured against the 64 set here.
        caps.has2DArrayTextures = true;
        caps.maxTextureArraySlices = 64;
    }
    void TearDown() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has2DArrayTextures = savedSupport;
        caps.maxTextureArraySlices = savedSlices;
        Texture2DFixture::TearDown();
    }
    // The array also goes into made, the fixture's list. A test that destroys an array itself has
    // to take it out of there, as the color space test does by clearing the list.
    Texture2DArray& MakeArray()
    {
        auto* array = static_cast<Texture2DArray*>(Object::Produce(Texture2DArray::kClassID));
        made.push_back(array);
        return *array;
    }
    bool savedSupport = false;
    int32_t savedSlices = 0;
};

// A stored array whose data size and byte count are both count.
StoredBytes StoreArrayFields(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mips, int32_t count)
{
    tools::LayeredTextureSource t;
    t.name = "stored";
    t.width = width;
    t.height = height;
    t.depth = depth;
    t.format = format;
    t.mipCount = mips;
    // The byte count is independent of the dimensions, so a case can store fields that claim more
    // data than the array carries.
    t.dataSize = static_cast<uint32_t>(count);
    t.bytes.assign(static_cast<size_t>(count), 7);
    return StoredBuiltObject(tools::Texture2DArrayObject(t).data);
}
} // namespace

TEST_F(Texture2DArrayTest, InitTextureChecksInOrder)
{
    struct Case
    {
        int32_t width, height, depth;
        TextureFormat format;
        std::function<void(GraphicsCaps&)> caps;
        const char* error;
    };
    // The 12 by 4 case also has a bad format, which fixes that the size is reported first. With
    // the side limit raised to 16384, two RGBA32 slices take 16384 * 16384 * 4 * 2 = 2^31 bytes,
    // one more than a signed 32-bit size can hold. One RGBAFloat slice, at 16 bytes a texel, takes
    // 2^32, which 32-bit arithmetic would turn into 0.
    const Case cases[] = {
        {4, 4, 2, kTexFormatRGBA32, [](GraphicsCaps& c) { c.has2DArrayTextures = false; },
         "Texture2DArray is not supported on this platform/GPU"},
        {12, 4, 2, static_cast<TextureFormat>(25), nullptr, "Texture2DArray has non-power of two size"},
        {4, 4, 2, static_cast<TextureFormat>(25), nullptr, "Invalid texture format (25) for Texture2DArray"},
        {8192, 4, 2, kTexFormatRGBA32, nullptr, "Texture2DArray has out of range width (got 8192 max supported 4096)"},
        {4, 8192, 2, kTexFormatRGBA32, nullptr, "Texture2DArray has out of range height (got 8192 max supported 4096)"},
        {4, 4, 65, kTexFormatRGBA32, nullptr, "Texture2DArray has out of range depth (got 65 max supported 64)"},
        {4, 4, 0, kTexFormatRGBA32, nullptr, "Texture2DArray has out of range depth (got 0 max supported 64)"},
        {16384, 16384, 2, kTexFormatRGBA32, [](GraphicsCaps& c) { c.maxTextureSize = 16384; },
         "Texture2DArray is too large; only support up to 2GB sizes"},
        // Level 0 alone is 4 GB: the size must not wrap to a small block.
        {16384, 16384, 1, kTexFormatRGBAFloat, [](GraphicsCaps& c) { c.maxTextureSize = 16384; },
         "Texture2DArray is too large; only support up to 2GB sizes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        Texture2DArray& array = MakeArray();
        // Gives the array a known state of 2 * 2 * 3 = 12 bytes, so the checks after the failed
        // call can tell whether it changed anything.
        ASSERT_TRUE(array.InitTexture(2, 2, 3, kTexFormatAlpha8, false));
        GraphicsCaps& caps = GetGraphicsCaps();
        if (c.caps)
            c.caps(caps);
        LogCapture log;
        EXPECT_FALSE(array.InitTexture(c.width, c.height, c.depth, c.format, false));
        // Undoes the case's change before the next round, whose first InitTexture needs array
        // support to succeed.
        caps.has2DArrayTextures = true;
        caps.maxTextureSize = 4096;
        EXPECT_TRUE(log.Contains(c.error));
        // The texture keeps what it had.
        EXPECT_EQ(array.GetDataWidth(), 2);
        EXPECT_EQ(array.GetImageCount(), 3);
        EXPECT_EQ(array.GetFormat(), kTexFormatAlpha8);
        EXPECT_EQ(array.GetDataSize(), 12);
    }

    Texture2DArray& array = MakeArray();
    ASSERT_TRUE(array.InitTexture(8, 4, 3, kTexFormatRGBA32, true));
    // The levels are 8x4, 4x2, 2x1 and 1x1, so a slice has 43 texels or 172 bytes, and three
    // slices take 516.
    EXPECT_EQ(array.GetMipmapCount(), 4);
    EXPECT_EQ(array.GetSliceSize(), (32 + 8 + 2 + 1) * 4);
    ASSERT_EQ(array.GetDataSize(), array.GetSliceSize() * 3);
    const uint8_t* bytes = array.GetPixelData();
    EXPECT_EQ(std::count(bytes, bytes + array.GetDataSize(), 0xFF), array.GetDataSize());
    EXPECT_EQ(array.GetDimension(), kTexDim2DArray);
    // Compressed formats are accepted.
    EXPECT_TRUE(array.InitTexture(8, 8, 2, kTexFormatDXT5, false));
    // DXT5 stores 4 by 4 texels in 16 bytes, so an 8 by 8 slice is four blocks, 64 bytes.
    EXPECT_EQ(array.GetDataSize(), 2 * 64);
}

TEST_F(Texture2DArrayTest, UploadsEverySliceAndRebuildsTheirMips)
{
    Texture2DArray& array = MakeArray();
    ASSERT_TRUE(array.InitTexture(4, 2, 2, kTexFormatAlpha8, true));
    array.SetName("slices");
    uint8_t* pixels = array.GetWritablePixelData();
    const int32_t slice = array.GetSliceSize();
    ASSERT_EQ(slice, 8 + 2 + 1);
    // Only level 0 is written, with its own value in each slice, so mips built from the wrong
    // slice would show. Within a slice, level 1 starts at byte 8 and level 2 at byte 10.
    std::fill(pixels, pixels + 8, 100);
    std::fill(pixels + slice, pixels + slice + 8, 200);
    array.Apply(true);
    // Level 1 of each slice is made from its own level 0.
    EXPECT_EQ(pixels[8], 100);
    EXPECT_EQ(pixels[slice + 8], 200);
    EXPECT_EQ(pixels[slice + 10], 200);
    array.Apply(false);
    ASSERT_EQ(device.uploads.size(), 2u);
    const ArrayRecordingDevice::Upload& first = device.uploads[0];
    EXPECT_EQ(first.texture, array.GetTextureID());
    EXPECT_EQ(first.sliceSize, 11u);
    EXPECT_EQ(first.width, 4);
    EXPECT_EQ(first.height, 2);
    EXPECT_EQ(first.depth, 2);
    EXPECT_EQ(first.format, kTexFormatAlpha8);
    EXPECT_EQ(first.mipCount, 3);
    EXPECT_EQ(first.flags, 2u);
    EXPECT_EQ(first.colorSpace, 0);
    // The flags tell the paths apart: Apply(true) and UploadToGpu send 2, Apply(false) sends 0.
    EXPECT_EQ(device.uploads[1].flags, 0u);
    array.UploadToGpu();
    EXPECT_EQ(device.uploads.back().flags, 2u);
    // Arrays keep their block after the upload.
    EXPECT_NE(array.GetPixelData(), nullptr);

    Texture2DArray& compressed = MakeArray();
    ASSERT_TRUE(compressed.InitTexture(8, 8, 1, kTexFormatDXT5, true));
    LogCapture log;
    compressed.RebuildMipMap();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed 2DArray textures is not supported"));

    // A device without arrays gets nothing.
    GetGraphicsCaps().has2DArrayTextures = false;
    const size_t before = device.uploads.size();
    array.Apply(false);
    EXPECT_EQ(device.uploads.size(), before);
}

TEST_F(Texture2DArrayTest, UploadPassesTheColorSpaceOnlyInLinearRendering)
{
    LinearColorSpaceForTest linear;
    linear.Enable();
    Texture2DArray& array = MakeArray();
    ASSERT_TRUE(array.InitTexture(2, 2, 1, kTexFormatRGBA32, false));
    array.SetStoredColorSpaceNoDirty(1);
    array.Apply(false);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].colorSpace, 1);
    // The array is destroyed while linear rendering is still on, and made is cleared so that the
    // fixture's list holds no pointer to it.
    DestroySingleObject(&array);
    made.clear();
    linear.Disable();
}

TEST_F(Texture2DArrayTest, ReaderKeepsNoBlockShortOfTheSliceChains)
{
    Texture2DArray& source = MakeArray();
    ASSERT_TRUE(source.InitTexture(4, 4, 3, kTexFormatAlpha8, true));
    source.Apply(false);
    const StoredBytes stored = StoreObject(source);
    Texture2DArray& copy = MakeArray();
    // A result equal to the stored size shows that the reader consumed the data exactly, with
    // nothing left over.
    EXPECT_EQ(ReadObject(copy, stored), stored.Size());
    EXPECT_EQ(copy.GetDataSize(), source.GetDataSize());
    EXPECT_EQ(copy.GetSliceSize(), 16 + 4 + 1);
    EXPECT_EQ(copy.GetImageCount(), 3);
    EXPECT_EQ(copy.GetMipmapCount(), 3);
    EXPECT_EQ(copy.GetPixelData()[0], 0xFF);
    // Swapped and converting readers land on the same fields.
    const StoredBytes swapped = StoreObject(source, kTransferSwapEndianness);
    Texture2DArray& swappedCopy = MakeArray();
    EXPECT_EQ(ReadObject(swappedCopy, swapped, kTransferSwapEndianness), swapped.Size());
    EXPECT_EQ(swappedCopy.GetSliceSize(), 21);
    Texture2DArray& converted = MakeArray();
    ReadObjectConverting(converted, *BuildObjectTree(source), stored);
    EXPECT_EQ(converted.GetDataSize(), 63);
    EXPECT_EQ(converted.GetStoredColorSpace(), source.GetStoredColorSpace());

    struct Case
    {
        int32_t width, height, depth, format, mips, count;
        bool accepted;
    };
    // A 4 by 4 Alpha8 slice with three levels takes 21 bytes, so three take 63. At 8 by 4 the same
    // fields need (32 + 8 + 2) * 3 = 126. The 66 bytes would cover a fourth level of one byte in
    // each slice, so that case fails on its level count and not on missing data. The last case
    // would need 2^60 bytes, which wraps to 0 in 32 bits.
    const Case cases[] = {
        {4, 4, 3, kTexFormatAlpha8, 3, 63, true},
        {4, 4, 3, kTexFormatAlpha8, 3, 62, false},           // one byte short of the last slice
        {8, 4, 3, kTexFormatAlpha8, 3, 63, false},           // the same bytes claiming wider slices
        {4, 4, 3, kTexFormatAlpha8, 4, 66, false},           // more levels than the size has
        {4, 4, 0, kTexFormatAlpha8, 1, 16, false},           // no slices
        {4, 4, 1, 25, 1, 16, false},                         // no such format
        {1 << 30, 1 << 30, 1, kTexFormatDXT5, 1, 16, false}, // sides no device takes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth << " mips " << c.mips
                                        << " count " << c.count);
        const StoredBytes bytes = StoreArrayFields(c.width, c.height, c.depth, c.format, c.mips, c.count);
        Texture2DArray& read = MakeArray();
        LogCapture log;
        // Refused data is still read to its end, so the reader's final position does not depend on
        // whether the block is kept.
        EXPECT_EQ(ReadObject(read, bytes), bytes.Size());
        EXPECT_EQ(read.GetPixelData() != nullptr, c.accepted);
        EXPECT_EQ(read.GetDataSize(), c.accepted ? c.count : 0);
        EXPECT_EQ(log.Contains("has invalid image data"), !c.accepted);
        read.AwakeAfterLoad(0);
    }
    // What was refused uploads nothing.
    EXPECT_EQ(device.uploads.size(), 2u);
}
