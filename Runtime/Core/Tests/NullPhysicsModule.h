/*
 * Gives test fakes a stateless base for the physics interface. What a setter receives is dropped,
 * so no getter reflects an earlier call and the order of calls does not matter.
 */
#pragma once

// A physics module whose every operation does nothing and answers zero or
// null; test fakes override the operations they watch. Test code only.

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"

class NullPhysicsModule : public IPhysics
{
public:
    void SetRigidbodyState(Component*, const RigidbodyState&) override {}
    // The output state is left untouched, so the caller sees whatever it held before the call.
    void GetRigidbodyState(Component*, RigidbodyState&) override {}
    Vector3f GetRigidbodyVelocity(Component*) override { return Vector3f(0.0f, 0.0f, 0.0f); }
    // The exception to the zero answers: gravity points down the y axis at 9.81.
    Vector3f GetGravity() override { return Vector3f(0.0f, -9.81f, 0.0f); }
    void SetCapsuleHeight(Component*, float) override {}
    ScriptingObject* ConvertCollisionToScripting(const void*) override { return nullptr; }
    int32_t GetColliderWord(Component*) override { return 0; }
    int32_t GetMeshColliderMeshID(Component*) override { return 0; }
    // Callers get null for each mesh kind; the release methods below ignore their argument, so
    // passing that null back is harmless.
    PhysicsCollisionMesh* CreateCollisionMesh(Mesh&, PhysicsMeshKind, const Matrix4x4f&, int32_t) override
    {
        return nullptr;
    }
    void BakeCollisionMesh(Mesh&, bool, uint32_t, dynamic_array<uint8_t>&) override {}
    void UpdateCloth(PhysicsCloth*, void*, const void*, const void*, int32_t, int32_t, bool) override {}
    void ReleaseKitObject(void*) override {}
    void* CreateKitObject(void*) override { return nullptr; }
    void ReleaseTriangleMesh(PhysicsCollisionMesh*) override {}
    void ReleaseConvexMesh(PhysicsCollisionMesh*) override {}
    PhysicsCollisionMesh* CreateCollisionMeshFromBytes(PhysicsMeshKind, const void*, size_t) override
    {
        return nullptr;
    }
    // Frees nothing, so a fake that hands out allocated memory has to override this as well.
    void FreeMemory(void*) override {}
    AABB GetClothBounds(PhysicsCloth*) override { return AABB(); }
};
