#pragma once

// The physics module's interface object: what the rest of the engine may ask
// of 3D physics without depending on it.

#include "Runtime/Core/Modules/PhysicsInterface.h"

class PhysicsModule : public IPhysics
{
public:
    void SetRigidbodyState(Component* rigidbody, const RigidbodyState& state) override;
    void GetRigidbodyState(Component* rigidbody, RigidbodyState& state) override;
    Vector3f GetRigidbodyVelocity(Component* rigidbody) override;
    Vector3f GetGravity() override;
    void SetCapsuleHeight(Component* capsule, float height) override;
    ScriptingObject* ConvertCollisionToScripting(const void* record) override;
    int32_t GetColliderWord(Component* collider) override;
    int32_t GetMeshColliderMeshID(Component* meshCollider) override;
    PhysicsCollisionMesh* CreateCollisionMesh(Mesh& mesh, PhysicsMeshKind kind, const Matrix4x4f& transform,
                                              int32_t options) override;
    void BakeCollisionMesh(Mesh& mesh, bool convex, uint32_t targetPlatform, dynamic_array<uint8_t>& bytes) override;
    void UpdateCloth(PhysicsCloth* cloth, void* vertexData, const void* positions, const void* normals,
                     int32_t vertexCount, int32_t stride, bool readBack) override;
    void ReleaseKitObject(void* object) override;
    void* CreateKitObject(void* argument) override;
    void ReleaseTriangleMesh(PhysicsCollisionMesh* mesh) override;
    void ReleaseConvexMesh(PhysicsCollisionMesh* mesh) override;
    PhysicsCollisionMesh* CreateCollisionMeshFromBytes(PhysicsMeshKind kind, const void* bytes,
                                                       size_t length) override;
    void FreeMemory(void* block) override;
    AABB GetClothBounds(PhysicsCloth* cloth) override;
};

// The module's initialisation and cleanup: the interface object made and
// registered with SetIPhysics, then freed and unregistered.
void CreatePhysicsModule();
void DestroyPhysicsModule();
