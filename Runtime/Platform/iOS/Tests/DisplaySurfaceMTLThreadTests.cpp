// The Metal display surface behind the render thread ("-force-gfx-mt"): the
// render thread fetches and presents each frame's drawable while the main
// thread runs the frames and rebuilds the surface between them, or connects
// and disconnects screens.
#include "Classes/DisplayManager.h"
#include "Classes/DisplaySurfaceMTL.h"
#include "Classes/KavelView.h"
#include "Platform/Metal/Metal.h"
#include "Platform/System/Device.h"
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
#include "Runtime/Platform/iOS/Tests/DisplayManagerFixture.h"
#include "Runtime/Platform/iOS/Tests/MetalAppControllerFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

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
// The display manager under Metal with the shell's slots: the main display
// over a view, screens plugged in by the driver, and the Metal device
// directly or behind the render thread.
class MetalDisplayManagerTest : public MetalAppControllerTest
{
protected:
    void SetUp() override
    {
        MetalAppControllerTest::SetUp();
        m_SavedScreen = GetIOSScreenState();
        m_SavedShell = GetKavelShellInterface();
        m_SavedSlots = GetGfxDeviceCreationSlots();
        DisplayConnection* main = DisplayManager::Instance().mainDisplay();
        ASSERT_NE(main, nullptr);
        main->createWithWindow(nullptr, &m_View);
        main->recreateSurface(RenderingSurfaceParams());
        ASSERT_NE(main->surfaceMTL(), nullptr);
        GetKavelShellInterface().presentDisplays = [] { DisplayManager::Instance().present(); };
        sys::ConfigurePresentedFrames(2, "");
        sys::ClearPresentedFrames();
    }

    void TearDown() override
    {
        // The surfaces let go of their engine buffers while the device is there.
        DisplayManager::Destroy();
        // Screens a test plugged in leave again.
        while (sys::DisconnectScreen())
        {
        }
        if (m_Device != nullptr)
        {
            SetGfxDevice(nullptr);
            KavelDelete(m_Device, kMemGfxDevice);
        }
        SetGfxThreadingMode(kGfxThreadingModeNone);
        static const char* const none[] = {"kavel"};
        SetupCommandLine(1, none);
        ReadGfxThreadingOptions();
        GetGfxDeviceCreationSlots() = m_SavedSlots;
        GetKavelShellInterface() = m_SavedShell;
        GetIOSScreenState() = m_SavedScreen;
        sys::ClearPresentedFrames();
        MetalAppControllerTest::TearDown();
    }

    GfxDevice* StartDevice(bool behindRenderThread)
    {
        GfxDeviceCreationSlots& slots = GetGfxDeviceCreationSlots();
        slots.getSelectedRenderingAPI = [] { return int32_t(kGfxAPIMetal); };
        slots.getProcessorCount = [] { return int32_t(4); };
        slots.createThreadedClient = [](GfxDeviceRenderer renderer, uint32_t flags)
        { return CreateThreadedGfxDeviceClient(renderer, flags); };
        // The command line keeps the pointers: the arrays outlive the test.
        static const char* const threaded[] = {"kavel", "-force-gfx-mt"};
        static const char* const direct[] = {"kavel", "-force-gfx-direct"};
        SetupCommandLine(2, behindRenderThread ? threaded : direct);
        ReadGfxThreadingOptions();
        m_Device = InitializeGfxDevice(0);
        // The main display's buffers become the device's back buffer, as
        // after the shell's first surface build.
        if (m_Device != nullptr)
            MakeMainDisplayTheBackBuffer();
        return m_Device;
    }

    LogCapture m_Log; // keeps the device's start-up lines off the output
    KavelView m_View{sys::Rect{0.0, 0.0, 8.0, 4.0}, 1.0};
    IOSScreenState m_SavedScreen;
    KavelShellInterface m_SavedShell;
    GfxDeviceCreationSlots m_SavedSlots;
    GfxDevice* m_Device = nullptr;
};

// Each frame the render thread walks the display list to fetch, present and
// drop every display's drawable, while the main thread plugs a screen in
// (its surface made on first use) and takes it away again.
TEST_F(MetalDisplayManagerTest, ScreensComeAndGoWhileTheRenderThreadFetchesDrawables)
{
    DisplayManager& manager = DisplayManager::Instance();
    const uint32_t count = manager.displayCount();
    GfxDevice* device = StartDevice(true);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    constexpr int kFrames = 24;
    int connections = 0;
    sys::Screen* external = nullptr;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        device->BeginFrame();
        // While the render thread fetches this frame's drawables.
        if (frame % 4 == 0 && frame + 2 < kFrames)
        {
            external = &sys::ConnectScreen(sys::Screen{6.0, 3.0, 1.0});
            ++connections;
        }
        else if (frame % 4 == 2)
        {
            EXPECT_TRUE(sys::DisconnectScreen());
        }
        const float color[4] = {0, frame / 255.0f, 0, 1};
        device->Clear(kGfxClearAll, color, 1.0f, 0);
        device->EndFrame();
        device->PresentFrameNoArgs();
        // The new screen's surface, made between frames as the first size
        // query makes it.
        if (frame % 4 == 0 && frame + 2 < kFrames)
        {
            int32_t width = 0;
            int32_t height = 0;
            DisplayManagerGetRenderingSize(external, width, height);
            EXPECT_EQ(width, 6);
        }
    }
    device->FinishRendering();
    EXPECT_EQ(manager.displayCount(), count);
    EXPECT_EQ(CAMetalLayer::PresentedCount(manager.mainDisplay()->surfaceMTL()->layer), uint64_t(kFrames));
    // Each connected screen showed at least the frame after its connection.
    EXPECT_GE(sys::PresentedFrameCount(), kFrames + connections);
    EXPECT_TRUE(AssertionReports().empty());
}

// A frame that last drew into another screen: the device's screen read-back
// binds the main display's buffers again and reads the main display's image.
TEST_F(MetalDisplayManagerTest, TheScreenReadBackBindsTheMainDisplayFirst)
{
    DisplayManager& manager = DisplayManager::Instance();
    DisplayConnection* connection = ConnectScreenWithSurface(sys::Screen{6.0, 3.0, 1.0});
    ASSERT_NE(connection, nullptr);
    const KavelDisplaySurfaceMTL* other = connection->surfaceMTL();
    ASSERT_NE(other, nullptr);
    GfxDevice* device = StartDevice(false);
    ASSERT_NE(device, nullptr);
    const KavelDisplaySurfaceMTL& main = *manager.mainDisplay()->surfaceMTL();
    const int32_t mainWidth = static_cast<int32_t>(main.targetWidth);
    const int32_t mainHeight = static_cast<int32_t>(main.targetHeight);

    const float green[4] = {0, 1, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    device->BeginFrame();
    device->Clear(kGfxClearAll, green, 1.0f, 0);
    SetRenderTargetsToBuffers(other->engineColorBuffer, other->engineDepthBuffer);
    device->Clear(kGfxClearAll, blue, 1.0f, 0);
    ASSERT_EQ(device->GetActiveRenderColorSurface(0), AsEngineSurface(other->engineColorBuffer));

    std::vector<uint8_t> shot(size_t(mainWidth) * size_t(mainHeight) * 4u, 0);
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, mainWidth, mainHeight, shot.data()));
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), KavelMainDisplayColorBuffer());
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), KavelMainDisplayDepthBuffer());
    EXPECT_EQ(std::vector<uint8_t>(shot.begin(), shot.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(shot.end() - 4, shot.end()), (std::vector<uint8_t>{0, 255, 0, 255}));
    device->EndFrame();
    device->PresentFrameNoArgs();
    device->FinishRendering();
}
} // namespace
