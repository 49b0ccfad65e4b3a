// The data tools' stored forms of the four texture classes against the
// engine: each reads through the plain and the byte-swapped reader, keeps its
// pixels, and writes back to the same bytes.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/Tests/SerializedFileTestSupport.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "Runtime/Textures/Texture/Texture2DArray.h"
#include "Runtime/Textures/Texture/Texture3D.h"
#include "Tools/DataFolder/TextureObjects.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
using TextureObjectsTest = TextureClassesFixture<FakeThreadableDevice>;

// Fills a buffer with a pattern that can be made again from the size alone, so the tests below
// call it once for the stored pixels and once more for the expected ones. The values start 3, 8,
// 13 and wrap at 256 (index 51 gives 258, stored as 2). Since 5 is odd, no value repeats within
// 256 bytes, so a shift by a few bytes changes the result.
std::vector<uint8_t> CountingBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 5 + 3);
    return bytes;
}

// Builds a 4 x 4 source whose imageSize covers one image with all its levels; the buffer holds
// imageCount of them end to end. Three levels in one image give 84 bytes, and six single-level
// images of 64 give 384. The byte order stays at its default until the caller sets it.
tools::Texture2DSource Stored2D(int32_t imageSize, int32_t mipCount, int32_t imageCount)
{
    tools::Texture2DSource t;
    t.name = "built";
    t.width = 4;
    t.height = 4;
    t.imageSize = imageSize;
    t.mipCount = mipCount;
    t.imageCount = imageCount;
    // These values come back as the expected sampler of the Texture2D and Cubemap rows, so a
    // change here needs the same change there.
    t.sampler = {0, 2, 0.5f, 1};
    t.bytes = CountingBytes(static_cast<size_t>(imageSize) * imageCount);
    return t;
}

// Builds 4 x 4 layers of 64 bytes each, which is four bytes per pixel with a single level: depth 3
// gives 192 bytes and depth 4 gives 256. The sampler differs from the one in Stored2D, and its
// negative bias also puts a sign bit through the byte swap.
tools::LayeredTextureSource StoredLayers(int32_t depth)
{
    tools::LayeredTextureSource t;
    t.name = "built";
    t.width = 4;
    t.height = 4;
    t.depth = depth;
    t.dataSize = 64u * depth;
    t.colorSpace = 0;
    t.sampler = {1, 1, -0.25f, 1};
    t.bytes = CountingBytes(t.dataSize);
    return t;
}

// Stores the object in a serialized file with its type tree, as the tools
// write it, and reads it back through the engine's file reader: a stored tree
// unlike the class's own goes through the converting reader.
bool ReadThroughFile(const tools::BuiltObject& built, bool bigEndian, Object& object)
{
    tools::SerializedFileBuilder file;
    file.bigEndian = bigEndian;
    file.typeTrees = true;
    // The object is added under 1, and ReadObject below asks for 1; the two have to agree.
    tools::AddBuiltObject(file, 1, built);
    SerializedFileBytes bytes(file.Build());
    SerializedFileReader* reader = KavelNew<SerializedFileReader>(kMemSerialization);
    EXPECT_EQ(reader->InitializeRead(bytes.NewCache(), 0, SIZE_MAX, 0), 0);
    const TypeTree* stored = nullptr;
    bool converted = false;
    reader->ReadObject(1, 1, false, &stored, &converted, object);
    // With typeTrees set above, the read has to hand back a stored tree. The check comes before
    // Release and looks at the pointer alone.
    EXPECT_NE(stored, nullptr);
    reader->Release();
    // True when the converting reader did the work, which lets the caller insist that this path
    // was taken and not the direct one.
    return converted;
}
} // namespace

// Runs each class in both byte orders: build the stored bytes, read them into a new object, check
// its fields and pixels, then store the object again and compare with the input. The last
// comparison also covers fields that no getter check names, since one changed byte anywhere makes
// it fail.
TEST_F(TextureObjectsTest, BuiltTexturesReadAndWriteBackTheSameBytes)
{
    GetGraphicsCaps().has3DTextures = true;
    GetGraphicsCaps().has2DArrayTextures = true;
    struct Case
    {
        const char* name;
        int32_t classID;
        // A plain function pointer, so the lambdas in the table capture nothing and receive the
        // byte order as an argument. It has to be set before the object is built, because the
        // builder writes the bytes in that order.
        tools::BuiltObject (*build)(bool bigEndian);
        size_t pixelBytes;
        // A colorSpace of -1 means the row has no expectation for it, and the check below is
        // skipped.
        int32_t imageCount, mipCount, colorSpace;
        tools::SamplerSource sampler;
    };
    const Case cases[] = {
        {"Texture2D, 3 levels",
         Texture2D::kClassID,
         [](bool bigEndian)
         {
             // Levels of 4 x 4, 2 x 2 and 1 x 1 at four bytes per pixel: 64 + 16 + 4 = 84 bytes.
             tools::Texture2DSource t = Stored2D(64 + 16 + 4, 3, 1);
             t.bigEndian = bigEndian;
             return tools::Texture2DFileObject(t);
         },
         84,
         1,
         3,
         1,
         {0, 2, 0.5f, 1}},
        {"Cubemap",
         Cubemap::kClassID,
         [](bool bigEndian)
         {
             tools::Texture2DSource t = Stored2D(64, 1, 6);
             t.bigEndian = bigEndian;
             // One pair per face, all zero, to go with the six images of 64 bytes.
             return tools::CubemapObject(t, std::vector<std::pair<int32_t, int64_t>>(6, {0, 0}));
         },
         6 * 64,
         6,
         1,
         1,
         {0, 2, 0.5f, 1}},
        {"Texture2DArray",
         Texture2DArray::kClassID,
         [](bool bigEndian)
         {
             tools::LayeredTextureSource t = StoredLayers(3);
             t.bigEndian = bigEndian;
             return tools::Texture2DArrayObject(t);
         },
         3 * 64,
         3,
         1,
         0,
         {1, 1, -0.25f, 1}},
        {"Texture3D",
         Texture3D::kClassID,
         [](bool bigEndian)
         {
             // A volume reports its depth as its image count, hence the 4 expected for both.
             tools::LayeredTextureSource t = StoredLayers(4);
             t.bigEndian = bigEndian;
             return tools::Texture3DObject(t);
         },
         4 * 64,
         4,
         1,
         -1,
         {1, 1, -0.25f, 1}},
    };
    for (const Case& c : cases)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << (bigEndian ? ", swapped" : ", plain"));
            // The same flags serve the read and the write at the end. With different ones the
            // stored bytes could not match the input.
            const uint32_t flags = bigEndian ? uint32_t(kTransferSwapEndianness) : 0u;
            const std::vector<uint8_t> data = c.build(bigEndian).data;
            const StoredBytes stored = StoredBuiltObject(data);
            Object* object = Object::Produce(c.classID);
            // Listed before the first ASSERT, which leaves the test body at once when it fails.
            made.push_back(object);
            LogCapture log;
            // The return value is the number of bytes consumed. Matching the whole size shows that
            // the reader neither stopped early nor ran past the last field.
            EXPECT_EQ(ReadObject(*object, stored, flags), data.size());
            // The streamed text is evaluated when the check fails, and then there is at least one
            // line, so front() is not called on an empty list.
            EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;

            const Texture& texture = *static_cast<Texture*>(object);
            EXPECT_EQ(texture.GetDataWidth(), 4);
            EXPECT_EQ(texture.GetDataHeight(), 4);
            EXPECT_EQ(texture.GetImageCount(), c.imageCount);
            EXPECT_EQ(texture.GetMipmapCount(), c.mipCount);
            EXPECT_EQ(texture.GetUsageMode(), 0);
            if (c.colorSpace >= 0)
            {
                EXPECT_EQ(texture.GetStoredColorSpace(), c.colorSpace);
            }
            const GLTextureSettings& settings = texture.GetSettings();
            EXPECT_EQ(settings.m_FilterMode, c.sampler.filterMode);
            EXPECT_EQ(settings.m_Aniso, c.sampler.aniso);
            // Exact comparison works because 0.5 and -0.25 have exact binary forms.
            EXPECT_EQ(settings.m_MipBias, c.sampler.mipBias);
            EXPECT_EQ(settings.m_WrapMode, c.sampler.wrapMode);

            const uint8_t* pixels = nullptr;
            // Texture2D and Cubemap are both reached as a Texture2D and keep their pixels in a
            // shared block; the other two classes hold theirs as a LayeredTexture.
            if (c.classID == Texture2D::kClassID || c.classID == Cubemap::kClassID)
            {
                const SharedTextureData* block = static_cast<Texture2D*>(object)->GetTextureData();
                ASSERT_NE(block, nullptr);
                pixels = block->GetData();
            }
            else
            {
                auto* layered = static_cast<LayeredTexture*>(object);
                // ASSERT and not EXPECT, because the comparison below reads pixelBytes bytes from
                // this pointer.
                ASSERT_EQ(layered->GetDataSize(), c.pixelBytes);
                pixels = layered->GetPixelData();
            }
            ASSERT_NE(pixels, nullptr);
            EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + c.pixelBytes), CountingBytes(c.pixelBytes));
            EXPECT_EQ(StoreObject(*object, flags).Bytes(), data);
        }
    }
}

// Version 1 stored "has mips" where version 2 stores the count: the reader
// gives a mipmapped image the full chain of its device size (of its sides for
// a volume) and one level otherwise, in either byte order.
TEST_F(TextureObjectsTest, VersionOneFilesReadTheirMipFlagAsAChain)
{
    GetGraphicsCaps().has3DTextures = true;
    // The 6 x 6 row depends on this level for its 8 x 8 device size.
    GetGraphicsCaps().npotLevel = 0;
    struct Case
    {
        const char* name;
        int32_t classID;
        int32_t width, height, depth, format;
        bool mipMap;
        size_t bytes;
        int32_t mipCount;
    };
    // The sizes add up level by level. The 8 x 4 image has 32 + 8 + 2 + 1 pixels in 4 levels. The
    // 6 x 6 image has 36 + 9 + 1, and its fourth level stays at 1 x 1 and adds one more byte, 47
    // in all. The 32 x 16 x 8 volume halves each side down to 1, so its longest side gives 6
    // levels and 4683 bytes.
    const Case cases[] = {
        {"Texture2D with mips", Texture2D::kClassID, 8, 4, 1, kTexFormatRGBA32, true, 4 * (32 + 8 + 2 + 1), 4},
        {"Texture2D without", Texture2D::kClassID, 8, 4, 1, kTexFormatRGBA32, false, 4 * 32, 1},
        // 6 x 6 is not a power of two: the chain of the 8 x 8 device size
        // (4 levels), over the 6 x 6 data chain of 3 levels.
        {"Texture2D of another device size", Texture2D::kClassID, 6, 6, 1, kTexFormatAlpha8, true, 36 + 9 + 1 + 1, 4},
        {"Texture3D with mips", Texture3D::kClassID, 32, 16, 8, kTexFormatAlpha8, true, 4096 + 512 + 64 + 8 + 2 + 1,
         6},
        {"Texture3D without", Texture3D::kClassID, 32, 16, 8, kTexFormatAlpha8, false, 4096, 1},
    };
    for (const Case& c : cases)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << (bigEndian ? ", big-endian" : ", little-endian"));
            tools::BuiltObject built;
            if (c.classID == Texture2D::kClassID)
            {
                tools::Texture2DSource t;
                t.name = "old";
                t.width = c.width;
                t.height = c.height;
                t.format = c.format;
                t.imageSize = static_cast<int32_t>(c.bytes);
                // Version 1 keeps no more than whether there are mips, so 2 merely means "more
                // than one". The expected counts of 4 and 6 therefore have to come from the
                // reader, not from this number.
                t.mipCount = c.mipMap ? 2 : 1;
                t.bytes = CountingBytes(c.bytes);
                t.version = 1;
                t.bigEndian = bigEndian;
                built = tools::Texture2DFileObject(t);
            }
            else
            {
                tools::LayeredTextureSource t;
                t.name = "old";
                t.width = c.width;
                t.height = c.height;
                t.depth = c.depth;
                t.format = c.format;
                t.mipCount = c.mipMap ? 2 : 1;
                t.dataSize = static_cast<uint32_t>(c.bytes);
                t.bytes = CountingBytes(c.bytes);
                t.version = 1;
                t.bigEndian = bigEndian;
                built = tools::Texture3DObject(t);
            }
            Object* object = Object::Produce(c.classID);
            made.push_back(object);
            LogCapture log;
            // Conversion is expected in both byte orders, because the version 1 tree differs from
            // the current one even when no swap is needed.
            EXPECT_TRUE(ReadThroughFile(built, bigEndian, *object));
            EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;

            Texture& texture = *static_cast<Texture*>(object);
            EXPECT_STREQ(texture.GetName(), "old");
            EXPECT_EQ(texture.GetDataWidth(), c.width);
            EXPECT_EQ(texture.GetDataHeight(), c.height);
            EXPECT_EQ(texture.GetMipmapCount(), c.mipCount);
            const uint8_t* pixels = nullptr;
            if (c.classID == Texture2D::kClassID)
            {
                const SharedTextureData* block = static_cast<Texture2D&>(texture).GetTextureData();
                ASSERT_NE(block, nullptr);
                // Guards the pixel comparison below, which reads this many bytes from the block.
                ASSERT_EQ(block->GetImagesByteSize(), c.bytes);
                EXPECT_EQ(block->GetMipCount(), c.mipCount);
                pixels = block->GetData();
            }
            else
            {
                const Texture3D& volume = static_cast<Texture3D&>(texture);
                EXPECT_EQ(volume.GetDepth(), c.depth);
                ASSERT_EQ(volume.GetDataSize(), static_cast<int32_t>(c.bytes));
                pixels = volume.GetPixelData();
            }
            ASSERT_NE(pixels, nullptr);
            // One-byte and four-byte-pixel formats keep their bytes in either order.
            EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + c.bytes), CountingBytes(c.bytes));
            // Written again, the texture takes the current layout and its count.
            Object* copy = Object::Produce(c.classID);
            made.push_back(copy);
            // Written and read with the default flags whatever byte order the loop is in. No type
            // tree is involved here, so the direct reader has to consume exactly what was written.
            const StoredBytes written = StoreObject(*object);
            EXPECT_EQ(ReadObject(*copy, written), written.Size());
            // The level count is now stored as such: the 8 x 4 image comes back with 4 without
            // working it out from a flag.
            EXPECT_EQ(static_cast<Texture*>(copy)->GetMipmapCount(), c.mipCount);
        }
    }
}
