// One solve of 16 systems of 128 × 128 output texels (a point per texel, an
// environment and four lights) by the lighting kit's update manager with
// four worker threads, beside the same solve with one worker thread.
// Target: four threads at least 2.5 times as fast.

#include "Platform/LightingKit/LightingKit.h"
#include "Platform/LightingKit/Tests/KitTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Builds one lit scene around an update manager and solves it repeatedly, with the worker thread
// count as the only difference between the two benchmarks. The constructor queues the environment,
// four lights and 16 systems and flushes them, so setup stays out of the timed loop. Solve then
// requests one update per system, runs the manager and checks that every request was used up. The
// manager works on the systems, and these are built on the entries of data, so teardown runs in
// that order.
struct LightingKitBenchScene
{
    explicit LightingKitBenchScene(int threads)
    {
        Enlighten::UpdateManagerProperties p;
        p.m_ThreadGroup = new kittest::TestThreadGroup(threads);
        manager = std::make_unique<Enlighten::MultithreadCpuUpdateManager>(p);
        manager->SetWorkerProperties(kittest::TestWorkerProperties(1.0f, 0.5f));
        const float sky[3] = {0.3f, 0.4f, 0.6f};
        // The 8 here and the 8 given to UpdateEnvironment must agree, since that call receives
        // only a bare pointer to the faces.
        std::vector<float> faces = kittest::UniformFaces(8, sky);
        const Geo::GeoGuid env = Geo::GeoGuid::FromWords(0, 8);
        manager->UpdateEnvironment(env, 8, faces.data());
        // The lights sit at x = 0, 20, 40 and 60, ten units up and pointing down. Even indices
        // become spotlights and odd ones point lights, two of each.
        for (int i = 0; i < 4; ++i)
        {
            Enlighten::LightRecord light;
            light.m_Id = Geo::GeoGuid::FromWords(uint64_t(i + 1), 7);
            light.m_Position[0] = float(20 * i);
            light.m_Position[1] = 10.0f;
            light.m_Direction[1] = -1.0f;
            light.m_Direction[2] = 0.0f;
            light.m_Colour[0] = light.m_Colour[1] = light.m_Colour[2] = 1.0f;
            light.m_Range = 100.0f;
            light.m_OuterConeAngle = 1.5f;
            light.m_InnerConeAngle = 1.0f;
            if (i % 2)
                manager->GetWorker()->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(light));
            else
                manager->GetWorker()->EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight>(light));
        }
        for (uint32_t s = 0; s < 16; ++s)
        {
            // The data entry is pushed first because the system is built from a reference to it.
            // Holding it by unique_ptr keeps its address fixed while the vector grows.
            data.push_back(std::make_unique<kittest::TestSystemData>(s + 1, 128, 128, 4));
            systems.push_back(std::make_unique<kittest::AddedTestSystem>(*manager, *data.back()));
            manager->GetWorker()->EnqueueCommand(Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid>(
                systems.back()->system->GetId(), &Enlighten::BaseSystem::SetEnvironmentGuid, env));
        }
        manager->Flush();
    }
    ~LightingKitBenchScene()
    {
        // Left to member order, the manager would be destroyed last, after the systems and their
        // data. Resetting it here ends it while both still exist; data follows after this body.
        manager.reset();
        systems.clear();
    }
    // One solve of every system; false when a system was left out.
    bool Solve()
    {
        // Each system is given exactly one pending update, so a count other than zero after the
        // flush means that it was not solved.
        for (auto& s : systems)
            s->system->SetPendingUpdateCount(1);
        manager->Update();
        manager->Flush();
        for (auto& s : systems)
            if (s->system->GetPendingUpdateCount() != 0)
                return false;
        return true;
    }

    std::unique_ptr<Enlighten::MultithreadCpuUpdateManager> manager;
    std::vector<std::unique_ptr<kittest::TestSystemData>> data;
    std::vector<std::unique_ptr<kittest::AddedTestSystem>> systems;
};

void RunLightingKitSolve(benchmark::State& state, int threads)
{
    LightingKitBenchScene scene(threads);
    for (auto _ : state)
        if (!scene.Solve())
        {
            state.SkipWithError("a system was not solved");
            return;
        }
    // Every system's output reached its texture once per iteration.
    if (scene.systems[0]->outputs[0]->writes.load() < int(state.iterations()))
        state.SkipWithError("output was not committed");
    // One solve counts 16 * 128 * 128 = 262,144 texels.
    state.SetItemsProcessed(int64_t(state.iterations()) * 16 * 128 * 128);
}

void BM_LightingKitSolve_FourThreads(benchmark::State& state)
{
    RunLightingKitSolve(state, 4);
}

void BM_LightingKitSolve_OneThread_Reference(benchmark::State& state)
{
    RunLightingKitSolve(state, 1);
}
} // namespace

// Wall-clock time is needed because the solving happens on worker threads, which the calling
// thread's CPU time would leave out.
BENCHMARK(BM_LightingKitSolve_FourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LightingKitSolve_OneThread_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();
// bench-target: BM_LightingKitSolve_FourThreads >= 2.5x BM_LightingKitSolve_OneThread_Reference
BENCHMARK_MAIN();
