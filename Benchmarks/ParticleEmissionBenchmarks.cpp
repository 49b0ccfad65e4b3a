// Emission beside its reference in the same run: a system emitting 10,000
// particles in one step from the default cone with start values random
// between constants, against a hand-written loop doing the same work for the
// same particles (five generator outputs, the seeded start-speed and
// rotation-direction draws, the cone's two draws with its square root, sine
// and cosine, the normalisation and the 3x3 rotation, the particle's lived
// part of the step) into arrays of the same attributes from the C heap.
// Then area-weighted placement on a 10,000-triangle mesh by the shape
// module's walk of its area-sorted table, beside std::discrete_distribution
// sampling of the same areas with the same barycentric interpolation.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"

#include <cmath>
#include <cstdlib>
#include <random>

namespace
{
constexpr size_t kEmitted = 10000;
constexpr float kStep = 1.0f / 30.0f;
// main hands this to TimeManager through a lambda and nothing here advances it, so the manager
// reads a clock standing at 0; the step length comes from kStep instead.
double g_Clock = 0.0;

// Writes low and high into the keys the curves already hold and leaves their times and tangents
// alone. A scalar of 1 keeps the range as given, and BuildOptimized runs last so that it sees the
// new keys.
void SetRandomBetween(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = kMinMaxCurveRandomBetweenConstants;
    curve.scalar = 1.0f;
    for (Keyframe& key : curve.minCurve.GetKeys())
        key.value = low;
    for (Keyframe& key : curve.maxCurve.GetKeys())
        key.value = high;
    curve.BuildOptimized();
}

struct EmissionScene
{
    ParticleSystem* system;
    EmissionScene()
    {
        GameObject* gameObject = MakeActiveGameObject();
        system = static_cast<ParticleSystem*>(Object::Produce(ParticleSystem::kClassID));
        // Switched off before the system joins the active object, so that the particles come from
        // the benchmark's own Emit calls.
        system->GetSettings().playOnAwake = false;
        gameObject->AddComponentInternal(system);
        InitialModule& initial = system->GetInitialModule();
        // 20,000 is twice what a pass emits, and each pass starts from an empty storage, so this
        // limit does not cut an emission short.
        initial.maxNumParticles = 2 * kEmitted;
        SetRandomBetween(initial.startLifetime, 2.0f, 4.0f);
        SetRandomBetween(initial.startSpeed, 1.0f, 5.0f);
        SetRandomBetween(initial.startSize, 0.5f, 1.5f);
        SetRandomBetween(initial.startRotation, 0.0f, 3.0f);
        system->GetStorage().Reserve(2 * kEmitted);
    }
    ~EmissionScene() { DestroyGameObject(&system->GetGameObject()); }
};
LazyFixture<EmissionScene> g_EmissionScene;

void BM_EmitTenThousandFromTheCone(benchmark::State& state)
{
    ParticleSystem* system = g_EmissionScene.Get().system;
    ParticleStorage& storage = system->GetStorage();
    // Combined over the passes: one failing pass keeps it false and turns the row into an error
    // after the loop.
    bool emitted = true;
    for (auto _ : state)
    {
        // Emptied first because the check below wants exactly 10,000 particles; those of the pass
        // before would be counted too.
        storage.Resize(0);
        // 1/10,000 = 0.0001, the same value as spacing in the reference loop. Both entries are
        // written again before every Emit, so no pass depends on what the last one left in them.
        system->GetState().emissionState[0] = 1.0f / static_cast<float>(kEmitted);
        system->GetState().emissionState[1] = 0.0f;
        system->Emit(kEmitted, kEmitted, 1.0f, kStep, 0.0f);
        // Every particle placed on the disc and moving away from it.
        emitted = emitted && storage.GetParticleCount() == kEmitted && storage.velocityZ[kEmitted - 1] > 0.0f &&
                  storage.positionX[0] != storage.positionX[kEmitted - 1];
        benchmark::DoNotOptimize(storage.positionX.data());
    }
    if (!emitted)
        state.SkipWithError("the particles were not emitted");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kEmitted));
}
BENCHMARK(BM_EmitTenThousandFromTheCone)->Unit(benchmark::kMicrosecond);

// The generator: xorshift128 seeded like the engine's.
struct Xorshift
{
    uint32_t x, y, z, w;
    // Each further word is the one before times the multiplier plus 1, modulo 2^32, which relies
    // on x, y, z, w being declared in that order. Seed 0 gives x = 0, y = 1, z = 1812433254; the
    // added 1 keeps the state from being all zero, where Next would return nothing but 0.
    explicit Xorshift(uint32_t seed)
        : x(seed), y(x * 1812433253u + 1u), z(y * 1812433253u + 1u), w(z * 1812433253u + 1u)
    {
    }
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

// Keeps the low 23 bits and scales them to [0, 1], both ends included: 0x400000 gives about 0.5,
// and 0x7FFFFF rounds to 1.0 because the factor lies just above 2^-23. Callers can take 1 minus
// the result without going below zero.
float Fraction(uint32_t v)
{
    return static_cast<float>(v & 0x7FFFFFu) * 1.1920930e-07f;
}

// Starts a fresh generator for one draw, so the result depends on the two arguments alone and the
// running generators do not advance. The sum wraps modulo 2^32, so a negative constant cast to
// unsigned acts as a subtraction.
float SeededFraction(uint32_t seed, uint32_t constant)
{
    Xorshift r(seed + constant);
    return Fraction(r.Next());
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Structure of arrays in one block owned by data; the other pointers are views into it and are not
// freed. The memory starts uninitialised, so the loop must assign an element before it reads or
// adds to it.
struct ReferenceArrays
{
    float* data;
    float *px, *py, *pz, *vx, *vy, *vz, *ax, *ay, *az, *age, *inv, *size, *rotation;
    uint32_t* seed;
    uint32_t* color;
    ReferenceArrays()
    {
        constexpr size_t kArrays = 16;
        // 16 x 10,000 x 4 = 640,000 bytes, a multiple of the alignment as aligned_alloc requires.
        // One array takes 40,000 bytes, or 625 x 64, so every array starts on a 64-byte boundary.
        data = static_cast<float*>(std::aligned_alloc(64, kArrays * kEmitted * sizeof(float)));
        float* next = data;
        for (float** a : {&px, &py, &pz, &vx, &vy, &vz, &ax, &ay, &az, &age, &inv, &size, &rotation})
        {
            *a = next;
            next += kEmitted;
        }
        seed = reinterpret_cast<uint32_t*>(next);
        color = reinterpret_cast<uint32_t*>(next + kEmitted);
    }
    ~ReferenceArrays() { std::free(data); }
};

void BM_ReferenceEmitTenThousandFromTheCone(benchmark::State& state)
{
    ReferenceArrays a;
    // Both generators live outside the pass loop, so later passes continue the sequences rather
    // than repeat the same particles.
    Xorshift initial(0);
    Xorshift shape(0);
    // 25 degrees in radians, about 0.436; the sine is about 0.423 and the cosine about 0.906.
    const float alpha = 25.0f / 360.0f * 6.2831855f;
    const float sinAlpha = std::sin(alpha);
    const float cosAlpha = std::cos(alpha);
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Hides the identity values from the optimiser, which could otherwise fold the rotation away.
    benchmark::DoNotOptimize(m);
    const float spacing = 1.0f / static_cast<float>(kEmitted);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kEmitted; ++i)
        {
            const uint32_t r1 = initial.Next();
            const uint32_t r2 = initial.Next();
            const uint32_t r3 = initial.Next();
            const uint32_t r4 = initial.Next();
            const uint32_t s = initial.Next();
            const float lifetime = Lerp(2.0f, 4.0f, Fraction(r3));
            const float sigma = SeededFraction(s, static_cast<uint32_t>(-13913692)) > 0.0f ? 1.0f : -1.0f;
            // The mask makes the r1 term zero, so the colour stays opaque white.
            a.color[i] = 0xFFFFFFFFu + (r1 & 0u);
            a.seed[i] = s;
            a.inv[i] = 1.0f / lifetime;
            a.size[i] = Lerp(0.5f, 1.5f, Fraction(r2));
            a.rotation[i] = sigma * Lerp(0.0f, 3.0f, Fraction(r4));
            // The cone: a disc point and its spread, normalised and rotated.
            const float theta = 6.2831855f * (1.0f - Fraction(shape.Next()));
            // The square root spreads points evenly by area: a draw of 0.75 gives sqrt(0.25) =
            // 0.5, and half the radius encloses a quarter of the disc.
            const float r = std::sqrt(1.0f - Fraction(shape.Next()));
            const float c = std::cos(theta);
            const float sn = std::sin(theta);
            const float p[3] = {r * c, r * sn, 0.0f};
            // The lean grows with r: straight along z at the centre, the full 25 degrees at the
            // rim. The z part is at least cosAlpha, so the length divided by below cannot be zero.
            float d[3] = {sinAlpha * r * c, sinAlpha * r * sn, cosAlpha};
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (float& v : d)
                v /= length;
            const float speed = Lerp(1.0f, 5.0f, SeededFraction(s, static_cast<uint32_t>(-1767223837)));
            float v[3];
            // m is stored by columns, so row k is m[k], m[3 + k], m[6 + k]. Speed scales the
            // direction but not the point.
            for (int k = 0; k < 3; ++k)
            {
                (k == 0 ? a.px : k == 1 ? a.py : a.pz)[i] = m[k] * p[0] + m[3 + k] * p[1] + m[6 + k] * p[2];
                v[k] = (m[k] * d[0] + m[3 + k] * d[1] + m[6 + k] * d[2]) * speed;
            }
            // Its lived part of the step.
            const float tau = std::clamp(static_cast<float>(i) * spacing, 0.0f, 1.0f) * kStep;
            a.ax[i] = a.ay[i] = a.az[i] = 0.0f;
            a.vx[i] = v[0];
            a.vy[i] = v[1];
            a.vz[i] = v[2];
            // Age is a percentage of the lifetime. For i = 5000, tau is 0.5 / 30 = 1/60 s, and a
            // lifetime of 2 s gives about 0.83.
            a.age[i] = tau * 100.0f * a.inv[i];
            // Adds to the position assigned earlier in this same iteration, so nothing builds up
            // across passes.
            a.px[i] += tau * v[0];
            a.py[i] += tau * v[1];
            a.pz[i] += tau * v[2];
        }
        benchmark::DoNotOptimize(a.px);
    }
    if (!(a.vz[kEmitted - 1] > 0.0f) || a.px[0] == a.px[kEmitted - 1])
        state.SkipWithError("the particles were not emitted");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kEmitted));
}
BENCHMARK(BM_ReferenceEmitTenThousandFromTheCone)->Unit(benchmark::kMicrosecond);
// bench-target: BM_EmitTenThousandFromTheCone <= 1.5x BM_ReferenceEmitTenThousandFromTheCone

constexpr uint32_t kTriangles = 10000;

// Triangles of varied size side by side, each with its own three vertices.
struct TriangleScene
{
    Mesh* mesh;
    std::vector<Vector3f> positions;
    std::vector<float> areas;
    ShapeModule shape;
    ParticleStorage storage;
    TriangleScene()
    {
        mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        std::vector<uint16_t> indices;
        for (uint32_t t = 0; t < kTriangles; ++t)
        {
            // Sizes run from 0.1 to 10.09, below the grid spacing of 12, so triangles do not
            // overlap. As 7919 shares no factor with 1000, each size occurs ten times.
            const float size = 0.1f + static_cast<float>((t * 7919u) % 1000u) * 0.01f;
            const float x = static_cast<float>(t % 100u) * 12.0f;
            const float y = static_cast<float>(t / 100u) * 12.0f;
            positions.emplace_back(x, y, 0.0f);
            positions.emplace_back(x + size, y, 0.0f);
            positions.emplace_back(x, y + size, 0.0f);
            // Entry t belongs to the vertices from 3 * t on; the reference sampler relies on this
            // shared order.
            areas.push_back(0.5f * size * size);
        }
        // 16-bit indices reach 65,536 vertices: the mesh holds 30,000.
        for (uint32_t v = 0; v < 3 * kTriangles; ++v)
            indices.push_back(static_cast<uint16_t>(v));
        mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, 0, Mesh::kIndices16Bit);
        shape.type = kShapeMesh;
        shape.placementMode = kMeshPlacementTriangle;
        shape.m_Mesh = mesh;
        shape.ResolveMesh();
        Matrix4x4f identity;
        identity.SetIdentity();
        shape.AcquireMeshData(identity);
        storage.Reserve(kEmitted);
    }
    // The shape lets go of its mesh data and of the mesh before the mesh itself is destroyed.
    ~TriangleScene()
    {
        shape.ReleaseMeshData();
        shape.DetachFromMesh();
        DestroySingleObject(mesh);
    }
};
LazyFixture<TriangleScene> g_TriangleScene;

void BM_TrianglePlacementOnTenThousandTriangles(benchmark::State& state)
{
    TriangleScene& scene = g_TriangleScene.Get();
    ParticleStorage& storage = scene.storage;
    ParticleSystemMainSettings settings;
    PlaybackState playback;
    Matrix4x4f identity;
    identity.SetIdentity();
    // Starts false if the shape's table lacks any of the 10,000 triangles, since the two rows
    // would then sample different sets.
    bool placed = scene.shape.GetTriangles().size() == kTriangles;
    for (auto _ : state)
    {
        storage.Resize(kEmitted);
        for (size_t i = 0; i < kEmitted; ++i)
        {
            // Start works on these arrays in place, so each pass restores the same origin and unit
            // z velocity. This reset is part of the measured time.
            storage.positionX[i] = storage.positionY[i] = storage.positionZ[i] = 0.0f;
            storage.velocityX[i] = storage.velocityY[i] = 0.0f;
            storage.velocityZ[i] = 1.0f;
        }
        scene.shape.Start(settings, playback, storage, identity, 0, false);
        placed = placed && storage.positionX[0] != storage.positionX[kEmitted - 1];
        benchmark::DoNotOptimize(storage.positionX.data());
    }
    if (!placed)
        state.SkipWithError("the particles were not placed on the mesh");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kEmitted));
}
BENCHMARK(BM_TrianglePlacementOnTenThousandTriangles)->Unit(benchmark::kMicrosecond);

void BM_ReferenceDiscreteDistributionPlacement(benchmark::State& state)
{
    TriangleScene& scene = g_TriangleScene.Get();
    // The weights need not sum to 1. The table is built here, outside the timed loop.
    std::discrete_distribution<uint32_t> pick(scene.areas.begin(), scene.areas.end());
    std::minstd_rand engine(1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    float* out = static_cast<float*>(std::aligned_alloc(64, 3 * kEmitted * sizeof(float)));
    for (auto _ : state)
    {
        for (size_t i = 0; i < kEmitted; ++i)
        {
            const uint32_t t = pick(engine);
            float a = unit(engine);
            float b = unit(engine);
            // Folds the far half of the unit square back onto the triangle: 0.75 and 0.5 become
            // 0.25 and 0.5, leaving c = 0.25. Unfolded, c would be -0.25 and the point would lie
            // outside.
            if (a + b > 1.0f)
            {
                a = 1.0f - a;
                b = 1.0f - b;
            }
            const float c = 1.0f - a - b;
            const Vector3f* p = &scene.positions[3 * t];
            const Vector3f q = p[0] * a + p[1] * b + p[2] * c;
            out[i] = q.x;
            out[kEmitted + i] = q.y;
            out[2 * kEmitted + i] = q.z;
        }
        benchmark::DoNotOptimize(out);
    }
    if (out[0] == out[kEmitted - 1])
        state.SkipWithError("the points were not placed");
    std::free(out);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kEmitted));
}
BENCHMARK(BM_ReferenceDiscreteDistributionPlacement)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The classes must be registered before Produce can make objects of them, here and in the
    // fixtures.
    StartObjectModel({{TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
                      {Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr},
                      {ParticleSystem::kClassID, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass,
                       &ParticleSystem::CleanupClass}});
    TimeManager::SetRealtimeFunction([] { return g_Clock; });
    auto* time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
    time->ResetToDefaults();
    SetManagerInContext(ManagerContext::kTimeManager, time);
    time->Update();
    const bool ran = RunBenchmarks(argc, argv);
    // The fixtures hold engine objects, so they go while the time manager and the object model are
    // still up.
    g_EmissionScene.Reset();
    g_TriangleScene.Reset();
    // Cleared before the manager is destroyed, so that the context does not keep a dangling
    // pointer.
    SetManagerInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
    TimeManager::SetRealtimeFunction(nullptr);
    StopObjectModel();
    return ran ? 0 : 1;
}
