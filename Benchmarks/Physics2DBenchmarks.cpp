// The 2D fixed step beside Box2D alone, in one run: 1,000 boxes falling onto
// a ground box, the first 100 steps (all bodies awake), through
// IPhysics2D::FixedUpdate (step, write-back, contact dispatch) on rigid bodies
// of game objects, against a bare b2World::Step with the same iteration
// counts on an identical world followed by a plain loop writing each body's
// position and angle to its transform with Transform::SetPositionAndRotation.
// Each iteration builds its world afresh outside the timing.

#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/Physics2DWorld.h"
#include "Runtime/Physics/Rigidbody2D.h"

#include <cmath>

namespace
{
constexpr int kBoxes = 1000;
constexpr int kSteps = 100;
// Only the bare loop passes this value. FixedUpdate takes no step argument, so both runs cover the
// same simulated time only while the engine's own step equals it.
constexpr float kStep = 0.02f;

// Integer division gives the row and the remainder the column, so there are 20 rows of 50. Box 0
// starts at (-37, 2), box 49 at (36.5, 2), box 50 at (-37, 3.5) and box 999 at (36.5, 30.5). Unit
// boxes 1.5 apart leave gaps of 0.5, so none overlap at the start.
b2Vec2 BoxPosition(int i)
{
    return b2Vec2(float(i % 50) * 1.5f - 37.0f, 2.0f + float(i / 50) * 1.5f);
}

// Takes half extents, so 0.5 by 0.5 is a unit box. The definition merely points at the local shape
// and must not be used after this function returns.
void AddBoxFixture(b2Body& body, float halfX, float halfY, float density)
{
    b2PolygonShape box;
    box.SetAsBox(halfX, halfY);
    b2FixtureDef definition;
    definition.shape = &box;
    definition.density = density;
    CreateFixture2D(body, definition);
}

// State shared by both benchmarks. The game objects live as long as the Engine, while rigid bodies
// are attached only within an iteration of FixedUpdate1000Boxes; the bare benchmark borrows just
// the transforms.
struct Engine
{
    Engine()
    {
        CreatePhysics2DManager();
        StartObjectModel({{GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr},
                          {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr},
                          {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
                          {Physics2DSettings::kClassID, &Physics2DSettings::RegisterClass,
                           &Physics2DSettings::InitializeClass, &Physics2DSettings::CleanupClass},
                          {Rigidbody2D::kClassID, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass,
                           &Rigidbody2D::CleanupClass}});
        time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        time->ResetToDefaults();
        SetManagerInContext(ManagerContext::kTimeManager, time);
        time->AwakeAfterLoad(0);
        settings = static_cast<Physics2DSettings*>(Object::Produce(Physics2DSettings::kClassID));
        settings->ResetToDefaults();
        SetManagerInContext(ManagerContext::kPhysics2DSettings, settings);
        settings->AwakeAfterLoad(0);
        AddBoxFixture(*GetPhysics2DGroundBody(), 60.0f, 0.5f, 0.0f);
        // A half height of 0.5 centred at -0.5 puts the top face at y = 0, as in the bare world.
        // The lowest boxes, centred at y = 2, start 1.5 above it.
        GetPhysics2DGroundBody()->SetTransform(b2Vec2(0.0f, -0.5f), 0.0f);
        for (int i = 0; i < kBoxes; ++i)
            gameObjects.push_back(MakeActiveGameObject());
    }
    ~Engine()
    {
        // Bodies go first because ClearBodies reaches each game object through its body. The
        // remaining teardown runs in the reverse order of the constructor.
        ClearBodies();
        DestroyGameObjects(gameObjects);
        DestroySingleObject(settings);
        DestroySingleObject(time);
        StopObjectModel();
        DestroyPhysics2DManager();
    }
    // Rigid bodies with a unit box each, at their start places.
    void MakeBodies()
    {
        for (int i = 0; i < kBoxes; ++i)
        {
            const b2Vec2 p = BoxPosition(i);
            // The game objects are reused, so this overwrites the pose left by the previous
            // iteration or by the other benchmark before a new body is attached.
            gameObjects[i]->QueryTransform()->SetPositionAndRotation(Vector3f(p.x, p.y, 0.0f), Quaternionf::Identity());
            auto* body = static_cast<Rigidbody2D*>(Object::Produce(Rigidbody2D::kClassID));
            body->ResetToDefaults();
            gameObjects[i]->AddComponentInternal(body);
            AddBoxFixture(*body->GetBody(), 0.5f, 0.5f, 1.0f);
            bodies.push_back(body);
        }
    }
    // Relies on the rigid body being the last component of its game object; a component added
    // after it would be popped in its place. Emptying the list keeps bodies[i] paired with
    // gameObjects[i] when MakeBodies appends again.
    void ClearBodies()
    {
        for (Rigidbody2D* body : bodies)
        {
            auto& components = body->GetGameObject().GetComponentContainer();
            components.pop_back();
            DestroySingleObject(body);
        }
        bodies.clear();
    }

    TimeManager* time = nullptr;
    Physics2DSettings* settings = nullptr;
    std::vector<GameObject*> gameObjects;
    std::vector<Rigidbody2D*> bodies;
};

LazyFixture<Engine> g_Engine;

void FixedUpdate1000Boxes(benchmark::State& state)
{
    Engine& engine = g_Engine.Get();
    IPhysics2D& physics = *GetIPhysics2D();
    bool written = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        engine.MakeBodies();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            physics.FixedUpdate();
        state.PauseTiming();
        for (int i = 0; i < kBoxes; ++i)
        {
            const b2Vec2 p = engine.bodies[i]->GetBody()->GetPosition();
            const Vector3f t = engine.bodies[i]->GetTransform()->GetPosition();
            // Checks that each transform agrees with its body and that the box fell by more than
            // 1. The bottom row has the least room: from a centre of y = 2 to rest near 0.5 is a
            // drop of about 1.5.
            written = written && std::fabs(p.x - t.x) < 1e-4f && std::fabs(p.y - t.y) < 1e-4f &&
                      p.y < BoxPosition(i).y - 1.0f;
        }
        engine.ClearBodies();
        state.ResumeTiming();
    }
    if (!written)
        state.SkipWithError("the step did not write the fallen poses back");
    // One item is one box advanced by one step, so an iteration counts 100,000 items.
    state.SetItemsProcessed(state.iterations() * kSteps * kBoxes);
}

void BareStepAndWrite1000Boxes(benchmark::State& state)
{
    Engine& engine = g_Engine.Get();
    bool fell = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        b2World world(b2Vec2(0.0f, -9.81f));
        b2BodyDef groundDefinition;
        groundDefinition.position.Set(0.0f, -0.5f);
        AddBoxFixture(*world.CreateBody(&groundDefinition), 60.0f, 0.5f, 0.0f);
        std::vector<b2Body*> boxes;
        for (int i = 0; i < kBoxes; ++i)
        {
            b2BodyDef definition;
            definition.type = b2_dynamicBody;
            definition.position = BoxPosition(i);
            // Box2D's default is 0, so this is set explicitly; it has to equal the damping of the
            // engine's bodies for the two worlds to stay comparable.
            definition.angularDamping = 0.05f;
            b2Body* body = world.CreateBody(&definition);
            AddBoxFixture(*body, 0.5f, 0.5f, 1.0f);
            boxes.push_back(body);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            world.Step(kStep, 8, 3);
            for (int i = 0; i < kBoxes; ++i)
            {
                const b2Vec2 p = boxes[i]->GetPosition();
                // A rotation about z by angle a is the quaternion (0, 0, sin(a/2), cos(a/2)); a
                // quarter turn gives about 0.707 for both z and w.
                const float half = boxes[i]->GetAngle() * 0.5f;
                engine.gameObjects[i]->QueryTransform()->SetPositionAndRotation(
                    Vector3f(p.x, p.y, 0.0f), Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
            }
        }
        state.PauseTiming();
        for (int i = 0; i < kBoxes; ++i)
            fell = fell && boxes[i]->GetPosition().y < BoxPosition(i).y - 1.0f;
        // Box 0 alone is compared with its transform, as a sample that the write loop ran.
        fell = fell &&
               std::fabs(engine.gameObjects[0]->QueryTransform()->GetPosition().y - boxes[0]->GetPosition().y) < 1e-4f;
        state.ResumeTiming();
    }
    if (!fell)
        state.SkipWithError("the reference boxes did not fall");
    state.SetItemsProcessed(state.iterations() * kSteps * kBoxes);
}

// The reported time is for a whole iteration of 100 steps, not for a single step.
BENCHMARK(FixedUpdate1000Boxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BareStepAndWrite1000Boxes)->Unit(benchmark::kMillisecond);
// bench-target: FixedUpdate1000Boxes <= 1.5x BareStepAndWrite1000Boxes
} // namespace

int main(int argc, char** argv)
{
    const bool ok = RunBenchmarks(argc, argv);
    // Releases the shared Engine while main is still running, after the last benchmark has used
    // it.
    g_Engine.Reset();
    return ok ? 0 : 1;
}
