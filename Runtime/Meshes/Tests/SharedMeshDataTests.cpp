/*
 * Checks the mesh payload that holders share by reference count, the bounds computed from it, the
 * reduction of skin weights to fewer bones, and the storing of blend shapes. Bounds cases build a
 * payload, compute a box from its vertex, index and sub-mesh data, and compare the box with a
 * hand-worked centre and extent. Heap payloads start with one reference, which a scope guard gives
 * back at the end of the test. Damaged index ranges are part of the contract: the readers skip or
 * cut them, and a separate clamp call writes the cut counts back.
 */
#include "Runtime/Meshes/BlendShape.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/Tests/MeshValueRoundTrip.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace meshes_test;

namespace
{
// A payload with the given positions and 16-bit indices, in one sub-mesh.
SharedMeshData* MakePayload(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices,
                            uint8_t positionFormat = kChannelFormatFloat32, uint8_t positionDimension = 3)
{
    // The caller receives the one reference a new payload starts with and must release it; the
    // tests here hand it to a PayloadReleaser at once.
    SharedMeshData* data = new SharedMeshData();
    Formats formats;
    formats.Set(kVertexChannelPosition, positionFormat, positionDimension);
    // Channel pointers depend on the layout and vertex count set here, so the resize has to come
    // before the positions are copied.
    data->m_VertexData.Resize(uint32_t(positions.size()), kV, 0, kSingleStreamChannelMasks, formats.f);
    // Twelve raw bytes fit only a position of three 32-bit floats. For another format the values
    // passed in are not written, and just their number matters.
    if (positionFormat == kChannelFormatFloat32 && positionDimension == 3)
        for (uint32_t v = 0; v < positions.size(); ++v)
            std::memcpy(data->m_VertexData.GetChannelPointer(kVertexChannelPosition, v).data, &positions[v], 12);
    // The index buffer holds bytes, two for each 16-bit index. An empty list skips the copy,
    // because memcpy must not be given a null pointer even for zero bytes.
    data->m_IndexBuffer.resize_uninitialized(indices.size() * 2);
    if (!indices.empty())
        std::memcpy(data->m_IndexBuffer.data(), indices.data(), indices.size() * 2);
    // The sub-mesh's vertex range stays zero, so the sub-mesh bounds expected below must come from
    // the indices and not from that range.
    data->m_SubMeshes[0].indexCount = uint32_t(indices.size());
    return data;
}

// The extent is half the size of the box: limits of 0 and 4 on an axis give centre 2 and extent 2.
void ExpectBounds(const AABB& box, Vector3f center, Vector3f extent)
{
    EXPECT_FLOAT_EQ(box.m_Center.x, center.x);
    EXPECT_FLOAT_EQ(box.m_Center.y, center.y);
    EXPECT_FLOAT_EQ(box.m_Center.z, center.z);
    EXPECT_FLOAT_EQ(box.m_Extent.x, extent.x);
    EXPECT_FLOAT_EQ(box.m_Extent.y, extent.y);
    EXPECT_FLOAT_EQ(box.m_Extent.z, extent.z);
}

// Takes over the reference its creator holds without adding one. The destructor also runs when an
// ASSERT leaves the test early. Copying a releaser would give the same reference back twice.
struct PayloadReleaser
{
    SharedMeshData* data;
    ~PayloadReleaser() { ThreadSharedObject::ReleaseAndDelete(data); }
};
} // namespace

TEST(SharedMeshData, ANewPayloadHasOneZeroSubMesh)
{
    SharedMeshData data;
    ASSERT_EQ(data.m_SubMeshes.size(), 1u);
    const SubMesh& sub = data.m_SubMeshes[0];
    EXPECT_EQ(sub.firstByte + sub.indexCount + sub.firstVertex + sub.vertexCount + uint32_t(sub.topology), 0u);
    EXPECT_EQ(sub.localAABB.m_Extent.x, 0.0f);
    EXPECT_EQ(data.GetRefCount(), 1);
}

TEST(SharedMeshData, ACopyIsDeepAndHasItsOwnHolder)
{
    SharedMeshData* original = MakePayload({{1, 2, 3}, {4, 5, 6}}, {0, 1, 1});
    PayloadReleaser releaseOriginal{original};
    original->m_Skin.push_back(BoneInfluence{{1, 0, 0, 0}, {2, 0, 0, 0}});
    // With a second holder on the original, the copy's count of 1 proves that the count itself is
    // not copied.
    original->AddRef();
    SharedMeshData* copy = new SharedMeshData(*original);
    PayloadReleaser releaseCopy{copy};
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(original->GetRefCount(), 2);
    // Drops only the extra reference. The releaser's own one keeps the original alive for the
    // reads below.
    original->ReleaseAndDelete(original);

    // Each write goes to the copy alone: had the two shared storage, the original's x of 4, index
    // 0 or bone 2 would change with it.
    float* position = reinterpret_cast<float*>(copy->m_VertexData.GetChannelPointer(kVertexChannelPosition, 1).data);
    position[0] = 40.0f;
    copy->m_IndexBuffer[0] = 9;
    copy->m_Skin[0].boneIndex[0] = 7;
    EXPECT_EQ(reinterpret_cast<float*>(original->m_VertexData.GetChannelPointer(kVertexChannelPosition, 1).data)[0],
              4.0f);
    EXPECT_EQ(original->m_IndexBuffer[0], 0);
    EXPECT_EQ(original->m_Skin[0].boneIndex[0], 2);
    EXPECT_EQ(copy->GetVertexCount(), 2u);
    EXPECT_EQ(copy->GetIndexCount(), 3u);
}

TEST(SharedMeshData, BoundsCoverPositionsAndFullBlendShapeDeltas)
{
    SharedMeshData* data = MakePayload({{-1, 0, 0}, {1, 2, 0}, {0, 0, 4}}, {0, 1, 2});
    PayloadReleaser release{data};
    BlendShapeData shapes;
    // x runs from -1 to 1, y from 0 to 2 and z from 0 to 4, hence centre (0, 1, 2) and extent (1,
    // 1, 2).
    ExpectBounds(CalculateMeshBounds(*data, shapes), {0, 1, 2}, {1, 1, 2});

    BlendShapeVertex moved;
    moved.vertex = Vector3f(0, 0, -2);
    moved.index = 0;
    BlendShapeVertex outside;
    outside.vertex = Vector3f(100, 100, 100);
    outside.index = 3; // beyond the vertices: skipped
    shapes.vertices.push_back(moved);
    shapes.vertices.push_back(outside);
    // The delta takes vertex 0 from z 0 to -2 while vertex 2 stays at 4, so z has centre 1 and
    // extent 3. No shape or channel is defined: the deltas count in full without any frame or
    // weight.
    ExpectBounds(CalculateMeshBounds(*data, shapes), {0, 1, 1}, {1, 1, 3});
    // Sub-mesh bounds take no blend shapes, so they keep the undeformed box.
    ExpectBounds(CalculateSubMeshBounds(*data, 0), {0, 1, 2}, {1, 1, 2});
}

TEST(SharedMeshData, BoundsOfEmptyUnusualAndDamagedPayloads)
{
    BlendShapeData noShapes;
    SharedMeshData* empty = MakePayload({}, {});
    PayloadReleaser releaseEmpty{empty};
    // No vertices must give a zero box, not the infinite limits that a search for minimum and
    // maximum starts from.
    ExpectBounds(CalculateMeshBounds(*empty, noShapes), {0, 0, 0}, {0, 0, 0});
    ExpectBounds(CalculateSubMeshBounds(*empty, 0), {0, 0, 0}, {0, 0, 0});

    // Without a 3-float position channel the limits stay infinite.
    for (auto [format, dimension] : {std::pair{kChannelFormatFloat32, 2}, std::pair{kChannelFormatFloat16, 4}})
    {
        SharedMeshData* flat = MakePayload({{0, 0, 0}, {1, 1, 1}}, {0, 1}, format, uint8_t(dimension));
        PayloadReleaser releaseFlat{flat};
        const AABB box = CalculateMeshBounds(*flat, noShapes);
        // Adding opposite infinities gives NaN, so the test accepts any non-finite centre or
        // extent instead of comparing values.
        EXPECT_FALSE(std::isfinite(box.m_Center.x) && std::isfinite(box.m_Extent.x));
    }

    // Indices past the vertices are skipped; a range past the buffer is cut.
    SharedMeshData* damaged = MakePayload({{0, 0, 0}, {2, 2, 2}}, {1, 7, 0});
    PayloadReleaser releaseDamaged{damaged};
    // The count claims 50 indices where the buffer's 6 bytes hold 3. Of those, index 7 has no
    // vertex, and vertices 1 and 0 span 0 to 2.
    damaged->m_SubMeshes[0].indexCount = 50;
    EXPECT_EQ(damaged->GetSubMeshIndexCountInBuffer(0), 3u);
    ExpectBounds(CalculateSubMeshBounds(*damaged, 0), {1, 1, 1}, {1, 1, 1});
    damaged->m_SubMeshes.push_back(SubMesh());
    // Byte 6 is exactly the end of the buffer, so not even one index is left and the data pointer
    // is null.
    damaged->m_SubMeshes[1].firstByte = 6;
    damaged->m_SubMeshes[1].indexCount = 2;
    EXPECT_EQ(damaged->GetSubMeshIndexData(1), nullptr);
    ExpectBounds(CalculateSubMeshBounds(*damaged, 1), {0, 0, 0}, {0, 0, 0});
    // An odd first byte starts no 16-bit index.
    damaged->m_SubMeshes.push_back(SubMesh());
    damaged->m_SubMeshes[2].firstByte = 1;
    damaged->m_SubMeshes[2].indexCount = 2;
    EXPECT_EQ(damaged->GetSubMeshIndexData(2), nullptr);
    ExpectBounds(CalculateSubMeshBounds(*damaged, 2), {0, 0, 0}, {0, 0, 0});
    // Clamping shortens the counts and leaves the start of the second sub-mesh at 6, even though
    // nothing can be read there.
    damaged->ClampSubMeshesToIndexBuffer();
    EXPECT_EQ(damaged->m_SubMeshes[0].indexCount, 3u);
    EXPECT_EQ(damaged->m_SubMeshes[1].firstByte, 6u);
    EXPECT_EQ(damaged->m_SubMeshes[1].indexCount, 0u);
    EXPECT_EQ(damaged->m_SubMeshes[2].indexCount, 0u);
}

// A stored layout may give the positions' stream an odd stride (a one-byte
// colour beside them here): the bounds still read every position.
TEST(SharedMeshData, BoundsReadPositionsOfAnOddStride)
{
    SharedMeshData& data = *new SharedMeshData();
    PayloadReleaser release{&data};
    Formats formats;
    formats.Set(kVertexChannelColor, kChannelFormatUNorm8, 1);
    data.m_VertexData.Resize(3, kV | (1u << kVertexChannelColor), 0, kSingleStreamChannelMasks, formats.f);
    const StridedPointer positions = data.m_VertexData.GetChannelPointer(kVertexChannelPosition);
    ASSERT_NE(positions.data, nullptr);
    // If the layout were padded to four bytes, the bounds checks would pass without reaching the
    // misaligned case, so the stride is asserted first.
    ASSERT_NE(positions.stride % 4, 0u) << "the case needs misaligned positions";
    const Vector3f values[3] = {{0, 0, 0}, {2, 4, 6}, {-2, 0, 2}};
    // Copied as bytes, since a position at an odd stride may not be aligned for access through a
    // float pointer.
    for (uint32_t v = 0; v < 3; ++v)
        std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelPosition, v).data, &values[v], 12);
    const uint16_t indices[] = {0, 1, 2};
    data.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices), reinterpret_cast<const uint8_t*>(indices) + 6);
    data.m_SubMeshes[0].indexCount = 3;
    BlendShapeData noShapes;
    // The limits are (-2, 0, 0) and (2, 4, 6).
    ExpectBounds(CalculateMeshBounds(data, noShapes), {0, 2, 3}, {2, 2, 3});
    ExpectBounds(CalculateSubMeshBounds(data, 0), {0, 2, 3}, {2, 2, 3});
}

TEST(MeshSkin, TwoAndOneBoneFormsAndTheLargestIndex)
{
    struct Case
    {
        BoneInfluence influence;
        float w0, w1;
    };
    // Two-bone weights are rescaled to sum to 1: 0.6 / (0.6 + 0.2) = 0.75. The one-bone form takes
    // the first index whatever its weight, even 0 as in the last case.
    const Case cases[] = {
        {{{0.6f, 0.2f, 0.2f, 0}, {3, 1, 2, 0}}, 0.75f, 0.25f},
        {{{1, 0, 0, 0}, {3, 1, 2, 0}}, 1.0f, 0.0f},
        // First two weights summing to 0: the vertex follows its first bone.
        {{{0, 0, 1, 0}, {3, 1, 2, 0}}, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        BoneInfluence2 two;
        BuildTwoBoneWeights(&c.influence, 1, &two);
        EXPECT_FLOAT_EQ(two.weight[0], c.w0);
        EXPECT_FLOAT_EQ(two.weight[1], c.w1);
        EXPECT_EQ(two.boneIndex[0], 3);
        EXPECT_EQ(two.boneIndex[1], 1);
        // Starts at a value no case expects, so an output left unwritten would fail.
        int32_t one = -5;
        BuildOneBoneIndices(&c.influence, 1, &one);
        EXPECT_EQ(one, 3);
    }

    // Indices count even where their weight is 0: the 3 sits in the last slot of the second
    // vertex. An empty skin gives 0, the same result as a skin that uses bone 0 alone.
    const BoneInfluence skin[] = {{{1, 0, 0, 0}, {0, 2, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 3}}};
    EXPECT_EQ(FindLargestBoneIndex(skin, 2), 3);
    EXPECT_EQ(FindLargestBoneIndex(skin, 0), 0);
    // One negative index decides the result, although the larger index 9 comes before it.
    const BoneInfluence negative[] = {{{1, 0, 0, 0}, {9, 0, 0, 0}}, {{1, 0, 0, 0}, {0, -1, 0, 0}}};
    EXPECT_EQ(FindLargestBoneIndex(negative, 2), kLargestBoneIndexNegative);
}

TEST(BlendShapeData, RoundTripsAndClears)
{
    BlendShapeData shapes;
    BlendShapeVertex vertex;
    vertex.vertex = Vector3f(1, 2, 3);
    vertex.normal = Vector3f(0, 1, 0);
    vertex.tangent = Vector3f(1, 0, 0);
    vertex.index = 4;
    shapes.vertices.push_back(vertex);
    // The two flags differ, so reading them back in the wrong order would show.
    shapes.shapes.push_back(MeshBlendShape{0, 1, true, false});
    MeshBlendShapeChannel channel;
    channel.name.Create("Smile", kMemString);
    channel.nameHash = 77;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);

    // The first pass keeps the byte order and the second swaps it. Each reads into a fresh object,
    // so nothing can be left over from the pass before.
    for (uint32_t flags : {0u, uint32_t(kTransferSwapEndianness)})
    {
        BlendShapeData read;
        RoundTripMeshValue(shapes, read, flags);
        ASSERT_EQ(read.vertices.size(), 1u);
        EXPECT_EQ(read.vertices[0].vertex.z, 3.0f);
        EXPECT_EQ(read.vertices[0].index, 4u);
        ASSERT_EQ(read.shapes.size(), 1u);
        EXPECT_TRUE(read.shapes[0].hasNormals);
        EXPECT_FALSE(read.shapes[0].hasTangents);
        ASSERT_EQ(read.channels.size(), 1u);
        EXPECT_EQ(std::string(read.channels[0].name.c_str()), "Smile");
        EXPECT_EQ(read.channels[0].nameHash, 77u);
        EXPECT_EQ(read.channels[0].frameCount, 1);
        ASSERT_EQ(read.fullWeights.size(), 1u);
        EXPECT_EQ(read.fullWeights[0], 100.0f);
    }
    shapes.Clear();
    EXPECT_TRUE(shapes.vertices.empty() && shapes.shapes.empty() && shapes.channels.empty() &&
                shapes.fullWeights.empty());
}
