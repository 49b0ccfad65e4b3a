// A shader property sheet beside a hash map of fixed-size values, in one run:
// a frame's 30 writes (14 floats, 12 colours, 4 textures with their three
// companion vectors), then the hash and the flat copy a threaded device sends.
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Each row registers its names once, then for every frame empties its store, writes the same set
// of properties, and hashes and flattens the result. The names are resolved to FastPropertyName
// before the loop, so no string is handled while the clock runs. The frame number goes into the
// values, which therefore differ from one iteration to the next. Both rows initialise the property
// name registry before MakeNames and clean it up at the end.
constexpr int kFloats = 14;
constexpr int kVectors = 12;
constexpr int kTextures = 4;

// companions holds three names for each texture, one after another: those of texture 2 are at 6, 7
// and 8.
struct BenchNames
{
    std::vector<FastPropertyName> floats, vectors, textures, companions;
};

BenchNames MakeNames()
{
    BenchNames names;
    auto add = [](std::vector<FastPropertyName>& list, const std::string& text) {
        FastPropertyName name;
        name.Init(text.c_str());
        list.push_back(name);
    };
    for (int i = 0; i < kFloats; ++i)
        add(names.floats, "_Float" + std::to_string(i));
    for (int i = 0; i < kVectors; ++i)
        add(names.vectors, "_Color" + std::to_string(i));
    for (int i = 0; i < kTextures; ++i)
    {
        const std::string tex = "_Tex" + std::to_string(i);
        add(names.textures, tex);
        // The order matters to BM_UnorderedMapFrame, which finds these at 3 * i, 3 * i + 1 and 3 *
        // i + 2.
        for (const char* suffix : {"_ST", "_TexelSize", "_HDR"})
            add(names.companions, tex + suffix);
    }
    return names;
}

void BM_ShaderPropertySheetFrame(benchmark::State& state)
{
    InitializePropertyNameRegistry();
    const BenchNames names = MakeNames();
    ShaderPropertySheet sheet(kMemShader);
    // Kept outside the loop so that later frames reuse its capacity.
    std::vector<uint8_t> flat;
    float frame = 0.0f;
    for (auto _ : state)
    {
        sheet.Clear(true);
        for (int i = 0; i < kFloats; ++i)
            sheet.SetFloat(names.floats[i], 0, frame + i);
        for (int i = 0; i < kVectors; ++i)
            sheet.SetVector(names.vectors[i], Vector4f(frame, 0.5f, 0.25f, 1.0f), kShaderPropGammaFlag);
        // One call stands for four properties, the texture and its companions, so the finished
        // sheet should hold 14 + 12 + 4 * 4 = 42.
        for (int i = 0; i < kTextures; ++i)
            sheet.SetTextureByIDAndSize(names.textures[i], static_cast<TextureID>(i + 1), 256, 256, 1.0f / 256,
                                        1.0f / 256);
        sheet.ComputeHash();
        // Flatten gets only a pointer and no size, so the buffer must be given its full length
        // first.
        flat.resize(sheet.GetFlattenedSize());
        sheet.Flatten(flat.data());
        benchmark::DoNotOptimize(flat.data());
        frame += 1.0f;
    }
    // Every write landed: 14 floats, 12 colours, 4 textures and their 12 companions.
    if (sheet.GetPropertyCount() < kFloats + kVectors + kTextures * 4 || flat.empty())
        state.SkipWithError("the sheet holds fewer properties than were written");
    CleanupPropertyNameRegistry();
}
BENCHMARK(BM_ShaderPropertySheetFrame);

// The same writes into a map of 16-float slots, hashed and copied out; the
// map's nodes and the copy from the C heap.
void BM_UnorderedMapFrame(benchmark::State& state)
{
    InitializePropertyNameRegistry();
    const BenchNames names = MakeNames();
    sys::unordered_map<int, std::array<float, 16>> map;
    sys::vector<uint8_t> flat;
    float frame = 0.0f;
    for (auto _ : state)
    {
        map.clear();
        // The braces set the first float and zero the other 15, so every slot is fully defined
        // before it is copied and hashed.
        for (int i = 0; i < kFloats; ++i)
            map[names.floats[i].index] = {frame + i};
        for (int i = 0; i < kVectors; ++i)
            map[names.vectors[i].index] = {frame, 0.5f, 0.25f, 1.0f};
        for (int i = 0; i < kTextures; ++i)
        {
            map[names.textures[i].index] = {static_cast<float>(i + 1), 2.0f};
            map[names.companions[3 * i].index] = {1.0f, 1.0f, 0.0f, 0.0f};
            map[names.companions[3 * i + 1].index] = {1.0f / 256, 1.0f / 256, 256.0f, 256.0f};
            map[names.companions[3 * i + 2].index] = {1.0f, 0.01f, 0.0f, 0.0f};
        }
        // An entry takes 4 bytes of key and 64 of value; the 42 entries of a frame make 2856
        // bytes.
        flat.resize(map.size() * (sizeof(int) + sizeof(std::array<float, 16>)));
        uint8_t* out = flat.data();
        for (const auto& entry : map)
        {
            // Key and value are packed without the padding or links of a map node, so out ends
            // exactly at the end of flat.
            std::memcpy(out, &entry.first, sizeof(int));
            std::memcpy(out + sizeof(int), entry.second.data(), sizeof(entry.second));
            out += sizeof(int) + sizeof(entry.second);
        }
        // Hashing the copy reads every byte of it, which also keeps the copying loop from being
        // dropped.
        benchmark::DoNotOptimize(MurmurHash2A(flat.data(), flat.size(), 0x9747B28C));
        frame += 1.0f;
    }
    CleanupPropertyNameRegistry();
}
BENCHMARK(BM_UnorderedMapFrame);
// bench-target: BM_ShaderPropertySheetFrame >= 3x BM_UnorderedMapFrame
} // namespace

BENCHMARK_MAIN();
