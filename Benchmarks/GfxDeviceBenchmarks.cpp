// The device's per-draw transform path beside the same multiply written
// inline, and a vertex-declaration cache hit beside a std::map lookup under
// a std::mutex, on one thread and on four.

#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/Tests/FakeVertexDeclarationCache.h"

#include "Runtime/Core/Math/Quaternion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include <map>
#include <mutex>
#include <vector>

namespace
{
// Both transform rows walk this many matrices per iteration and multiply it into their item
// counts, so their per-item figures compare directly.
constexpr int kDraws = 256;

std::vector<Matrix4x4f> WorldMatrices()
{
    std::vector<Matrix4x4f> worlds(kDraws);
    // With identity rotation, world i doubles y and moves to (i, 1, -2); under the view's shift of
    // -10 in z, the product's translation is (i, 1, -12).
    for (int i = 0; i < kDraws; ++i)
        worlds[i].SetTRS(Vector3f(static_cast<float>(i), 1.0f, -2.0f), Quaternionf::Identity(),
                         Vector3f(1.0f, 2.0f, 1.0f));
    return worlds;
}

Matrix4x4f ViewMatrix()
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    return view;
}

void BM_WorldViewThroughDevice(benchmark::State& state)
{
    FakeThreadableDevice fake;
    GfxDevice& device = fake;
    device.SetViewMatrix(ViewMatrix());
    const std::vector<Matrix4x4f> worlds = WorldMatrices();
    for (auto _ : state)
        for (const Matrix4x4f& world : worlds)
        {
            device.SetWorldMatrix(world);
            // Asking for the product after each set makes a device that multiplies only on demand
            // pay for it on every draw.
            benchmark::DoNotOptimize(device.GetWorldViewMatrix().m_Data[0]);
        }
    // The loop leaves the last world set, so only the product for worlds.back(), with x
    // translation 255, is compared.
    const Matrix4x4f expected = ViewMatrix() * worlds.back();
    const Matrix4x4f& got = device.GetWorldViewMatrix();
    // The tolerance grows with the expected element: 0.0001 for a 0, about 0.0256 for 255.
    if (!std::equal(got.m_Data, got.m_Data + 16, expected.m_Data,
                    [](float a, float b) { return std::fabs(a - b) <= 1e-4f * (1.0f + std::fabs(b)); }))
        state.SkipWithError("the device's world-view matrix is not view times world");
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_WorldViewThroughDevice);

void BM_WorldViewInline(benchmark::State& state)
{
    const Matrix4x4f view = ViewMatrix();
    const std::vector<Matrix4x4f> worlds = WorldMatrices();
    Matrix4x4f worldView;
    for (auto _ : state)
        for (const Matrix4x4f& world : worlds)
        {
            worldView = view * world;
            benchmark::DoNotOptimize(worldView.m_Data[0]);
        }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_WorldViewInline);
// bench-target: BM_WorldViewThroughDevice <= 1.3x BM_WorldViewInline

constexpr int kKeys = 64;

std::vector<VertexChannelsDesc> Keys()
{
    std::vector<VertexChannelsDesc> keys;
    // No pair of arguments repeats: key 10 passes 2 and 2, key 63 passes 7 and 8.
    for (int i = 0; i < kKeys; ++i)
        keys.push_back(ChannelsWithDimension(i % 8, static_cast<uint8_t>(1 + i / 8)));
    return keys;
}

// Filled before the timing; every thread only reads.
FakeVertexDeclarationCache& MergedCache()
{
    // Initialisation of a local static runs once while other threads arriving here wait, so no
    // benchmark thread can get the cache before MergePending has returned. It is not deleted, so
    // the reference stays valid until exit.
    static FakeVertexDeclarationCache* cache = []
    {
        auto* made = new FakeVertexDeclarationCache();
        for (const VertexChannelsDesc& key : Keys())
            made->GetVertexDeclaration(key);
        made->MergePending();
        return made;
    }();
    return *cache;
}

struct LockedMap
{
    std::mutex mutex;
    std::map<VertexChannelsDesc, VertexDeclaration*, BytewiseLess<VertexChannelsDesc>> map;
};

LockedMap& ReferenceMap()
{
    static LockedMap* reference = []
    {
        // Filled without taking the mutex, because no other thread can reach the map until this
        // initialiser returns.
        auto* made = new LockedMap();
        uintptr_t next = 0x1000;
        for (const VertexChannelsDesc& key : Keys())
            made->map[key] = reinterpret_cast<VertexDeclaration*>(next += 16);
        return made;
    }();
    return *reference;
}

void BM_DeclarationCacheHit(benchmark::State& state)
{
    FakeVertexDeclarationCache& cache = MergedCache();
    // Each thread builds its own key list, leaving the cache as the object they share.
    const std::vector<VertexChannelsDesc> keys = Keys();
    for (auto _ : state)
        for (const VertexChannelsDesc& key : keys)
            benchmark::DoNotOptimize(cache.GetVertexDeclaration(key));
    if (cache.GetVertexDeclaration(keys.back()) == nullptr)
        state.SkipWithError("the cache holds no declaration for a key");
    state.SetItemsProcessed(state.iterations() * kKeys);
}
// Items add up over the threads and are divided by wall time, so the four-thread rate is their
// combined throughput.
BENCHMARK(BM_DeclarationCacheHit)->Threads(1)->Threads(4)->UseRealTime();

void BM_LockedMapLookup(benchmark::State& state)
{
    LockedMap& reference = ReferenceMap();
    const std::vector<VertexChannelsDesc> keys = Keys();
    for (auto _ : state)
        for (const VertexChannelsDesc& key : keys)
        {
            // Taken anew for each key and held through the read of the value, so threads take
            // turns lookup by lookup.
            std::lock_guard<std::mutex> lock(reference.mutex);
            // The result needs no check against end(), since the map was filled from the same
            // Keys() list.
            benchmark::DoNotOptimize(reference.map.find(key)->second);
        }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_LockedMapLookup)->Threads(1)->Threads(4)->UseRealTime();
// bench-target: BM_DeclarationCacheHit/threads:1 <= 1x BM_LockedMapLookup/threads:1
// bench-target: BM_DeclarationCacheHit/threads:4 >= 2x BM_LockedMapLookup/threads:4
} // namespace

BENCHMARK_MAIN();
