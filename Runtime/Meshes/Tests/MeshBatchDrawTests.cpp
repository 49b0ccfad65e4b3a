/*
 * Sends queued mesh nodes through DrawMeshNodeBatch and checks how a request is split into static
 * stretches, dynamic batches and lone draws. The fixture makes three meshes on a logging device,
 * and its Draw turns short node specs into queue nodes, fills their mesh data and issues one
 * request for them. The device writes a compact text for the calls it gets, while the chunk object
 * behind it keeps the bytes of the latest dynamic batch for reading. Nodes hold references to mesh
 * records, so their data is released before the objects and the device go.
 */
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace mesh_batch_test
{
// Hands out chunks over its own bytes so that batched vertices can be read.
class BatchChunks final : public DynamicVBO
{
public:
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t,
                  DynamicVBOChunkHandle* handle) override
    {
        // The filler is not zero, so vertices left unwritten show up in a comparison. The pointers
        // are taken after assign because it may move the storage; a new chunk replaces the
        // previous one's bytes.
        vertices.assign(size_t(stride) * maxVertices, 0xCD);
        indices.assign(maxIndices, 0);
        handle->vbPtr = vertices.data();
        handle->ibPtr = indices.data();
        handle->id = 1;
        return true;
    }
    // Keeps the counts reported as written, which may be below the sizes asked for. The bytes stay
    // in the vectors, so a test can read them after the batch has ended.
    void ReleaseChunk(DynamicVBOChunkHandle&, uint32_t writtenVertices, uint32_t writtenIndices) override
    {
        vertexCount = writtenVertices;
        indexCount = writtenIndices;
    }
    void DrawChunk(const DynamicVBOChunkHandle&, const ShaderChannelBindings&, uint32_t, VertexDeclaration*,
                   const DynamicVBODrawRange*, int32_t) override
    {
    }
};

// Logs draws as "draw<ranges>" and a dynamic batch as "batch", one "+" per
// mesh and "end"; the batching itself runs as the base device does it.
class BatchLogDevice final : public RecordingGfxDevice
{
public:
    std::vector<std::string> log;
    BatchChunks* chunks = nullptr;

    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& channels) override
    {
        log.push_back("draw" + std::to_string(rangeCount));
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    }
    void BeginDynamicBatching(const ShaderChannelBindings& channels, uint32_t channelMask, uint32_t stride,
                              VertexDeclaration* declaration, size_t vertexCount, size_t indexCount,
                              GfxPrimitiveType topology) override
    {
        log.push_back("batch");
        GfxDevice::BeginDynamicBatching(channels, channelMask, stride, declaration, vertexCount, indexCount, topology);
    }
    void DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchMeshInfo& mesh, uint32_t firstVertex,
                          uint32_t vertexCount, const void* indices, uint32_t indexCount,
                          uint32_t transformFlags) override
    {
        // Extends the entry made by BeginDynamicBatching, so a batch of two meshes grows from
        // "batch" to "batch+", "batch++" and "batch++end". This relies on no draw being logged in
        // between.
        log.back() += "+";
        GfxDevice::DynamicBatchMesh(matrix, mesh, firstVertex, vertexCount, indices, indexCount, transformFlags);
    }
    void EndDynamicBatching(uint32_t transformType) override
    {
        log.back() += "end";
        GfxDevice::EndDynamicBatching(transformType);
    }
    // chunks only looks in on the object handed to the caller; it stays null until a dynamic VBO
    // is asked for.
    DynamicVBO* CreateDynamicVBO() override { return chunks = new BatchChunks(); }
};

// The offset goes in elements 12 and 13, the last column of a column-major matrix. Translated(0,
// 0) is the identity.
Matrix4x4f Translated(float x, float y)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.m_Data[12] = x;
    matrix.m_Data[13] = y;
    return matrix;
}

// The values index m_Meshes, so its size and SetUp must follow a change here.
enum NodeMesh
{
    kSmall,      // one triangle
    kLarge,      // a triangle over 301 vertices: never dynamically batched
    kCombined,   // three sub-meshes of a static batch
};

// The defaults let a bare {kSmall} stand for sub-mesh 0, outside a static batch and free to be
// batched.
struct NodeSpec
{
    NodeMesh mesh;
    uint32_t subMesh = 0;
    int32_t staticBatch = 0;
    bool mayBatch = true;
};

class MeshBatchDrawTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        ObjectModelTest::SetUp();
        m_Device = std::make_unique<BatchLogDevice>();
        // The device must be current before the meshes are made, since CreateMesh uploads their
        // buffers to it.
        SetGfxDevice(m_Device.get());
        channels.Bind(kVertexChannelPosition, 0);
        m_Meshes[kSmall] = &MakeMesh(3, 1);
        m_Meshes[kLarge] = &MakeMesh(301, 1);
        m_Meshes[kCombined] = &MakeMesh(5, 3);
    }
    void TearDown() override
    {
        // The node data holds references to the meshes' records, so it goes first and the device
        // is unset last. Data that CleanupMeshNode has already released is released again here.
        for (MeshRenderingNodeData& data : m_NodeData)
            data.Release();
        ObjectModelTest::TearDown();
        SetGfxDevice(nullptr);
    }

    // vertexCount positions along x; sub-mesh i is the triangle (0, i + 1,
    // i + 2), the last one's reaching the last vertex.
    Mesh& MakeMesh(uint32_t vertexCount, uint32_t subMeshes)
    {
        Mesh& mesh = *Make<Mesh>();
        std::vector<Vector3f> positions(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
            positions[i] = Vector3f(float(i), float(i % 2), 0);
        mesh.SetVertices(positions.data(), vertexCount);
        mesh.SetSubMeshCount(subMeshes, false);
        for (uint32_t i = 0; i < subMeshes; ++i)
        {
            // With 5 vertices and 3 sub-meshes the triangles are (0, 1, 2), (0, 2, 3) and (0, 3,
            // 4). With 301 vertices and one sub-mesh it is (0, 1, 300), so three indices span the
            // whole mesh and make it large.
            const uint16_t last = i + 1 == subMeshes ? uint16_t(vertexCount - 1) : uint16_t(i + 2);
            const uint16_t triangle[] = {0, uint16_t(i + 1), last};
            mesh.SetIndices(triangle, 3, i, kPrimitiveTriangles, Mesh::kIndices16Bit);
        }
        mesh.CreateMesh();
        return mesh;
    }

    // Appends one node per spec and draws just those nodes. The queue is not emptied between
    // calls, so a second call's nodes follow the first's, while the x offsets start again at 10.
    void Draw(const std::vector<NodeSpec>& specs, bool allowDynamicBatching)
    {
        std::vector<BatchInstance> instances;
        for (size_t i = 0; i < specs.size(); ++i)
        {
            // A deque keeps its elements in place as it grows, so the customData pointers of nodes
            // queued earlier stay valid.
            MeshRenderingNodeData& data = m_NodeData.emplace_back();
            data.Fill(*m_Meshes[specs[i].mesh], nullptr, 1);
            RenderNode node{};
            node.worldMatrix = Translated(10.0f * float(i + 1), 0);
            node.customData = &data;
            node.staticBatchID = specs[i].staticBatch;
            // Bit 1 follows mayBatch and bit 2 marks a node outside a static batch: {kSmall} gives
            // 3, {kCombined, 0, 7} gives 1 and {kSmall, 0, 0, false} gives 2.
            node.drawFlags = (specs[i].mayBatch ? 1u : 0u) | (specs[i].staticBatch == 0 ? 2u : 0u);
            node.drawCallback = &DrawMeshNode;
            node.batchDrawCallback = &DrawMeshNodeBatch;
            node.cleanupCallback = &CleanupMeshNode;
            queue.GetNodeArray().push_back(node);
            queue.SetNodeCounts(queue.GetNodeCount() + 1, 0);
            // The count was raised just above, so the new node's index is the count less one.
            instances.push_back({queue.GetNodeCount() - 1, specs[i].subMesh});
        }
        BatchDrawRequest request{};
        request.instances = instances.data();
        request.count = static_cast<uint32_t>(instances.size());
        request.allowDynamicBatching = allowDynamicBatching;
        DrawMeshNodeBatch(queue, request, &channels);
    }

    BatchLogDevice& Device() { return *m_Device; }

    ShaderChannelBindings channels;
    RenderNodeQueue queue{kMemTempAlloc};
    std::deque<MeshRenderingNodeData> m_NodeData;
    Mesh* m_Meshes[3] = {};
    // Declared last and so destroyed before m_NodeData, which is why TearDown releases the node
    // data by hand.
    std::unique_ptr<BatchLogDevice> m_Device;
};
} // namespace mesh_batch_test

using namespace mesh_batch_test;

// A dynamic batch needs at least two neighbours: a small mesh left on its own, as before the large
// one, logs "draw1" and not "batch+end". In a static stretch the draw takes one range per node, so
// batches 7, 7, 8 give "draw2" and "draw1".
TEST_F(MeshBatchDrawTest, RunsDrawAsStaticStretchesDynamicBatchesOrAlone)
{
    struct Case
    {
        const char* name;
        std::vector<NodeSpec> nodes;
        bool allowDynamicBatching;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a static stretch is one draw of its sub-meshes",
         {{kCombined, 0, 7}, {kCombined, 1, 7}, {kCombined, 2, 7}},
         true,
         {"draw3"}},
        {"another static batch starts a new draw",
         {{kCombined, 0, 7}, {kCombined, 1, 7}, {kCombined, 2, 8}},
         true,
         {"draw2", "draw1"}},
        {"small meshes are one dynamic batch", {{kSmall}, {kSmall}, {kSmall}}, true, {"batch+++end"}},
        {"without dynamic batching each draws alone",
         {{kSmall}, {kSmall}, {kSmall}},
         false,
         {"draw1", "draw1", "draw1"}},
        {"a large mesh draws alone and splits the small ones",
         {{kSmall}, {kLarge}, {kSmall}, {kSmall}},
         true,
         {"draw1", "draw1", "batch++end"}},
        {"a node excluded from batching ends the batch",
         {{kSmall}, {kSmall, 0, 0, false}},
         true,
         {"draw1", "draw1"}},
        {"a static stretch between small meshes",
         {{kSmall}, {kCombined, 0, 7}, {kCombined, 1, 7}, {kSmall}, {kSmall}},
         true,
         {"draw1", "draw2", "batch++end"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Device().log.clear();
        Draw(c.nodes, c.allowDynamicBatching);
        EXPECT_EQ(Device().log, c.expected);
    }
}

TEST_F(MeshBatchDrawTest, DynamicBatchWritesTransformedVerticesAndShiftedIndicesUnderTheIdentity)
{
    // Drops the calls made while the meshes were set up, so that the count of handed-over data
    // below covers this draw alone.
    Device().calls.clear();
    Draw({{kSmall}, {kSmall}}, true);
    // Stops the test here if no batch was made, since chunks might then be null.
    ASSERT_EQ(Device().log, (std::vector<std::string>{"batch++end"}));
    const BatchChunks& chunks = *Device().chunks;
    ASSERT_EQ(chunks.vertexCount, 6u);
    ASSERT_EQ(chunks.indexCount, 6u);
    // Node i + 1 is moved by 10 (i + 1) along x; positions only, 12 bytes each.
    std::vector<float> positions(18);
    // Two nodes of three vertices with three floats each make 18 floats, or 72 bytes. The mesh's
    // own points are (0, 0, 0), (1, 1, 0) and (2, 0, 0), so the nodes' offsets of 10 and 20 can be
    // read off directly.
    std::memcpy(positions.data(), chunks.vertices.data(), positions.size() * sizeof(float));
    EXPECT_EQ(positions, (std::vector<float>{10, 0, 0, 11, 1, 0, 12, 0, 0, 20, 0, 0, 21, 1, 0, 22, 0, 0}));
    // The second mesh's indices 0, 1, 2 are raised by the three vertices already in the chunk.
    EXPECT_EQ(std::vector<uint16_t>(chunks.indices.begin(), chunks.indices.begin() + 6),
              (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    // The batch is drawn under the identity, and each mesh's data is handed
    // to the device to outlive the recorded commands.
    const Matrix4x4f identity = Translated(0, 0);
    EXPECT_EQ(std::memcmp(Device().GetWorldMatrix().GetPtr(), identity.GetPtr(), 64), 0);
    int handedOver = 0;
    for (const std::string& call : Device().calls)
        handedOver += call.rfind("ReleaseSharedMeshData", 0) == 0;
    EXPECT_EQ(handedOver, 2);
}

TEST_F(MeshBatchDrawTest, NodesOfOneMeshKeepTheirOwnSubMeshesAndFlags)
{
    // Sub-mesh 0 of the combined mesh spans vertices 0-2, sub-mesh 2 spans
    // 0-4; a change of mesh or sub-mesh between equal ones must not carry
    // the previous node's counts over.
    Draw({{kCombined, 0}, {kCombined, 2}, {kSmall}, {kCombined, 2}, {kCombined, 2}}, true);
    ASSERT_EQ(Device().log, (std::vector<std::string>{"batch+++++end"}));
    // Sub-mesh 2 uses three indices but spans five vertices, and the whole span is copied. Five
    // nodes of three indices each give the 15 below.
    EXPECT_EQ(Device().chunks->vertexCount, 3u + 5u + 3u + 5u + 5u);
    EXPECT_EQ(Device().chunks->indexCount, 15u);

    // The node's own batching flag and static batch hold on a repeated mesh.
    Device().log.clear();
    // The two nodes of batch 7 share one draw even though they repeat a sub-mesh; batch 8 needs
    // its own. The last node may not batch, which leaves the small mesh before it without a
    // partner.
    Draw({{kCombined, 1, 7}, {kCombined, 1, 7}, {kCombined, 1, 8}, {kSmall}, {kSmall, 0, 0, false}}, true);
    EXPECT_EQ(Device().log, (std::vector<std::string>{"draw2", "draw1", "draw1", "draw1"}));
}

TEST_F(MeshBatchDrawTest, NodesWithoutMeshDataDrawNothing)
{
    // This draw is there to put two filled nodes in the queue; its log is thrown away.
    Draw({{kSmall}, {kSmall}}, true);
    Device().log.clear();
    // The cleanup released the data: both nodes are skipped, nothing is drawn.
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
        CleanupMeshNode(queue, i);
    // The request is built by hand because Draw would add new nodes with fresh data.
    BatchInstance instances[] = {{0, 0}, {1, 0}};
    BatchDrawRequest request{};
    request.instances = instances;
    request.count = 2;
    request.allowDynamicBatching = true;
    DrawMeshNodeBatch(queue, request, &channels);
    EXPECT_TRUE(Device().log.empty());
}
