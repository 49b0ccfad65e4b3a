#pragma once

// Blits and command buffers on the recording device: render-texture caps,
// materials on text shaders, a pool whose full-size temporaries are
// 32 x 16, and "Hidden/BlitCopy" on request. Test code only.

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Tests/FixedCameraRect.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Render textures of any size with colour formats 0, 2, shadow map and depth, for
// the lifetime of the object; the caps it changes are put back after.
class FilterCapsScope
{
public:
    FilterCapsScope()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        m_RenderTextures = caps.hasRenderTextures;
        m_NpotLevel = caps.renderTextureNpotLevel;
        m_Clip = caps.clipDepthMinusOneToOne;
        for (int i = 0; i < 4; ++i)
            m_Formats[i] = caps.renderTextureFormatSupported[kFormats[i]];
        caps.hasRenderTextures = true;
        caps.renderTextureNpotLevel = 2;
        for (int32_t format : kFormats)
            caps.renderTextureFormatSupported[format] = true;
    }
    ~FilterCapsScope()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = m_RenderTextures;
        caps.renderTextureNpotLevel = m_NpotLevel;
        caps.clipDepthMinusOneToOne = m_Clip;
        for (int i = 0; i < 4; ++i)
            caps.renderTextureFormatSupported[kFormats[i]] = m_Formats[i];
    }
    FilterCapsScope(const FilterCapsScope&) = delete;
    FilterCapsScope& operator=(const FilterCapsScope&) = delete;

private:
    static constexpr int32_t kFormats[4] = {0, 2, kRTFormatShadowmap, kRTFormatDepth};
    bool m_RenderTextures;
    int32_t m_NpotLevel;
    bool m_Clip;
    bool m_Formats[4];
};

// Flips a render texture's texel height where the device would not.
inline void SetFlippedTexelHeight(RenderTexture& texture, bool flipped)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool clip = caps.clipDepthMinusOneToOne;
    caps.clipDepthMinusOneToOne = false;
    texture.SetTexelHeightSign(flipped);
    caps.clipDepthMinusOneToOne = clip;
}

// A recorded call with its float arguments as the recording device writes them.
inline std::string RecordedCall(const char* name, std::initializer_list<float> values)
{
    std::string text = name;
    text += " ";
    for (float value : values)
        text += std::to_string(value) + " ";
    return text;
}

// Materials on text shaders (two passes unless said), drawn on the
// recording device with a pool and the shared pass context.
class RecordingBlitTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                               nullptr, &RenderTexture::CleanupClass);
        MaterialTest::SetUp();
        caps = std::make_unique<FilterCapsScope>();
        SetGfxDevice(&recorder);
        CreateSharedPassContext();
        CreateTemporaryRenderTexturePool();
        // Full-size temporaries are 32 x 16.
        SetFixedCameraRect(Rectf(0, 0, 32, 16), true);
    }
    void TearDown() override
    {
        SetManagerInContext(ManagerContext::kScriptMapper, nullptr);
        SetRenderTextureCameraHooks(nullptr);
        DestroyTemporaryRenderTexturePool();
        DestroySharedPassContext();
        DestroyMaterials();
        SetGfxDevice(&device);
        caps.reset();
        MaterialTest::TearDown();
    }
    RenderTexture* MakeRT(int32_t width, int32_t height)
    {
        auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
        texture->ResetToDefaults();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetDepthFormat(kRTDepthNone);
        texture->AwakeAfterLoad(4);
        made.push_back(texture);
        return texture;
    }
    Material* MakeNamedMaterial(Shader* shader, const char* name)
    {
        Material* material = MakeMaterial(shader);
        material->SetName(name);
        return material;
    }
    // "Hidden/BlitCopy" with one pass, found by name.
    Shader* InstallBlitCopyShader()
    {
        Shader* shader = MakeShader("Shader \"Hidden/BlitCopy\" { Properties { _MainTex (\"t\", 2D) = \"white\" {} } "
                                    "SubShader { " +
                                    MaterialTestPass("") + " } }");
        auto* mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID));
        made.push_back(mapper);
        mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(shader)] = "Hidden/BlitCopy";
        mapper->m_Shaders.RebuildNameIndex();
        SetManagerInContext(ManagerContext::kScriptMapper, mapper);
        return shader;
    }
    std::vector<std::string> CallsStarting(const char* prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& call : recorder.calls)
            if (call.rfind(prefix, 0) == 0)
                lines.push_back(call);
        return lines;
    }
    ShaderPassContext& Context() { return *GetSharedPassContext(); }

    RecordingGfxDevice recorder;
    std::unique_ptr<FilterCapsScope> caps;
};
