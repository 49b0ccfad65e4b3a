/*
 * Checks the textures the engine generates for itself: which ones exist, their settings, their
 * bytes, and the ids under which shaders find them. A test first calls the fixture's Initialize,
 * which sets the graphics capabilities and then builds the textures, because the capabilities
 * decide what is built and in which format. It then looks textures up by name and compares raw
 * bytes, or compares the ids published through the device and the default-texture tables. Textures
 * and capabilities outlive a single test, so TearDown destroys the former and puts back the
 * capabilities that SetUp saved.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexturePropertyValue.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "Runtime/Textures/Texture/Texture2DArray.h"
#include "Runtime/Textures/Texture/Texture3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Entry 9 of the supported formats switches the lookup tables between 16 and 8 bits per value.
// SetUp keeps it and the slice limit, since Initialize overwrites both.
class BuiltinTexturesTest : public TextureClassesFixture<FakeThreadableDevice>
{
protected:
    void SetUp() override
    {
        TextureClassesFixture::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        savedSlices = caps.maxTextureArraySlices;
        saved16 = caps.textureFormatSupported[9];
    }
    void TearDown() override
    {
        // The textures go first, while whatever the base fixture set up is still there.
        BuiltinTextures::DestroyAll();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureArraySlices = savedSlices;
        caps.textureFormatSupported[9] = saved16;
        TextureClassesFixture::TearDown();
    }
    // Volumes and arrays come and go together.
    void Initialize(bool volumes, bool sixteenBit)
    {
        // The capabilities must be in place before BuiltinTextures::Initialize reads them. The
        // slice limit is 16 in either case, so with volumes false it is the array flag alone that
        // stops the array texture. A second call within a test would not rebuild textures that
        // already exist.
        GetGraphicsCaps().has3DTextures = volumes;
        GetGraphicsCaps().has2DArrayTextures = volumes;
        GetGraphicsCaps().maxTextureArraySlices = 16;
        GetGraphicsCaps().textureFormatSupported[9] = sixteenBit;
        BuiltinTextures::Initialize();
    }
    // Level 0 of a 2D texture or cube face, as raw bytes.
    static std::vector<uint8_t> Pixels(const char* name, int image = 0)
    {
        // The cast is unchecked, so the name must belong to a 2D texture or a cubemap; arrays and
        // volumes are read through their own GetPixelData.
        auto* texture = static_cast<Texture2D*>(BuiltinTextures::Find(name));
        // ASSERT_NE needs a void function, so a missing texture is reported here and an empty
        // vector is returned.
        EXPECT_NE(texture, nullptr) << name;
        const SharedTextureData* data = texture != nullptr ? texture->GetTextureData() : nullptr;
        if (data == nullptr)
            return {};
        // The length covers level 0 alone, while the step from one face to the next is the data's
        // own image size.
        const size_t size = size_t(texture->GetDataWidth()) * texture->GetDataHeight() *
                            GetBytesFromTextureFormat(texture->GetTextureFormat());
        const uint8_t* start = data->GetData() + size_t(image) * data->GetImageSize();
        return std::vector<uint8_t>(start, start + size);
    }
    static uint16_t Word(const std::vector<uint8_t>& bytes, size_t index)
    {
        // The index counts 16-bit values, not bytes. Copying avoids reading a uint16_t through a
        // byte pointer, and the value comes out in the machine's byte order.
        uint16_t value;
        std::memcpy(&value, bytes.data() + index * 2, 2);
        return value;
    }
    static const BuiltinTextureEntry& Published(const char* property)
    {
        // The built-in index is used unchecked, so the property has to be one of the built-in
        // texture names.
        FastPropertyName name;
        name.Init(property);
        return GetGfxDevice()->GetBuiltinValues().textures[name.GetBuiltinIndex()];
    }

    bool saved16 = false;
    int32_t savedSlices = 0;
};

TEST_F(BuiltinTexturesTest, TexturesAreMadeInOrderOnceWithTheirSettings)
{
    Initialize(true, true);
    const char* const order[] = {
        "KavelNormalMap",    "KavelWhite",         "KavelBlack",          "KavelRandomRotation", "KavelRed",
        "KavelGrey",         "KavelGrayscaleRamp", "KavelHalo",           "KavelAttenuation",    "KavelBlackCube",
        "KavelDefault2D",    "KavelDefault3D",     "KavelDefault2DArray", "KavelDefaultCube",    "KavelDitherMask2D",
        "KavelDitherMask3D", "KavelNHxRoughness"};
    // Zero marks the first round, which has nothing to compare with. After that each id must be
    // below the one before, so the list above has to stay in creation order.
    InstanceID previous = 0;
    for (const char* name : order)
    {
        Texture* texture = BuiltinTextures::Find(name);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(texture->GetHideFlags(), 61) << name;
        // Runtime ids count downwards.
        if (previous != 0)
            EXPECT_LT(texture->GetInstanceID(), previous) << name;
        previous = texture->GetInstanceID();
    }
    EXPECT_EQ(BuiltinTextures::Find("KavelRed")->GetMipmapCount(), 3);
    EXPECT_EQ(BuiltinTextures::Find("KavelWhite")->GetStoredColorSpace(), 1);
    EXPECT_EQ(BuiltinTextures::Find("KavelNormalMap")->GetStoredColorSpace(), 0);
    EXPECT_EQ(BuiltinTextures::Find("KavelHalo")->GetSettings().m_WrapMode, kTexWrapClamp);
    EXPECT_EQ(BuiltinTextures::Find("KavelWhite")->GetSettings().m_WrapMode, kTexWrapRepeat);
    EXPECT_EQ(BuiltinTextures::Find("KavelDitherMask2D")->GetSettings().m_FilterMode, kTexFilterNearest);
    EXPECT_EQ(GetWhiteTexture(), BuiltinTextures::Find("KavelWhite"));
    EXPECT_EQ(GetHaloTexture(), BuiltinTextures::Find("KavelHalo"));
    EXPECT_EQ(GetAttenuationTexture(), BuiltinTextures::Find("KavelAttenuation"));
    EXPECT_EQ(GetBlackCubeTextureID(), BuiltinTextures::Find("KavelBlackCube")->GetTextureID());

    // Building the rotation texture again would take the next run of the random generator and give
    // other bytes. Equal bytes after a second Initialize therefore show that the texture was kept.
    const std::vector<uint8_t> firstRotation = Pixels("KavelRandomRotation");
    BuiltinTextures::Initialize();
    EXPECT_EQ(Pixels("KavelRandomRotation"), firstRotation);
    EXPECT_EQ(BuiltinTextures::Find("KavelWhite"), GetWhiteTexture());
}

TEST_F(BuiltinTexturesTest, GeneratedPixels)
{
    Initialize(true, true);
    // The generator is shared by the process: earlier initialisations have
    // taken whole 256-pixel runs of it.
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    // Sixteen runs of 256 pixels are computed, enough for the first sixteen times the process
    // builds this texture. A later build would match no run, and the loop would have to be
    // lengthened.
    std::vector<uint8_t> sequence;
    for (int step = 0; step < 256 * 16; ++step)
    {
        // One xorshift step on four words of state. In the first step x is 0, so t is 0 and w
        // mixes with itself alone: 0x714ACB3F becomes 0x714AC516.
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        // The low 23 bits become a fraction of a full turn. The first step gives 0x4AC516, which
        // is 0.5841 of a turn or 3.670 radians.
        const float angle = static_cast<float>(w & 0x7FFFFFu) * 1.1920930e-7f * 6.2831855f;
        // Clamps to 0..1 and rounds to a byte. For the first angle the cosine is -0.863, so red is
        // 0.0683 * 255 + 0.5 = 17.9, cut to 17.
        const auto q = [](float v) { return uint8_t(v <= 0.0f ? 0 : v > 1.0f ? 255 : unsigned(v * 255.0f + 0.5f)); };
        const uint8_t r = q(std::cos(angle) * 0.5f + 0.5f);
        // The four channels are cos, -sin, sin and cos, the entries of a 2x2 rotation matrix, each
        // moved from -1..1 to 0..1.
        sequence.insert(sequence.end(), {r, q(0.5f - std::sin(angle) * 0.5f), q(std::sin(angle) * 0.5f + 0.5f), r});
    }
    // Fixed bytes check this copy of the generator before it serves as the reference for the
    // texture.
    EXPECT_EQ(std::vector<uint8_t>(sequence.begin(), sequence.begin() + 12),
              (std::vector<uint8_t>{17, 192, 63, 17, 17, 192, 63, 17, 69, 241, 14, 69}));
    const std::vector<uint8_t> rotation = Pixels("KavelRandomRotation");
    bool found = false;
    for (size_t run = 0; run + rotation.size() <= sequence.size() && !found; run += rotation.size())
        found = std::equal(rotation.begin(), rotation.end(), sequence.begin() + run);
    EXPECT_TRUE(found);

    const std::vector<uint8_t> halo = Pixels("KavelHalo");
    // The glow is 64 pixels wide and centred on pixel (32, 32). The last pixel of that row is 31
    // away, and its 8 fits a linear fall over 32 pixels: 255 * (1 - 31/32) = 7.97.
    EXPECT_EQ(halo[0], 0);
    EXPECT_EQ(halo[32 * 64 + 32], 255);
    EXPECT_EQ(halo[63 * 64 + 63], 0);
    EXPECT_EQ(halo[32 * 64 + 63], 8);

    const std::vector<uint8_t> attenuation = Pixels("KavelAttenuation");
    EXPECT_EQ(Word(attenuation, 0), 65535);
    EXPECT_EQ(Word(attenuation, 1023), 7);

    const std::vector<uint8_t> dither = Pixels("KavelDitherMask2D");
    // Each layer is 16 consecutive bytes. Sixteen layers can't show all 17 counts from 0 to 16, so
    // 8 is left out: layer 7 lights 7 pixels and layer 8 lights 9.
    const int lit[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int layer = 0; layer < 16; ++layer)
    {
        int count = 0;
        for (int j = 0; j < 16; ++j)
            count += dither[layer * 16 + j] == 255 ? 1 : 0;
        EXPECT_EQ(count, lit[layer]) << layer;
    }
    auto* array = static_cast<Texture2DArray*>(BuiltinTextures::Find("KavelDefault2DArray"));
    // The size is asserted first because the next check reads four bytes through a raw pointer.
    ASSERT_EQ(array->GetDataSize(), 4);
    EXPECT_EQ(std::vector<uint8_t>(array->GetPixelData(), array->GetPixelData() + 4),
              (std::vector<uint8_t>{128, 128, 128, 128}));
    EXPECT_EQ(array->GetStoredColorSpace(), 1);
    EXPECT_TRUE(array->IsUploaded());
    auto* volume = static_cast<Texture3D*>(BuiltinTextures::Find("KavelDitherMask3D"));
    // The volume and the 2D version must hold the same 256 bytes in the same layer order.
    EXPECT_EQ(std::vector<uint8_t>(volume->GetPixelData(), volume->GetPixelData() + 256), dither);

    const std::vector<uint8_t> specular = Pixels("KavelNHxRoughness");
    struct Spot
    {
        int x, y;
        uint16_t value;
    };
    // Down the last column the values fall from 41282 in row 2 to 942 in row 63, yet row 0 is
    // zero, so that row gets its own spots.
    for (const Spot& s : {Spot{255, 63, 942}, Spot{255, 2, 41282}, Spot{200, 40, 2063}, Spot{255, 32, 6621},
                          Spot{0, 30, 0}, Spot{255, 0, 0}})
        EXPECT_EQ(Word(specular, size_t(s.y) * 256 + s.x), s.value) << s.x << "," << s.y;

    EXPECT_EQ(Pixels("KavelGrayscaleRamp")[4 * 200], 200);
    const std::vector<uint8_t> normal = Pixels("KavelNormalMap");
    EXPECT_EQ(std::vector<uint8_t>(normal.begin(), normal.begin() + 4), (std::vector<uint8_t>{127, 127, 255, 127}));
    // Face 5 is the last of the six, so this also exercises the face offset in Pixels.
    EXPECT_EQ(Pixels("KavelBlackCube", 5), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(BuiltinTexturesTest, EightBitTablesWithoutTheSixteenBitFormat)
{
    Initialize(true, false);
    const std::vector<uint8_t> attenuation = Pixels("KavelAttenuation");
    ASSERT_EQ(attenuation.size(), 1024u);
    EXPECT_EQ(attenuation[0], 255);
    EXPECT_EQ(attenuation[1023], 0);
    const std::vector<uint8_t> specular = Pixels("KavelNHxRoughness");
    // These are the 16-bit values of the previous test divided by 257 and rounded: 942 gives 3.67,
    // so 4, and 41282 gives 160.6, so 161. In the same way the last attenuation value, 7, becomes
    // 0.
    EXPECT_EQ(specular[63 * 256 + 255], 4);
    EXPECT_EQ(specular[2 * 256 + 255], 161);
}

TEST_F(BuiltinTexturesTest, PublishedPropertiesAndDefaults)
{
    Initialize(true, true);
    struct Case
    {
        const char* property;
        const char* texture;
    };
    const Case cases[] = {
        {"white", "KavelWhite"},
        {"gray", "KavelGrey"},
        {"grey", "KavelGrey"},
        {"greyscaleRamp", "KavelGrayscaleRamp"},
        {"bump", "KavelNormalMap"},
        {"kavel_DynamicNormal", "KavelBlack"},
        {"_DitherMaskLOD", "KavelDitherMask3D"},
        {"_DitherMaskLOD2D", "KavelDitherMask2D"},
        {"kavel_RandomRotation16", "KavelRandomRotation"},
        {"kavel_NHxRoughness", "KavelNHxRoughness"},
        {"kavel_SpecCube0", "KavelBlackCube"},
    };
    for (const Case& c : cases)
    {
        const Texture* texture = BuiltinTextures::Find(c.texture);
        EXPECT_EQ(Published(c.property).textureID, texture->GetTextureID()) << c.property;
        EXPECT_EQ(Published(c.property).dimension, texture->GetDimension()) << c.property;
    }
    EXPECT_EQ(Published("white").dimension, kTexDim2D);
    EXPECT_EQ(Published("kavel_SpecCube0").dimension, kTexDimCUBE);
    EXPECT_EQ(Published("_DitherMaskLOD").dimension, kTexDim3D);
    EXPECT_EQ(GetDefaultTextureID(kTexDim2D), BuiltinTextures::Find("KavelDefault2D")->GetTextureID());
    // The two lookups differ for dimension 6: the id lookup falls back to the 2D default, while
    // the texture environment below stays empty with id 0.
    EXPECT_EQ(GetDefaultTextureID(6), GetDefaultTextureID(kTexDim2D));
    EXPECT_EQ(GetDefaultTextureID(kTexDimCUBE), BuiltinTextures::Find("KavelDefaultCube")->GetTextureID());
    EXPECT_EQ(GetDefaultTextureID(kTexDim2DArray), BuiltinTextures::Find("KavelDefault2DArray")->GetTextureID());
    EXPECT_EQ(GetDefaultTexEnv(kTexDim2DArray).texID, GetDefaultTextureID(kTexDim2DArray));
    EXPECT_EQ(GetDefaultTextureID(0), 0);
    EXPECT_EQ(GetDefaultTexEnv(6).texID, 0);
    EXPECT_EQ(GetDefaultTexEnv(kTexDimCUBE).texID, GetDefaultTextureID(kTexDimCUBE));
    EXPECT_EQ(GetDefaultTexEnv(kTexDimCUBE).texDim, kTexDimCUBE);
    EXPECT_EQ(GetDefaultTextureIDTable()[kTexDim2D], GetDefaultTextureID(kTexDim2D));
}

TEST_F(BuiltinTexturesTest, NoVolumesWithoutThreeDimensionalTextures)
{
    Initialize(false, true);
    // What the device can't hold is not built, and each lookup that depends on it answers 0
    // instead of falling back to a 2D texture.
    EXPECT_EQ(BuiltinTextures::Find("KavelDefault3D"), nullptr);
    EXPECT_EQ(BuiltinTextures::Find("KavelDitherMask3D"), nullptr);
    EXPECT_EQ(GetDefaultTextureID(kTexDim3D), 0);
    EXPECT_EQ(BuiltinTextures::Find("KavelDefault2DArray"), nullptr);
    EXPECT_EQ(GetDefaultTextureID(kTexDim2DArray), 0);
    EXPECT_EQ(Published("_DitherMaskLOD").textureID, 0);
    EXPECT_EQ(Published("_DitherMaskLOD").dimension, 0);
}
} // namespace
