#pragma once

// The physics module operations that meshes call through GetIPhysics: collision
// meshes made from baked bytes or cooked from a mesh, and their release.

#include <cstddef>
#include <cstdint>

class Mesh;
struct Matrix4x4f;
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
};
