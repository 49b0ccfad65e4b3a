// The GL device moving between threads with its context.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace
{
// Hands one GLES device from the test thread to a second thread and back, and checks that what
// both drew is in the same surface. Each side releases ownership before the other acquires it,
// because a GL context can be current on only one thread at a time.
TEST(GLESDeviceThreads, AnotherThreadThatTakesOwnershipDrawsTheSamePixels)
{
    LogCapture log;
    InstallTestDisplay();
    const GraphicsCapsGL saved = GetGLCaps();
    auto device = std::make_unique<TestDeviceGLES>();
    ASSERT_TRUE(device->Init(kGLLevelES30));
    const float red[4] = {1, 0, 0, 1};
    device->Clear(kGfxClearAll, red, 1.0f, 0);
    device->ReleaseThreadOwnership();
    EXPECT_EQ(GetGLPlatformServices().getCurrentGLContextHandle(), 0u);

    uintptr_t renderThreadContext = 0;
    std::thread render(
        [&]
        {
            device->AcquireThreadOwnership();
            renderThreadContext = GetGLPlatformServices().getCurrentGLContextHandle();
            const float green[4] = {0, 1, 0, 1};
            device->SetScissorRect(RectInt{0, 0, 32, 32});
            device->Clear(kGfxClearColor, green, 1.0f, 0);
            device->ReleaseThreadOwnership();
        });
    render.join();

    EXPECT_NE(renderThreadContext, 0u);
    device->AcquireThreadOwnership();
    EXPECT_EQ(GetGLPlatformServices().getCurrentGLContextHandle(), renderThreadContext);
    // Pixels are packed as RGBA from the high byte down. (8, 8) lies inside the 32 x 32 scissor
    // and is green; (56, 56) lies outside and keeps the red of the first clear.
    EXPECT_EQ(ReadDisplayPixel(*device, 8, 8), 0x00FF00FFu);
    EXPECT_EQ(ReadDisplayPixel(*device, 56, 56), 0xFF0000FFu);
    device.reset();
    GetGLCaps() = saved;
}
} // namespace
