#pragma once

// A physics module that records the calls meshes make, installed through
// SetIPhysics for its lifetime. Handles are 1, 2, 3 … in creation order.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class RecordingPhysics : public IPhysics
{
public:
    RecordingPhysics() { SetIPhysics(this); }
    ~RecordingPhysics() override { SetIPhysics(nullptr); }

    PhysicsCollisionMesh* CreateMeshFromBakedData(PhysicsMeshKind kind, const void*, size_t length) override
    {
        calls.push_back("Baked " + std::to_string(kind) + " " + std::to_string(length));
        return Next();
    }
    PhysicsCollisionMesh* CookMesh(Mesh&, PhysicsMeshKind kind, const Matrix4x4f& transform, int32_t flags) override
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        const bool isIdentity = std::memcmp(&transform, &identity, sizeof(identity)) == 0;
        calls.push_back("Cook " + std::to_string(kind) + (isIdentity ? " identity " : " other ") +
                        std::to_string(flags));
        return Next();
    }
    void ReleaseTriangleMesh(PhysicsCollisionMesh* mesh) override { calls.push_back("ReleaseTriangle " + Name(mesh)); }
    void ReleaseConvexMesh(PhysicsCollisionMesh* mesh) override { calls.push_back("ReleaseConvex " + Name(mesh)); }

    std::vector<std::string> calls;

private:
    PhysicsCollisionMesh* Next() { return reinterpret_cast<PhysicsCollisionMesh*>(++m_Count); }
    static std::string Name(PhysicsCollisionMesh* mesh) { return std::to_string(reinterpret_cast<uintptr_t>(mesh)); }
    uintptr_t m_Count = 0;
};
