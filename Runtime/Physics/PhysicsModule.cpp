/*
 * Answers the engine's physics requests by narrowing general component and opaque pointers to
 * concrete physics types, then forwarding the work to those objects, the physics manager or the
 * kit. Where a pointer is checked and turns out null or of another type, the call does nothing or
 * gives a neutral result instead of raising an error. The class adds no fields of its own; the
 * state kept here is one global instance. CreatePhysicsModule constructs and registers it, and
 * DestroyPhysicsModule unregisters and frees it.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include "Runtime/Physics/Cloth.h"

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionMesh.h"
#include "Runtime/Physics/KitConversion.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

#include <cstring>

using namespace physx;

namespace
{
PhysicsModule* g_PhysicsModule = nullptr;

// Gives null both for a null pointer and for a component of another type, so callers need one
// check for the two cases.
Rigidbody* AsRigidbodyRecord(Component* component)
{
    return dynamic_cast<Rigidbody*>(component);
}
} // namespace

void PhysicsModule::SetRigidbodyState(Component* component, const RigidbodyState& state)
{
    Rigidbody* body = AsRigidbodyRecord(component);
    if (body == nullptr)
        return;
    body->SetPosition(state.position);
    body->SetRotation(state.rotation);
    body->SetVelocity(state.velocity);
    body->SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(Component* component, RigidbodyState& state)
{
    Rigidbody* body = AsRigidbodyRecord(component);
    // Without an actor there is no pose to read, and state keeps whatever the caller put in it.
    if (body == nullptr || body->GetActor() == nullptr)
        return;
    const PxTransform pose = body->GetActor()->getGlobalPose();
    state.position = FromKitVector(pose.p);
    state.rotation = FromKitQuaternion(pose.q);
    state.velocity = FromKitVector(body->GetActor()->getLinearVelocity());
    state.angularVelocity = FromKitVector(body->GetActor()->getAngularVelocity());
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Component* component)
{
    Rigidbody* body = AsRigidbodyRecord(component);
    // A missing body or actor reads as standing still, unlike GetRigidbodyState, which leaves its
    // output alone.
    if (body == nullptr || body->GetActor() == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return FromKitVector(body->GetActor()->getLinearVelocity());
}

Vector3f PhysicsModule::GetGravity()
{
    return GetPhysicsManager().GetGravity();
}

void PhysicsModule::SetCapsuleHeight(Component* capsule, float height)
{
    if (auto* collider = dynamic_cast<CapsuleCollider*>(capsule))
        collider->SetHeight(height);
}

ScriptingObject* PhysicsModule::ConvertCollisionToScripting(const void* record)
{
    return record != nullptr ? CreateCollisionFromContact(*static_cast<const ContactRecord*>(record)) : nullptr;
}

int32_t PhysicsModule::GetColliderWord(Component* component)
{
    // No caller; the field's meaning is the concrete collider's.
    auto* collider = dynamic_cast<Collider*>(component);
    if (collider == nullptr)
        return 0;
    int32_t word;
    std::memcpy(&word, reinterpret_cast<const char*>(collider) + sizeof(Component), sizeof(word));
    return word;
}

int32_t PhysicsModule::GetMeshColliderMeshID(Component* meshCollider)
{
    auto* collider = dynamic_cast<Collider*>(meshCollider);
    return collider != nullptr ? collider->GetMeshInstanceID() : 0;
}

PhysicsCollisionMesh* PhysicsModule::CreateCollisionMesh(Mesh& mesh, PhysicsMeshKind kind, const Matrix4x4f& transform,
                                                         int32_t options)
{
    // Only kPhysicsMeshConvex takes the convex path. The kind also decides which release method
    // fits later, because the returned pointer no longer tells the two apart.
    return static_cast<PhysicsCollisionMesh*>(
        CreateCollisionMeshFromMesh(mesh, kind == kPhysicsMeshConvex, transform, options));
}

void PhysicsModule::BakeCollisionMesh(Mesh& mesh, bool convex, uint32_t targetPlatform, dynamic_array<uint8_t>& bytes)
{
    ::BakeCollisionMesh(mesh, convex, targetPlatform, bytes);
}

void PhysicsModule::UpdateCloth(PhysicsCloth* cloth, void* vertexData, const void* positions, const void* normals,
                                int32_t vertexCount, int32_t stride, bool readBack)
{
    // The positions lie in the vertex data the cloth later writes back into.
    (void)positions, (void)vertexCount;
    if (cloth == nullptr)
        return;
    auto* component = reinterpret_cast<Cloth*>(cloth);
    component->UpdateFromRenderer(vertexData, const_cast<void*>(normals), stride);
    if (readBack)
        component->ReadBack();
}

void PhysicsModule::ReleaseKitObject(void* object)
{
    if (object != nullptr)
        static_cast<PxActor*>(object)->release();
}

void* PhysicsModule::CreateKitObject(void* argument)
{
    // The kit stand-in has no creation operation between its triangle-mesh
    // and convex-mesh creations; nothing calls this.
    (void)argument;
    return nullptr;
}

void PhysicsModule::ReleaseTriangleMesh(PhysicsCollisionMesh* mesh)
{
    // The pointer is reinterpreted without a type check, so a mesh created as convex must go to
    // ReleaseConvexMesh instead.
    if (mesh != nullptr)
        reinterpret_cast<PxTriangleMesh*>(mesh)->release();
}

void PhysicsModule::ReleaseConvexMesh(PhysicsCollisionMesh* mesh)
{
    if (mesh != nullptr)
        reinterpret_cast<PxConvexMesh*>(mesh)->release();
}

PhysicsCollisionMesh* PhysicsModule::CreateCollisionMeshFromBytes(PhysicsMeshKind kind, const void* bytes,
                                                                  size_t length)
{
    // Checked before the narrowing cast: a length of 4294967296 would otherwise become 0 and the
    // mesh would be read from the wrong size.
    if (length > UINT32_MAX)
        return nullptr;
    return static_cast<PhysicsCollisionMesh*>(
        ::CreateCollisionMeshFromBytes(kind == kPhysicsMeshConvex, bytes, static_cast<uint32_t>(length)));
}

void PhysicsModule::FreeMemory(void* block)
{
    // The block must have been allocated under the same kMemNewDelete label.
    if (block != nullptr)
        KAVEL_FREE(kMemNewDelete, block);
}

AABB PhysicsModule::GetClothBounds(PhysicsCloth* cloth)
{
    // No cloth gives a box of zero size at the origin.
    if (cloth == nullptr)
        return AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    return reinterpret_cast<Cloth*>(cloth)->GetLocalBounds();
}

void CreatePhysicsModule()
{
    // Allocation and construction are separate steps, and registration comes last so that the
    // interface slot receives a finished object.
    void* memory = KAVEL_MALLOC_ALIGNED(kMemPhysics, sizeof(PhysicsModule), 16);
    g_PhysicsModule = new (memory) PhysicsModule();
    SetIPhysics(g_PhysicsModule);
}

void DestroyPhysicsModule()
{
    if (g_PhysicsModule == nullptr)
        return;
    // The slot is cleared only while it still points at this instance, so another registered
    // implementation stays in place. This happens before destruction, so the slot is not left
    // dangling.
    if (GetIPhysics() == g_PhysicsModule)
        SetIPhysics(nullptr);
    // Placement new needs an explicit destructor call, followed by a free under the label used for
    // the allocation.
    g_PhysicsModule->~PhysicsModule();
    KAVEL_FREE(kMemPhysics, g_PhysicsModule);
    g_PhysicsModule = nullptr;
}
