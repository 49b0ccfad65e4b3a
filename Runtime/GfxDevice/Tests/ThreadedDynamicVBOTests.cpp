/*
 * Checks that dynamic vertex chunks filled through a client device reach the real device's buffer
 * intact, and that empty or refused ones are left out. A test builds its client with Make, takes a
 * chunk with GetChunk, writes through the chunk's pointers, then calls ReleaseChunk and, where
 * drawing matters, DrawChunk. With serializing on, these calls travel through the client's stream,
 * so FinishRendering has to come before the real side is inspected. Most tests look at a buffer
 * that merely records what arrives; the last one runs the generic buffer and reads the bytes and
 * index ranges it produced.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/Tests/GfxDisplayListTestSupport.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <map>
#include <numeric>

namespace ThreadedDynamicVBOTestCases
{
// Keeps what reached each chunk of the real buffer.
class CapturingDynamicVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t,
                  DynamicVBOChunkHandle* handle) override
    {
        // ReleaseChunk keeps a copy of this full size, so comparing it with the written bytes also
        // checks the size asked of this buffer: 50 vertices written out of 100 requested must
        // arrive as 800 bytes, not 1600.
        vertices.assign(size_t(stride) * maxVertices, 0);
        indices.assign(maxIndices, 0);
        handle->vbPtr = maxVertices != 0 ? vertices.data() : nullptr;
        handle->ibPtr = maxIndices != 0 ? indices.data() : nullptr;
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle&, uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        // Copied because the next GetChunk overwrites both arrays. Indices are cut to the written
        // count, vertices are kept whole.
        released.push_back({vertices, std::vector<uint16_t>(indices.begin(), indices.begin() + indicesWritten)});
        (void)verticesWritten;
    }
    void DrawChunk(const DynamicVBOChunkHandle&, const ShaderChannelBindings&, uint32_t, VertexDeclaration*,
                   const DynamicVBODrawRange* ranges, int32_t rangeCount) override
    {
        // The -1 keeps a draw without a range array apart from one that passes an array with a
        // count of 0.
        drawnRanges.push_back(ranges != nullptr ? rangeCount : -1);
    }

    struct Released
    {
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<Released> released;
    std::vector<int32_t> drawnRanges; // -1: drawn without ranges
};

// The device hands the new buffer to its caller and keeps a typed pointer for the tests to look
// through. That pointer is null until CreateDynamicVBO has run.
class VBODevice : public DisplayListDevice
{
public:
    using DisplayListDevice::DisplayListDevice;
    DynamicVBO* CreateDynamicVBO() override { return vbo = new CapturingDynamicVBO(); }
    CapturingDynamicVBO* vbo = nullptr;
};

// A real device with the real devices' dynamic vertex buffer.
class GenericVBODevice : public DisplayListDevice
{
public:
    using DisplayListDevice::DisplayListDevice;
    DynamicVBO* CreateDynamicVBO() override
    {
        return new GenericDynamicVBO(*this, GenericDynamicVBO::kPackedBuffers, 4096, 1024);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        uint8_t* at = static_cast<uint8_t*>(DisplayListDevice::BeginBufferWrite(buffer, offset, size));
        // The returned pointer lies offset bytes into the buffer, so stepping back gives the
        // start, to which the byte offsets of records and draws can be added.
        storage[buffer] = at - offset;
        return at;
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding*, int32_t, const DrawRange* ranges,
                     int32_t rangeCount, VertexDeclaration*, const ShaderChannelBindings&) override
    {
        // The ranges are copied since the caller's array need not outlive the call.
        draws.push_back({indexBuffer, std::vector<DrawRange>(ranges, ranges + rangeCount)});
    }
    struct Draw
    {
        GfxBuffer* indexBuffer;
        std::vector<DrawRange> ranges;
    };
    std::map<GfxBuffer*, uint8_t*> storage; // the start of each buffer's bytes
    std::vector<Draw> draws;
};

class ThreadedDynamicVBOTest : public DisplayListTest
{
protected:
    void SetUp() override
    {
        DisplayListTest::SetUp();
        // Set after the base set-up and before a test calls Make, so that the client's real device
        // is a VBODevice.
        GetGfxDeviceCreationSlots().createGLESDevice = [](GfxDeviceRenderer renderer) -> GfxDevice*
        { return KavelNew<VBODevice>(kMemGfxDevice, renderer); };
    }
    // The cast holds only for a device made by the slot from SetUp. A test that installs another
    // device class must not use Device or RealVBO.
    VBODevice& Device() { return *static_cast<VBODevice*>(m_Client->GetRealDevice()); }
    CapturingDynamicVBO& RealVBO()
    {
        // Called for its effect: it makes the device create its buffer, without which vbo would
        // still be null on the next line.
        Device().GetDynamicVBO();
        return *Device().vbo;
    }
    uint32_t WritePosition() { return m_Client->GetCurrentStream().GetWritePosition(); }
};

// Writes a recognizable pattern: bytes count up from 1 and wrap after 255, indices count up from
// 7. Neither starts at 0, so a block that was never copied differs from the zeroed target. The
// first size is in bytes, the second in indices; a null block is skipped.
void Fill(DynamicVBOChunkHandle& chunk, uint32_t vertexBytes, uint32_t indexCount)
{
    if (chunk.vbPtr != nullptr)
        std::iota(static_cast<uint8_t*>(chunk.vbPtr), static_cast<uint8_t*>(chunk.vbPtr) + vertexBytes, uint8_t(1));
    if (chunk.ibPtr != nullptr)
        std::iota(static_cast<uint16_t*>(chunk.ibPtr), static_cast<uint16_t*>(chunk.ibPtr) + indexCount, uint16_t(7));
}
} // namespace ThreadedDynamicVBOTestCases
using namespace ThreadedDynamicVBOTestCases;

TEST_F(ThreadedDynamicVBOTest, AReleasedChunkSendsWhatWasWrittenOrNothing)
{
    struct Case
    {
        // The first two are what GetChunk is asked for, the last two what ReleaseChunk reports as
        // written.
        uint32_t maxVertices, maxIndices, vertices, indices;
        bool sent;
    };
    const Case cases[] = {
        {100, 0, 50, 0, true},  // 800 vertex bytes, no index block
        {4, 60, 4, 0, false},   // requested indices unused: dropped
        {10, 6, 0, 0, false},   // no vertices
        {4, 6, 4, 6, true},     // vertices and indices
        {300, 0, 300, 0, true}, // more than one streamed chunk
    };
    GfxDeviceClient& client = Make(true, false);
    ThreadedDynamicVBO& vbo = static_cast<ThreadedDynamicVBO&>(client.GetDynamicVBO());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.maxVertices) + " " + std::to_string(c.maxIndices) + " " +
                     std::to_string(c.vertices) + " " + std::to_string(c.indices));
        // The real buffer lives through all cases, so the record of the previous one has to go.
        RealVBO().released.clear();
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunk(16, c.maxVertices, c.maxIndices, 0, &chunk));
        EXPECT_EQ(chunk.vbPtr != nullptr, c.maxVertices != 0);
        EXPECT_EQ(chunk.ibPtr != nullptr, c.maxIndices != 0);
        Fill(chunk, 16 * c.vertices, c.indices);
        // Taken before ReleaseChunk, which gives the staging memory back; the chunk's pointers are
        // not read after it.
        std::vector<uint8_t> vertices(static_cast<uint8_t*>(chunk.vbPtr),
                                      static_cast<uint8_t*>(chunk.vbPtr) + 16 * c.vertices);
        const uint32_t before = WritePosition();
        vbo.ReleaseChunk(chunk, c.vertices, c.indices);
        // Compared before FinishRendering, so that only what ReleaseChunk itself put into the
        // stream counts.
        EXPECT_EQ(WritePosition() != before, c.sent);
        EXPECT_EQ(vbo.GetVertexStagingSize(), 0u);
        EXPECT_EQ(vbo.GetIndexStagingSize(), 0u);
        client.FinishRendering();
        // An assertion rather than an expectation, because the checks below index the first entry.
        ASSERT_EQ(RealVBO().released.size(), c.sent ? 1u : 0u);
        if (!c.sent)
            continue;
        EXPECT_EQ(RealVBO().released[0].vertices, vertices);
        std::vector<uint16_t> indices(c.indices);
        std::iota(indices.begin(), indices.end(), uint16_t(7));
        EXPECT_EQ(RealVBO().released[0].indices, indices);
    }
}

TEST_F(ThreadedDynamicVBOTest, ADrawIsSentOnlyWhenItHasVertices)
{
    GfxDeviceClient& client = Make(true, false);
    DynamicVBO& vbo = client.GetDynamicVBO();
    const ShaderChannelBindings channels;
    const DynamicVBODrawRange empty{16, 0, 0, 0, 0}, two[2] = {{16, 0, 3, 0, 0}, {16, 48, 3, 0, 0}};
    struct Case
    {
        uint32_t releasedVertices;
        const DynamicVBODrawRange* ranges;
        int32_t rangeCount;
        int32_t drawn; // range count the real buffer sees, -1 without ranges, -2 not drawn
    };
    // In order: nothing released, so no draw; no ranges; a single empty range, so no draw; two
    // ranges passed on; and an array with a count of 0, which arrives as a draw without ranges.
    const Case cases[] = {
        {0, nullptr, 0, -2}, {50, nullptr, 0, -1}, {50, &empty, 1, -2}, {50, two, 2, 2}, {50, two, 0, -1},
    };
    for (const Case& c : cases)
    {
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunk(16, 50, 0, 0, &chunk));
        vbo.ReleaseChunk(chunk, c.releasedVertices, 0);
        RealVBO().drawnRanges.clear();
        vbo.DrawChunk(chunk, channels, 1, nullptr, c.ranges, c.rangeCount);
        client.FinishRendering();
        // A draw that was not sent leaves no entry at all, hence the empty list for -2.
        EXPECT_EQ(RealVBO().drawnRanges, c.drawn == -2 ? std::vector<int32_t>{} : std::vector<int32_t>{c.drawn})
            << c.releasedVertices << " " << c.rangeCount;
    }
}

// The chunk's pointers must be the real buffer's own, which rules out a staging copy, and the
// stream position must not move. The calls act at once, so the results are checked without
// FinishRendering.
TEST_F(ThreadedDynamicVBOTest, WithoutSerializingTheRealBufferServesEveryCall)
{
    GfxDeviceClient& client = Make(false, false);
    DynamicVBO& vbo = client.GetDynamicVBO();
    const uint32_t before = WritePosition();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 6, 0, &chunk));
    EXPECT_EQ(chunk.vbPtr, RealVBO().vertices.data());
    EXPECT_EQ(chunk.ibPtr, RealVBO().indices.data());
    vbo.ReleaseChunk(chunk, 4, 6);
    vbo.DrawChunk(chunk, ShaderChannelBindings(), 1, nullptr, nullptr, 0);
    EXPECT_EQ(WritePosition(), before);
    EXPECT_EQ(RealVBO().released.size(), 1u);
    EXPECT_EQ(RealVBO().drawnRanges, std::vector<int32_t>{-1});
}

TEST_F(ThreadedDynamicVBOTest, AnInvalidDeviceDropsTheChunkAndTheStreamStaysInStep)
{
    GfxDeviceClient& client = Make(true, false);
    DynamicVBO& vbo = client.GetDynamicVBO();
    // Creates the recording buffer while the device is still valid; the checks at the end read it.
    RealVBO();
    Device().validState = false;
    DynamicVBOChunkHandle chunk;
    // 300 vertices of 16 bytes make 4800 bytes of vertex data, plus an index block. The real side
    // has to step over all of it although it keeps none.
    ASSERT_TRUE(vbo.GetChunk(16, 300, 6, 0, &chunk));
    Fill(chunk, 16 * 300, 6);
    vbo.ReleaseChunk(chunk, 300, 6);
    vbo.DrawChunk(chunk, ShaderChannelBindings(), 1, nullptr, nullptr, 0);
    // A command behind the dropped chunk shows whether the stream is in step: chunk bytes left
    // unread would be taken for this command.
    client.SetWireframe(true);
    client.FinishRendering();
    EXPECT_TRUE(RealVBO().released.empty());
    EXPECT_TRUE(RealVBO().drawnRanges.empty());
    EXPECT_EQ(Device().depths, std::vector<int32_t>{0});
}

TEST_F(ThreadedDynamicVBOTest, ChunksTakeTheSharedNumberingAndLandInTheRealBuffer)
{
    // The capabilities are global, so the old value is put back once FinishRendering has run both
    // draws. With quads off, the quad chunk has to be drawn as triangles.
    const bool deviceQuads = GetGraphicsCaps().hasQuadPrimitives;
    GetGraphicsCaps().hasQuadPrimitives = false;
    // Replaces the slot set by SetUp, and so has to come before Make.
    GetGfxDeviceCreationSlots().createGLESDevice = [](GfxDeviceRenderer renderer) -> GfxDevice*
    { return KavelNew<GenericVBODevice>(kMemGfxDevice, renderer); };
    GfxDeviceClient& client = Make(true, false);
    GenericVBODevice& real = *static_cast<GenericVBODevice*>(m_Client->GetRealDevice());
    client.AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
    DynamicVBO& vbo = client.GetDynamicVBO();

    DynamicVBOChunkHandle triangles, quads;
    ASSERT_TRUE(vbo.GetChunk(16, 4, 6, kPrimitiveTriangles, &triangles));
    Fill(triangles, 64, 6);
    const std::vector<uint8_t> vertices(static_cast<uint8_t*>(triangles.vbPtr),
                                        static_cast<uint8_t*>(triangles.vbPtr) + 64);
    vbo.ReleaseChunk(triangles, 4, 6);
    vbo.DrawChunk(triangles, ShaderChannelBindings(), 1, nullptr, nullptr, 0);
    // Eight vertices without indices. Their contents are left unwritten because only the generated
    // indices are checked.
    ASSERT_TRUE(vbo.GetChunk(16, 8, 0, kPrimitiveQuads, &quads));
    vbo.ReleaseChunk(quads, 8, 0);
    vbo.DrawChunk(quads, ShaderChannelBindings(), 1, nullptr, nullptr, 0);
    client.FinishRendering();
    GetGraphicsCaps().hasQuadPrimitives = deviceQuads;

    EXPECT_EQ(quads.id, triangles.id + 1);
    // The chunk's stamp holds the low 31 bits of the frame number.
    EXPECT_EQ(uint32_t(triangles.frame), DynamicVBO::GetFrameNumber() & 0x7FFFFFFF);
    // The real buffer knows both chunks by the main thread's stamps.
    const DynamicVBOChunk* record = real.GetDynamicVBO().GetChunkRecord(triangles, false);
    ASSERT_NE(record, nullptr);
    const uint8_t* written = real.storage[record->vertexBuffer] + record->vertexByteOffset;
    EXPECT_EQ(std::vector<uint8_t>(written, written + 64), vertices);
    ASSERT_EQ(real.draws.size(), 2u);
    EXPECT_EQ(real.draws[0].ranges.at(0).indexCount, 6);
    const DrawRange& quadRange = real.draws[1].ranges.at(0);
    EXPECT_EQ(quadRange.topology, kPrimitiveTriangles);
    // Eight vertices are two quads of six indices each.
    EXPECT_EQ(quadRange.indexCount, 12);
    EXPECT_EQ(quadRange.baseVertex, 4); // after the first chunk's 4 vertices
    // The range start is in bytes, so it is added to the byte pointer before the cast.
    const uint16_t* indices =
        reinterpret_cast<const uint16_t*>(real.storage[real.draws[1].indexBuffer] + quadRange.firstIndexByte);
    // The indices start at 0 because the base vertex is added when drawing: index 0 stands for
    // vertex 4 of the buffer.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 12),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}
