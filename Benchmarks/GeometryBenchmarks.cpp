// Curves, gradients, culling and the voxel hit cache beside the plain forms
// they replace: uncached curve evaluation, a float colour lerp, one plane at a
// time, and std::unordered_map.

#include "Benchmarks/SystemAllocator.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/VoxelHitCache.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/Hash.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>
#include <utility>

namespace
{
// Sixteen keys a quarter apart, from 0 to 3.75. Repeating after the last key lets the benchmarks
// let time grow without end: 4.0 is read as 0.25.
AnimationCurve MakeCurve()
{
    AnimationCurve curve;
    for (int i = 0; i < 16; ++i)
    {
        const float t = static_cast<float>(i) * 0.25f;
        curve.AddKey(Keyframe(t, std::sin(t * 2.0f), std::cos(t), std::cos(t) * 0.5f));
    }
    curve.SetPostInfinity(kCurveWrapRepeat);
    return curve;
}

// Time advancing slowly, as per-frame evaluation does, looping over the curve.
constexpr float kTimeStep = 0.001f;

// At a step of 0.001 about 250 evaluations in a row fall between the same two keys, which is the
// case the cache is for. The check after the loop isn't timed and compares one last time value.
void BM_CurveEvaluateCached(benchmark::State& state)
{
    // Not const, unlike the curve in the uncached row, since Evaluate may update the cache it
    // holds.
    AnimationCurve curve = MakeCurve();
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        t += kTimeStep;
    }
    // The cache answers as the uncached evaluation does.
    if (std::fabs(curve.Evaluate(t) - curve.EvaluateWithoutCache(t)) > 1e-4f)
        state.SkipWithError("the cached evaluation differs from the uncached one");
}
BENCHMARK(BM_CurveEvaluateCached);

// Walks through the same curve at the same times as the cached row, so the two differ in the
// evaluation call alone.
void BM_CurveEvaluateWithoutCache(benchmark::State& state)
{
    const AnimationCurve curve = MakeCurve();
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.EvaluateWithoutCache(t));
        t += kTimeStep;
    }
}
BENCHMARK(BM_CurveEvaluateWithoutCache);

// FloatGradient repeats these keys and times by hand, so a change here has to be made there as
// well. Colour and alpha keys lie at different times, which takes a search of its own for each.
Gradient MakeGradient()
{
    Gradient g;
    const GradientColorKey colors[] = {
        {ColorRGBA(1, 0, 0), 0.0f}, {ColorRGBA(0, 1, 0), 0.3f}, {ColorRGBA(0, 0, 1), 0.6f}, {ColorRGBA(1, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.2f, 0.5f}, {1.0f, 1.0f}};
    g.SetColorKeys(colors, 4);
    g.SetAlphaKeys(alphas, 3);
    return g;
}

// The reference: the same keys as floats, searched and lerped in float.
struct FloatGradient
{
    ColorRGBA colors[4] = {ColorRGBA(1, 0, 0), ColorRGBA(0, 1, 0), ColorRGBA(0, 0, 1), ColorRGBA(1, 1, 1)};
    float colorTimes[4] = {0.0f, 0.3f, 0.6f, 1.0f};
    float alphas[3] = {1.0f, 0.2f, 1.0f};
    float alphaTimes[3] = {0.0f, 0.5f, 1.0f};

    // Finds the segment holding t, returns how far t lies along it and leaves its first key in i.
    // The search stops at count - 2, so i + 1 is a valid key; count must be at least 2. For
    // colours at t = 0.45, i becomes 1 and the result is 0.15 / 0.3 = 0.5. A t exactly on an inner
    // key stays in the earlier segment with a fraction of 1, and a segment of no length gives 0
    // instead of a division by zero.
    static float Fraction(const float* times, int count, float t, int& i)
    {
        i = 0;
        while (i + 2 < count && times[i + 1] < t)
            ++i;
        const float span = times[i + 1] - times[i];
        return span > 0.0f ? (t - times[i]) / span : 0.0f;
    }

    // Time is held to 0..1, then colour and alpha are looked up apart. At t = 0.45 the colour is
    // halfway from green to blue, (0, 0.5, 0.5), while alpha is 0.9 of the way from 1 to 0.2, so
    // 0.28.
    ColorRGBA Evaluate(float t) const
    {
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        int i;
        const float f = Fraction(colorTimes, 4, t, i);
        ColorRGBA c;
        for (int k = 0; k < 3; ++k)
            c[k] = colors[i][k] + (colors[i + 1][k] - colors[i][k]) * f;
        const float fa = Fraction(alphaTimes, 3, t, i);
        c.a = alphas[i] + (alphas[i + 1] - alphas[i]) * fa;
        return c;
    }
};

void BM_GradientEvaluate(benchmark::State& state)
{
    const Gradient g = MakeGradient();
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(g.Evaluate(t));
        // The test precedes the step, so one evaluation a round lies just past 1, at about 1.0003,
        // and exercises the clamp. BM_GradientFloatLerp steps alike.
        t = t >= 1.0f ? 0.0f : t + 0.0007f;
    }
}
BENCHMARK(BM_GradientEvaluate);

void BM_GradientFloatLerp(benchmark::State& state)
{
    const FloatGradient g;
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(g.Evaluate(t));
        t = t >= 1.0f ? 0.0f : t + 0.0007f;
    }
}
BENCHMARK(BM_GradientFloatLerp);

// The six planes of a perspective frustum, facing in.
void FrustumPlanes(Plane out[6])
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 200.0f);
    const Matrix4x4f& m = projection;
    for (int i = 0; i < 6; ++i)
    {
        // Each pair of planes comes from one row of the matrix, added to and taken from the last
        // row. For i = 3 that is row 1 with a minus: w - y >= 0, which holds on the inner side, so
        // the normal points in.
        const int row = i / 2;
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        Vector3f n(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                   m.Get(3, 2) + sign * m.Get(row, 2));
        // Normal and distance are divided by the same length, which leaves the plane where it is
        // and makes its distances true lengths.
        float d = m.Get(3, 3) + sign * m.Get(row, 3);
        const float length = Magnitude(n);
        out[i] = Plane(n / length, d / length);
    }
}

// About a million boxes, made once from a fixed seed and shared by both culling rows. They reach
// past the frustum on every side, so both outcomes occur.
const std::vector<AABB>& Boxes()
{
    static const std::vector<AABB> boxes = []
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> xy(-150.0f, 150.0f);
        std::uniform_real_distribution<float> z(-250.0f, 50.0f);
        std::uniform_real_distribution<float> size(0.1f, 3.0f);
        std::vector<AABB> result(1 << 20);
        for (AABB& b : result)
            b = AABB(Vector3f(xy(rng), xy(rng), z(rng)), Vector3f(size(rng), size(rng), size(rng)));
        return result;
    }();
    return boxes;
}

void BM_CullPlaneBlocks(benchmark::State& state)
{
    Plane planes[6];
    FrustumPlanes(planes);
    // Two blocks of four hold eight planes, enough for the six. The test is given the padded count
    // returned below, not 6.
    PlaneBlock4 blocks[2];
    const int padded = PrepareOptimizedPlanes(planes, 6, blocks);
    const std::vector<AABB>& boxes = Boxes();
    int visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        for (const AABB& b : boxes)
            visible += IntersectAABBPlaneBlocks(b, blocks, padded);
        // Passed as const, so the compiler needn't assume the count was changed here; the check
        // after the loop uses it.
        benchmark::DoNotOptimize(std::as_const(visible));
    }
    // The same boxes pass as with the full test.
    int expected = 0;
    for (const AABB& b : boxes)
        expected += IntersectAABBFrustumFull(b, planes);
    // A count of zero fails as well, since two tests that reject everything would agree without
    // showing anything.
    if (visible != expected || visible == 0)
        state.SkipWithError("the plane blocks pass other boxes than the full test");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_CullPlaneBlocks)->Unit(benchmark::kMillisecond);

void BM_CullFrustumFull(benchmark::State& state)
{
    Plane planes[6];
    FrustumPlanes(planes);
    const std::vector<AABB>& boxes = Boxes();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& b : boxes)
            visible += IntersectAABBFrustumFull(b, planes);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_CullFrustumFull)->Unit(benchmark::kMillisecond);

// Particles on a grid moving mostly downwards; the same positions are looked
// up after they were stored.
struct Particle
{
    Vector3f position;
    Vector3f direction;
};

// The y of a direction lies between -3 and -1 and its x and z between -1 and 1, so the main axis
// is in effect always y, downwards.
const std::vector<Particle>& Particles()
{
    static const std::vector<Particle> particles = []
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> p(-20.0f, 20.0f);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        std::vector<Particle> result(20000);
        for (Particle& q : result)
            q = {Vector3f(p(rng), p(rng), p(rng)), Vector3f(d(rng), -2.0f + d(rng), d(rng))};
        return result;
    }();
    return particles;
}

constexpr float kVoxel = 0.5f;

// The reference computes the same key and keeps the same value.
struct ReferenceValue
{
    VoxelHitData hit;
    int32_t a;
    int32_t b;
};

// A cell is four times as tall as it is wide: 0.5 by 2 by 0.5. Rounding down, not towards zero,
// keeps the cells on both sides of zero apart: x = -0.2 gives -1, not 0. The main axis and its
// sign add a number from 0 to 5; a direction of (0.3, -2, 0.1) gives 1 * 2 + 1 = 3. On a tie x
// goes before y, and y before z.
uint64_t ReferenceKey(const Particle& q)
{
    const int32_t cell[3] = {static_cast<int32_t>(std::floor(q.position.x / kVoxel)),
                             static_cast<int32_t>(std::floor(q.position.y / (4.0f * kVoxel))),
                             static_cast<int32_t>(std::floor(q.position.z / kVoxel))};
    const Vector3f& v = q.direction;
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    const int axis = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    return MurmurHash64A(cell, sizeof(cell), 0xdeadbeef186726feull) ^
           static_cast<uint64_t>(axis * 2 + (v[axis] > 0.0f ? 0 : 1));
}

void BM_VoxelHitCacheStoreFind(benchmark::State& state)
{
    const std::vector<Particle>& particles = Particles();
    VoxelHitData hit{};
    int found = 0;
    for (auto _ : state)
    {
        // Built anew for each iteration, so that every store meets an empty cache; making and
        // destroying it is timed, as it is for the map.
        VoxelHitCache cache;
        for (const Particle& q : particles)
            cache.Store(q.position, q.direction, hit, 1, 2, kVoxel);
        found = 0;
        int32_t a;
        int32_t b;
        for (const Particle& q : particles)
            found += cache.Find(q.position, q.direction, hit, a, b, kVoxel);
        benchmark::DoNotOptimize(std::as_const(found));
    }
    if (found == 0)
        state.SkipWithError("the cache found nothing it stored");
    // Twice the particles, because each one is stored once and looked up once.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(particles.size()) * 2);
}
BENCHMARK(BM_VoxelHitCacheStoreFind)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapStoreFind(benchmark::State& state)
{
    const std::vector<Particle>& particles = Particles();
    VoxelHitData hit{};
    for (auto _ : state)
    {
        sys::unordered_map<uint64_t, ReferenceValue> map;
        // Particles with the same key overwrite one another, so the map can end with fewer entries
        // than particles; still, every look-up below finds one.
        for (const Particle& q : particles)
            map[ReferenceKey(q)] = ReferenceValue{hit, 1, 2};
        int found = 0;
        for (const Particle& q : particles)
        {
            const auto it = map.find(ReferenceKey(q));
            if (it != map.end())
            {
                // Copies the value out, as Find hands it back through its arguments, so the row
                // pays for more than the key search.
                hit = it->second.hit;
                ++found;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(particles.size()) * 2);
}
BENCHMARK(BM_UnorderedMapStoreFind)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
