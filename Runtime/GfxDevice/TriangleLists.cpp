#include "Runtime/GfxDevice/TriangleLists.h"

#include "Runtime/Core/Geometry/TriangleStrip.h"
#include "Runtime/GfxDevice/DynamicBatching.h"

void WriteQuadsAsTriangles(const uint16_t* quadIndices, uint32_t count, uint16_t* triangles)
{
    if (quadIndices != nullptr)
    {
        ExpandQuadIndices(triangles, quadIndices, count);
        return;
    }
    // Element by element: staging the six in a local array and copying it
    // reads back just-written halves in wider loads, which stalls each quad.
    for (uint32_t v = 0; v + 4 <= count; v += 4, triangles += 6)
    {
        const uint16_t a = uint16_t(v);
        triangles[0] = a, triangles[1] = uint16_t(a + 1), triangles[2] = uint16_t(a + 2);
        triangles[3] = a, triangles[4] = uint16_t(a + 2), triangles[5] = uint16_t(a + 3);
    }
}

void AppendTriangleListCopies(SubMeshIndexRanges* subMeshes, size_t count, dynamic_array<uint16_t>& indices)
{
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        SubMeshIndexRanges& subMesh = subMeshes[i];
        const bool strip = subMesh.topology == kPrimitiveTriangleStrip && subMesh.indexCount > 2;
        const bool quads = subMesh.topology == kPrimitiveQuads && subMesh.indexCount > 3;
        const size_t first = subMesh.firstByte / 2;
        if ((!strip && !quads) || first + subMesh.indexCount > indices.size())
            continue;
        // Built aside: appending may move the source.
        const uint16_t* source = indices.data() + first;
        if (strip)
        {
            triangles.resize_uninitialized(3 * CountStripTriangles(source, subMesh.indexCount));
            StripToTriangles(source, subMesh.indexCount, triangles.data());
        }
        else
        {
            triangles.resize_uninitialized(subMesh.indexCount / 4 * 6);
            ExpandQuadIndices(triangles.data(), source, subMesh.indexCount);
        }
        subMesh.triangulatedFirstByte = uint32_t(2 * indices.size());
        subMesh.triangulatedIndexCount = uint32_t(triangles.size());
        indices.insert(indices.end(), triangles.begin(), triangles.end());
    }
}

DrawRange MakeSubMeshDrawRange(const SubMeshIndexRanges& subMesh, bool stripsAsLists)
{
    DrawRange range;
    range.topology = subMesh.topology;
    range.firstIndexByte = int32_t(subMesh.firstByte);
    range.indexCount = int32_t(subMesh.indexCount);
    range.firstVertex = int32_t(subMesh.firstVertex);
    range.vertexCount = int32_t(subMesh.vertexCount);
    const int32_t listed = stripsAsLists ? kPrimitiveTriangleStrip : kPrimitiveQuads;
    if (subMesh.topology == listed)
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = int32_t(subMesh.triangulatedFirstByte);
        range.indexCount = int32_t(subMesh.triangulatedIndexCount);
    }
    return range;
}
