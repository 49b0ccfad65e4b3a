/*
 * Exercises GenericDynamicVBO on a recording device and compares chunk records, buffer sizes and
 * draws with values worked out by hand. A test starts a frame, takes chunks through the fixture's
 * helper, which gets, fills and releases them, and then looks up their records or draws them. The
 * cases cover packing and growth, one buffer per chunk, failed writes, quads turned into
 * triangles, handle lifetime and default vertex streams. Graphics capabilities outlive a single
 * test, so whatever changes them has to put them back.
 */
#include "Runtime/GfxDevice/DynamicBatching.h" // VertexChannel
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/Tests/ChunkRecordingDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace
{
class GenericDynamicVBOTest : public ::testing::Test
{
protected:
    // The quad flag is saved here for TearDown, which runs even when a fatal assertion ends the
    // test body early.
    void SetUp() override { m_Quads = GetGraphicsCaps().hasQuadPrimitives; }
    void TearDown() override { GetGraphicsCaps().hasQuadPrimitives = m_Quads; }

    // A fresh frame, as the player loop starts one.
    void StartFrame(DynamicVBO& vbo) { vbo.NewFrame(uint16_t(DynamicVBO::NextFrame())); }

    // Gets, fills with 1, 2, 3 ... and releases a chunk.
    DynamicVBOChunkHandle Chunk(DynamicVBO& vbo, uint32_t stride, uint32_t vertices, uint32_t indices = 0,
                                int32_t primitive = kPrimitiveTriangles)
    {
        // A default handle is needed for a new chunk: one already stamped in this frame would keep
        // its id and its record.
        DynamicVBOChunkHandle handle;
        EXPECT_TRUE(vbo.GetChunk(stride, vertices, indices, primitive, &handle));
        // An empty chunk has no pointer, so there is nothing to fill. The pattern is made of bytes
        // and wraps: byte 0 holds 1, byte 254 holds 255 and byte 255 holds 0.
        if (handle.vbPtr != nullptr)
            std::iota(static_cast<uint8_t*>(handle.vbPtr), static_cast<uint8_t*>(handle.vbPtr) + stride * vertices,
                      uint8_t(1));
        // Indices simply count up from 0, and the triangles expected by the quad test rest on
        // that.
        if (handle.ibPtr != nullptr)
            std::iota(static_cast<uint16_t*>(handle.ibPtr), static_cast<uint16_t*>(handle.ibPtr) + indices,
                      uint16_t(0));
        vbo.ReleaseChunk(handle, vertices, indices);
        return handle;
    }

    // Lives in the fixture, so it outlasts a vertex buffer object that is local to a test body and
    // deletes its device buffers on destruction.
    ChunkRecordingDevice m_Device;

private:
    bool m_Quads = false;
};

} // namespace

TEST_F(GenericDynamicVBOTest, PackedChunksFollowOneAnotherAndMoveOnBeforeTheBufferEnd)
{
    struct Case
    {
        uint32_t firstStride, firstVertices, secondStride, secondVertices;
        uint32_t secondOffset;
        size_t secondBuffer;
    };
    // Offsets are bytes in buffers of 256. In the first case 5 vertices of 20 bytes end at 100,
    // and the next multiple of the second stride, 24, is 120. Starting on a multiple of the stride
    // lets a draw address the chunk by a whole vertex number.
    const Case cases[] = {
        {20, 5, 24, 2, 120, 0}, // offset 100 rounds up to the stride
        {16, 8, 16, 7, 128, 0}, // ends at 240 of 256
        {16, 8, 16, 8, 0, 1},   // would end exactly at 256: the next buffer
        {16, 0, 16, 4, 0, 0},   // nothing written yet
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.firstVertices) + " then " + std::to_string(c.secondVertices));
        ChunkRecordingDevice device;
        GenericDynamicVBO vbo(device, GenericDynamicVBO::kPackedBuffers, 256, 64);
        StartFrame(vbo);
        const DynamicVBOChunkHandle first = Chunk(vbo, c.firstStride, c.firstVertices);
        const DynamicVBOChunkHandle second = Chunk(vbo, c.secondStride, c.secondVertices);
        const DynamicVBOChunk& record = *vbo.GetChunkRecord(second, false);
        EXPECT_EQ(record.vertexByteOffset, c.secondOffset);
        EXPECT_EQ(vbo.GetVertexBufferCount(), c.secondBuffer + 1);
        EXPECT_EQ(record.vertexBuffer->size, 256u);
        EXPECT_EQ(second.id, first.id + 1);
        // Written in place: the handle pointed into the device's buffer.
        EXPECT_EQ(second.vbPtr, device.Bytes(record.vertexBuffer).data() + c.secondOffset);
        // The helper's fill puts 2 in a chunk's second byte, so finding it one past the offset
        // shows that the data landed there.
        EXPECT_EQ(device.Bytes(record.vertexBuffer)[c.secondOffset + 1], 2);
    }
}

TEST_F(GenericDynamicVBOTest, PackedBuffersGrowToPowersOfTwoAndNeverShrink)
{
    GenericDynamicVBO vbo(m_Device, GenericDynamicVBO::kPackedBuffers, 0, 0);
    // With a stride of 1 each pair reads as bytes requested, then the size expected of the buffer
    // that serves them. The 40 bytes are served by the buffer of 128 made earlier, which keeps its
    // size.
    const uint32_t frames[][2] = {{100, 128}, {300, 512}, {40, 128}, {600, 1024}};
    for (const auto& frame : frames)
    {
        // Each request gets a frame of its own, so the search starts at buffer 0 again and earlier
        // chunks no longer take up room.
        StartFrame(vbo);
        const DynamicVBOChunkHandle handle = Chunk(vbo, 1, frame[0]);
        EXPECT_EQ(vbo.GetChunkRecord(handle, false)->vertexBuffer->size, frame[1]) << frame[0];
    }
    // 100 made buffer 0 of 128; 300 did not fit and made buffer 1; 40 went
    // back to buffer 0; 600 grew buffer 1.
    std::vector<size_t> sizes;
    for (const auto& resize : m_Device.resized)
        sizes.push_back(resize.second);
    EXPECT_EQ(sizes, (std::vector<size_t>{128, 512, 1024}));
    EXPECT_EQ(vbo.GetVertexBufferCount(), 2u);
    for (const auto& resize : m_Device.resized)
        EXPECT_EQ(resize.first->usageMode, GenericDynamicVBO::kPackedBuffers);
}

TEST_F(GenericDynamicVBOTest, PackedBufferBelowTheMinimumIsAskedForItAgainForEveryChunk)
{
    struct Case
    {
        size_t deviceLimit; // 0: none
        std::vector<size_t> asked;
    };
    const Case cases[] = {
        {0, {1024}},         // sized once, then the chunks follow one another
        {256, {1024, 1024}}, // the device gave less: asked again, chunk still packed
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deviceLimit);
        ChunkRecordingDevice device;
        device.maxBufferSize = c.deviceLimit;
        GenericDynamicVBO vbo(device, GenericDynamicVBO::kPackedBuffers, 1024, 0);
        StartFrame(vbo);
        Chunk(vbo, 16, 4);
        const DynamicVBOChunkHandle second = Chunk(vbo, 16, 4);
        std::vector<size_t> asked;
        for (const auto& resize : device.resized)
            asked.push_back(resize.second);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(vbo.GetVertexBufferCount(), 1u);
        // The first chunk takes 4 * 16 = 64 bytes. Asking for the minimum size again must not send
        // the second chunk back to offset 0.
        EXPECT_EQ(vbo.GetChunkRecord(second, false)->vertexByteOffset, 64u);
    }
}

TEST_F(GenericDynamicVBOTest, OneBufferPerChunkSizedExactly)
{
    GenericDynamicVBO vbo(m_Device, GenericDynamicVBO::kBufferPerChunk, 0, 0);
    StartFrame(vbo);
    const DynamicVBOChunkHandle a = Chunk(vbo, 10, 10, 6);
    const DynamicVBOChunkHandle b = Chunk(vbo, 10, 6, 3);
    const VertexBuffer* second = vbo.GetChunkRecord(b, false)->vertexBuffer;
    EXPECT_NE(vbo.GetChunkRecord(a, false)->vertexBuffer, second);
    // 6 vertices of 10 bytes make exactly 60; in this mode the size is not rounded up to a power
    // of two.
    EXPECT_EQ(second->size, 60u);
    EXPECT_EQ(vbo.GetChunkRecord(b, false)->vertexByteOffset, 0u);
    EXPECT_EQ(vbo.GetChunkRecord(b, false)->indexByteOffset, 0u);
    // After the frame reset the next chunk takes buffer 1, re-specified to its size.
    StartFrame(vbo);
    const DynamicVBOChunkHandle c = Chunk(vbo, 10, 10);
    EXPECT_EQ(vbo.GetChunkRecord(c, false)->vertexBuffer, second);
    EXPECT_EQ(vbo.GetChunkRecord(c, false)->vertexBuffer->size, 100u);
    EXPECT_EQ(vbo.GetVertexBufferCount(), 2u);
    // The third chunk asked for no indices, so the count still comes from the first two.
    EXPECT_EQ(vbo.GetIndexBufferCount(), 2u);
}

TEST_F(GenericDynamicVBOTest, EmptyChunkSucceedsWithoutPointersAndDrawsNothing)
{
    GenericDynamicVBO vbo(m_Device, GenericDynamicVBO::kPackedBuffers, 0, 0);
    StartFrame(vbo);
    DynamicVBOChunkHandle handle;
    // A request for nothing is a success, so a caller has to look at the pointers, not just the
    // result, before it writes.
    ASSERT_TRUE(vbo.GetChunk(16, 0, 0, kPrimitiveTriangles, &handle));
    EXPECT_EQ(handle.vbPtr, nullptr);
    EXPECT_EQ(handle.ibPtr, nullptr);
    vbo.ReleaseChunk(handle, 0, 0);
    vbo.DrawChunk(handle, ShaderChannelBindings(), 1, nullptr, nullptr, 0);
    EXPECT_TRUE(m_Device.draws.empty());
    EXPECT_EQ(vbo.GetVertexBufferCount(), 0u);
    // Indices requested but none written: nothing drawn either.
    DynamicVBOChunkHandle indexed;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, &indexed));
    // Room for 6 indices was granted but 0 are reported as written. The chunk must still count as
    // indexed, or its 4 vertices would be drawn as a plain list.
    vbo.ReleaseChunk(indexed, 4, 0);
    vbo.DrawChunk(indexed, ShaderChannelBindings(), 1, nullptr, nullptr, 0);
    EXPECT_TRUE(m_Device.draws.empty());
}

TEST_F(GenericDynamicVBOTest, EmulatedQuadsBecomeTriangleLists)
{
    struct Case
    {
        bool deviceQuads;
        uint32_t vertices, indices; // written; quad indices are 0, 1, 2 ...
        // The topology expected in the draw; -1 marks a case in which no draw may reach the
        // device.
        int32_t primitive;
        std::vector<uint16_t> triangles;
    };
    // A quad 0, 1, 2, 3 becomes the triangles 0, 1, 2 and 0, 2, 3, and only whole quads count.
    // Thus 10 vertices give 2 quads and 12 indices with the last two vertices left over, and 5
    // written indices give 1 quad and 6 indices.
    const Case cases[] = {
        {false, 10, 0, kPrimitiveTriangles, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {false, 3, 0, -1, {}}, // indexed with 0 indices: drawn as nothing
        {false, 8, 5, kPrimitiveTriangles, {0, 1, 2, 0, 2, 3}},
        {true, 8, 0, kPrimitiveQuads, {}}, // the device draws quads itself
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.vertices) + " " + std::to_string(c.indices));
        GetGraphicsCaps().hasQuadPrimitives = c.deviceQuads;
        ChunkRecordingDevice device;
        GenericDynamicVBO vbo(device, GenericDynamicVBO::kPackedBuffers, 1024, 1024);
        StartFrame(vbo);
        Chunk(vbo, 12, 1); // puts the quads at a non-zero offset
        const DynamicVBOChunkHandle handle = Chunk(vbo, 12, c.vertices, c.indices, kPrimitiveQuads);
        const DynamicVBOChunk& record = *vbo.GetChunkRecord(handle, false);
        vbo.DrawChunk(handle, ShaderChannelBindings(), 1, nullptr, nullptr, 0);
        if (c.primitive == -1)
        {
            EXPECT_EQ(device.draws.size(), 0u);
            EXPECT_TRUE(record.hasIndices);
            EXPECT_EQ(record.indexCount, 0u);
            continue;
        }
        ASSERT_EQ(device.draws.size(), 1u);
        const DrawRange& range = device.draws[0].ranges.at(0);
        EXPECT_EQ(range.topology, c.primitive);
        EXPECT_EQ(range.indexCount, int32_t(c.triangles.size()));
        // The sum is checked because an indexed draw carries the chunk's start in baseVertex and
        // an unindexed one in firstVertex, with the other at 0.
        EXPECT_EQ(range.baseVertex + range.firstVertex, 1); // the chunk starts at vertex 1 of the buffer
        if (c.triangles.empty())
            continue;
        // The generated indices count from the chunk's own first vertex; baseVertex supplies the
        // shift to its place in the buffer.
        EXPECT_EQ(device.Indices(record.indexBuffer, size_t(range.firstIndexByte), c.triangles.size()), c.triangles);
    }
}

TEST_F(GenericDynamicVBOTest, QuadsWithoutIndexSpaceAreDroppedWhole)
{
    GenericDynamicVBO vbo(m_Device, GenericDynamicVBO::kPackedBuffers, 0, 0);
    StartFrame(vbo);
    m_Device.failIndexWrites = true;
    // The caller asks for no indices, so the helper still expects GetChunk to succeed. It is the
    // triangle list for the emulated quads that finds no room, and drawing the vertices without it
    // would give wrong shapes.
    const DynamicVBOChunkHandle handle = Chunk(vbo, 12, 8, 0, kPrimitiveQuads);
    EXPECT_EQ(handle.ibPtr, nullptr);
    vbo.DrawChunk(handle, ShaderChannelBindings(), 1, nullptr, nullptr, 0);
    EXPECT_TRUE(m_Device.draws.empty());
    // The vertex write that was started is ended.
    ASSERT_FALSE(m_Device.ended.empty());
    // The second value is the number of bytes committed: none of the 8 * 12 = 96 requested.
    EXPECT_EQ(m_Device.ended[0].second, 0u);
}

TEST_F(GenericDynamicVBOTest, AChunkThatCannotBeWrittenFailsAndIsCommittedEmpty)
{
    GenericDynamicVBO vbo(m_Device, GenericDynamicVBO::kPackedBuffers, 0, 0);
    StartFrame(vbo);
    // The first round refuses the vertex write; the second lets it through and refuses only the
    // index write.
    for (bool indexOnly : {false, true})
    {
        m_Device.failWrites = !indexOnly;
        m_Device.failIndexWrites = indexOnly;
        // Emptied in each round so that the count below belongs to that round alone.
        m_Device.ended.clear();
        DynamicVBOChunkHandle handle;
        EXPECT_FALSE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, &handle));
        EXPECT_FALSE(vbo.GetLastChunkSucceeded());
        EXPECT_EQ(handle.vbPtr, nullptr);
        EXPECT_EQ(handle.ibPtr, nullptr);
        for (const auto& end : m_Device.ended)
            EXPECT_EQ(end.second, 0u);
        // When the indices fail, the vertex write already under way has to be ended as well, which
        // makes two ends instead of one.
        EXPECT_EQ(m_Device.ended.size(), indexOnly ? 2u : 1u);
    }
    // The last round left failWrites false, so clearing this flag is enough for the same request
    // to succeed. A failure must not stick to the buffer.
    m_Device.failIndexWrites = false;
    DynamicVBOChunkHandle handle;
    EXPECT_TRUE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, &handle));
    EXPECT_TRUE(vbo.GetLastChunkSucceeded());
}

TEST_F(GenericDynamicVBOTest, HandlesAndTablesFollowTheFrames)
{
    GenericDynamicVBO vbo(m_Device, GenericDynamicVBO::kPackedBuffers, 0, 0);
    StartFrame(vbo);
    // A handle that was never stamped is not valid, even with a frame under way.
    EXPECT_FALSE(IsChunkHandleValid(vbo, DynamicVBOChunkHandle()));
    DynamicVBOChunkHandle kept;
    ASSERT_TRUE(vbo.GetChunk(4, 1, 0, kPrimitiveTriangles, &kept));
    // Copied because a later GetChunk restamps kept, and the old stamp is needed to check that it
    // has expired.
    const DynamicVBOChunkHandle first = kept;
    EXPECT_EQ(first.id, 0);
    // The mask keeps the top bit clear, since that bit marks handles of buffers made off the main
    // thread.
    EXPECT_EQ(uint32_t(first.frame), DynamicVBO::GetFrameNumber() & 0x7FFFFFFF);
    // Within the frame the handle is kept.
    ASSERT_TRUE(vbo.GetChunk(4, 1, 0, kPrimitiveTriangles, &kept));
    EXPECT_EQ(kept.id, first.id);
    // Still one record: the repeated request reused id 0 instead of adding to the table.
    EXPECT_EQ(GenericDynamicVBO::GetChunkTableSize(first), 1u);

    // The next frame replaces it and uses the other table; the ended frame's table is emptied.
    StartFrame(vbo);
    EXPECT_FALSE(IsChunkHandleValid(vbo, first));
    EXPECT_EQ(GenericDynamicVBO::GetChunkTableSize(first), 0u);
    // Takes id 0 of the new frame, so the outdated handle that follows is given id 1 and the table
    // ends up with two records.
    Chunk(vbo, 4, 1);
    ASSERT_TRUE(vbo.GetChunk(4, 1, 0, kPrimitiveTriangles, &kept));
    EXPECT_EQ(kept.id, 1);
    EXPECT_EQ(kept.frame, first.frame + 1);
    EXPECT_EQ(GenericDynamicVBO::GetChunkTableSize(kept), 2u);
    // Id 7 lies beyond the two records. This lookup answers null and does not extend the table,
    // which is why the last check below finds 3 records and not 8.
    EXPECT_EQ(vbo.GetChunkRecord(DynamicVBOChunkHandle{nullptr, nullptr, 7, kept.frame}, false), nullptr);

    // A damaged handle of this frame gets a fresh id instead of a record.
    DynamicVBOChunkHandle damaged{nullptr, nullptr, -5, kept.frame};
    ASSERT_TRUE(vbo.GetChunk(4, 1, 0, kPrimitiveTriangles, &damaged));
    EXPECT_EQ(damaged.id, 2);
    EXPECT_EQ(GenericDynamicVBO::GetChunkTableSize(kept), 3u);
}

TEST_F(GenericDynamicVBOTest, RecordsAreMadeForIdsInAnyOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> order; // ids in the order their chunks are got
    };
    std::vector<int32_t> past64(70);
    std::iota(past64.begin(), past64.end(), 0);
    const Case cases[] = {
        {"in order", {0, 1, 2}},
        {"last first", {2, 0, 1}},
        {"past the 64 reserved", past64},
        {"one far id", {100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GenericDynamicVBO vbo(m_Device, GenericDynamicVBO::kPackedBuffers, 0, 0);
        StartFrame(vbo);
        const int32_t last = *std::max_element(c.order.begin(), c.order.end());
        // Handles of this frame, taken ahead as job threads take them.
        std::vector<DynamicVBOChunkHandle> handles;
        // In a fresh frame ids are given out in order from 0, so the handle at position id carries
        // exactly that id.
        for (int32_t id = 0; id <= last; ++id)
            handles.push_back(AllocateChunkHandle(vbo));
        // The stride identifies the record: id 0 uses stride 1, because a stride of 0 is what an
        // unused record shows.
        for (int32_t id : c.order)
            ASSERT_TRUE(vbo.GetChunk(uint32_t(id + 1), 1, 0, kPrimitiveTriangles, &handles[size_t(id)]));
        // The table has to reach the highest id used, so getting a chunk for id 100 alone makes
        // 101 records.
        EXPECT_EQ(GenericDynamicVBO::GetChunkTableSize(handles[0]), size_t(last + 1));
        for (int32_t id = 0; id <= last; ++id)
        {
            const DynamicVBOChunk& record = *vbo.GetChunkRecord(handles[size_t(id)], false);
            const bool used = std::find(c.order.begin(), c.order.end(), id) != c.order.end();
            // Records made only to fill a gap keep stride 0 and primitive -1, which tells them
            // from chunks that were really requested.
            EXPECT_EQ(record.stride, used ? uint32_t(id + 1) : 0u) << id;
            EXPECT_EQ(record.primitive, used ? kPrimitiveTriangles : -1) << id;
        }
    }
}

TEST_F(GenericDynamicVBOTest, DrawRangesBecomeDeviceRangesAtTheChunkPlace)
{
    struct Case
    {
        uint32_t indices;
        // Ranges are relative to the chunk. In {16, 16, 3, 6, 3} the start is 16 / 16 = 1 vertex
        // and 6 index bytes in, so the draw gets base vertex 3 + 1 = 4 and first index byte 16 + 6
        // = 22.
        std::vector<DynamicVBODrawRange> ranges;
        std::vector<DrawRange> expected; // topology, first index byte, index count, base vertex, first vertex, count
    };
    // The chunk lies at vertex byte 48 (vertex 3 of stride 16) and index byte
    // 16 (index space is rounded to the vertex stride too).
    const Case cases[] = {
        {0, {}, {{0, 0, 0, 0, 3, 5, 0, 0}}},
        {0, {{16, 32, 2, 0, 0}, {16, 40, 1, 0, 0}}, {{0, 0, 0, 0, 5, 2, 0, 0}, {0, 0, 0, 0, 6, 1, 0, 0}}},
        {9, {}, {{0, 16, 9, 3, 0, 5, 0, 0}}},
        {9, {{16, 16, 3, 6, 3}}, {{0, 22, 3, 4, 0, 3, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        ChunkRecordingDevice device;
        GenericDynamicVBO vbo(device, GenericDynamicVBO::kPackedBuffers, 1024, 1024);
        StartFrame(vbo);
        // Pushes the tested chunk away from offset 0: 3 * 16 = 48 vertex bytes, and 6 indices of 2
        // bytes make 12, rounded up to 16.
        Chunk(vbo, 16, 3, 6);
        const DynamicVBOChunkHandle handle = Chunk(vbo, 16, 5, c.indices);
        // Null with a count of 0 stands for the whole chunk, as the cases without ranges expect.
        vbo.DrawChunk(handle, ShaderChannelBindings(), 1, nullptr, c.ranges.empty() ? nullptr : c.ranges.data(),
                      int32_t(c.ranges.size()));
        ASSERT_EQ(device.draws.size(), 1u);
        const ChunkRecordingDevice::Draw& draw = device.draws[0];
        EXPECT_EQ(draw.indexBuffer != nullptr, c.indices != 0);
        ASSERT_EQ(draw.streams.size(), 1u);
        EXPECT_EQ(draw.streams[0].buffer, vbo.GetChunkRecord(handle, false)->vertexBuffer);
        EXPECT_EQ(draw.streams[0].stride, 16u);
        ASSERT_EQ(draw.ranges.size(), c.expected.size());
        // Compared as raw bytes, so all eight values of a range count, including those the failure
        // message does not print.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(std::memcmp(&draw.ranges[i], &c.expected[i], sizeof(DrawRange)), 0)
                << c.indices << " range " << i << ": " << draw.ranges[i].firstIndexByte << " "
                << draw.ranges[i].baseVertex << " " << draw.ranges[i].firstVertex;
    }
}

TEST_F(GenericDynamicVBOTest, MissingChannelsDrawFromDefaultStreamsSizedForTheVerticesReached)
{
    constexpr uint32_t kPos = 1u << kVertexChannelPosition, kNormal = 1u << kVertexChannelNormal,
                       kColor = 1u << kVertexChannelColor, kUV = 1u << kVertexChannelTexCoord0;
    struct Case
    {
        const char* name;
        uint32_t indices;
        uint32_t shaderReads, chunkHas;
        std::vector<DynamicVBODrawRange> ranges;
        std::vector<int> slots;   // default slot of each stream after the chunk's own
        // Follows from the highest vertex reached. The chunk starts at vertex 10, so all of it
        // ends at 10 + 5 = 15, which rounds up to 16. The range at byte 80 starts 80 / 16 = 5
        // vertices in and ends at 10 + 5 + 3 = 18, which needs 32.
        uint32_t defaultVertices; // capacity the default data was made for
    };
    // The chunk lies after a 10-vertex chunk: vertex 10 of stride 16.
    const Case cases[] = {
        {"colour, whole chunk", 0, kPos | kColor, kPos, {}, {0}, 16},
        {"colour, indexed", 6, kPos | kColor, kPos, {}, {0}, 16},
        {"largest range counts", 6, kPos | kColor, kPos, {{16, 0, 2, 0, 3}, {16, 80, 3, 0, 3}}, {0}, 32},
        {"normal before colour", 0, kPos | kNormal | kColor, kPos, {}, {1, 0}, 16},
        {"chunk has them", 0, kPos | kColor, kPos | kColor, {}, {}, 0},
        {"no default data for it", 0, kPos | kUV, kPos, {}, {}, 0},
    };
    // Kept so that the end of the test can restore it, as TearDown puts back only the quad flag.
    const uint32_t autoChannels = GetGraphicsCaps().autoVertexChannels;
    // The texture coordinate is left out of the mask, and the last case expects no extra stream
    // for it.
    GetGraphicsCaps().autoVertexChannels = kNormal | kColor;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChunkRecordingDevice device;
        GenericDynamicVBO vbo(device, GenericDynamicVBO::kPackedBuffers, 1024, 1024);
        StartFrame(vbo);
        Chunk(vbo, 16, 10);
        const DynamicVBOChunkHandle handle = Chunk(vbo, 16, 5, c.indices);
        ShaderChannelBindings bindings;
        for (int channel = 0; channel < kVertexChannelCount; ++channel)
            if ((c.shaderReads >> channel) & 1)
                bindings.Bind(channel, channel);
        device.resized.clear();
        vbo.DrawChunk(handle, bindings, c.chunkHas, nullptr, c.ranges.empty() ? nullptr : c.ranges.data(),
                      int32_t(c.ranges.size()));
        ASSERT_EQ(device.draws.size(), 1u);
        const std::vector<VertexStreamBinding>& streams = device.draws[0].streams;
        // Stream 0 is the chunk's own; one more is expected for each default slot, and none when
        // the chunk already has the channel.
        ASSERT_EQ(streams.size(), 1 + c.slots.size());
        EXPECT_EQ(streams[0].buffer, vbo.GetChunkRecord(handle, false)->vertexBuffer);
        for (size_t s = 0; s < c.slots.size(); ++s)
        {
            // Asking for a single vertex must give back the buffer the draw used, since it already
            // holds more than that.
            EXPECT_EQ(streams[s + 1].buffer, device.GetDefaultVertexBuffer(c.slots[s], 1));
            EXPECT_EQ(streams[s + 1].stride, GfxDevice::kDefaultVertexStride);
            EXPECT_EQ(device.Bytes(streams[s + 1].buffer).size(), c.defaultVertices * GfxDevice::kDefaultVertexStride);
        }
    }
    GetGraphicsCaps().autoVertexChannels = autoChannels;
}

TEST_F(GenericDynamicVBOTest, ManyRangesAllReachTheDevice)
{
    GenericDynamicVBO vbo(m_Device, GenericDynamicVBO::kPackedBuffers, 0, 0);
    StartFrame(vbo);
    const DynamicVBOChunkHandle handle = Chunk(vbo, 4, 100);
    std::vector<DynamicVBODrawRange> ranges;
    // Each range is one vertex, and range i starts at byte 4 * i, which is vertex i at a stride of
    // 4.
    for (uint32_t i = 0; i < 70; ++i)
        ranges.push_back({4, 4 * i, 1, 0, 0});
    vbo.DrawChunk(handle, ShaderChannelBindings(), 1, nullptr, ranges.data(), int32_t(ranges.size()));
    // All 70 ranges have to arrive in a single draw, neither split nor cut short.
    ASSERT_EQ(m_Device.draws.size(), 1u);
    ASSERT_EQ(m_Device.draws[0].ranges.size(), 70u);
    EXPECT_EQ(m_Device.draws[0].ranges[69].firstVertex, 69);
}

TEST_F(GenericDynamicVBOTest, BuffersAreDeletedWithTheVBO)
{
    {
        // The inner scope destroys the vertex buffer object while the device lives on, so the
        // deletions can be counted afterwards.
        GenericDynamicVBO vbo(m_Device, GenericDynamicVBO::kBufferPerChunk, 0, 0);
        StartFrame(vbo);
        Chunk(vbo, 4, 3, 3);
        Chunk(vbo, 4, 3, 0);
    }
    // Each chunk takes buffers of its own in this mode: two for vertices and one for indices, as
    // the second chunk has none.
    EXPECT_EQ(m_Device.deleted, 3);
}
