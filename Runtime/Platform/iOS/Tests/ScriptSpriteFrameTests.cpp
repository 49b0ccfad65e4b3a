// A script draws on the player: it fills a texture's pixels, cuts a sprite
// from it and shows it on the default data's sprite renderer, and the frame
// the OpenGL ES device renders holds those colours.
#include "Platform/System/DriverOptions.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Image/Image.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Has to agree with the "128x128" argument the driver options are parsed from, since the readback
// and the sampling positions are worked out from this number.
constexpr int kScriptFrameScreen = 128;
constexpr int kScriptFrameTexels = 4;

// Texel (x, y), bottom row first: channels from a few well-spaced byte values.
ColorRGBA32 ScriptFrameTexel(int x, int y)
{
    // Both coordinates index this table, so they must stay within 0 to 3. Red tells the columns
    // apart and green the rows, so a mirrored or transposed picture fails: texel (3, 2) is (255,
    // 170, 85), while (2, 3) is (170, 255, 85).
    static const uint8_t kLevels[] = {0, 85, 170, 255};
    return ColorRGBA32(kLevels[x], kLevels[y], kLevels[(x + y) % 4], 255);
}
} // namespace

// 4 x 4 texels at 100 pixels per unit, scaled by 25 on the camera's two-unit
// view: one unit in the middle of the 128 x 128 screen, 16 x 16 pixels per texel.
TEST_F(SandboxFixture, AScriptFilledTextureShowsOnASpriteRendererInTheFrame)
{
    // The body reconfigures the current device and installs a screen manager, which would
    // otherwise carry over into later tests in the same process.
    ExpectInFreshProcess(
        [this]
        {
            namespace kv = KavelEngine;
            const std::string data = m_Bundle + "/Data";
            tools::DataFolderOptions options;
            options.spriteScene = true;
            std::string error;
            ASSERT_TRUE(tools::WriteDataFolder(data, options, error)) << error;
            sys::DriverOptions driver;
            // The first entry stands in the program name's place, and the count passed to the
            // parser has to equal the number of entries.
            const char* const arguments[] = {"kavel", "-kavel-screen", "128x128"};
            ASSERT_TRUE(sys::ParseDriverOptions(3, arguments, driver, error)) << error;
            PlayerOnGLES player;
            // The parsed screen size and the screen manager are both in place before the player
            // starts.
            sys::Device::Current().Configure(driver.device);
            InstallScreenManagerIPhone();
            // A fatal assertion inside Start returns from Start alone; the wrapper ends this body
            // too, so no script calls run on a player that failed to start.
            ASSERT_NO_FATAL_FAILURE(player.Start(data, m_Bundle, true));
            KavelOrientationChanged(kScriptFrameScreen, kScriptFrameScreen, 1);

            // The script.
            kv::Texture2D* texture = kvapi::NewObject<kv::Texture2D>();
            texture->ctor(kScriptFrameTexels, kScriptFrameTexels, kv::TextureFormat::RGBA32, false);
            // Point filtering keeps each block one flat colour. The sampled pixel's centre lies
            // 8.5 / 16 into its texel, so linear filtering would mix in about 3% of a neighbour,
            // some 2.7 levels for a step of 85, which already exceeds the tolerance.
            texture->set_filterMode(kv::FilterMode::Point);
            srt::Array<kv::Color>* colors = kvapi::NewArray<kv::Color>(kScriptFrameTexels * kScriptFrameTexels);
            for (int y = 0; y < kScriptFrameTexels; ++y)
                for (int x = 0; x < kScriptFrameTexels; ++x)
                {
                    // A level of 85 becomes 85 / 255, a third, and rounds back to 85 in an 8-bit
                    // channel. The array is row by row, so texel (1, 2) goes to entry 2 * 4 + 1 =
                    // 9.
                    const ColorRGBA32 texel = ScriptFrameTexel(x, y);
                    (*colors)[y * kScriptFrameTexels + x] = {texel.r / 255.0f, texel.g / 255.0f, texel.b / 255.0f,
                                                             1.0f};
                }
            texture->SetPixels(colors);
            texture->Apply();
            // The rectangle takes in the whole texture and the pivot is its middle, so scaling
            // grows the sprite evenly around the transform's position.
            kv::Ref<kv::Sprite> sprite = kv::Sprite::Create(
                texture, kv::Rect{0, 0, kScriptFrameTexels, kScriptFrameTexels}, kv::Vector2{0.5f, 0.5f});
            ASSERT_TRUE(static_cast<bool>(sprite));

            dynamic_array<::Object*> renderers;
            ::Object::FindObjectsOfType(::SpriteRenderer::kClassID, renderers);
            // The lookup is by type, so entry 0 is the scene's sprite renderer only while the
            // scene holds exactly one.
            ASSERT_EQ(renderers.size(), 1u);
            auto* renderer = reinterpret_cast<kv::SpriteRenderer*>(GetOrCreateScriptingWrapper(renderers[0]));
            kv::Ref<kv::Material> material = renderer->get_sharedMaterial();
            ASSERT_TRUE(static_cast<bool>(material));
            EXPECT_EQ(srt::StringToUTF8(material->get_name()), "Sprite Material");
            renderer->set_sprite(sprite.object());
            // A white tint leaves the texels unchanged, which lets the frame be compared with them
            // directly.
            renderer->set_color(kv::Color{1, 1, 1, 1});
            renderer->get_transform()->set_localScale(kv::Vector3{25.0f, 25.0f, 1.0f});

            sys::ClearPresentedFrames();
            for (int frame = 0; frame < 2; ++frame)
                PlayerLoop(true);
            Image frame(kScriptFrameScreen, kScriptFrameScreen, kTexFormatRGBA32);
            // Reads the rendered pixels while the player is still running, before Stop below.
            ASSERT_TRUE(GetGfxDevice()->ReadbackImage(frame, 0, 0, kScriptFrameScreen, kScriptFrameScreen, 0, 0));
            // Read back bottom row first, as the texels.
            constexpr int kOrigin = kScriptFrameScreen / 4;
            // 128 / 2 / 4 = 16 pixels, with the sprite's lower left corner at 128 / 4 = 32. Texel
            // (3, 0) is therefore sampled at x = 32 + 48 + 8 = 88 and y = 32 + 0 + 8 = 40.
            constexpr int kTexelPixels = kScriptFrameScreen / 2 / kScriptFrameTexels;
            for (int y = 0; y < kScriptFrameTexels; ++y)
                for (int x = 0; x < kScriptFrameTexels; ++x)
                {
                    const int px = kOrigin + x * kTexelPixels + kTexelPixels / 2;
                    const int py = kOrigin + y * kTexelPixels + kTexelPixels / 2;
                    const uint8_t* pixel = frame.GetRowPtr(py) + px * 4;
                    const ColorRGBA32 expected = ScriptFrameTexel(x, y);
                    // The bytes are promoted to int before the subtraction, so a negative
                    // difference survives. Two levels leave room for rounding, while neighbouring
                    // levels are 85 apart and cannot be mistaken for each other.
                    EXPECT_LE(std::abs(pixel[0] - expected.r), 2) << x << "," << y;
                    EXPECT_LE(std::abs(pixel[1] - expected.g), 2) << x << "," << y;
                    EXPECT_LE(std::abs(pixel[2] - expected.b), 2) << x << "," << y;
                }
            player.Stop();
            // The factory is reset after the player has stopped, so the running player keeps its
            // screen manager to the end.
            SetScreenManagerFactory(nullptr);
            sys::ClearPresentedFrames();
        },
        [this] { TearDown(); });
}
