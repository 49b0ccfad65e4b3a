// The Metal display surface behind the render thread ("-force-gfx-mt"): the
// render thread fetches and presents each frame's drawable while the main
// thread runs the frames and rebuilds the surface between them.
#include "Classes/DisplaySurfaceMTL.h"
#include "Platform/Metal/Metal.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
KavelDisplaySurfaceMTL* g_RenderThreadSurface = nullptr;

TEST(DisplaySurfaceMTLThreadTest, TheRenderThreadPresentsDrawablesWhileTheMainThreadRebuilds)
{
    const IOSScreenState savedScreen = GetIOSScreenState();
    const bool savedMSAA = supportsMSAA;
    supportsMSAA = true;
    LogCapture log;
    mtl::AutoreleasePool pool;
    MTLDevice* gpu = MTLDevice::Create(MTLStandInDeviceConfig()); // completes on the stand-in GPU thread
    std::unique_ptr<sys::FrameworkBundle> bundle = sys::FrameworkBundle::Load(sys::kMetalFrameworkPath);
    static sys::FrameworkBundle* s_Bundle = nullptr;
    s_Bundle = bundle.get();
    auto surface = std::make_unique<KavelDisplaySurfaceMTL>();
    surface->layer = new CAMetalLayer();
    CAMetalLayer::SetPresentHandler(surface->layer, &ShowMetalDrawableInPresentedFrames);
    MTLAssign(&surface->device, gpu);
    surface->commandQueue = MTLDevice::newCommandQueue(gpu);
    surface->api = 4;
    g_RenderThreadSurface = surface.get();

    MetalPlatformServices& services = GetMetalPlatformServices();
    services.getMetalBundle = [] { return s_Bundle; };
    services.getMetalDevice = [] { return g_RenderThreadSurface->device; };
    services.getMainDisplayCommandQueue = [] { return g_RenderThreadSurface->commandQueue; };
    services.getMainDisplayColorSurface = [] { return AsEngineSurface(g_RenderThreadSurface->engineColorBuffer); };
    services.getMainDisplayDepthSurface = [] { return AsEngineSurface(g_RenderThreadSurface->engineDepthBuffer); };
    services.startFrameRendering = [] { BeginDisplayFrameMTL(*g_RenderThreadSurface); };
    services.reportFramePresent = [](const GfxDeviceStats&)
    {
        PreparePresentMTL(*g_RenderThreadSurface);
        PresentSurfaceMTL(*g_RenderThreadSurface);
    };
    services.endFrameRendering = [] { EndDisplayFrameMTL(*g_RenderThreadSurface); };
    GfxDeviceCreationSlots& slots = GetGfxDeviceCreationSlots();
    slots.getSelectedRenderingAPI = [] { return int32_t(kGfxAPIMetal); };
    slots.getProcessorCount = [] { return int32_t(4); };
    slots.createMetalDevice = &CreateGfxDeviceMetal;
    slots.createThreadedClient = [](GfxDeviceRenderer renderer, uint32_t flags)
    { return CreateThreadedGfxDeviceClient(renderer, flags); };
    // The command line keeps the pointers: the arrays outlive the test.
    static const char* const arguments[] = {"kavel", "-force-gfx-mt"};
    SetupCommandLine(2, arguments);
    ReadGfxThreadingOptions();
    sys::ClearPresentedFrames();
    sys::ConfigurePresentedFrames(2, "");

    auto rebuild = [&](int32_t width, int32_t height, int32_t samples)
    {
        RenderingSurfaceParams params;
        params.renderWidth = width;
        params.renderHeight = height;
        params.sampleCount = samples;
        RecreateSurfaceMTL(*surface, params, 8, 4);
        KavelSetBackBuffers(surface->engineColorBuffer, surface->engineDepthBuffer);
    };
    // A smaller target first (blitted at present), then the screen's size
    // with multisampling (resolved into the drawable).
    rebuild(4, 2, 0);
    GfxDevice* device = InitializeGfxDevice(0);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    constexpr int kFrames = 24;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        if (frame == kFrames / 2)
        {
            EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
            rebuild(0, 0, 4);
        }
        device->BeginFrame();
        const float color[4] = {frame / 255.0f, 0, 0, 1};
        device->Clear(kGfxClearAll, color, 1.0f, 0);
        device->EndFrame();
        device->PresentFrameNoArgs();
    }
    device->FinishRendering();
    // The render thread has the device back.
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
    EXPECT_EQ(sys::PresentedFrameCount(), kFrames);
    const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().width, 8);
    EXPECT_EQ(frames.back().rgba[0], kFrames - 1) << "the last frame's clear was resolved into its drawable";

    SetGfxDevice(nullptr);
    KavelDelete(device, kMemGfxDevice);
    SetGfxThreadingMode(kGfxThreadingModeNone);
    GetGfxDeviceCreationSlots() = GfxDeviceCreationSlots();
    surface.reset();
    g_RenderThreadSurface = nullptr;
    GetMetalPlatformServices() = MetalPlatformServices();
    MTLObject::release(gpu);
    static const char* const none[] = {"kavel"};
    SetupCommandLine(1, none);
    ReadGfxThreadingOptions();
    sys::ClearPresentedFrames();
    supportsMSAA = savedMSAA;
    GetIOSScreenState() = savedScreen;
}
} // namespace
