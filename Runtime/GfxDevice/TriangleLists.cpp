#include "Runtime/GfxDevice/TriangleLists.h"

void WriteQuadsAsTriangles(const uint16_t* quadIndices, uint32_t count, uint16_t* triangles)
{
    for (uint32_t quad = 0; quad + 4 <= count; quad += 4, triangles += 6)
    {
        uint16_t v[4];
        for (uint32_t i = 0; i < 4; ++i)
            v[i] = quadIndices != nullptr ? quadIndices[quad + i] : uint16_t(quad + i);
        const uint16_t list[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        for (uint32_t i = 0; i < 6; ++i)
            triangles[i] = list[i];
    }
}

void AppendStripAsTriangles(const uint16_t* strip, size_t count, dynamic_array<uint16_t>& triangles)
{
    for (size_t l = 0; l + 2 < count; ++l)
    {
        const uint16_t a = strip[l], b = strip[l + 1], c = strip[l + 2];
        if (a == b || b == c || a == c)
            continue;
        const bool odd = (l & 1) != 0;
        triangles.push_back(odd ? b : a);
        triangles.push_back(odd ? a : b);
        triangles.push_back(c);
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
        triangles.clear();
        if (strip)
            AppendStripAsTriangles(indices.data() + first, subMesh.indexCount, triangles);
        else
        {
            triangles.resize_uninitialized(subMesh.indexCount / 4 * 6);
            WriteQuadsAsTriangles(indices.data() + first, subMesh.indexCount, triangles.data());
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
