// The realtime GI runtime's per-frame texture refresh of four dirty 512 x 512
// atlases beside Texture2D::Apply (no mipmaps, readable) called on the same
// four textures directly, in the same run. The device copies every upload
// into a 64-byte aligned block of the C heap, so both rows move the texels.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GITexture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
constexpr int kAtlasSize = 512;
constexpr int kAtlasCount = 4;
// Four bytes per texel make 1,048,576 bytes, so a frame of four atlases moves 4 MiB.
constexpr size_t kAtlasBytes = size_t(kAtlasSize) * kAtlasSize * 4;

// Stands in for the graphics device: an upload costs one memcpy and is counted, which lets both
// rows prove that the expected uploads took place.
class CopyingUploadDevice : public FakeThreadableDevice
{
public:
    CopyingUploadDevice() { m_Block = static_cast<uint8_t*>(std::aligned_alloc(64, kAtlasBytes)); }
    ~CopyingUploadDevice() override { std::free(m_Block); }
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t* data, size_t size, int32_t, int32_t, int32_t,
                         int32_t, uint32_t, int32_t, int32_t) override
    {
        // Capped at the block's size, so a larger upload is cut short instead of writing past the
        // end.
        std::memcpy(m_Block, data, size < kAtlasBytes ? size : kAtlasBytes);
        ++uploads;
    }
    int64_t uploads = 0;

private:
    uint8_t* m_Block;
};

// Members are built in order and destroyed in reverse: the object model comes up before the
// textures are created and goes down last, after the device and the manager.
struct GIRuntimeBenchWorld
{
    // A member of its own, so that the start runs before the other members are constructed; the
    // body of the outer constructor would be too late for that.
    struct ObjectModel
    {
        ObjectModel()
        {
            StartObjectModel(
                {{Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
                 {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr}});
        }
        ~ObjectModel() { StopObjectModel(); }
    };
    ObjectModel objectModel;
    CopyingUploadDevice device;
    std::unique_ptr<EnlightenRuntimeManager> manager;
    Texture2D* textures[kAtlasCount] = {};

    GIRuntimeBenchWorld()
    {
        // Made current before the manager and the textures are created.
        SetGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
        manager = std::make_unique<EnlightenRuntimeManager>();
        for (int i = 0; i < kAtlasCount; ++i)
        {
            textures[i] = CreateGITexture(kAtlasSize, kAtlasSize, 3, "Kavel GI SystemTex RGBM");
            auto* record = KavelNew<SystemAtlasTextures>(kMemGI);
            // A failed creation leaves id 0 here and a null pointer in textures, which the refresh
            // row checks before its loop.
            record->textureIds[0] = textures[i] != nullptr ? textures[i]->GetInstanceID() : 0;
            Hash128 hash{};
            // First bytes 1 to 4 make four distinct keys; with equal keys a later record would
            // replace an earlier one in the map.
            hash.bytes[0] = uint8_t(i + 1);
            manager->m_AtlasTextures[hash] = record;
        }
    }
    ~GIRuntimeBenchWorld()
    {
        // Has to come before the reset, while the manager and its map still exist.
        for (auto& entry : manager->m_AtlasTextures)
            entry.second->referenceCount.store(0);
        // Destroyed by hand so that it goes while the device is still current; left to the member
        // order, it would go after the device pointer was cleared.
        manager.reset();
        SetGfxDevice(nullptr);
    }
};

// One world for both rows, so they work on the same four textures.
LazyFixture<GIRuntimeBenchWorld> g_World;

void BM_RefreshFourDirtyAtlases(benchmark::State& state)
{
    GIRuntimeBenchWorld& world = g_World.Get();
    for (Texture2D* texture : world.textures)
        if (texture == nullptr)
        {
            state.SkipWithError("no atlas texture");
            return;
        }
    // The counters keep growing across rows and repeated runs, so the check below uses
    // differences.
    const int64_t uploadsBefore = world.device.uploads;
    const int32_t framesBefore = world.manager->m_OutputUpdateCount;
    for (auto _ : state)
    {
        // The flags are set again in each iteration, as the check expects all four atlases to
        // upload every time. Only slot 0 is marked, the one whose texture id was filled in.
        for (auto& entry : world.manager->m_AtlasTextures)
            entry.second->dirty[0].store(1, std::memory_order_release);
        world.manager->RefreshOutputTextures();
    }
    const int64_t frames = world.manager->m_OutputUpdateCount - framesBefore;
    // Each iteration must count as one update and give four uploads: 10 iterations need 10 updates
    // and 40 uploads. Otherwise the time would cover skipped work.
    if (frames != state.iterations() || world.device.uploads - uploadsBefore != frames * kAtlasCount)
        state.SkipWithError("the refresh did not upload every dirty atlas");
    state.SetBytesProcessed(state.iterations() * int64_t(kAtlasBytes) * kAtlasCount);
}

void BM_ApplyFourTextures(benchmark::State& state)
{
    GIRuntimeBenchWorld& world = g_World.Get();
    const int64_t uploadsBefore = world.device.uploads;
    for (auto _ : state)
        for (Texture2D* texture : world.textures)
            texture->Apply(false, false);
    // The same four uploads per iteration as in the refresh row, so the two times cover equal
    // texel traffic.
    if (world.device.uploads - uploadsBefore != state.iterations() * kAtlasCount)
        state.SkipWithError("an upload is missing");
    state.SetBytesProcessed(state.iterations() * int64_t(kAtlasBytes) * kAtlasCount);
}
} // namespace

BENCHMARK(BM_RefreshFourDirtyAtlases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyFourTextures)->Unit(benchmark::kMicrosecond);
// bench-target: BM_RefreshFourDirtyAtlases <= 1.1x BM_ApplyFourTextures

int main(int argc, char** argv)
{
    const bool ran = RunBenchmarks(argc, argv);
    // Torn down here and not during static destruction, so the manager, device and object model go
    // while other globals still exist.
    g_World.Reset();
    return ran ? 0 : 1;
}
