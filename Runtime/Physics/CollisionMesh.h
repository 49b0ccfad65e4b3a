#pragma once

// The road from an engine mesh to a kit collision mesh: the collision data a
// mesh yields (welded positions, triangle indices, the remap of the original
// vertices), cooking it through an in-memory stream, and baking it to bytes
// for a target platform.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>
#include <string>

class Mesh;
struct Matrix4x4f;

// A growable byte stream the cooker writes and the physics object reads.
// Over a caller's buffer it only reads that buffer; without one it owns its
// memory and grows as it is written.
class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    MemoryStream(const void* buffer, uint32_t length);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    physx::PxU32 write(const void* source, physx::PxU32 count) override;
    // An owned stream hands out what was written, a borrowed one its buffer.
    physx::PxU32 read(void* destination, physx::PxU32 count) override;

    const uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetWrittenLength() const { return m_WrittenLength; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }

private:
    uint8_t* m_Buffer;
    bool m_OwnsBuffer;
    uint32_t m_ReadPosition = 0;
    uint32_t m_WrittenLength = 0;
    uint32_t m_Capacity;
};

// "Mesh asset path \"…\" Mesh name \"…\"", the tail of every message below.
std::string GetMeshDescriptionForLog(const Mesh& mesh);

// The mesh's positions welded, its sub-meshes as one triangle list of the
// welded vertices, and each original vertex's new index. False (with an
// error naming the mesh, except for a mesh without vertices) when the mesh
// has no CPU data, a non-finite position, a sub-mesh without indices, of a
// topology other than triangles or strips, or with an index beyond the
// vertices.
bool ExtractCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices,
                              dynamic_array<uint16_t>& remap);

// Cook options: bit 1 transforms the positions, bit 4 flips the triangles'
// normals (triangle meshes only).
enum CollisionCookOptions : int32_t
{
    kCollisionCookTransform = 1,
    kCollisionCookFlipNormals = 4,
};

// Extracts and cooks into stream; false when either fails.
bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, int32_t options,
                       physx::PxOutputStream& stream);
// The kit's convex mesh (convex) or triangle mesh, or null.
void* CreateCollisionMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, int32_t options);
// Cooked bytes for another platform; empty when cooking fails. The cooker's
// parameters are back as they were afterwards. Main thread only.
void BakeCollisionMesh(const Mesh& mesh, bool convex, uint32_t targetPlatform, dynamic_array<uint8_t>& bytes);
// The kit mesh read from cooked bytes, or null when the kit refuses them.
void* CreateCollisionMeshFromBytes(bool convex, const void* bytes, uint32_t length);
