// The particle frame beside its references in the same run: 100 systems of
// 2,000 particles advanced by one frame on the job queue's four workers
// against the same systems advanced one after the other on the main thread;
// the integration step over 100,000 particles against a plain loop over an
// array of particle records doing the same arithmetic and death test.
#include "GameObjectBenchmarkSupport.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Tests/JobWorkerLimit.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleUpdateList.h"

#include <cstdlib>
#include <vector>

namespace
{
constexpr double kFrame = 1.0 / 30.0;
// The time manager reads this clock through the function set in main, so simulated time moves only
// in AdvanceFrame and does not depend on how long a round takes.
double g_Clock = 0.0;

// The frame's time: one more frame of kFrame.
void AdvanceFrame()
{
    // The clock moves before Update reads it, so the frame's delta time is 1/30 s.
    g_Clock += kFrame;
    GetTimeManager().Update();
}

// Gravity makes the particles move, which the benchmarks check, and an emission rate of 0 keeps
// their number fixed. Both curves are rebuilt after their scalar changes, so that the prepared
// form follows the new value.
ParticleSystem* MakePlayingSystem(size_t particles)
{
    GameObject* gameObject = MakeActiveGameObject();
    auto* system = static_cast<ParticleSystem*>(Object::Produce(ParticleSystem::kClassID));
    system->GetSettings().playOnAwake = false;
    gameObject->AddComponentInternal(system);
    InitialModule& initial = system->GetInitialModule();
    initial.gravityModifier = 1.0f;
    // No particle dies during a run.
    initial.startLifetime.scalar = 100000.0f;
    initial.startLifetime.BuildOptimized();
    system->GetEmissionModule().rate.scalar = 0.0f;
    system->GetEmissionModule().rate.BuildOptimized();
    system->Play(true);
    ParticleStorage& storage = system->GetStorage();
    // Rounds the capacity up to a multiple of 64, so 2,000 particles reserve 2,048 slots.
    storage.Reserve((particles + 63) & ~size_t(63));
    storage.Resize(particles);
    // Has to follow Resize: it starts the particles from index 0 on, and those slots exist only
    // once the storage has its size.
    system->StartInitialModule(0, 0.0f);
    return system;
}

// A hundred systems of 2,000 particles are the 200,000 items per frame that RunFrames reports, so
// the literal there changes with these numbers.
struct FrameScene
{
    std::vector<ParticleSystem*> systems;
    FrameScene()
    {
        for (int i = 0; i < 100; ++i)
            systems.push_back(MakePlayingSystem(2000));
    }
    ~FrameScene()
    {
        for (ParticleSystem* system : systems)
            DestroyGameObject(&system->GetGameObject());
    }
};
// A global is constructed before main, when no object can be produced yet, so the scene is built
// on the first Get. main resets it while the object model still runs.
LazyFixture<FrameScene> g_FrameScene;

// Every system simulated this frame: its particles moved.
bool AllAdvanced(const std::vector<ParticleSystem*>& systems, std::vector<float>& lastZ)
{
    bool all = true;
    for (size_t i = 0; i < systems.size(); ++i)
    {
        const float z = systems[i]->GetStorage().positionZ[0];
        all = all && z != lastZ[i];
        // Stored even after a failure, so each frame is compared with the one just before it. Only
        // the first particle's z is looked at, one sample per system.
        lastZ[i] = z;
    }
    return all;
}

// One frame per iteration through advance(dt); the scene's systems must all
// have moved in every frame.
template <class Advance> void RunFrames(benchmark::State& state, Advance advance)
{
    FrameScene& scene = g_FrameScene.Get();
    std::vector<float> lastZ(scene.systems.size(), -1.0f);
    bool advanced = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        AdvanceFrame();
        state.ResumeTiming();
        advance(scene, GetTimeManager().GetDeltaTime());
        // The check reads every system's storage, so it is kept out of the measured time, like the
        // clock step above.
        state.PauseTiming();
        advanced = advanced && AllAdvanced(scene.systems, lastZ);
        state.ResumeTiming();
    }
    if (!advanced)
        state.SkipWithError("a system was not advanced");
    state.SetItemsProcessed(state.iterations() * 200000);
}

void BM_ParticleFrameOnFourWorkers(benchmark::State& state)
{
    if (GetJobWorkerCount() != 4)
        state.SkipWithError("the job queue has not four workers");
    RunFrames(state,
              [](FrameScene&, float)
              {
                  // Neither call takes the scene or the time step, unlike the reference, which
                  // walks the systems itself and passes dt on.
                  StartParticleFrame();
                  FinishParticleFrame();
              });
}
BENCHMARK(BM_ParticleFrameOnFourWorkers)->Unit(benchmark::kMicrosecond);

// The same prepare, update and finish of each system, one after the other.
void BM_ReferenceParticleFrameOnTheMainThread(benchmark::State& state)
{
    RunFrames(state,
              [](FrameScene& scene, float dt)
              {
                  for (ParticleSystem* system : scene.systems)
                      system->UpdateImmediate(false, false, 0, dt);
              });
}
BENCHMARK(BM_ReferenceParticleFrameOnTheMainThread)->Unit(benchmark::kMicrosecond);
// bench-target: BM_ParticleFrameOnFourWorkers >= 2.5x BM_ReferenceParticleFrameOnTheMainThread

constexpr size_t kIntegrated = 100000;

struct IntegrateScene
{
    ParticleSystem* system;
    IntegrateScene() : system(MakePlayingSystem(kIntegrated))
    {
        ParticleStorage& storage = system->GetStorage();
        // Gives the x axis a small extra velocity from 0 to 0.006 that repeats every seven
        // particles. The record array is filled with the same pattern.
        for (size_t i = 0; i < kIntegrated; ++i)
            storage.animatedVelocityX[i] = 0.001f * static_cast<float>(i % 7);
    }
    ~IntegrateScene() { DestroyGameObject(&system->GetGameObject()); }
};
LazyFixture<IntegrateScene> g_IntegrateScene;

void BM_IntegrateHundredThousandParticles(benchmark::State& state)
{
    ParticleSystem* system = g_IntegrateScene.Get().system;
    ParticleStorage& storage = system->GetStorage();
    // The scene is kept between runs, so the comparison starts from wherever the last particle is
    // now, not from its first position.
    const float before = storage.positionZ[kIntegrated - 1];
    for (auto _ : state)
    {
        system->Integrate(0, 0.001f);
        benchmark::DoNotOptimize(storage.positionX.data());
    }
    if (storage.GetParticleCount() != kIntegrated || storage.positionZ[kIntegrated - 1] == before)
        state.SkipWithError("particles died or did not move");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kIntegrated));
}
BENCHMARK(BM_IntegrateHundredThousandParticles)->Unit(benchmark::kMicrosecond);

// The same particles as records, from the C heap.
struct ParticleRecord
{
    float position[3];
    float velocity[3];
    float animatedVelocity[3];
    float age;
    float invStartLifetime;
};

void BM_ReferenceIntegrateRecordArray(benchmark::State& state)
{
    auto* records = static_cast<ParticleRecord*>(std::aligned_alloc(64, sizeof(ParticleRecord) * kIntegrated));
    for (size_t i = 0; i < kIntegrated; ++i)
        records[i] = ParticleRecord{{0, 0, 0}, {0, 0, 1}, {0.001f * static_cast<float>(i % 7), 0, 0}, 0, 1e-5f};
    size_t count = kIntegrated;
    const float g = 0.001f;
    for (auto _ : state)
    {
        // Age is in percent of life, hence the factor 100. With an inverse lifetime of 1e-5 a
        // round adds 0.001 * 100 * 1e-5 = 1e-6, far too little for any age to pass 100 in a run.
        const float ageStep = g * 100.0f;
        for (size_t i = 0; i < count; ++i)
        {
            ParticleRecord& p = records[i];
            p.position[0] += (p.velocity[0] + p.animatedVelocity[0]) * g;
            p.position[1] += (p.velocity[1] + p.animatedVelocity[1]) * g;
            p.position[2] += (p.velocity[2] + p.animatedVelocity[2]) * g;
            p.age += ageStep * p.invStartLifetime;
        }
        for (size_t i = 0; i < count;)
        {
            // A dead record is replaced by the last one and i stays put, because the record moved
            // in has not been tested yet. This does not keep the order of the records.
            if (records[i].age > 100.0f)
                records[i] = records[--count];
            else
                ++i;
        }
        benchmark::DoNotOptimize(records);
    }
    if (count != kIntegrated)
        state.SkipWithError("particles died");
    std::free(records);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kIntegrated));
}
BENCHMARK(BM_ReferenceIntegrateRecordArray)->Unit(benchmark::kMicrosecond);
// bench-target: BM_IntegrateHundredThousandParticles <= 1.2x BM_ReferenceIntegrateRecordArray
} // namespace

int main(int argc, char** argv)
{
    StartObjectModel({{TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
                      {ParticleSystem::kClassID, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass,
                       &ParticleSystem::CleanupClass}});
    // Set before the time manager first updates, so that it starts from g_Clock.
    TimeManager::SetRealtimeFunction([] { return g_Clock; });
    auto* time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
    time->ResetToDefaults();
    SetManagerInContext(ManagerContext::kTimeManager, time);
    // The first Update takes the clock at 0 as its starting point; the AdvanceFrame after it then
    // yields an ordinary frame of 1/30 s.
    time->Update();
    AdvanceFrame();
    CreateJobSystemWithWorkers(4);
    const bool ran = RunBenchmarks(argc, argv);
    // Running jobs may still use the storages, so they finish before the scenes go. The scenes in
    // turn go before the job system and the object model they were built on.
    ParticleSystem::SyncJobs(true);
    g_FrameScene.Reset();
    g_IntegrateScene.Reset();
    DestroyJobSystem();
    // Taken out of the context before it is destroyed, so the context does not keep a pointer to a
    // dead object.
    SetManagerInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
    TimeManager::SetRealtimeFunction(nullptr);
    StopObjectModel();
    return ran ? 0 : 1;
}
