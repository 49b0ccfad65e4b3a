// The GL device's dynamic vertex buffers (pooled GL buffers exchanged rather
// than waited on) beside re-specifying one GL buffer directly, on Mesa's
// software rasteriser.

#include "Benchmarks/SystemAllocator.h"
#include "Platform/System/GLESContext.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr int kUpdatesPerRun = 10000;
constexpr size_t kUpdateBytes = 4096;

struct BufferBenchSetup
{
    std::unique_ptr<sys::EAGLContext> context;
    GLApi api;

    BufferBenchSetup()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        context = sys::EAGLContext::Create(3);
        if (!context || !context->MakeCurrent())
            return;
        GraphicsCapsGL& gl = GetGLCaps();
        int32_t level = kGLLevelES30;
        gl.level = kGLLevelES30;
        gl.bufferUploadTarget = kGLBufferArray;
        InitGLApi(api, nullptr, level);
        api.ResetState(nullptr);
        SetCurrentGLApi(&api);
    }
    bool Ready() const { return context != nullptr && api.glBufferData != nullptr; }
};

BufferBenchSetup& BufferSetup()
{
    static BufferBenchSetup setup;
    return setup;
}

// With argument 1 every update is drawn in its frame, so the next one finds
// its GL buffer in flight and takes another from the pool (raw GL would wait).
void BM_DynamicVertexBufferUpdates(benchmark::State& state)
{
    BufferBenchSetup& s = BufferSetup();
    if (!s.Ready())
    {
        state.SkipWithError("no GLES context");
        return;
    }
    const bool inFlight = state.range(0) != 0;
    const sys::Bytes data(kUpdateBytes, 7);
    VertexBufferGLES buffer;
    for (auto _ : state)
    {
        for (int i = 0; i < kUpdatesPerRun; ++i)
        {
            buffer.Update(1, 0, kUpdateBytes, data.data());
            if (inFlight)
            {
                buffer.RecordUse();
                DataBufferPoolGLES::Get().AdvanceFrame();
            }
        }
        s.api.glFlush();
    }
}
BENCHMARK(BM_DynamicVertexBufferUpdates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Argument 1 above makes every update a frame, and the pool's frame is a GL
// fence: the oldest fences polled (and deleted once signalled) and a new one
// inserted. This reference does that same work beside re-specifying one GL
// buffer: the fair one for updates with buffers in flight.
void BM_RawBufferDataWithAFencePerFrame(benchmark::State& state)
{
    BufferBenchSetup& s = BufferSetup();
    if (!s.Ready() || s.api.glFenceSync == nullptr)
    {
        state.SkipWithError("no GLES context with fences");
        return;
    }
    const sys::vector<uint8_t> data(kUpdateBytes, 7);
    sys::deque<GLsync> fences;
    GLuint name = 0;
    s.api.glGenBuffers(1, &name);
    s.api.glBindBuffer(GL_ARRAY_BUFFER, name);
    for (auto _ : state)
    {
        for (int i = 0; i < kUpdatesPerRun; ++i)
        {
            s.api.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kUpdateBytes), data.data(), GL_DYNAMIC_DRAW);
            while (!fences.empty() && s.api.glClientWaitSync(fences.front(), 0, 0) == GL_ALREADY_SIGNALED)
            {
                s.api.glDeleteSync(fences.front());
                fences.pop_front();
            }
            fences.push_back(s.api.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
        }
        s.api.glFlush();
    }
    for (GLsync fence : fences)
        s.api.glDeleteSync(fence);
    s.api.glDeleteBuffers(1, &name);
    s.api.ResetState(nullptr);
}
BENCHMARK(BM_RawBufferDataWithAFencePerFrame)->Unit(benchmark::kMillisecond);
// bench-target: BM_DynamicVertexBufferUpdates/1 <= 1.2x BM_RawBufferDataWithAFencePerFrame

void BM_RawBufferDataOnOneBuffer(benchmark::State& state)
{
    BufferBenchSetup& s = BufferSetup();
    if (!s.Ready())
    {
        state.SkipWithError("no GLES context");
        return;
    }
    const sys::Bytes data(kUpdateBytes, 7);
    GLuint name = 0;
    s.api.glGenBuffers(1, &name);
    s.api.glBindBuffer(GL_ARRAY_BUFFER, name);
    for (auto _ : state)
    {
        for (int i = 0; i < kUpdatesPerRun; ++i)
            s.api.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kUpdateBytes), data.data(), GL_DYNAMIC_DRAW);
        s.api.glFlush();
    }
    s.api.glDeleteBuffers(1, &name);
    s.api.ResetState(nullptr);
}
BENCHMARK(BM_RawBufferDataOnOneBuffer)->Unit(benchmark::kMillisecond);
// bench-target: BM_DynamicVertexBufferUpdates/0 <= 1.2x BM_RawBufferDataOnOneBuffer
// bench-target: BM_DynamicVertexBufferUpdates/1 <= 1.2x BM_RawBufferDataOnOneBuffer
} // namespace

BENCHMARK_MAIN();
