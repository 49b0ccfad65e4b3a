#pragma once

// The shader asset fixture with the player's text builder (the shader parser
// and runtime build) in place of the fake, on a GLES 3 device whose caps name
// the "gles3 " program blocks. Test code only.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

class ShaderTextAssetTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        savedKeyword = caps.shaderPlatformKeywords[0];
        savedKeywordCount = caps.shaderPlatformKeywordCount;
        caps.shaderPlatformKeywords[0] = "gles3 ";
        caps.shaderPlatformKeywordCount = 1;
        SetGfxDevice(&device);
        InstallShaderTextBuilder();
    }
    void TearDown() override
    {
        ShaderAssetTest::TearDown();
        SetGfxDevice(nullptr);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.shaderPlatformKeywords[0] = savedKeyword;
        caps.shaderPlatformKeywordCount = savedKeywordCount;
    }

    VariantTestDevice device;
    const char* savedKeyword = nullptr;
    int32_t savedKeywordCount = 0;
};
