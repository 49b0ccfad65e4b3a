#pragma once

// A mesh's CPU payload, shared copy-on-write with the render thread and jobs:
// vertex data, 16-bit index buffer, sub-meshes, bind poses and bone
// influences with their derived skin caches.

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Meshes/MeshSkin.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstddef>
#include <cstdint>

struct BlendShapeData;

struct SubMesh
{
    KAVEL_DECLARE_TRANSFER_STRUCT(SubMesh)
    static constexpr bool kMightContainReferences = false;

    // Where the triangle-list copy of a strip or quad sub-mesh lies in the
    // uploaded index buffer; set at upload, not stored.
    uint32_t triangulatedFirstByte = 0;
    uint32_t triangulatedIndexCount = 0;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    uint32_t firstByte = 0; // of its first index in the index buffer
    uint32_t indexCount = 0;
    int32_t topology = 0; // 0 triangles, 1 strip, 2 quads; others kept as stored
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

class SharedMeshData : public ThreadSharedObject
{
public:
    // One sub-mesh, all zero.
    SharedMeshData();
    // A deep copy for a holder of its own.
    SharedMeshData(const SharedMeshData& other);
    SharedMeshData& operator=(const SharedMeshData&) = delete;

    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    size_t GetIndexCount() const { return m_IndexBuffer.size() / 2; }
    const uint16_t* GetIndices() const { return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data()); }

    // The sub-mesh's first index, or null when the index buffer is empty or
    // its first byte lies outside it.
    const uint16_t* GetSubMeshIndexData(size_t subMesh) const;
    // Its index count, cut to what the index buffer holds.
    uint32_t GetSubMeshIndexCountInBuffer(size_t subMesh) const;
    // Cuts every sub-mesh's range to the index buffer (for stored data).
    void ClampSubMeshesToIndexBuffer();

    void FreeSkinCaches();

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer{kMemVertexData};
    dynamic_array<SubMesh> m_SubMeshes{kMemGeometry};
    dynamic_array<Matrix4x4f> m_BindPose{kMemGeometry};
    dynamic_array<BoneInfluence> m_Skin{kMemGeometry};
    dynamic_array<BoneInfluence2> m_TwoBoneWeights{kMemGeometry};
    dynamic_array<int32_t> m_OneBoneIndices{kMemGeometry};
};

// Bounds of every position (3-float position channel only) and of every
// blend-shape vertex moved by its full delta; zero without vertices. Shape
// vertices beyond the vertex data are skipped.
AABB CalculateMeshBounds(const SharedMeshData& data, const BlendShapeData& shapes);
// Bounds of the positions the sub-mesh's indices reference (no blend
// shapes); zero when it references none. Indices at or beyond the vertex
// count are skipped.
AABB CalculateSubMeshBounds(const SharedMeshData& data, size_t subMesh);
