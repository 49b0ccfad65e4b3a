#pragma once
// The camera effects on a GL device (the direct test device or the threaded
// client in front of one): their shaders read from the effects' folder, the
// engine's own copy shader, pixels read back from the active target, and the
// scenes that more than one device runs. Test code only.
#include "Game/ImageEffects/DepthOfFieldEffects.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace effects_test
{
inline std::string PixelText(uint32_t rgba)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", rgba);
    return text;
}
// Each channel within `tolerance` of the expected one.
inline bool PixelNear(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance)
            return false;
    }
    return true;
}

// The plain copies of the camera effects go through the engine's own copy
// shader in place of the recording one.
inline void UseEngineCopyShader(Shader* copy)
{
    ASSERT_NE(copy, nullptr);
    ScriptMapper* mapper = GetScriptMapper();
    for (auto it = mapper->m_Shaders.m_ObjectToName.begin(); it != mapper->m_Shaders.m_ObjectToName.end();)
        it = it->second == "Hidden/BlitCopy" ? mapper->m_Shaders.m_ObjectToName.erase(it) : std::next(it);
    mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(copy)] = "Hidden/BlitCopy";
    mapper->m_Shaders.RebuildNameIndex();
    if (Material* recordingCopy = GetBlitCopyMaterial())
        DestroySingleObject(recordingCopy);
}
constexpr char kEngineCopyShader[] = "../../../Tools/Shaders/Builtin/BlitCopy";

// A square target cleared black with one white texel in the middle, or all black.
inline RenderTexture* OneBrightTexel(RenderTexture* target, bool bright)
{
    EXPECT_TRUE(RenderTexture::SetActive(target));
    const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    GetGfxDevice()->Clear(kGfxClearColor, black, 1.0f, 0);
    if (bright)
    {
        const int32_t middle = target->GetWidth() / 2;
        GetGfxDevice()->SetScissorRect(RectInt{middle, middle, 1, 1});
        GetGfxDevice()->Clear(kGfxClearColor, white, 1.0f, 0);
        GetGfxDevice()->DisableScissor();
    }
    return target;
}

class EffectGLESTest : public EffectTest
{
protected:
    // The effect's shader as the shader tool reads it from its folder.
    Shader* LoadEffectShader(const char* name)
    {
        tools::ShaderAsset asset;
        std::string error;
        EXPECT_TRUE(tools::ReadShaderSource(std::string(KAVEL_EFFECT_SHADERS) + "/" + name,
                                            tools::ShaderCodeForm::kBlob, asset, error))
            << error;
        Shader* shader = ProduceShaderFromAsset(asset);
        made.push_back(shader);
        return shader;
    }
    // The active target's pixel at (x, y) as 0xRRGGBBAA, read through the current device.
    static uint32_t ReadPixel(int32_t x, int32_t y)
    {
        Image rgba(1, 1, kTexFormatRGBA32);
        EXPECT_TRUE(GetGfxDevice()->ReadbackImage(rgba, x, y, 1, 1, 0, 0));
        const uint8_t* p = rgba.GetImageData();
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    // A 4 x 4 white sprite.
    ::Texture2D* MakeWhiteSprite()
    {
        ::Texture2D* sprite = ::Texture2D::CreateForScript(4, 4, kTexFormatRGBA32, false, false, 0);
        made.push_back(sprite);
        ColorRGBA32 white[16];
        for (ColorRGBA32& texel : white)
            texel = ColorRGBA32(255, 255, 255, 255);
        sprite->SetPixels32(0, white, 16);
        sprite->Apply(false, false);
        return sprite;
    }
    // One frame of the bokeh depth of field at full resolution (the compute
    // path) from a 32 x 32 source with one bright texel in the middle, at the
    // focal depth or far behind it: the destination's pixels row by row, their
    // alpha (the circle of confusion) set to 0xFF.
    std::vector<uint32_t> ComputeBokehFrame(bool inFocus, float strength, ::Texture2D* sprite)
    {
        const float focus = (10.0f - 0.3f) / 999.7f;
        // Every pixel's depth fraction is 1 / _ZBufferParams.y whatever the depth
        // texture holds (the device's built-in vector 40, set per camera otherwise).
        GetGfxDevice()->GetBuiltinValues().vectors[40] = Vector4f(0.0f, 1.0f / (inFocus ? focus : 0.5f), 0.0f, 0.0f);
        auto wrap = [this](const char* name) { return ScriptWrapperOf<KavelEngine::Shader>(LoadEffectShader(name)); };
        auto* effect = AddBehaviour<kvfx::DepthOfFieldEffect>(true,
                                                              [&](kvfx::DepthOfFieldEffect& e)
                                                              {
                                                                  e.mainShader = wrap("DepthOfField");
                                                                  e.bokehShader = wrap("DepthOfFieldBokeh");
                                                                  e.bokehSprite = ScriptWrapperOf<KavelEngine::Texture2D>(sprite);
                                                                  e.blurVariant = 1;
                                                                  e.fullResolution = true;
                                                                  e.bokehSize = 1.5f;
                                                                  e.bokehStrength = strength;
                                                              });
        std::vector<uint32_t> frame;
        RenderTexture* source = MakeTexture(32, 32);
        RenderTexture* destination = MakeTexture(32, 32);
        EXPECT_TRUE(source->Create() && destination->Create());
        OneBrightTexel(source, true);
        log.clear();
        effect->OnRenderImage(WrapperOf(source), WrapperOf(destination));
        for (const LogCapture::Line& line : log.lines())
            ADD_FAILURE() << line.text;
        EXPECT_TRUE(effect->bokehMaterial) << "the compute path runs";
        EXPECT_TRUE(RenderTexture::SetActive(destination));
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                frame.push_back(ReadPixel(x, y) | 0xFF);
        EngineBehaviourOf(effect)->SetEnabled(false);
        return frame;
    }
    // The bokeh scene's frames on the current device: at the focal depth the
    // image comes out as it went in (within 2 per channel); far behind it the
    // bright texel's point becomes a sprite over more than one texel (the
    // texels a strength of 2.5 leaves different from a strength of 0).
    void ExpectComputeBokehFrames()
    {
        ::Texture2D* sprite = MakeWhiteSprite();
        const std::vector<uint32_t> inFocus = ComputeBokehFrame(true, 2.5f, sprite);
        ASSERT_EQ(inFocus.size(), size_t(32 * 32));
        for (int32_t i = 0; i < 32 * 32; ++i)
        {
            const uint32_t expected = i == 16 * 32 + 16 ? 0xFFFFFFFFu : 0x000000FFu;
            EXPECT_TRUE(PixelNear(inFocus[size_t(i)], expected, 2)) << i << ": " << PixelText(inFocus[size_t(i)]);
        }
        const std::vector<uint32_t> far[2] = {ComputeBokehFrame(false, 0.0f, sprite),
                                              ComputeBokehFrame(false, 2.5f, sprite)};
        int32_t changed = 0;
        for (int32_t i = 0; i < 32 * 32; ++i)
            changed += far[0][size_t(i)] != far[1][size_t(i)] ? 1 : 0;
        EXPECT_GT(changed, 1) << "the sprite covers more than one texel";
    }
};
} // namespace effects_test
