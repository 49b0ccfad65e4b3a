// A decoded 1280 x 720 BGRA video frame made into a GL texture through the
// video player's sampling record (texture cache, filters and wrap, the
// caller's binding kept) beside a plain glTexSubImage2D of the same bytes
// into a texture made once, in the main display's context.

#include "Classes/DisplayManager.h"
#include "Classes/KavelAppController.h"
#include "Classes/KavelView.h"
#include "Classes/UI/VideoPlayer.h"
#include "Platform/System/Application.h"
#include "Platform/System/GLESContext.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace
{
// At four bytes a pixel, a frame is 1280 * 720 * 4 = 3,686,400 bytes.
constexpr size_t kWidth = 1280;
constexpr size_t kHeight = 720;

// The shell under OpenGL ES 3 with the main display's context current, and
// one decoded frame.
struct VideoShell
{
    // The display manager is given only a raw pointer to the view. As a member, the view is freed
    // after the destructor's body, and so after DisplayManager::Destroy.
    std::unique_ptr<KavelView> view;
    std::shared_ptr<sys::SampleBuffer> frame;
    GLApi gl;
    bool ready = false;
    // Reported by the benchmarks when ready is false. A step that fails without its own text, such
    // as making the pixel buffer, leaves this one.
    const char* failure = "no OpenGL ES 3 shell";

    VideoShell()
    {
        // Set before any context is made, since Mesa takes them from the environment when it
        // starts. The final 0 keeps a value that the caller has already set.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        // Offers a single graphics API. The count of 1 is returned even when there is no room to
        // write the entry.
        GetKavelEngineInterface().getBuildGraphicsAPIs = [](int32_t* out, int maxCount)
        {
            // The engine's number of OpenGL ES 3.
            if (maxCount > 0)
                out[0] = 11;
            return 1;
        };
        osVersion70Plus = true;
        // The class must be registered before the application is created, because Create is given
        // it by name.
        sys::RegisterDelegateClass("KavelAppController", &KavelAppController::Create);
        if (sys::Application::Create("KavelAppController", {"bench"}) == nullptr)
        {
            failure = "no application";
            return;
        }
        GetAppController()->SelectRenderingAPI();
        if (KavelSelectedRenderingAPI() != kRenderingAPIOpenGLES3)
        {
            failure = "no OpenGL ES 3 context";
            return;
        }
        DisplayManager::Initialize();
        view = std::make_unique<KavelView>(sys::Rect{0.0, 0.0, 64.0, 64.0}, 1.0);
        DisplayManager::Instance().mainDisplay()->createWithWindow(nullptr, view.get());
        if (!ContextGLESCreate(3))
        {
            failure = "no main display context";
            return;
        }
        // Comes after the context is made, so that the table is filled for the context the
        // benchmarks use.
        LoadGLFunctionTable(gl, kGLLevelES30);
        CVPixelBufferRef image = nullptr;
        if (CVPixelBufferCreate(nullptr, kWidth, kHeight, kCVPixelFormatType_32BGRA, nullptr, &image) != kCVReturnSuccess)
            return;
        CVPixelBufferLockBaseAddress(image, 0);
        // The address may be used only while the buffer is locked. Rows are counted as packed,
        // 1280 * 4 = 5120 bytes each. With every byte equal, the order of the colour channels
        // makes no difference to the picture.
        std::memset(CVPixelBufferGetBaseAddress(image), 0x5a, kWidth * kHeight * 4);
        CVPixelBufferUnlockBaseAddress(image, 0);
        frame = sys::SampleBuffer::Create(image, sys::MediaTimeZero());
        // Set last, so each early return above leaves the shell marked as not ready.
        ready = true;
    }
    ~VideoShell()
    {
        // Also runs for a shell that failed part of the way, since the constructor returns
        // normally. The frame goes first, while the display and its context still exist.
        frame.reset();
        DisplayManager::Destroy();
        sys::EAGLContext::ClearCurrent();
        sys::Application::Destroy();
    }
};

void BM_VideoSamplingSample(benchmark::State& state)
{
    // The shell is built and torn down on each call of the benchmark function, outside the timed
    // loop.
    VideoShell shell;
    if (!shell.ready)
        return state.SkipWithError(shell.failure);
    CMVideoSampling sampling;
    sampling.Create();
    if (sampling.cvTextureCache == nullptr)
        return state.SkipWithError("no texture cache");
    for (auto _ : state)
    {
        const auto texture = sampling.Sample(shell.frame.get(), nullptr, nullptr);
        benchmark::DoNotOptimize(std::as_const(texture));
        // GL may queue the upload and return at once. Waiting here, as the reference does, makes
        // each iteration cover the finished work.
        shell.gl.glFinish();
        if (!texture)
        {
            state.SkipWithError("the frame gave no texture");
            break;
        }
    }
    // Called while the shell is still alive, so the texture cache goes before its context.
    sampling.Destroy();
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_VideoSamplingSample)->Unit(benchmark::kMicrosecond);

// The reference: the same bytes into a texture that already exists, in the
// format the cache would upload them in.
void BM_PlainTexSubImage2D(benchmark::State& state)
{
    VideoShell shell;
    if (!shell.ready)
        return state.SkipWithError(shell.failure);
    GLApi& gl = shell.gl;
    const bool bgra = gl.QueryExtension("GL_EXT_texture_format_BGRA8888");
    // The extension wants BGRA as both the internal and the external format, so one value serves
    // both arguments of glTexImage2D. Without it the same four bytes a pixel go up as RGBA, which
    // keeps the amount of data equal.
    const GLenum format = bgra ? GL_BGRA_EXT : GL_RGBA;
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    // The null pointer allocates storage without uploading, so the loop times only the rewrite of
    // an existing texture.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), kWidth, kHeight, 0, format, GL_UNSIGNED_BYTE, nullptr);
    CVPixelBufferRef image = shell.frame->ImageBuffer();
    // Held across the whole loop so that the address stays valid. The unlock must pass the same
    // read-only flag.
    CVPixelBufferLockBaseAddress(image, kCVPixelBufferLock_ReadOnly);
    const void* bytes = CVPixelBufferGetBaseAddress(image);
    for (auto _ : state)
    {
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, format, GL_UNSIGNED_BYTE, bytes);
        gl.glFinish();
    }
    CVPixelBufferUnlockBaseAddress(image, kCVPixelBufferLock_ReadOnly);
    gl.glDeleteTextures(1, &texture);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_PlainTexSubImage2D)->Unit(benchmark::kMicrosecond);
// bench-target: BM_VideoSamplingSample <= 1.3x BM_PlainTexSubImage2D
} // namespace

BENCHMARK_MAIN();
