// The step and render-time modules over 100,000 particles beside plain
// loops doing the same work: the force module with three constant curves
// against adding one constant force, with three two-segment curves against
// evaluating the same three cubics per particle, and the colour module with
// a four-key gradient against the gradient's own fixed-point evaluation at
// the same quantised times with the same tint.
#include "Benchmarks/InterleavedRepetitions.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemModules.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
constexpr size_t kModuleParticles = 100000;
constexpr float kModuleStep = 1.0f / 60.0f;

// aligned_alloc wants a size that is a multiple of the alignment, so the byte count is rounded up
// to whole 64-byte blocks: 10 floats take 64 bytes, while 100,000 floats fill exactly 6,250
// blocks. The contents start out undefined, and the caller releases them with std::free.
float* AlignedFloats(size_t n)
{
    return static_cast<float*>(std::aligned_alloc(64, ((n * sizeof(float) + 63) / 64) * 64));
}

// Particles with spread ages and seeds; velocities at 0.
struct ModuleScene
{
    ParticleSystemMainSettings settings;
    PlaybackState state;
    ParticleStorage storage;
    ModuleScene()
    {
        // The arrays get their length here; the loop below then writes only the fields that the
        // benchmarked modules and the checks depend on.
        storage.Reserve(kModuleParticles);
        storage.Resize(kModuleParticles);
        for (size_t i = 0; i < kModuleParticles; ++i)
        {
            storage.velocityX[i] = storage.velocityY[i] = storage.velocityZ[i] = 0.0f;
            // Ages repeat every 1,000 particles from 0 to 99.9 in steps of 0.1, so each block
            // covers a whole life in percent. The reference loops build the same ages and scale
            // them by 0.01.
            storage.age[i] = static_cast<float>(i % 1000) * 0.1f;
            storage.randomSeed[i] = static_cast<uint32_t>(i * 2654435761u);
            // ColoursTinted compares against this same colour, so the two have to change together.
            storage.color[i] = ColorRGBA32(255, 200, 100, 255);
        }
    }
};

void SetBenchConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMinMaxCurveConstant;
    curve.scalar = value;
    // Built last, so that the prepared form of the curve reflects the mode and value set above.
    curve.BuildOptimized();
}

// Three keys: a rise and a fall, kept as two cubics.
void SetBenchTwoSegments(MinMaxCurve& curve, float peak)
{
    curve.minMaxState = kMinMaxCurveCurve;
    curve.scalar = 1.0f;
    // With peak = -2 the keys hold 0 at time 0, -2 at 0.5 and -0.5 at 1. The slopes are 0 on both
    // sides of the middle key, so the two cubics meet without a kink.
    AnimationCurve& c = curve.maxCurve;
    c.GetKeys().clear();
    c.GetKeys().push_back(Keyframe(0.0f, 0.0f, 0.0f, 2.0f * peak));
    c.GetKeys().push_back(Keyframe(0.5f, peak, 0.0f, 0.0f));
    c.GetKeys().push_back(Keyframe(1.0f, 0.25f * peak, -peak, 0.0f));
    // The keys were changed directly through GetKeys, so the cached state is dropped before
    // BuildOptimized reads the curve.
    c.InvalidateCache();
    curve.BuildOptimized();
}

// Looks at one particle per axis, near the start, near the end and at the very end, so a loop that
// stops early is noticed. Index 99,345 has the same age as 345, which is 34.5, and the last
// particle has 99.9. Particle 0 would not do for the curves, because its age is 0 and so is their
// value there.
bool VelocitiesMoved(const float* vx, const float* vy, const float* vz)
{
    // Particle 345 is a third into its life, where no curve is 0.
    return vx[345] != 0.0f && vy[kModuleParticles - 655] != 0.0f && vz[kModuleParticles - 1] != 0.0f;
}

// Both force benchmarks run through here and differ only in the curves, so the scene, the step and
// the check are the same for the two.
void RunForceModule(benchmark::State& state, bool curves)
{
    ModuleScene scene;
    ForceModule force;
    force.enabled = true;
    if (curves)
    {
        SetBenchTwoSegments(force.x, 1.0f);
        SetBenchTwoSegments(force.y, -2.0f);
        SetBenchTwoSegments(force.z, 3.0f);
        // Without the two-segment form the module would not be doing the work that the cubic
        // reference is compared with, so the run is reported as an error rather than timed.
        if (!force.x.isOptimized || !force.y.isOptimized || !force.z.isOptimized)
            state.SkipWithError("the curves have no two-segment form");
    }
    else
    {
        SetBenchConstant(force.x, 1.0f);
        SetBenchConstant(force.y, -2.0f);
        SetBenchConstant(force.z, 3.0f);
    }
    for (auto _ : state)
    {
        // The velocities are not reset between rounds: with the constant curves each round adds
        // 1/60, -2/60 and 3/60 to the three axes. The reference loop accumulates in the same way.
        force.Update(scene.settings, scene.state, scene.storage, 0, kModuleParticles, kModuleStep);
        // Makes the compiler treat the velocities as read by someone else, so the stores of a
        // round cannot be dropped or merged with those of the next.
        benchmark::ClobberMemory();
    }
    if (!VelocitiesMoved(scene.storage.velocityX.data(), scene.storage.velocityY.data(),
                         scene.storage.velocityZ.data()))
        state.SkipWithError("the force did not reach the velocities");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kModuleParticles));
}

void BM_ForceModuleConstantCurves(benchmark::State& state)
{
    RunForceModule(state, false);
}
BENCHMARK(BM_ForceModuleConstantCurves)->Unit(benchmark::kMicrosecond);

void BM_ReferenceAddConstantForce(benchmark::State& state)
{
    float* vx = AlignedFloats(kModuleParticles);
    float* vy = AlignedFloats(kModuleParticles);
    float* vz = AlignedFloats(kModuleParticles);
    for (size_t i = 0; i < kModuleParticles; ++i)
        vx[i] = vy[i] = vz[i] = 0.0f;
    // The products are formed once, outside the loop, which leaves three additions per particle:
    // about 0.0167, -0.0333 and 0.05.
    const float fx = 1.0f * kModuleStep, fy = -2.0f * kModuleStep, fz = 3.0f * kModuleStep;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kModuleParticles; ++i)
        {
            vx[i] += fx;
            vy[i] += fy;
            vz[i] += fz;
        }
        benchmark::ClobberMemory();
    }
    if (!VelocitiesMoved(vx, vy, vz))
        state.SkipWithError("nothing added");
    std::free(vx);
    std::free(vy);
    std::free(vz);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kModuleParticles));
}
BENCHMARK(BM_ReferenceAddConstantForce)->Unit(benchmark::kMicrosecond);
// bench-target: BM_ForceModuleConstantCurves <= 1.3x BM_ReferenceAddConstantForce

void BM_ForceModuleTwoSegmentCurves(benchmark::State& state)
{
    RunForceModule(state, true);
}
BENCHMARK(BM_ForceModuleTwoSegmentCurves)->Unit(benchmark::kMicrosecond);

// The cubic of one segment: a·x³ + b·x² + c·x + d.
struct BenchSegment
{
    float a, b, c, d;
};
// The first cubic takes time from 0, the second takes time from split, so the two are not
// interchangeable for the same t.
struct BenchTwoSegments
{
    BenchSegment s[2];
    float split;
};

// Copies the coefficients into a plain local form, so the reference evaluates the very cubics that
// BuildOptimized made rather than ones worked out separately.
BenchTwoSegments CopySegments(const TwoSegmentCubic& form)
{
    BenchTwoSegments out;
    for (int k = 0; k < 2; ++k)
        out.s[k] = {form.segments[k].a, form.segments[k].b, form.segments[k].c, form.segments[k].d};
    out.split = form.split;
    return out;
}

inline float EvaluateBenchSegments(const BenchTwoSegments& f, float t)
{
    const int k = t <= f.split ? 0 : 1;
    const float x = t - (k != 0 ? f.split : 0.0f);
    const BenchSegment& s = f.s[k];
    return s.a * x * x * x + s.b * x * x + s.c * x + s.d;
}

void BM_ReferenceEvaluateThreeCubics(benchmark::State& state)
{
    MinMaxCurve cx, cy, cz;
    SetBenchTwoSegments(cx, 1.0f);
    SetBenchTwoSegments(cy, -2.0f);
    SetBenchTwoSegments(cz, 3.0f);
    const BenchTwoSegments fx = CopySegments(cx.maxPolynomial), fy = CopySegments(cy.maxPolynomial),
                           fz = CopySegments(cz.maxPolynomial);
    float* age = AlignedFloats(kModuleParticles);
    float* vx = AlignedFloats(kModuleParticles);
    float* vy = AlignedFloats(kModuleParticles);
    float* vz = AlignedFloats(kModuleParticles);
    for (size_t i = 0; i < kModuleParticles; ++i)
    {
        age[i] = static_cast<float>(i % 1000) * 0.1f;
        vx[i] = vy[i] = vz[i] = 0.0f;
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < kModuleParticles; ++i)
        {
            // Turns percent of life into curve time: 99.9 becomes 0.999, so t stays between 0 and
            // 1.
            const float t = age[i] * 0.01f;
            vx[i] += EvaluateBenchSegments(fx, t) * kModuleStep;
            vy[i] += EvaluateBenchSegments(fy, t) * kModuleStep;
            vz[i] += EvaluateBenchSegments(fz, t) * kModuleStep;
        }
        benchmark::ClobberMemory();
    }
    if (!VelocitiesMoved(vx, vy, vz))
        state.SkipWithError("nothing added");
    std::free(age);
    std::free(vx);
    std::free(vy);
    std::free(vz);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kModuleParticles));
}
BENCHMARK(BM_ReferenceEvaluateThreeCubics)->Unit(benchmark::kMicrosecond);
// bench-target: BM_ForceModuleTwoSegmentCurves <= 1.3x BM_ReferenceEvaluateThreeCubics

Gradient FourKeyGradient()
{
    // Colour and alpha keys share their times, so each span blends both between the same two ends.
    // Halfway from 0.3 to 0.7 the alpha is halfway from 0.5 to 0.8, which is 0.65.
    Gradient g;
    const GradientColorKey colors[4] = {{ColorRGBA(1, 0, 0, 1), 0.0f},
                                        {ColorRGBA(0, 1, 0, 1), 0.3f},
                                        {ColorRGBA(0, 0, 1, 1), 0.7f},
                                        {ColorRGBA(1, 1, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[4] = {{1.0f, 0.0f}, {0.5f, 0.3f}, {0.8f, 0.7f}, {0.0f, 1.0f}};
    g.SetColorKeys(colors, 4);
    g.SetAlphaKeys(alphas, 4);
    return g;
}

// Particle 50,000 has age 0 and takes the first key, opaque red. The tint keeps red at 255 and
// brings green from 200 to 0, so a tinted colour differs from the source.
bool ColoursTinted(const ColorRGBA32* colors)
{
    return colors[kModuleParticles / 2] != ColorRGBA32(255, 200, 100, 255);
}

void BM_ColorModuleFourKeyGradient(benchmark::State& state)
{
    ModuleScene scene;
    ColorModule color;
    color.enabled = true;
    color.gradient.minMaxState = kMinMaxGradientSingleGradient;
    color.gradient.maxGradient = FourKeyGradient();
    std::vector<ColorRGBA32> out(kModuleParticles);
    for (auto _ : state)
    {
        // Update tints the colours in place, so each round needs a fresh copy; otherwise they
        // would darken from round to round. The copy is timed here and in the reference alike.
        std::copy(scene.storage.color.begin(), scene.storage.color.end(), out.begin());
        color.Update(scene.storage, out.data());
        benchmark::ClobberMemory();
    }
    if (!ColoursTinted(out.data()))
        state.SkipWithError("nothing tinted");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kModuleParticles));
}
BENCHMARK(BM_ColorModuleFourKeyGradient)->Unit(benchmark::kMicrosecond);

void BM_ReferenceGradientEvaluateFixed(benchmark::State& state)
{
    const Gradient gradient = FourKeyGradient();
    float* age = AlignedFloats(kModuleParticles);
    // At four bytes per colour, 100,000 colours are 400,000 bytes, a multiple of 64 as
    // aligned_alloc requires, so no rounding is done here.
    auto* source = static_cast<ColorRGBA32*>(std::aligned_alloc(64, kModuleParticles * sizeof(ColorRGBA32)));
    auto* out = static_cast<ColorRGBA32*>(std::aligned_alloc(64, kModuleParticles * sizeof(ColorRGBA32)));
    for (size_t i = 0; i < kModuleParticles; ++i)
    {
        age[i] = static_cast<float>(i % 1000) * 0.1f;
        source[i] = ColorRGBA32(255, 200, 100, 255);
    }
    // Adding 1 to the multiplier lets a shift stand in for the division: m = 255 leaves p
    // unchanged, m = 0 gives 0, and p = 200 with m = 127 gives 200 * 128 >> 8 = 100.
    auto tint = [](uint8_t p, uint8_t m) { return static_cast<uint8_t>((uint32_t(p) * (uint32_t(m) + 1u)) >> 8); };
    for (auto _ : state)
    {
        std::copy(source, source + kModuleParticles, out);
        for (size_t i = 0; i < kModuleParticles; ++i)
        {
            const float x = age[i] * 0.01f;
            // Quantises to 0 through 65535 with rounding: x = 0.5 gives 32768. The range is
            // checked before the cast, since converting a float that does not fit is undefined,
            // and the negated comparison sends NaN to 0 as well.
            const uint32_t h = !(x > 0.0f) ? 0u : (x > 1.0f ? 65535u : static_cast<uint32_t>(x * 65535.0f + 0.5f));
            const ColorRGBA32 m = gradient.EvaluateFixed(h);
            const ColorRGBA32 p = out[i];
            out[i] = ColorRGBA32(tint(p.r, m.r), tint(p.g, m.g), tint(p.b, m.b), tint(p.a, m.a));
        }
        benchmark::ClobberMemory();
    }
    if (!ColoursTinted(out))
        state.SkipWithError("nothing tinted");
    std::free(age);
    std::free(source);
    std::free(out);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kModuleParticles));
}
BENCHMARK(BM_ReferenceGradientEvaluateFixed)->Unit(benchmark::kMicrosecond);
// bench-target: BM_ColorModuleFourKeyGradient >= 1.3x BM_ReferenceGradientEvaluateFixed
} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments = WithInterleavedRepetitions(argc, argv);
    // The last entry of the vector is not counted as an argument. The vector owns the pointer
    // array that Initialize edits, so it has to stay alive during the call.
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
