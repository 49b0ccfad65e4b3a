/*
 * Creates and releases a mesh's physics collision meshes through the physics module, holding one
 * pointer per kind; a null pointer means that kind can still be cooked.
 */
#include "Runtime/Meshes/MeshCollision.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"

// Overwrites the pointers without releasing them, so any existing meshes must go through Release
// first.
void MeshCollisionData::Init()
{
    m_Reserved[0] = m_Reserved[1] = 0;
    m_ConvexMesh = nullptr;
    m_TriangleMesh = nullptr;
    m_Dirty = false;
}

void MeshCollisionData::Cook(Mesh& mesh, int32_t usageFlags)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    // Flags of 6 request both kinds; an existing mesh is kept, even when marked dirty.
    if ((usageFlags & kMeshUsageTriangleCollision) != 0 && m_TriangleMesh == nullptr)
        m_TriangleMesh = physics->CreateCollisionMesh(mesh, kPhysicsMeshTriangles, identity, 0);
    if ((usageFlags & kMeshUsageConvexCollision) != 0 && m_ConvexMesh == nullptr)
        m_ConvexMesh = physics->CreateCollisionMesh(mesh, kPhysicsMeshConvex, identity, 0);
}

void MeshCollisionData::MarkDirty()
{
    if (m_ConvexMesh != nullptr || m_TriangleMesh != nullptr)
        m_Dirty = true;
}

void MeshCollisionData::Release()
{
    IPhysics* physics = GetIPhysics();
    if (m_TriangleMesh != nullptr && physics != nullptr)
        physics->ReleaseTriangleMesh(m_TriangleMesh);
    // Cleared even without the module, so a repeated Release does nothing and Cook can create
    // again.
    m_TriangleMesh = nullptr;
    if (m_ConvexMesh != nullptr && physics != nullptr)
        physics->ReleaseConvexMesh(m_ConvexMesh);
    m_ConvexMesh = nullptr;
}
