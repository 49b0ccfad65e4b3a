#pragma once

// The base of the 3D colliders: a component that owns one kit shape, with an
// enabled flag and the list of colliders it must not touch. The concrete
// colliders create the shapes; the base is what contact reports, filters and
// queries see of them.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/GameObject.h"

namespace physx
{
class PxShape;
}

class Collider : public Component
{
    KAVEL_DECLARE_OBJECT_CLASS(Collider, Component, 56)

public:
    Collider(MemLabelId label, ObjectCreationMode mode);

    // Registers the three message handlers of every collider class.
    static void InitializeClass();

    // Null when the collider has no shape.
    physx::PxShape* GetShape() const { return m_Shape; }
    bool GetEnabled() const { return m_Enabled != 0; }
    // Whether the collider only reports triggers; the concrete class knows.
    virtual bool GetIsTrigger() const { return false; }

    // The rigid-body component the collider is attached to, or null.
    virtual Component* GetRigidbody() const = 0;
    // Rebuilds the shape (no explicit rigid body).
    virtual void Recreate() = 0;
    // The transform moved (the change mask of "OnTransformChanged").
    virtual void TransformChanged(int32_t changeMask) = 0;

    // Rewrites the shape's filter words for the game object's layer.
    void OnLayersChanged();
    // Recreates an enabled collider of an active game object.
    void OnForceRecreate();

    // The mesh a mesh collider references; 0 for every other collider.
    virtual InstanceID GetMeshInstanceID() const { return 0; }

    // Whether a particle hit on this collider is dropped: both must answer
    // true. No collider class here asks for it.
    virtual bool IgnoresParticleHitsByShape() const { return false; }
    virtual bool IgnoresParticleHitsByBody() const { return false; }

    // Colliders this one must not touch, ascending by address.
    const dynamic_array<const Collider*>& GetIgnoreList() const { return m_IgnoreList; }
    // Binary search of the ignore list.
    bool IsIgnoring(const Collider* other) const;
    // Keeps the list sorted; adding twice keeps one entry.
    void SetIgnoring(const Collider* other, bool ignore);

protected:
    physx::PxShape* m_Shape = nullptr;
    uint8_t m_Enabled = 1;
    dynamic_array<const Collider*> m_IgnoreList;
};

// A capsule collider's parameters and what the kit makes of them: the kit
// capsule lies along its x axis.
class CapsuleCollider : public Collider
{
public:
    using Collider::Collider;

    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    // 0 x, 1 y, 2 z.
    int32_t GetDirection() const { return m_Direction; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius) { m_Radius = radius; }
    void SetDirection(int32_t direction) { m_Direction = direction; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    // Stores the height and resizes the shape's cylinder, keeping its radius.
    void SetHeight(float height);

protected:
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
};

struct CapsuleRadiusAndHeight
{
    float radius;
    // The length of the cylinder between the two caps.
    float cylinder;
};
// The world-scaled radius and cylinder, each at least 0.00001.
CapsuleRadiusAndHeight GetCapsuleRadiusAndHeight(const CapsuleCollider& capsule);
// Turns the kit capsule's x axis onto the direction axis.
Quaternionf GetCapsuleRotation(int32_t axis);
struct CapsuleWorldPose
{
    Vector3f position;
    Quaternionf rotation;
};
CapsuleWorldPose GetCapsuleWorldPose(const CapsuleCollider& capsule);
