/*
 * Writes positions, rotations and velocities straight to a rigid body's kit actor. A pose setter
 * reads the actor's pose, replaces one half and passes the result to ApplyPose, which also records
 * it as the target of a kinematic body. The velocity setters drop frozen axes first. Without an
 * actor nothing is stored for later.
 */
#include "Runtime/Physics/Rigidbody.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics/KitConversion.h"

#include <cmath>

using namespace physx;

void Rigidbody::ApplyPose(const PxTransform& pose)
{
    if (m_IsKinematic)
    {
        // Remembered so that a SetPosition followed by a SetRotation builds on the pending target
        // and not on the pose the actor still has.
        m_KinematicTarget = pose;
        m_HasKinematicTarget = true;
        m_Actor->setKinematicTarget(pose);
        m_Flags &= ~1u;
    }
    else if (m_Interpolation != nullptr)
        m_Interpolation->moved = true;
    m_Actor->setGlobalPose(pose);
    m_Actor->wakeUp();
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToKitVector(position);
    // A kinematic body's target keeps the rotation it was heading for.
    if (m_IsKinematic && m_HasKinematicTarget)
        pose.q = m_KinematicTarget.q;
    ApplyPose(pose);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    const float length =
        std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w);
    // A length of 1.005 passes and 1.02 is refused. The test comes before the actor check, so a
    // bad rotation is reported even without an actor.
    if (!std::isfinite(length) || std::fabs(length - 1.0f) > 0.01f)
    {
        LogMessage("Rotation quaternions must be unit length.", 0, "", 0, kLogModeError, GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToKitQuaternion(rotation);
    if (m_IsKinematic && m_HasKinematicTarget)
        pose.p = m_KinematicTarget.p;
    ApplyPose(pose);
}

namespace
{
// The velocity with the frozen axes zeroed; firstAxisBit names x's bit, y's
// and z's follow it.
Vector3f WithoutFrozenAxes(const Vector3f& velocity, uint32_t constraints, uint32_t firstAxisBit)
{
    // With kFreezeRotationX (16) as first bit, y is tested at 32 and z at 64.
    Vector3f v = velocity;
    if (constraints & firstAxisBit)
        v.x = 0.0f;
    if (constraints & (firstAxisBit << 1))
        v.y = 0.0f;
    if (constraints & (firstAxisBit << 2))
        v.z = 0.0f;
    return v;
}
} // namespace

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setLinearVelocity(ToKitVector(WithoutFrozenAxes(velocity, m_Constraints, kFreezePositionX)));
    m_Actor->wakeUp();
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setAngularVelocity(ToKitVector(WithoutFrozenAxes(velocity, m_Constraints, kFreezeRotationX)));
    m_Actor->wakeUp();
}
