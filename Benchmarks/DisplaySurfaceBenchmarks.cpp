// A display's present with an off-screen target (the image drawn onto the
// screen's buffer by the device's final blit, multisampled or not) beside
// the plain framebuffer blits that move the same pixels, in the same context.

#include "Classes/DisplaySurfaceGLES.h"
#include "Platform/System/EAGLLayer.h"
#include "Platform/System/GLESContext.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace
{
// The screen is 4/3 the size of the target in each direction, so the final blit has to scale and
// cannot be a straight copy.
constexpr int32_t kScreen = 512;
constexpr int32_t kTarget = 384;

// The display's context is the device's, as the main display's is.
sys::EAGLContext* g_DisplayContext = nullptr;

// The lambdas read g_DisplayContext when they are called, not when installed, so it must be set
// before the device is created and starts using these services.
void InstallDisplayContextServices()
{
    GLPlatformServices& services = GetGLPlatformServices();
    services.createMasterGLContext = [](int32_t) { return g_DisplayContext->MakeCurrent(); };
    services.makeMainGLContextCurrent = [] { g_DisplayContext->MakeCurrent(); };
    services.clearCurrentGLContext = [] { sys::EAGLContext::ClearCurrent(); };
    services.getCurrentGLContextHandle = [] { return reinterpret_cast<uintptr_t>(sys::EAGLContext::GetCurrent()); };
    services.getSelectedRenderingAPI = [] { return int32_t(3); };
}

// Owns the contexts, the surface and the device of one benchmark run. The surface keeps a plain
// pointer to the layer, so a Display must stay where it was built. Members are destroyed in
// reverse order, which leaves the main context for last.
struct Display
{
    std::unique_ptr<sys::EAGLContext> main;
    sys::EAGLLayer layer;
    KavelDisplaySurfaceGLES surface;
    GLApi gl;
    GfxDevice* device = nullptr;
    bool ready = false;

    // Builds in order of dependence: main context, function table, shared context, services,
    // device, surface. A failed step returns early with ready still false, and the destructor
    // still runs, so callers must test ready before drawing.
    explicit Display(int32_t samples)
    {
        // The final 0 keeps a value already set in the environment. Both variables must be in
        // place before the first context is created, when the GL driver may read them.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        main = sys::EAGLContext::Create(3);
        if (main == nullptr || !main->MakeCurrent())
            return;
        // Loaded only once a context is current, since the GL entry points are looked up against
        // it.
        LoadGLFunctionTable(gl, kGLLevelES30);
        supportsDiscard = supportsMSAA = supportsPackedDepthStencil = true;
        layer.boundsWidth = layer.boundsHeight = kScreen;
        surface.layer = &layer;
        surface.context = CreateSharedContextGLES(main.get());
        surface.api = 3;
        g_DisplayContext = surface.context.get();
        InstallDisplayContextServices();
        device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        RenderingSurfaceParams params;
        params.renderWidth = params.renderHeight = kTarget;
        params.sampleCount = samples;
        RecreateSurfaceGLES(surface, params, kScreen, kScreen);
        // Checks for the separate target framebuffer as well as the system buffers, because
        // without an off-screen target there would be no final blit to time.
        ready = surface.targetFramebuffer != 0 && surface.systemColorBuffer != nullptr &&
                surface.systemDepthBuffer != nullptr;
    }
    ~Display()
    {
        // The surface goes first, while the device and its context still exist. The device
        // follows, and the shared context is released only after both.
        DestroySurfaceGLES(surface);
        if (device != nullptr)
        {
            // Clears the global pointer before the delete, so it does not refer to a destroyed
            // device.
            SetGfxDevice(nullptr);
            KavelDelete(device, kMemGfxDevice);
        }
        surface.context.reset();
        sys::EAGLContext::ClearCurrent();
    }

    // Copies colour only, between square areas anchored at the origin. Both framebuffer bindings
    // are left changed, so each blit binds its own pair.
    void Blit(uint32_t from, uint32_t to, int32_t fromSize, int32_t toSize, uint32_t filter)
    {
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
        gl.glBlitFramebuffer(0, 0, fromSize, fromSize, 0, 0, toSize, toSize, GL_COLOR_BUFFER_BIT, filter);
    }

    // Each step runs once before the timed loop: the first one compiles its
    // programs (the device's and the rasteriser's), no part of a frame's cost.
    void Present()
    {
        PreparePresentGLES(surface);
        // Waits until the GL work is complete. Without it an iteration could measure little more
        // than queueing the commands. The plain blits end the same way to stay comparable.
        gl.glFinish();
    }
    void PlainBlit()
    {
        // Linear filtering, as 384 pixels are stretched to 512.
        Blit(surface.targetFramebuffer, surface.systemFramebuffer, kTarget, kScreen, GL_LINEAR);
        gl.glFinish();
    }
    void PlainResolveAndBlit()
    {
        // Resolves the samples at equal size first, because OpenGL ES 3 does not allow a
        // multisampled source to be scaled in a blit. The scaling is left to PlainBlit, which also
        // does the single glFinish.
        Blit(surface.msaaFramebuffer, surface.targetFramebuffer, kTarget, kTarget, GL_NEAREST);
        PlainBlit();
    }
};

void BM_PresentWithOffscreenTarget(benchmark::State& state)
{
    // With a sample count of 0 the target is not multisampled, so the present is measured against
    // one blit.
    Display display(0);
    if (!display.ready)
        return state.SkipWithError("no OpenGL ES 3 device");
    display.Present();
    for (auto _ : state)
        display.Present();
}
BENCHMARK(BM_PresentWithOffscreenTarget)->Unit(benchmark::kMicrosecond);

void BM_PlainBlitFramebuffer(benchmark::State& state)
{
    Display display(0);
    if (!display.ready)
        return state.SkipWithError("no OpenGL ES 3 device");
    display.PlainBlit();
    for (auto _ : state)
        display.PlainBlit();
}
BENCHMARK(BM_PlainBlitFramebuffer)->Unit(benchmark::kMicrosecond);

void BM_PresentMultisampledWithOffscreenTarget(benchmark::State& state)
{
    // Four samples per pixel add a resolve to the present, which is why its reference makes two
    // blits.
    Display display(4);
    if (!display.ready)
        return state.SkipWithError("no OpenGL ES 3 device");
    display.Present();
    for (auto _ : state)
        display.Present();
}
BENCHMARK(BM_PresentMultisampledWithOffscreenTarget)->Unit(benchmark::kMicrosecond);

// The reference of the multisampled present: its resolve and its blit as plain calls.
void BM_PlainResolveAndBlitFramebuffer(benchmark::State& state)
{
    Display display(4);
    if (!display.ready)
        return state.SkipWithError("no OpenGL ES 3 device");
    // Runs once untimed, like the present it is compared with, so both loops start warm.
    display.PlainResolveAndBlit();
    for (auto _ : state)
        display.PlainResolveAndBlit();
}
BENCHMARK(BM_PlainResolveAndBlitFramebuffer)->Unit(benchmark::kMicrosecond);
// bench-target: BM_PresentWithOffscreenTarget <= 1.3x BM_PlainBlitFramebuffer
// bench-target: BM_PresentMultisampledWithOffscreenTarget <= 1.3x BM_PlainResolveAndBlitFramebuffer
} // namespace

BENCHMARK_MAIN();
