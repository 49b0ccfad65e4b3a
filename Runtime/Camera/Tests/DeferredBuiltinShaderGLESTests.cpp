// The deferred paths' built-in shaders, as the data tools store them, drawn
// on Mesa: the final pass turns an LDR light buffer into colours on
// non-background pixels only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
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

class DeferredBuiltinShaderGLES : public ShaderAssetTest, protected TestDeviceGLESOwner
{
protected:
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override
    {
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                               nullptr, &RenderTexture::CleanupClass);
        ShaderAssetTest::SetUp();
        ASSERT_TRUE(MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
        SetGfxDevice(device.get());
        SetGfxContextLevel(kGLLevelES30);
        programBlocks.Select();
        InstallShaderTextBuilder();
        CreateSharedPassContext();
        CreateTemporaryRenderTexturePool();
        pool = GetTemporaryRenderTexturePool();
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        for (RenderTexture* texture : taken)
            pool->Release(texture);
        DestroyTemporaryRenderTexturePool();
        DestroySharedPassContext();
        ShaderAssetTest::TearDown();
        programBlocks.Restore();
        SetGfxDevice(nullptr);
        SetGfxContextLevel(kGLLevelNone);
        DestroyTestDevice();
        CleanupPropertyNameRegistry();
    }

    Shader* LoadBuiltin(const std::string& name)
    {
        std::vector<tools::ShaderAsset> shaders;
        std::string error;
        EXPECT_TRUE(tools::ReadBuiltinShaders(tools::DataFolderOptions(), shaders, error)) << error;
        for (const tools::ShaderAsset& asset : shaders)
            if (asset.name == name)
            {
                Shader* shader = ProduceShaderFromAsset(asset);
                made.push_back(shader);
                return shader;
            }
        return nullptr;
    }

    // A 16 x 16 pool texture cleared to the colour (depth 1, stencil 0).
    RenderTexture* Target(const ColorRGBA& color, int32_t depthFormat = kRTDepthNone)
    {
        RenderTexture* texture = pool->Get(16, 16, depthFormat, 0, 0, kRTReadWriteLinear, 0, 1);
        EXPECT_NE(texture, nullptr);
        taken.push_back(texture);
        EXPECT_TRUE(RenderTexture::SetActive(texture));
        const float rgba[4] = {color.r, color.g, color.b, color.a};
        device->Clear(kGfxClearAll, rgba, 1.0f, 0);
        return texture;
    }

    // Pass `pass` over the whole active target under the unit-square
    // orthographic projection.
    void DrawPass(Shader& shader, int32_t pass, const ShaderPropertySheet& sheet)
    {
        Matrix4x4f ortho, identity;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        identity.SetIdentity();
        device->SetProjectionMatrix(ortho);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        Shadeform::Pass& p = shader.GetRuntimeShader()->GetSubShader(0).GetPass(pass);
        const ShaderChannelBindings* channels =
            p.ApplyPass(0, &sheet, *GetSharedPassContext(), shader.GetInstanceID(), 0, nullptr, nullptr);
        DrawBlitQuad(*device, channels, false, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    }

    // Within 2 per channel: 8-bit buffers and the log and power round.
    void ExpectPixelNear(int32_t x, int32_t y, uint32_t expected)
    {
        const uint32_t actual = ActivePixel(x, y);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int((actual >> shift) & 0xFF), int((expected >> shift) & 0xFF), 2)
                << std::hex << "pixel (" << x << ", " << y << ") is " << actual << ", expected " << expected;
    }

    GLES3ProgramBlocks programBlocks;
    TemporaryRenderTexturePool* pool = nullptr;
    std::vector<RenderTexture*> taken;
};
} // namespace

TEST_F(DeferredBuiltinShaderGLES, FinalPassDecodesTheLightBufferWhereTheStencilMarksAnObject)
{
    Shader* shading = LoadBuiltin("Hidden/Internal-DeferredLights");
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
    DrawPass(*shading, 1, sheet);
    for (int32_t y : {0, 15})
    {
        ExpectPixelNear(2, y, 0xFF0000FFu);
        ExpectPixelNear(13, y, 0x0000FFFFu);
    }
}
