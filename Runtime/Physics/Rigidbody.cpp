#include "Runtime/Physics/Rigidbody.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics/KitConversion.h"

#include <cmath>

using namespace physx;

void Rigidbody::ApplyPose(const PxTransform& pose)
{
    if (m_IsKinematic)
    {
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

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    if (m_Constraints & kFreezePositionX)
        v.x = 0.0f;
    if (m_Constraints & kFreezePositionY)
        v.y = 0.0f;
    if (m_Constraints & kFreezePositionZ)
        v.z = 0.0f;
    m_Actor->setLinearVelocity(ToKitVector(v));
    m_Actor->wakeUp();
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    if (m_Constraints & kFreezeRotationX)
        v.x = 0.0f;
    if (m_Constraints & kFreezeRotationY)
        v.y = 0.0f;
    if (m_Constraints & kFreezeRotationZ)
        v.z = 0.0f;
    m_Actor->setAngularVelocity(ToKitVector(v));
    m_Actor->wakeUp();
}
