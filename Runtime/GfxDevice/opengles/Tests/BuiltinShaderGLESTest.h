#pragma once

// The GL test device (Mesa) with the texture classes, the shared pass
// context and the temporary render texture pool, drawing with the built-in
// shaders as the data tools store them. Test code only.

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

#include <string>
#include <vector>

class BuiltinShaderGLESTest : public ShaderAssetTest, protected TestDeviceGLESOwner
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

    // The unit-square orthographic projection that blit quads are drawn in.
    void LoadUnitSquareMatrices()
    {
        Matrix4x4f ortho, identity;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        identity.SetIdentity();
        device->SetProjectionMatrix(ortho);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
    }

    // A pass of the shader as a blit quad over the whole active target. The
    // pass takes the state of its key-0 set: state that names properties
    // needs a material's key.
    void DrawPassOverTarget(Shader& shader, int32_t pass, const ShaderPropertySheet& properties, bool flip = false)
    {
        LoadUnitSquareMatrices();
        Shadeform::Pass& p = shader.GetRuntimeShader()->GetSubShader(0).GetPass(pass);
        const ShaderChannelBindings* channels =
            p.ApplyPass(0, &properties, *GetSharedPassContext(), shader.GetInstanceID(), 0, nullptr, nullptr);
        DrawBlitQuad(*device, channels, flip, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    }

    GLES3ProgramBlocks programBlocks;
};
