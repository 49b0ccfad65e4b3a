#pragma once

// The physics module operations that meshes call through GetIPhysics: collision
// meshes made from baked bytes or cooked from a mesh, and their release; the
// skinned vertices handed to a cloth and the cloth's bounds.

#include <cstddef>
#include <cstdint>

struct AABB;
class Mesh;
struct Matrix4x4f;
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
    // Skinned vertices for the cloth: positions, normals and tangents (each
    // may be null but the positions) at the given byte stride.
    virtual void SetClothVertices(PhysicsCloth* cloth, const void* vertices, const void* normals, const void* tangents,
                                  int32_t vertexCount, int32_t stride, int32_t flags) = 0;
    // The simulated cloth's bounds in world space.
    virtual AABB GetClothBounds(PhysicsCloth* cloth) = 0;
};
