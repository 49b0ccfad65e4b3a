// The OpenGL ES display surface behind a render thread:
// the render thread resolves, blits and presents each frame in the main
// display's context while the main thread runs the frames and rebuilds the
// surface between them, taking the context for the rebuild and giving it back.
#include "Runtime/Platform/iOS/Tests/DisplayManagerFixture.h"

namespace
{
TEST_F(DisplayManagerTest, TheRenderThreadPresentsWhileTheMainThreadRebuildsTheSurface)
{
    KavelView& view = MakeView(sys::Rect{0.0, 0.0, 8.0, 4.0}, GetScreenScale(sys::MainScreen()));
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    main->createWithWindow(nullptr, &view);
    GfxDevice* device = StartDevice(true);
    ASSERT_NE(device, nullptr);
    constexpr int kFrames = 6;
    sys::ConfigurePresentedFrames(kFrames, "");

    auto rebuild = [main](int32_t width, int32_t height, int32_t samples)
    {
        main->recreateSurface(RenderingSurfaceParams{samples, width, height, 0, 0, 0});
        MakeMainDisplayTheBackBuffer();
    };
    // A smaller target first (blitted at present), then the screen's size
    // with multisampling (resolved into the screen's buffer).
    rebuild(4, 2, 0);
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
    for (int frame = 0; frame < kFrames; ++frame)
    {
        if (frame == kFrames / 2)
            rebuild(0, 0, 4);
        device->BeginFrame();
        const float color[4] = {static_cast<float>(frame) / 255.0f, 0.0f, 0.0f, 1.0f};
        device->Clear(kGfxClearAll, color, 1.0f, 0);
        device->EndFrame();
        device->PresentFrameNoArgs();
    }
    device->FinishRendering();
    // The render thread has the device back.
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
    EXPECT_EQ(sys::PresentedFrameCount(), kFrames);
    const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
    // Each frame shows its own clear: blitted before the rebuild, resolved after.
    for (int frame = 0; frame < kFrames; ++frame)
    {
        EXPECT_EQ(frames[frame].rgba[0], frame) << frame;
        EXPECT_EQ(frames[frame].width, static_cast<int32_t>(main->surfaceGLES()->systemWidth)) << frame;
    }
}
} // namespace
