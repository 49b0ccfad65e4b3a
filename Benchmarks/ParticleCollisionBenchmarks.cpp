// Particles crossing to scripts beside plain loops in the same run:
// GetParticles of 10,000 particles beside a loop transposing the same storage
// arrays into 120-byte records, and SetParticles of 10,000 records beside a
// loop doing the transposition back, the lifetime clamp, the largest-size
// scan and a min/max pass over the positions. The reference memory comes from
// the C heap, 64-byte aligned.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr size_t kScripted = 10000;

template <class T> T* CHeapArray(size_t count)
{
    return static_cast<T*>(std::aligned_alloc(64, (sizeof(T) * count + 63) & ~size_t(63)));
}

// Records of living particles spread over a box, each of its own size.
void FillRecords(ParticleSystemParticle* records)
{
    for (size_t i = 0; i < kScripted; ++i)
    {
        ParticleSystemParticle& r = records[i];
        std::memset(&r, 0, sizeof(r));
        const float f = static_cast<float>(i);
        r.position = Vector3f(f * 0.01f, -f * 0.02f, f * 0.03f);
        r.velocity = Vector3f(0.0f, 1.0f, 0.0f);
        r.rotationAxis = Vector3f(0.0f, 1.0f, 0.0f);
        r.startSize[0] = r.startSize[1] = r.startSize[2] = 1.0f + static_cast<float>(i % 13);
        r.color = ColorRGBA32(255, 128, 64, 255);
        r.randomSeed = static_cast<uint32_t>(i * 2654435761u);
        r.startLifetime = 4.0f;
        r.remainingLifetime = 1.0f + static_cast<float>(i % 3);
    }
}

struct ScriptedScene
{
    ParticleSystem* system;
    ParticleSystemParticle* records;
    ScriptedScene() : system(nullptr), records(CHeapArray<ParticleSystemParticle>(kScripted))
    {
        GameObject* gameObject = MakeActiveGameObject();
        system = static_cast<ParticleSystem*>(Object::Produce(ParticleSystem::kClassID));
        system->GetSettings().playOnAwake = false;
        gameObject->AddComponentInternal(system);
        FillRecords(records);
        system->SetParticles(records, kScripted);
    }
    ~ScriptedScene()
    {
        DestroyGameObject(&system->GetGameObject());
        std::free(records);
    }
};
LazyFixture<ScriptedScene> g_Scripted;

void BM_GetParticles(benchmark::State& state)
{
    ScriptedScene& scene = g_Scripted.Get();
    ParticleSystemParticle* out = CHeapArray<ParticleSystemParticle>(kScripted);
    size_t got = 0;
    for (auto _ : state)
    {
        got = scene.system->GetParticles(out, kScripted);
        benchmark::DoNotOptimize(out);
    }
    if (got != kScripted || out[kScripted - 1].position.z != scene.records[kScripted - 1].position.z)
        state.SkipWithError("particles not read");
    std::free(out);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kScripted));
}
BENCHMARK(BM_GetParticles)->Unit(benchmark::kMicrosecond);

// The same arrays of the same storage, transposed by hand into the records
// the storage's kept arrays fill.
void BM_ReferenceTransposeToRecords(benchmark::State& state)
{
    const ParticleStorage& s = g_Scripted.Get().system->GetStorage();
    // The loop below copies what a storage of these kept arrays holds.
    if (s.hasBirthEmitterVelocity || !s.hasAxisOfRotation || s.has3DRotation || s.hasRotationSpeed || s.has3DSize ||
        s.emitAccumulatorCount != 2)
    {
        state.SkipWithError("the storage keeps other arrays");
        return;
    }
    ParticleSystemParticle* out = CHeapArray<ParticleSystemParticle>(kScripted);
    for (auto _ : state)
    {
        for (size_t p = 0; p < kScripted; ++p)
        {
            ParticleSystemParticle& r = out[p];
            r.position = Vector3f(s.positionX[p], s.positionY[p], s.positionZ[p]);
            r.velocity = Vector3f(s.velocityX[p], s.velocityY[p], s.velocityZ[p]);
            r.animatedVelocity = Vector3f(s.animatedVelocityX[p], s.animatedVelocityY[p], s.animatedVelocityZ[p]);
            r.birthEmitterVelocity = Vector3f(0, 0, 0);
            r.rotationAxis = Vector3f(s.axisOfRotationX[p], s.axisOfRotationY[p], s.axisOfRotationZ[p]);
            r.rotation[0] = r.rotation[1] = 0.0f;
            r.rotation[2] = s.rotationZ[p];
            r.startSize[0] = r.startSize[1] = r.startSize[2] = s.sizeX[p];
            r.color = s.color[p];
            r.randomSeed = s.randomSeed[p];
            r.remainingLifetime = (1.0f - s.age[p] * 0.01f) / s.invStartLifetime[p];
            r.startLifetime = 1.0f / s.invStartLifetime[p];
            r.emitAccumulator[0] = s.emitAccumulator[0][p];
            r.emitAccumulator[1] = s.emitAccumulator[1][p];
        }
        benchmark::DoNotOptimize(out);
    }
    if (out[kScripted - 1].position.z != g_Scripted.Get().records[kScripted - 1].position.z)
        state.SkipWithError("particles not read");
    std::free(out);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kScripted));
}
BENCHMARK(BM_ReferenceTransposeToRecords)->Unit(benchmark::kMicrosecond);

void BM_SetParticles(benchmark::State& state)
{
    ScriptedScene& scene = g_Scripted.Get();
    for (auto _ : state)
    {
        scene.system->SetParticles(scene.records, kScripted);
        benchmark::DoNotOptimize(scene.system->GetStorage().positionX.data());
    }
    if (scene.system->GetParticleCount() != kScripted)
        state.SkipWithError("particles not stored");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kScripted));
}
BENCHMARK(BM_SetParticles)->Unit(benchmark::kMicrosecond);

// The storage's arrays by hand: the same fields back out of the records,
// with the clamp, the largest size and the position bounds.
void BM_ReferenceTransposeFromRecords(benchmark::State& state)
{
    ParticleSystemParticle* records = g_Scripted.Get().records;
    enum Field
    {
        kPX, kPY, kPZ, kVX, kVY, kVZ, kAX, kAY, kAZ, kRX, kRY, kRZ, kRot, kSize, kAge, kInv, kAcc0, kAcc1, kFields
    };
    float* arrays[kFields];
    for (float*& a : arrays)
        a = CHeapArray<float>(kScripted);
    uint32_t* colors = CHeapArray<uint32_t>(kScripted);
    uint32_t* seeds = CHeapArray<uint32_t>(kScripted);
    float largest = 0.0f;
    float low[3] = {};
    float high[3] = {};
    for (auto _ : state)
    {
        largest = 0.0f;
        for (size_t i = 0; i < kScripted; ++i)
        {
            ParticleSystemParticle& r = records[i];
            r.remainingLifetime = std::min(r.remainingLifetime, r.startLifetime);
            largest = std::max({largest, r.startSize[0], r.startSize[1], r.startSize[2]});
        }
        for (size_t p = 0; p < kScripted; ++p)
        {
            const ParticleSystemParticle& r = records[p];
            arrays[kPX][p] = r.position.x;
            arrays[kPY][p] = r.position.y;
            arrays[kPZ][p] = r.position.z;
            arrays[kVX][p] = r.velocity.x;
            arrays[kVY][p] = r.velocity.y;
            arrays[kVZ][p] = r.velocity.z;
            arrays[kAX][p] = r.animatedVelocity.x;
            arrays[kAY][p] = r.animatedVelocity.y;
            arrays[kAZ][p] = r.animatedVelocity.z;
            arrays[kRX][p] = r.rotationAxis.x;
            arrays[kRY][p] = r.rotationAxis.y;
            arrays[kRZ][p] = r.rotationAxis.z;
            arrays[kRot][p] = r.rotation[2];
            arrays[kSize][p] = r.startSize[0];
            std::memcpy(&colors[p], &r.color, sizeof(uint32_t));
            seeds[p] = r.randomSeed;
            const float start = r.startLifetime;
            arrays[kAge][p] = start == 0.0f ? 0.0f : (start - r.remainingLifetime) / start * 100.0f;
            arrays[kInv][p] = 1.0f / start;
            arrays[kAcc0][p] = r.emitAccumulator[0];
            arrays[kAcc1][p] = r.emitAccumulator[1];
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            const float* a = arrays[kPX + axis];
            float lo = a[0];
            float hi = a[0];
            for (size_t p = 1; p < kScripted; ++p)
            {
                lo = std::min(lo, a[p]);
                hi = std::max(hi, a[p]);
            }
            low[axis] = lo;
            high[axis] = hi;
        }
        benchmark::DoNotOptimize(arrays[kPX]);
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
    }
    if (largest != 13.0f || high[2] != records[kScripted - 1].position.z)
        state.SkipWithError("records not stored");
    for (float* a : arrays)
        std::free(a);
    std::free(colors);
    std::free(seeds);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kScripted));
}
BENCHMARK(BM_ReferenceTransposeFromRecords)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel({{ParticleSystem::kClassID, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass,
                       &ParticleSystem::CleanupClass}});
    const bool ran = RunBenchmarks(argc, argv);
    ParticleSystem::SyncJobs(true);
    g_Scripted.Reset();
    StopObjectModel();
    return ran ? 0 : 1;
}
