#pragma once

// The collision meshes the physics module keeps for a mesh: cooked when the
// mesh finishes loading, flagged dirty when its geometry changes.

#include <cstdint>

class Mesh;
class PhysicsCollisionMesh;

// Bits of a mesh's usage flags.
constexpr int32_t kMeshUsageConvexCollision = 2;
constexpr int32_t kMeshUsageTriangleCollision = 4;

class MeshCollisionData
{
public:
    MeshCollisionData() { Init(); }
    ~MeshCollisionData() { Release(); }
    MeshCollisionData(const MeshCollisionData&) = delete;
    MeshCollisionData& operator=(const MeshCollisionData&) = delete;

    void Init();
    // Creates, through the physics module, each wanted kind that does not
    // exist yet: a triangle mesh for kMeshUsageTriangleCollision, a convex one
    // for kMeshUsageConvexCollision. Without the module nothing is made.
    void Cook(Mesh& mesh, int32_t usageFlags);
    // Flags the meshes for rebuilding; only when one exists.
    void MarkDirty();
    // The triangle mesh, then the convex one, released through the module.
    void Release();

    PhysicsCollisionMesh* GetConvexMesh() const { return m_ConvexMesh; }
    PhysicsCollisionMesh* GetTriangleMesh() const { return m_TriangleMesh; }
    void SetConvexMesh(PhysicsCollisionMesh* mesh) { m_ConvexMesh = mesh; }
    void SetTriangleMesh(PhysicsCollisionMesh* mesh) { m_TriangleMesh = mesh; }
    bool IsDirty() const { return m_Dirty; }
    void ClearDirty() { m_Dirty = false; }

private:
    uint64_t m_Reserved[2];
    PhysicsCollisionMesh* m_ConvexMesh;
    PhysicsCollisionMesh* m_TriangleMesh;
    bool m_Dirty;
};
