/*
 * Runs the 2D simulation once per fixed step and shows its result on the transforms. FixedUpdate
 * saves the last target poses, steps the world, writes the new poses back bucket by bucket through
 * WriteBack, and then lets the contact listener send its messages. Between steps, InterpolatePoses
 * blends or extrapolates from the poses kept in each body's motion record. Both passes switch off
 * the colliders' transform messages while they write. A depth change or a removal sets
 * m_ListsChanged, and the next write-back then rebuilds the interpolation list.
 */
#include "Runtime/Physics/Physics2DManager.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DBindings.h"
#include "Runtime/Physics/PhysicsQuery2D.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/Physics2DWorld.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr int32_t kCollider2DClassID = 53;
constexpr int32_t kRigidbody2DClassID = 50;
constexpr float kPi2D = 3.14159265358979f;

bool IsFiniteValue(float value)
{
    return std::isfinite(value);
}

// The rotation about z by angle radians.
Quaternionf RotationAboutZ(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}
} // namespace

bool Physics2DBody::IsSimulated() const
{
    const b2Body* body = GetBody();
    return body != nullptr && body->IsEnabled();
}

bool ResetInvalidPose(b2Body& body)
{
    const b2Vec2& position = body.GetPosition();
    if (IsFiniteValue(position.x) && IsFiniteValue(position.y) && IsFiniteValue(body.GetAngle()))
        return false;
    body.SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    body.SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    if (!body.IsFixedRotation())
        body.SetAngularVelocity(0.0f);
    return true;
}

Physics2DManager::Physics2DManager()
{
    // The collider class ids are gathered once, so the collider classes must be registered before
    // the manager is made.
    Object::FindAllDerivedClasses(kCollider2DClassID, m_ColliderClassIDs, true);
}

Physics2DManager::~Physics2DManager()
{
    m_InterpolationList.Clear();
    for (PhysicsList<Physics2DBody>& bucket : m_DepthBuckets)
        bucket.Clear();
}

void Physics2DManager::UpdateRigidbodyDepth(Physics2DBody& body)
{
    const Transform* transform = body.GetTransform();
    // Depths past the last bucket share it: with 64 buckets, a depth of 70 goes to bucket 63. A
    // body without a transform goes to bucket 0.
    const int32_t depth = transform != nullptr ? std::min(transform->GetDepth(), kDepthBucketCount - 1) : 0;
    PhysicsList<Physics2DBody>& bucket = m_DepthBuckets[depth];
    body.depthNode.InsertBefore(*bucket.head.next);
    m_ListsChanged = true;
}

void Physics2DManager::RemoveRigidbody(Physics2DBody& body)
{
    body.depthNode.RemoveFromList();
    body.interpolationNode.RemoveFromList();
    m_ListsChanged = true;
}

void Physics2DManager::SetColliderTransformChangeMessages(bool enabled)
{
    MessageHandler& handlers = GameObject::GetMessageHandlers();
    for (int32_t classID : m_ColliderClassIDs)
        handlers.SetMessageCallbackBit(classID, kOnTransformChanged.messageID, enabled);
    m_MessagesEnabled = enabled;
}

void Physics2DManager::FixedUpdate()
{
    b2World* world = GetPhysics2DWorld();
    const TimeManager* time = GetTimeManagerPtr();
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    if (world == nullptr || time == nullptr || settings == nullptr)
        return;
    const float dt = time->GetFixedDeltaTime();

    // Runs before the step, while target still holds the pose of the last write-back, which
    // becomes the start of the next blend. hasTarget tells InterpolatePoses that the pair may be
    // used.
    m_InterpolationList.ForEach(
        [](Physics2DBody& body)
        {
            if (!body.IsSimulated())
                return;
            if (body.GetInterpolation() != 0)
            {
                body.motion.previous = body.motion.target;
                body.motion.hasTarget = true;
            }
            else
                body.motion.hasTarget = false;
        });

    world->Step(dt, settings->m_VelocityIterations, settings->m_PositionIterations);

    // Write-back moves transforms to where the simulation has already put the bodies, so the
    // colliders are not told of it.
    SetColliderTransformChangeMessages(false);
    // The flag must stay set until the buckets are done, because WriteBack reads it to decide
    // whether to relink a body into the list emptied here.
    if (m_ListsChanged)
        m_InterpolationList.Clear();
    // Bucket 0 comes first: moving a parent carries its children along, and a child in a deeper
    // bucket then gets its own world pose on top.
    for (PhysicsList<Physics2DBody>& bucket : m_DepthBuckets)
        bucket.ForEach([this](Physics2DBody& body) { WriteBack(body); });
    m_ListsChanged = false;
    SetColliderTransformChangeMessages(true);

    // The contact dispatch: scripts may not destroy objects immediately.
    const bool disabled = GetDisableImmediateDestruction();
    // The earlier value is put back afterwards, so a caller that had already disabled immediate
    // destruction keeps it disabled. Dispatch comes after write-back, so scripts see the poses of
    // this step.
    SetDisableImmediateDestruction(true);
    if (CollisionListener2D* listener = GetPhysics2DCollisionListener())
        listener->DispatchMessages();
    SetDisableImmediateDestruction(disabled);
}

void Physics2DManager::WriteBack(Physics2DBody& body)
{
    if (!body.IsSimulated())
        return;
    // Pending moves are finished and the body relinked before the awake test, so that a sleeping
    // body also gets its velocities back and keeps its place in the interpolation list.
    body.FinishPendingMoves();
    if (m_ListsChanged && body.GetInterpolation() != 0)
        body.interpolationNode.InsertBefore(*m_InterpolationList.head.next);
    b2Body& simulated = *body.GetBody();
    Transform* transform = body.GetTransform();
    if (!simulated.IsAwake() || transform == nullptr)
        return;
    ResetInvalidPose(simulated);
    const b2Vec2 position = simulated.GetPosition();
    const float angle = simulated.GetAngle();

    Quaternionf q = transform->GetRotation();
    // q and -q are the same rotation. Making w non-negative keeps the twist read from atan2 within
    // -pi to pi.
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    const float twist = 2.0f * std::atan2(q.z, q.w);
    // Adds just the missing turn about z, so a tilt about x or y survives. With a current twist of
    // 30 degrees and a body angle of 50, the transform is turned by 20 more.
    const Quaternionf rotation = RotationAboutZ(angle - twist) * q;
    const Vector3f newPosition(position.x, position.y, transform->GetPosition().z);

    // Marks the manager's own write, so that code reacting to the transform change can tell it
    // from a move made elsewhere.
    body.motion.beingWritten = true;
    transform->SetPositionAndRotation(newPosition, rotation);
    body.motion.beingWritten = false;
    body.motion.target = {newPosition, rotation};
    body.motion.current = body.motion.target;
}

void Physics2DManager::InterpolatePoses()
{
    if (m_InterpolationList.IsEmpty())
        return;
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    SetColliderTransformChangeMessages(false);
    // The rigid body's own bit comes back as it was: a class without a
    // handler must not be switched on.
    MessageHandler& handlers = GameObject::GetMessageHandlers();
    const bool rigidbodyMessages = handlers.HasMessageCallback(kRigidbody2DClassID, kOnTransformChanged.messageID);
    handlers.SetMessageCallbackBit(kRigidbody2DClassID, kOnTransformChanged.messageID, false);

    const float t = static_cast<float>(time->GetCurTime()) - static_cast<float>(time->GetFixedTime());
    const float dt = time->GetFixedDeltaTime();
    // The share of the current step that has passed: 0.005 s into a step of 0.02 s gives 0.25. The
    // upper limit stops the blend at target.
    const float f = std::min(t / dt, 1.0f);

    m_InterpolationList.ForEach(
        [&](Physics2DBody& body)
        {
            const int32_t mode = body.GetInterpolation();
            // The list is rebuilt during the fixed step, so a body may have changed mode, gone to
            // sleep or been disabled since. Such a body keeps the transform it has.
            if (!body.IsSimulated() || mode == 0 || !body.motion.hasTarget || !body.GetBody()->IsAwake())
                return;
            Transform* transform = body.GetTransform();
            if (transform == nullptr)
                return;
            const Physics2DPose& previous = body.motion.previous;
            const Physics2DPose& target = body.motion.target;
            Vector3f position;
            Quaternionf rotation;
            if (mode == 1)
            {
                // With g = 0.25 the pose is three quarters previous and one quarter target, so the
                // display trails the simulation by up to one step. A negative time stays at
                // previous.
                const float g = t / dt < 0.0f ? 0.0f : f;
                position = previous.position * (1.0f - g) + target.position * g;
                rotation = Slerp(previous.rotation, target.rotation, g);
            }
            else
            {
                const Vector2f velocity = body.GetVelocity();
                // Extrapolation starts at the newest pose and is not capped at one step: x = 2
                // with a velocity of 4 shows 2.02 after 0.005 s.
                position = Vector3f(target.position.x + t * velocity.x, target.position.y + t * velocity.y, 0.0f);
                const float omega = body.GetAngularVelocityDegrees();
                rotation = target.rotation;
                if (std::fabs(omega) > 1e-6f)
                {
                    const float theta = omega * t * kPi2D / 180.0f;
                    Quaternionf r = RotationAboutZ(theta);
                    const float length = std::sqrt(r.z * r.z + r.w * r.w);
                    // Speeds up to 1e-5 radians per second, about 0.00057 degrees per second,
                    // count as no turn.
                    if (std::fabs(omega * kPi2D / 180.0f) <= 1e-5f || length < 1e-5f)
                        r = Quaternionf::Identity();
                    else
                        r = Normalize(r);
                    rotation = r * target.rotation;
                }
            }
            // Motion in the plane leaves depth alone: the blended or zero z is replaced with the
            // transform's own.
            position.z = transform->GetPosition().z;
            body.motion.beingWritten = true;
            transform->SetPositionAndRotation(position, rotation);
            body.motion.current = {position, rotation};
            body.motion.beingWritten = false;
        });

    handlers.SetMessageCallbackBit(kRigidbody2DClassID, kOnTransformChanged.messageID, rigidbodyMessages);
    SetColliderTransformChangeMessages(true);
}

void Physics2DManager::NotifyColliderShapesDestroyed(const Collider2D& collider, ContactState2D state)
{
    // Without a contact listener there are no contact states to change, so the call does nothing.
    // The two methods below behave alike.
    if (CollisionListener2D* listener = GetPhysics2DCollisionListener())
        listener->SetContactStates(collider, state);
}

void Physics2DManager::NotifyColliderRemoved(const Collider2D& collider)
{
    if (CollisionListener2D* listener = GetPhysics2DCollisionListener())
        listener->RemoveCollider(collider);
}

void Physics2DManager::NotifyRigidbodyRemoved(const Rigidbody2D& rigidbody)
{
    if (CollisionListener2D* listener = GetPhysics2DCollisionListener())
        listener->RemoveRigidbody(rigidbody);
}

bool Physics2DManager::IsIgnoredPair(Collider2D& a, Collider2D& b) const
{
    return !m_IgnoredPairs.empty() && m_IgnoredPairs.count(MakeColliderPair2D(&a, &b)) != 0;
}

void Physics2DManager::RemoveIgnoredPairs(const Collider2D& collider)
{
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
        it = it->Names(&collider) ? m_IgnoredPairs.erase(it) : std::next(it);
}

bool Physics2DManager::GetRayIntersection(const Ray& ray, uint32_t layerMask, RaycastHit2D& hit, float distance)
{
    return PhysicsQuery2D::GetRayIntersection(ray.origin, ray.direction, layerMask, nullptr, &hit, 1, distance) == 1;
}

GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    const b2Body* body = hit.collider->GetBody();
    // A collider on a child of a moving body reports the rigid body's object, not the child's. On
    // a static body, or with no rigid body attached, it reports its own object.
    if (body != nullptr && body->GetType() != b2_staticBody)
        if (const Rigidbody2D* rigidbody = hit.collider->GetAttachedRigidbody(false))
            return rigidbody->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

int32_t Physics2DManager::CastParticleRays(const ParticleRay* rays, int32_t rayCount, ParticleRayHit* hits,
                                           uint32_t layerMask, int32_t limit)
{
    return CastParticleRays2D(rays, rayCount, hits, layerMask, limit);
}

int32_t Physics2DManager::GetCollidersFromInstanceIDs(const int32_t* instanceIDs, Component** colliders, int32_t count)
{
    return GetColliders2DFromInstanceIDs(instanceIDs, colliders, count);
}

void Physics2DManager::TestParticleOverlaps(ParticleTriggerTest* tests, int32_t testCount,
                                            Component* const* colliders, int32_t colliderCount)
{
    TestParticleOverlaps2D(tests, testCount, colliders, colliderCount);
}

ScriptingObject* Physics2DManager::ConvertCollisionToScripting(const void* record)
{
    // The interface passes the record untyped, so a non-null pointer must be to a Contact2DRecord.
    return record != nullptr ? CreateCollision2D(*static_cast<const Contact2DRecord*>(record)) : nullptr;
}

namespace
{
Physics2DManager* g_Manager2D = nullptr;
}

void CreatePhysics2DManager()
{
    void* memory = MallocWithLabel(sizeof(Physics2DManager), alignof(Physics2DManager), kMemPhysics2D, 0, nullptr, 0);
    g_Manager2D = new (memory) Physics2DManager();
    SetIPhysics2D(g_Manager2D);
}

void DestroyPhysics2DManager()
{
    if (g_Manager2D == nullptr)
        return;
    // The interface is cleared before the destructor runs, and just when it still names this
    // manager, so another implementation set meanwhile stays registered.
    if (GetIPhysics2D() == g_Manager2D)
        SetIPhysics2D(nullptr);
    g_Manager2D->~Physics2DManager();
    FreeWithLabel(g_Manager2D, kMemPhysics2D);
    g_Manager2D = nullptr;
}

Physics2DManager* GetPhysics2DManagerPtr()
{
    return g_Manager2D;
}
