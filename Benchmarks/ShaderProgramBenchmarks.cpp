// A shader program's variant lookup answered from its cache beside the
// best-match scan it replaces, over 64 variants, in one run.
#include "Runtime/Shaders/ShaderProgram.h"

#include <benchmark/benchmark.h>
#include <utility>

namespace
{
constexpr int kVariants = 64;

Shadeform::Program* MakeProgram()
{
    Shadeform::Program* program = new Shadeform::Program(kVariants, 1);
    for (int i = 0; i < kVariants; ++i)
    {
        ShaderKeywordSet keys;
        // Six keywords in every combination: each variant differs.
        for (int bit = 0; bit < 6; ++bit)
            if ((i >> bit) & 1)
                keys.Enable(bit * 3);
        const uint8_t code = 0;
        program->AddSubProgram(new Shadeform::SubProgram(5, keys, &code, 1, "Bench"));
    }
    return program;
}

ShaderKeywordSet Request()
{
    ShaderKeywordSet keys;
    for (int keyword : {0, 6, 12, 40})
        keys.Enable(keyword);
    return keys;
}

void BM_FindSubProgramCached(benchmark::State& state)
{
    Shadeform::Program* program = MakeProgram();
    const ShaderKeywordSet requested = Request();
    ShaderKeywordSet matched;
    Shadeform::SubProgramStatus status;
    program->FindSubProgram(requested, matched, status); // fills the cache
    const auto* found = program->FindSubProgram(requested, matched, status);
    for (auto _ : state)
    {
        found = program->FindSubProgram(requested, matched, status);
        benchmark::DoNotOptimize(std::as_const(found));
    }
    if (found == nullptr)
        state.SkipWithError("the cache found no sub-program");
    ThreadSharedObject::ReleaseAndDelete(program);
}
BENCHMARK(BM_FindSubProgramCached);

// The reference: the scan over every variant that a cache miss runs.
void BM_FindBestVariantScan(benchmark::State& state)
{
    Shadeform::Program* program = MakeProgram();
    const ShaderKeywordSet requested = Request();
    for (auto _ : state)
        benchmark::DoNotOptimize(program->FindBestVariant(requested));
    ThreadSharedObject::ReleaseAndDelete(program);
}
BENCHMARK(BM_FindBestVariantScan);
// bench-target: BM_FindSubProgramCached >= 10x BM_FindBestVariantScan
} // namespace

BENCHMARK_MAIN();
