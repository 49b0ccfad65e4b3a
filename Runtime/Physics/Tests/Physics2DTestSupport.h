#pragma once

// The 2D world for the 2D physics tests: the settings and rigid-body classes
// with their callbacks, the manager made before class initialisation as the
// engine does, bodies the test drives and rigid bodies on game objects. Test
// code only.

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/CollisionListener2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/Physics2DWorld.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <memory>
#include <vector>

namespace physics_test
{
// A body the test drives: its Box2D body, transform and modes.
class TestBody2D : public Physics2DBody
{
public:
    b2Body* GetBody() const override { return body; }
    Transform* GetTransform() const override { return transform; }
    int32_t GetInterpolation() const override { return interpolation; }
    Vector2f GetVelocity() const override
    {
        const b2Vec2 v = body->GetLinearVelocity();
        return Vector2f(v.x, v.y);
    }
    float GetAngularVelocityDegrees() const override { return body->GetAngularVelocity() * 57.29578f; }
    // Records when the write-back reached the body.
    void FinishPendingMoves() override { visitedAt = ++Sequence(); }
    static int& Sequence()
    {
        static int sequence = 0;
        return sequence;
    }

    b2Body* body = nullptr;
    Transform* transform = nullptr;
    int32_t interpolation = 0;
    int visitedAt = 0;
};

// Records every 2D collision and trigger message: the detail names the other
// collider's game object and, for collisions, the side ("A" or "B").
class MessageRecorder2D : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 245;
    static inline ClassType s_ClassType;

    MessageRecorder2D(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass();
    static void InitializeClass();
    // The records of the collision messages, as delivered.
    static std::vector<Contact2DRecord>& Records();
    // Run after recording each message, when set.
    static inline void (*afterMessage)() = nullptr;
};

// The 2D classes the 2D tests use, with their callbacks; the 2D manager is
// made at class initialisation before the world and destroyed at cleanup.
void RegisterPhysics2DTestClasses();
// Makes the 2D settings as loaded and puts them in the manager context.
void StartPhysics2DSettings();
// Destroys every 2D collider, then every 2D rigid body.
void DestroyPhysics2DObjects();
// A box collider joining the game object (which builds its fixtures), set up
// by configure first.
BoxCollider2D& AddBoxCollider2D(GameObject* gameObject, Vector2f size = Vector2f(1, 1),
                                void (*configure)(BoxCollider2D&) = nullptr);

class Physics2DTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        RegisterPhysics2DTestClasses();
        PhysicsTest::SetUp();
        StartPhysics2DSettings();
    }
    void TearDown() override
    {
        DestroyPhysics2DObjects();
        m_Bodies2D.clear();
        PhysicsTest::TearDown();
    }

    static Physics2DSettings& Settings() { return GetPhysics2DSettings(); }
    static Physics2DManager& Manager2D() { return *GetPhysics2DManagerPtr(); }
    static b2World& World() { return *GetPhysics2DWorld(); }

    static b2Body* MakeBody(b2BodyType type, b2Vec2 position = b2Vec2(0.0f, 0.0f), float gravityScale = 1.0f)
    {
        b2BodyDef definition;
        definition.type = type;
        definition.position = position;
        definition.gravityScale = gravityScale;
        return World().CreateBody(&definition);
    }
    // A body on the game object's transform, placed in its depth bucket.
    TestBody2D& Track(b2Body* body, GameObject* gameObject, int32_t interpolation = 0)
    {
        m_Bodies2D.push_back(std::make_unique<TestBody2D>());
        TestBody2D& tracked = *m_Bodies2D.back();
        tracked.body = body;
        tracked.transform = gameObject->QueryTransform();
        tracked.interpolation = interpolation;
        Manager2D().UpdateRigidbodyDepth(tracked);
        return tracked;
    }
    static void Step() { GetIPhysics2D()->FixedUpdate(); }
    // A game object at the position with a rigid body woken as loaded.
    static Rigidbody2D& MakeRigidbody(const char* name, Vector3f position = Vector3f(0, 0, 0),
                                      void (*configure)(Rigidbody2D&) = nullptr)
    {
        GameObject* gameObject = MakeGameObject(name);
        gameObject->QueryTransform()->SetPosition(position);
        Rigidbody2D& body = *static_cast<Rigidbody2D*>(Object::Produce(Rigidbody2D::kClassID));
        body.ResetToDefaults();
        if (configure != nullptr)
            configure(body);
        // Joining the active game object wakes the component and makes the body.
        gameObject->AddComponentInternal(&body);
        return body;
    }
    // A box fixture of the half sizes and density, centred at the offset.
    static b2Fixture* AddBox(Rigidbody2D& body, float halfX, float halfY, float density, b2Vec2 offset = b2Vec2(0, 0),
                             bool sensor = false)
    {
        b2PolygonShape box;
        box.SetAsBox(halfX, halfY, offset, 0.0f);
        b2FixtureDef definition;
        definition.shape = &box;
        definition.density = density;
        definition.isSensor = sensor;
        return CreateFixture2D(*body.GetBody(), definition);
    }

    static BoxCollider2D& AddBoxCollider(GameObject* gameObject, Vector2f size = Vector2f(1, 1),
                                         void (*configure)(BoxCollider2D&) = nullptr)
    {
        return AddBoxCollider2D(gameObject, size, configure);
    }
    // A game object at the position with a box collider.
    static BoxCollider2D& MakeStaticBox(const char* name, Vector3f position, Vector2f size = Vector2f(1, 1))
    {
        GameObject* gameObject = MakeGameObject(name);
        gameObject->QueryTransform()->SetPosition(position);
        return AddBoxCollider(gameObject, size);
    }
    static void AddRecorder2D(GameObject* gameObject)
    {
        auto* recorder = static_cast<Component*>(Object::Produce(MessageRecorder2D::kClassID));
        recorder->ResetToDefaults();
        gameObject->AddComponentInternal(recorder);
    }
    // The world points of a box fixture's polygon.
    static std::vector<b2Vec2> WorldCorners(const b2Fixture& fixture)
    {
        const auto& polygon = *static_cast<const b2PolygonShape*>(fixture.GetShape());
        std::vector<b2Vec2> corners;
        for (int i = 0; i < polygon.m_count; ++i)
            corners.push_back(b2Mul(fixture.GetBody()->GetTransform(), polygon.m_vertices[i]));
        return corners;
    }

    std::vector<std::unique_ptr<TestBody2D>> m_Bodies2D;
};
} // namespace physics_test
