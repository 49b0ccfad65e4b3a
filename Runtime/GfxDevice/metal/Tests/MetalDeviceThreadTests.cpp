// The Metal device behind the threaded client: with and without a render
// thread, or alone when forced direct; frames complete on the stand-in GPU
// thread while the render thread goes on.

#include "Platform/Metal/Metal.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <gtest/gtest.h>

namespace
{
int32_t g_MetalThreadTestProcessors = 1;

class MetalThreadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtlDevice = MTLDevice::Create(MTLStandInDeviceConfig()); // completes on the stand-in GPU thread
        DefaultMetalBindingOptions options;
        options.width = 8;
        options.height = 4;
        options.device = mtlDevice;
        InstallDefaultMetalPlatformBinding(options);
        GfxDeviceCreationSlots& slots = GetGfxDeviceCreationSlots();
        slots.getSelectedRenderingAPI = [] { return int32_t(kGfxAPIMetal); };
        slots.getProcessorCount = [] { return g_MetalThreadTestProcessors; };
        slots.createThreadedClient = [](GfxDeviceRenderer renderer, uint32_t flags)
        { return CreateThreadedGfxDeviceClient(renderer, flags); };
        sys::ClearPresentedFrames();
        sys::ConfigurePresentedFrames(2, "");
    }

    void TearDown() override
    {
        GfxDevice* device = GetGfxDevice();
        SetGfxDevice(nullptr);
        KavelDelete(device, kMemGfxDevice);
        if (GetGfxThreadingMode() == kGfxThreadingModeNone)
            SetRealGfxDevice(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeNone);
        GetGfxDeviceCreationSlots() = GfxDeviceCreationSlots();
        ReleaseDefaultMetalPlatformBinding();
        MTLObject::release(mtlDevice);
        UseCommandLine({});
    }

    void UseCommandLine(std::vector<std::string> options)
    {
        arguments = std::move(options);
        arguments.insert(arguments.begin(), "kavel");
        pointers.clear();
        for (const std::string& argument : arguments)
            pointers.push_back(argument.c_str());
        SetupCommandLine(static_cast<int>(pointers.size()), pointers.data());
        ReadGfxThreadingOptions();
    }

    LogCapture log;
    MTLDevice* mtlDevice = nullptr;
    std::vector<std::string> arguments;
    std::vector<const char*> pointers;
};
} // namespace

TEST_F(MetalThreadingTest, MetalRunsBehindTheClientUnlessForcedDirect)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int32_t processors;
        int32_t mode;
    };
    const Case cases[] = {
        {{}, 1, kGfxThreadingModeNonThreaded},
        {{}, 4, kGfxThreadingModeThreaded},
        {{"-force-gfx-direct"}, 4, kGfxThreadingModeNone},
    };
    for (const Case& c : cases)
    {
        UseCommandLine(c.arguments);
        g_MetalThreadTestProcessors = c.processors;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(GetGfxThreadingMode(), c.mode);
        GfxDevice* real = GetRealGfxDevice();
        ASSERT_NE(real, nullptr);
        EXPECT_EQ(real->GetRenderer(), kGfxRendererMetal);
        EXPECT_EQ(device == real, c.mode == kGfxThreadingModeNone);
        SetGfxDevice(nullptr);
        KavelDelete(device, kMemGfxDevice);
        if (c.mode == kGfxThreadingModeNone)
            SetRealGfxDevice(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeNone);
    }
}

TEST_F(MetalThreadingTest, FramesBehindTheRenderThreadCompleteOnTheGpuThread)
{
    g_MetalThreadTestProcessors = 4;
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    constexpr int kFrames = 60;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        device->BeginFrame();
        const float color[4] = {frame / 255.0f, 0, 0, 1};
        device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
        device->EndFrame();
        device->PresentFrameNoArgs();
    }
    device->FinishRendering();
    EXPECT_EQ(sys::PresentedFrameCount(), kFrames);
    const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().rgba[0], kFrames - 1) << "the last frame's clear reached its drawable";
}
