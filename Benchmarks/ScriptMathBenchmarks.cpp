// The scripting API's scalar and vector math beside plain C++ doing the same
// arithmetic: the script-side members should cost no more than the single
// operations they stand for, and allocate nothing.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Math/MathBindings.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Math/Vector3.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using KavelEngine::Mathf;
using KavelEngine::Vector3;

// The fixed seed gives the same values on each run with a given standard library, so timings stay
// comparable between runs.
std::vector<float> BenchFloats(size_t count, float range)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> distribution(-range, range);
    std::vector<float> values(count);
    for (float& v : values)
        v = distribution(engine);
    return values;
}

const std::vector<float>& BenchInputs()
{
    // Built on the first call and shared, so a script-side member and its reference work on
    // identical input. Values stay within 1000 of zero, so the floor and round results fit an int.
    static const std::vector<float> values = BenchFloats(4096, 1000.0f);
    return values;
}

// The callable is a template parameter, not a function pointer, so the compiler can inline it and
// the timing is not swamped by call overhead.
template <class F> void BenchScalar(benchmark::State& state, F f)
{
    const std::vector<float>& in = BenchInputs();
    for (auto _ : state)
    {
        // Adding up the results makes each call count, and a single DoNotOptimize per pass keeps
        // the sum alive. The additions cost the same on both sides of a pair.
        float sum = 0.0f;
        for (float v : in)
            sum += static_cast<float>(f(v));
        benchmark::DoNotOptimize(sum);
    }
    // One iteration covers all 4096 inputs, so the reported rate is per call of f.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void BM_MathfSqrt(benchmark::State& state)
{
    // About half the inputs are negative. Without Abs their roots would be NaN, and one NaN would
    // turn the whole sum into NaN.
    BenchScalar(state, [](float v) { return Mathf::Sqrt(Mathf::Abs(v)); });
}
void BM_ReferenceSqrt(benchmark::State& state)
{
    BenchScalar(state, [](float v) { return std::sqrt(std::fabs(v)); });
}
void BM_MathfFloorToInt(benchmark::State& state)
{
    BenchScalar(state, [](float v) { return Mathf::FloorToInt(v); });
}
void BM_ReferenceFloorToInt(benchmark::State& state)
{
    // The cast alone cuts toward zero: -2.5 would give -2, while floor first gives -3.
    BenchScalar(state, [](float v) { return static_cast<int>(std::floor(v)); });
}
void BM_MathfRoundToInt(benchmark::State& state)
{
    BenchScalar(state, [](float v) { return Mathf::RoundToInt(v); });
}
// Half to even in double, as the default rounding mode does it.
void BM_ReferenceRoundToInt(benchmark::State& state)
{
    // For example 2.5 gives 2 and 3.5 gives 4.
    BenchScalar(state, [](float v) { return static_cast<int>(std::nearbyint(static_cast<double>(v))); });
}
void BM_MathfSin(benchmark::State& state)
{
    BenchScalar(state, [](float v) { return Mathf::Sin(v); });
}
void BM_ReferenceSin(benchmark::State& state)
{
    BenchScalar(state, [](float v) { return static_cast<float>(std::sin(static_cast<double>(v))); });
}

void BM_Vector3Normalize(benchmark::State& state)
{
    const std::vector<float>& in = BenchInputs();
    for (auto _ : state)
    {
        Vector3 sum{};
        // Takes 1365 whole triples; the bound i + 3 <= 4096 leaves the last value unused. The item
        // count divides by 3 in the same way.
        for (size_t i = 0; i + 3 <= in.size(); i += 3)
            sum = sum + Vector3::Normalize(Vector3{in[i], in[i + 1], in[i + 2]});
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size() / 3));
}
void BM_ReferenceNormalize(benchmark::State& state)
{
    const std::vector<float>& in = BenchInputs();
    for (auto _ : state)
    {
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        for (size_t i = 0; i + 3 <= in.size(); i += 3)
        {
            float x = in[i], y = in[i + 1], z = in[i + 2];
            float m = std::sqrt(x * x + y * y + z * z);
            // Vectors of length 1e-5 or less add nothing to the sum, which also keeps a zero
            // length out of the divisions.
            if (m > 1e-5f)
            {
                sx += x / m;
                sy += y / m;
                sz += z / m;
            }
        }
        // Each component is kept alive separately; otherwise the compiler could drop the work for
        // an unused one.
        benchmark::DoNotOptimize(sx);
        benchmark::DoNotOptimize(sy);
        benchmark::DoNotOptimize(sz);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size() / 3));
}

// A random draw through its binding slot against calling the same engine
// function directly.
uint32_t g_BenchRandomState = 1;
float BenchRandomValue()
{
    // The unsigned product wraps modulo 2^32. The low 23 bits are then scaled to a range from 0 to
    // about 1: from state 1 the next state is 1015568748, its low bits are 547180, and the result
    // is about 0.0652.
    g_BenchRandomState = g_BenchRandomState * 1664525u + 1013904223u;
    return static_cast<float>(g_BenchRandomState & 0x7FFFFFu) * 1.19209304e-07f;
}

bool BenchStartRuntime()
{
    // The static runs the setup once, however often the library calls the benchmark, and a failed
    // start is remembered too. The image and the binding are put in place before Start.
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        srt::RegisterInternalCall<kvapi::RandomValueBinding>("KavelEngine.Random::get_value", &BenchRandomValue);
        return srt::Start("Kavel Benchmark Domain");
    }();
    return started;
}

void BM_RandomValueThroughBinding(benchmark::State& state)
{
    if (!BenchStartRuntime())
    {
        state.SkipWithError("the script runtime did not start");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(KavelEngine::Random::get_value());
}
void BM_ReferenceRandomValueDirect(benchmark::State& state)
{
    // The pointer itself is volatile, so it is read again for each call and the compiler cannot
    // inline BenchRandomValue. This leaves an indirect call to compare with the binding slot.
    kvapi::RandomValueBinding* volatile direct = &BenchRandomValue;
    for (auto _ : state)
        benchmark::DoNotOptimize(direct());
}
} // namespace

// Each member is registered right before its reference, so the two results of a pair stand next to
// each other in the report.
BENCHMARK(BM_MathfSqrt);
BENCHMARK(BM_ReferenceSqrt);
BENCHMARK(BM_MathfFloorToInt);
BENCHMARK(BM_ReferenceFloorToInt);
BENCHMARK(BM_MathfRoundToInt);
BENCHMARK(BM_ReferenceRoundToInt);
BENCHMARK(BM_MathfSin);
BENCHMARK(BM_ReferenceSin);
BENCHMARK(BM_Vector3Normalize);
BENCHMARK(BM_ReferenceNormalize);
BENCHMARK(BM_RandomValueThroughBinding);
BENCHMARK(BM_ReferenceRandomValueDirect);
BENCHMARK_MAIN();
