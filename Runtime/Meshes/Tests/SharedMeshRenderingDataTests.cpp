/*
 * Checks the device buffers behind a shared mesh and the default vertex streams that stand in for
 * channels a mesh lacks. The fixture installs a recording device as the current one, and the tests
 * read its list of calls or compare buffer pointers. Default streams are appended after the mesh's
 * own, in the order in which the vertex declaration numbers them, because the declaration finds
 * its data by stream number alone. A draw holds at most four streams, and a default that no longer
 * fits makes the call fail.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using namespace meshes_test;

namespace
{
class SharedMeshRenderingDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Names the channels that may be fed by default streams. The setting is global, so
        // TearDown has to put the old value back for the tests that follow.
        GetGraphicsCaps().autoVertexChannels = kN | kC | kTan;
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The device is a member of the fixture and dies with it, so the global pointer must be
        // cleared first.
        SetGfxDevice(nullptr);
        GetGraphicsCaps().autoVertexChannels = m_SavedDefaultStreamChannels;
    }
    // Matches the start of a recorded call, so calls are counted whatever text follows the prefix.
    int Count(const std::string& prefix) const
    {
        return static_cast<int>(std::count_if(m_Device.calls.begin(), m_Device.calls.end(),
                                              [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }

    // Initialized while the fixture is constructed, which is before SetUp changes the value.
    const uint32_t m_SavedDefaultStreamChannels = GetGraphicsCaps().autoVertexChannels;
    RecordingGfxDevice m_Device;
};
} // namespace

TEST_F(SharedMeshRenderingDataTest, ReleaseBuffersDeletesEveryBufferOnTheDevice)
{
    VertexFormatCache cache;
    auto* data = KavelNew<SharedMeshRenderingData>(kMemDefault);
    EXPECT_EQ(data->GetRefCount(), 1);
    ASSERT_NE(data->CreateIndexBuffer(), nullptr);
    data->SetVertexStream(0, m_Device.CreateVertexBuffer(), 32);
    data->SetVertexStream(1, m_Device.CreateVertexBuffer(), 12);
    data->SetVertexFormat(cache.GetVertexFormat(VertexChannelsDesc()));

    // Deleting one stream also zeroes its stride, and the emptied slot must not be deleted again
    // later.
    data->DeleteVertexBuffer(1);
    EXPECT_EQ(data->GetVertexStream(1).buffer, nullptr);
    EXPECT_EQ(data->GetVertexStream(1).stride, 0u);
    EXPECT_EQ(Count("DeleteBuffer"), 1);

    data->ReleaseBuffers();
    // One deletion from before plus the index buffer and stream 0 makes 3.
    EXPECT_EQ(Count("DeleteBuffer"), 3);
    EXPECT_EQ(data->GetIndexBuffer(), nullptr);
    EXPECT_EQ(data->GetVertexStream(0).buffer, nullptr);
    EXPECT_EQ(data->GetVertexStream(0).stride, 0u);
    EXPECT_EQ(data->GetVertexFormat(), nullptr);
    data->ReleaseBuffers(); // nothing left to delete
    EXPECT_EQ(Count("DeleteBuffer"), 3);
    // Gives back the creator's reference under the label the object was allocated with.
    data->ReleaseWithLabel(kMemDefault);
}

TEST_F(SharedMeshRenderingDataTest, DefaultStreamsFollowTheDeclarationsStreamNumbers)
{
    struct Case
    {
        const char* name;
        uint32_t wanted;
        int slots[2]; // the default slot of each appended stream, -1 for none
    };
    // Slot 0 feeds colour, and slot 1 feeds normal and tangent together. In the third case the
    // normal comes first and opens a stream on slot 1, colour opens the next on slot 0, and the
    // tangent joins the normal's stream.
    const Case cases[] = {
        {"colour", kV | kC | kT0, {0, -1}},
        {"normal and tangent share one", kV | kN | kTan, {1, -1}},
        {"normal first, then colour", kV | kN | kC | kTan, {1, 0}},
        {"available channels take none", kV | kT0, {-1, -1}},
    };
    VertexFormatCache cache;
    // Position and uv in one stream.
    VertexChannelsDesc layout;
    CalculateVertexChannels(kV | kT0, kDefaultChannelFormats, layout.channels);
    VertexFormat* format = cache.GetVertexFormat(layout);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawStreams streams;
        streams.AddStream(m_Device.GetDefaultVertexBuffer(0, 1), 20); // stands in for the mesh's stream
        ASSERT_TRUE(AddDefaultStreams(m_Device, streams, 300, c.wanted, format->GetAvailableChannels()));
        // The mesh's stream plus one for each slot that is not -1; the third case gives 1 + 1 + 1
        // = 3.
        const int expectedCount = 1 + (c.slots[0] >= 0) + (c.slots[1] >= 0);
        ASSERT_EQ(streams.streamCount, expectedCount);
        // The declaration is built from the same wanted channels, but separately from the streams,
        // so the two numberings can be compared.
        const VertexChannelsDesc declared = format->BuildDeclarationChannels(c.wanted, nullptr);
        for (int s = 1; s < expectedCount; ++s)
        {
            EXPECT_EQ(streams.streams[s].buffer, m_Device.GetDefaultVertexBuffer(c.slots[s - 1], 300));
            EXPECT_EQ(streams.streams[s].stride, 8u);
            // Every channel the declaration feeds from this stream belongs to the same slot.
            for (int channel = 0; channel < kVertexChannelCount; ++channel)
                if (declared.channels[channel].dimension != 0 && declared.channels[channel].stream == s)
                    EXPECT_EQ(channel == kVertexChannelNormal || channel == kVertexChannelTangent ? 1 : 0,
                              c.slots[s - 1]);
        }
    }
}

TEST_F(SharedMeshRenderingDataTest, StreamsBeyondFourAreRefusedWithOneError)
{
    RuntimeForTest runtime; // logging once needs the runtime statics
    LogCapture log;
    // Both attempts must fail, yet the message is logged only the first time.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        DrawStreams streams;
        for (int s = 0; s < 3; ++s)
            streams.AddStream(nullptr, 16);
        // Normal and colour need two slots, and three streams are taken already. The first default
        // fills the fourth place and stays there; the second is refused.
        EXPECT_FALSE(AddDefaultStreams(m_Device, streams, 10, kV | kN | kC, kV));
        EXPECT_EQ(streams.streamCount, DrawStreams::kMaxStreams);
        EXPECT_FALSE(streams.AddStream(nullptr, 4));
    }
    EXPECT_EQ(log.Count("more than four vertex streams"), 1);
}

TEST_F(SharedMeshRenderingDataTest, DefaultStreamsForARangeCoverTheVerticesItReaches)
{
    DrawStreams streams;
    DrawRange range;
    // The draw reaches vertices up to 100 + 20 + 10 = 130, counted from the start of the buffer,
    // so sizing by the vertex count of 10 alone would be too small.
    range.baseVertex = 100;
    range.firstVertex = 20;
    range.vertexCount = 10;
    ASSERT_TRUE(AddDefaultStreamsForRange(m_Device, streams, range, kC, 0));
    ASSERT_EQ(streams.streamCount, 1);
    // Grown to the next power of two of 130 vertices of 8 bytes.
    EXPECT_EQ(streams.streams[0].buffer->size, 256u * 8);
}
