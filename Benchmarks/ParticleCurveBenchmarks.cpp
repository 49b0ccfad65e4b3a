// Per-particle value evaluation: a random-between-curves min-max curve
// through its two-segment forms beside the same blend through the keyframe
// curves, and a gradient through its merged key table beside the gradient's
// own fixed-point evaluation. Both sides of a row read the same precomputed
// random inputs, so the keyframe curves' segment cache hits only when two
// successive times fall into one segment, as in a particle loop.

#include "Benchmarks/InterleavedRepetitions.h"
#include "Runtime/Particles/MinMaxCurve.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>

namespace
{
constexpr size_t kCount = 1000000;

// Random values in [0, 1] from the C heap.
float* RandomUnitFloats()
{
    float* values = static_cast<float*>(std::malloc(kCount * sizeof(float)));
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
    for (size_t i = 0; i < kCount; ++i)
        values[i] = distribution(engine);
    return values;
}

MinMaxCurve MakeRandomBetweenCurves()
{
    MinMaxCurve curve;
    const Keyframe maxKeys[3] = {Keyframe(0.0f, 1.0f, 0.0f, 2.0f), Keyframe(0.4f, 3.0f, 0.0f, 0.0f),
                                 Keyframe(1.0f, 0.5f, -1.0f, 0.0f)};
    const Keyframe minKeys[3] = {Keyframe(0.0f, 0.0f, 0.0f, 1.0f), Keyframe(0.7f, 1.0f, 1.0f, -1.0f),
                                 Keyframe(1.0f, 0.2f, 0.0f, 0.0f)};
    curve.maxCurve.GetKeys().assign(maxKeys, maxKeys + 3);
    curve.minCurve.GetKeys().assign(minKeys, minKeys + 3);
    curve.maxCurve.InvalidateCache();
    curve.minCurve.InvalidateCache();
    curve.scalar = 1.5f;
    curve.minMaxState = kMinMaxCurveRandomBetweenCurves;
    return curve;
}

// The inputs of one row pair: t from the values, r from the same values one
// place on.
struct CurveInputs
{
    float* values = RandomUnitFloats();
    ~CurveInputs() { std::free(values); }
    float T(size_t i) const { return values[i]; }
    float R(size_t i) const { return values[i + 1 == kCount ? 0 : i + 1]; }
};

void BM_MinMaxCurveTwoSegmentForms(benchmark::State& state)
{
    const CurveInputs inputs;
    MinMaxCurve curve = MakeRandomBetweenCurves();
    if (!curve.BuildOptimized())
    {
        state.SkipWithError("the curves did not fit the two-segment form");
        return;
    }
    double total = 0;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < kCount; ++i)
            sum += curve.Evaluate(inputs.T(i), inputs.R(i));
        benchmark::DoNotOptimize(sum);
        total += sum;
    }
    // The forms follow the keyframe curves, so the sum is that of the reference.
    MinMaxCurve keyed = MakeRandomBetweenCurves();
    float check = 0.0f;
    for (size_t i = 0; i < kCount; ++i)
        check += keyed.Evaluate(inputs.T(i), inputs.R(i));
    if (std::abs(total / static_cast<double>(state.iterations()) - check) > 1e-3 * std::abs(check) + 1.0)
        state.SkipWithError("the two-segment forms gave another sum");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kCount));
}
BENCHMARK(BM_MinMaxCurveTwoSegmentForms)->Unit(benchmark::kMillisecond);

void BM_MinMaxCurveTwoSegmentForms_KeyframeReference(benchmark::State& state)
{
    const CurveInputs inputs;
    MinMaxCurve curve = MakeRandomBetweenCurves();
    AnimationCurve& minCurve = curve.minCurve;
    AnimationCurve& maxCurve = curve.maxCurve;
    const float scalar = curve.scalar;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < kCount; ++i)
        {
            const float t = inputs.T(i);
            const float r = inputs.R(i);
            sum += (1.0f - r) * minCurve.Evaluate(t) * scalar + r * maxCurve.Evaluate(t) * scalar;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kCount));
}
BENCHMARK(BM_MinMaxCurveTwoSegmentForms_KeyframeReference)->Unit(benchmark::kMillisecond);
// bench-target: BM_MinMaxCurveTwoSegmentForms >= 2x BM_MinMaxCurveTwoSegmentForms_KeyframeReference

Gradient MakeFourKeyGradient()
{
    Gradient gradient;
    const GradientColorKey colors[4] = {
        {{1, 0, 0, 1}, 0.0f}, {{1, 1, 0, 1}, 0.3f}, {{0, 1, 1, 1}, 0.65f}, {{0, 0, 1, 1}, 1.0f}};
    const GradientAlphaKey alphas[2] = {{1, 0.0f}, {0.25f, 1.0f}};
    gradient.SetColorKeys(colors, 4);
    gradient.SetAlphaKeys(alphas, 2);
    return gradient;
}

// Quantised times as the colour modules form them: x·65535 + 0.5 truncated.
uint32_t* QuantisedTimes()
{
    float* values = RandomUnitFloats();
    uint32_t* times = static_cast<uint32_t*>(std::malloc(kCount * sizeof(uint32_t)));
    for (size_t i = 0; i < kCount; ++i)
        times[i] = static_cast<uint32_t>(values[i] * 65535.0f + 0.5f);
    std::free(values);
    return times;
}

uint32_t Pack(const ColorRGBA32& c)
{
    return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 |
           static_cast<uint32_t>(c.a) << 24;
}

void BM_GradientKeyTable(benchmark::State& state)
{
    uint32_t* times = QuantisedTimes();
    MinMaxGradient gradient;
    gradient.maxGradient = MakeFourKeyGradient();
    gradient.minMaxState = kMinMaxGradientSingleGradient;
    uint64_t total = 0;
    for (auto _ : state)
    {
        // Built on the stack once per pass, as the modules do per update.
        BakedGradient tables[2];
        gradient.BuildKeyTables(tables);
        uint64_t sum = 0;
        for (size_t i = 0; i < kCount; ++i)
            sum += Pack(EvaluateKeyTable(tables[0], times[i]));
        benchmark::DoNotOptimize(sum);
        total = sum;
    }
    // Every colour within one step per channel of the gradient's own.
    BakedGradient table;
    gradient.maxGradient.Bake(table);
    for (size_t i = 0; i < kCount; i += 997)
    {
        const ColorRGBA32 a = EvaluateKeyTable(table, times[i]);
        const ColorRGBA32 b = gradient.maxGradient.EvaluateFixed(times[i]);
        if (std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1 || std::abs(a.a - b.a) > 1)
        {
            state.SkipWithError("the key table gave another colour");
            break;
        }
    }
    if (total == 0)
        state.SkipWithError("no colours were evaluated");
    std::free(times);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kCount));
}
BENCHMARK(BM_GradientKeyTable)->Unit(benchmark::kMillisecond);

void BM_GradientKeyTable_EvaluateFixedReference(benchmark::State& state)
{
    uint32_t* times = QuantisedTimes();
    const Gradient gradient = MakeFourKeyGradient();
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (size_t i = 0; i < kCount; ++i)
            sum += Pack(gradient.EvaluateFixed(times[i]));
        benchmark::DoNotOptimize(sum);
    }
    std::free(times);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kCount));
}
BENCHMARK(BM_GradientKeyTable_EvaluateFixedReference)->Unit(benchmark::kMillisecond);
// bench-target: BM_GradientKeyTable >= 1.3x BM_GradientKeyTable_EvaluateFixedReference
} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments = WithInterleavedRepetitions(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
