// A script draws on the player's OpenGL ES device with a material of the
// built-in sprite shader: an immediate-mode quad after SetPass into one
// temporary render texture, a blit of a texture through the material into
// another, and the pixels read back from each hold the texels times the tint.
// A refused multi-tap blit leaves its target alone, and a render texture set
// as the target from a script takes the device's draws.
#include "Platform/ScriptRuntime/Exception.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Graphics.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{
namespace kv = KavelEngine;

constexpr int kImmediateTexels = 4;
constexpr int kImmediateTarget = 32; // 8 x 8 pixels per texel
constexpr int kImmediateTexelPixels = kImmediateTarget / kImmediateTexels;
// The material's tint halves green, so a draw that skipped the material's
// properties shows.
constexpr float kImmediateTint[4] = {1.0f, 0.5f, 1.0f, 1.0f};

// Texel (x, y), bottom row first.
ColorRGBA32 ImmediateTexel(int x, int y)
{
    static const uint8_t kLevels[] = {0, 85, 170, 255};
    return ColorRGBA32(kLevels[x], kLevels[y], kLevels[(x + y) % 4], 255);
}

::RenderTexture& EngineRenderTexture(kv::RenderTexture* wrapper)
{
    auto* texture = dynamic_cast<::RenderTexture*>(::Object::IDToPointer(wrapper->GetInstanceID()));
    EXPECT_NE(texture, nullptr);
    return *texture;
}

// The whole of the active target, rows from the bottom.
Image ReadActiveTarget()
{
    Image pixels(kImmediateTarget, kImmediateTarget, kTexFormatRGBA32);
    EXPECT_TRUE(GetGfxDevice()->ReadbackImage(pixels, 0, 0, kImmediateTarget, kImmediateTarget, 0, 0));
    return pixels;
}

// Each texel's block, sampled at its centre, holds the texel times the tint.
void ExpectTintedTexels(kv::RenderTexture* target, const char* what)
{
    kv::RenderTexture::set_active(target);
    const Image pixels = ReadActiveTarget();
    for (int y = 0; y < kImmediateTexels; ++y)
        for (int x = 0; x < kImmediateTexels; ++x)
        {
            const int px = x * kImmediateTexelPixels + kImmediateTexelPixels / 2;
            const int py = y * kImmediateTexelPixels + kImmediateTexelPixels / 2;
            const uint8_t* pixel = pixels.GetRowPtr(py) + px * 4;
            const ColorRGBA32 texel = ImmediateTexel(x, y);
            const uint8_t expected[3] = {texel.r, texel.g, texel.b};
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(pixel[c] - expected[c] * kImmediateTint[c]), 2.0f)
                    << what << " texel " << x << "," << y << " channel " << c;
        }
}

// "Class: message" of the script exception the call raised, or "no raise".
std::string ImmediateRaiseText(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const srt::ScriptException& e)
    {
        ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(e.Get()));
        return std::string(ScriptingClassGetName(klass)) + ": " + srt::ExceptionGetMessage(e.Get());
    }
    return "no raise";
}
} // namespace

TEST_F(SandboxFixture, AScriptDrawsAGLQuadAndBlitsThroughAMaterialIntoTemporaryRenderTextures)
{
    ExpectInFreshProcess(
        [this]
        {
            const std::string data = m_Bundle + "/Data";
            tools::DataFolderOptions options;
            options.spriteScene = true;
            std::string error;
            ASSERT_TRUE(tools::WriteDataFolder(data, options, error)) << error;
            // No frame is needed: the script draws into targets of its own.
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(player.Start(data, m_Bundle, true));

            // The script: a material of the sprites' shader over a filled texture.
            dynamic_array<::Object*> renderers;
            ::Object::FindObjectsOfType(::SpriteRenderer::kClassID, renderers);
            ASSERT_EQ(renderers.size(), 1u);
            auto* renderer = reinterpret_cast<kv::SpriteRenderer*>(GetOrCreateScriptingWrapper(renderers[0]));
            kv::Ref<kv::Material> spriteMaterial = renderer->get_sharedMaterial();
            ASSERT_TRUE(static_cast<bool>(spriteMaterial));
            kv::Material* material = kvapi::NewObject<kv::Material>();
            material->ctor(spriteMaterial->get_shader().object());

            kv::Texture2D* texture = kvapi::NewObject<kv::Texture2D>();
            texture->ctor(kImmediateTexels, kImmediateTexels, kv::TextureFormat::RGBA32, false);
            texture->set_filterMode(kv::FilterMode::Point);
            texture->set_wrapMode(kv::TextureWrapMode::Clamp);
            srt::Array<kv::Color>* colors = kvapi::NewArray<kv::Color>(kImmediateTexels * kImmediateTexels);
            for (int y = 0; y < kImmediateTexels; ++y)
                for (int x = 0; x < kImmediateTexels; ++x)
                {
                    const ColorRGBA32 texel = ImmediateTexel(x, y);
                    (*colors)[y * kImmediateTexels + x] = {texel.r / 255.0f, texel.g / 255.0f, texel.b / 255.0f, 1.0f};
                }
            texture->SetPixels(colors);
            texture->Apply();
            material->SetTexture(srt::StringNew(kv::Material::kMainTextureName), texture);
            material->SetColor(srt::StringNew("_Color"),
                               kv::Color{kImmediateTint[0], kImmediateTint[1], kImmediateTint[2], kImmediateTint[3]});

            // A full-target quad in the unit square, texture coordinates alike.
            kv::Ref<kv::RenderTexture> quadTarget = kv::RenderTexture::GetTemporary(kImmediateTarget, kImmediateTarget);
            ASSERT_TRUE(static_cast<bool>(quadTarget));
            kv::RenderTexture::set_active(quadTarget.object());
            kv::GL::PushMatrix();
            kv::GL::LoadOrtho();
            ASSERT_TRUE(material->SetPass(0));
            kv::GL::Begin(kv::GL::QUADS);
            static const float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (const auto& corner : kCorners)
            {
                kv::GL::TexCoord2(corner[0], corner[1]);
                kv::GL::Vertex3(corner[0], corner[1], 0.0f);
            }
            kv::GL::End();
            kv::GL::PopMatrix();
            ExpectTintedTexels(quadTarget.object(), "quad");

            kv::Ref<kv::RenderTexture> blitTarget = kv::RenderTexture::GetTemporary(kImmediateTarget, kImmediateTarget);
            ASSERT_TRUE(static_cast<bool>(blitTarget));
            kv::Graphics::Blit(texture, blitTarget.object(), material);
            ExpectTintedTexels(blitTarget.object(), "blit");

            // A multi-tap blit without offsets is refused before it binds or
            // draws anything.
            kv::RenderTexture::set_active(quadTarget.object());
            EXPECT_EQ(ImmediateRaiseText(
                          [&] { kv::Graphics::BlitMultiTap(texture, blitTarget.object(), material, nullptr); }),
                      "ArgumentException: offsets is null");
            EXPECT_EQ(GetGfxDevice()->GetActiveRenderColorSurface(0),
                      EngineRenderTexture(quadTarget.object()).GetColorSurface());
            ExpectTintedTexels(blitTarget.object(), "blit after the refused multi-tap blit");

            // A live target binds its colour then its depth buffer; a clear
            // then fills it. Null goes back to the screen.
            kv::Ref<kv::RenderTexture> target = kv::RenderTexture::GetTemporary(kImmediateTarget, kImmediateTarget, 24);
            ASSERT_TRUE(static_cast<bool>(target));
            ::RenderTexture& engineTarget = EngineRenderTexture(target.object());
            kv::Graphics::SetRenderTarget(target.object());
            GfxDevice& device = *GetGfxDevice();
            ASSERT_NE(engineTarget.GetDepthSurface(), nullptr);
            EXPECT_EQ(device.GetActiveRenderColorSurface(0), engineTarget.GetColorSurface());
            EXPECT_EQ(device.GetActiveRenderDepthSurface(), engineTarget.GetDepthSurface());
            kv::GL::Clear(true, true, kv::Color{0.0f, 1.0f, 0.0f, 1.0f});
            const Image cleared = ReadActiveTarget();
            for (int y = 0; y < kImmediateTarget; y += kImmediateTarget - 1)
                for (int x = 0; x < kImmediateTarget; x += kImmediateTarget - 1)
                {
                    const uint8_t* pixel = cleared.GetRowPtr(y) + x * 4;
                    EXPECT_EQ(pixel[0], 0) << x << "," << y;
                    EXPECT_EQ(pixel[1], 255) << x << "," << y;
                    EXPECT_EQ(pixel[2], 0) << x << "," << y;
                }
            kv::Graphics::SetRenderTarget(nullptr);
            EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());

            kv::RenderTexture::ReleaseTemporary(quadTarget.object());
            kv::RenderTexture::ReleaseTemporary(blitTarget.object());
            kv::RenderTexture::ReleaseTemporary(target.object());
            player.Stop();
        },
        [this] { TearDown(); });
}
