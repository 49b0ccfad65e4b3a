/*
 * Keeps a component's stored 2D physics settings and its live Box2D body in step. CreateBody
 * builds the body from the stored values and leaves a pointer to the component in its user data,
 * by which the mass rule finds its way back. Setters store a value first and then pass it to the
 * body if there is one. MovePosition and MoveRotation borrow the velocity for a step and keep the
 * real one aside until the matching finish call. Transform changes come in through
 * OnTransformChanged, and DestroyBody hands the colliders on before the body goes.
 */
#include "Runtime/Physics/Rigidbody2D.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RootMotionRecord.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/Physics2DWorld.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

KAVEL_IMPLEMENT_CLASS(Rigidbody2D)

namespace
{
constexpr float kRadiansToDegrees2D = 57.29578f;

// The twist about z of a rotation, in radians.
float TwistAngle(Quaternionf q)
{
    // q and -q are the same rotation; making w positive keeps the result within -pi to pi. For z =
    // w = -0.7071 both are flipped, and the angle is 2 * pi/4, a quarter turn.
    if (q.w < 0.0f)
    {
        q.z = -q.z;
        q.w = -q.w;
    }
    return 2.0f * std::atan2(q.z, q.w);
}

// Relies on the user data that CreateBody sets, so it may be called only for bodies made there.
void MassRuleOfBody(b2Body& body)
{
    reinterpret_cast<Rigidbody2D*>(body.GetUserData().pointer)->ApplyMassRule();
}

void OnTransformChangedMessage(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->OnTransformChanged(data.GetInt());
}

// A sleeping body's contacts are not updated, so it is woken for the new layers to take effect.
void OnLayersChangedMessage(Object* receiver, int32_t, MessageData&)
{
    if (b2Body* body = static_cast<Rigidbody2D*>(receiver)->GetBody())
        body->SetAwake(true);
}

void OnAnimatorMoveMessage(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->OnAnimatorMove(*data.GetPointer<RootMotionRecord>());
}

// v rotated by q.
Vector3f RotateByQuaternion(const Quaternionf& q, const Vector3f& v)
{
    // The conjugate stands in for the inverse, which holds only while q is of unit length.
    const Quaternionf p = q * Quaternionf(v.x, v.y, v.z, 0.0f) * Quaternionf(-q.x, -q.y, -q.z, q.w);
    return Vector3f(p.x, p.y, p.z);
}

// Without a time manager a step of 0.02 s is assumed, so moves still get a usable velocity.
float FixedStep2D()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}
} // namespace

Rigidbody2D::Rigidbody2D(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
    SetDefaults();
}

Rigidbody2D::~Rigidbody2D() = default;

// Sets the stored values only and leaves a live body alone; ApplyStoredProperties carries them
// over. Shared by the constructor and ResetToDefaults.
void Rigidbody2D::SetDefaults()
{
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_UseAutoMass = false;
    m_Constraints = 0;
    m_Interpolate = 0;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
}

void Rigidbody2D::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnLayersChanged, &OnLayersChangedMessage, kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &OnAnimatorMoveMessage,
                                       kMessageParamAnimatorMoveBuiltin);
    // Hooks the component's own mass calculation into the Box2D glue, which otherwise knows
    // nothing of this class. CleanupClass takes the hook out again.
    SetPhysics2DMassRule(&MassRuleOfBody);
}

void Rigidbody2D::CleanupClass()
{
    SetPhysics2DMassRule(nullptr);
}

// The order of the fields and the Align calls are the stored layout, so a change to them needs a
// new version and a conversion below.
template <class TransferFunction> void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass", kMetaHideInEditor);
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass", kMetaHideInEditor);
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kMetaHideInEditor | kMetaLayerMaskBits);
    if constexpr (TransferFunction::IsConverting())
    {
        // Older data kept the rotation freeze as its own flag; data without
        // the flag keeps the bit as read.
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool fixedAngle = (m_Constraints & kFreezeRotation) != 0;
            transfer.Transfer(fixedAngle, "m_FixedAngle");
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
        }
    }
}

KAVEL_IMPLEMENT_SERIALIZE(Rigidbody2D)

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = ClampPhysics2D(m_Mass, 1e-4f, 1e6f);
    m_LinearDrag = ClampPhysics2D(m_LinearDrag, 0.0f, 1e6f);
    m_AngularDrag = ClampPhysics2D(m_AngularDrag, 0.0f, 1e6f);
    m_GravityScale = ClampPhysics2D(m_GravityScale, -1e6f, 1e6f);
    // An unknown mode falls back to its default instead of being clamped to the nearest one: a
    // sleeping mode of 3 becomes 1, not 2.
    if (m_Interpolate > 2)
        m_Interpolate = 0;
    if (m_SleepingMode > 2)
        m_SleepingMode = 1;
    if (m_CollisionDetection > 1)
        m_CollisionDetection = 0;
}

void Rigidbody2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    SetDefaults();
}

Transform* Rigidbody2D::GetTransform() const
{
    return GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryTransform() : nullptr;
}

void Rigidbody2D::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    if (GetGameObjectPtr() != nullptr && GetGameObjectPtr()->IsActiveInHierarchy() && m_Body == nullptr)
        CreateBody();
    // The bits choose how much is redone. Mode 0 applies the properties and refilters; 1 does
    // neither; 4 recreates the colliders and refilters them without applying the properties; 0x10
    // applies and refilters. A missing body is created first in all cases, if the object is
    // active.
    if ((awakeMode & (1 | 4)) == 0)
        ApplyStoredProperties();
    if ((awakeMode & 4) != 0)
        RecreateAllColliders();
    if (awakeMode == 0 || (awakeMode & (4 | 0x10)) != 0)
        RefilterColliders();
}

void Rigidbody2D::ApplyStoredProperties()
{
    // SetMass refuses with a warning under auto-mass, so that case recomputes the mass directly.
    if (m_UseAutoMass)
    {
        if (m_Body != nullptr)
            ResetMassData2D(*m_Body);
    }
    else
        SetMass(m_Mass);
    m_LinearDrag = ClampPhysics2D(m_LinearDrag, 0.0f, 1e6f);
    m_AngularDrag = ClampPhysics2D(m_AngularDrag, 0.0f, 1e6f);
    // A pending move holds the damping at 0 until it is finished, and FinishMovePosition then sets
    // the stored drag. Setting it here would slow the move. The angular damping below follows the
    // same rule.
    if (m_Body != nullptr && !m_PositionMovePending)
        m_Body->SetLinearDamping(m_LinearDrag);
    if (m_Body != nullptr && !m_RotationMovePending)
        m_Body->SetAngularDamping(m_AngularDrag);
    SetGravityScale(m_GravityScale);
    SetIsKinematic(m_IsKinematic);
    ResetPoses();
    if (m_Body != nullptr)
        m_Body->SetBullet(m_CollisionDetection == 1);
    SetSleepingMode(m_SleepingMode);
}

int32_t Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const
{
    colliders.clear();
    if (m_Body == nullptr)
        return 0;
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        if (auto* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer))
            colliders.push_back(collider);
    // A collider with several fixtures turns up once for each of them. Sorting brings the repeats
    // together for unique to drop: fixtures of A, B and A give two colliders.
    std::sort(colliders.begin(), colliders.end());
    colliders.resize_uninitialized(
        static_cast<size_t>(std::unique(colliders.begin(), colliders.end()) - colliders.begin()));
    return static_cast<int32_t>(colliders.size());
}

namespace
{
// Walks the whole subtree and does not stop at a child with a body of its own. Disabled colliders
// are passed over.
void RecreateEnabledColliders2D(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component != nullptr && component->IsDerivedFrom(Collider2D::kClassID))
                if (auto* collider = static_cast<Collider2D*>(component); collider->GetEnabled())
                    collider->RecreateShapes(false);
        }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        RecreateEnabledColliders2D(transform.GetChild(i));
}
} // namespace

void Rigidbody2D::RecreateAllColliders()
{
    if (Transform* transform = GetTransform())
        RecreateEnabledColliders2D(*transform);
}

void Rigidbody2D::RefilterColliders()
{
    if (m_Body == nullptr)
        return;
    // Works from a collected list, since refiltering may touch the fixtures that
    // GetAttachedColliders walks.
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        if (collider->GetEnabled() && !collider->GetShapes().empty())
            collider->RefilterShapes();
    m_Body->SetAwake(true);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

void Rigidbody2D::SetSleeping(bool sleeping)
{
    if (!sleeping && m_Body != nullptr)
        m_Body->SetAwake(true);
}

// Does nothing if a body exists already or there is no world, so it can be called again without
// harm.
void Rigidbody2D::CreateBody()
{
    b2World* world = GetPhysics2DWorld();
    if (m_Body != nullptr || world == nullptr)
        return;
    b2BodyDef definition;
    definition.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    definition.linearDamping = m_LinearDrag;
    definition.angularDamping = m_AngularDrag;
    // Mode 0 never sleeps, 1 starts awake and may fall asleep, 2 starts asleep.
    definition.allowSleep = m_SleepingMode != 0;
    definition.awake = m_SleepingMode != 2;
    definition.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    definition.bullet = m_CollisionDetection == 1;
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    definition.gravityScale = m_GravityScale;
    Transform* transform = GetTransform();
    if (transform != nullptr && GetGameObjectPtr()->IsActiveInHierarchy())
    {
        // Only an active object gives the body its pose; the body's angle is the rotation's twist
        // about z.
        motion.current = {transform->GetPosition(), transform->GetRotation()};
        definition.position.Set(motion.current.position.x, motion.current.position.y);
        definition.angle = TwistAngle(motion.current.rotation);
    }
    m_Body = world->CreateBody(&definition);
    // Must come after m_Body is set, because ApplyMassRule works on that member. The body has no
    // fixtures yet and so gets the stored mass around its origin.
    ResetMassData2D(*m_Body);
    // Makes all recorded poses equal, so the first blended frames do not start from a pose of an
    // earlier body.
    ResetPoses();
    if (Physics2DManager* manager = GetPhysics2DManagerPtr())
        manager->UpdateRigidbodyDepth(*this);
}

// The order matters: colliders leave first, as Box2D frees a body's fixtures with it, then the
// joints, then the body. Calling it twice does no harm, which Deactivate followed by
// CleanupBeforeDestroy depends on.
void Rigidbody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    if (GetAttachedColliders(colliders) != 0)
    {
        // The colliders move to another body up the hierarchy, or to the
        // ground body, unless their game object is going away.
        const bool active = GetGameObjectPtr() != nullptr && GetGameObjectPtr()->IsActiveInHierarchy();
        for (Collider2D* collider : colliders)
        {
            // Passing this body along keeps the collider from attaching itself again to the one
            // being destroyed.
            if (active)
                collider->RecreateShapes(false, this);
            else
                collider->DestroyShapes(false);
        }
    }
    if (Physics2DManager* manager = GetPhysics2DManagerPtr())
        manager->NotifyRigidbodyRemoved(*this);
    // Box2D destroys a body's joints along with it. Taking the two freeze joints off first leaves
    // their members null instead of pointing at freed joints.
    RebuildConstraints(true);
    if (b2World* world = GetPhysics2DWorld())
        world->DestroyBody(m_Body);
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManagerPtr())
        manager->RemoveRigidbody(*this);
    // A later body must not have velocities restored that were saved from this one.
    m_PositionMovePending = false;
    m_RotationMovePending = false;
}

void Rigidbody2D::Deactivate(int32_t operation)
{
    DestroyBody();
    Super::Deactivate(operation);
}

void Rigidbody2D::CleanupBeforeDestroy()
{
    DestroyBody();
    Super::CleanupBeforeDestroy();
}

// Works out mass, centre and inertia from the fixtures. With auto-mass their sum becomes the mass;
// otherwise the stored mass stands and the fixtures only decide how it is distributed. Static and
// kinematic bodies are left alone.
void Rigidbody2D::ApplyMassRule()
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    float mass = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    float inertia = 0.0f;
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        if (fixture->GetDensity() == 0.0f || fixture->IsSensor())
            continue;
        b2MassData data;
        fixture->GetMassData(&data);
        mass += data.mass;
        // Centres are summed by weight and divided by the total below: 1 kg at x = 0 and 3 kg at x
        // = 4 give 12 / 4 = 3. The inertias can be added directly because Box2D gives them all
        // about the body origin.
        centre += data.mass * data.center;
        inertia += data.I;
    }
    if (mass > 0.0f)
        centre *= 1.0f / mass;
    else
    {
        // Without solid, dense fixtures a mass of 1 is assumed, since the scaling below divides by
        // it.
        mass = 1.0f;
        centre.SetZero();
    }
    if (m_UseAutoMass)
    {
        m_Mass = ClampPhysics2D(mass, 1e-4f, 1e6f);
        // Taking over the clamped value makes the scale factor below 1.
        mass = m_Mass;
    }
    b2MassData result;
    result.mass = m_Mass;
    result.center = centre;
    if (m_Body->IsFixedRotation())
        result.I = 0.0f;
    else
    {
        // Moves the inertia to the centre of mass, then scales it to the stored mass. With fixture
        // mass 4, centre (3, 0), inertia 40 and stored mass 8: 2 * (40 - 36) = 8. The offset is 8
        // * 9 = 72, so 80 is handed over and the library gets back to 8.
        float aboutCentre = inertia > 0.0f ? (m_Mass / mass) * (inertia - mass * b2Dot(centre, centre)) : 1.0f;
        // Huge or far-off fixtures can cancel or overflow the inertia; the
        // library refuses anything but a positive one.
        if (!(aboutCentre > 0.0f) || !std::isfinite(aboutCentre))
            aboutCentre = 1.0f;
        float offCentre = m_Mass * b2Dot(result.center, result.center);
        if (!std::isfinite(offCentre))
        {
            result.center.SetZero();
            offCentre = 0.0f;
        }
        // The library takes the inertia about the body origin and takes the
        // centre's part off again, which must leave something positive.
        result.I = aboutCentre + offCentre;
        // Rounding can swallow a small inertia: 0.001 added to 1000000 leaves the sum unchanged,
        // as floats there lie 0.0625 apart. One step up gives a positive remainder. The limit of
        // 64 keeps the loop finite.
        for (int i = 0; i < 64 && !(result.I - offCentre > 0.0f); ++i)
            result.I = std::nextafter(result.I, std::numeric_limits<float>::max());
    }
    m_Body->SetMassData(&result);
    // The freeze joints are anchored at the centre of mass, which may just have moved.
    RebuildConstraints(false);
}

void Rigidbody2D::RebuildConstraints(bool destroying)
{
    if (m_Body == nullptr)
        return;
    SetFixedRotation2D(*m_Body, (m_Constraints & kFreezeRotation) != 0);
    b2World* world = GetPhysics2DWorld();
    // Old joints go first in all cases, so a cleared constraint loses its joint and a kept one is
    // anchored anew.
    for (b2Joint** joint : {&m_FrozenXJoint, &m_FrozenYJoint})
    {
        if (*joint != nullptr && world != nullptr)
            world->DestroyJoint(*joint);
        *joint = nullptr;
    }
    b2Body* ground = GetPhysics2DGroundBody();
    if (destroying || world == nullptr || ground == nullptr)
        return;
    // A wheel joint lets the body slide along its axis and turn, and holds it across the axis.
    // Freezing x therefore takes the y axis, and freezing y the x axis; with both joints the body
    // can only turn.
    const struct
    {
        int32_t bit;
        b2Vec2 axis;
        b2Joint** joint;
    } freezes[] = {{kFreezePositionX, b2Vec2(0.0f, 1.0f), &m_FrozenXJoint},
                   {kFreezePositionY, b2Vec2(1.0f, 0.0f), &m_FrozenYJoint}};
    for (const auto& freeze : freezes)
    {
        if ((m_Constraints & freeze.bit) == 0)
            continue;
        b2WheelJointDef definition;
        // Joined bodies do not collide by default, yet colliders without a body of their own live
        // on the ground body and must still be hit.
        definition.collideConnected = true;
        definition.maxMotorTorque = 0.0f;
        definition.motorSpeed = 0.0f;
        // A rigid constraint: no spring.
        definition.stiffness = 0.0f;
        definition.damping = 0.0f;
        // Anchored at the present centre, so the axis is frozen where the body is now. After a
        // teleport the joints must be rebuilt, or they would pull it back.
        definition.Initialize(ground, m_Body, m_Body->GetWorldCenter(), freeze.axis);
        *freeze.joint = world->CreateJoint(&definition);
    }
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        LogMessage("Mass cannot be set on the rigid-body when it is using auto-mass.", 0, "", 0,
                   kLogModeWarningWithLocation, GetInstanceID());
        return;
    }
    m_Mass = ClampPhysics2D(mass, 1e-4f, 1e6f);
    if (m_Body != nullptr)
        ResetMassData2D(*m_Body);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = ClampPhysics2D(scale, -1e6f, 1e6f);
    // Differences up to 1e-6 are ignored, so writing the same scale again does not wake the body.
    // A scale of 0 does not wake it either, as gravity would then not move it.
    if (m_Body == nullptr || std::fabs(m_Body->GetGravityScale() - m_GravityScale) <= 1e-6f)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    if (m_GravityScale != 0.0f)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->RecreateShapes(true);
    SetBodyType2D(*m_Body, kinematic ? b2_kinematicBody : b2_dynamicBody);
    if (!kinematic)
        return;
    // During a move the body's velocity belongs to the move. The saved velocities are zeroed
    // instead, so the finish calls restore a standstill.
    if (m_PositionMovePending || m_RotationMovePending)
    {
        m_SavedVelocity = Vector2f(0.0f, 0.0f);
        m_SavedAngularVelocity = 0.0f;
        return;
    }
    m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    if (!m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(0.0f);
}

// On a live body modes 1 and 2 act alike; starting asleep matters only in CreateBody.
void Rigidbody2D::SetSleepingMode(uint8_t mode)
{
    m_SleepingMode = mode;
    if (m_Body == nullptr)
        return;
    m_Body->SetSleepingAllowed(mode != 0);
    if (mode == 0)
        m_Body->SetAwake(true);
}

// The body comes first because the transform may show a smoothed pose.
Vector2f Rigidbody2D::GetPosition() const
{
    if (m_Body != nullptr)
        return Vector2f(m_Body->GetPosition().x, m_Body->GetPosition().y);
    const Transform* transform = GetTransform();
    if (transform == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Vector3f position = transform->GetPosition();
    return Vector2f(position.x, position.y);
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    // The live velocity is only the one that carries out the move, so callers get the body's own
    // velocity, which will be restored.
    if (m_PositionMovePending)
        return m_SavedVelocity;
    return Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
}

float Rigidbody2D::GetAngularVelocityDegrees() const
{
    if (m_Body == nullptr)
        return 0.0f;
    return (m_RotationMovePending ? m_SavedAngularVelocity : m_Body->GetAngularVelocity()) * kRadiansToDegrees2D;
}

// Reaches the target by velocity instead of teleporting, so the body still collides on the way.
// The move lasts until FinishMovePosition.
void Rigidbody2D::MovePosition(const Vector2f& position)
{
    if (m_Body == nullptr)
        return;
    const float dt = FixedStep2D();
    // Saved by the first call only. A second call before the finish would otherwise save the
    // move's own velocity as the real one.
    if (!m_PositionMovePending)
        m_SavedVelocity = Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
    if (m_Body->GetType() != b2_staticBody && dt > 0.0f)
    {
        // The velocity that covers the distance in one step: 0.1 units in 0.02 s gives 5 per
        // second.
        const b2Vec2 velocity((position.x - m_Body->GetPosition().x) / dt, (position.y - m_Body->GetPosition().y) / dt);
        m_Body->SetLinearVelocity(velocity);
        if (velocity.x != 0.0f || velocity.y != 0.0f)
            m_Body->SetAwake(true);
    }
    // Damping would make the body fall short of the target. FinishMovePosition sets the stored
    // drag again.
    m_Body->SetLinearDamping(0.0f);
    m_PositionMovePending = true;
}

void Rigidbody2D::MoveRotation(float angle)
{
    if (m_Body == nullptr)
        return;
    const float dt = FixedStep2D();
    const float difference = angle - m_Body->GetAngle();
    // Wraps the difference so that the body turns the short way. From -3 to 3 rad the difference
    // is 6, which becomes about -0.28. The angle is in radians, like the body's.
    const float delta = std::atan2(std::sin(difference), std::cos(difference));
    if (!m_RotationMovePending)
        m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation() && dt > 0.0f)
    {
        m_Body->SetAngularVelocity(delta / dt);
        if (delta != 0.0f)
            m_Body->SetAwake(true);
    }
    m_Body->SetAngularDamping(0.0f);
    m_RotationMovePending = true;
}

void Rigidbody2D::FinishMovePosition()
{
    if (!m_PositionMovePending || m_Body == nullptr)
        return;
    m_PositionMovePending = false;
    if (m_Body->GetType() != b2_staticBody)
    {
        // Gives back the velocity from before the move. The body is woken only if that velocity
        // would move it.
        m_Body->SetLinearVelocity(b2Vec2(m_SavedVelocity.x, m_SavedVelocity.y));
        if (m_SavedVelocity.x != 0.0f || m_SavedVelocity.y != 0.0f)
            m_Body->SetAwake(true);
    }
    m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::FinishMoveRotation()
{
    if (!m_RotationMovePending || m_Body == nullptr)
        return;
    m_RotationMovePending = false;
    if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation())
    {
        m_Body->SetAngularVelocity(m_SavedAngularVelocity);
        if (m_SavedAngularVelocity != 0.0f)
            m_Body->SetAwake(true);
    }
    m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::FinishPendingMoves()
{
    FinishMovePosition();
    FinishMoveRotation();
}

// With all poses equal there is nothing to blend, so the body shows at its new place at once.
void Rigidbody2D::ResetPoses()
{
    motion.hasTarget = false;
    motion.previous = motion.current;
    motion.target = motion.current;
}

void Rigidbody2D::OnTransformChanged(int32_t mask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManagerPtr();
    // The manager turns the messages off while it writes poses, so a change arriving then is
    // likely its own.
    const bool managerWriting = manager != nullptr && !manager->GetColliderTransformChangeMessages();
    // Awake non-kinematic bodies already hold the pose being written. Kinematic and sleeping ones
    // go on, because a parent moved by the manager may have carried them along.
    if (managerWriting && (motion.beingWritten || (m_Body->GetType() != b2_kinematicBody && m_Body->IsAwake())))
        return;
    if ((mask & 0x40) != 0 && manager != nullptr)
        manager->UpdateRigidbodyDepth(*this);
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return;
    const bool positionBit = (mask & 0x1) != 0;
    const bool rotationBit = (mask & 0x2) != 0;
    const Vector3f position = transform->GetPosition();
    // While interpolation is running, a shift of up to 1e-4 per axis is taken for rounding and not
    // a move: from x = 1, 1.00005 is passed over and 1.01 resets the poses.
    const bool withinSmear = motion.hasTarget && m_Interpolate == 1 &&
                             std::fabs(position.x - motion.current.position.x) <= 1e-4f &&
                             std::fabs(position.y - motion.current.position.y) <= 1e-4f;
    const bool reset = positionBit && !withinSmear;
    if (!positionBit && !rotationBit)
        return;
    motion.current = {position, transform->GetRotation()};
    // The half that did not change is taken from the body, whose value may be newer than the
    // transform's.
    const b2Vec2 target = positionBit ? b2Vec2(position.x, position.y) : m_Body->GetPosition();
    const float angle = rotationBit ? TwistAngle(motion.current.rotation) : m_Body->GetAngle();
    if (rotationBit || reset)
    {
        // A teleport leaves contacts and freeze joints at the old place, hence the refilter and
        // the rebuild.
        m_Body->SetTransform(target, angle);
        RefilterColliders();
        RebuildConstraints(false);
    }
    // Changes made during the manager's writes neither reset the blending nor end a pending move.
    if (managerWriting)
        return;
    if (reset)
        ResetPoses();
    // An outside write of the position overrides a pending MovePosition, so the move ends here and
    // the saved velocity returns.
    if (positionBit)
        FinishMovePosition();
    if (rotationBit)
        FinishMoveRotation();
}

void Rigidbody2D::AddForce(const Vector2f& force)
{
    // Force on a sleeping body is dropped; it does not wake it.
    if (m_Body != nullptr && m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake())
        m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), false);
}

// Applies the animation's motion for a frame. A kinematic body is set directly to its pose, a
// dynamic one gets velocities so that collisions still count. The applied mark stops a second
// receiver from moving it again.
void Rigidbody2D::OnAnimatorMove(RootMotionRecord& record)
{
    if (m_Body == nullptr || record.applied)
        return;
    const float targetAngle = TwistAngle(record.targetRotation);
    if (m_Body->GetType() == b2_kinematicBody)
        m_Body->SetTransform(m_Body->GetPosition() + b2Vec2(record.positionDelta.x, record.positionDelta.y),
                             targetAngle);
    else
    {
        const float weight = record.gravityWeight;
        if (m_GravityScale > 0.0f)
            if (const Physics2DSettings* settings = GetPhysics2DSettingsPtr())
            {
                // The animation cancels its share of gravity.
                const float share = -(1.0f - weight) * m_GravityScale * m_Mass;
                // With weight 0.25, scale 1, mass 2 and gravity -10 along y, share is -1.5 and the
                // force +15, against a pull of -20. A quarter of gravity remains.
                AddForce(Vector2f(share * settings->m_Gravity.x, share * settings->m_Gravity.y));
            }
        Transform* transform = GetTransform();
        const TimeManager* time = GetTimeManagerPtr();
        if (m_Body->GetType() != b2_staticBody && transform != nullptr && time != nullptr)
        {
            const Quaternionf rotation = transform->GetRotation();
            const Quaternionf inverse(-rotation.x, -rotation.y, -rotation.z, rotation.w);
            // Turns the movement into a velocity in the body's own frame, since the blend below
            // treats local y apart from the other axes.
            const Vector3f animation = RotateByQuaternion(inverse, record.positionDelta * time->GetInvDeltaTime());
            const Vector2f velocity = GetVelocity();
            const Vector3f current = RotateByQuaternion(inverse, Vector3f(velocity.x, velocity.y, 0.0f));
            // Only local y keeps part of the present velocity, so falling goes on by the gravity
            // weight: -4 now, 0 from the animation and weight 0.25 give -1.
            const Vector3f local(animation.x, weight * current.y + (1.0f - weight) * animation.y, animation.z);
            const Vector3f world = RotateByQuaternion(rotation, local);
            m_Body->SetLinearVelocity(b2Vec2(world.x, world.y));
            if (world.x != 0.0f || world.y != 0.0f)
                m_Body->SetAwake(true);
        }
        MoveRotation(targetAngle);
    }
    m_Body->SetAwake(true);
    record.applied = true;
}

// Returns the nearest active body on the object itself or up its parents, or null. Passing a body
// as skip leaves it out, so a search can look past one that is going away.
Rigidbody2D* FindRigidbody2D(GameObject* gameObject, const Rigidbody2D* skip)
{
    for (Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr; transform != nullptr;
         transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        auto* body = static_cast<Rigidbody2D*>(owner->QueryComponentExactClassID(Rigidbody2D::kClassID));
        if (body != nullptr && body != skip && owner->IsActiveInHierarchy())
            return body;
    }
    return nullptr;
}
