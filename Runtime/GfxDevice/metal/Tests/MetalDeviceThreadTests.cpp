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
#include "Runtime/Textures/Image/Image.h"

#include <cstring>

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

// The same frame directly, behind the client and behind the render thread:
// the same draws reach the stand-in and the same pixels come back.
TEST_F(MetalThreadingTest, AFrameGivesTheSameDrawsAndPixelsInEveryThreadingMode)
{
    struct Result
    {
        std::vector<std::string> draws;
        std::vector<uint8_t> readback;
        std::vector<uint8_t> presented;
    };
    auto run = [&](const char* option)
    {
        Result result;
        UseCommandLine({option});
        g_MetalThreadTestProcessors = 4;
        sys::ClearPresentedFrames();
        MTLDevice::ClearDrawRecords(mtlDevice);
        GfxDevice* device = InitializeGfxDevice(0);
        if (device == nullptr)
            return result;
        // The first present makes the display's surfaces the target.
        device->BeginFrame();
        device->EndFrame();
        device->PresentFrameNoArgs();
        device->BeginFrame();
        const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
        device->Clear(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0);
        device->Clear(kGfxClearColor, green, 1.0f, 0); // inside the pass: the clear quad
        const uint8_t texels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        const TextureID texture = device->CreateTextureID();
        device->UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 2, 4, 1, 0, 0, 0);
        Image image(8, 4, static_cast<TextureFormat>(4));
        std::memset(image.GetImageData(), 0, size_t(image.GetRowBytes()) * 4);
        device->ReadbackImage(image, 0, 0, 8, 4, 0, 0);
        result.readback.assign(image.GetImageData(), image.GetImageData() + image.GetRowBytes() * 4);
        device->DeleteTexture(texture);
        device->EndFrame();
        device->PresentFrameNoArgs();
        device->FinishRendering();
        for (const MTLDrawRecord& draw : MTLDevice::DrawRecords(mtlDevice))
            result.draws.push_back((draw.pipeline != nullptr ? draw.pipeline->vertexFunctionName : "-") + " " +
                                   std::to_string(draw.primitiveType) + " " + std::to_string(draw.indexCount) + " " +
                                   std::to_string(draw.vertexCount) + " " + std::to_string(draw.cullMode));
        const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
        if (!frames.empty())
            result.presented = frames.back().rgba;
        SetGfxDevice(nullptr);
        KavelDelete(device, kMemGfxDevice);
        if (GetGfxThreadingMode() == kGfxThreadingModeNone)
            SetRealGfxDevice(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeNone);
        return result;
    };
    const Result direct = run("-force-gfx-direct");
    ASSERT_EQ(direct.draws.size(), 1u) << "the clear quad";
    EXPECT_EQ(direct.draws[0].rfind("mtlClearVertexShader", 0), 0u) << direct.draws[0];
    ASSERT_FALSE(direct.readback.empty());
    EXPECT_EQ(direct.readback[0], 255);
    for (const char* option : {"-force-gfx-st", "-force-gfx-mt"})
    {
        const Result other = run(option);
        EXPECT_EQ(other.draws, direct.draws) << option;
        EXPECT_EQ(other.readback, direct.readback) << option;
        EXPECT_EQ(other.presented, direct.presented) << option;
    }
}
