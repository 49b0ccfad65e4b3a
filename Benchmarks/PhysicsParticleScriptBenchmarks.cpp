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

#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemBindings.h"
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
constexpr int kBoxes = 1000;
constexpr int kLines = 100;
constexpr int kParticles = 1000;
constexpr float kLineLength = 12.0f;

// 20 rows of 50 boxes 1.5 apart; each line crosses the first eight boxes of a row.
Vector3f BoxPosition(int i)
{
    return Vector3f(static_cast<float>(i % 50) * 1.5f, static_cast<float>(i / 50) * 2.0f, 0.0f);
}
Vector2f LineStart(int line)
{
    return Vector2f(-2.0f, static_cast<float>(line % 20) * 2.0f + 0.1f * static_cast<float>(line / 20) - 0.2f);
}

template <class T> T* BoundWrapper(Object* object)
{
    auto* wrapper = static_cast<T*>(srt::ObjectNew(srt::ClassOf<T>()));
    BindScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper), object);
    return wrapper;
}

struct LineWorld
{
    LineWorld()
    {
        settings = static_cast<Physics2DSettings*>(Object::Produce(Physics2DSettings::kClassID));
        settings->ResetToDefaults();
        settings->m_QueriesStartInColliders = false;
        SetManagerInContext(ManagerContext::kPhysics2DSettings, settings);
        settings->AwakeAfterLoad(0);
        for (int i = 0; i < kBoxes; ++i)
        {
            GameObject* gameObject = MakeActiveGameObject();
            gameObject->QueryTransform()->SetPosition(BoxPosition(i));
            auto* box = static_cast<BoxCollider2D*>(Object::Produce(BoxCollider2D::kClassID));
            box->ResetToDefaults();
            gameObject->AddComponentInternal(box);
            gameObjects.push_back(gameObject);
            // The engine hands scripts this wrapper for the box from now on.
            wrappers.push_back(ScriptingGCHandleNew(
                reinterpret_cast<ScriptingObjectPtr>(BoundWrapper<KavelEngine::Collider2D>(box))));
        }
    }
    ~LineWorld()
    {
        DestroyGameObjects(gameObjects);
        SetManagerInContext(ManagerContext::kPhysics2DSettings, nullptr);
        DestroySingleObject(settings);
    }

    Physics2DSettings* settings = nullptr;
    std::vector<GameObject*> gameObjects;
    std::vector<ScriptingGCHandle> wrappers;
};
LazyFixture<LineWorld> g_LineWorld;

void BM_Physics2DLinecastFromScript(benchmark::State& state)
{
    g_LineWorld.Get();
    bool found = true;
    for (auto _ : state)
        for (int line = 0; line < kLines; ++line)
        {
            const Vector2f start = LineStart(line);
            const KavelEngine::RaycastHit2D hit = KavelEngine::Physics2D::Linecast(
                KavelEngine::Vector2{start.x, start.y}, KavelEngine::Vector2{start.x + kLineLength, start.y}, -1);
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
            const Vector2f start = LineStart(line);
            RaycastHit2D hit;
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
        system->GetSettings().playOnAwake = false;
        gameObject->AddComponentInternal(system);
        wrapper = BoundWrapper<KavelEngine::ParticleSystem>(system);
        wrapperHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(wrapper));
        particles = static_cast<srt::Array<ScriptParticle>*>(srt::ArrayNew(srt::ClassOf<ScriptParticle>(), kParticles));
        particlesHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(particles));
        records = static_cast<ParticleSystemParticle*>(
            std::aligned_alloc(64, sizeof(ParticleSystemParticle) * kParticles));
        for (int i = 0; i < kParticles; ++i)
        {
            ScriptParticle& p = (*particles)[i];
            p = ScriptParticle{};
            p.m_Position = KavelEngine::Vector3{static_cast<float>(i), 0, 0};
            p.m_StartSize = KavelEngine::Vector3{1, 1, 1};
            p.m_StartColor = KavelEngine::Color32{255, 255, 255, 255};
            p.m_Lifetime = 100.0f;
            p.m_StartLifetime = 100.0f;
        }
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
    ParticleSystemParticle* records = nullptr;
};
LazyFixture<ParticleScene> g_ParticleScene;

// The particle rows run without the line world, as they do when selected
// alone: its thousand objects otherwise change where the script array lands.
ParticleScene& ParticleSceneAlone()
{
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
        scene.wrapper->SetParticles(scene.particles, live);
        kept = kept && live == kParticles;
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
    CreatePhysics2DManager();
    StartObjectModel({{GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr},
                      {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr},
                      {Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass,
                       &Behaviour::CleanupClass},
                      {Physics2DSettings::kClassID, &Physics2DSettings::RegisterClass,
                       &Physics2DSettings::InitializeClass, &Physics2DSettings::CleanupClass},
                      {Rigidbody2D::kClassID, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass,
                       &Rigidbody2D::CleanupClass},
                      {Collider2D::kClassID, &Collider2D::RegisterClass, &Collider2D::InitializeClass, nullptr},
                      {BoxCollider2D::kClassID, &BoxCollider2D::RegisterClass, nullptr, nullptr},
                      {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
                      {ParticleSystem::kClassID, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass,
                       &ParticleSystem::CleanupClass}});
    auto* time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
    time->ResetToDefaults();
    SetManagerInContext(ManagerContext::kTimeManager, time);
    kvapi::DeclareKavelEngineImage();
    if (!ScriptingStart("Kavel Root Domain"))
    {
        std::fprintf(stderr, "the script runtime did not start\n");
        return 1;
    }
    AddPhysics2DBindingFamilies();
    AddParticleSystemBindingFamily();
    RegisterBindingList();
    const bool ran = RunBenchmarks(argc, argv);
    g_ParticleScene.Reset();
    g_LineWorld.Reset();
    SetManagerInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
    StopObjectModel();
    DestroyPhysics2DManager();
    return ran ? 0 : 1;
}
