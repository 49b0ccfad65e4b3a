#pragma once

// The shader asset fixture with the player's text builder (the shader parser
// and runtime build) in place of the fake, on a GLES 3 device whose caps name
// the "gles3 " program blocks. Test code only.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

// Makes the caps name only the "gles3 " program blocks, and puts back what
// they named.
class GLES3ProgramBlocks
{
public:
    void Select()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        m_SavedKeyword = caps.shaderPlatformKeywords[0];
        m_SavedKeywordCount = caps.shaderPlatformKeywordCount;
        caps.shaderPlatformKeywords[0] = "gles3 ";
        caps.shaderPlatformKeywordCount = 1;
    }
    void Restore()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.shaderPlatformKeywords[0] = m_SavedKeyword;
        caps.shaderPlatformKeywordCount = m_SavedKeywordCount;
    }

private:
    const char* m_SavedKeyword = nullptr;
    int32_t m_SavedKeywordCount = 0;
};

class ShaderTextAssetTest : public ShaderAssetTest
{
protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        programBlocks.Select();
        SetGfxDevice(&device);
        InstallShaderTextBuilder();
    }
    void TearDown() override
    {
        ShaderAssetTest::TearDown();
        SetGfxDevice(nullptr);
        programBlocks.Restore();
    }

    VariantTestDevice device;
    GLES3ProgramBlocks programBlocks;
};
