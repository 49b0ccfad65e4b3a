// Metal pipeline keys and texture uploads beside their references, in one
// run:
// - 500 distinct 160-byte pipeline keys looked up in the device's ordered
//   map beside an unordered map with a hash of the same bytes (goal: at most
//   2x);
// - the upload of a 1024 x 1024 RGBA32 mip chain beside memcpy of its bytes
//   (goal: at most 1.5x).
#include "Benchmarks/MetalBenchFixture.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/GfxDevice/metal/PipelineMetal.h"
#include "Runtime/Textures/Image/Image.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kKeys = 500;
constexpr int kTextureSize = 1024;

std::vector<MetalPipelineKey> DistinctKeys()
{
    std::vector<MetalPipelineKey> keys(kKeys);
    for (int i = 0; i < kKeys; ++i)
    {
        // Programs and formats vary as they do between materials and targets.
        keys[i].vertexProgram = reinterpret_cast<const void*>(uintptr_t(0x1000 + 64 * (i % 25)));
        keys[i].fragmentProgram = reinterpret_cast<const void*>(uintptr_t(0x9000 + 64 * (i / 25)));
        keys[i].colorFormats[0] = 70 + i % 2;
        keys[i].streamStrides[0] = uint8_t(12 + 4 * (i % 3));
        keys[i].sampleCount = 1;
    }
    return keys;
}

struct KeyHash
{
    size_t operator()(const MetalPipelineKey& key) const
    {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&key), sizeof(key)));
    }
};
struct KeyEqual
{
    bool operator()(const MetalPipelineKey& a, const MetalPipelineKey& b) const
    {
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    }
};

template <class Map> void LookUpEveryKey(benchmark::State& state, Map& map, const std::vector<MetalPipelineKey>& keys)
{
    for (size_t i = 0; i < keys.size(); ++i)
        map.emplace(keys[i], reinterpret_cast<void*>(i + 1));
    for (auto _ : state)
        for (const MetalPipelineKey& key : keys)
            benchmark::DoNotOptimize(map.find(key)->second);
    if (map.size() != keys.size())
        state.SkipWithError("the map holds another number of keys");
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void BM_PipelineKeysInTheOrderedMap(benchmark::State& state)
{
    std::map<MetalPipelineKey, void*> map;
    LookUpEveryKey(state, map, DistinctKeys());
}
BENCHMARK(BM_PipelineKeysInTheOrderedMap);

void BM_PipelineKeysInAHashMap_Reference(benchmark::State& state)
{
    std::unordered_map<MetalPipelineKey, void*, KeyHash, KeyEqual> map;
    LookUpEveryKey(state, map, DistinctKeys());
}
BENCHMARK(BM_PipelineKeysInAHashMap_Reference);
// bench-target: BM_PipelineKeysInTheOrderedMap <= 2x BM_PipelineKeysInAHashMap_Reference

sys::Bytes MipChain()
{
    return sys::Bytes(CalculateImageSizeWithMips(kTextureSize, kTextureSize, static_cast<TextureFormat>(4)), 0x5A);
}

void BM_UploadOfAMipChain(benchmark::State& state)
{
    MetalBench bench;
    const sys::Bytes pixels = MipChain();
    const TextureID id = AllocateTextureID();
    const int32_t levels = CalculateMipMapCount3D(kTextureSize, kTextureSize, 1);
    for (auto _ : state)
        bench.device->UploadTexture2D(id, kTexDim2D, pixels.data(), pixels.size(), kTextureSize, kTextureSize, 4,
                                      levels, 0, 0, 0);
    bench.device->DeleteTexture(id);
    state.SetBytesProcessed(state.iterations() * int64_t(pixels.size()));
}
BENCHMARK(BM_UploadOfAMipChain);

void BM_MemcpyOfAMipChain_Reference(benchmark::State& state)
{
    const sys::Bytes pixels = MipChain();
    sys::Bytes copy(pixels.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), pixels.data(), pixels.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(pixels.size()));
}
BENCHMARK(BM_MemcpyOfAMipChain_Reference);
// bench-target: BM_UploadOfAMipChain <= 1.5x BM_MemcpyOfAMipChain_Reference
} // namespace

BENCHMARK_MAIN();
