// Switching between two cached render-target setups through the framebuffer
// cache, beside the raw GL calls that make the same switch.

#include "Platform/System/GLESContext.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <memory>

namespace
{
// The device side that the framebuffer cache is constructed with, reduced to looking up texture
// names. The other callbacks do nothing: this benchmark only switches targets.
class TextureNames : public FramebufferDeviceGLES
{
public:
    // An ID that was never registered yields 0, GL's name for no texture, and is added to the map.
    uint32_t GetTextureName(TextureID texture) override { return names[texture]; }
    void ClearBound(uint32_t, const float*, float, int32_t) override {}
    void QueueMipGeneration(RenderSurfaceGLES*) override {}
    void GenerateQueuedMips() override {}
    void ForgetSurface(RenderSurfaceGLES*) override {}
    void DestroySurfaceObjects(RenderSurfaceGLES*) override {}

    std::map<TextureID, uint32_t> names;
};

// A single-sampled 2D colour surface. The empty braces zero every field not set here.
RenderSurfaceGLES Surface(TextureID id, int32_t size)
{
    RenderSurfaceGLES surface{};
    surface.textureID = id;
    surface.width = surface.height = size;
    surface.depth = surface.samples = 1;
    surface.dim = kTexDim2D;
    surface.colorSurface = 1;
    surface.format = 3;
    return surface;
}

// One current ES 3 context, two render textures of different sizes and their
// framebuffers, already made by the cache.
struct FramebufferSetup
{
    // The order of these members matters: the cache is built on api and names and is destroyed
    // before them, and the context goes last.
    std::unique_ptr<sys::EAGLContext> context;
    GLApi api;
    TextureNames names;
    std::unique_ptr<FramebufferCacheGLES> cache;
    RenderSurfaceGLES first = Surface(1, 64), second = Surface(2, 32);
    uint32_t firstFramebuffer = 0, secondFramebuffer = 0;

    FramebufferSetup()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        context = sys::EAGLContext::Create(3);
        if (!context || !context->MakeCurrent())
            return;
        int32_t level = kGLLevelES30;
        InitGLApi(api, nullptr, level);
        api.ResetState(nullptr);
        // Keys 1 and 2 and the sizes match the surfaces above. The names are entered before the
        // cache is asked for framebuffers, since it finds textures through GetTextureName.
        names.names[1] = api.CreateTexture(kTexDim2D, 3, 1, 64, 64, 1);
        names.names[2] = api.CreateTexture(kTexDim2D, 3, 1, 32, 32, 1);
        cache = std::make_unique<FramebufferCacheGLES>(api, names);
        cache->SetDefaultFramebuffer(0);
        // Asking now keeps framebuffer creation out of the timed loops and gives the raw benchmark
        // the same two GL names.
        firstFramebuffer = cache->GetFramebufferForColor(&first);
        secondFramebuffer = cache->GetFramebufferForColor(&second);
    }
    bool Ready() const { return cache != nullptr; }
};

FramebufferSetup& Setup()
{
    static FramebufferSetup setup;
    return setup;
}

void BM_CachedSetupSwitch(benchmark::State& state)
{
    FramebufferSetup& s = Setup();
    if (!s.Ready())
    {
        state.SkipWithError("no GLES context");
        return;
    }
    const RenderTargetSetupGLES a = RenderTargetSetupGLES::Single(&s.first, nullptr);
    const RenderTargetSetupGLES b = RenderTargetSetupGLES::Single(&s.second, nullptr);
    for (auto _ : state)
    {
        // Alternating a and b makes each call a real change of target; repeating one would time
        // only the check for no change. One iteration is two switches.
        s.cache->SetRenderTargets(a);
        s.cache->PrepareRenderPass();
        s.cache->SetRenderTargets(b);
        s.cache->PrepareRenderPass();
    }
}
BENCHMARK(BM_CachedSetupSwitch);

void BM_RawFramebufferSwitch(benchmark::State& state)
{
    FramebufferSetup& s = Setup();
    if (!s.Ready())
    {
        state.SkipWithError("no GLES context");
        return;
    }
    for (auto _ : state)
    {
        // Also two switches an iteration, each with the viewport of its texture's size, so the two
        // results compare directly.
        s.api.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.firstFramebuffer);
        s.api.glViewport(0, 0, 64, 64);
        s.api.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.secondFramebuffer);
        s.api.glViewport(0, 0, 32, 32);
    }
}
BENCHMARK(BM_RawFramebufferSwitch);
// bench-target: BM_CachedSetupSwitch <= 2x BM_RawFramebufferSwitch
} // namespace

BENCHMARK_MAIN();
