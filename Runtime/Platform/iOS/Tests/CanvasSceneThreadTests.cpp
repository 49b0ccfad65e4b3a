// UI toolkit graphics changing every frame while the canvases' batch jobs
// run on the job workers: 100 images on 4 overlay canvases, each image a
// new colour in each of 50 frames on the OpenGL ES player. The last frame
// shows the last colours; under ThreadSanitizer (where the script
// collector is off) the jobs and the main thread share nothing unguarded.
#include "Platform/System/DriverOptions.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Textures/Image/Image.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/DataFolder/UIObjects.h"
#include "UIToolkit/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int kThreadScreen = 128;
constexpr int kThreadCanvases = 4;
constexpr int kImagesPerCanvas = 25;
constexpr int kThreadFrames = 50;

// Image i of canvas c: a 5 x 5 grid of 8-pixel squares, the canvases' grids
// side by side in the four quarters of the screen.
std::vector<std::vector<tools::CanvasSceneGraphic>> ThreadCanvases()
{
    std::vector<std::vector<tools::CanvasSceneGraphic>> canvases(kThreadCanvases);
    for (int c = 0; c < kThreadCanvases; ++c)
        for (int i = 0; i < kImagesPerCanvas; ++i)
        {
            const float x = (c % 2 == 0 ? -56.0f : 8.0f) + 12.0f * static_cast<float>(i % 5) + 4.0f;
            const float y = (c / 2 == 0 ? -56.0f : 8.0f) + 12.0f * static_cast<float>(i / 5) + 4.0f;
            canvases[c].push_back({"Image " + std::to_string(c) + "." + std::to_string(i), {x, y}, {8, 8}, {1, 1, 1, 1}});
        }
    return canvases;
}

// The colour of image k in frame f: every channel moves every frame.
KavelEngine::Color FrameColor(int k, int f)
{
    const auto level = [](int v) { return static_cast<float>(v % 256) / 255.0f; };
    return {level(k * 7 + f * 5), level(k * 3 + f * 11), level(k * 13 + f * 17), 1.0f};
}
} // namespace

TEST_F(SandboxFixture, HundredToolkitImagesOnFourCanvasesChangeColourEveryFrameWhileTheBatchJobsRun)
{
    ExpectInFreshProcess(
        [this]
        {
            const std::string data = m_Bundle + "/Data";
            tools::DataFolderOptions options;
            options.behaviours.clear();
            options.canvases = ThreadCanvases();
            std::string error;
            ASSERT_TRUE(tools::WriteDataFolder(data, options, error)) << error;
            sys::DriverOptions driver;
            const std::string screen = std::to_string(kThreadScreen) + "x" + std::to_string(kThreadScreen);
            const char* const arguments[] = {"kavel", "-kavel-screen", screen.c_str()};
            ASSERT_TRUE(sys::ParseDriverOptions(3, arguments, driver, error)) << error;
            PlayerOnGLES player;
            sys::Device::Current().Configure(driver.device);
            InstallScreenManagerIPhone();
            ASSERT_NO_FATAL_FAILURE(player.Start(data, m_Bundle, true));
            KavelOrientationChanged(kThreadScreen, kThreadScreen, 1);

            // The images in the order the tool wrote them.
            std::vector<KavelEngine::UI::Image*> images;
            for (const auto& canvas : options.canvases)
                for (const tools::CanvasSceneGraphic& g : canvas)
                {
                    dynamic_array<Object*> behaviours;
                    Object::FindObjectsOfType(MonoBehaviour::kClassID, behaviours);
                    for (Object* o : behaviours)
                    {
                        auto* behaviour = static_cast<MonoBehaviour*>(o);
                        if (behaviour->GetGameObjectPtr()->GetName() == g.name)
                            images.push_back(reinterpret_cast<KavelEngine::UI::Image*>(behaviour->GetInstance()));
                    }
                }
            ASSERT_EQ(images.size(), size_t(kThreadCanvases * kImagesPerCanvas));

            sys::ClearPresentedFrames();
            for (int f = 0; f < kThreadFrames; ++f)
            {
                for (size_t k = 0; k < images.size(); ++k)
                    images[k]->set_color(FrameColor(static_cast<int>(k), f));
                PlayerLoop(true);
            }
            Image frame(kThreadScreen, kThreadScreen, kTexFormatRGBA32);
            ASSERT_TRUE(GetGfxDevice()->ReadbackImage(frame, 0, 0, kThreadScreen, kThreadScreen, 0, 0));
            // The middle of every image, bottom-up rows as read back.
            size_t k = 0;
            for (const auto& canvas : options.canvases)
                for (const tools::CanvasSceneGraphic& g : canvas)
                {
                    const int x = kThreadScreen / 2 + static_cast<int>(g.position[0]);
                    const int y = kThreadScreen / 2 + static_cast<int>(g.position[1]);
                    const uint8_t* pixel = frame.GetRowPtr(y) + x * 4;
                    const KavelEngine::Color expected = FrameColor(static_cast<int>(k++), kThreadFrames - 1);
                    EXPECT_LE(std::abs(pixel[0] - std::lround(expected.r * 255.0f)), 2) << g.name;
                    EXPECT_LE(std::abs(pixel[1] - std::lround(expected.g * 255.0f)), 2) << g.name;
                    EXPECT_LE(std::abs(pixel[2] - std::lround(expected.b * 255.0f)), 2) << g.name;
                }
            player.Stop();
            SetScreenManagerFactory(nullptr);
            sys::ClearPresentedFrames();
        },
        [this] { TearDown(); });
}
