// The OpenGL ES display surface on Mesa: which parts a rebuild makes, the
// three layouts (straight into the screen's buffer, an off-screen target,
// multisampling with a target), and the pixels each one presents.
#include "Classes/DisplayManager.h"
#include "Classes/DisplaySurfaceGLES.h"
#include "Classes/KavelAppController.h"
#include "Classes/KavelView.h"
#include "Runtime/GfxDevice/opengles/DisplayBuffersGLES.h"
#include "Classes/RenderPluginDelegate.h"
#include "Platform/System/Notifications.h"
#include "Platform/System/Device.h"
#include "Platform/System/Application.h"
#include "Platform/System/EAGLLayer.h"
#include "Platform/System/GLESContext.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/AssertionReports.h"
#include "Runtime/Platform/iOS/Tests/DisplayCameraDetach.h"
#include "Runtime/Platform/iOS/Tests/DisplayManagerFixture.h"
#include "Runtime/Platform/iOS/Tests/FakeEngine.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
struct SurfaceFlags
{
    bool discard, msaa, packed;
};

class DisplaySurfaceGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        m_Saved = {supportsDiscard, supportsMSAA, supportsPackedDepthStencil};
        m_Main = sys::EAGLContext::Create(3);
        ASSERT_NE(m_Main, nullptr);
        ASSERT_TRUE(m_Main->MakeCurrent());
        LoadGLFunctionTable(m_GL, kGLLevelES30);
        SetFlags({true, true, true});
        sys::ConfigurePresentedFrames(1, "");
        sys::ClearPresentedFrames();
    }

    void TearDown() override
    {
        if (m_Surface.context != nullptr)
            DestroySurfaceGLES(m_Surface);
        m_Surface.context.reset();
        sys::EAGLContext::ClearCurrent();
        m_Main.reset();
        SetFlags(m_Saved);
        sys::ClearPresentedFrames();
    }

    static void SetFlags(const SurfaceFlags& flags)
    {
        supportsDiscard = flags.discard;
        supportsMSAA = flags.msaa;
        supportsPackedDepthStencil = flags.packed;
    }

    // A surface on a context sharing the main one, over a layer of the given
    // pixel size at scale 2.
    void MakeSurface(int32_t width, int32_t height)
    {
        m_Layer.boundsWidth = width / 2.0;
        m_Layer.boundsHeight = height / 2.0;
        m_Layer.contentsScale = 2.0;
        m_Surface.layer = &m_Layer;
        m_Surface.context = CreateSharedContextGLES(m_Main.get());
        ASSERT_NE(m_Surface.context, nullptr);
        m_Surface.api = 3;
    }

    // Clears what the engine renders into, in the surface's context.
    void ClearRendering(float r, float g, float b)
    {
        ScopedContextGLES scope(m_Surface.context.get());
        m_GL.glBindFramebuffer(GL_FRAMEBUFFER, RenderingFramebufferGLES(m_Surface));
        m_GL.glViewport(0, 0, m_Surface.targetWidth, m_Surface.targetHeight);
        m_GL.glClearColor(r, g, b, 1.0f);
        m_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_GL.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    GLenum Status(uint32_t framebuffer)
    {
        ScopedContextGLES scope(m_Surface.context.get());
        m_GL.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        const GLenum status = m_GL.glCheckFramebufferStatus(GL_FRAMEBUFFER);
        m_GL.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return status;
    }

    SurfaceFlags m_Saved{};
    std::unique_ptr<sys::EAGLContext> m_Main;
    GLApi m_GL;
    sys::EAGLLayer m_Layer;
    KavelDisplaySurfaceGLES m_Surface;
};

TEST_F(DisplaySurfaceGLESTest, EachLayoutRendersIntoItsFramebufferAndPresentsExactPixels)
{
    struct Case
    {
        const char* name;
        int32_t renderWidth, renderHeight, sampleCount;
        bool target, msaa, resolvedBlit;
    };
    const Case cases[] = {
        {"system size", 0, -1, 0, false, false, false},
        {"smaller target", 16, 8, 0, true, false, false},
        {"multisampled target", 16, 8, 4, true, true, true},
        {"multisampled at system size", 32, 16, 4, false, true, false},
    };
    MakeSurface(32, 16);
    uint32_t systemFramebuffer = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderingSurfaceParams params;
        params.renderWidth = c.renderWidth;
        params.renderHeight = c.renderHeight;
        params.sampleCount = c.sampleCount;
        RecreateSurfaceGLES(m_Surface, params, 32, 16);
        // The system part keeps its size, so it is made once.
        if (systemFramebuffer == 0)
            systemFramebuffer = m_Surface.systemFramebuffer;
        EXPECT_EQ(m_Surface.systemFramebuffer, systemFramebuffer);
        EXPECT_EQ(m_Surface.colorFormat, 0x8058u);
        EXPECT_EQ(m_Surface.depthFormat, 0x88F0u);
        EXPECT_EQ(m_Surface.targetFramebuffer != 0, c.target);
        EXPECT_EQ(m_Surface.targetColorRT != 0, c.target);
        EXPECT_EQ(m_Surface.msaaFramebuffer != 0, c.msaa);
        EXPECT_NE(m_Surface.depthRenderbuffer, 0u);
        const uint32_t rendering = RenderingFramebufferGLES(m_Surface);
        EXPECT_EQ(rendering, c.msaa ? m_Surface.msaaFramebuffer
                                    : (c.target ? m_Surface.targetFramebuffer : m_Surface.systemFramebuffer));
        EXPECT_EQ(Status(rendering), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

        // An off-screen image reaches the screen through the device's final
        // blit (the display manager's device test); here only the layouts
        // rendering onto the screen's buffer are presented.
        if (c.target)
            continue;
        ClearRendering(1.0f, 0.5f, 0.0f);
        sys::ClearPresentedFrames();
        sys::EAGLContext* caller = sys::EAGLContext::GetCurrent();
        PreparePresentGLES(m_Surface);
        PresentSurfaceGLES(m_Surface);
        // The caller's context is current again.
        EXPECT_EQ(sys::EAGLContext::GetCurrent(), caller);
        const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].width, 32);
        EXPECT_EQ(frames[0].height, 16);
        for (size_t i = 0; i < frames[0].rgba.size(); i += 4)
        {
            ASSERT_EQ(frames[0].rgba[i], 255) << i;
            ASSERT_NEAR(frames[0].rgba[i + 1], 128, 1) << i;
            ASSERT_EQ(frames[0].rgba[i + 2], 0) << i;
        }
    }
}

// A present that no kept or written frame wants is counted and succeeds
// without its pixels being read back; once a frame is kept again, the next
// present's pixels are there.
TEST_F(DisplaySurfaceGLESTest, APresentNoFrameIsKeptForIsCountedWithoutItsPixels)
{
    MakeSurface(32, 16);
    RenderingSurfaceParams params; // at the system size, no multisampling
    params.renderWidth = 0;
    params.renderHeight = -1;
    params.sampleCount = 0;
    RecreateSurfaceGLES(m_Surface, params, 32, 16);
    ClearRendering(0.0f, 0.0f, 1.0f);
    sys::ConfigurePresentedFrames(0, "");
    EXPECT_FALSE(sys::PresentedFramePixelsWanted());
    PreparePresentGLES(m_Surface);
    PresentSurfaceGLES(m_Surface);
    EXPECT_EQ(sys::PresentedFrameCount(), 1);
    EXPECT_TRUE(sys::PresentedFrames().empty());

    sys::ConfigurePresentedFrames(1, "");
    EXPECT_TRUE(sys::PresentedFramePixelsWanted());
    ClearRendering(0.0f, 0.0f, 1.0f);
    PreparePresentGLES(m_Surface);
    PresentSurfaceGLES(m_Surface);
    EXPECT_EQ(sys::PresentedFrameCount(), 2);
    const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].rgba.size(), 32u * 16u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(frames[0].rgba.begin(), frames[0].rgba.begin() + 4),
              (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(DisplaySurfaceGLESTest, RebuildsOnlyWhatAChangedParameterNeeds)
{
    struct Case
    {
        const char* name;
        RenderingSurfaceParams params;
        uint32_t systemWidth, systemHeight;
        bool msaaSupported;
        bool systemPart, target, depth, engine;
        uint32_t targetWidth;
        int32_t storedSamples;
    };
    // Each case starts from a complete surface of 32 x 16, no multisampling.
    const Case cases[] = {
        {"same parameters", {0, -1, -1, 0, 0, 0}, 32, 16, true, false, false, false, false, 32, 0},
        {"width 0 is the system size", {0, 0, 0, 0, 0, 0}, 32, 16, true, false, false, false, false, 32, 0},
        {"exact rendering width", {0, 20, 0, 0, 0, 0}, 32, 16, true, false, true, true, true, 20, 0},
        {"new system size", {0, -1, -1, 0, 0, 0}, 48, 16, true, true, true, true, true, 48, 0},
        {"samples without support", {4, -1, -1, 0, 0, 0}, 32, 16, false, false, false, false, false, 32, 0},
        {"samples with support", {4, -1, -1, 0, 0, 0}, 32, 16, true, false, true, true, true, 32, 4},
        // Only the depth buffer: the engine buffers must wrap the new one.
        {"depth use", {0, -1, -1, 0, 1, 0}, 32, 16, true, false, false, true, true, 32, 0},
        {"texture cache use", {0, -1, -1, 0, 0, 1}, 32, 16, true, false, true, false, true, 32, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KavelDisplaySurfaceBase surface;
        SetFlags({true, c.msaaSupported, true});
        UpdateSurfaceParams(surface, RenderingSurfaceParams{0, -1, -1, 0, 0, 0}, 32, 16, false);
        const SurfaceRebuild rebuild = UpdateSurfaceParams(surface, c.params, c.systemWidth, c.systemHeight, true);
        EXPECT_EQ(rebuild.systemPart, c.systemPart);
        EXPECT_EQ(rebuild.renderingTarget, c.target);
        EXPECT_EQ(rebuild.depthBuffer, c.depth);
        EXPECT_EQ(rebuild.engineBuffers, c.engine);
        EXPECT_EQ(surface.targetWidth, c.targetWidth);
        EXPECT_EQ(surface.sampleCount, c.storedSamples);
    }
    // A surface without its on-screen part gets one whatever else holds.
    KavelDisplaySurfaceBase fresh;
    fresh.systemWidth = 32;
    fresh.systemHeight = 16;
    fresh.targetWidth = 32;
    fresh.targetHeight = 16;
    EXPECT_TRUE(UpdateSurfaceParams(fresh, RenderingSurfaceParams{0, -1, -1, 0, 0, 0}, 32, 16, false).systemPart);
}

TEST_F(DisplaySurfaceGLESTest, DepthFollowsTheSettingsAndTheSystemPartTakesItsDepthAlong)
{
    MakeSurface(32, 16);
    RenderingSurfaceParams params;
    params.disableDepthAndStencil = 1;
    RecreateSurfaceGLES(m_Surface, params, 32, 16);
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
    EXPECT_EQ(Status(m_Surface.systemFramebuffer), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Without packed depth-stencil the depth is 24-bit depth alone.
    SetFlags({true, true, false});
    params.disableDepthAndStencil = 0;
    RecreateSurfaceGLES(m_Surface, params, 32, 16);
    EXPECT_EQ(m_Surface.depthFormat, 0x81A6u);
    ASSERT_NE(m_Surface.depthRenderbuffer, 0u);
    EXPECT_EQ(Status(m_Surface.systemFramebuffer), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Rendering straight into the system framebuffer, its release takes the depth buffer too.
    ReleaseSystemSurfaceGLES(m_Surface);
    EXPECT_EQ(m_Surface.systemFramebuffer, 0u);
    EXPECT_EQ(m_Surface.systemColorRenderbuffer, 0u);
    EXPECT_EQ(m_Surface.depthRenderbuffer, 0u);
    EXPECT_EQ(m_Layer.DrawableWidth(), 0);
}

TEST_F(DisplaySurfaceGLESTest, ErrorsAreReportedAndScopesRestoreTheCallersContext)
{
    MakeSurface(8, 8);
    {
        ScopedContextGLES scope(m_Surface.context.get());
        EXPECT_EQ(sys::EAGLContext::GetCurrent(), m_Surface.context.get());
        m_GL.glBindFramebuffer(0x1234, 0);
        testing::internal::CaptureStdout();
        CheckErrorGLES("Display.cpp", 42);
        CheckErrorGLES("Display.cpp", 43);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenGLES error 0x0500 in Display.cpp:42\n");
    }
    EXPECT_EQ(sys::EAGLContext::GetCurrent(), m_Main.get());
    // A Metal surface wants no context and changes nothing.
    KavelDisplaySurfaceBase metal;
    metal.api = 4;
    {
        ScopedContextGLES scope(metal);
        EXPECT_EQ(sys::EAGLContext::GetCurrent(), m_Main.get());
    }
    EXPECT_EQ(CreateSharedContextGLES(nullptr), nullptr);
    // Without an OpenGL ES API selected the flags stay as they are.
    CaptureAssertionReports();
    SetFlags({false, false, false});
    InitRenderingGLES();
    ASSERT_EQ(AssertionReports().size(), 1u);
    EXPECT_EQ(AssertionReports()[0], "api == apiOpenGLES2 || api == apiOpenGLES3");
    EXPECT_FALSE(supportsMSAA);
    sys::SetAssertionHandler(nullptr);
}


TEST_F(DisplayManagerTest, TheMainDisplayRendersOnASharedContextAndTakesRequestedResolutionsAfterPresent)
{
    DisplayManager::Destroy();
    DisplayManager::Initialize();
    DisplayManager::Initialize();
    ASSERT_EQ(AssertionReports().size(), 1u);
    EXPECT_EQ(AssertionReports()[0], "[DisplayManager Initialize] called after creating handler");
    DisplayManager& manager = DisplayManager::Instance();
    EXPECT_EQ(DisplayManagerGetCount(), sys::Screens().size());
    DisplayConnection* main = manager.mainDisplay();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(manager.display(&sys::MainScreen()), main);
    EXPECT_EQ(main->surface(), nullptr);

    // Bounds round to whole points, halves away from zero, before the scale.
    KavelView& view = MakeView(sys::Rect{0.0, 0.0, 40.4, 20.5}, 2.0);
    main->createWithWindow(nullptr, &view);
    EXPECT_EQ(main->screenWidth(), 80.0);
    EXPECT_EQ(main->screenHeight(), 42.0);
    view.SetFrame(sys::Rect{0.0, 0.0, 40.0, 20.0});

    // The device's context is the main display's, sharing the selected one.
    ASSERT_TRUE(ContextGLESCreate(3));
    EXPECT_EQ(ContextGLESMainContext(), KavelGetSelectedGLESContext());
    ASSERT_NE(MainDisplayContextGLES(), nullptr);
    EXPECT_NE(MainDisplayContextGLES(), KavelGetSelectedGLESContext());
    EXPECT_EQ(sys::EAGLContext::GetCurrent(), MainDisplayContextGLES());
    ContextGLESRelease();
    EXPECT_EQ(sys::EAGLContext::GetCurrent(), nullptr);
    EXPECT_TRUE(ContextGLESAcquire());
    EXPECT_EQ(sys::EAGLContext::GetCurrent(), MainDisplayContextGLES());
    InitRenderingGLES();
    EXPECT_TRUE(supportsDiscard && supportsMSAA && supportsPackedDepthStencil);

    // Rebuilding with the same parameters keeps every part.
    const RenderingSurfaceParams params{0, -1, -1, 0, 0, 0};
    main->recreateSurface(params);
    KavelDisplaySurfaceGLES* surface = main->surfaceGLES();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->systemWidth, 80u);
    EXPECT_EQ(surface->systemHeight, 40u);
    const uint32_t framebuffer = surface->systemFramebuffer;
    const uint32_t depth = surface->depthRenderbuffer;
    main->recreateSurface(params);
    EXPECT_EQ(surface->systemFramebuffer, framebuffer);
    EXPECT_EQ(surface->depthRenderbuffer, depth);

    // A requested resolution waits for the present and is then the size used.
    main->requestRenderingResolution(30.7, 20.0);
    EXPECT_EQ(surface->targetWidth, 80u);
    manager.present();
    ASSERT_EQ(sys::PresentedFrames().size(), 1u);
    EXPECT_EQ(sys::PresentedFrames()[0].width, 80);
    EXPECT_EQ(surface->targetWidth, 30u);
    EXPECT_EQ(surface->targetHeight, 20u);
    EXPECT_NE(surface->targetFramebuffer, 0u);
    EXPECT_EQ(main->requestedRenderingWidth(), 30.0);
    EXPECT_EQ(main->requestedRenderingHeight(), 20.0);
    // Another present keeps that size.
    manager.present();
    EXPECT_EQ(surface->targetWidth, 30u);

    AssertionReports().clear();
    surface->api = 4;
    main->surfaceGLES();
    surface->api = 3;
    ASSERT_EQ(AssertionReports().size(), 1u);
    EXPECT_EQ(AssertionReports()[0], "_surface->api != apiMetal");
}

TEST_F(DisplayManagerTest, TheDeviceRendersIntoTheWrappedBuffersAndAnOffscreenImageIsBlittedOntoTheScreen)
{
    // The layer's storage and the connection both take the screen's scale.
    KavelView& view = MakeView(sys::Rect{0.0, 0.0, 16.0, 8.0}, GetScreenScale(sys::MainScreen()));
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    main->createWithWindow(nullptr, &view);
    GfxDevice* device = StartDevice(false);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(GetGLESDevice(), nullptr);
    GfxDeviceGLES& gles = *GetGLESDevice();

    struct Case
    {
        const char* name;
        RenderingSurfaceParams params;
        bool offscreen, resolved;
        float color[4];
    };
    // Each layout in turn on the same surface, each frame cleared to its own colour.
    const Case cases[] = {
        {"smaller target", {0, 8, 4, 0, 0, 0}, true, false, {1.0f, 0.5f, 0.0f, 1.0f}},
        {"multisampled target", {4, 8, 4, 0, 0, 0}, true, true, {0.0f, 1.0f, 0.0f, 1.0f}},
        {"system size", {0, -1, -1, 0, 0, 0}, false, false, {0.0f, 0.0f, 1.0f, 1.0f}},
        {"system size without depth", {0, -1, -1, 0, 1, 0}, false, false, {1.0f, 1.0f, 1.0f, 1.0f}},
        // A pixel buffer backs the target even at the screen's size.
        {"texture cache target", {0, -1, -1, 0, 1, 1}, true, false, {1.0f, 0.0f, 1.0f, 1.0f}},
    };
    RenderSurface* firstDepth = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        main->recreateSurface(c.params);
        MakeMainDisplayTheBackBuffer();
        KavelDisplaySurfaceGLES& surface = *main->surfaceGLES();
        RenderSurface* color = AsEngineSurface(surface.engineColorBuffer);
        RenderSurface* depth = AsEngineSurface(surface.engineDepthBuffer);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(color->width, static_cast<int32_t>(surface.targetWidth));
        // The colour is the texture target's, the multisampled or the screen's renderbuffer.
        const auto* colorGL = static_cast<RenderSurfaceGLES*>(color);
        if (surface.msaaFramebuffer != 0)
            EXPECT_EQ(colorGL->renderbuffer, surface.msaaColorRenderbuffer);
        else if (c.offscreen)
            EXPECT_EQ(gles.GetTextureName(color->textureID), surface.targetColorRT);
        else
            EXPECT_EQ(colorGL->renderbuffer, surface.systemColorRenderbuffer);
        // A depth surface is re-described in place, storage-less without depth.
        if (firstDepth == nullptr)
            firstDepth = depth;
        EXPECT_EQ(depth, firstDepth);
        EXPECT_EQ(static_cast<RenderSurfaceGLES*>(depth)->renderbuffer, surface.depthRenderbuffer);
        EXPECT_EQ((depth->flags & kSurfaceNoPlatformObject) != 0, surface.depthRenderbuffer == 0);
        EXPECT_EQ(surface.systemColorBuffer != nullptr, c.offscreen);
        EXPECT_EQ(surface.systemDepthBuffer != nullptr, c.offscreen);
        EXPECT_EQ(surface.resolvedColorBuffer != nullptr, c.resolved);
        EXPECT_EQ(surface.cvTextureCacheTexture != nullptr, c.params.useTextureCache != 0);
        // The device's back buffer is the display's framebuffer, at the rendering size.
        EXPECT_EQ(gles.GetFramebuffers().GetDefaultFramebuffer(), RenderingFramebufferGLES(surface));
        EXPECT_EQ(device->GetBackBufferColorSurface()->width, static_cast<int32_t>(surface.targetWidth));
        EXPECT_EQ(GetIOSScreenState().screenWidth, static_cast<int32_t>(surface.targetWidth));

        device->BeginFrame();
        device->Clear(kGfxClearAll, c.color, 1.0f, 0);
        device->EndFrame();
        sys::ClearPresentedFrames();
        DisplayManager::Instance().present();
        const std::vector<sys::PresentedFrame> frames = sys::PresentedFrames();
        ASSERT_EQ(frames.size(), 1u);
        ASSERT_EQ(frames[0].width, static_cast<int32_t>(surface.systemWidth));
        for (size_t i = 0; i < frames[0].rgba.size(); i += 4)
            for (size_t channel = 0; channel < 3; ++channel)
                ASSERT_NEAR(frames[0].rgba[i + channel], c.color[channel] * 255.0f, 1.0f) << i;
    }
    EXPECT_NE(GetDisplayBlitTextureIDGLES(), 0u);
}

TEST_F(DisplayManagerTest, TheMainViewRebuildsOnlyForANewSizeOrChangedSettings)
{
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    ASSERT_NE(main, nullptr);
    KavelView& view = MakeView(sys::Rect{0.0, 0.0, 40.0, 20.0}, 2.0);
    main->createWithWindow(nullptr, &view);
    ASSERT_TRUE(ContextGLESCreate(3));
    // The engine wants the screen's size, as the screen manager reports it.
    GetIOSPlatformServices().getRenderingResolution = [](int32_t& width, int32_t& height)
    {
        width = 80;
        height = 40;
    };
    Fake().hasQuality = true;
    // Before the graphics device is ready a rebuild only clears the request.
    view.RecreateGLESSurface();
    ASSERT_NE(main->surfaceGLES(), nullptr);
    EXPECT_EQ(main->surfaceGLES()->systemFramebuffer, 0u);
    renderingInited = true;
    view.RecreateGLESSurface();
    KavelDisplaySurfaceGLES* surface = main->surfaceGLES();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->targetWidth, 80u);

    // The sample count counts only where multisampling is supported.
    Fake().qualityAntiAliasing = 4;
    supportsMSAA = false;
    const uint32_t framebuffer = surface->systemFramebuffer;
    view.RecreateGLESSurfaceIfNeeded();
    EXPECT_EQ(surface->msaaFramebuffer, 0u);
    supportsMSAA = true;
    view.RecreateGLESSurfaceIfNeeded();
    EXPECT_EQ(surface->sampleCount, 4);
    EXPECT_NE(surface->msaaFramebuffer, 0u);
    EXPECT_EQ(surface->systemFramebuffer, framebuffer);

    // A layout that keeps the size asks for nothing; a new size rebuilds at the rotation.
    view.LayoutSubviews();
    EXPECT_FALSE(view.RecreatePending());
    view.SetFrame(sys::Rect{0.0, 0.0, 20.0, 40.0});
    view.LayoutSubviews();
    EXPECT_TRUE(view.RecreatePending());
    GetIOSPlatformServices().getRenderingResolution = [](int32_t& width, int32_t& height)
    {
        width = 40;
        height = 80;
    };
    view.DidRotate();
    EXPECT_FALSE(view.RecreatePending());
    EXPECT_EQ(surface->systemWidth, 40u);
    EXPECT_EQ(surface->systemHeight, 80u);
    EXPECT_EQ(surface->targetFramebuffer, 0u);
}

// Records the calls it gets; answers the methods it is made with.
class RecordingRenderDelegate : public RenderPluginDelegate
{
public:
    RecordingRenderDelegate(const char* name, uint32_t answered, int32_t samples = -1)
        : m_Name(name), m_Answered(answered), m_Samples(samples)
    {
    }
    uint32_t AnsweredMethods() const override { return m_Answered; }
    void mainDisplayInited(KavelDisplaySurfaceBase* surface) override
    {
        Note("inited");
        RenderPluginDelegate::mainDisplayInited(surface);
    }
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        Note("before");
        if (m_Samples >= 0)
            params->sampleCount = m_Samples;
    }
    void onAfterMainDisplaySurfaceRecreate() override { Note("after"); }
    void onFrameResolved() override { Note("resolved"); }
    void didFinishLaunching(const sys::Notification&) override { Note("launched"); }
    void willResignActive(const sys::Notification&) override { Note("resign"); }
    void willTerminate(const sys::Notification&) override { Note("terminate"); }

    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }

private:
    void Note(const char* call) { Calls().push_back(std::string(m_Name) + " " + call); }
    const char* m_Name;
    uint32_t m_Answered;
    int32_t m_Samples;
};

TEST_F(DisplayManagerTest, RenderDelegatesAreAskedOnlyForWhatTheyAnswer)
{
    RecordingRenderDelegate::Calls().clear();
    auto resolvedOnly = std::make_shared<RecordingRenderDelegate>("a", kOnFrameResolved);
    auto samples = std::make_shared<RecordingRenderDelegate>(
        "b", kOnBeforeMainDisplaySurfaceRecreate | kOnAfterMainDisplaySurfaceRecreate | kWillResignActive |
                 kDidFinishLaunching,
        4);
    auto array = std::make_shared<RenderPluginArrayDelegate>();
    array->setDelegateArray({resolvedOnly, samples});
    GetAppController()->setRenderDelegate(array);

    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    KavelView& view = MakeView(sys::Rect{0.0, 0.0, 16.0, 8.0}, 1.0);
    main->createWithWindow(nullptr, &view);
    ASSERT_TRUE(ContextGLESCreate(3));
    InitRenderingGLES();
    // Listeners start with the main display.
    sys::NotificationCenter::Default().Post(kAppWillResignActiveNotification, nullptr);
    EXPECT_TRUE(RecordingRenderDelegate::Calls().empty());
    array->mainDisplayInited(main->surface());
    EXPECT_EQ(array->mainDisplaySurface(), main->surface());
    EXPECT_EQ(samples->mainDisplaySurface(), main->surface());

    renderingInited = true;
    view.RecreateGLESSurface();
    // The delegate's sample count is the one the surface is built with.
    EXPECT_EQ(main->surfaceGLES()->sampleCount, 4);
    EXPECT_NE(main->surfaceGLES()->msaaFramebuffer, 0u);
    DisplayManager::Instance().present();
    DisplayManager::Instance().present();
    sys::NotificationCenter::Default().Post(kAppWillResignActiveNotification, nullptr);
    sys::NotificationCenter::Default().Post(kAppWillTerminateNotification, nullptr);
    sys::NotificationCenter::Default().Post(kAppDidFinishLaunchingNotification, nullptr);
    // An element listens for itself as well: it hears a resign from its own
    // observer and from the array's, and launch only from its own.
    const std::vector<std::string> expected = {"a inited", "b inited", "b before",   "b after", "a resolved",
                                               "a resolved", "b resign", "b resign", "b launched"};
    EXPECT_EQ(RecordingRenderDelegate::Calls(), expected);
    GetAppController()->setRenderDelegate(nullptr);
}

TEST_F(DisplayManagerTest, ARotationRebuildsTheMainDisplayAtTheTurnedSize)
{
    KavelView& view = MakeView(sys::Rect{0.0, 0.0, 40.0, 20.0}, 1.0);
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    main->createWithWindow(nullptr, &view);
    ASSERT_TRUE(ContextGLESCreate(3));
    InitRenderingGLES();
    renderingInited = true;
    view.RecreateGLESSurface();
    ASSERT_NE(main->surfaceGLES(), nullptr);
    // The connection draws at the main screen's scale.
    const uint32_t scale = static_cast<uint32_t>(main->surfaceGLES()->systemWidth / 40u);
    ASSERT_GE(scale, 1u);
    view.WillRotateToOrientation(1, 0);

    // The rotation's layout and did-rotate step, as the root controller runs them.
    view.WillRotateToOrientation(3, 1);
    view.SetFrame(sys::Rect{0.0, 0.0, 20.0, 40.0});
    view.LayoutSubviews();
    EXPECT_TRUE(view.RecreatePending());
    view.DidRotate();
    EXPECT_FALSE(view.RecreatePending());
    EXPECT_EQ(view.ContentOrientation(), 3);
    EXPECT_EQ(main->surfaceGLES()->systemWidth, 20u * scale);
    EXPECT_EQ(main->surfaceGLES()->systemHeight, 40u * scale);
    // The screen manager has the turned size for the cameras.
    EXPECT_EQ(GetIOSScreenState().screenWidth, static_cast<int32_t>(20u * scale));
    EXPECT_EQ(GetIOSScreenState().screenHeight, static_cast<int32_t>(40u * scale));
    // The surface lets go of the view's layer while the view is still there.
    DisplayManager::Destroy();
}

TEST_F(DisplayManagerTest, AConnectedScreenGetsItsViewAndSurfaceOnFirstUse)
{
    KavelView& mainView = MakeView(sys::Rect{0.0, 0.0, 16.0, 8.0}, 1.0);
    DisplayManager& manager = DisplayManager::Instance();
    manager.mainDisplay()->createWithWindow(nullptr, &mainView);
    ASSERT_TRUE(ContextGLESCreate(3));
    InitRenderingGLES();
    const uint32_t count = manager.displayCount();

    sys::Screen* external = &sys::ConnectScreen(sys::Screen{24.0, 12.0, 2.0});
    EXPECT_EQ(manager.displayCount(), count + 1);
    DisplayConnection* connection = manager.display(external);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->view(), nullptr);
    EXPECT_EQ(connection->surface(), nullptr);

    // The first size query makes window, rendering view and surface at the screen's pixel size.
    int32_t width = 0;
    int32_t height = 0;
    DisplayManagerGetRenderingSize(external, width, height);
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 24);
    ASSERT_NE(connection->renderingView(), nullptr);
    ASSERT_NE(connection->window(), nullptr);
    EXPECT_FALSE(connection->window()->IsHidden());
    ASSERT_NE(connection->surfaceGLES(), nullptr);
    EXPECT_NE(connection->surfaceGLES()->systemFramebuffer, 0u);
    // The engine goes on in the main display's context.
    EXPECT_EQ(sys::EAGLContext::GetCurrent(), MainDisplayContextGLES());

    // The main screen's connection takes its view from the shell.
    manager.mainDisplay()->createView(true);
    ASSERT_EQ(AssertionReports().size(), 1u);
    EXPECT_EQ(AssertionReports()[0], "DisplayConnection for mainScreen should be created with createWithWindow:andView:");

    // The scripts hear of the list once the screen has left it.
    static uint32_t s_CountReported = 0;
    GetIOSPlatformServices().reportDisplayList = [](DisplayManager* reported)
    { s_CountReported = reported->displayCount(); };
    ASSERT_TRUE(sys::DisconnectScreen());
    GetIOSPlatformServices().reportDisplayList = nullptr;
    EXPECT_EQ(s_CountReported, count);
    EXPECT_EQ(manager.displayCount(), count);
    EXPECT_EQ(manager.display(external), nullptr);
    DisplayManagerGetRenderingSize(external, width, height);
    EXPECT_EQ(width, 0);
}

// The cameras of a screen's display lose its buffers before the screen's
// connection and surface go; other cameras keep theirs.
class GLESDisplayCameraDetachTest : public DisplayCameraDetachTest, protected GLESDisplayShell
{
protected:
    void SetUp() override
    {
        DisplayCameraDetachTest::SetUp();
        StartShell();
    }
    void TearDown() override
    {
        StopShell();
        DisplayCameraDetachTest::TearDown();
    }
};

TEST_F(GLESDisplayCameraDetachTest, AScreenDisconnectDetachesTheDisplaysCameras)
{
    DisplayManager& manager = DisplayManager::Instance();
    manager.mainDisplay()->createWithWindow(nullptr, &MakeView(sys::Rect{0.0, 0.0, 16.0, 8.0}, 1.0));
    ASSERT_NE(StartDevice(false), nullptr);
    DisplayConnection* connection = ConnectScreenWithSurface(sys::Screen{12.0, 6.0, 1.0});
    ASSERT_NE(connection, nullptr);
    const sys::Screen* external = connection->screen();
    const KavelDisplaySurfaceGLES* surface = connection->surfaceGLES();
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->engineColorBuffer, nullptr);
    ASSERT_NE(surface->engineDepthBuffer, nullptr);
    AimCameras(AsEngineSurface(surface->engineColorBuffer), AsEngineSurface(surface->engineDepthBuffer));

    ASSERT_TRUE(sys::DisconnectScreen());
    EXPECT_EQ(manager.display(external), nullptr);
    ExpectDisplayCamerasDetached();
}

// A screen that connects again while registered gets a fresh connection: the
// old one's cameras are detached first, and the main display never dangles.
TEST_F(GLESDisplayCameraDetachTest, AScreenConnectingAgainDetachesTheOldConnectionsCameras)
{
    DisplayManager& manager = DisplayManager::Instance();
    manager.mainDisplay()->createWithWindow(nullptr, &MakeView(sys::Rect{0.0, 0.0, 16.0, 8.0}, 1.0));
    ASSERT_NE(StartDevice(false), nullptr);
    DisplayConnection* connection = ConnectScreenWithSurface(sys::Screen{12.0, 6.0, 1.0});
    ASSERT_NE(connection, nullptr);
    sys::Screen* external = connection->screen();
    const KavelDisplaySurfaceGLES* surface = connection->surfaceGLES();
    ASSERT_NE(surface, nullptr);
    AimCameras(AsEngineSurface(surface->engineColorBuffer), AsEngineSurface(surface->engineDepthBuffer));

    const uint32_t count = manager.displayCount();
    manager.screenDidConnect(external);
    EXPECT_EQ(manager.displayCount(), count);
    EXPECT_NE(manager.display(external), nullptr);
    ExpectDisplayCamerasDetached();

    sys::Screen* mainScreen = manager.mainDisplay()->screen();
    manager.screenDidConnect(mainScreen);
    EXPECT_EQ(manager.mainDisplay(), manager.display(mainScreen));
}

TEST(KavelRenderingView, TheLayerClassFollowsTheRenderingAPI)
{
    // Nothing has set it in this process before: the shell sets it at launch only.
    EXPECT_EQ(KavelRenderingView::LayerClass(), nullptr);
    const struct
    {
        int32_t api;
        const char* layerClass;
    } cases[] = {{2, "CAEAGLLayer"}, {4, "CAMetalLayer"}, {0, "CAMetalLayer"}, {3, "CAEAGLLayer"}, {7, "CAEAGLLayer"}};
    for (const auto& c : cases)
    {
        KavelRenderingView::InitializeForAPI(c.api);
        EXPECT_STREQ(KavelRenderingView::LayerClass(), c.layerClass) << c.api;
    }
}
} // namespace
