#pragma once

// A physics module that records the calls meshes make, installed through
// SetIPhysics for its lifetime. Handles are 1, 2, 3 … in creation order.
// Cloth vertices are kept as handed over; every cloth has clothBounds.

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Core/Tests/NullPhysicsModule.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class RecordingPhysics : public NullPhysicsModule
{
public:
    RecordingPhysics() { SetIPhysics(this); }
    ~RecordingPhysics() override { SetIPhysics(nullptr); }

    PhysicsCollisionMesh* CreateCollisionMeshFromBytes(PhysicsMeshKind kind, const void*, size_t length) override
    {
        calls.push_back("Baked " + std::to_string(kind) + " " + std::to_string(length));
        return Next();
    }
    PhysicsCollisionMesh* CreateCollisionMesh(Mesh&, PhysicsMeshKind kind, const Matrix4x4f& transform,
                                              int32_t flags) override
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

    void UpdateCloth(PhysicsCloth* cloth, void*, const void* positions, const void* normals, int32_t vertexCount,
                     int32_t stride, bool readBack) override
    {
        calls.push_back("ClothVertices " + Name(cloth) + " " + std::to_string(vertexCount) + " " +
                        std::to_string(stride) + (normals != nullptr ? " n" : "") + " " + std::to_string(readBack));
        const auto* bytes = static_cast<const uint8_t*>(positions);
        clothVertices.clear();
        for (int32_t i = 0; i < vertexCount; ++i)
            clothVertices.push_back(*reinterpret_cast<const Vector3f*>(bytes + size_t(i) * size_t(stride)));
    }
    AABB GetClothBounds(PhysicsCloth*) override { return clothBounds; }

    std::vector<std::string> calls;
    std::vector<Vector3f> clothVertices;
    AABB clothBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

private:
    PhysicsCollisionMesh* Next() { return reinterpret_cast<PhysicsCollisionMesh*>(++m_Count); }
    template <class T> static std::string Name(T* handle)
    {
        return std::to_string(reinterpret_cast<uintptr_t>(handle));
    }
    uintptr_t m_Count = 0;
};
