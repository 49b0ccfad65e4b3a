// The GL layer's state cache and function table on Mesa's software
// rasteriser, beside the same GL calls made without them.

#include "Platform/System/GLESContext.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace
{
// One current ES 3 context and an initialised, reset GLApi for the run.
struct GLSetup
{
    std::unique_ptr<sys::EAGLContext> context;
    GLApi api;
    uint32_t texture = 0, buffer = 0;

    GLSetup()
    {
        // The last argument, 0, keeps a value the caller has already exported. The variables are
        // set before the context is created, since Mesa reads them while it starts up.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        context = sys::EAGLContext::Create(3);
        // Returning here skips InitGLApi, which is why Ready() checks a pointer of the function
        // table as well as the context.
        if (!context || !context->MakeCurrent())
            return;
        GraphicsCapsGL& gl = GetGLCaps();
        // These caps are written by hand rather than queried from the context, and they are in
        // place before the texture and the buffer are created.
        gl.level = kGLLevelES31AEP;
        gl.hasTextureStorage = true;
        gl.bufferUploadTarget = kGLBufferArray;
        gl.maxVertexAttribs = 11;
        InitGLApi(api, nullptr, gl.level);
        api.ResetState(nullptr);
        texture = api.CreateTexture(kTexDim2D, 3, 1, 4, 4, 1);
        buffer = api.CreateBuffer(kGLBufferArray, 64, nullptr, GL_STATIC_DRAW);
    }
    bool Ready() const { return context != nullptr && api.glBindTexture != nullptr; }
};

GLSetup& Setup()
{
    // Built on the first call, so the context becomes current on the thread that runs the first
    // benchmark. GL calls from another thread would have no current context.
    static GLSetup setup;
    return setup;
}

// A macro rather than a function, because it declares s in the benchmark's own scope and its
// return has to leave the benchmark itself.
#define REQUIRE_GL(state)                                                                                              \
    GLSetup& s = Setup();                                                                                              \
    if (!s.Ready())                                                                                                    \
    {                                                                                                                  \
        state.SkipWithError("no GLES context");                                                                        \
        return;                                                                                                        \
    }

void BM_CachedBindTexture(benchmark::State& state)
{
    REQUIRE_GL(state);
    // Makes the binding before timing starts, so every timed call asks for a texture that is
    // already bound.
    s.api.BindTextureOnUnit(0, s.texture, kTexDim2D);
    for (auto _ : state)
        s.api.BindTexture(s.texture, kTexDim2D);
    GLint bound = 0;
    // Asks GL rather than the cache, so a cache that skipped a bind it needed would be noticed.
    // The query is outside the timed loop.
    s.api.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (GLuint(bound) != s.texture)
        state.SkipWithError("the texture is not bound");
}
BENCHMARK(BM_CachedBindTexture);

void BM_RawBindTexture(benchmark::State& state)
{
    REQUIRE_GL(state);
    for (auto _ : state)
        s.api.glBindTexture(GL_TEXTURE_2D, s.texture);
}
BENCHMARK(BM_RawBindTexture);
// bench-target: BM_CachedBindTexture >= 10x BM_RawBindTexture

void BM_CachedBindBuffer(benchmark::State& state)
{
    REQUIRE_GL(state);
    uint32_t target = 0;
    for (auto _ : state)
        target = s.api.BindBuffer(s.buffer, kGLBufferArray);
    // The binding of the target the cache chose.
    GLint bound = 0;
    // BindBuffer returns the GL target it used, and the query has to name the matching binding
    // point. A target other than GL_ARRAY_BUFFER is taken to be the copy-write one.
    s.api.glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_COPY_WRITE_BUFFER_BINDING, &bound);
    if (GLuint(bound) != s.buffer)
        state.SkipWithError("the buffer is not bound");
}
BENCHMARK(BM_CachedBindBuffer);

void BM_RawBindBuffer(benchmark::State& state)
{
    REQUIRE_GL(state);
    for (auto _ : state)
        s.api.glBindBuffer(GL_ARRAY_BUFFER, s.buffer);
}
BENCHMARK(BM_RawBindBuffer);
// bench-target: BM_CachedBindBuffer >= 10x BM_RawBindBuffer

void BM_CachedEnable(benchmark::State& state)
{
    REQUIRE_GL(state);
    // From the second iteration at the latest blending is already on, so the loop times a repeated
    // request.
    for (auto _ : state)
        s.api.Enable(kGLCapBlend);
    if (!s.api.glIsEnabled(GL_BLEND))
        state.SkipWithError("blending is not enabled");
}
BENCHMARK(BM_CachedEnable);

void BM_RawEnable(benchmark::State& state)
{
    REQUIRE_GL(state);
    for (auto _ : state)
        s.api.glEnable(GL_BLEND);
}
BENCHMARK(BM_RawEnable);
// bench-target: BM_CachedEnable >= 10x BM_RawEnable

// A call through the table beside a call of the linked GL function.
void BM_TableGetError(benchmark::State& state)
{
    REQUIRE_GL(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.api.glGetError());
}
BENCHMARK(BM_TableGetError);

void BM_DirectGetError(benchmark::State& state)
{
    REQUIRE_GL(state);
    // The leading :: picks the linked function, so the two loops differ only in how the call is
    // reached.
    for (auto _ : state)
        benchmark::DoNotOptimize(::glGetError());
}
BENCHMARK(BM_DirectGetError);
// bench-target: BM_TableGetError <= 1.1x BM_DirectGetError
} // namespace

BENCHMARK_MAIN();
