// Shader property names beside a plain string-keyed hash map, and a pass
// applied with its cached state set beside one that builds its four device
// states on every apply, in one run.
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kNameCount = 256;

std::vector<std::string> MakeNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kNameCount; ++i)
        names.push_back("_MaterialProperty" + std::to_string(i));
    return names;
}

// Turning a registered name into its id again, as a material property sheet
// does when it reads a name.
void BM_FastPropertyNameInitRegistered(benchmark::State& state)
{
    InitializePropertyNameRegistry();
    const std::vector<std::string> names = MakeNames();
    for (const std::string& name : names)
    {
        FastPropertyName id;
        id.Init(name.c_str());
    }
    FastPropertyName first;
    first.Init(names[0].c_str());
    size_t i = 0;
    for (auto _ : state)
    {
        FastPropertyName id;
        id.Init(names[i++ % kNameCount].c_str());
        benchmark::DoNotOptimize(id.index);
    }
    FastPropertyName again;
    again.Init(names[0].c_str());
    if (first.index < 0 || again.index != first.index)
        state.SkipWithError("a registered name came back with another id");
    CleanupPropertyNameRegistry();
}
BENCHMARK(BM_FastPropertyNameInitRegistered);

// Reference: a hash map from the C heap keyed by the names' text, looked up
// by C string as Init is, without building a string per lookup.
void BM_UnorderedMapLookup(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    sys::unordered_map<std::string_view, int> map;
    for (int i = 0; i < kNameCount; ++i)
        map.emplace(names[size_t(i)], i);
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = map.find(std::string_view(names[i++ % kNameCount].c_str()));
        benchmark::DoNotOptimize(it->second);
    }
}
BENCHMARK(BM_UnorderedMapLookup);
// bench-target: BM_FastPropertyNameInitRegistered <= 2x BM_UnorderedMapLookup

// A device whose state calls cost nothing, so that the pass's own work shows.
class ApplyBenchDevice : public VariantTestDevice
{
public:
    ApplyBenchDevice() { m_PreparesProgramParameters = true; }
    // Counted, so the rows can check that every apply reached the device.
    void SetBlendState(const DeviceBlendState*) override { ++blendSets; }
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int32_t) override {}
    void SetShadersThreadable(GpuProgram* const*, const GpuProgramParameters* const*, const uint8_t* const*) override {}
    int64_t blendSets = 0;
};

// Applies a vertex and fragment pass whose blend reads "_SrcBlend"; with
// rebuild the shader does not declare it, so every apply builds the states.
void ApplyPassLoop(benchmark::State& state, bool rebuild)
{
    InitializePropertyNameRegistry();
    {
        ApplyBenchDevice device;
        SetGfxDevice(&device);
        FastPropertyName blend;
        blend.Init("_SrcBlend");
        Shadeform::Pass* pass = Shadeform::Pass::Create(Shadeform::kPassKindNormal);
        for (int32_t stage : {kShaderVertex, kShaderFragment})
        {
            Shadeform::Program* program = MakeSharedProgram({Keys({}), Keys({1})}, stage);
            pass->m_State.AddProgram(stage, program);
            program->ReleaseWithLabel(kMemShader);
        }
        pass->m_State.srcBlend = ShaderStateValue::Property(blend);
        ShaderPropertySheet material(kMemShader);
        material.SetFloat(blend, 0, 5.0f);
        ShaderPropertySheet declared(kMemShader);
        if (!rebuild)
            declared.SetFloat(blend, 0, 1.0f);
        dynamic_array<int32_t> shaderIds;
        pass->m_State.CollectStateProperties(declared, shaderIds);
        pass->m_State.GetOrCreateStateSet(device, 0, &material, nullptr);
        ShaderPassContext context(kMemShader);
        context.m_Keywords = Keys({1});
        const int64_t before = device.blendSets;
        for (auto _ : state)
            benchmark::DoNotOptimize(pass->ApplyPass(0, &material, context, 1, 0, nullptr, nullptr));
        if (device.blendSets - before != int64_t(state.iterations()))
            state.SkipWithError("not every apply set its blend state");
        pass->Release();
        SetGfxDevice(nullptr);
    }
    CleanupPropertyNameRegistry();
}

void BM_ApplyPassCachedStateSet(benchmark::State& state)
{
    ApplyPassLoop(state, false);
}
BENCHMARK(BM_ApplyPassCachedStateSet);

// The reference: the same apply building its four device states each time.
void BM_ApplyPassBuildingStates(benchmark::State& state)
{
    ApplyPassLoop(state, true);
}
BENCHMARK(BM_ApplyPassBuildingStates);
// bench-target: BM_ApplyPassCachedStateSet >= 3x BM_ApplyPassBuildingStates
} // namespace

BENCHMARK_MAIN();
