// The script side's physics and particle members beside the engine's own
// calls, in one run.
// (a) Physics2D.Linecast from script (the all-zero record, the copies into
//     locals, one bound call and the collider's wrapper) across the world of
//     1,000 box colliders of the 2D query benchmark, against
//     PhysicsQuery2D::Linecast called directly on the same world with the
//     same arguments. Each line crosses eight boxes of one row.
// (b) GetParticles and SetParticles of 1,000 particles through the script
//     members, against ParticleSystem::GetParticles and SetParticles on the
//     same system with a 64-byte aligned buffer from the C heap.

#include "Benchmarks/Physics2DBoxWorld.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesInstall.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DBindings.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/PhysicsQuery2D.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Particles/ParticleSystem.h"
#include "ScriptAPI/Physics/Physics.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
constexpr int kLines = 100;
constexpr int kParticles = 1000;
constexpr float kLineLength = 12.0f;

// Creates a script object of class T and ties it to the engine object. The result is a raw pointer
// that nothing roots yet, so the caller has to take a GC handle to keep it from being collected.
// The script runtime must have started.
template <class T> T* BoundWrapper(Object* object)
{
    auto* wrapper = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    BindScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper), object);
    return wrapper;
}

// The engine hands scripts these wrappers for the boxes.
struct LineWorld
{
    LineWorld()
    {
        for (BoxCollider2D* box : world.boxes)
            wrappers.push_back(ScriptingGCHandleNew(
                reinterpret_cast<ScriptingObjectPtr>(BoundWrapper<KavelEngine::Collider2D>(box))));
    }
    ~LineWorld()
    {
        // The handles go first: this body runs before the world member, which holds the colliders,
        // is destroyed.
        for (ScriptingGCHandle handle : wrappers)
            ScriptingGCHandleFree(handle);
    }

    Physics2DBoxWorld world;
    std::vector<ScriptingGCHandle> wrappers;
};
LazyFixture<LineWorld> g_LineWorld;

void BM_Physics2DLinecastFromScript(benchmark::State& state)
{
    // Builds the world and its wrappers before the timed loop. Having the wrappers ready means the
    // linecast can return an existing one instead of creating it.
    g_LineWorld.Get();
    bool found = true;
    for (auto _ : state)
        for (int line = 0; line < kLines; ++line)
        {
            const Vector2f start = BoxWorldCastStart(line);
            const KavelEngine::RaycastHit2D hit = KavelEngine::Physics2D::Linecast(
                KavelEngine::Vector2{start.x, start.y}, KavelEngine::Vector2{start.x + kLineLength, start.y}, -1);
            // A hit beyond x = -0.4 means that the line passed the first box of its row and
            // stopped at a later one. The result is gathered over all lines, so one miss fails the
            // row.
            found = found && hit.m_Collider.object() != nullptr && hit.m_Point.x < -0.4f;
            benchmark::DoNotOptimize(hit);
        }
    if (!found)
        state.SkipWithError("a line missed the first box of its row");
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_Physics2DLinecastFromScript);

void BM_PhysicsQuery2DLinecastDirect(benchmark::State& state)
{
    g_LineWorld.Get();
    const float inf = std::numeric_limits<float>::infinity();
    bool found = true;
    for (auto _ : state)
        for (int line = 0; line < kLines; ++line)
        {
            const Vector2f start = BoxWorldCastStart(line);
            RaycastHit2D hit;
            // Room for a single hit is passed, so the count is 1 for a line that meets anything,
            // although it crosses more boxes. The infinite bounds leave the depth range open.
            const int32_t count = PhysicsQuery2D::Linecast(start, Vector2f(start.x + kLineLength, start.y), ~0u,
                                                           nullptr, 0, &hit, 1, -inf, inf);
            found = found && count == 1 && hit.point.x < -0.4f;
            benchmark::DoNotOptimize(hit);
        }
    if (!found)
        state.SkipWithError("a line missed the first box of its row");
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PhysicsQuery2DLinecastDirect);
// bench-target: BM_Physics2DLinecastFromScript <= 1.3x BM_PhysicsQuery2DLinecastDirect

using ScriptParticle = KavelEngine::ParticleSystem::Particle;

struct ParticleScene
{
    ParticleScene()
    {
        gameObject = MakeActiveGameObject();
        system = static_cast<ParticleSystem*>(Object::Produce(ParticleSystem::kClassID));
        // Switched off before the component joins the active object, so that joining does not
        // start the system and change the particles.
        system->GetSettings().playOnAwake = false;
        gameObject->AddComponentInternal(system);
        wrapper = BoundWrapper<KavelEngine::ParticleSystem>(system);
        // The raw pointer beside it does not keep the script object alive; this handle does. The
        // array below gets one for the same reason.
        wrapperHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(wrapper));
        particles = static_cast<srt::Array<ScriptParticle>*>(srt::ArrayNew(srt::ClassOf<ScriptParticle>(), kParticles));
        particlesHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(particles));
        records = static_cast<ParticleSystemParticle*>(
            std::aligned_alloc(64, sizeof(ParticleSystemParticle) * kParticles));
        for (int i = 0; i < kParticles; ++i)
        {
            ScriptParticle& p = (*particles)[i];
            // Clears the fields that are not set below, so no particle carries leftover values
            // into the system.
            p = ScriptParticle{};
            p.m_Position = KavelEngine::Vector3{static_cast<float>(i), 0, 0};
            p.m_StartSize = KavelEngine::Vector3{1, 1, 1};
            p.m_StartColor = KavelEngine::Color32{255, 255, 255, 255};
            // A lifetime above zero keeps the particles alive. Neither row advances the system, so
            // the 1,000 stay alive for the whole run.
            p.m_Lifetime = 100.0f;
            p.m_StartLifetime = 100.0f;
        }
        // Puts the particles into the system once, so both rows find 1,000 of them whichever runs
        // first.
        wrapper->SetParticles(particles, kParticles);
    }
    ~ParticleScene()
    {
        std::free(records);
        DestroyGameObject(gameObject);
    }

    GameObject* gameObject = nullptr;
    ParticleSystem* system = nullptr;
    KavelEngine::ParticleSystem* wrapper = nullptr;
    ScriptingGCHandle wrapperHandle{};
    srt::Array<ScriptParticle>* particles = nullptr;
    ScriptingGCHandle particlesHandle{};
    // Filled by the direct row's GetParticles before SetParticles reads it, so it needs no initial
    // contents.
    ParticleSystemParticle* records = nullptr;
};
LazyFixture<ParticleScene> g_ParticleScene;

// The particle rows run without the line world, as they do when selected
// alone: its thousand objects otherwise change where the script array lands.
ParticleScene& ParticleSceneAlone()
{
    // Both particle rows come through here before their timed loops, so neither the teardown nor
    // the construction is timed. A later line row gets its world built again through Get.
    g_LineWorld.Reset();
    return g_ParticleScene.Get();
}

void BM_ParticlesGetAndSetFromScript(benchmark::State& state)
{
    ParticleScene& scene = ParticleSceneAlone();
    bool kept = true;
    for (auto _ : state)
    {
        const int32_t live = scene.wrapper->GetParticles(scene.particles);
        // Writes back exactly what was read, so the system's state is the same at the start of
        // each iteration. If fewer than 1,000 came back, the loss would carry on into the
        // following iterations and clear kept.
        scene.wrapper->SetParticles(scene.particles, live);
        kept = kept && live == kParticles;
        // Makes the compiler assume that all memory is read here, so the copies cannot be dropped.
        benchmark::ClobberMemory();
    }
    kept = kept && scene.system->GetParticleCount() == size_t(kParticles);
    if (!kept)
        state.SkipWithError("the particles did not all cross");
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticlesGetAndSetFromScript);

void BM_ParticlesGetAndSetDirect(benchmark::State& state)
{
    ParticleScene& scene = ParticleSceneAlone();
    bool kept = true;
    for (auto _ : state)
    {
        // The capacity is passed beside the raw buffer, which has room for kParticles records. The
        // script member takes its room from the array instead.
        const size_t live = scene.system->GetParticles(scene.records, kParticles);
        scene.system->SetParticles(scene.records, live);
        kept = kept && live == size_t(kParticles);
        benchmark::ClobberMemory();
    }
    kept = kept && scene.system->GetParticleCount() == size_t(kParticles);
    if (!kept)
        state.SkipWithError("the particles did not all cross");
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticlesGetAndSetDirect);
// bench-target: BM_ParticlesGetAndSetFromScript <= 1.2x BM_ParticlesGetAndSetDirect
} // namespace

int main(int argc, char** argv)
{
    // The 2D manager is created ahead of the object model and destroyed after it has stopped, so
    // it is there for the whole life of the classes registered below.
    CreatePhysics2DManager();
    std::vector<BenchmarkClass> classes = BoxWorldClasses();
    classes.push_back({TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr});
    classes.push_back({ParticleSystem::kClassID, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass,
                       &ParticleSystem::CleanupClass});
    StartObjectModel(classes);
    auto* time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
    time->ResetToDefaults();
    SetManagerInContext(ManagerContext::kTimeManager, time);
    // The image is declared before the runtime starts, and the bindings are added once it runs.
    // RegisterBindingList comes after both families have been added, so that it covers them.
    kvapi::DeclareKavelEngineImage();
    if (!ScriptingStart("Kavel Root Domain"))
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    AddPhysics2DBindingFamilies();
    AddParticleSystemScriptBindings();
    RegisterBindingList();
    const bool ran = RunBenchmarks(argc, argv);
    // The fixtures hold engine objects and GC handles, so they go while the object model and the
    // script runtime are still up.
    g_ParticleScene.Reset();
    g_LineWorld.Reset();
    // Cleared before the time manager is destroyed, so the context does not keep a dangling
    // pointer.
    SetManagerInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
    StopObjectModel();
    DestroyPhysics2DManager();
    return ran ? 0 : 1;
}
