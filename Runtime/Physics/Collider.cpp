/*
 * Handles the messages sent to colliders, works out how a capsule collider is scaled and posed,
 * and maintains the sorted ignore list. InitializeClass registers three free functions, which cast
 * the receiver to Collider and forward to its methods. The layer and height updates edit an
 * existing shape in place and do nothing to the kit while m_Shape is null, whereas a forced
 * recreate goes through the concrete class's Recreate. The capsule functions read the game
 * object's transform on each call and cache nothing.
 */
#include "Runtime/Physics/Collider.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cmath>

KAVEL_IMPLEMENT_ABSTRACT_CLASS(Collider)

namespace
{
void ColliderLayersChangedMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<Collider*>(receiver)->OnLayersChanged();
}

void ColliderForceRecreateMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<Collider*>(receiver)->OnForceRecreate();
}

void ColliderTransformChangedMessage(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
}

// Null when there is no game object or it has no transform; the capsule functions then use unit
// scale and an unmoved centre.
const Transform* ColliderTransform(const Collider& collider)
{
    GameObject* go = collider.GetGameObjectPtr();
    return go != nullptr ? static_cast<const Transform*>(go->QueryComponentDerivedFrom(Transform::kClassID)) : nullptr;
}
} // namespace

void Collider::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnLayersChanged, &ColliderLayersChangedMessage, kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kForceRecreateCollider, &ColliderForceRecreateMessage,
                                       kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &ColliderTransformChangedMessage,
                                       kMessageParamInt);
}

void Collider::OnLayersChanged()
{
    if (m_Shape == nullptr)
        return;
    physx::PxFilterData simulation = m_Shape->getSimulationFilterData();
    physx::PxFilterData query = m_Shape->getQueryFilterData();
    const uint32_t layer = GetGameObjectPtr() != nullptr ? GetGameObject().GetLayer() : 0;
    // Widened to 64 bits so that the shift by 32 below is also defined where pointers have 32
    // bits.
    const uint64_t address = reinterpret_cast<uintptr_t>(this);
    // Only the low byte carries the layer: 0x1203 with layer 5 becomes 0x1205. Both filters
    // receive this word, built from the simulation filter's upper bits; word2 of each stays as
    // read.
    const uint32_t word0 = (simulation.word0 & ~0xFFu) | (layer & 0xFFu);
    for (physx::PxFilterData* data : {&simulation, &query})
    {
        data->word0 = word0;
        data->word1 = static_cast<uint32_t>(address);
        data->word3 = static_cast<uint32_t>(address >> 32);
    }
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::OnForceRecreate()
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActiveInHierarchy() && GetEnabled())
        Recreate();
}

// ---------------------------------------------------------------- capsules

CapsuleRadiusAndHeight GetCapsuleRadiusAndHeight(const CapsuleCollider& capsule)
{
    const Transform* transform = ColliderTransform(capsule);
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    const float s[3] = {scale.x, scale.y, scale.z};
    const int32_t axis = capsule.GetDirection() >= 0 && capsule.GetDirection() <= 2 ? capsule.GetDirection() : 1;
    const float h = std::max(std::fabs(capsule.GetHeight() * s[axis]), 0.00001f);
    // The caps stay round, so the larger of the two scales across the axis wins. With radius 0.5,
    // height 2, direction y and scale (1, 2, 3), h is 4, r is 1.5 and the cylinder is 1.
    const float r = capsule.GetRadius() * std::max(std::fabs(s[(axis + 1) % 3]), std::fabs(s[(axis + 2) % 3]));
    float cylinder = h - 2.0f * r;
    // A capsule no taller than its two caps would give zero or less: height 2 with r 1.5 gives -1,
    // raised to 0.00001.
    if (cylinder < 0.00001f)
        cylinder = 0.00001f;
    return {std::max(r, 0.00001f), cylinder};
}

Quaternionf GetCapsuleRotation(int32_t axis)
{
    if (axis == 1)
        return Quaternionf(0.0f, 0.0f, -0.7071068f, 0.7071068f);
    if (axis == 2)
        return Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f);
    return Quaternionf::Identity();
}

CapsuleWorldPose GetCapsuleWorldPose(const CapsuleCollider& capsule)
{
    const Transform* transform = ColliderTransform(capsule);
    if (transform == nullptr)
        return {capsule.GetCenter(), GetCapsuleRotation(capsule.GetDirection())};
    // The product applies the axis rotation first, then the transform's.
    return {transform->TransformPoint(capsule.GetCenter()),
            transform->GetRotation() * GetCapsuleRotation(capsule.GetDirection())};
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    physx::PxCapsuleGeometry geometry;
    if (!m_Shape->getCapsuleGeometry(geometry))
        return;
    // The kit wants half the cylinder without the caps: height 2 and radius 0.5 at unit scale give
    // 0.5.
    geometry.halfHeight = GetCapsuleRadiusAndHeight(*this).cylinder * 0.5f;
    m_Shape->setGeometry(geometry);
    // The rigid body's mass recomputation belongs to the rigid-body
    // component, which this program does not have.
}

Collider::Collider(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_IgnoreList(kMemPhysics) {}

bool Collider::IsIgnoring(const Collider* other) const
{
    return std::binary_search(m_IgnoreList.begin(), m_IgnoreList.end(), other);
}

void Collider::SetIgnoring(const Collider* other, bool ignore)
{
    // The first entry not below other is both the possible match and the insertion point that
    // keeps the order IsIgnoring's search relies on. Only this collider's list changes, not the
    // other's.
    const Collider** at = std::lower_bound(m_IgnoreList.begin(), m_IgnoreList.end(), other);
    const bool present = at != m_IgnoreList.end() && *at == other;
    if (ignore && !present)
        m_IgnoreList.insert(at, &other, &other + 1);
    else if (!ignore && present)
        m_IgnoreList.erase(at);
}
