#pragma once

// The base of the 3D colliders: a component that owns one kit shape, with an
// enabled flag and the list of colliders it must not touch. The concrete
// colliders create the shapes; the base is what contact reports, filters and
// queries see of them.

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

    // Null when the collider has no shape.
    physx::PxShape* GetShape() const { return m_Shape; }
    bool GetEnabled() const { return m_Enabled != 0; }

    // The rigid-body component the collider is attached to, or null.
    virtual Component* GetRigidbody() const = 0;
    // Rebuilds the shape (no explicit rigid body).
    virtual void Recreate() = 0;
    // The transform moved (the change mask of "OnTransformChanged").
    virtual void TransformChanged(int32_t changeMask) = 0;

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
