// Preparing a program's parameter values from a material sheet beside
// copying the same bytes out of a flat array, in one run: a 12-parameter
// layout (4 floats, 5 vectors, 3 matrices), the size of a typical lit pass.
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kFloats = 4;
constexpr int kVectors = 5;
constexpr int kMatrices = 3;

struct Material
{
    GpuProgramParameters layout;
    ShaderPropertySheet sheet{kMemShader};

    Material()
    {
        InitializePropertyNameRegistry();
        int location = 0;
        auto add = [&](const std::string& name, int columns, bool matrix)
        {
            FastPropertyName id;
            id.Init(name.c_str());
            if (matrix)
            {
                layout.AddMatrixParam(name.c_str(), location++, 0, kGpuParamFloat, 4, 4, -1, nullptr);
                Matrix4x4f m;
                m.SetIdentity();
                sheet.SetMatrix(id, m, 0);
            }
            else
            {
                layout.AddVectorParam(name.c_str(), location++, 0, kGpuParamFloat, columns, -1, nullptr);
                if (columns == 1)
                    sheet.SetFloat(id, 0, 0.5f);
                else
                    sheet.SetVector(id, Vector4f(1, 2, 3, 4), 0);
            }
        };
        // Set in another order than the layout reads them, as materials are.
        for (int i = 0; i < kMatrices; ++i)
            add("_Matrix" + std::to_string(i), 4, true);
        for (int i = 0; i < kVectors; ++i)
            add("_Color" + std::to_string(i), 4, false);
        for (int i = 0; i < kFloats; ++i)
            add("_Float" + std::to_string(i), 1, false);
        layout.Finish();
    }
    ~Material() { CleanupPropertyNameRegistry(); }
};

// Both rows write to and the reference reads from cache-line-aligned memory,
// so that where the heap happens to place their buffers (which moves with
// every allocation the layout makes) does not time one against the other.
struct alignas(64) Buffer
{
    uint8_t bytes[1024];
};

// Two buffers in one page: a buffer across a page boundary, which is where
// the linker may happen to place it, moved the reference's copy between 2.4
// and 8.2 ns from build to build.
struct alignas(4096) Page
{
    Buffer first;
    Buffer second;
};

void BM_PrepareValues(benchmark::State& state)
{
    Material material;
    static Page page;
    Buffer& destination = page.first;
    dynamic_array<uint8_t> out(kMemTempAlloc);
    out.assign_external(destination.bytes, destination.bytes + sizeof(destination.bytes));
    for (auto _ : state)
    {
        out.clear();
        material.layout.PrepareValues(&material.sheet, nullptr, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (out.empty())
        state.SkipWithError("PrepareValues wrote nothing");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_PrepareValues);

// The reference: the same number of bytes copied from a flat array.
void BM_MemcpyPreparedBytes(benchmark::State& state)
{
    Material material;
    dynamic_array<uint8_t> prepared(kMemTempAlloc);
    material.layout.PrepareValues(&material.sheet, nullptr, prepared);
    static Page page;
    Buffer& flat = page.second;
    Buffer& out = page.first;
    const size_t size = prepared.size();
    std::memcpy(flat.bytes, prepared.data(), size);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(flat.bytes);
        std::memcpy(out.bytes, flat.bytes, size);
        benchmark::DoNotOptimize(out.bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_MemcpyPreparedBytes);
// bench-target: BM_PrepareValues <= 4x BM_MemcpyPreparedBytes
} // namespace

BENCHMARK_MAIN();
