#pragma once

// The physics module operations that meshes call through GetIPhysics: collision
// meshes made from baked bytes or cooked from a mesh, and their release; the
// skinned vertices handed to a cloth and the cloth's bounds; the ray cast
// cameras use to find what lies under the pointer.

#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

struct AABB;
class GameObject;
class Mesh;
struct Matrix4x4f;
struct Ray;
// A cloth of the physics module; opaque to its callers.
class PhysicsCloth;
// A collision mesh of the physics module; opaque to its callers.
class PhysicsCollisionMesh;

enum PhysicsMeshKind : int32_t
{
    kPhysicsMeshTriangles = 0,
    kPhysicsMeshConvex = 1,
};

class IPhysics
{
public:
    virtual ~IPhysics() = default;
    virtual PhysicsCollisionMesh* CreateMeshFromBakedData(PhysicsMeshKind kind, const void* bytes, size_t length) = 0;
    virtual PhysicsCollisionMesh* CookMesh(Mesh& mesh, PhysicsMeshKind kind, const Matrix4x4f& transform,
                                           int32_t flags) = 0;
    virtual void ReleaseTriangleMesh(PhysicsCollisionMesh* mesh) = 0;
    virtual void ReleaseConvexMesh(PhysicsCollisionMesh* mesh) = 0;
    // The scene's gravity acceleration in world space.
    virtual Vector3f GetGravity() = 0;
    // Skinned vertices for the cloth: positions, normals and tangents (each
    // may be null but the positions) at the given byte stride.
    virtual void SetClothVertices(PhysicsCloth* cloth, const void* vertices, const void* normals, const void* tangents,
                                  int32_t vertexCount, int32_t stride, int32_t flags) = 0;
    // The simulated cloth's bounds in world space.
    virtual AABB GetClothBounds(PhysicsCloth* cloth) = 0;
    // The game object of the first collider the ray (unit direction) hits
    // within distance on the layers of mask, or null. A module without scene
    // queries hits nothing.
    virtual GameObject* RaycastForGameObject(const Ray& ray, float distance, uint32_t mask,
                                             int32_t triggerInteraction)
    {
        (void)ray, (void)distance, (void)mask, (void)triggerInteraction;
        return nullptr;
    }
};

// The 2D physics module's operations reached through GetIPhysics2D.
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // One fixed step of the 2D world with the write-back to the transforms.
    virtual void FixedUpdate() = 0;
    // The per-frame interpolation or extrapolation of the bodies that ask.
    virtual void InterpolatePoses() = 0;
    // As IPhysics::RaycastForGameObject, against 2D colliders. A module
    // without 2D queries hits nothing.
    virtual GameObject* RaycastForGameObject(const Ray& ray, float distance, uint32_t mask)
    {
        (void)ray, (void)distance, (void)mask;
        return nullptr;
    }
};
