// The physics manager's fixed step beside the kit alone, in one run: (a) 500
// boxes resting on a plane, one step through PhysicsManager::Simulate (the
// step task and its wait, the fetch, the write-back of 500 poses into
// transforms and the dispatch) against the stand-in's bare simulate and fetch
// of an identical scene; (b) the step of an empty scene (time, queued
// messages, previous poses, statistics, then nothing) against adding the
// fixed step to a double. Both scenes run their tasks inline (no job
// workers); every box is woken before each step so that both rows simulate
// 500 awake bodies.

#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <cmath>
#include <cstdlib>

namespace
{
using namespace physx;

constexpr int kBoxes = 500;
// The reference scene steps by this value, and the time checks expect the manager to advance by it
// too. The TimeManager's fixed step after ResetToDefaults therefore has to equal it.
constexpr float kStep = 0.02f;

PxVec3 BoxPosition(int i)
{
    // Unlike a dropped box, one at y = 0.5 with half height 0.5 already touches the plane's top
    // face at y = 0, so the measured steps are those of resting contacts.
    return PxVec3(float(i % 25) * 1.5f - 18, 0.5f, float(i / 25) * 1.5f - 15);
}

// The least a body can be: it links one actor to one transform, with no constraints and no
// interpolation. Both pointers are borrowed; the actor belongs to the physics side and the
// transform to its game object.
class BoxBody : public PhysicsBody
{
public:
    PxRigidActor* GetActor() const override { return actor; }
    Transform* GetTransform() const override { return transform; }
    uint32_t GetConstraints() const override { return 0; }
    void EnforceConstraints() override {}
    PhysicsInterpolation GetInterpolation() const override { return kPhysicsInterpolationNone; }

    PxRigidDynamic* actor = nullptr;
    Transform* transform = nullptr;
};

// The plane and the boxes in a scene; bodies and game objects when asked.
struct BoxScene
{
    void Fill(PxScene& into, bool withBodies)
    {
        scene = &into;
        PxPhysics& physics = *GetPhysicsKitObjects().physics;
        PxMaterial* material = nullptr;
        // Takes the first material the physics object already holds, so at least one has to exist
        // before Fill is called.
        physics.getMaterials(&material, 1, 0);
        PxRigidStatic* plane = physics.createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        plane->createShape(PxBoxGeometry(PxVec3(60, 0.5f, 60)), *material);
        scene->addActor(*plane);
        for (int i = 0; i < kBoxes; ++i)
        {
            PxRigidDynamic* actor = physics.createRigidDynamic(PxTransform(BoxPosition(i)));
            actor->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material);
            scene->addActor(*actor);
            actors.push_back(actor);
            if (!withBodies)
                continue;
            GameObject* gameObject = MakeActiveGameObject();
            gameObjects.push_back(gameObject);
            // The body list receives a node that is a member of the body. Allocating each body on
            // its own keeps that node's address fixed while the vector of bodies grows.
            auto body = std::make_unique<BoxBody>();
            body->actor = actor;
            body->transform = gameObject->QueryTransform();
            GetPhysicsManager().GetBodyList(0).PushBack(body->bodyNode);
            bodies.push_back(std::move(body));
        }
    }
    // A body at rest falls asleep after a while and then costs next to nothing to step. Waking the
    // actors before a step resets that, and they must already be in a scene for it.
    void Wake()
    {
        for (PxRigidDynamic* actor : actors)
            actor->wakeUp();
    }

    PxScene* scene = nullptr;
    std::vector<PxRigidDynamic*> actors;
    std::vector<GameObject*> gameObjects;
    std::vector<std::unique_ptr<BoxBody>> bodies;
};

struct Engine
{
    Engine()
    {
        StartObjectModel({{GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr},
                          {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr},
                          {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
                          {PhysicsManager::kClassID, &PhysicsManager::RegisterClass, &PhysicsManager::InitializeClass,
                           &PhysicsManager::CleanupClass}});
        time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        time->ResetToDefaults();
        // The time manager enters the context before the physics manager is produced and woken, so
        // it can be found from then on.
        SetManagerInContext(ManagerContext::kTimeManager, time);
        manager = static_cast<PhysicsManager*>(Object::Produce(PhysicsManager::kClassID));
        SetManagerInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeAfterLoad(0);
    }
    ~Engine()
    {
        // Teardown runs from the dependents to what they depend on. The bodies are dropped while
        // the manager whose list they joined still exists, and the object model stops last.
        DestroyGameObjects(engineScene.gameObjects);
        engineScene.bodies.clear();
        DestroySingleObject(manager);
        DestroySingleObject(time);
        if (referenceScene != nullptr)
            referenceScene->release();
        StopObjectModel();
    }
    // The manager's scene with bodies, and a second scene of the kit alone.
    void MakeBoxScenes()
    {
        // A non-null reference scene also means that both scenes are filled. Without this return a
        // second call would put another 500 boxes into the same places, and both box rows call it.
        if (referenceScene != nullptr)
            return;
        engineScene.Fill(*GetPhysicsKitObjects().scene, true);
        PxSceneDesc desc(GetPhysicsKitObjects().physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        // The reference scene uses the engine's own filter shader and job dispatcher, so the
        // comparison is not skewed by a cheaper filter or another way of running tasks.
        desc.filterShader = &PhysicsFilterShader;
        desc.cpuDispatcher = &GetPhysxJobDispatcher();
        desc.flags = PxSceneFlag::eENABLE_CCD;
        referenceScene = GetPhysicsKitObjects().physics->createScene(desc);
        reference.Fill(*referenceScene, false);
    }

    TimeManager* time = nullptr;
    PhysicsManager* manager = nullptr;
    BoxScene engineScene;
    BoxScene reference;
    PxScene* referenceScene = nullptr;
};

LazyFixture<Engine> g_Engine;

// Every body's transform holds its actor's pose.
bool PosesWrittenBack(const BoxScene& scene)
{
    for (const auto& body : scene.bodies)
    {
        const PxVec3 p = body->actor->getGlobalPose().p;
        const Vector3f t = body->transform->GetPosition();
        // The tolerance applies to each axis and leaves room for float rounding. Rotation is not
        // compared.
        if (std::fabs(p.x - t.x) > 1e-4f || std::fabs(p.y - t.y) > 1e-4f || std::fabs(p.z - t.z) > 1e-4f)
            return false;
    }
    // An empty scene would pass the loop without a comparison, so it counts as a failure.
    return !scene.bodies.empty();
}

void ManagerStep500Boxes(benchmark::State& state)
{
    Engine& engine = g_Engine.Get();
    engine.MakeBoxScenes();
    // The manager's time runs on from earlier rows, and the library may call this function several
    // times to settle the iteration count, so the check uses the difference.
    const double before = engine.manager->GetSimulatedTime();
    int64_t steps = 0;
    for (auto _ : state)
    {
        engine.engineScene.Wake();
        engine.manager->Simulate();
        ++steps;
    }
    // The time summed step by step may drift from the product through rounding, so the tolerance
    // grows with the count: after 1,000 steps the expected advance is about 20 s, give or take
    // 0.001. The + 1 keeps the tolerance above zero when no step ran.
    if (!PosesWrittenBack(engine.engineScene) ||
        std::fabs(engine.manager->GetSimulatedTime() - before - steps * double(kStep)) > 1e-6 * (steps + 1))
        state.SkipWithError("the step did not write the poses back");
    state.SetItemsProcessed(steps * kBoxes);
}

void KitSimulateAndFetch500Boxes(benchmark::State& state)
{
    Engine& engine = g_Engine.Get();
    engine.MakeBoxScenes();
    PxScene& scene = *engine.referenceScene;
    int64_t steps = 0;
    for (auto _ : state)
    {
        engine.reference.Wake();
        scene.simulate(kStep);
        scene.fetchResults(true);
        ++steps;
    }
    const float y = engine.reference.actors[0]->getGlobalPose().p.y;
    // Written as a negated less-than so that a NaN height fails as well.
    if (!(std::fabs(y - 0.5f) < 0.05f))
        state.SkipWithError("the reference boxes did not rest");
    state.SetItemsProcessed(steps * kBoxes);
}

void ManagerStepEmptyScene(benchmark::State& state)
{
    Engine& engine = g_Engine.Get();
    // MakeBoxScenes fills the manager's scene and sets this pointer, and the boxes stay until the
    // engine is destroyed, so the row refuses to report a number for a scene that is not empty.
    if (engine.referenceScene != nullptr)
    {
        state.SkipWithError("run this row before the box rows (the scene is no longer empty)");
        return;
    }
    const double before = engine.manager->GetSimulatedTime();
    int64_t steps = 0;
    for (auto _ : state)
    {
        engine.manager->Simulate();
        ++steps;
    }
    if (std::fabs(engine.manager->GetSimulatedTime() - before - steps * double(kStep)) > 1e-6 * (steps + 1))
        state.SkipWithError("the empty step did not count its time");
}

void AddFixedStepToDouble(benchmark::State& state)
{
    double simulated = 0.0;
    // This row does not create the engine. Run alone it finds no time manager and falls back on
    // kStep; run after another row it reads the step in use.
    const float step = GetTimeManagerPtr() != nullptr ? GetTimeManager().GetFixedDeltaTime() : kStep;
    int64_t steps = 0;
    for (auto _ : state)
    {
        simulated += step;
        // Makes the compiler treat the sum as observed in each iteration; otherwise it could fold
        // the additions together.
        benchmark::DoNotOptimize(simulated);
        ++steps;
    }
    if (std::fabs(simulated - steps * double(step)) > 1e-6 * (steps + 1))
        state.SkipWithError("the reference did not count");
}

// Benchmarks run in the order of registration, so the empty-scene row has to stay ahead of the box
// rows.
BENCHMARK(ManagerStepEmptyScene);
BENCHMARK(AddFixedStepToDouble);
BENCHMARK(ManagerStep500Boxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(KitSimulateAndFetch500Boxes)->Unit(benchmark::kMicrosecond);
// bench-target: ManagerStep500Boxes <= 1.2x KitSimulateAndFetch500Boxes
} // namespace

int main(int argc, char** argv)
{
    const bool ok = RunBenchmarks(argc, argv);
    // Destroys the engine while main is still running rather than during static destruction, when
    // other globals it uses might already be gone.
    g_Engine.Reset();
    return ok ? 0 : 1;
}
