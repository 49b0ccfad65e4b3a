// Executing a command buffer of 1,000 float-property commands into the pass
// context's sheet (the property-only execution, which needs no device), beside 1,000 direct writes of the same values into a
// sheet. The goal is at least half the reference's speed; reported, not
// asserted.

#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
constexpr int kPropertyCount = 1000;

std::vector<FastPropertyName>& Names()
{
    static std::vector<FastPropertyName> names = []
    {
        std::vector<FastPropertyName> made(kPropertyCount);
        for (int i = 0; i < kPropertyCount; ++i)
            made[size_t(i)].Init(("_BenchFloat" + std::to_string(i)).c_str());
        return made;
    }();
    return names;
}

// SetFloatProperty commands: the id, then the name id and the value.
RenderingCommandBuffer* MakePropertyBuffer()
{
    auto* buffer = new RenderingCommandBuffer("bench");
    buffer->SetHasPropertyCommands(true);
    dynamic_array<uint8_t>& stream = buffer->GetStream();
    stream.resize_initialized(size_t(kPropertyCount) * 12, 0);
    for (int i = 0; i < kPropertyCount; ++i)
    {
        const int32_t values[3] = {kRenderCommandSetFloatProperty, Names()[size_t(i)].index, 0};
        float value = float(i);
        std::memcpy(stream.data() + 12 * i, values, 8);
        std::memcpy(stream.data() + 12 * i + 8, &value, 4);
    }
    return buffer;
}

void BM_ExecuteFloatPropertyCommands(benchmark::State& state)
{
    RenderingCommandBuffer* buffer = MakePropertyBuffer();
    ShaderPassContext context(kMemTempAlloc);
    for (auto _ : state)
    {
        buffer->ExecuteProperties(context);
        benchmark::DoNotOptimize(context.m_Properties.GetPropertyCount());
    }
    state.SetItemsProcessed(state.iterations() * kPropertyCount);
    ThreadSharedObject::ReleaseAndDelete(buffer);
}
BENCHMARK(BM_ExecuteFloatPropertyCommands);

// The reference: the same values written straight into a sheet.
void BM_DirectSheetFloatWrites(benchmark::State& state)
{
    ShaderPassContext context(kMemTempAlloc);
    const std::vector<FastPropertyName>& names = Names();
    for (auto _ : state)
    {
        for (int i = 0; i < kPropertyCount; ++i)
            context.m_Properties.SetFloat(names[size_t(i)], 0, float(i));
        benchmark::DoNotOptimize(context.m_Properties.GetPropertyCount());
    }
    state.SetItemsProcessed(state.iterations() * kPropertyCount);
}
BENCHMARK(BM_DirectSheetFloatWrites);
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel({});
    const bool ran = RunBenchmarks(argc, argv);
    StopObjectModel();
    return ran ? 0 : 1;
}
