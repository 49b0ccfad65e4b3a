// The deferred paths' built-in shaders, as the data tools store them, drawn
// on Mesa: the final pass turns an LDR light buffer into colours on
// non-background pixels only, and the reflections combine multiplies into an
// LDR light buffer and adds into an HDR one.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/BuiltinShaderGLESTest.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>

namespace
{
FastPropertyName DeferredGLESName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

class DeferredBuiltinShaderGLES : public BuiltinShaderGLESTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        BuiltinShaderGLESTest::SetUp();
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        for (RenderTexture* texture : taken)
            GetTemporaryRenderTexturePool()->Release(texture);
        BuiltinShaderGLESTest::TearDown();
    }

    // A 16 x 16 pool texture cleared to the colour (depth 1, stencil 0).
    RenderTexture* Target(const ColorRGBA& color, int32_t depthFormat = kRTDepthNone)
    {
        RenderTexture* texture =
            GetTemporaryRenderTexturePool()->Get(16, 16, depthFormat, 0, 0, kRTReadWriteLinear, 0, 1);
        EXPECT_NE(texture, nullptr);
        taken.push_back(texture);
        EXPECT_TRUE(RenderTexture::SetActive(texture));
        const float rgba[4] = {color.r, color.g, color.b, color.a};
        device->Clear(kGfxClearAll, rgba, 1.0f, 0);
        return texture;
    }

    // Within 2 per channel: 8-bit buffers and the log and power round.
    void ExpectPixelNear(int32_t x, int32_t y, uint32_t expected)
    {
        const uint32_t actual = ActivePixel(x, y);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int((actual >> shift) & 0xFF), int((expected >> shift) & 0xFF), 2)
                << std::hex << "pixel (" << x << ", " << y << ") is " << actual << ", expected " << expected;
    }

    std::vector<RenderTexture*> taken;
};
} // namespace

TEST_F(DeferredBuiltinShaderGLES, FinalPassDecodesTheLightBufferWhereTheStencilMarksAnObject)
{
    Shader* shading = LoadBuiltinShader("Hidden/Internal-DeferredLights");
    ASSERT_NE(shading, nullptr);
    ASSERT_TRUE(shading->IsSupported());
    // The LDR light buffer holds 2^-colour: (0.5, 1, 1) is (1, 0, 0).
    RenderTexture* lightBuffer = Target(ColorRGBA(0.5f, 1.0f, 1.0f, 1.0f));
    // The camera target cleared to blue; the left half holds objects (bit 7).
    Target(ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f), kRTDepth24Stencil);
    device->SetScissorRect({0, 0, 8, 16});
    const float unused[4] = {};
    device->Clear(kGfxClearStencil, unused, 1.0f, 0x80);
    device->DisableScissor();

    GetSharedPassContext()->m_Properties.SetFloat(DeferredGLESName("_StencilNonBackground"), 0, 128.0f);
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetTexture(DeferredGLESName("_LightBuffer"), lightBuffer);
    DrawPassOverTarget(*shading, 1, sheet);
    for (int32_t y : {0, 15})
    {
        ExpectPixelNear(2, y, 0xFF0000FFu);
        ExpectPixelNear(13, y, 0x0000FFFFu);
    }
}

TEST_F(DeferredBuiltinShaderGLES, ReflectionsMultiplyIntoAnLDRBufferAndAddIntoAnHDRBuffer)
{
    Shader* reflections = LoadBuiltinShader("Hidden/Internal-DeferredProbeReflections");
    ASSERT_NE(reflections, nullptr);
    ASSERT_TRUE(reflections->IsSupported());
    Material* material = Material::CreateMaterial(reflections, 0);
    made.push_back(material);
    const struct
    {
        const char* what;
        float srcBlend, dstBlend;
        ColorRGBA lightBuffer;
        uint32_t expected;
    } cases[] = {
        // 2^-reflection times the buffer: (2^-0.5 x 1, 1 x 1, 1 x 0.5, 1 x 1).
        {"LDR: destination colour, zero", 2, 0, {1.0f, 1.0f, 0.5f, 1.0f}, 0xB4FF80FFu},
        // Reflection plus the buffer, alpha untouched.
        {"HDR: one, one", 1, 1, {0.25f, 0.25f, 0.5f, 1.0f}, 0xBF4080FFu},
    };
    RenderTexture* reflectionBuffer = Target(ColorRGBA(0.5f, 0.0f, 0.0f, 1.0f));
    material->SetTexture(DeferredGLESName("_CameraReflectionsTexture"), reflectionBuffer);
    GetSharedPassContext()->m_Properties.SetFloat(DeferredGLESName("_LightAsQuad"), 0, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Target(c.lightBuffer);
        material->SetFloat(DeferredGLESName("_SrcBlend"), c.srcBlend);
        material->SetFloat(DeferredGLESName("_DstBlend"), c.dstBlend);
        LoadUnitSquareMatrices();
        DrawBlitQuad(*device, material->SetPass(1, *GetSharedPassContext(), 0), false, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        ExpectPixelNear(8, 8, c.expected);
    }
}
