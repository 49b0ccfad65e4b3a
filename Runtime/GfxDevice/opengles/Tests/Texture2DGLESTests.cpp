// Texture2D on Mesa: pixels set on the CPU upload through the GL device, a
// blit draws them into a render texture and ReadPixels brings them back into
// another texture; a cleared target reads back into part of a texture.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/opengles/Tests/BuiltinShaderGLESTest.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Takes pixels from CPU memory through the GL device and back, and compares bytes at the end. The
// fixture registers the texture class, keeps a list of the textures it makes and reads their level
// 0. One test chains SetPixels32, Apply, a blit into a pooled render texture and ReadPixels into a
// second texture; the other clears a target and checks which texels a rectangle partly outside it
// changes. Both need the render texture to stay active until ReadPixels has run.
class Texture2DGLES : public BuiltinShaderGLESTest
{
protected:
    void SetUp() override
    {
        // Registered ahead of the base set-up, so the class is already known while that runs.
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        BuiltinShaderGLESTest::SetUp();
    }

    Texture2D* MakeTexture(int32_t width, int32_t height, TextureFormat format, bool mips)
    {
        Texture2D* texture = Texture2D::CreateForScript(width, height, format, mips, true, 0);
        // A failed creation is not recorded, so the caller has to check the result for null.
        if (texture != nullptr)
            made.push_back(texture);
        return texture;
    }

    // The texture's level 0 as RGBA bytes.
    static std::vector<ColorRGBA32> Pixels(const Texture2D& texture)
    {
        // The cast widens the width first, so the product is computed in size_t and not in
        // int32_t.
        std::vector<ColorRGBA32> pixels(size_t(texture.GetDataWidth()) * texture.GetDataHeight());
        EXPECT_TRUE(texture.GetPixels32(0, pixels.data(), static_cast<int>(pixels.size())));
        return pixels;
    }
};
} // namespace

TEST_F(Texture2DGLES, PixelsUploadDrawAndReadBackUnchanged)
{
    Shader* blit = LoadBuiltinShader("Hidden/BlitCopy");
    ASSERT_NE(blit, nullptr);
    ASSERT_TRUE(blit->IsSupported());
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");

    struct Case
    {
        TextureFormat format;
        int32_t width, height;
        bool mips;
        TextureFormat readFormat;
        bool flip;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, 4, 4, false, kTexFormatARGB32, false},
        {kTexFormatARGB32, 8, 4, true, kTexFormatARGB32, false},
        // Sizes that are not powers of two upload as they are on GLES 3.
        {kTexFormatRGB24, 5, 3, false, kTexFormatRGB24, false},
        {kTexFormatRGBA32, 6, 5, true, kTexFormatARGB32, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.width << " x " << c.height
                                        << (c.flip ? ", flipped" : ""));
        Texture2D* source = MakeTexture(c.width, c.height, c.format, c.mips);
        ASSERT_NE(source, nullptr);
        // Every pixel its own colour, every channel its own value.
        std::vector<ColorRGBA32> colours;
        // Red for x = 7 is 40 * 7 + 1 = 281, which wraps to 25 and still differs from the other
        // seven columns. RGB24 stores no alpha, so 255 is expected there; otherwise alpha falls by
        // 30 per row, down to 135 at y = 4.
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                colours.emplace_back(uint8_t(40 * x + 1), uint8_t(50 * y + 2), uint8_t(17 * (x + y) + 3),
                                     c.format == kTexFormatRGB24 ? 255 : uint8_t(255 - 30 * y));
        ASSERT_TRUE(source->SetPixels32(0, colours.data(), static_cast<int>(colours.size())));
        source->Apply(c.mips, false);
        ASSERT_TRUE(source->IsUploaded());

        TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
        // Target and source have the same size and the target is linear, so the blit maps texel to
        // pixel and the bytes can be compared exactly.
        RenderTexture* target = pool.Get(c.width, c.height, kRTDepthNone, 0, 0, kRTReadWriteLinear, 0, 1);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(RenderTexture::SetActive(target));
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetTexture(mainTex, source);
        DrawPassOverTarget(*blit, 0, sheet);

        Texture2D* copy = MakeTexture(c.width, c.height, c.readFormat, false);
        ASSERT_NE(copy, nullptr);
        // Reads from the active render target, so the target is deactivated and given back to the
        // pool only afterwards.
        copy->ReadPixels(0, 0, 0, c.width, c.height, 0, 0, c.flip, false);
        RenderTexture::SetActive(nullptr);
        pool.Release(target);

        std::vector<ColorRGBA32> expected = colours;
        // Row y of the flipped copy is row height - 1 - y of the source. At 6 x 5, row 0 comes
        // from colours 24 to 29, the last row.
        if (c.flip)
            for (int32_t y = 0; y < c.height; ++y)
                std::copy(colours.begin() + (c.height - 1 - y) * c.width, colours.begin() + (c.height - y) * c.width,
                          expected.begin() + y * c.width);
        EXPECT_EQ(Pixels(*copy), expected);
    }
}

TEST_F(Texture2DGLES, ReadPixelsCopiesAClearedTargetIntoPartOfTheTexture)
{
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    RenderTexture* target = pool.Get(16, 16, kRTDepthNone, 0, 0, kRTReadWriteLinear, 0, 1);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    // Green 0.5 is 127.5 in eight bits and is expected to read back as 128.
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    device->Clear(kGfxClearColor, orange, 1.0f, 0);

    Texture2D* texture = MakeTexture(8, 8, kTexFormatARGB32, false);
    ASSERT_NE(texture, nullptr);
    // The background differs from the clear colour in red and green, so a texel written by mistake
    // shows up.
    const std::vector<ColorRGBA32> black(64, ColorRGBA32(0, 0, 0, 255));
    ASSERT_TRUE(texture->SetPixels32(0, black.data(), 64));
    // From (-2, 0): two columns fall off the left, so the copy is 2 x 3.
    texture->ReadPixels(0, -2, 0, 4, 3, 5, 1, false, false);
    RenderTexture::SetActive(nullptr);
    pool.Release(target);

    const std::vector<ColorRGBA32> pixels = Pixels(*texture);
    for (int32_t y = 0; y < 8; ++y)
    {
        for (int32_t x = 0; x < 8; ++x)
        {
            // Clipping on the left narrows the copy but does not move it: the two remaining
            // columns still start at destination x = 5, and the three rows fill y = 1 to 3.
            const bool inside = x >= 5 && x < 7 && y >= 1 && y < 4;
            EXPECT_EQ(pixels[y * 8 + x], inside ? ColorRGBA32(255, 128, 0, 255) : black[0]) << x << ", " << y;
        }
    }
}
