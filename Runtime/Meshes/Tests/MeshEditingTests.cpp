/*
 * Checks how a mesh reacts to edits of its vertices, channels, colours, indices and sub-meshes,
 * both accepted and refused. Most tests start from the triangle the fixture builds, apply one edit
 * or a short chain, then read the result back through the mesh's getters or straight from its
 * shared data. The tests with case tables build a new mesh per case, so no case sees another's
 * edits. A refused edit is expected to return false and leave the checked data as it was, and log
 * captures opened after the set-up pin the message, or the silence.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/Tests/MeshObjectTest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
class MeshEditingTest : public MeshObjectTest
{
protected:
    // Three vertices with normals, uv and colours; one triangle.
    Mesh& MakeMesh()
    {
        // The vertices go in first because they set the count of 3 that the other setters' lengths
        // and the triangle's indices are checked against. The checks are EXPECT, not ASSERT, since
        // a fatal gtest assertion can only stand in a function returning void.
        Mesh& mesh = *Make<Mesh>();
        const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
        const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const float uv[] = {0.5f, 0.25f, 1, 1, 0, 1};
        const ColorRGBA32 colors[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
        EXPECT_TRUE(mesh.SetVertices(positions, 3));
        EXPECT_TRUE(mesh.SetNormals(normals, 3));
        EXPECT_TRUE(mesh.SetUv(0, uv, 2, 3));
        EXPECT_TRUE(mesh.SetColors32(colors, 3));
        const uint16_t triangle[] = {0, 1, 2};
        EXPECT_TRUE(mesh.SetIndices(triangle, 3, 0, 0, Mesh::kIndices16Bit));
        return mesh;
    }

    // Copies the indices into a std::vector so tests can compare them with one EXPECT_EQ. They
    // come out as 32-bit values even where 16-bit ones were set. A sub-mesh that does not exist
    // gives an empty vector and a logged message.
    static std::vector<int32_t> Indices(const Mesh& mesh, uint32_t subMesh)
    {
        dynamic_array<int32_t> out(kMemGeometry);
        mesh.GetIndices(subMesh, out);
        return std::vector<int32_t>(out.begin(), out.end());
    }
    static const VertexData& Vertices(const Mesh& mesh) { return mesh.GetSharedMeshData().m_VertexData; }
};
} // namespace

TEST_F(MeshEditingTest, VertexCountLimitsAndShrinkingBelowUsedIndices)
{
    struct Case
    {
        const char* name;
        uint32_t count;
        std::vector<uint16_t> triangle;
        const char* message; // null: accepted
    };
    // Every case starts from four vertices. The first two pin the count limit: 65535 passes and
    // 65536 does not. The last two shrink to three vertices, which leaves 0 to 2 as valid indices:
    // a triangle ending in 2 survives, one ending in 3 blocks the edit.
    const Case cases[] = {
        {"65535 vertices", 65535, {0, 1, 2}, nullptr},
        {"65536 vertices", 65536, {0, 1, 2}, "A mesh may not have more than 65000 vertices."},
        {"shrink above every index", 3, {0, 1, 2}, nullptr},
        {"shrink below a used index", 3, {0, 1, 3}, "Mesh.vertices is too small."},
    };
    // One buffer as long as the largest case serves all of them, as each call passes its own
    // count.
    std::vector<Vector3f> positions(65536, Vector3f(1, 2, 3));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = *Make<Mesh>();
        ASSERT_TRUE(mesh.SetVertices(positions.data(), 4));
        // The four vertices set above make index 3 valid here; with only three, the last case
        // would fail in its set-up.
        ASSERT_TRUE(mesh.SetIndices(c.triangle.data(), 3, 0, 0, Mesh::kIndices16Bit));
        LogCapture log;
        EXPECT_EQ(mesh.SetVertices(positions.data(), c.count), c.message == nullptr);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
            EXPECT_EQ(mesh.GetVertexCount(), 4u);
        }
        else
        {
            EXPECT_TRUE(log.lines().empty());
            EXPECT_EQ(mesh.GetVertexCount(), c.count);
        }
        // Holds for both outcomes: resizing the vertices must never rewrite the indices.
        EXPECT_EQ(Indices(mesh, 0), std::vector<int32_t>(c.triangle.begin(), c.triangle.end()));
    }
}

TEST_F(MeshEditingTest, GrowingFillsNewVerticesAndRecalculatesBounds)
{
    Mesh& mesh = MakeMesh();
    const Vector3f same[] = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}};
    // Vertex 1 moves from x 1 to x 4, so a recalculation would show as a maximum of 4 instead of
    // the old 1.
    ASSERT_TRUE(mesh.SetVertices(same, 3));
    // Same count: the bounds stay as they were.
    EXPECT_EQ(mesh.GetLocalAABB().GetMax().x, 1);

    // Only the new fourth vertex reaches x 5 and z 7, so the bounds below must have taken it in.
    const Vector3f grown[] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {5, 6, 7}};
    ASSERT_TRUE(mesh.SetVertices(grown, 4));
    EXPECT_EQ(mesh.GetLocalAABB().GetMax().x, 5);
    EXPECT_EQ(mesh.GetLocalAABB().GetMax().z, 7);

    ColorRGBA32 colors[4];
    mesh.GetColors32(colors);
    // Vertex 1 keeps its old green of 6, while the added vertex 3 comes out opaque with full red.
    EXPECT_EQ(colors[1].g, 6);
    EXPECT_EQ(colors[3].r, 255);
    EXPECT_EQ(colors[3].a, 255);
    float uv[8];
    mesh.GetUv(0, uv, 2);
    EXPECT_EQ(uv[0], 0.5f);
    // Two floats per vertex put the new vertex 3 at entries 6 and 7.
    EXPECT_EQ(uv[6], 0);
    EXPECT_EQ(uv[7], 0);
    Vector3f positions[4];
    mesh.GetVertices(positions);
    EXPECT_EQ(positions[3].y, 6);
    // Reads the raw channel of vertex 3 as floats. The old normals have z 1, so a z of 0 shows the
    // new one was zeroed, not copied from a neighbour.
    const float* normal =
        reinterpret_cast<const float*>(Vertices(mesh).GetChannelPointer(kVertexChannelNormal, 3).data);
    EXPECT_EQ(normal[0], 0);
    EXPECT_EQ(normal[2], 0);
}

TEST_F(MeshEditingTest, ChannelSettersAddReplaceAndRemove)
{
    // The values can all be zero, since the cases check the layout and not what was written.
    const Vector3f normals[3] = {};
    const Vector4f tangents[3] = {};
    const ColorRGBA floatColors[3] = {{1, 0, 0.5f, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    const float uv3[9] = {};
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture; the array travels through the
        // void pointer, and each lambda must cast it back to the type that its own case supplies.
        bool (*edit)(Mesh&, const void*);
        const void* values;
        int32_t channel;
        int expectedDimension; // 0: channel gone; -1: refused, layout as before
        // Null means that the log must stay empty, which also holds for the silently refused
        // dimension 5.
        const char* message;
    };
    const Case cases[] = {
        {"null normals remove the channel", [](Mesh& m, const void*) { return m.SetNormals(nullptr, 3); }, nullptr,
         kVertexChannelNormal, 0, nullptr},
        {"normals of the wrong length",
         [](Mesh& m, const void* v) { return m.SetNormals(static_cast<const Vector3f*>(v), 2); }, normals,
         kVertexChannelNormal, -1, "Mesh.normals is out of bounds. The supplied array needs to be the same size"},
        {"tangents added", [](Mesh& m, const void* v) { return m.SetTangents(static_cast<const Vector4f*>(v), 3); },
         tangents, kVertexChannelTangent, 4, nullptr},
        {"float colours", [](Mesh& m, const void* v) { return m.SetColors(static_cast<const ColorRGBA*>(v), 3); },
         floatColors, kVertexChannelColor, 4, nullptr},
        {"uv3 in three floats", [](Mesh& m, const void* v) { return m.SetUv(2, static_cast<const float*>(v), 3, 3); },
         uv3, kVertexChannelTexCoord0 + 2, 3, nullptr},
        {"uv2 of the wrong length",
         [](Mesh& m, const void* v) { return m.SetUv(1, static_cast<const float*>(v), 2, 4); }, uv3,
         kVertexChannelTexCoord0 + 1, -1, "Mesh.uv2 is out of bounds."},
        {"uv dimension 5 does nothing",
         [](Mesh& m, const void* v) { return m.SetUv(0, static_cast<const float*>(v), 5, 3); }, uv3,
         kVertexChannelTexCoord0, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = MakeMesh();
        // Copied before the edit, so the comparison does not depend on the channel data that the
        // edit may change.
        const ChannelInfo before = Vertices(mesh).GetChannel(c.channel);
        const bool had = Vertices(mesh).HasChannel(c.channel);
        LogCapture log;
        EXPECT_EQ(c.edit(mesh, c.values), c.expectedDimension >= 0);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
        else
        {
            EXPECT_TRUE(log.lines().empty());
        }
        // A refusal must not add a channel either: the mesh starts without the second uv set, and
        // must still lack it after the wrong length of 4.
        if (c.expectedDimension < 0)
        {
            EXPECT_EQ(Vertices(mesh).HasChannel(c.channel), had);
            EXPECT_EQ(Vertices(mesh).GetChannel(c.channel).format, before.format);
        }
        else
        {
            EXPECT_EQ(Vertices(mesh).HasChannel(c.channel), c.expectedDimension != 0);
            if (c.expectedDimension != 0)
            {
                EXPECT_EQ(Vertices(mesh).GetChannel(c.channel).dimension, c.expectedDimension);
            }
        }
        // Other channels keep their values.
        Vector3f positions[3];
        mesh.GetVertices(positions);
        EXPECT_EQ(positions[2].y, 2);
    }
}

TEST_F(MeshEditingTest, ColoursConvertBetweenBytesAndFloats)
{
    Mesh& mesh = MakeMesh();
    ColorRGBA floats[3];
    mesh.GetColors(floats);
    // Bytes are read as fractions of 255, so the third colour's blue of 11 gives about 0.043.
    EXPECT_FLOAT_EQ(floats[2].b, 11 / 255.0f);

    const ColorRGBA set[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}};
    ASSERT_TRUE(mesh.SetColors(set, 3));
    EXPECT_EQ(Vertices(mesh).GetChannel(kVertexChannelColor).format, kChannelFormatFloat32);
    ColorRGBA32 bytes[3];
    mesh.GetColors32(bytes);
    // On the way back 1.0 becomes 255 and 0 stays 0.
    EXPECT_EQ(bytes[1].g, 255);
    EXPECT_EQ(bytes[2].a, 0);

    // 32-bit colours turn a float channel back into colour bytes.
    const ColorRGBA32 set32[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    ASSERT_TRUE(mesh.SetColors32(set32, 3));
    EXPECT_EQ(Vertices(mesh).GetChannel(kVertexChannelColor).format, kChannelFormatUNorm8);
    mesh.GetColors32(bytes);
    EXPECT_EQ(bytes[2].b, 11);
}

TEST_F(MeshEditingTest, SetIndicesRefusesBadInputAndKeepsTheMesh)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> values;
        // A flag of its own, because an empty vector would give a count of 0; with it the call
        // passes null together with a count of 3, so the pointer is what gets refused.
        bool nullValues;
        uint32_t subMesh;
        int32_t topology;
        const char* message;
    };
    // The mesh has three vertices and one sub-mesh, so index 3 and sub-mesh 1 are each the first
    // value out of range. Seven indices fail as triangles (topology 0) but pass as a strip
    // (topology 1), which needs no multiple of 3.
    const Case cases[] = {
        {"7 triangle indices",
         {0, 1, 2, 0, 1, 2, 0},
         false,
         0,
         0,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"7 strip indices", {0, 1, 2, 0, 1, 2, 0}, false, 0, 1, nullptr},
        {"index beyond the vertices",
         {0, 1, 3},
         false,
         0,
         0,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, "
         "VertexCount: 3"},
        {"negative index read unsigned", {0, 1, 0xFFFFFFFFu}, false, 0, 0, "IndexCount: 3, VertexCount: 3"},
        {"no values", {}, true, 0, 0, "failed setting triangles. triangles is NULL"},
        {"sub-mesh out of range", {0, 1, 2}, false, 1, 0, "Failed setting triangles. Submesh index is out of bounds."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = MakeMesh();
        LogCapture log;
        const uint32_t count = c.nullValues ? 3 : static_cast<uint32_t>(c.values.size());
        // The last argument is 0 because the values are 32-bit; the 16-bit arrays elsewhere pass
        // kIndices16Bit. Flag and element type must agree.
        const bool done = mesh.SetIndices(c.nullValues ? nullptr : c.values.data(), count, c.subMesh, c.topology, 0);
        EXPECT_EQ(done, c.message == nullptr);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
            EXPECT_EQ(Indices(mesh, 0), (std::vector<int32_t>{0, 1, 2}));
        }
        else
        {
            EXPECT_EQ(Indices(mesh, 0), std::vector<int32_t>(c.values.begin(), c.values.end()));
            EXPECT_EQ(mesh.GetSharedMeshData().m_SubMeshes[0].topology, c.topology);
        }
    }
}

TEST_F(MeshEditingTest, SubMeshRangesMoveWhenOneChanges)
{
    Mesh& mesh = MakeMesh();
    const Vector3f positions[9] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 0}, {3, 2, 0},
                                   {2, 3, 0}, {4, 4, 0}, {5, 4, 0}, {4, 5, 0}};
    ASSERT_TRUE(mesh.SetVertices(positions, 9));
    // Both the nine vertices and the second sub-mesh must exist before indices up to 8 can go into
    // sub-mesh 1.
    mesh.SetSubMeshCount(2, false);
    const uint16_t second[] = {3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(mesh.SetIndices(second, 6, 1, 0, Mesh::kIndices16Bit));
    const uint32_t first[] = {0, 1, 2, 2, 1, 4};
    // Sub-mesh 0 is set last on purpose: it grows from 3 to 6 indices and so has to push the
    // filled sub-mesh 1 along.
    ASSERT_TRUE(mesh.SetIndices(first, 6, 0, 0, 0));

    const SharedMeshData& data = mesh.GetSharedMeshData();
    // Six 16-bit indices lie in front, 6 * 2 = 12 bytes; before the growth it was 3 * 2 = 6.
    EXPECT_EQ(data.m_SubMeshes[1].firstByte, 12u);
    EXPECT_EQ(Indices(mesh, 1), (std::vector<int32_t>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(data.m_SubMeshes[0].firstVertex, 0u);
    // The range runs from the lowest to the highest index used: 0 to 4 gives 5 vertices, and 3 to
    // 8 below gives 6. The two ranges may overlap.
    EXPECT_EQ(data.m_SubMeshes[0].vertexCount, 5u);
    EXPECT_EQ(data.m_SubMeshes[1].firstVertex, 3u);
    EXPECT_EQ(data.m_SubMeshes[1].vertexCount, 6u);
    // Sub-mesh bounds follow their indices; the mesh's own stay.
    EXPECT_EQ(data.m_SubMeshes[1].localAABB.GetMax().x, 5);

    LogCapture log;
    EXPECT_TRUE(Indices(mesh, 5).empty());
    EXPECT_TRUE(log.Contains("Failed getting indices. Submesh index is out of bounds."));
}

TEST_F(MeshEditingTest, SubMeshCountGrowsAndShrinks)
{
    Mesh& mesh = MakeMesh();
    mesh.SetSubMeshCount(3, true);
    ASSERT_EQ(mesh.GetSubMeshCount(), 3u);
    const SharedMeshData& data = mesh.GetSharedMeshData();
    // An added sub-mesh is empty and starts at the end of the existing indices: 3 * 2 = 6 bytes.
    EXPECT_EQ(data.m_SubMeshes[2].firstByte, 6u);
    EXPECT_EQ(data.m_SubMeshes[2].indexCount, 0u);
    const uint16_t more[] = {2, 1, 0};
    ASSERT_TRUE(mesh.SetIndices(more, 3, 1, 0, Mesh::kIndices16Bit));
    // The three original indices plus the three just given to sub-mesh 1; sub-mesh 2 still adds
    // none.
    EXPECT_EQ(mesh.GetSharedMeshData().GetIndexCount(), 6u);

    mesh.SetSubMeshCount(1, false);
    EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
    // Dropping sub-meshes takes their indices along, so 6 falls back to 3 and the first triangle
    // stays intact.
    EXPECT_EQ(mesh.GetSharedMeshData().GetIndexCount(), 3u);
    EXPECT_EQ(Indices(mesh, 0), (std::vector<int32_t>{0, 1, 2}));

    // Zero is a valid count and leaves no indices at all.
    mesh.SetSubMeshCount(0, false);
    EXPECT_EQ(mesh.GetSubMeshCount(), 0u);
    EXPECT_EQ(mesh.GetSharedMeshData().GetIndexCount(), 0u);
}
