/*
 * Checks the conversion of strips and quads to triangle lists against index lists written out by
 * hand. It covers the copies appended to a mesh's index array, the choice between original and
 * copy in a draw range, and the expansion of quads that have no indices. The tests are table
 * driven and share no state.
 */
#include "Runtime/GfxDevice/TriangleLists.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TriangleListsTest, StripsAndQuadsOfSubMeshesGetTriangleListCopies)
{
    struct Case
    {
        int32_t topology;
        std::vector<uint16_t> source;
        std::vector<uint16_t> appended;
    };
    // In the first strip (0, 1, 2) is kept, (1, 2, 2) and (2, 2, 3) are dropped, and (2, 3, 4) has
    // its first two indices swapped to keep the winding, giving 3, 2, 4. In the nine quad indices
    // the last one belongs to no complete quad and is ignored.
    const Case cases[] = {
        // l = 1 and 2 are degenerate, l = 3 is odd.
        {kPrimitiveTriangleStrip, {0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {kPrimitiveTriangleStrip, {5, 6, 7, 8}, {5, 6, 7, 7, 6, 8}},
        {kPrimitiveQuads, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {kPrimitiveTriangleStrip, {0, 1}, {}}, // too short: left alone
        {kPrimitiveQuads, {0, 1, 2}, {}},
        {kPrimitiveTriangles, {0, 1, 2}, {}},
    };
    for (const Case& c : cases)
    {
        // A triangle sub-mesh in front, so that the source starts at byte 6.
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        for (uint16_t i : {9, 9, 9})
            indices.push_back(i);
        indices.insert(indices.end(), c.source.data(), c.source.data() + c.source.size());
        SubMeshIndexRanges subMesh;
        subMesh.topology = c.topology;
        subMesh.firstByte = 6;
        subMesh.indexCount = uint32_t(c.source.size());
        const size_t before = indices.size();
        AppendTriangleListCopies(&subMesh, 1, indices);
        EXPECT_EQ(std::vector<uint16_t>(indices.begin() + before, indices.end()), c.appended) << c.topology;
        EXPECT_EQ(subMesh.triangulatedIndexCount, c.appended.size());
        // The offset is in bytes: three leading and six source indices put the copy at index 9,
        // byte 18. Without a copy both fields keep their initial 0.
        EXPECT_EQ(subMesh.triangulatedFirstByte, c.appended.empty() ? 0u : 2 * before);
    }
}

TEST(TriangleListsTest, SubMeshDrawRangeTakesTheTriangleListCopyWhereAsked)
{
    // Original and copy have different offsets and counts, so the result tells which one was
    // taken. The vertex range is the same for both.
    SubMeshIndexRanges subMesh;
    subMesh.firstByte = 4;
    subMesh.indexCount = 6;
    subMesh.firstVertex = 2;
    subMesh.vertexCount = 9;
    subMesh.triangulatedFirstByte = 40;
    subMesh.triangulatedIndexCount = 12;
    struct Case
    {
        int32_t topology;
        bool stripsAsLists;
        int32_t topologyOut, firstByte, indexCount;
    };
    // The flag picks the one topology that is replaced: quads when clear, strips when set. Lines
    // pass through either way.
    const Case cases[] = {
        {kPrimitiveQuads, false, kPrimitiveTriangles, 40, 12},
        {kPrimitiveQuads, true, kPrimitiveQuads, 4, 6},
        {kPrimitiveTriangleStrip, true, kPrimitiveTriangles, 40, 12},
        {kPrimitiveTriangleStrip, false, kPrimitiveTriangleStrip, 4, 6},
        {kPrimitiveLines, true, kPrimitiveLines, 4, 6},
    };
    for (const Case& c : cases)
    {
        subMesh.topology = c.topology;
        const DrawRange range = MakeSubMeshDrawRange(subMesh, c.stripsAsLists);
        EXPECT_EQ(range.topology, c.topologyOut);
        EXPECT_EQ(range.firstIndexByte, c.firstByte);
        EXPECT_EQ(range.indexCount, c.indexCount);
        EXPECT_EQ(range.baseVertex, 0);
        EXPECT_EQ(range.firstVertex, 2);
        EXPECT_EQ(range.vertexCount, 9);
    }
}

TEST(TriangleListsTest, ConsecutiveQuadVerticesBecomeTrianglesWrappingAt16Bits)
{
    struct Case
    {
        uint32_t vertices;
        uint32_t quad; // the quad looked at
        std::vector<uint16_t> triangles;
    };
    // Quad 16383 starts at 4 * 16383 = 65532 and ends on the last 16-bit index. With 65543
    // vertices there are 16385 quads, and the three vertices left over are ignored.
    const Case cases[] = {
        {4, 0, {0, 1, 2, 0, 2, 3}},
        {10, 1, {4, 5, 6, 4, 6, 7}}, // the last two vertices are no quad
        {65536, 16383, {65532, 65533, 65534, 65532, 65534, 65535}},
        {65543, 16384, {0, 1, 2, 0, 2, 3}}, // vertex 65536 is index 0 again
    };
    for (const Case& c : cases)
    {
        const size_t quads = c.vertices / 4;
        // One guard index past the triangles: nothing is written beyond them.
        std::vector<uint16_t> out(quads * 6 + 1, 0xBEEF);
        // The null source selects the consecutive vertices.
        WriteQuadsAsTriangles(nullptr, c.vertices, out.data());
        EXPECT_EQ(std::vector<uint16_t>(out.begin() + c.quad * 6, out.begin() + c.quad * 6 + 6), c.triangles)
            << c.vertices;
        EXPECT_EQ(out.back(), 0xBEEF) << c.vertices;
    }
}
