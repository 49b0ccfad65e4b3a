/*
 * Rewrites quads and strips as lists of 16-bit triangle indices. For sub-meshes the lists go
 * behind the original indices and their place is recorded in the sub-mesh; MakeSubMeshDrawRange
 * relies on that record, so the copies have to be appended first.
 */
#include "Runtime/GfxDevice/TriangleLists.h"

#include "Runtime/Core/Geometry/TriangleStrip.h"
#include "Runtime/GfxDevice/DynamicBatching.h"

#include <cstring>

void WriteQuadsAsTriangles(const uint16_t* quadIndices, uint32_t count, uint16_t* triangles)
{
    if (quadIndices != nullptr)
    {
        ExpandQuadIndices(triangles, quadIndices, count);
        return;
    }
    // The first four indices of a quad (a, a + 1, a + 2, a) go as one 16-bit
    // lane vector that counts on by 4, wrapping per lane as the indices do;
    // the last two are written on their own.
    using QuadLanes = uint16_t __attribute__((vector_size(8)));
    QuadLanes first = {0, 1, 2, 0};
    const QuadLanes step = {4, 4, 4, 4};
    // Only complete quads are written: a count of 10 gives quads at 0 and 4 and stops at 8.
    for (uint32_t v = 0; v + 4 <= count; v += 4, triangles += 6)
    {
        // The output is only sure to be aligned for 16-bit values, so the lanes are copied rather
        // than stored through a vector pointer.
        std::memcpy(triangles, &first, sizeof(first));
        triangles[4] = first[2];
        // The sum is computed as int, and the cast brings it back to 16 bits.
        triangles[5] = uint16_t(first[2] + 1);
        first += step;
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
        // A range that runs past the index array is skipped too, leaving its triangulated fields
        // as they were.
        if ((!strip && !quads) || first + subMesh.indexCount > indices.size())
            continue;
        // Built aside: appending may move the source.
        const uint16_t* source = indices.data() + first;
        if (strip)
        {
            // Degenerate triangles are left out, so the size has to be counted first.
            triangles.resize_uninitialized(3 * CountStripTriangles(source, subMesh.indexCount));
            StripToTriangles(source, subMesh.indexCount, triangles.data());
        }
        else
        {
            triangles.resize_uninitialized(subMesh.indexCount / 4 * 6);
            ExpandQuadIndices(triangles.data(), source, subMesh.indexCount);
        }
        // Read before the insert, while the array's end is still the start of the copy.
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
    // A sub-mesh too short for a copy has a triangulated count of 0 by default, so its range draws
    // nothing.
    if (subMesh.topology == listed)
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = int32_t(subMesh.triangulatedFirstByte);
        range.indexCount = int32_t(subMesh.triangulatedIndexCount);
    }
    return range;
}
