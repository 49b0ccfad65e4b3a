/*
 * Drives UploadMeshBuffers directly with a payload and a rendering record, without a Mesh, and
 * checks the result through the text log of calls that the recording device keeps. A test fills
 * vertices or indices, uploads that half, then compares logged calls, data hashes and the record's
 * fields. Uploads within a test go to the same record, so they also cover buffers being reused,
 * replaced and deleted. The log grows until a test clears it, which matters wherever calls are
 * counted.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/MeshUpload.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace meshes_test;

namespace
{
class MeshUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_Payload = KavelNew<SharedMeshData>(kMemVertexData);
        m_Rendering = KavelNew<SharedMeshRenderingData>(kMemVertexData);
    }
    void TearDown() override
    {
        // Buffers go first, while the record still exists and the device is still set; the device
        // is cleared only after both references are dropped.
        m_Rendering->ReleaseBuffers();
        m_Rendering->ReleaseWithLabel(kMemVertexData);
        m_Payload->ReleaseWithLabel(kMemVertexData);
        SetGfxDevice(nullptr);
    }

    void SetVertices(uint32_t count, uint32_t channels, const uint32_t streams[kVertexStreamCount])
    {
        // The third argument is the set of channels held now that the new mask leaves out. Going
        // from kV, kN, kC and kT0 to kV alone passes the last three.
        m_Payload->m_VertexData.Resize(count, channels, m_Payload->m_VertexData.GetChannelMask() & ~channels, streams,
                                       Formats().f);
    }
    // Replaces the index bytes, two per index, and describes them all as submesh 0. The other
    // submesh fields keep what an earlier upload left in them.
    void SetIndices(const std::vector<uint16_t>& indices, int32_t topology)
    {
        m_Payload->m_IndexBuffer.resize_uninitialized(indices.size() * 2);
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!indices.empty())
            std::memcpy(m_Payload->m_IndexBuffer.data(), indices.data(), indices.size() * 2);
        m_Payload->m_SubMeshes[0].indexCount = uint32_t(indices.size());
        m_Payload->m_SubMeshes[0].topology = topology;
    }
    void Upload(bool vertices, bool indices)
    {
        MeshUploadRequest request;
        request.vertices = vertices;
        request.indices = indices;
        request.bufferHint = 1;
        // The tests look for this name in the SetBufferName call and in the logged message.
        request.name = "Rock";
        UploadMeshBuffers(m_Device, *m_Payload, *m_Rendering, request);
    }
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // A call matches only if the prefix is at its very start; matches keep the order in which
        // they were logged.
        std::copy_if(m_Device.calls.begin(), m_Device.calls.end(), std::back_inserter(found),
                     [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
        return found;
    }

    // Declared before the device, so it is constructed first and destroyed last.
    RuntimeForTest m_Runtime;
    RecordingGfxDevice m_Device;
    SharedMeshData* m_Payload = nullptr;
    SharedMeshRenderingData* m_Rendering = nullptr;
};
} // namespace

TEST_F(MeshUploadTest, StripsAndQuadsGetATriangleListCopyBehindTheIndices)
{
    struct Case
    {
        std::vector<uint16_t> indices;
        int32_t topology;
        std::vector<uint16_t> appended;
        // Expected to be 1 for the triangle list alone; the two-index strip expects 0 although
        // nothing is appended to it.
        uint32_t ownArrayFlag;
    };
    // In a strip every second triangle has its first two corners swapped to keep the winding: 0 1
    // 2 3 4 gives 0 1 2, then 2 1 3, then 2 3 4. In 0 0 1 2 the first triangle repeats a corner
    // and is dropped but still counts for the swap, so the second comes out as 1 0 2. A quad 0 1 2
    // 3 becomes 0 1 2 and 0 2 3, and the two indices left over make nothing.
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, kPrimitiveTriangleStrip, {0, 1, 2, 2, 1, 3, 2, 3, 4}, 0},
        {{0, 0, 1, 2}, kPrimitiveTriangleStrip, {1, 0, 2}, 0},
        {{0, 1, 2, 3, 4, 1}, kPrimitiveQuads, {0, 1, 2, 0, 2, 3}, 0},
        {{0, 1, 2}, kPrimitiveTriangles, {}, 1},
        {{0, 1}, kPrimitiveTriangleStrip, {}, 0}, // too short for a triangle: nothing appended
    };
    // Five vertices keep the highest index used below, 4, in range.
    SetVertices(5, kV, kSingleStreamChannelMasks);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.indices.size() * 10 + size_t(c.topology));
        m_Device.calls.clear();
        SetIndices(c.indices, c.topology);
        Upload(false, true);
        std::vector<uint16_t> expected = c.indices;
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        const std::vector<std::string> updates = Calls("UpdateBuffer");
        ASSERT_EQ(updates.size(), 1u);
        // The hash covers the original indices and the appended ones together, so both must arrive
        // in a single update. The first case sends 5 + 9 = 14 indices, or 28 bytes.
        EXPECT_EQ(updates[0], "UpdateBuffer buffer0 0 1 " + std::to_string(c.ownArrayFlag) + " " +
                                  RecordingGfxDevice::Hash(expected.data(), expected.size() * 2));
        EXPECT_EQ(Calls("SetBufferName"), std::vector<std::string>{"SetBufferName buffer0 Rock"});
        const SubMesh& sub = m_Payload->m_SubMeshes[0];
        EXPECT_EQ(sub.triangulatedIndexCount, c.appended.size());
        // The copy starts right behind the original indices, at byte 10 for the five-index strip.
        // Without a copy the offset is 0, which also shows that values from the previous case are
        // reset.
        EXPECT_EQ(sub.triangulatedFirstByte, c.appended.empty() ? 0u : c.indices.size() * 2);
        EXPECT_EQ(Calls("CreateIndexBuffer").size() + Calls("DeleteBuffer").size(), 0u)
            << "the index buffer is made once and kept";
    }
}

TEST_F(MeshUploadTest, IndexBufferIsReleasedWhenEmptyOrOutOfRange)
{
    SetVertices(3, kV, kSingleStreamChannelMasks);
    SetIndices({0, 1, 2}, kPrimitiveTriangles);
    Upload(false, true);
    ASSERT_NE(m_Rendering->GetIndexBuffer(), nullptr);

    // An upload without indices must drop the buffer made above, not leave the old triangle in it.
    SetIndices({}, kPrimitiveTriangles);
    Upload(false, true);
    EXPECT_EQ(m_Rendering->GetIndexBuffer(), nullptr);
    EXPECT_EQ(Calls("DeleteBuffer").size(), 1u);

    // With three vertices the valid indices are 0 to 2, so 3 is one past the end. The record has
    // no buffer at this point, and the refused upload must neither make one nor send data.
    SetIndices({0, 1, 3}, kPrimitiveTriangles);
    LogCapture log;
    m_Device.calls.clear();
    Upload(false, true);
    EXPECT_EQ(m_Rendering->GetIndexBuffer(), nullptr);
    EXPECT_TRUE(Calls("UpdateBuffer").empty());
    // Exactly one message is expected, and it has to name the mesh.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("Rock"), std::string::npos);
}

TEST_F(MeshUploadTest, EachUsedStreamGetsABufferAndTheLayoutsFormat)
{
    SetVertices(3, kV | kN | kC | kT0, kTwoStreamChannelMasks);
    Upload(true, false);
    const VertexData& vertices = m_Payload->m_VertexData;
    const std::vector<std::string> updates = Calls("UpdateBuffer");
    ASSERT_EQ(updates.size(), 2u);
    for (int s = 0; s < 2; ++s)
    {
        const VertexStreamLayout& stream = vertices.GetStream(s);
        // Stream s goes to buffer s, and the hash covers just that stream's part of the vertex
        // block: its stride times three vertices, starting at its offset.
        EXPECT_EQ(updates[size_t(s)], "UpdateBuffer buffer" + std::to_string(s) + " 0 1 1 " +
                                          RecordingGfxDevice::Hash(vertices.GetDataPtr() + stream.offset,
                                                                   size_t(stream.stride) * 3));
        EXPECT_NE(m_Rendering->GetVertexStream(s).buffer, nullptr);
        EXPECT_EQ(m_Rendering->GetVertexStream(s).stride, stream.stride);
    }
    EXPECT_EQ(m_Rendering->GetVertexStream(2).buffer, nullptr);
    ASSERT_NE(m_Rendering->GetVertexFormat(), nullptr);
    // Compared by address: the cache has to return the same object for the same channel layout.
    EXPECT_EQ(m_Rendering->GetVertexFormat(), GetVertexFormatCache()->GetVertexFormat(vertices.GetChannels()));
    EXPECT_EQ(Calls("ReleaseSharedMeshData").size(), 1u) << "the payload reference goes back through the device";
    // Only the fixture's reference remains, so the release in TearDown is the last one.
    EXPECT_EQ(m_Payload->GetRefCount(), 1);

    // Everything in one stream: the second stream's buffer goes.
    SetVertices(3, kV | kN | kC | kT0, kSingleStreamChannelMasks);
    // Cleared so that the counts below cover the second upload alone.
    m_Device.calls.clear();
    Upload(true, false);
    EXPECT_EQ(Calls("UpdateBuffer").size(), 1u);
    EXPECT_EQ(Calls("DeleteBuffer"), std::vector<std::string>{"DeleteBuffer buffer1"});
    EXPECT_EQ(m_Rendering->GetVertexStream(1).buffer, nullptr);

    // No vertices: no streams.
    SetVertices(0, kV, kSingleStreamChannelMasks);
    // Stream 0 still has its buffer from the upload before, so a null afterwards means that this
    // upload took it away.
    Upload(true, false);
    EXPECT_EQ(m_Rendering->GetVertexStream(0).buffer, nullptr);
}
