#pragma once

// Quads and triangle strips as triangle lists, for devices that draw only
// lists: the dynamic vertex buffer's emulated quads and mesh upload. Strips
// follow StripToTriangles (Runtime/Core/Geometry/TriangleStrip.h).

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

// Writes the (count / 4) * 6 indices of the complete quads among count
// source indices: (a, b, c, d) gives (a, b, c) and (a, c, d). Without source
// indices the quads are the consecutive vertices 4k .. 4k + 3.
void WriteQuadsAsTriangles(const uint16_t* quadIndices, uint32_t count, uint16_t* triangles);

// The index fields of a mesh sub-mesh that the triangle-list copy reads and fills.
struct SubMeshIndexRanges
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstByte = 0; // into the mesh's 16-bit index array
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t triangulatedFirstByte = 0;
    uint32_t triangulatedIndexCount = 0;
};

// Appends a triangle-list copy of every strip (over 2 indices) and quad
// (over 3 indices) sub-mesh to the index array and points the sub-mesh's
// triangulated range at it. Other sub-meshes are left as they are.
void AppendTriangleListCopies(SubMeshIndexRanges* subMeshes, size_t count, dynamic_array<uint16_t>& indices);

// The device draw range of a sub-mesh. Quads (stripsAsLists clear) or strips
// (stripsAsLists set) are drawn from their triangle-list copy.
DrawRange MakeSubMeshDrawRange(const SubMeshIndexRanges& subMesh, bool stripsAsLists);
