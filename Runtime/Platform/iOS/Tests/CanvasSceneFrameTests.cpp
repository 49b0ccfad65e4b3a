// The UI toolkit on the player: a scene the data tools write holds an
// overlay canvas of three toolkit images (white quads in three colours, two
// of them overlapping); loaded and played, the frame the OpenGL ES device
// renders shows them in their sibling order and matches the golden; so do
// a mask over a child and a text.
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

// The data with these canvases on the OpenGL ES player, three frames played,
// the last read back as the display shows it.
void DrawCanvases(const std::string& bundle, const std::vector<std::vector<tools::CanvasSceneGraphic>>& canvases,
                  gfxtest::RGBAImage& image)
{
    const std::string data = bundle + "/Data";
    tools::DataFolderOptions options;
    options.behaviours.clear();
    options.canvases = canvases;
    std::string error;
    ASSERT_TRUE(tools::WriteDataFolder(data, options, error)) << error;
    sys::DriverOptions driver;
    const std::string screen = std::to_string(kCanvasScreen) + "x" + std::to_string(kCanvasScreen);
    const char* const arguments[] = {"kavel", "-kavel-screen", screen.c_str()};
    ASSERT_TRUE(sys::ParseDriverOptions(3, arguments, driver, error)) << error;
    PlayerOnGLES player;
    sys::Device::Current().Configure(driver.device);
    InstallScreenManagerIPhone();
    ASSERT_NO_FATAL_FAILURE(player.Start(data, bundle, true));
    KavelOrientationChanged(kCanvasScreen, kCanvasScreen, 1);
    sys::ClearPresentedFrames();
    for (int frame = 0; frame < 3; ++frame)
        PlayerLoop(true);
    Image frame(kCanvasScreen, kCanvasScreen, kTexFormatRGBA32);
    ASSERT_TRUE(GetGfxDevice()->ReadbackImage(frame, 0, 0, kCanvasScreen, kCanvasScreen, 0, 0));
    image = gfxtest::FromBottomUpRows(frame.GetImageData(), kCanvasScreen, kCanvasScreen, size_t(frame.GetRowBytes()));
    for (size_t alpha = 3; alpha < image.pixels.size(); alpha += 4)
        image.pixels[alpha] = 255;
    player.Stop();
    SetScreenManagerFactory(nullptr);
    sys::ClearPresentedFrames();
}

struct FramePoint
{
    int x, y; // from the screen's centre, y up
    gfxtest::RGBA expected;
};

void ExpectPoints(const gfxtest::RGBAImage& image, const std::vector<FramePoint>& points)
{
    for (const FramePoint& p : points)
        EXPECT_TRUE(gfxtest::PixelIs(image, kCanvasScreen / 2 + p.x, kCanvasScreen / 2 - 1 - p.y, p.expected))
            << p.x << "," << p.y;
}
} // namespace
TEST_F(SandboxFixture, AnOverlayCanvasOfThreeToolkitImagesDrawsTheGoldenFrame)
{
    ExpectInFreshProcess(
        [this]
        {
            const std::vector<tools::CanvasSceneGraphic> graphics = tools::CanvasSceneGraphics();
            gfxtest::RGBAImage image;
            ASSERT_NO_FATAL_FAILURE(DrawCanvases(m_Bundle, {graphics}, image));
            // Each image alone, the overlap (the later sibling on top) and
            // the camera's clear colour.
            ExpectPoints(image, {{-30, -30, ToBytes(graphics[0].color)},
                                 {0, 0, ToBytes(graphics[1].color)},
                                 {24, 24, ToBytes(graphics[1].color)},
                                 {36, -36, ToBytes(graphics[2].color)},
                                 {-50, 50, ToBytes(tools::kCanvasSceneClearColor)}});
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_PLAYER_GOLDEN_FOLDER, image, kCanvasGolden));
        },
        [this] { TearDown(); });
}

// A masking image shows itself and, of its child, only what lies on it; a
// text of the built-in font draws white glyphs in its rect.
TEST_F(SandboxFixture, AMaskedChildAndATextOfTheToolkitDrawTheGoldenFrame)
{
    ExpectInFreshProcess(
        [this]
        {
            std::vector<tools::CanvasSceneGraphic> graphics(3);
            graphics[0] = {"Mask", {-20, 20}, {40, 40}, {1, 0, 0, 1}};
            graphics[0].mask = true;
            graphics[1] = {"Masked", {20, 20}, {40, 40}, {0, 1, 0, 1}};
            graphics[1].parent = 0;
            graphics[2] = {"Label", {0, -32}, {120, 32}, {1, 1, 1, 1}};
            graphics[2].text = "Kavel";
            graphics[2].fontSize = 24;
            gfxtest::RGBAImage image;
            ASSERT_NO_FATAL_FAILURE(DrawCanvases(m_Bundle, {graphics}, image));
            const gfxtest::RGBA background = ToBytes(tools::kCanvasSceneClearColor);
            // The mask alone, the child on it, and the child beyond it.
            ExpectPoints(image, {{-30, 10, {255, 0, 0, 255}}, {-10, 30, {0, 255, 0, 255}}, {10, 30, background},
                                 {-10, 50, background}});
            // Some glyph pixels in the label's rect, none far outside it.
            int lit = 0;
            for (int y = -44; y < -20; ++y)
                for (int x = -60; x < 60; ++x)
                {
                    const uint8_t* p = &image.pixels[(size_t(kCanvasScreen / 2 - 1 - y) * kCanvasScreen +
                                                      size_t(kCanvasScreen / 2 + x)) * 4];
                    lit += p[0] > 200 && p[1] > 200 && p[2] > 200;
                }
            EXPECT_GT(lit, 20);
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_PLAYER_GOLDEN_FOLDER, image, "CanvasMaskAndText"));
        },
        [this] { TearDown(); });
}
