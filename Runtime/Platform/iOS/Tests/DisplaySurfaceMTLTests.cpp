// The Metal display surface on the stand-in: the textures each set of
// parameters makes, the drawable taken at frame start and presented at the
// device's present, and what happens without a drawable.
#include "Classes/DisplaySurfaceMTL.h"
#include "Platform/Metal/Metal.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/AssertionReports.h"
#include "Runtime/Platform/iOS/Tests/DisplayCameraDetach.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Drives a KavelDisplaySurfaceMTL through its rebuilds and frames and checks what its records, its
// layer and the presented images hold afterwards. The fixture owns one surface at a time and
// publishes it through this pointer. The device's platform services are lambdas without captures
// and find the surface here on each call. Build makes the textures and, once MakeDevice has run,
// hands the engine buffers to the device. A device frame then calls back through the services to
// take, fill and present the drawable. The last test needs no device and drives a surface of its
// own through the same frame functions.
KavelDisplaySurfaceMTL* g_MetalSurface = nullptr;

// Tests that only look at textures call Build alone; tests that run frames call MakeDevice first
// and Build after it, because Build sets the back buffers only when it finds a device. The
// surface, the GPU and the global services stay alive until the device is gone.
class DisplaySurfaceMTLTest : public ::testing::Test
{
protected:
    // The system size passed to each rebuild. It differs from the 4 by 2 targets in the tables in
    // both directions, so a texture made at the wrong one of the two sizes shows up in the checks.
    static constexpr uint32_t kWidth = 8;
    static constexpr uint32_t kHeight = 4;

    void SetUp() override
    {
        // The MSAA flag and the screen state are globals shared with other tests. They are saved
        // before the first change here so that TearDown can put them back.
        m_SavedMSAA = supportsMSAA;
        m_SavedScreen = GetIOSScreenState();
        supportsMSAA = true;
        MTLStandInDeviceConfig config;
        // Committed GPU work is finished by CompleteAll at a point the test chooses, so the checks
        // after a frame don't race with a completion thread.
        config.deterministicCompletion = true;
        m_Gpu = MTLDevice::Create(config);
        m_Bundle = sys::FrameworkBundle::Load(sys::kMetalFrameworkPath);
        NewSurface();
        sys::ConfigurePresentedFrames(4, "");
        sys::ClearPresentedFrames();
        CaptureAssertionReports();
    }

    void TearDown() override
    {
        // The device goes first, while the surface and the services it calls are still valid. The
        // current device pointer is cleared before the device is destroyed so that it never refers
        // to a dead one. Tests without MakeDevice skip this.
        if (m_Device != nullptr)
        {
            SetGfxDevice(nullptr);
            DestroyRealGfxDevice();
        }
        // Outstanding command buffers are finished before the surface whose textures they may use
        // is destroyed; this also needs m_Gpu, which is released further down.
        CompleteAll();
        m_Surface.reset();
        g_MetalSurface = nullptr;
        // Default services replace the lambdas, which would otherwise reach through the null
        // g_MetalSurface in a later test.
        GetMetalPlatformServices() = MetalPlatformServices();
        MTLObject::release(m_Gpu);
        supportsMSAA = m_SavedMSAA;
        GetIOSScreenState() = m_SavedScreen;
        sys::SetAssertionHandler(nullptr);
        sys::ClearPresentedFrames();
    }

    // A surface as the display manager makes it: the view's layer, the
    // device and a command queue.
    void NewSurface()
    {
        // A call in the middle of a test destroys the previous surface here, so pointers to its
        // textures or buffers must not be kept across the call. g_MetalSurface is set again at the
        // end for the same reason.
        m_Surface = std::make_unique<KavelDisplaySurfaceMTL>();
        m_Surface->layer = new CAMetalLayer();
        // Presented drawables reach sys::PresentedFrames through this handler, which is where the
        // tests read their pixels and sizes.
        CAMetalLayer::SetPresentHandler(m_Surface->layer, &ShowMetalDrawableInPresentedFrames);
        MTLAssign(&m_Surface->device, m_Gpu);
        m_Surface->commandQueue = MTLDevice::newCommandQueue(m_Gpu);
        m_Surface->api = 4;
        g_MetalSurface = m_Surface.get();
    }

    // The Metal device over this surface, as the shell's slots give it.
    void MakeDevice()
    {
        // Each lambda reads g_MetalSurface when it is called, not when it is installed, so the
        // device sees the buffers of the latest rebuild. The slots and s_Bundle are filled before
        // CreateGfxDeviceMetal, which may already ask for them.
        MetalPlatformServices& services = GetMetalPlatformServices();
        services.getMetalBundle = [] { return s_Bundle; };
        services.getMetalDevice = [] { return g_MetalSurface->device; };
        services.getMainDisplayCommandQueue = [] { return g_MetalSurface->commandQueue; };
        services.getMainDisplayColorSurface = [] { return AsEngineSurface(g_MetalSurface->engineColorBuffer); };
        services.getMainDisplayDepthSurface = [] { return AsEngineSurface(g_MetalSurface->engineDepthBuffer); };
        services.startFrameRendering = [] { BeginDisplayFrameMTL(*g_MetalSurface); };
        services.reportFramePresent = [](const GfxDeviceStats&)
        {
            PreparePresentMTL(*g_MetalSurface);
            PresentSurfaceMTL(*g_MetalSurface);
        };
        services.endFrameRendering = [] { EndDisplayFrameMTL(*g_MetalSurface); };
        s_Bundle = m_Bundle.get();
        m_Device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal());
        ASSERT_NE(m_Device, nullptr);
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
    }

    // A rebuild as the main view does it: the engine buffers become the
    // device's back buffer when there is a device.
    SurfaceRebuild Build(int32_t samples, int32_t width, int32_t height, int32_t sRGB = 0,
                         int32_t disableDepthAndStencil = 0)
    {
        RenderingSurfaceParams params;
        params.sampleCount = samples;
        params.renderWidth = width;
        params.renderHeight = height;
        params.sRGB = sRGB;
        params.disableDepthAndStencil = disableDepthAndStencil;
        // The system size is passed apart from the render size in params. A render width and
        // height of 4 and 2 give a separate target, while 0 or -1 leave the surface at the system
        // size of 8 by 4.
        const SurfaceRebuild rebuild = RecreateSurfaceMTL(*m_Surface, params, kWidth, kHeight);
        if (m_Device != nullptr)
            KavelSetBackBuffers(m_Surface->engineColorBuffer, m_Surface->engineDepthBuffer);
        return rebuild;
    }

    // One device frame that clears what the engine renders into.
    void ClearedFrame(const float color[4])
    {
        m_Device->BeginFrame();
        m_Device->Clear(kGfxClearAll, color, 1.0f, 0);
        m_Device->EndFrame();
        m_Device->PresentFrameNoArgs();
        CompleteAll();
    }

    // The committed count is read at the time of the call, so this has to come after the present
    // to cover that frame's work.
    void CompleteAll() { MTLDevice::CompleteUpTo(m_Gpu, MTLDevice::CommittedCount(m_Gpu)); }

    // Returns the live Metal record behind an engine or system buffer, not a copy. A reference
    // taken before a frame starts therefore shows the textures that the frame start puts into it.
    static const RenderSurfaceMetal& Engine(RenderSurfaceBase* surface)
    {
        return *AsMetalSurface(AsEngineSurface(surface));
    }

    // Static because the getMetalBundle lambda can't capture the fixture. It doesn't own the
    // bundle; m_Bundle does.
    static inline sys::FrameworkBundle* s_Bundle = nullptr;
    // Declared before the other instance members, so it is built before them and drained after
    // they are destroyed.
    mtl::AutoreleasePool m_Pool;
    LogCapture m_Log; // keeps the device's start-up lines off the output
    bool m_SavedMSAA = false;
    IOSScreenState m_SavedScreen;
    MTLDevice* m_Gpu = nullptr;
    std::unique_ptr<sys::FrameworkBundle> m_Bundle;
    std::unique_ptr<KavelDisplaySurfaceMTL> m_Surface;
    // Null until MakeDevice runs, which Build and TearDown use to tell whether there is a device.
    // It is destroyed through DestroyRealGfxDevice, not through this pointer.
    GfxDeviceMetal* m_Device = nullptr;
};

TEST_F(DisplaySurfaceMTLTest, TexturesFollowTheSizeTheSamplesAndTheColourSpace)
{
    // The last three columns are the expected results: whether a separate target exists, whether a
    // multisampled texture exists, and the pixel format. Sample counts of 0 and 1 both mean no
    // multisampling, as the first and last rows show.
    const struct
    {
        const char* name;
        int32_t samples, width, height, sRGB, disableDepthAndStencil;
        bool target, multisampled;
        uint32_t format;
    } cases[] = {
        {"system size", 0, -1, 0, 0, 0, false, false, 80},
        {"sRGB", 0, 0, -1, 1, 0, false, false, 81},
        {"smaller target", 0, 4, 2, 0, 0, true, false, 80},
        {"MSAA at the system size", 4, 0, 0, 0, 0, false, true, 80},
        {"MSAA and a target, sRGB", 2, 4, 2, 1, 0, true, true, 81},
        {"depth and stencil disabled", 1, 0, 0, 0, 1, false, false, 80},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh surface for each row, since a rebuild remakes only what changed and would
        // otherwise carry over textures from the row before.
        NewSurface();
        Build(c.samples, c.width, c.height, c.sRGB, c.disableDepthAndStencil);
        const KavelDisplaySurfaceMTL& s = *m_Surface;
        const uint32_t width = c.target ? 4 : kWidth;
        const uint32_t height = c.target ? 2 : kHeight;
        // The layer draws asynchronously, outside transactions, into sampleable drawables.
        EXPECT_FALSE(CAMetalLayer::presentsWithTransaction(s.layer));
        EXPECT_TRUE(CAMetalLayer::drawsAsynchronously(s.layer));
        EXPECT_FALSE(CAMetalLayer::framebufferOnly(s.layer));
        const MTLClearColor background = CAMetalLayer::backgroundColor(s.layer);
        EXPECT_EQ((std::vector<double>{background.red, background.green, background.blue, background.alpha}),
                  (std::vector<double>{0, 0, 0, 1}));
        EXPECT_EQ(CAMetalLayer::device(s.layer), m_Gpu);
        EXPECT_EQ(CAMetalLayer::pixelFormat(s.layer), c.format);
        EXPECT_EQ(s.colorFormat, c.format);

        ASSERT_EQ(s.targetColorRT != nullptr, c.target);
        if (c.target)
        {
            EXPECT_EQ(MTLObject::label(s.targetColorRT), "targetColorRT");
            EXPECT_EQ(MTLTexture::pixelFormat(s.targetColorRT), c.format);
            EXPECT_EQ(MTLTexture::textureType(s.targetColorRT), MTLTextureType2D);
            EXPECT_EQ(MTLTexture::width(s.targetColorRT), width);
            EXPECT_EQ(MTLTexture::height(s.targetColorRT), height);
        }
        ASSERT_EQ(s.targetAAColorRT != nullptr, c.multisampled);
        if (c.multisampled)
        {
            EXPECT_EQ(MTLObject::label(s.targetAAColorRT), "targetAAColorRT");
            EXPECT_EQ(MTLTexture::pixelFormat(s.targetAAColorRT), c.format);
            EXPECT_EQ(MTLTexture::textureType(s.targetAAColorRT), MTLTextureType2DMultisample);
            EXPECT_EQ(MTLTexture::sampleCount(s.targetAAColorRT), static_cast<size_t>(c.samples));
        }
        // Depth and stencil always exist, multisampled like the colour.
        for (auto [texture, format] : {std::pair{s.depthTexture, 252u}, std::pair{s.stencilTexture, 253u}})
        {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(MTLTexture::pixelFormat(texture), format);
            // Depth has to match the colour texture in samples and size. The row with 2 samples
            // and a 4 by 2 target expects 2 samples and width 4; the row with a sample count of 1
            // expects 1 and width 8.
            EXPECT_EQ(MTLTexture::sampleCount(texture), c.multisampled ? static_cast<size_t>(c.samples) : 1u);
            EXPECT_EQ(MTLTexture::width(texture), width);
        }
        // The engine renders into the multisampled texture (resolving into
        // the target), else the target; else it waits for the drawable.
        const RenderSurfaceMetal& color = Engine(s.engineColorBuffer);
        // At the system size without MSAA, targetColorRT is null, so the record is expected to be
        // empty until a frame supplies the drawable. With MSAA but no target, only the second
        // texture, the resolve destination, is still empty.
        EXPECT_EQ(color.texture, c.multisampled ? s.targetAAColorRT : s.targetColorRT);
        EXPECT_EQ(color.secondTexture, c.multisampled ? s.targetColorRT : nullptr);
        EXPECT_EQ(color.width, static_cast<int32_t>(c.target || c.multisampled ? width : kWidth));
        const RenderSurfaceMetal& depth = Engine(s.engineDepthBuffer);
        EXPECT_EQ(depth.texture, s.depthTexture);
        EXPECT_EQ(depth.secondTexture, s.stencilTexture);
        // The system buffers keep the system size even when the engine renders into a smaller
        // target, and hold no texture between frames.
        for (RenderSurfaceBase* system : {s.systemColorBuffer, s.systemDepthBuffer})
        {
            EXPECT_EQ(Engine(system).texture, nullptr);
            EXPECT_EQ(Engine(system).width, static_cast<int32_t>(kWidth));
            EXPECT_EQ(Engine(system).backBuffer, 1);
        }
    }
}

TEST_F(DisplaySurfaceMTLTest, RebuildsOnlyWhatAChangedParameterNeeds)
{
    Build(0, 0, 0);
    MTLTexture* depth = m_Surface->depthTexture;
    RenderSurfaceBase* engineColor = m_Surface->engineColorBuffer;
    // Equal parameters rebuild nothing.
    const SurfaceRebuild same = Build(0, 0, 0);
    EXPECT_FALSE(same.systemPart || same.renderingTarget || same.depthBuffer || same.engineBuffers);
    EXPECT_EQ(m_Surface->depthTexture, depth);
    // A new sample count makes new targets and depth, wrapped in the same records.
    const SurfaceRebuild msaa = Build(4, 0, 0);
    EXPECT_TRUE(msaa.renderingTarget && msaa.depthBuffer && msaa.engineBuffers);
    EXPECT_FALSE(msaa.systemPart);
    // The record must survive a rebuild because others hold pointers to it, such as the device's
    // back buffer. Only the textures inside it are exchanged, which the next two checks confirm.
    EXPECT_EQ(m_Surface->engineColorBuffer, engineColor);
    EXPECT_EQ(Engine(m_Surface->engineDepthBuffer).texture, m_Surface->depthTexture);
    EXPECT_EQ(Engine(m_Surface->engineColorBuffer).texture, m_Surface->targetAAColorRT);
}

// The three layouts, frame by frame through the device: the drawable of
// each frame is what the engine (or the blit) draws into, and it is presented.
TEST_F(DisplaySurfaceMTLTest, EachFrameRendersIntoItsDrawableAndPresentsIt)
{
    const struct
    {
        const char* name;
        int32_t samples, width, height;
        bool blit;
    } cases[] = {
        {"straight into the drawable", 0, 0, 0, false},
        {"MSAA resolving into the drawable", 4, 0, 0, false},
        {"smaller target blitted at present", 0, 4, 2, true},
    };
    // One device serves all three rows, so each later row also rebuilds the surface under a device
    // that has already presented frames.
    MakeDevice();
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Build(c.samples, c.width, c.height);
        // The screen manager hears the size the engine renders at.
        EXPECT_EQ(GetIOSScreenState().screenWidth, c.width > 0 ? c.width : static_cast<int32_t>(kWidth));
        MTLDevice::ClearDrawRecords(m_Gpu);
        sys::ClearPresentedFrames();
        // The layer's count keeps growing over the rows, unlike the draw records and presented
        // frames cleared above, so it is compared with its value before the frame.
        const uint64_t presented = CAMetalLayer::PresentedCount(m_Surface->layer);

        m_Device->BeginFrame();
        ASSERT_NE(m_Surface->drawableTexture, nullptr);
        MTLTexture* drawable = m_Surface->drawableTexture;
        const RenderSurfaceMetal& color = Engine(m_Surface->engineColorBuffer);
        if (c.blit)
        {
            EXPECT_EQ(color.texture, m_Surface->targetColorRT);
            EXPECT_EQ(Engine(m_Surface->systemColorBuffer).texture, drawable);
        }
        else
        {
            // With 4 samples the engine draws into the multisampled texture and the drawable is
            // the resolve destination. With 0 samples the drawable itself is the colour texture
            // and there is no second one.
            EXPECT_EQ(color.texture, c.samples > 1 ? m_Surface->targetAAColorRT : drawable);
            EXPECT_EQ(color.secondTexture, c.samples > 1 ? drawable : nullptr);
        }
        m_Device->Clear(kGfxClearAll, red, 1.0f, 0);
        m_Device->EndFrame();
        m_Device->PresentFrameNoArgs();
        CompleteAll();

        EXPECT_EQ(m_Surface->drawable, nullptr);
        EXPECT_EQ(m_Surface->drawableTexture, nullptr);
        EXPECT_EQ(CAMetalLayer::PresentedCount(m_Surface->layer), presented + 1);
        const std::vector<MTLDrawRecord> draws = MTLDevice::DrawRecords(m_Gpu);
        if (c.blit)
        {
            // The off-screen image is drawn over the drawable with the final blit.
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_EQ(MTLObject::label(draws[0].pipeline), "Final Blit");
            ASSERT_FALSE(draws[0].textures.empty());
            EXPECT_EQ(draws[0].textures[0].object, m_Surface->targetColorRT);
        }
        else
        {
            // A clear and a resolve record no draw, so a draw here would mean that an unneeded
            // blit ran.
            EXPECT_TRUE(draws.empty());
            // The presented drawable holds the engine's clear.
            const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(frames[0].width, static_cast<int>(kWidth));
            EXPECT_EQ(std::vector<uint8_t>(frames[0].rgba.begin(), frames[0].rgba.begin() + 4),
                      (std::vector<uint8_t>{255, 0, 0, 255}));
        }
    }
}

TEST_F(DisplaySurfaceMTLTest, WithoutADrawableOrItsTextureNothingIsPresented)
{
    MakeDevice();
    Build(0, 0, 0);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const struct
    {
        const char* name;
        bool noDevice, noTexture;
    } cases[] = {{"no drawable", true, false}, {"a drawable without texture", false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without a device the layer has no drawable to give, which makes the first case; the
        // second still gets a drawable, but one whose texture is null.
        if (c.noDevice)
            CAMetalLayer::setDevice(m_Surface->layer, nullptr);
        CAMetalLayer::SetDrawablesWithoutTexture(m_Surface->layer, c.noTexture);
        const uint64_t presented = CAMetalLayer::PresentedCount(m_Surface->layer);
        sys::ClearPresentedFrames();
        ClearedFrame(blue);
        EXPECT_EQ(CAMetalLayer::PresentedCount(m_Surface->layer), presented);
        EXPECT_TRUE(sys::PresentedFrames().empty());
        EXPECT_EQ(m_Surface->drawable, nullptr);
        // Both settings are restored after each row, whichever one it changed, so that the next
        // row and the final frame start from a working layer.
        CAMetalLayer::setDevice(m_Surface->layer, m_Gpu);
        CAMetalLayer::SetDrawablesWithoutTexture(m_Surface->layer, false);
    }
    // A drawable again: the next frame presents.
    ClearedFrame(blue);
    EXPECT_EQ(sys::PresentedFrames().size(), 1u);
}

TEST_F(DisplaySurfaceMTLTest, InitRenderingAssertsUnlessMetalIsSelected)
{
    // SetUp turned the flag on, so it is cleared first; finding it still false shows that the call
    // did not enable MSAA.
    supportsMSAA = false;
    InitRenderingMTL();
    EXPECT_FALSE(supportsMSAA);
    EXPECT_EQ(AssertionReports(), (std::vector<std::string>{"KavelSelectedRenderingAPI() == apiMetal"}));
}
// A drawable without texture: the cameras that render into the display's
// engine buffers lose their target buffers; other cameras keep theirs.
TEST_F(DisplayCameraDetachTest, ADrawableWithoutTextureDetachesTheDisplaysCameras)
{
    mtl::AutoreleasePool pool;
    MTLDevice* gpu = MTLDevice::Create(MTLStandInDeviceConfig());
    {
        // The inner scope destroys the surface before the GPU device is released below.
        KavelDisplaySurfaceMTL surface;
        surface.layer = new CAMetalLayer();
        MTLAssign(&surface.device, gpu);
        surface.api = 4;
        // Default parameters ask for no separate target, so the engine colour buffer depends on
        // the drawable. The rebuild comes before AimCameras because it creates the buffers the
        // cameras are aimed at.
        RecreateSurfaceMTL(surface, RenderingSurfaceParams(), 8, 4);
        RenderSurface* displayColor = AsEngineSurface(surface.engineColorBuffer);
        AimCameras(displayColor, AsEngineSurface(surface.engineDepthBuffer));

        CAMetalLayer::SetDrawablesWithoutTexture(surface.layer, true);
        BeginDisplayFrameMTL(surface);
        // The drawable was obtained and only its texture is missing, which separates this case
        // from having no drawable at all.
        EXPECT_NE(surface.drawable, nullptr);
        EXPECT_EQ(surface.drawableTexture, nullptr);
        ExpectDisplayCamerasDetached();
        // The engine buffers were not pointed anywhere.
        EXPECT_EQ(AsMetalSurface(displayColor)->texture, nullptr);
        // Nothing presents this frame, so the drawable taken at its start is let go here, before
        // the surface is destroyed.
        EndDisplayFrameMTL(surface);
    }
    MTLObject::release(gpu);
}
} // namespace
