/*
 * Checks how cube textures are created, uploaded, rebuilt and loaded, using a fake device that
 * records the calls it receives. The fixture makes cubes through the object factory, and the tests
 * drive them and compare the recorded uploads with expected sizes. Texture limits are global
 * state, so the order in which they are set, used and reset matters.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Keeps the arguments of a cube upload but not its pixels, so checks on pixels must read the
// texture's own data.
class CubeRecordingDevice : public FakeThreadableDevice
{
public:
    struct Upload
    {
        TextureID texture;
        size_t size, faceSize;
        int32_t width, format, mipCount;
        uint32_t flags;
    };
    std::vector<Upload> uploads;
    std::vector<int32_t> wrapModes;
    int uploads2D = 0;

    void UploadTextureCube(TextureID texture, const uint8_t*, size_t size, size_t faceSize, int32_t width,
                           int32_t format, int32_t mipCount, uint32_t flags, int32_t) override
    {
        uploads.push_back({texture, size, faceSize, width, format, mipCount, flags});
    }
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t, int32_t, int32_t) override
    {
        ++uploads2D;
    }
    void SetTextureParams(TextureID, TextureDimension, int32_t, int32_t wrap, int32_t, bool, int32_t, float,
                          int32_t) override
    {
        wrapModes.push_back(wrap);
    }
};

class CubemapTest : public Texture2DFixture<CubeRecordingDevice>
{
protected:
    void SetUp() override
    {
        // Registered ahead of the base set-up so that MakeCube can produce the class by its ID.
        RegisterClassCallbacks(Cubemap::kClassID, &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
        Texture2DFixture::SetUp();
    }
    Cubemap& MakeCube()
    {
        auto* cube = static_cast<Cubemap*>(Object::Produce(Cubemap::kClassID));
        made.push_back(cube);
        return *cube;
    }
};
} // namespace

TEST_F(CubemapTest, FacesMustBeSquarePowersOfTwo)
{
    // 48 x 64 breaks both rules and must still report the power of two message.
    struct Case
    {
        int32_t width, height;
        const char* error;
    };
    const Case cases[] = {
        {64, 32, "Cubemap faces must be square"},
        {48, 48, "Texture has non-power of two size"},
        {48, 64, "Texture has non-power of two size"},
        {64, 64, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Cubemap& cube = MakeCube();
        LogCapture log;
        // The image count passed is 1, yet the checks below expect six images.
        EXPECT_EQ(cube.InitTexture(c.width, c.height, kTexFormatRGBA32, 0, 1, -1, 0), c.error == nullptr);
        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.error));
            continue;
        }
        EXPECT_EQ(cube.GetTextureData()->GetImageCount(), 6);
        EXPECT_EQ(cube.GetTextureData()->GetImagesByteSize(), size_t(6 * 64 * 64 * 4));
        EXPECT_EQ(cube.GetDimension(), kTexDimCUBE);
        EXPECT_EQ(cube.GetImageCount(), 6);
        EXPECT_EQ(cube.GetSourceTextures().size(), 6u);
    }
}

TEST_F(CubemapTest, UploadsAllFacesOnceAndClampsWrapping)
{
    // Both limits would shrink a 64 wide texture if they applied: a master limit of 2 halves it
    // twice, to 16, which is also the device's largest size.
    GetGraphicsCaps().maxTextureSize = 16;
    Texture::SetMasterTextureLimit(2, false);
    Cubemap& cube = MakeCube();
    ASSERT_TRUE(cube.InitTexture(64, 64, kTexFormatRGBA32, kTexture2DMipMaps, 6, -1, 0));
    cube.SetName("sky");
    cube.GetSettings().m_WrapMode = kTexWrapRepeat;
    const SharedTextureData* held = cube.GetTextureData();
    // The extra reference keeps the old block alive, so its address cannot be reused and the
    // pointer comparison at the end means something.
    held->AddRef();
    cube.UploadTexture(false);
    cube.UploadTexture(false);
    // The limit is static; it is reset ahead of the ASSERTs below, which leave the test at once on
    // failure.
    Texture::SetMasterTextureLimit(0, false);
    ASSERT_EQ(device.uploads.size(), 2u);
    // Levels 64, 32, 16, 8, 4, 2 and 1 hold 5461 pixels, or 21844 bytes at four bytes each.
    const uint32_t image = CalculateImageSizeWithMips(64, 64, kTexFormatRGBA32);
    // Neither the master limit nor the device's largest size applies.
    EXPECT_EQ(device.uploads[0].size, 6 * size_t(image));
    EXPECT_EQ(device.uploads[0].faceSize, image);
    EXPECT_EQ(device.uploads[0].width, 64);
    EXPECT_EQ(device.uploads[0].mipCount, 7);
    EXPECT_EQ(device.uploads[0].flags, 3u);
    // A repeated upload goes through again, but without the flag bit of value 2.
    EXPECT_EQ(device.uploads[1].flags, 1u);
    EXPECT_EQ(device.uploads2D, 0);
    EXPECT_EQ(cube.GetSettings().m_WrapMode, kTexWrapClamp);
    ASSERT_FALSE(device.wrapModes.empty());
    EXPECT_EQ(device.wrapModes.back(), kTexWrapClamp);
    // The block a holder still had was replaced before the upload.
    EXPECT_NE(cube.GetTextureData(), held);
    EXPECT_EQ(cube.GetTextureData()->GetRefCount(), 1);
    SharedTextureData::Release(held);
}

TEST_F(CubemapTest, ApplyRebuildsEveryFace)
{
    Cubemap& cube = MakeCube();
    ASSERT_TRUE(cube.InitTexture(4, 4, kTexFormatAlpha8, kTexture2DMipMaps, 6, -1, 0));
    const int32_t imageSize = cube.GetTextureData()->GetImageSize();
    // Only the 16 bytes of each 4 x 4 top level are filled. Byte 16 is the first of the 2 x 2
    // level, which averages equal values and so must come out as 10, 20 and so on up to 60.
    for (int face = 0; face < 6; ++face)
        std::memset(cube.GetWritableTextureData()->GetImagePointer(face), 10 * (face + 1), 16);
    cube.Apply(true, false);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(cube.GetTextureData()->GetData()[face * imageSize + 16], 10 * (face + 1));
    ASSERT_EQ(device.uploads.size(), 1u);
}

TEST_F(CubemapTest, LoadedCubeWithFiveImagesIsNotUploaded)
{
    Cubemap& source = MakeCube();
    ASSERT_TRUE(source.InitTexture(4, 4, kTexFormatAlpha8, 0, 6, -1, 0));
    std::unique_ptr<TypeTree> tree = BuildObjectTree(source);
    EXPECT_TRUE(FindChild(tree->Root(), "m_SourceTextures"));
    // A file whose image count is 5, with the bytes of 5 images.
    Texture2D& five = Make();
    ASSERT_TRUE(five.InitTexture(4, 4, kTexFormatAlpha8, 0, 5, -1, 0));
    const StoredBytes cubeBytes(
        [&](BinaryStreamWriter& writer) {
            // The cube is read as the Texture2D fields followed by its source textures, so a flat
            // texture with five images plus six empty references makes a readable cube file.
            five.TransferWrite(writer);
            std::vector<PPtr<Texture2D>> sources(6);
            writer.Transfer(sources, "m_SourceTextures");
            writer.Align();
        },
        0);
    Cubemap& cube = MakeCube();
    EXPECT_EQ(ReadObject(cube, cubeBytes), cubeBytes.Size());
    ASSERT_NE(cube.GetTextureData(), nullptr);
    // Reading accepts the wrong count; it is AwakeAfterLoad that turns it down.
    EXPECT_EQ(cube.GetTextureData()->GetImageCount(), 5);
    LogCapture log;
    cube.AwakeAfterLoad(0);
    EXPECT_TRUE(log.Contains("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"));
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_FALSE(cube.IsUploaded());
}
