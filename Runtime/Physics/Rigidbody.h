#pragma once

// What the physics glue knows of a 3D rigid body: its kit actor, kinematic
// flag, frozen axes, interpolation record and collision-detection flag, and
// the state writes of the module interface. The rigid-body component itself
// is not part of this program; it (or a test) derives from this record.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"

// The frozen axes.
enum RigidbodyConstraints : uint32_t
{
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
};

class Rigidbody : public Component
{
public:
    using Component::Component;

    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    // Bit 0 of the detection flags: the body takes part in collisions and
    // queries.
    bool GetDetectCollisions() const { return (m_DetectionFlags & 1) != 0; }

    void SetPosition(const Vector3f& position);
    // Refused with an error unless finite and within 0.01 of unit length.
    void SetRotation(const Quaternionf& rotation);
    void SetVelocity(const Vector3f& velocity);
    void SetAngularVelocity(const Vector3f& velocity);

    // Moved by a state write since the last interpolation.
    struct Interpolation
    {
        bool moved = false;
    };

    physx::PxRigidDynamic* m_Actor = nullptr;
    bool m_IsKinematic = false;
    uint32_t m_Constraints = 0;
    // Bit 0: a kinematic move is pending.
    uint32_t m_Flags = 0;
    uint8_t m_DetectionFlags = 1;
    Interpolation* m_Interpolation = nullptr;
    bool m_HasKinematicTarget = false;
    physx::PxTransform m_KinematicTarget;

private:
    void ApplyPose(const physx::PxTransform& pose);
};
