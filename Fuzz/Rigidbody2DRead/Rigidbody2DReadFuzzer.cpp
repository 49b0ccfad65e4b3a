// Reads a Rigidbody2D and a BoxCollider2D from the same arbitrary bytes
// through the plain, byte-swapped and converting readers (without their
// game-object references) and clamps them. The rigid body's values go to a
// live rigid body on an active game object, which makes its Box2D body
// again, takes a fixture under the mass rule and steps once; the box's go to
// a live box on another rigid body, which builds its fixture again under the
// mass rule.
// NaN and infinite stored values must reach Box2D only after the clamps, and
// no degenerate polygon may reach it at all.

#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/Physics2DWorld.h"
#include "Runtime/Physics/Rigidbody2D.h"

#include <cmath>
#include <cstdlib>

namespace
{
Rigidbody2D* g_LiveRigidbody2D = nullptr;
BoxCollider2D* g_LiveBox2D = nullptr;
Rigidbody2D* g_LiveBoxBody2D = nullptr;

bool StartRigidbody2DFuzzRuntime()
{
    InitializeQuietFuzzRuntime();
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr,
                           &GameObject::CleanupClass);
    RegisterClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                           &Behaviour::CleanupClass);
    RegisterClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Physics2DSettings::kClassID, &Physics2DSettings::RegisterClass,
                           &Physics2DSettings::InitializeClass, nullptr, &Physics2DSettings::CleanupClass);
    RegisterClassCallbacks(Rigidbody2D::kClassID, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass, nullptr,
                           &Rigidbody2D::CleanupClass);
    RegisterClassCallbacks(Collider2D::kClassID, &Collider2D::RegisterClass, &Collider2D::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(BoxCollider2D::kClassID, &BoxCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    MessageHandler::Initialize();
    CreatePhysics2DManager();
    Object::InitializeAllClasses();
    Object::PostInitializeAllClasses();
    MessageHandler::ResolveCallbacks();

    auto* gameObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
    gameObject->ResetToDefaults();
    gameObject->AwakeAfterLoad(4);
    gameObject->Activate();
    auto* transform = static_cast<Component*>(Object::Produce(Transform::kClassID));
    transform->ResetToDefaults();
    gameObject->AddComponentInternal(transform);
    g_LiveRigidbody2D = static_cast<Rigidbody2D*>(Object::Produce(Rigidbody2D::kClassID));
    g_LiveRigidbody2D->ResetToDefaults();
    gameObject->AddComponentInternal(g_LiveRigidbody2D);

    auto* boxObject = static_cast<GameObject*>(Object::Produce(GameObject::kClassID));
    boxObject->ResetToDefaults();
    boxObject->AwakeAfterLoad(4);
    boxObject->Activate();
    auto* boxTransform = static_cast<Component*>(Object::Produce(Transform::kClassID));
    boxTransform->ResetToDefaults();
    boxObject->AddComponentInternal(boxTransform);
    g_LiveBoxBody2D = static_cast<Rigidbody2D*>(Object::Produce(Rigidbody2D::kClassID));
    g_LiveBoxBody2D->ResetToDefaults();
    g_LiveBoxBody2D->m_UseAutoMass = true;
    boxObject->AddComponentInternal(g_LiveBoxBody2D);
    g_LiveBox2D = static_cast<BoxCollider2D*>(Object::Produce(BoxCollider2D::kClassID));
    g_LiveBox2D->ResetToDefaults();
    boxObject->AddComponentInternal(g_LiveBox2D);
    return true;
}

bool InRange2D(float value, float lower, float upper)
{
    return value >= lower && value <= upper;
}

void UseRigidbody2D(Rigidbody2D& read)
{
    read.CheckConsistency();
    if (!InRange2D(read.m_Mass, 1e-4f, 1e6f) || !InRange2D(read.m_LinearDrag, 0.0f, 1e6f) ||
        !InRange2D(read.m_AngularDrag, 0.0f, 1e6f) || !InRange2D(read.m_GravityScale, -1e6f, 1e6f) ||
        read.m_Interpolate > 2 || read.m_SleepingMode > 2 || read.m_CollisionDetection > 1)
        std::abort();
    Rigidbody2D& live = *g_LiveRigidbody2D;
    live.DestroyBody();
    live.m_Mass = read.m_Mass;
    live.m_LinearDrag = read.m_LinearDrag;
    live.m_AngularDrag = read.m_AngularDrag;
    live.m_GravityScale = read.m_GravityScale;
    live.m_IsKinematic = read.m_IsKinematic;
    live.m_UseAutoMass = read.m_UseAutoMass;
    live.m_Constraints = read.m_Constraints;
    live.m_Interpolate = read.m_Interpolate;
    live.m_SleepingMode = read.m_SleepingMode;
    live.m_CollisionDetection = read.m_CollisionDetection;
    live.AwakeAfterLoad(0);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 2.0f;
    CreateFixture2D(*live.GetBody(), fixture);
    live.MovePosition(Vector2f(0.5f, 0.25f));
    GetPhysics2DWorld()->Step(0.02f, 8, 3);
    live.FinishPendingMoves();
    const b2Vec2 position = live.GetBody()->GetPosition();
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        std::abort();
}
bool FiniteBox2D(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void UseBoxCollider2D(BoxCollider2D& read)
{
    read.CheckConsistency();
    if (!(read.m_Density >= 0.0f && read.m_Density <= 1e6f) || !FiniteBox2D(read.m_Offset) ||
        !FiniteBox2D(read.m_Size) || read.m_Size.x < 1e-4f || read.m_Size.y < 1e-4f)
        std::abort();
    BoxCollider2D& live = *g_LiveBox2D;
    live.m_Density = read.m_Density;
    live.m_IsTrigger = read.m_IsTrigger;
    live.m_UsedByEffector = read.m_UsedByEffector;
    live.m_Offset = read.m_Offset;
    live.m_Size = read.m_Size;
    live.RecreateShapes(true);
    for (b2Fixture* fixture : live.GetShapes())
        if (static_cast<b2PolygonShape*>(fixture->GetShape())->m_count < 3)
            std::abort();
    // The mass rule must leave the library a finite mass and a positive
    // inertia about the centre, whatever the box's size and place.
    const b2Body& body = *g_LiveBoxBody2D->GetBody();
    const b2Vec2 centre = body.GetLocalCenter();
    if (!std::isfinite(body.GetMass()) || !(body.GetInertia() - body.GetMass() * b2Dot(centre, centre) > 0.0f))
        std::abort();
    // Stepping boxes of astronomic size tests the library's own limits, not
    // the glue: the box leaves the world before the rigid body steps.
    live.DestroyShapes(false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = StartRigidbody2DFuzzRuntime();
    (void)initialized;
    FuzzBlocks blocks(data, size);
    auto* body = static_cast<Rigidbody2D*>(Object::Produce(Rigidbody2D::kClassID));
    ReadObjectEveryWay(*body, blocks, size, kTransferSkipGameObjectReference, &UseRigidbody2D);
    DestroySingleObject(body);
    auto* box = static_cast<BoxCollider2D*>(Object::Produce(BoxCollider2D::kClassID));
    ReadObjectEveryWay(*box, blocks, size, kTransferSkipGameObjectReference, &UseBoxCollider2D);
    DestroySingleObject(box);
    return 0;
}
