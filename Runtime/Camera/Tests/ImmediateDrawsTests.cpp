/*
 * Drives the immediate mesh, procedural, mesh node and trail node draws against a recording device
 * and checks what reaches it, without a real graphics API. Draws from static buffers end up as
 * ranges in the device, while draws from the dynamic buffer end up in a chunk log that the device
 * creates on request and the tests reach through a raw pointer. World matrices and null geometry
 * draws are compared as text entries in the device's call list. All of these records accumulate,
 * so a test that loops over cases on one device clears what it is about to check. The fixture owns
 * the device and the global device pointer only refers to it, which fixes the order of setup and
 * teardown.
 */
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace meshes_test;

namespace
{
// Keeps what it is asked to draw from and hands out chunks over its own bytes.
class ChunkLog final : public DynamicVBO
{
public:
    // One DrawChunk call. The ranges are copied, so they can be checked after the caller's array
    // is gone.
    struct Draw
    {
        int32_t chunkId;
        uint32_t availableChannels;
        std::vector<DynamicVBODrawRange> ranges;
    };
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<Draw> draws;
    uint32_t stride = 0;
    bool refuse = false;

    bool GetChunk(uint32_t chunkStride, uint32_t maxVertices, uint32_t maxIndices, int32_t,
                  DynamicVBOChunkHandle* handle) override
    {
        // A refusal leaves the handle and the stored bytes untouched, so the caller has only the
        // return value to go by.
        if (refuse)
            return false;
        stride = chunkStride;
        // The 0xCD fill makes a vertex byte that nobody writes differ from zero, so a test that
        // expects zeros proves they were really written.
        vertices.assign(size_t(chunkStride) * maxVertices, 0xCD);
        indices.assign(maxIndices, 0);
        // The handle points into the vectors, so it holds only until the next GetChunk, which
        // refills them and may move them.
        handle->vbPtr = vertices.data();
        handle->ibPtr = indices.data();
        // Trail nodes in these tests carry chunk ids 3 and 4, so a draw that used a chunk fetched
        // here instead of the node's own would show up as 5.
        handle->id = 5;
        return true;
    }
    // The used counts are ignored and nothing is trimmed: the vectors keep the full size asked for
    // in GetChunk and can still be read after the draw.
    void ReleaseChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings&, uint32_t available,
                   VertexDeclaration*, const DynamicVBODrawRange* ranges, int32_t count) override
    {
        // A count of zero gives an empty list, which is what the dynamic mesh test expects.
        draws.push_back({handle.id, available, std::vector<DynamicVBODrawRange>(ranges, ranges + count)});
    }
};

// Records draws as ranges and keeps the world matrix it is given.
class ImmediateDevice final : public RecordingGfxDevice
{
public:
    explicit ImmediateDevice(GfxDeviceRenderer renderer) : RecordingGfxDevice(renderer) {}

    std::vector<DrawRange> ranges;
    int drawCalls = 0;
    int propertySets = 0;
    // Null until CreateDynamicVBO has run, so a test either calls GetDynamicVBO first or draws
    // through the dynamic path before it follows this pointer.
    ChunkLog* chunks = nullptr;

    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* drawRanges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& channels) override
    {
        ++drawCalls;
        // Ranges of successive calls join into one flat list. How they were split over calls can
        // only be told from drawCalls.
        ranges.insert(ranges.end(), drawRanges, drawRanges + rangeCount);
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, drawRanges, rangeCount, declaration,
                                        channels);
    }
    void SetWorldMatrix(const Matrix4x4f& matrix) override
    {
        // Both base versions run because the tests look at both results: the matrix read back
        // through GetWorldMatrix and the text entry in calls.
        GfxDevice::SetWorldMatrix(matrix);
        RecordingGfxDevice::SetWorldMatrix(matrix);
    }
    // Only counted and not passed on to the base class, so setting properties adds no entry to
    // calls.
    void SetShaderPropertiesShared(const ShaderPropertySheet&) override { ++propertySets; }
    DynamicVBO* CreateDynamicVBO() override { return chunks = new ChunkLog(); }
};

// Formats register themselves for the lifetime of the process.
StaticVertexFormat g_PositionColorFormat(kV | kC);
StaticVertexFormat g_PositionFormat(kV);

Matrix4x4f Translation(float x)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.m_Data[12] = x;
    return matrix;
}

// Base of all tests here. Each test gets its own device, and the capability flags it may change
// are put back afterwards.
class ImmediateDrawsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        ObjectModelTest::SetUp();
        // On this device kind even DrawMeshDynamic ends in DrawBuffers. Tests of the dynamic path
        // switch to another kind themselves.
        UseDevice(kGfxRendererOpenGLES3x);
        channels.Bind(kVertexChannelPosition, 0);
    }
    void TearDown() override
    {
        // The base teardown runs while the device is still installed. Only then is the device
        // detached, before the fixture's destructor frees it, so the global pointer never dangles.
        ObjectModelTest::TearDown();
        SetGfxDevice(nullptr);
        // The capabilities are global to the process, so values left over from the procedural
        // cases would leak into later tests.
        GetGraphicsCaps().hasInstancing = m_SavedInstancing;
        GetGraphicsCaps().hasComputeShaders = m_SavedIndirect;
    }
    void UseDevice(GfxDeviceRenderer renderer)
    {
        // Assigning m_Device destroys the previous device, so the global pointer has to let go of
        // it first.
        SetGfxDevice(nullptr);
        m_Device = std::make_unique<ImmediateDevice>(renderer);
        SetGfxDevice(m_Device.get());
    }
    ImmediateDevice& Device() { return *m_Device; }

    // Four positions; sub-mesh i draws the triangle (i, i + 1, 0), so the
    // sub-meshes lie 6 bytes apart in the index buffer.
    Mesh& MakeMesh(int subMeshes)
    {
        Mesh& mesh = *Make<Mesh>();
        const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.SetVertices(positions, 4);
        mesh.SetSubMeshCount(static_cast<uint32_t>(subMeshes), false);
        for (int i = 0; i < subMeshes; ++i)
        {
            // With four positions the index i + 1 stays in range for up to three sub-meshes, the
            // last being (2, 3, 0).
            const uint16_t triangle[] = {uint16_t(i), uint16_t(i + 1), 0};
            mesh.SetIndices(triangle, 3, static_cast<uint32_t>(i), kPrimitiveTriangles, Mesh::kIndices16Bit);
        }
        mesh.CreateMesh();
        return mesh;
    }
    // Start bytes in draw order since ranges was last cleared. With 6 bytes per sub-mesh, 12 means
    // sub-mesh 2.
    std::vector<int> DrawnFirstBytes() const
    {
        std::vector<int> bytes;
        for (const DrawRange& range : m_Device->ranges)
            bytes.push_back(range.firstIndexByte);
        return bytes;
    }

    ShaderChannelBindings channels;
    std::unique_ptr<ImmediateDevice> m_Device;
    // Read when the fixture is constructed, before SetUp or a test body can change the flags.
    bool m_SavedInstancing = GetGraphicsCaps().hasInstancing;
    bool m_SavedIndirect = GetGraphicsCaps().hasComputeShaders;
};
} // namespace

TEST_F(ImmediateDrawsTest, SubMeshIndicesClampToTheLastAndMinusOneDrawsEveryOneUnderTheObjectMatrix)
{
    Mesh& mesh = MakeMesh(3);
    struct Case
    {
        int subMesh;
        bool withMatrix;
        std::vector<int> firstBytes;
    };
    // The mesh has sub-meshes 0 to 2, so 7 clamps to 2 and starts at byte 12. Without a matrix -5
    // clamps to 0, while -1 with a matrix selects all three, at 0, 6 and 12.
    const Case cases[] = {
        {0, false, {0}}, {2, false, {12}}, {7, false, {12}},       {-5, false, {0}},
        {1, true, {6}},  {7, true, {12}},  {-1, true, {0, 6, 12}},
    };
    // The two translations differ, so an object matrix left in place after a draw is noticed.
    const Matrix4x4f before = Translation(3.0f);
    const Matrix4x4f object = Translation(9.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sub-mesh " << c.subMesh << (c.withMatrix ? " with matrix" : ""));
        Device().ranges.clear();
        Device().SetWorldMatrix(before);
        // Cleared after the matrix is set up, otherwise front() would be that entry and not the
        // object matrix.
        Device().calls.clear();
        if (c.withMatrix)
            DrawMeshNowWithMatrix(channels, mesh, object, c.subMesh, 1);
        else
            DrawMeshNow(channels, mesh, c.subMesh);
        EXPECT_EQ(DrawnFirstBytes(), c.firstBytes);
        EXPECT_EQ(std::memcmp(&Device().GetWorldMatrix(), &before, sizeof before), 0);
        if (c.withMatrix)
        {
            // The object matrix is set before the draws, the saved one after.
            ASSERT_GE(Device().calls.size(), 2u);
            // 64 is the size of the matrix in bytes, 16 floats of 4 bytes.
            EXPECT_EQ(Device().calls.front(), "SetWorldMatrix " + RecordingGfxDevice::Hash(&object, 64));
            EXPECT_EQ(Device().calls.back(), "SetWorldMatrix " + RecordingGfxDevice::Hash(&before, 64));
        }
    }
}

TEST_F(ImmediateDrawsTest, MeshesWithNothingToDrawIssueNoDraw)
{
    Mesh& noSubMeshes = MakeMesh(0);
    Mesh& emptySubMesh = MakeMesh(1);
    // The sub-mesh still exists but has no indices, which is a different case from a mesh with no
    // sub-meshes at all.
    emptySubMesh.SetIndices(nullptr, 0, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    emptySubMesh.CreateMesh();
    for (Mesh* mesh : {&noSubMeshes, &emptySubMesh})
    {
        DrawMeshNow(channels, *mesh, 0);
        DrawMeshNowWithMatrix(channels, *mesh, Translation(1.0f), -1, 0);
    }
    EXPECT_EQ(Device().drawCalls, 0);
}

TEST_F(ImmediateDrawsTest, DynamicMeshDrawsGoThroughTheDynamicBufferOnlyOnDeviceKindsZeroAndEighteen)
{
    for (int renderer : {0, 18, int(kGfxRendererOpenGLES3x), int(kGfxRendererMetal)})
    {
        SCOPED_TRACE(renderer);
        UseDevice(static_cast<GfxDeviceRenderer>(renderer));
        // Made after the device switch, so CreateMesh runs with the device that is going to draw
        // the mesh.
        Mesh& mesh = MakeMesh(2);
        DrawMeshDynamic(channels, mesh, g_PositionColorFormat);
        const bool dynamic = renderer == 0 || renderer == 18;
        EXPECT_EQ(Device().drawCalls, dynamic ? 0 : 1);
        if (!dynamic)
        {
            // Only the first of the two sub-meshes is drawn on this path.
            EXPECT_EQ(DrawnFirstBytes(), std::vector<int>{0});
            continue;
        }
        ChunkLog& chunks = *Device().chunks;
        ASSERT_EQ(chunks.draws.size(), 1u);
        EXPECT_EQ(chunks.draws[0].availableChannels, kV | kC);
        EXPECT_TRUE(chunks.draws[0].ranges.empty());
        // Position (12 bytes) then colour (4 bytes, absent in the mesh: zero).
        ASSERT_EQ(chunks.stride, 16u);
        // Four vertices of 16 bytes each.
        ASSERT_EQ(chunks.vertices.size(), 64u);
        float position[3];
        // Vertex 2 starts at byte 32 and is (1, 1, 0).
        std::memcpy(position, chunks.vertices.data() + 2 * 16, sizeof position);
        EXPECT_EQ(position[0], 1.0f);
        EXPECT_EQ(position[1], 1.0f);
        EXPECT_EQ(std::vector<uint8_t>(chunks.vertices.begin() + 12, chunks.vertices.begin() + 16),
                  std::vector<uint8_t>(4, 0));
        // The triangles of both sub-meshes follow each other in one index list: (0, 1, 0), then
        // (1, 2, 0).
        EXPECT_EQ(chunks.indices, (std::vector<uint16_t>{0, 1, 0, 1, 2, 0}));
    }
}

TEST_F(ImmediateDrawsTest, DynamicMeshDrawWithoutAChunkDrawsNothing)
{
    UseDevice(static_cast<GfxDeviceRenderer>(0));
    Mesh& mesh = MakeMesh(1);
    // Creates the chunk log up front, since refuse has to be set before the draw asks for a chunk.
    Device().GetDynamicVBO();
    Device().chunks->refuse = true;
    DrawMeshDynamic(channels, mesh, g_PositionFormat);
    EXPECT_TRUE(Device().chunks->draws.empty());
    // A refused chunk does not fall back to a draw from the static buffers either.
    EXPECT_EQ(Device().drawCalls, 0);
}

TEST_F(ImmediateDrawsTest, ProceduralDrawsCheckCapabilitiesAndCount)
{
    struct Case
    {
        bool indirect;
        bool instancing;
        bool indirectArguments; // compute buffers, which hold the arguments
        int32_t instances; // or the buffer for indirect draws
        const char* error; // null: drawn
    };
    // A single instance needs no instancing support, two do. An indirect draw needs both flags,
    // and there the 0 in the last row is a buffer id, which is rejected even with full support.
    const Case cases[] = {
        {false, false, false, 1, nullptr},
        {false, false, false, 2, "Can't do instanced Graphics.DrawProcedural"},
        {false, true, false, 2, nullptr},
        {true, true, true, 4, nullptr},
        {true, true, false, 4, "Can't do indirect Graphics.DrawProcedural"},
        {true, false, true, 4, "Can't do indirect Graphics.DrawProcedural"},
        {true, true, true, 0, "Graphics.DrawProcedural with invalid buffer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.indirect << c.instancing << c.indirectArguments << c.instances);
        GetGraphicsCaps().hasInstancing = c.instancing;
        GetGraphicsCaps().hasComputeShaders = c.indirectArguments;
        // One device serves all cases, so statistics and calls start from zero each time.
        Device().GetFrameStats().ClearFrame();
        Device().calls.clear();
        LogCapture log;
        if (c.indirect)
            DrawProceduralIndirect(kPrimitiveLines, static_cast<ComputeBufferID>(c.instances), 16);
        else
            DrawProcedural(kPrimitiveLines, 10, c.instances);

        const GfxDeviceStats& stats = Device().GetFrameStats();
        // An indirect draw counts as one vertex, as its real count lies in the buffer. A direct
        // one counts vertices times instances, so 10 for two instances gives 20, and a rejected
        // draw counts nothing.
        const int32_t vertices = c.error != nullptr ? 0 : c.indirect ? 1 : 10 * c.instances;
        const int32_t calls = c.error != nullptr ? 0 : 1;
        EXPECT_EQ(stats.draw.drawCalls, calls);
        EXPECT_EQ(stats.draw.furtherCounters[0], calls);
        EXPECT_EQ(stats.draw.vertices, vertices);
        EXPECT_EQ(stats.draw.furtherCounters[1], vertices);
        EXPECT_EQ(stats.frameCounters[1], vertices);
        if (c.error != nullptr)
        {
            EXPECT_TRUE(Device().calls.empty());
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].kind, kConsoleError);
            EXPECT_NE(log.lines()[0].text.find(c.error), std::string::npos) << log.lines()[0].text;
        }
        else
        {
            EXPECT_TRUE(log.lines().empty());
            // The 4 and 16 are the buffer id and the offset from the one indirect case that
            // succeeds, so changing that case means changing this text.
            EXPECT_EQ(Device().calls, std::vector<std::string>{c.indirect ? "DrawNullGeometryIndirect 3 4 16 "
                                                                          : "DrawNullGeometry 3 10 " +
                                                                                std::to_string(c.instances) + " "});
        }
    }
}

namespace
{
// Adds a queue whose nodes hold plain pointers to data and property sheets that the test owns.
class ImmediateNodeTest : public ImmediateDrawsTest
{
protected:
    // The test body's local sheets are already destroyed here. Their pointers are overwritten
    // without being followed, before the fixture destroys the queue.
    void TearDown() override
    {
        // The sheets belong to the tests, not to the nodes.
        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
            queue.GetNode(i).customProperties = nullptr;
        ImmediateDrawsTest::TearDown();
    }
    uint32_t AddNode(void* customData, ShaderPropertySheet* properties = nullptr)
    {
        RenderNode node{};
        node.customData = customData;
        node.customProperties = properties;
        queue.GetNodeArray().push_back(node);
        // The node count is kept apart from the array, so adding an element has to be followed by
        // raising it. The new node's index is the raised count minus one.
        queue.SetNodeCounts(queue.GetNodeCount() + 1, 0);
        return queue.GetNodeCount() - 1;
    }
    TrailNodeData& Trail(uint32_t firstVertex, uint32_t vertexCount, int32_t chunkId = 3)
    {
        TrailNodeData& data = m_Trails.emplace_back();
        data.chunk.id = chunkId;
        // Expected back unchanged as firstVertexByte of the range: 7 stays 7 and is not multiplied
        // by the stride.
        data.vertexOffset = firstVertex;
        data.vertexCount = vertexCount;
        return data;
    }

    RenderNodeQueue queue{kMemTempAlloc};
    // A deque, because nodes keep the addresses of its elements: emplace_back leaves existing
    // elements where they are, while a vector could move them.
    std::deque<TrailNodeData> m_Trails;
};
} // namespace

TEST_F(ImmediateNodeTest, MeshNodeDrawsItsClampedSubMeshAndCleanupGivesTheMeshBack)
{
    Mesh& mesh = MakeMesh(3);
    MeshRenderingNodeData data;
    data.Fill(mesh, nullptr, 1);
    ShaderPropertySheet properties(kMemTempAlloc);
    // Both nodes share the same data, so a cleanup through one empties it for the other too.
    const uint32_t plain = AddNode(&data);
    const uint32_t withProperties = AddNode(&data, &properties);

    // Sub-mesh 9 clamps to 2, the range at byte 12. The next draw asks for sub-mesh 1, at byte 6.
    DrawMeshNode(queue, plain, &channels, 9);
    EXPECT_EQ(Device().propertySets, 0);
    DrawMeshNode(queue, withProperties, &channels, 1);
    EXPECT_EQ(Device().propertySets, 1);
    EXPECT_EQ(DrawnFirstBytes(), (std::vector<int>{12, 6}));

    CleanupMeshNode(queue, plain);
    EXPECT_EQ(data.meshData, nullptr);
    EXPECT_EQ(data.renderingData, nullptr);
    // A node whose data is gone draws nothing.
    DrawMeshNode(queue, plain, &channels, 0);
    EXPECT_EQ(Device().drawCalls, 2);
}

TEST_F(ImmediateNodeTest, TrailNodeDrawsItsStripUnderTheIdentityOnlyAboveTwoVertices)
{
    struct Case
    {
        bool hasData;
        uint32_t vertices;
        bool drawn;
    };
    // Two vertices is the largest count that is skipped and three the smallest that is drawn. The
    // first case has no data at all.
    const Case cases[] = {{false, 0, false}, {true, 2, false}, {true, 3, true}, {true, 40, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        const uint32_t node = AddNode(c.hasData ? &Trail(7, c.vertices) : nullptr);
        // A matrix other than the identity shows whether the draw changed it: a skipped node
        // leaves it alone, while a drawn one leaves the identity set.
        Device().SetWorldMatrix(Translation(5.0f));
        Device().GetDynamicVBO();
        Device().chunks->draws.clear();
        DrawTrailNode(queue, node, &channels, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        EXPECT_EQ(std::memcmp(&Device().GetWorldMatrix(), &identity, sizeof identity) == 0, c.drawn);
        ASSERT_EQ(Device().chunks->draws.size(), c.drawn ? 1u : 0u);
        if (!c.drawn)
            continue;
        const ChunkLog::Draw& draw = Device().chunks->draws[0];
        EXPECT_EQ(draw.chunkId, 3);
        EXPECT_EQ(draw.availableChannels, kTrailVertexChannels);
        ASSERT_EQ(draw.ranges.size(), 1u);
        EXPECT_EQ(draw.ranges[0].stride, kTrailVertexStride);
        EXPECT_EQ(draw.ranges[0].firstVertexByte, 7u);
        EXPECT_EQ(draw.ranges[0].vertexCount, c.vertices);
        // Strips are drawn without indices.
        EXPECT_EQ(draw.ranges[0].indexCount, 0u);
    }
}

TEST_F(ImmediateNodeTest, TrailBatchDrawsOneRangePerNodeAndOneCallPerRunOfAChunk)
{
    struct Case
    {
        std::vector<int32_t> chunkOfNode;
        std::vector<size_t> rangesPerDraw;
    };
    // Large batches stay one call with every range in it. In the last case the final node uses
    // chunk 3 again but gets its own call, because chunk 4 lies between: only neighbours are
    // joined.
    const Case cases[] = {
        {std::vector<int32_t>(2, 3), {2}},
        {std::vector<int32_t>(99, 3), {99}},
        {std::vector<int32_t>(100, 3), {100}},
        {std::vector<int32_t>(150, 3), {150}},
        {{3, 3, 4, 3}, {2, 1, 1}},
    };
    ShaderPropertySheet properties(kMemTempAlloc);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chunkOfNode.size());
        std::vector<BatchInstance> instances;
        for (size_t i = 0; i < c.chunkOfNode.size(); ++i)
        {
            // Start and vertex count differ for each node, so a swapped or repeated range is
            // caught. Counts begin at 4, above the two-vertex limit.
            const uint32_t node =
                AddNode(&Trail(uint32_t(i * 10), uint32_t(4 + i), c.chunkOfNode[i]), i % 2 ? &properties : nullptr);
            instances.push_back({node, 0});
        }
        BatchDrawRequest request{};
        // Taken once the list is complete, since push_back may move its storage.
        request.instances = instances.data();
        request.count = static_cast<uint32_t>(instances.size());
        Device().GetDynamicVBO();
        Device().chunks->draws.clear();
        Device().propertySets = 0;

        DrawTrailNodeBatch(queue, request, &channels);

        // Every second node has the sheet, so 99 nodes set properties 49 times. The sets are
        // counted per node although the sheet is the same, and they do not split a run.
        EXPECT_EQ(Device().propertySets, int(c.chunkOfNode.size() / 2));
        const std::vector<ChunkLog::Draw>& draws = Device().chunks->draws;
        ASSERT_EQ(draws.size(), c.rangesPerDraw.size());
        // Runs on across the draws without a reset, which checks the order of the whole batch. In
        // the last case the second draw begins at 2: chunk 4, byte 20, 6 vertices.
        size_t node = 0;
        for (size_t d = 0; d < draws.size(); ++d)
        {
            ASSERT_EQ(draws[d].ranges.size(), c.rangesPerDraw[d]);
            for (const DynamicVBODrawRange& range : draws[d].ranges)
            {
                EXPECT_EQ(draws[d].chunkId, c.chunkOfNode[node]);
                EXPECT_EQ(range.stride, kTrailVertexStride);
                EXPECT_EQ(range.firstVertexByte, node * 10);
                EXPECT_EQ(range.vertexCount, 4 + node);
                ++node;
            }
        }
    }
}
