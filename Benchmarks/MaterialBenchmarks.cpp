// Taking and giving back a reference to a built, clean material's render
// data beside a bare atomic increment and decrement pair, the floor of any
// shared reference. The goal is at most twice the reference; reported, not
// asserted.

#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

#include <atomic>
#include <benchmark/benchmark.h>

namespace
{
// One sub-shader with one pass: enough for a material to build.
Shadeform::RuntimeShader* BuildBenchmarkShader(const std::string&, Shader&)
{
    SetCurrentShaderName("Bench");
    auto* shader = KavelNew<Shadeform::RuntimeShader>(kMemShader);
    auto* subShader = KavelNew<Shadeform::SubShader>(kMemShader);
    subShader->AddPass(Shadeform::Pass::Create(Shadeform::kPassKindNormal));
    shader->AddSubShader(subShader);
    return shader;
}

Material* g_Material = nullptr;

void BM_AcquireSharedMaterialData(benchmark::State& state)
{
    for (auto _ : state)
    {
        SharedMaterialData* data = g_Material->AcquireSharedMaterialData();
        benchmark::DoNotOptimize(data);
        if (data == nullptr)
        {
            state.SkipWithError("the material gave no render data");
            break;
        }
        data->ReleaseWithLabel(kMemMaterial);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AcquireSharedMaterialData);

// The reference: the count change alone.
void BM_AtomicIncrementDecrement(benchmark::State& state)
{
    std::atomic<int32_t> count{1};
    for (auto _ : state)
    {
        count.fetch_add(1, std::memory_order_acq_rel);
        benchmark::DoNotOptimize(count.fetch_sub(1, std::memory_order_acq_rel));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AtomicIncrementDecrement);
// bench-target: BM_AcquireSharedMaterialData <= 2x BM_AtomicIncrementDecrement
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel(
        {{Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr},
         {Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, &Material::CleanupClass}});
    SetShaderTextBuilder(&BuildBenchmarkShader);
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
    shader->AssignScript("Bench");
    g_Material = Material::CreateMaterial(shader, 0);

    const bool ran = RunBenchmarks(argc, argv);

    DestroySingleObject(g_Material);
    DestroySingleObject(shader);
    SetShaderTextBuilder(nullptr);
    StopObjectModel();
    return ran ? 0 : 1;
}
