/*
 * Values are copied component by component in x, y, z, w order, with no change of axes or scale
 * and no normalising, so a non-unit quaternion stays non-unit.
 */
#pragma once

// Engine vectors and rotations to the kit's and back.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

inline physx::PxVec3 ToKitVector(const Vector3f& v)
{
    return physx::PxVec3(v.x, v.y, v.z);
}
inline Vector3f FromKitVector(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
inline physx::PxQuat ToKitQuaternion(const Quaternionf& q)
{
    return physx::PxQuat(q.x, q.y, q.z, q.w);
}
inline Quaternionf FromKitQuaternion(const physx::PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
