// A frame of 16 temporary render textures taken and returned through the
// pool, beside making, creating and destroying the same 16 render textures
// every frame, on a device that draws nothing. "live_allocs" is the number of
// engine allocations a frame's 16 textures hold while handed out (0 when
// every node and surface is reused).
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kTexturesPerFrame = 16;
constexpr int kFrames = 1000;

// The fake device without its call log: nothing is kept per call.
class QuietDevice : public FakeThreadableDevice
{
public:
    void SetTextureParams(TextureID, TextureDimension, int32_t, int32_t, int32_t, bool, int32_t, float,
                          int32_t) override
    {
    }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceHandle, int32_t) override { return true; }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceHandle, int32_t) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
};

int LiveAllocations()
{
    MemoryManager& manager = GetMemoryManager();
    int count = 0;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        count += manager.GetAllocatorAt(i)->GetAllocationCount();
    return count;
}

int32_t Side(int i)
{
    return 64 << (i % 4);
}

// Runs kFrames frames of taking 16 textures and returning them, then one
// more frame outside the timing that counts what the handed-out textures hold
// (counting walks every allocator, which would dwarf a pooled frame).
template <class Take, class Return> void RunFrames(benchmark::State& state, Take take, Return give)
{
    RenderTexture* textures[kTexturesPerFrame];
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (int i = 0; i < kTexturesPerFrame; ++i)
                textures[i] = take(Side(i), Side(i / 4));
            benchmark::DoNotOptimize(textures);
            give(textures);
        }
    }
    const int before = LiveAllocations();
    for (int i = 0; i < kTexturesPerFrame; ++i)
        textures[i] = take(Side(i), Side(i / 4));
    state.counters["live_allocs"] = LiveAllocations() - before;
    for (int i = 0; i < kTexturesPerFrame; ++i)
        if (textures[i] == nullptr || textures[i]->GetWidth() != Side(i) || !textures[i]->IsCreated())
        {
            state.SkipWithError("a frame's texture is missing, of another size or not created");
            break;
        }
    give(textures);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_TemporaryPoolFrames(benchmark::State& state)
{
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    RunFrames(
        state, [&](int32_t width, int32_t height) { return pool.Get(width, height, kRTDepth24Stencil, 0, 0, 0, 0, 1); },
        [&](RenderTexture* const* textures)
        {
            for (int i = 0; i < kTexturesPerFrame; ++i)
                pool.Release(textures[i]);
            pool.GarbageCollect(15);
        });
}
BENCHMARK(BM_TemporaryPoolFrames)->Unit(benchmark::kMillisecond);

void BM_CreateAndDestroyFrames(benchmark::State& state)
{
    RunFrames(
        state,
        [](int32_t width, int32_t height)
        {
            auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID));
            texture->ResetToDefaults();
            texture->SetWidth(width);
            texture->SetHeight(height);
            texture->AwakeAfterLoad(4);
            texture->Create();
            return texture;
        },
        [](RenderTexture* const* textures)
        {
            for (int i = 0; i < kTexturesPerFrame; ++i)
                DestroySingleObject(textures[i]);
        });
}
BENCHMARK(BM_CreateAndDestroyFrames)->Unit(benchmark::kMillisecond);
// bench-target: BM_TemporaryPoolFrames >= 10x BM_CreateAndDestroyFrames
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    RuntimeStaticRegistry::InitializeAll();
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                           &Texture::CleanupClass);
    RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                           nullptr, &RenderTexture::CleanupClass);
    Object::RegisterAllClasses();
    Object::InitializeAllClasses();
    {
        QuietDevice device;
        SetGfxDevice(&device);
        // A device that can make 32-bit colour render textures of these sizes.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = true;
        caps.maxRenderTextureSize = 4096;
        caps.renderTextureFormatSupported[0] = true;
        CreateTemporaryRenderTexturePool();

        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        DestroyTemporaryRenderTexturePool();
        SetGfxDevice(nullptr);
    }
    Object::CleanupAllClasses();
    RuntimeStaticRegistry::CleanupAll();
    GetMemoryManager().ThreadCleanup();
    return 0;
}
