// The clear and blit quads on Mesa with the built-in shaders as the data
// tools store them: a clear quad drawn into part of a render texture leaves
// the rest of the target as it was; a blit copies a texture upright or
// flipped.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
class ClearQuadGLES : public ShaderAssetTest, protected TestDeviceGLESOwner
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
    }
    void TearDown() override
    {
        DestroyTemporaryRenderTexturePool();
        DestroySharedPassContext();
        ShaderAssetTest::TearDown();
        programBlocks.Restore();
        SetGfxDevice(nullptr);
        SetGfxContextLevel(kGLLevelNone);
        DestroyTestDevice();
        CleanupPropertyNameRegistry();
    }

    // A built-in shader as the data tools store it, loaded on this device.
    Shader* LoadBuiltinShader(const std::string& name)
    {
        std::vector<tools::ShaderAsset> shaders;
        std::string error;
        EXPECT_TRUE(tools::ReadBuiltinShaders(tools::DataFolderOptions(), shaders, error)) << error;
        for (const tools::ShaderAsset& asset : shaders)
        {
            if (asset.name != name)
                continue;
            Shader* shader = ProduceShaderFromAsset(asset);
            made.push_back(shader);
            return shader;
        }
        return nullptr;
    }

    // The active target's pixel (x, y), bottom-up, as 0xRRGGBBAA.
    GLES3ProgramBlocks programBlocks;
};
} // namespace

TEST_F(ClearQuadGLES, TheQuadClearsTheViewportOnly)
{
    Shader* clear = LoadBuiltinShader("Hidden/InternalClear");
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->IsSupported());

    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    RenderTexture* texture = pool.Get(16, 16, kRTDepth24Stencil, 0, 0, kRTReadWriteLinear, 0, 1);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device->Clear(kGfxClearAll, blue, 1.0f, 0);

    device->SetViewport({0, 0, 8, 16});
    DrawClearQuadWithShader(clear, kGfxClearColor | kGfxClearDepth, ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(ActivePixel(0, 0), 0xFF8000FFu);
    EXPECT_EQ(ActivePixel(7, 15), 0xFF8000FFu);
    EXPECT_EQ(ActivePixel(8, 0), 0x0000FFFFu);
    EXPECT_EQ(ActivePixel(15, 15), 0x0000FFFFu);

    // Pass 0 writes no colour.
    device->SetViewport({8, 0, 8, 16});
    DrawClearQuadWithShader(clear, 0, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(ActivePixel(12, 8), 0x0000FFFFu);

    RenderTexture::SetActive(nullptr);
    pool.Release(texture);
}

TEST_F(ClearQuadGLES, TheBlitQuadCopiesUprightOrFlipped)
{
    Shader* clear = LoadBuiltinShader("Hidden/InternalClear");
    Shader* blit = LoadBuiltinShader("Hidden/BlitCopy");
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(blit, nullptr);
    ASSERT_TRUE(blit->IsSupported());

    // The source: blue with a red bottom half.
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    RenderTexture* source = pool.Get(16, 16, kRTDepthNone, 0, 0, kRTReadWriteLinear, 0, 1);
    RenderTexture* destination = pool.Get(16, 16, kRTDepthNone, 0, 0, kRTReadWriteLinear, 0, 1);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    ASSERT_TRUE(RenderTexture::SetActive(source));
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device->Clear(kGfxClearColor, blue, 1.0f, 0);
    device->SetViewport({0, 0, 16, 8});
    DrawClearQuadWithShader(clear, kGfxClearColor, ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f), nullptr);
    ASSERT_EQ(ActivePixel(4, 4), 0xFF0000FFu);

    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetTexture(mainTex, source);
    Matrix4x4f ortho, identity;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    identity.SetIdentity();
    for (bool flip : {false, true})
    {
        SCOPED_TRACE(flip ? "flipped" : "upright");
        ASSERT_TRUE(RenderTexture::SetActive(destination));
        device->SetProjectionMatrix(ortho);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        Shadeform::Pass& pass = blit->GetRuntimeShader()->GetSubShader(0).GetPass(0);
        const ShaderChannelBindings* channels =
            pass.ApplyPass(0, &sheet, *GetSharedPassContext(), blit->GetInstanceID(), 0, nullptr, nullptr);
        DrawBlitQuad(*device, channels, flip, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_EQ(ActivePixel(8, 2), flip ? 0x0000FFFFu : 0xFF0000FFu);
        EXPECT_EQ(ActivePixel(8, 13), flip ? 0xFF0000FFu : 0x0000FFFFu);
    }
    RenderTexture::SetActive(nullptr);
    pool.Release(source);
    pool.Release(destination);
}
