// The UI toolkit on the player: a scene the data tools write holds an
// overlay canvas of three toolkit images (white quads in three colours, two
// of them overlapping); loaded and played, the frame the OpenGL ES device
// renders shows them in their sibling order and matches the golden.
#include "Platform/System/DriverOptions.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Textures/Image/Image.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/DataFolder/UIObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr int kCanvasScreen = 128;
constexpr char kCanvasGolden[] = "CanvasOfThreeImages";

gfxtest::RGBA ToBytes(const float (&c)[4])
{
    const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(v * 255.0f)); };
    return {byte(c[0]), byte(c[1]), byte(c[2]), 255};
}

gfxtest::RGBA ToBytes(const std::array<float, 4>& c)
{
    const float channels[4] = {c[0], c[1], c[2], c[3]};
    return ToBytes(channels);
}
} // namespace

TEST_F(SandboxFixture, AnOverlayCanvasOfThreeToolkitImagesDrawsTheGoldenFrame)
{
    ExpectInFreshProcess(
        [this]
        {
            const std::string data = m_Bundle + "/Data";
            tools::DataFolderOptions options;
            options.behaviours.clear();
            options.canvases = {tools::CanvasSceneGraphics()};
            std::string error;
            ASSERT_TRUE(tools::WriteDataFolder(data, options, error)) << error;
            sys::DriverOptions driver;
            const std::string screen = std::to_string(kCanvasScreen) + "x" + std::to_string(kCanvasScreen);
            const char* const arguments[] = {"kavel", "-kavel-screen", screen.c_str()};
            ASSERT_TRUE(sys::ParseDriverOptions(3, arguments, driver, error)) << error;
            PlayerOnGLES player;
            sys::Device::Current().Configure(driver.device);
            InstallScreenManagerIPhone();
            ASSERT_NO_FATAL_FAILURE(player.Start(data, m_Bundle, true));
            KavelOrientationChanged(kCanvasScreen, kCanvasScreen, 1);

            sys::ClearPresentedFrames();
            for (int frame = 0; frame < 3; ++frame)
                PlayerLoop(true);
            Image frame(kCanvasScreen, kCanvasScreen, kTexFormatRGBA32);
            ASSERT_TRUE(GetGfxDevice()->ReadbackImage(frame, 0, 0, kCanvasScreen, kCanvasScreen, 0, 0));
            gfxtest::RGBAImage image = gfxtest::FromBottomUpRows(frame.GetImageData(), kCanvasScreen, kCanvasScreen,
                                                                 size_t(frame.GetRowBytes()));
            for (size_t alpha = 3; alpha < image.pixels.size(); alpha += 4)
                image.pixels[alpha] = 255;

            // Points from the screen's centre, y up: each image alone, the
            // overlap (the later sibling on top) and the camera's clear colour.
            const std::vector<tools::CanvasSceneGraphic> graphics = tools::CanvasSceneGraphics();
            const auto& red = graphics[0];
            const auto& green = graphics[1];
            const auto& blue = graphics[2];
            const struct
            {
                int x, y;
                gfxtest::RGBA expected;
            } points[] = {
                {-30, -30, ToBytes(red.color)},  {0, 0, ToBytes(green.color)},
                {24, 24, ToBytes(green.color)},  {36, -36, ToBytes(blue.color)},
                {-50, 50, ToBytes(tools::kCanvasSceneClearColor)},
            };
            for (const auto& p : points)
                EXPECT_TRUE(gfxtest::PixelIs(image, kCanvasScreen / 2 + p.x, kCanvasScreen / 2 - 1 - p.y, p.expected))
                    << p.x << "," << p.y;
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_PLAYER_GOLDEN_FOLDER, image, kCanvasGolden));
            player.Stop();
            SetScreenManagerFactory(nullptr);
            sys::ClearPresentedFrames();
        },
        [this] { TearDown(); });
}
