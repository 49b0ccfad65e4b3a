/*
 * Exercises Mesh as the owner of geometry: copying on edit, uploading, freeing after load, caches
 * derived from the skin, and reading and writing current and older layouts. Most tests start from
 * the three-vertex mesh of MakeTriangleMesh and then inspect the payload, the recorded device
 * calls or the stored bytes. The payload and the rendering record are reference-counted, so a test
 * that acquires one has to release it. Skin data in other forms is cached beside the payload, so a
 * direct write to the skin shows in an already built cache only after that cache is dropped.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/Tests/MeshObjectTest.h"
#include "Runtime/Meshes/Tests/MeshOldLayouts.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Meshes/Tests/RecordingPhysics.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace meshes_test;

namespace
{
// Supplies a small mesh with known numbers, which the tests repeat as literals: changing a
// position, uv or index below changes their expected values too.
class MeshTest : public MeshObjectTest
{
protected:
    // Three vertices (position, normal, uv) and one triangle.
    Mesh& MakeTriangleMesh()
    {
        Mesh& mesh = *Make<Mesh>();
        mesh.SetName("Tri");
        uint32_t streams[kVertexStreamCount];
        // The layout is asked of the mesh because it depends on its state; a skinned mesh answers
        // with a different one.
        mesh.GetStreamsLayout(streams);
        mesh.ResizeVertices(3, kV | kN | kT0, 0, Formats().f, streams);
        SharedMeshData& data = mesh.GetWritableMeshData();
        // The height of 2 gives bounds with a half-height of 1, and vertex 1 at x = 1 is the value
        // tests look at to see whether a payload was changed.
        const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
        for (uint32_t v = 0; v < 3; ++v)
        {
            // Values are written one vertex at a time through the channel pointer, since the
            // channels may be interleaved and can't be filled as one block. Twelve bytes are three
            // floats.
            std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelPosition, v).data, positions[v], 12);
            const float normal[3] = {0, 0, 1};
            std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelNormal, v).data, normal, 12);
            // The u coordinates come out as 0, 0.5 and 1 for the three vertices.
            const float uv[2] = {float(v) * 0.5f, 0.25f};
            std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelTexCoord0, v).data, uv, 8);
        }
        const uint16_t indices[] = {0, 1, 2};
        // The index buffer is an array of bytes, so three 16-bit indices take up six entries.
        data.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices),
                                  reinterpret_cast<const uint8_t*>(indices) + 6);
        // The counts of the sub-mesh are not derived from the buffers filled above, so they are
        // set by hand.
        data.m_SubMeshes[0].indexCount = 3;
        data.m_SubMeshes[0].vertexCount = 3;
        // Writing through the payload goes past the mesh's own setters, so the bounds have to be
        // asked for explicitly.
        mesh.RecalculateBounds();
        return mesh;
    }

    // Gives a pointer to three floats inside the payload. It is valid only as long as that payload
    // is neither resized nor freed.
    static const float* Position(const SharedMeshData& data, uint32_t vertex)
    {
        return reinterpret_cast<const float*>(data.m_VertexData.GetChannelPointer(kVertexChannelPosition, vertex).data);
    }
};

// Reads stored through the converting reader against its own tree.
void ReadOldMesh(Mesh& mesh, StoredOldMesh& stored, uint32_t flags)
{
    // The same stored object describes the tree and writes the bytes, with the same flags, so the
    // reader gets a tree that matches the data.
    TypeTree tree;
    BuildStoredTree(stored, flags, tree);
    const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(stored, "Base"); }, flags);
    ReadObjectConverting(mesh, tree, bytes, flags);
}

// Reads the channel's bytes as a T. Nothing checks the format, so T has to match the size and type
// the channel is stored with.
template <class T> const T& ChannelValue(const SharedMeshData& data, int32_t channel, uint32_t vertex)
{
    return *reinterpret_cast<const T*>(data.m_VertexData.GetChannelPointer(channel, vertex).data);
}

} // namespace

// Whoever acquired the payload must keep seeing it as it was, while the mesh carries on with a
// copy of its own.
TEST_F(MeshTest, EditingLeavesAnAcquiredSnapshotUnchanged)
{
    Mesh& mesh = MakeTriangleMesh();
    // The payload now has two holders, the mesh and the test, and that is what forces the next
    // writable access to make a copy.
    SharedMeshData* snapshot = mesh.AcquireSharedMeshData();
    SharedMeshData& edited = mesh.GetWritableMeshData();
    EXPECT_NE(&edited, snapshot);
    // The cast only undoes the const added by the helper; the payload it points into is the
    // writable one.
    const_cast<float*>(Position(edited, 1))[0] = 50.0f;
    uint32_t streams[kVertexStreamCount];
    mesh.GetStreamsLayout(streams);
    // Changes the vertex count and drops normals and uv as well, so the snapshot is tested against
    // a new vertex block and not just a changed number.
    mesh.ResizeVertices(5, kV, 0, Formats().f, streams);
    EXPECT_EQ(Position(*snapshot, 1)[0], 1.0f);
    EXPECT_EQ(snapshot->GetVertexCount(), 3u);
    EXPECT_EQ(mesh.GetVertexCount(), 5u);
    EXPECT_EQ(snapshot->GetRefCount(), 1) << "the mesh let go of the old payload";
    // The count was 1, so this gives up the last reference; the snapshot must not be read after
    // it.
    snapshot->ReleaseWithLabel(kMemVertexData);
    // Neither the write nor the resize recomputes bounds, so the half-height is still that of the
    // original triangle.
    EXPECT_FLOAT_EQ(mesh.GetLocalAABB().m_Extent.y, 1.0f);
}

// Fills a mesh with everything that Clear has to remove or keep and runs it with and without
// keeping the layout. A held snapshot shows that clearing doesn't reach into a payload someone
// else is using.
TEST_F(MeshTest, ClearingEmptiesTheGeometryAndKeepsBoundsBindPosesAndOptionallyTheLayout)
{
    RecordingPhysics physics;
    for (const bool keepLayout : {true, false})
    {
        SCOPED_TRACE(keepLayout);
        Mesh& mesh = MakeTriangleMesh();
        mesh.SetMeshUsageFlags(4);
        mesh.AwakeAfterLoadThreaded();
        SharedMeshData& data = mesh.GetWritableMeshData();
        // The first group of four is the weights, the second the bone indices: every vertex
        // follows bone 2 fully, so the largest index is 2.
        data.m_Skin.resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {2, 0, 0, 0}});
        Matrix4x4f identity;
        data.m_BindPose.resize_initialized(3, identity.SetIdentity());
        // With two sub-meshes beforehand, the single one found after clearing shows that the list
        // was cut back and not simply left alone.
        data.m_SubMeshes.push_back(data.m_SubMeshes[0]);
        mesh.GetBlendShapeData().vertices.push_back(BlendShapeVertex());
        mesh.GetBlendShapeData().fullWeights.push_back(100.0f);
        // The largest index 2 is not below 2. The call matters for its side effect, since the
        // check after Clear needs a cached value that could be stale.
        EXPECT_FALSE(mesh.BoneIndicesBelow(2)) << "caches the largest bone index";
        // After this upload the mesh is clean and has device buffers, so a dirty mesh further down
        // can only be the work of Clear.
        mesh.CreateMesh();
        const AABB bounds = mesh.GetLocalAABB();
        SharedMeshData* snapshot = mesh.AcquireSharedMeshData();

        mesh.Clear(keepLayout);

        const SharedMeshData& cleared = mesh.GetSharedMeshData();
        EXPECT_EQ(mesh.GetVertexCount(), 0u);
        // With the layout kept, the channels stay declared although no vertex is left in them.
        EXPECT_EQ(cleared.m_VertexData.GetChannelMask(), keepLayout ? (kV | kN | kT0) : 0u);
        EXPECT_TRUE(cleared.m_IndexBuffer.empty());
        ASSERT_EQ(cleared.m_SubMeshes.size(), 1u);
        EXPECT_EQ(cleared.m_SubMeshes[0].indexCount, 0u);
        EXPECT_EQ(cleared.m_SubMeshes[0].vertexCount, 0u);
        EXPECT_TRUE(cleared.m_Skin.empty());
        EXPECT_EQ(cleared.m_BindPose.size(), 3u);
        EXPECT_TRUE(mesh.GetBlendShapeData().vertices.empty());
        EXPECT_TRUE(mesh.GetBlendShapeData().fullWeights.empty());
        // A leftover cached index of 2 would make this false; without a skin there is no index
        // that could be too large.
        EXPECT_TRUE(mesh.BoneIndicesBelow(1)) << "the bone-index cache was released with the skin";
        EXPECT_EQ(mesh.GetLocalAABB().m_Extent, bounds.m_Extent);
        EXPECT_TRUE(mesh.IsDirty());
        EXPECT_TRUE(mesh.GetCollisionData().IsDirty());

        EXPECT_EQ(snapshot->GetVertexCount(), 3u) << "a holder keeps its snapshot";
        EXPECT_EQ(snapshot->GetIndexCount(), 3u);
        snapshot->ReleaseWithLabel(kMemVertexData);

        // The next upload frees the index buffer and, without a layout, the streams.
        mesh.CreateMesh();
        EXPECT_EQ(mesh.GetSharedMeshRenderingData().GetIndexBuffer(), nullptr);
        EXPECT_EQ(mesh.GetSharedMeshRenderingData().GetVertexStream(0).buffer, nullptr);
    }
}

// The rendering record is shared like the payload, but the device buffers it names belong to the
// mesh. An upload gives the mesh a new record over the same buffers, and destruction deletes them
// even while a record is held.
TEST_F(MeshTest, UploadAndDestructionLeaveAHeldRenderingRecordItsHandles)
{
    Mesh& mesh = MakeTriangleMesh();
    mesh.CreateMesh();
    SharedMeshRenderingData* held = mesh.AcquireSharedMeshRenderingData();
    // The addresses are kept so that the new record can be shown to name the very same buffers,
    // and not others with equal content.
    IndexBuffer* const indexBuffer = held->GetIndexBuffer();
    GfxBuffer* const vertexBuffer = held->GetVertexStream(0).buffer;
    ASSERT_NE(indexBuffer, nullptr);
    ASSERT_NE(vertexBuffer, nullptr);

    // A render node holds the record while the mesh is edited and uploaded:
    // the mesh takes a record of its own over the same buffers.
    mesh.SetChannelsDirty(kV, true);
    mesh.CreateMesh();
    const SharedMeshRenderingData& own = mesh.GetSharedMeshRenderingData();
    EXPECT_NE(&own, held);
    // Before the upload the mesh and the test held this record; once the mesh has moved to its
    // own, only the test's reference is left.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(own.GetIndexBuffer(), indexBuffer);
    EXPECT_EQ(own.GetVertexStream(0).buffer, vertexBuffer);
    EXPECT_EQ(own.GetVertexStream(0).stride, held->GetVertexStream(0).stride);
    EXPECT_EQ(own.GetVertexFormat(), held->GetVertexFormat());
    EXPECT_EQ(held->GetIndexBuffer(), indexBuffer);
    held->ReleaseWithLabel(kMemVertexData);

    // Destroyed while held: the buffers still go with the mesh.
    held = mesh.AcquireSharedMeshRenderingData();
    // Drops the earlier calls so that only the deletes caused by destruction are counted.
    m_Device.calls.clear();
    DestroySingleObject(&mesh);
    std::vector<std::string> deletes;
    for (const std::string& call : m_Device.calls)
        if (call.rfind("DeleteBuffer", 0) == 0)
            deletes.push_back(call);
    // One delete is for the index buffer and one for the vertex buffer. The held record still
    // exists, but its handles must no longer be used.
    EXPECT_EQ(deletes.size(), 2u);
    EXPECT_EQ(held->GetRefCount(), 1);
    held->ReleaseWithLabel(kMemVertexData);
}

// Runs the whole load of a mesh: upload, then freeing of the data that is no longer needed, then a
// mesh ID that no other live mesh has.
TEST_F(MeshTest, LoadingUploadsFreesUnreadableDataAndHandsOutUniqueIds)
{
    // The first three flags are set on the mesh; the last two say which data must still be in
    // memory after loading.
    struct Case
    {
        bool readable;
        bool keepVertices;
        bool skinned;
        bool vertexBlockKept;
        bool indicesKept;
    };
    // A readable mesh keeps everything and an unreadable one loses both blocks. Keeping vertices
    // saves the vertex block alone, while a skin saves the indices too.
    const Case cases[] = {
        {true, false, false, true, true},
        {false, false, false, false, false},
        {false, true, false, true, false},
        {false, false, true, true, true},
    };
    std::vector<uint32_t> ids;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ids.size());
        Mesh& mesh = MakeTriangleMesh();
        mesh.SetIsReadable(c.readable);
        mesh.SetKeepVertices(c.keepVertices);
        if (c.skinned)
            mesh.GetWritableMeshData().m_Skin.resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
        m_Device.calls.clear();
        mesh.AwakeAfterLoad(0);
        EXPECT_FALSE(mesh.IsDirty());
        EXPECT_NE(mesh.GetSharedMeshRenderingData().GetIndexBuffer(), nullptr);
        EXPECT_EQ(mesh.GetVertexCount(), 3u) << "the count stays";
        // A freed vertex block shows as a null pointer while the vertex count is unchanged, so
        // code that goes by the count must check the pointer before reading.
        EXPECT_EQ(mesh.GetSharedMeshData().m_VertexData.GetDataPtr() != nullptr, c.vertexBlockKept);
        EXPECT_EQ(!mesh.GetSharedMeshData().m_IndexBuffer.empty(), c.indicesKept);
        EXPECT_NE(mesh.GetMeshID(), 0u);
        // The meshes of the earlier cases are still alive, so none of their IDs may come up again.
        for (uint32_t other : ids)
            EXPECT_NE(mesh.GetMeshID(), other);
        ids.push_back(mesh.GetMeshID());
    }

    Mesh& last = MakeTriangleMesh();
    last.AwakeAfterLoad(0);
    // Taken before the mesh is destroyed, because the reference is dangling afterwards. As IDs are
    // reused, an ID identifies a mesh only while that mesh lives.
    const uint32_t freed = last.GetMeshID();
    DestroySingleObject(&last);
    Mesh& next = MakeTriangleMesh();
    next.AwakeAfterLoad(0);
    EXPECT_EQ(next.GetMeshID(), freed) << "a destroyed mesh's id is used again";
}

// Covers the check of bone indices with its cached maximum, then the skin in the forms with four,
// two and one influences, and finally a resize.
TEST_F(MeshTest, BoneIndicesAreCheckedAgainstTheBoneCount)
{
    Mesh& mesh = MakeTriangleMesh();
    EXPECT_EQ(mesh.GetBoneWeights(4), nullptr) << "no skin";
    mesh.GetWritableMeshData().m_Skin.resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    // The largest index is now 3, so it passes a bone count of 4 but not of 3. It counts although
    // its weight is 0.
    mesh.GetWritableMeshData().m_Skin[2].boneIndex[1] = 3;
    EXPECT_FALSE(mesh.BoneIndicesBelow(3));
    EXPECT_TRUE(mesh.BoneIndicesBelow(4));

    // A negative index can't name a bone, so once seen it fails the check for any count, even 100.
    // Here it isn't seen yet, because the write doesn't touch the cached result.
    mesh.GetWritableMeshData().m_Skin[0].boneIndex[3] = -1;
    EXPECT_TRUE(mesh.BoneIndicesBelow(4)) << "the largest index is cached";
    mesh.FreeSkinCaches();
    EXPECT_FALSE(mesh.BoneIndicesBelow(100));
    mesh.GetWritableMeshData().m_Skin[0].boneIndex[3] = 0;
    EXPECT_FALSE(mesh.BoneIndicesBelow(100)) << "a negative index stays until the caches go";
    mesh.FreeSkinCaches();
    EXPECT_TRUE(mesh.BoneIndicesBelow(4));

    // The skin in the forms skinning reads.
    EXPECT_EQ(mesh.GetBoneWeights(4), mesh.GetSharedMeshData().m_Skin.data());
    // Four influences are the payload's own array, but two are a converted copy; a vertex with a
    // single full weight keeps its 1.0 there.
    const auto* two = static_cast<const BoneInfluence2*>(mesh.GetBoneWeights(2));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two[2].weight[0], 1.0f);
    EXPECT_EQ(mesh.GetBoneWeights(2), two) << "built once";
    // With one influence only the bone index is left, one 32-bit number per vertex and no weight.
    const auto* one = static_cast<const int32_t*>(mesh.GetBoneWeights(1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(mesh.GetBoneWeights(3), nullptr);

    // Resizing keeps one influence per vertex; new ones are zero.
    uint32_t streams[kVertexStreamCount];
    mesh.GetStreamsLayout(streams);
    EXPECT_EQ(streams[0], 0x83u) << "skinned meshes use the fixed two-stream layout";
    // Grows from three vertices to six, so entries 3 to 5 of the skin are new and must name bone 0
    // with no weight.
    mesh.ResizeVertices(6, kV | kN | kT0, 0, Formats().f, streams);
    ASSERT_EQ(mesh.GetSharedMeshData().m_Skin.size(), 6u);
    EXPECT_EQ(mesh.GetSharedMeshData().m_Skin[5].weight[0], 0.0f);
    EXPECT_EQ(mesh.GetSharedMeshData().m_Skin[5].boneIndex[0], 0);
}

// Follows the device buffers made from the skin: one per form, filled at the first request, reused
// afterwards, and deleted with the caches or at the next upload.
TEST_F(MeshTest, BoneWeightBuffersAreMadeOnceAndGoWithTheSkinCaches)
{
    // Searching backwards from position 0 matches only at the start of the text, and each match
    // adds 1 to the count.
    const auto countCalls = [&](const std::string& prefix)
    {
        int count = 0;
        for (const std::string& call : m_Device.calls)
            count += call.rfind(prefix, 0) == 0;
        return count;
    };
    Mesh& mesh = MakeTriangleMesh();
    EXPECT_EQ(mesh.GetBoneWeightBuffer(4), nullptr) << "no skin";
    // Two differing weights with bones 1 and 2 make the three forms hold different bytes, so a
    // buffer filled from the wrong form would be noticed.
    mesh.GetWritableMeshData().m_Skin.resize_initialized(3, BoneInfluence{{0.6f, 0.4f, 0, 0}, {1, 2, 0, 0}});
    struct Case
    {
        int bones;
        size_t bytesPerVertex;
        const void* data;
    };
    // Four influences take 4 weights and 4 indices, 32 bytes; two take 16; one is a bare 4-byte
    // index. The data pointers lead into the payload and its caches, so the skin must stay as it
    // is until the loop has compared them.
    const Case cases[] = {
        {4, 32, mesh.GetBoneWeights(4)}, {2, 16, mesh.GetBoneWeights(2)}, {1, 4, mesh.GetBoneWeights(1)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bones);
        m_Device.calls.clear();
        VertexBuffer* buffer = mesh.GetBoneWeightBuffer(c.bones);
        ASSERT_NE(buffer, nullptr);
        // The first request makes three updates: two for the mesh's vertex and index buffers and
        // one for the weights. Later requests find the mesh uploaded and make one.
        ASSERT_EQ(countCalls("UpdateBuffer"), 1 + (c.bones == 4 ? 2 : 0)) << "the first also uploads the mesh";
        // The last word of a recorded update is the hash of its data, so comparing it with the
        // source's hash proves the content without reading the buffer back.
        EXPECT_EQ(m_Device.calls.back().substr(m_Device.calls.back().rfind(' ') + 1),
                  RecordingGfxDevice::Hash(c.data, c.bytesPerVertex * 3));
        EXPECT_NE(m_Device.calls.back().find(" 0 0 0 "), std::string::npos) << m_Device.calls.back();
        EXPECT_EQ(mesh.GetBoneWeightBuffer(c.bones), buffer);
        EXPECT_EQ(countCalls("UpdateBuffer"), 1 + (c.bones == 4 ? 2 : 0)) << "filled once";
    }
    EXPECT_EQ(mesh.GetBoneWeightBuffer(3), nullptr);

    m_Device.calls.clear();
    mesh.FreeSkinCaches();
    EXPECT_EQ(countCalls("DeleteBuffer"), 3);
    // Makes one more buffer after the caches are gone, so that the upload below has exactly one to
    // delete and the total goes from 3 to 4.
    mesh.GetBoneWeightBuffer(1);
    mesh.SetChannelsDirty(kV, false);
    mesh.CreateMesh();
    EXPECT_EQ(countCalls("DeleteBuffer"), 4) << "an upload lets the weight buffer go";

    // Without a device index buffer there is nothing to skin.
    mesh.GetWritableMeshData().m_IndexBuffer.clear();
    // Marks the emptied indices as changed; without it the mesh would count as uploaded and keep
    // its device index buffer.
    mesh.SetChannelsDirty(0, true);
    EXPECT_EQ(mesh.GetBoneWeightBuffer(2), nullptr);
}

// Writes a mesh and reads it into a new one for different compression settings and flags. Raw
// storage has to return the same values, compressed storage only values within one quantisation
// step.
TEST_F(MeshTest, StoredMeshesRoundTripRawOrCompressed)
{
    struct Case
    {
        uint8_t compression;
        uint32_t flags;
        bool exact;
    };
    // Settings 1 and 3 really store the compressed form. The other cases come back exact, although
    // two of them have a non-zero setting, because the raw payload is stored there.
    const Case cases[] = {
        {0, 0, true},      {0, kTransferSwapEndianness, true}, {1, 0, false}, {3, kTransferSwapEndianness, false},
        {2, 0x4000, true}, // the raw payload travels
        {5, 0, true},      // no settings row: stored raw
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.compression) * 10000 + int(c.flags));
        Mesh& mesh = MakeTriangleMesh();
        mesh.SetMeshCompression(c.compression);
        mesh.GetWritableMeshData().m_Skin.resize_initialized(3, BoneInfluence{{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}});
        const StoredBytes stored = StoreObject(mesh, c.flags);
        Mesh& read = *Make<Mesh>();
        // The reader has to consume exactly as many bytes as were written; any difference means
        // that the two disagree about a field.
        EXPECT_EQ(ReadObject(read, stored, c.flags), stored.Size());
        EXPECT_STREQ(read.GetName(), "Tri");
        // The setting itself survives even when the data was stored raw.
        EXPECT_EQ(read.GetMeshCompression(), c.compression);
        const SharedMeshData& in = mesh.GetSharedMeshData();
        const SharedMeshData& out = read.GetSharedMeshData();
        ASSERT_EQ(out.GetVertexCount(), 3u);
        EXPECT_EQ(out.m_VertexData.GetChannelMask(), kV | kN | kT0);
        ASSERT_EQ(out.m_IndexBuffer.size(), 6u);
        EXPECT_EQ(std::memcmp(out.m_IndexBuffer.data(), in.m_IndexBuffer.data(), 6), 0);
        ASSERT_EQ(out.m_SubMeshes.size(), 1u);
        EXPECT_EQ(out.m_SubMeshes[0].indexCount, 3u);
        ASSERT_EQ(out.m_Skin.size(), 3u);
        // The positions span at most 2 units, and cut into 1023 steps one step is about 0.002;
        // that is the error allowed for compressed values. Raw ones get a tolerance of 0.
        for (uint32_t v = 0; v < 3; ++v)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(Position(out, v)[k], Position(in, v)[k], c.exact ? 0.0f : 2.0f / 1023);
        // Compressed weights come in steps of 1/31. Half would be 15.5 steps and has no exact
        // form, so the second weight reads back as 16/31, about 0.516.
        EXPECT_EQ(out.m_Skin[0].weight[1], c.exact ? 0.5f : 16.0f / 31);
        EXPECT_TRUE(read.IsDirty());
    }
}

// The tree describes the layout of the class and must not vary with the data. If it did, meshes
// with different settings could not share one stored tree.
TEST_F(MeshTest, TheTypeTreeIsTheSameRawAndCompressed)
{
    Mesh& raw = MakeTriangleMesh();
    Mesh& compressed = MakeTriangleMesh();
    compressed.SetMeshCompression(2);
    const auto rawTree = BuildObjectTree(raw);
    const auto compressedTree = BuildObjectTree(compressed);
    // Asserted and not just expected, because the loop below uses the first tree's count to index
    // both.
    ASSERT_EQ(rawTree->GetNodeCount(), compressedTree->GetNodeCount());
    for (uint32_t i = 0; i < rawTree->GetNodeCount(); ++i)
    {
        TypeTreeIterator a(rawTree.get(), i);
        TypeTreeIterator b(compressedTree.get(), i);
        // Names and types are compared as text for a readable failure; the byte comparison after
        // them covers whatever else a node holds.
        EXPECT_STREQ(a.Name(), b.Name()) << i;
        EXPECT_STREQ(a.Type(), b.Type()) << i;
        EXPECT_EQ(std::memcmp(&rawTree->GetNode(i), &compressedTree->GetNode(i), sizeof(TypeTreeNode)), 0) << i;
    }
    EXPECT_TRUE(static_cast<bool>(FindChild(rawTree->Root(), "m_CompressedMesh")));
}

// Collision data baked into a stored mesh is handed over while reading, and storing the mesh again
// leaves both arrays empty.
TEST_F(MeshTest, BakedCollisionMeshesGoToThePhysicsModuleAndAreNotWritten)
{
    RecordingPhysics physics;
    Mesh& mesh = MakeTriangleMesh();
    const StoredBytes plain = StoreObject(mesh);
    // The same mesh stored with baked arrays: the two empty arrays at the end
    // (a zero count each) replaced by a 5-byte convex and a 2-byte triangle array.
    Bytes bytes = plain.Bytes();
    // The two empty arrays take 4 bytes each for their counts, and these 8 bytes are cut off
    // before the filled arrays are added.
    ASSERT_GE(bytes.size(), 8u);
    bytes.resize(bytes.size() - 8);
    // Each array is a 4-byte count, its data and padding to the next multiple of 4: 4 + 5 + 3
    // bytes for the convex one and 4 + 2 + 2 for the triangle one, 20 in all.
    const uint8_t arrays[] = {5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 2, 0, 0, 0, 9, 9, 0, 0};
    bytes.insert(bytes.end(), arrays, arrays + sizeof(arrays));
    const StoredBytes baked([&](BinaryStreamWriter& writer)
                            { writer.TransferTypelessData(int32_t(bytes.size()), bytes.data()); });

    Mesh& read = *Make<Mesh>();
    EXPECT_EQ(ReadObject(read, baked), baked.Size());
    // The first number is 1 for the convex mesh and 0 for the triangle mesh; the second is the
    // size in bytes.
    EXPECT_EQ(physics.calls, (std::vector<std::string>{"Baked 1 5", "Baked 0 2"}));
    EXPECT_NE(read.GetCollisionData().GetConvexMesh(), nullptr);
    EXPECT_NE(read.GetCollisionData().GetTriangleMesh(), nullptr);
    EXPECT_EQ(StoreObject(read).Bytes(), plain.Bytes()) << "the writer writes both arrays empty";
}

// A scale along one axis is where the rules differ: positions and tangents go through the matrix,
// normals through its inverse transpose.
TEST_F(MeshTest, CopyTransformedMovesPositionsNormalsAndTangentsApart)
{
    Mesh& source = MakeTriangleMesh();
    uint32_t streams[kVertexStreamCount];
    source.GetStreamsLayout(streams);
    // The vertex count stays at 3, so this adds the tangent channel and keeps the other values;
    // the position and uv checks at the end rely on that.
    source.ResizeVertices(3, kV | kN | kT0 | kTan, 0, Formats().f, streams);
    SharedMeshData& data = source.GetWritableMeshData();
    // Both vectors are of unit length at 45 degrees between x and y. Stretching x turns the
    // tangent towards x and the normal away from it, so a mix-up of the two rules would show.
    const float h = std::sqrt(0.5f);
    const float normal[3] = {h, h, 0};
    const float tangent[4] = {h, h, 0, -1};
    std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelNormal, 1).data, normal, 12);
    std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelTangent, 1).data, tangent, 16);

    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2, 1, 1));
    matrix.Get(2, 3) = 5; // and up by 5 along z
    Mesh& copy = *Make<Mesh>();
    copy.CopyTransformed(source, matrix);

    const SharedMeshData& out = copy.GetSharedMeshData();
    ASSERT_EQ(out.GetVertexCount(), 3u);
    EXPECT_EQ(out.m_VertexData.GetChannelMask(), kV | kN | kT0 | kTan);
    const float* p = Position(out, 1);
    // Vertex 1 starts at (1, 0, 0): x doubles to 2 and the translation lifts z to 5.
    EXPECT_FLOAT_EQ(p[0], 2.0f);
    EXPECT_FLOAT_EQ(p[2], 5.0f);
    const float* n = reinterpret_cast<const float*>(out.m_VertexData.GetChannelPointer(kVertexChannelNormal, 1).data);
    // The inverse transpose halves x: (0.5, 1, 0) normalised.
    EXPECT_NEAR(n[0], 0.5f / std::sqrt(1.25f), 1e-6f);
    EXPECT_NEAR(n[1], 1.0f / std::sqrt(1.25f), 1e-6f);
    const float* t = reinterpret_cast<const float*>(out.m_VertexData.GetChannelPointer(kVertexChannelTangent, 1).data);
    // The matrix itself doubles x: (2, 1, 0) normalised, w kept.
    EXPECT_NEAR(t[0], 2.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(t[1], 1.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_EQ(t[3], -1.0f);
    const float* uv =
        reinterpret_cast<const float*>(out.m_VertexData.GetChannelPointer(kVertexChannelTexCoord0, 2).data);
    // Vertex 2 had u = 1, and a uv must pass through unchanged by the matrix.
    EXPECT_EQ(uv[0], 1.0f);
    EXPECT_EQ(out.m_IndexBuffer.size(), 6u);
    EXPECT_EQ(out.m_SubMeshes[0].indexCount, 3u);
    EXPECT_EQ(copy.GetLocalAABB().m_Extent.y, source.GetLocalAABB().m_Extent.y) << "bounds copied untransformed";
    EXPECT_TRUE(copy.IsDirty());
    EXPECT_EQ(Position(source.GetSharedMeshData(), 1)[0], 1.0f) << "the source is untouched";
}

// Reads a layout with one array per channel and a strip flag per sub-mesh, in both byte orders,
// and expects today's vertex data and topology.
TEST_F(MeshTest, OldChannelArraysAndStripFlagsAreConvertedOnRead)
{
    for (const uint32_t flags : {0u, uint32_t(kTransferSwapEndianness)})
    {
        SCOPED_TRACE(flags);
        // The defaults describe version 5, uncompressed, with channel arrays.
        StoredOldMesh old;
        // Each entry is index count, topology and strip flag. The first says topology 0 but is
        // flagged with 5, so any non-zero flag has to count; the second says 2 but is not flagged
        // and must become 0.
        old.subMeshes = {{3, 0, 5}, {3, 2, 0}};
        // 16-bit indices 2 1 0 in the file's byte order.
        old.indices = flags == 0 ? std::vector<uint8_t>{2, 0, 1, 0, 0, 0} : std::vector<uint8_t>{0, 2, 0, 1, 0, 0};
        old.vertices = {Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)};
        old.uv = {Vector2f(0.25f, 0.5f), Vector2f(0.75f, 1)}; // one short
        old.normals = {Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
        old.colors = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12)};
        Mesh& mesh = *Make<Mesh>();
        ReadOldMesh(mesh, old, flags);

        EXPECT_STREQ(mesh.GetName(), "Old");
        const SharedMeshData& data = mesh.GetSharedMeshData();
        ASSERT_EQ(data.GetVertexCount(), 3u);
        // Only arrays that hold something become channels: tangents and the second uv set were
        // left empty and are missing from the mask.
        EXPECT_EQ(data.m_VertexData.GetChannelMask(), kV | kN | kC | kT0);
        EXPECT_EQ(ChannelValue<Vector3f>(data, kVertexChannelPosition, 2), Vector3f(7, 8, 9));
        EXPECT_EQ(ChannelValue<Vector3f>(data, kVertexChannelNormal, 1), Vector3f(0, 1, 0));
        const ColorRGBA32& color = ChannelValue<ColorRGBA32>(data, kVertexChannelColor, 2);
        EXPECT_EQ((std::vector<int>{color.r, color.g, color.b, color.a}), (std::vector<int>{9, 10, 11, 12}));
        EXPECT_EQ(ChannelValue<Vector2f>(data, kVertexChannelTexCoord0, 1), Vector2f(0.75f, 1));
        EXPECT_EQ(ChannelValue<Vector2f>(data, kVertexChannelTexCoord0, 2), Vector2f(0, 0)) << "beyond the short array";
        ASSERT_EQ(data.m_SubMeshes.size(), 2u);
        EXPECT_EQ(data.m_SubMeshes[0].topology, 1) << "flagged as a strip";
        EXPECT_EQ(data.m_SubMeshes[1].topology, 0) << "the flag replaces the stored topology";
        ASSERT_EQ(data.GetIndexCount(), 3u);
        // The indices are stored as single bytes, which swapping the stream's numbers leaves
        // alone, so the reader has to swap them in pairs: 0, 2 becomes the index 2.
        EXPECT_EQ((std::vector<uint16_t>(data.GetIndices(), data.GetIndices() + 3)), (std::vector<uint16_t>{2, 1, 0}));
    }
}

// The converting reader may only work on what the stored layout brought along. Fields that the
// layout lacks keep the values the mesh already had, and these must be neither decompressed nor
// swapped.
TEST_F(MeshTest, TheConvertingReaderDecompressesAndSwapsOnlyWhatTheLayoutHolds)
{
    // The current layout, compressed: the payload comes from the compressed form.
    Mesh& source = MakeTriangleMesh();
    source.SetMeshCompression(2);
    const auto tree = BuildObjectTree(source);
    Mesh& read = *Make<Mesh>();
    ReadObjectConverting(read, *tree, StoreObject(source));
    EXPECT_EQ(read.GetSharedMeshData().GetVertexCount(), 3u);
    EXPECT_EQ(read.GetSharedMeshData().GetIndexCount(), 3u);
    // The same one-step tolerance applies as for compressed positions in the plain round trip.
    EXPECT_NEAR(Position(read.GetSharedMeshData(), 2)[1], 2.0f, 2.0f / 1023);

    // What a layout lacks keeps the mesh's payload: a compressed one without
    // the compressed form is not decompressed, a swapped one without vertex
    // data does not swap the mesh's own bytes.
    struct Case
    {
        int32_t version;
        uint8_t compression;
        uint32_t flags;
    };
    const Case cases[] = {{8, 2, 0}, {5, 2, 0}, {8, 0, kTransferSwapEndianness}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version * 100 + c.compression);
        StoredOldMesh old;
        old.version = c.version;
        old.compression = c.compression;
        old.channelArrays = c.version <= 5;
        // A decoy: if the compressed version 5 mesh took its geometry from the channel arrays
        // after all, its vertex count would become 1 and its positions 9.
        old.vertices = {Vector3f(9, 9, 9)};
        old.indices = {0, 0, 0, 1, 0, 2}; // 0 1 2 in big-endian order; read only raw
        Mesh& kept = MakeTriangleMesh();
        ReadOldMesh(kept, old, c.flags);
        const SharedMeshData& data = kept.GetSharedMeshData();
        EXPECT_EQ(data.GetVertexCount(), 3u);
        ASSERT_EQ(data.GetIndexCount(), 3u);
        // The raw swapped case reads its indices as 0, 1, 2. Had a compressed case taken these
        // bytes unswapped, the last index would be 512 on a little-endian machine.
        EXPECT_EQ(data.GetIndices()[2], 2);
        // Still the triangle's own x. Swapping the bytes of the mesh's own vertices would have
        // turned 1.0 into another number.
        EXPECT_EQ(Position(data, 1)[0], 1.0f);
    }
}

// Reading a mesh again, by any reader, replaces its skin: the caches built
// from the earlier, shorter skin go with it, so the forms skinning reads and
// the weight buffers hold the new skin. A resize grows the skin too and
// rebuilds the caches of the old length.
TEST_F(MeshTest, ASkinReadOrResizedAgainRebuildsTheCachesOfTheOldSkin)
{
    // The largest bone index is 2 in the first influence and 4 in the second, so a maximum left
    // over from the old skin can be told from the new one.
    const BoneInfluence first{{0.75f, 0.25f, 0, 0}, {1, 2, 0, 0}};
    const BoneInfluence second{{0.5f, 0.5f, 0, 0}, {3, 4, 0, 0}};
    // Takes the first bone of the last vertex. The second bone is one higher in both influences,
    // so for bone 1 the largest index is 2: below 3, but not below 2. Running this check also
    // builds all the caches, which gives a later read or resize something stale to replace.
    const auto check = [&](Mesh& mesh, size_t count, int32_t bone, bool largestKnown = true)
    {
        ASSERT_EQ(mesh.GetSharedMeshData().m_Skin.size(), count);
        const auto* two = static_cast<const BoneInfluence2*>(mesh.GetBoneWeights(2));
        const auto* one = static_cast<const int32_t*>(mesh.GetBoneWeights(1));
        ASSERT_TRUE(two && one);
        // The last entry is the telling one: a cache still built for three vertices would have no
        // entry 5.
        EXPECT_EQ(two[count - 1].boneIndex[0], bone);
        EXPECT_EQ(one[count - 1], bone);
        if (largestKnown)
            EXPECT_TRUE(mesh.BoneIndicesBelow(bone + 2) && !mesh.BoneIndicesBelow(bone + 1)) << "largest index";
        m_Device.calls.clear();
        ASSERT_NE(mesh.GetBoneWeightBuffer(2), nullptr);
        // The device must have received the whole new form, 16 bytes for each of count vertices,
        // not the length of the earlier one.
        EXPECT_EQ(m_Device.calls.back().substr(m_Device.calls.back().rfind(' ') + 1),
                  RecordingGfxDevice::Hash(two, sizeof(BoneInfluence2) * count));
    };
    Mesh& longer = MakeTriangleMesh();
    uint32_t streams[kVertexStreamCount];
    longer.GetWritableMeshData().m_Skin.resize_initialized(3, second);
    longer.GetStreamsLayout(streams);
    longer.ResizeVertices(6, kV | kN | kT0, 0, Formats().f, streams);
    // The resize gave the three added vertices zero influences, so the whole skin is filled again
    // to make its last entry comparable.
    std::fill(longer.GetWritableMeshData().m_Skin.begin(), longer.GetWritableMeshData().m_Skin.end(), second);
    const auto tree = BuildObjectTree(longer);
    struct Case
    {
        const char* reader;
        uint32_t flags;
        bool converting;
    };
    const Case cases[] = {{"plain", 0, false}, {"swapped", kTransferSwapEndianness, false}, {"converting", 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reader);
        Mesh& mesh = MakeTriangleMesh();
        mesh.GetWritableMeshData().m_Skin.resize_initialized(3, first);
        // Without this first check no caches would exist, and the read below would prove nothing
        // about replacing them.
        check(mesh, 3, 1);
        const StoredBytes stored = StoreObject(longer, c.flags);
        if (c.converting)
            ReadObjectConverting(mesh, *tree, stored, c.flags);
        else
            ASSERT_EQ(ReadObject(mesh, stored, c.flags), stored.Size());
        check(mesh, 6, 3);
    }

    Mesh& resized = MakeTriangleMesh();
    resized.GetWritableMeshData().m_Skin.resize_initialized(3, first);
    check(resized, 3, 1);
    resized.GetStreamsLayout(streams);
    resized.ResizeVertices(8, kV | kN | kT0, 0, Formats().f, streams);
    // Written after the resize and before any form is built for eight vertices, so the forms made
    // in the check include it.
    resized.GetWritableMeshData().m_Skin[7] = second;
    check(resized, 8, 3, false); // the largest bone index stays cached until the caches go
}
