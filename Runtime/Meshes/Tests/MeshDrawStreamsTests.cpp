/*
 * Checks how the mesh records held by a render node become the vertex streams, declaration and
 * index range of a draw. Meshes are laid out by hand, uploaded to a recording device and put in
 * nodes, and GetDrawStreams or GetDrawStreamsAndRange is then compared with the expected buffers.
 * Mesh::GetMeshBuffers is tested for the same assembly without a node, and the last test covers
 * the conversion of vertex formats. The current device and the graphics capabilities are global
 * state that decides the results, so the fixture sets them before meshes are made and restores
 * them afterwards.
 */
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

#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace meshes_test;

namespace
{
// Remembers the channels of every declaration it hands out, and can claim a
// tessellation stage for the current program.
class DrawStreamsDevice final : public RecordingGfxDevice
{
public:
    // While this is set the device reports an active domain stage, which changes the topologies
    // that a sub-mesh can be drawn with.
    bool tessellation = false;
    // Keyed by the declaration's address, so a test can go from a stream list back to the channel
    // layout it was declared with.
    std::map<const VertexDeclaration*, VertexChannelsDesc> declared;

    bool IsShaderActive(ShaderType stage) const override { return tessellation && stage == kShaderDomain; }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsDesc& channels) override
    {
        VertexDeclaration* declaration = RecordingGfxDevice::GetVertexDeclaration(channels);
        declared[declaration] = channels;
        return declaration;
    }
};

// One channel per stream, the fourth stream unused. A mesh has streams just for the channels it
// holds: kV | kC gives two and kV | kC | kT1 gives three.
constexpr uint32_t kStreamsV_C_T1[kVertexStreamCount] = {kV, kC, kT1, 0};

class MeshDrawStreamsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        ObjectModelTest::SetUp();
        // These channels may be filled from the device's default streams when a mesh lacks them.
        GetGraphicsCaps().autoVertexChannels = kN | kC | kTan;
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The nodes' references go first, then the objects, and the device is unset last, as
        // buffers are deleted through it.
        for (MeshRenderingNodeData& node : m_Nodes)
            node.Release();
        ObjectModelTest::TearDown();
        SetGfxDevice(nullptr);
        GetGraphicsCaps().autoVertexChannels = m_SavedCaps.autoVertexChannels;
        GetGraphicsCaps().hasHalfVertexAttributes = m_SavedCaps.hasHalfVertexAttributes;
        GetGraphicsCaps().hasVertexFormat3 = m_SavedCaps.hasVertexFormat3;
    }

    // count vertices of the channels, laid out in the given streams, with
    // one triangle list sub-mesh over the first three; uploaded unless asked not to.
    Mesh& MakeMesh(uint32_t count, uint32_t channels, const uint32_t streams[kVertexStreamCount], bool upload = true)
    {
        Mesh& mesh = *Make<Mesh>();
        mesh.ResizeVertices(count, channels, 0, Formats().f, streams);
        SharedMeshData& data = mesh.GetWritableMeshData();
        // With fewer than three vertices the mesh gets no indices, which the tests use for draws
        // without an index buffer.
        if (count >= 3)
        {
            const uint16_t indices[] = {0, 1, 2};
            // The index buffer is stored as bytes, so three 16-bit indices take six.
            data.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices),
                                      reinterpret_cast<const uint8_t*>(indices) + sizeof(indices));
            data.m_SubMeshes[0].indexCount = 3;
            data.m_SubMeshes[0].vertexCount = 3;
            // The data was written directly, so the mesh has to be told. No vertex channel is
            // named, since just the indices changed here.
            mesh.SetChannelsDirty(0, true);
        }
        if (upload)
            mesh.CreateMesh();
        return mesh;
    }
    // The returned reference stays valid while more nodes are added, because a deque does not move
    // its elements. TearDown releases the nodes.
    MeshRenderingNodeData& Node(const Mesh& mesh, const Mesh* additional = nullptr)
    {
        m_Nodes.emplace_back();
        m_Nodes.back().Fill(mesh, additional, 7);
        return m_Nodes.back();
    }
    // The lookup throws if the declaration did not come from m_Device.
    const ChannelInfo& Declared(const DrawStreams& streams, int channel)
    {
        return m_Device.declared.at(streams.declaration).channels[channel];
    }
    static GfxBuffer* MeshStream(const Mesh& mesh, int stream)
    {
        return mesh.GetSharedMeshRenderingData().GetVertexStream(stream).buffer;
    }

    // The initializers read the global capabilities when the fixture is constructed, which is
    // before SetUp or a test changes them.
    struct SavedCaps
    {
        uint32_t autoVertexChannels = GetGraphicsCaps().autoVertexChannels;
        bool hasHalfVertexAttributes = GetGraphicsCaps().hasHalfVertexAttributes;
        bool hasVertexFormat3 = GetGraphicsCaps().hasVertexFormat3;
    } m_SavedCaps;
    DrawStreamsDevice m_Device;
    std::deque<MeshRenderingNodeData> m_Nodes;
};

// The info lists stream, offset, format and dimension, in that order.
struct ExpectedChannel
{
    int channel;
    ChannelInfo info;
};
} // namespace

TEST_F(MeshDrawStreamsTest, StreamsAreTheMeshsThenTheAdditionalMeshsThenDefaults)
{
    Mesh& mesh = MakeMesh(3, kV | kN | kT0, kSingleStreamChannelMasks); // stride 32
    Mesh& colors = MakeMesh(3, kC, kSingleStreamChannelMasks, true);
    GfxBuffer* const meshStream = MeshStream(mesh, 0);
    GfxBuffer* const colorStream = MeshStream(colors, 0);
    // Default buffer 0 holds white and buffer 1 normals and tangents, both for the mesh's three
    // vertices. The cases compare buffers by address, so the draw must be given these same ones.
    GfxBuffer* const white = m_Device.GetDefaultVertexBuffer(0, 3);
    GfxBuffer* const normalTangent = m_Device.GetDefaultVertexBuffer(1, 3);
    struct Case
    {
        const char* name;
        const Mesh* additional;
        uint32_t wanted;
        std::vector<GfxBuffer*> streams;
        std::vector<ExpectedChannel> channels;
    };
    // A default stream is added just for a wanted channel that neither mesh has, and its number
    // follows the streams already there. The tangent is thus in stream 1 with the mesh alone and
    // in stream 2 behind the additional colours, at offset 4 in both.
    const Case cases[] = {
        {"colour from the white default stream",
         nullptr,
         kV | kN | kT0 | kC,
         {meshStream, white},
         {{kVertexChannelNormal, {0, 12, kChannelFormatFloat32, 3}},
          {kVertexChannelColor, {1, 0, kChannelFormatUNorm8, 4}}}},
        {"everything present: no default stream", nullptr, kV | kN | kT0, {meshStream}, {}},
        {"tangent from the normal/tangent stream",
         nullptr,
         kV | kTan,
         {meshStream, normalTangent},
         {{kVertexChannelTangent, {1, 4, kChannelFormatUNorm8, 4}}}},
        {"colour from the additional mesh",
         &colors,
         kV | kN | kT0 | kC,
         {meshStream, colorStream},
         {{kVertexChannelColor, {1, 0, kChannelFormatUNorm8, 4}}, {kVertexChannelPosition, {0, 0, 0, 3}}}},
        {"the additional mesh's streams come before the defaults",
         &colors,
         kV | kC | kTan,
         {meshStream, colorStream, normalTangent},
         {{kVertexChannelTangent, {2, 4, kChannelFormatUNorm8, 4}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawStreams streams;
        ASSERT_TRUE(GetDrawStreams(Node(mesh, c.additional), c.wanted, streams));
        EXPECT_EQ(streams.indexBuffer, mesh.GetSharedMeshRenderingData().GetIndexBuffer());
        EXPECT_NE(streams.indexBuffer, nullptr);
        ASSERT_EQ(streams.streamCount, int32_t(c.streams.size()));
        for (size_t s = 0; s < c.streams.size(); ++s)
        {
            EXPECT_EQ(streams.streams[s].buffer, c.streams[s]) << s;
            // The mesh's vertex is 12 bytes of position, 12 of normal and 8 of texture
            // coordinates, 32 in all. The additional colours take 4 bytes, and both default
            // buffers step by 8.
            EXPECT_EQ(streams.streams[s].stride, s == 0 ? 32u : c.streams[s] == colorStream ? 4u : 8u) << s;
        }
        ASSERT_NE(streams.declaration, nullptr);
        for (const ExpectedChannel& e : c.channels)
        {
            SCOPED_TRACE(e.channel);
            EXPECT_EQ(Declared(streams, e.channel).stream, e.info.stream);
            EXPECT_EQ(Declared(streams, e.channel).offset, e.info.offset);
            EXPECT_EQ(Declared(streams, e.channel).format, e.info.format);
            EXPECT_EQ(Declared(streams, e.channel).dimension, e.info.dimension);
        }
    }
}

TEST_F(MeshDrawStreamsTest, MeshesWithNothingUploadedDrawNothing)
{
    struct Case
    {
        const char* name;
        uint32_t count;
        uint32_t channels;
        bool upload;
        bool releaseHeldRecord;
    };
    // The third case has a huge vertex count and even indices, but without channels there is no
    // vertex data to draw from.
    const Case cases[] = {
        {"never uploaded", 3, kV | kN, false, false},
        {"no vertices", 0, kV | kN, true, false},
        {"a vertex count without channels", 1u << 24, 0, true, false},
        {"buffers released while a node holds the record", 3, kV | kN, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = MakeMesh(c.count, c.channels, kSingleStreamChannelMasks, c.upload);
        MeshRenderingNodeData& node = Node(mesh);
        // The node and the mesh share this record, so the node must cope with buffers that vanish
        // after it was filled.
        if (c.releaseHeldRecord)
            node.renderingData->ReleaseBuffers();
        DrawStreams streams;
        // A failed call must also empty the list, or a caller could draw with the stale stream.
        streams.AddStream(nullptr, 12); // left over from an earlier draw
        DrawRange range;
        EXPECT_FALSE(GetDrawStreamsAndRange(node, kV | kC, 0, streams, range));
        EXPECT_EQ(streams.streamCount, 0);
        EXPECT_EQ(streams.indexBuffer, nullptr);
        EXPECT_EQ(streams.declaration, nullptr);
    }
    // Vertices without indices still draw.
    Mesh& pointsOnly = MakeMesh(2, kV, kSingleStreamChannelMasks);
    DrawStreams streams;
    // A mesh of two vertices has no indices, so success comes with a null index buffer.
    EXPECT_TRUE(GetDrawStreams(Node(pointsOnly), kV, streams));
    EXPECT_EQ(streams.indexBuffer, nullptr);
    EXPECT_EQ(streams.streamCount, 1);
}

TEST_F(MeshDrawStreamsTest, SubMeshRangesClampAndUseTheTriangleListWhereNeeded)
{
    // Not uploaded yet, because the indices and sub-meshes are replaced below before CreateMesh.
    Mesh& mesh = MakeMesh(5, kV, kSingleStreamChannelMasks, false);
    SharedMeshData& data = mesh.GetWritableMeshData();
    const uint16_t indices[] = {0, 1, 2, 0, 1, 2, 3, 4, 0, 1, 2, 3};
    data.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices),
                              reinterpret_cast<const uint8_t*>(indices) + sizeof(indices));
    data.m_SubMeshes.resize_initialized(3, SubMesh());
    // The columns are first byte, index count, topology and vertex count. At two bytes an index
    // the triangle fills bytes 0 to 5, the strip 6 to 15 and the quad 16 to 23.
    const uint32_t ranges[3][4] = {{0, 3, kPrimitiveTriangles, 3}, {6, 5, kPrimitiveTriangleStrip, 5}, {16, 4, kPrimitiveQuads, 4}};
    for (int i = 0; i < 3; ++i)
    {
        data.m_SubMeshes[i].firstByte = ranges[i][0];
        data.m_SubMeshes[i].indexCount = ranges[i][1];
        data.m_SubMeshes[i].topology = int32_t(ranges[i][2]);
        data.m_SubMeshes[i].vertexCount = ranges[i][3];
    }
    mesh.SetChannelsDirty(0, true);
    mesh.CreateMesh();
    // Behind the 12 indices (24 bytes): the strip's 3 triangles, then the quad's 2.
    struct Case
    {
        int32_t subMesh;
        bool tessellation;
        DrawRange expected; // topology, first byte, count, base, first vertex, vertex count
    };
    // The strip's 5 indices make 3 triangles, or 9 indices from byte 24; these take 18 bytes, so
    // the quad's 6 start at byte 42. Tessellation switches the strip to its list, while the quad
    // uses its list without tessellation and its own indices with it. Sub-mesh 7 clamps to the
    // last one and -1 to the first.
    const Case cases[] = {
        {0, false, {kPrimitiveTriangles, 0, 3, 0, 0, 3}},
        {1, false, {kPrimitiveTriangleStrip, 6, 5, 0, 0, 5}},
        {1, true, {kPrimitiveTriangles, 24, 9, 0, 0, 5}},
        {2, false, {kPrimitiveTriangles, 42, 6, 0, 0, 4}},
        {2, true, {kPrimitiveQuads, 16, 4, 0, 0, 4}},
        {7, false, {kPrimitiveTriangles, 42, 6, 0, 0, 4}},
        {-1, false, {kPrimitiveTriangles, 0, 3, 0, 0, 3}},
    };
    MeshRenderingNodeData& node = Node(mesh);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.subMesh) + (c.tessellation ? " tessellated" : ""));
        m_Device.tessellation = c.tessellation;
        DrawStreams streams;
        DrawRange range;
        ASSERT_TRUE(GetDrawStreamsAndRange(node, kV, c.subMesh, streams, range));
        // Comparing the bytes covers the base and first vertex too, which the message leaves out.
        // It relies on DrawRange having no padding.
        EXPECT_EQ(std::memcmp(&range, &c.expected, sizeof(DrawRange)), 0)
            << range.topology << " " << range.firstIndexByte << " " << range.indexCount << " " << range.vertexCount;
    }

    // No sub-mesh: no range, the draw is skipped.
    mesh.GetWritableMeshData().m_SubMeshes.clear();
    DrawStreams streams;
    DrawRange range;
    // A new node is needed, since the earlier one keeps the record it was filled with.
    EXPECT_FALSE(GetDrawStreamsAndRange(Node(mesh), kV, 0, streams, range));
}

TEST_F(MeshDrawStreamsTest, MoreThanFourStreamsAreRefusedWithOneError)
{
    LogCapture log;
    // This mesh takes two streams, which leaves room for two more.
    Mesh& mesh = MakeMesh(3, kN | kT0 | kV, kTwoStreamChannelMasks);
    Mesh& twoStreams = MakeMesh(3, kV | kC, kStreamsV_C_T1);
    Mesh& threeStreams = MakeMesh(3, kV | kC | kT1, kStreamsV_C_T1);
    DrawStreams streams;
    // Two streams from each mesh just reach the limit of four.
    EXPECT_TRUE(GetDrawStreams(Node(mesh, &twoStreams), kV | kC | kT1, streams));
    EXPECT_EQ(streams.streamCount, 4);
    // Neither mesh has a tangent, so the default stream for it would be the fifth.
    EXPECT_FALSE(GetDrawStreams(Node(mesh, &twoStreams), kV | kTan, streams)) << "a fifth default stream";
    EXPECT_EQ(streams.streamCount, 0);
    // Two and three streams make five. The draw is refused although just the position is wanted,
    // so the additional mesh's streams count whether or not they are needed.
    EXPECT_FALSE(GetDrawStreams(Node(mesh, &threeStreams), kV, streams));
    EXPECT_EQ(streams.streamCount, 0);
    // Two draws were refused above, but the message is logged once.
    EXPECT_EQ(log.Count("more than four vertex streams"), 1);
}

TEST_F(MeshDrawStreamsTest, NodesHoldTheirRecordsUntilReleased)
{
    Mesh& mesh = MakeMesh(3, kV, kSingleStreamChannelMasks);
    Mesh& colors = MakeMesh(3, kC, kSingleStreamChannelMasks);
    for (const Mesh* additional : {static_cast<const Mesh*>(nullptr), static_cast<const Mesh*>(&colors)})
    {
        SCOPED_TRACE(additional != nullptr);
        MeshRenderingNodeData node;
        node.Fill(mesh, additional, 42);
        EXPECT_EQ(node.rendererInstanceID, 42);
        EXPECT_EQ(node.meshData, &mesh.GetSharedMeshData());
        // One reference is the mesh's own and the other the node's.
        EXPECT_EQ(node.meshData->GetRefCount(), 2);
        EXPECT_EQ(node.renderingData->GetRefCount(), 2);
        EXPECT_EQ(node.additionalMeshData != nullptr, additional != nullptr);
        if (additional != nullptr)
        {
            EXPECT_EQ(node.additionalRenderingData->GetRefCount(), 2);
        }
        node.Release();
        EXPECT_EQ(node.meshData, nullptr);
        EXPECT_EQ(node.additionalRenderingData, nullptr);
        // After Release the meshes are the sole holders again, also of the additional mesh's
        // record.
        EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), 1);
        EXPECT_EQ(mesh.GetSharedMeshRenderingData().GetRefCount(), 1);
        EXPECT_EQ(colors.GetSharedMeshRenderingData().GetRefCount(), 1);
    }
}

// A draw repeated with the same record and mask copies what the first one
// assembled: it must equal a fresh assembly, also after the mesh record was
// resized without upload or changed in place, or with another device's
// default buffers, and with more masks than the record keeps.
TEST_F(MeshDrawStreamsTest, RepeatedDrawsEqualAFreshAssembly)
{
    Mesh& mesh = MakeMesh(3, kV | kN | kT0, kSingleStreamChannelMasks);
    const uint32_t masks[] = {kV, kV | kC, kV | kN | kT0 | kC, kV | kTan, kV | kN | kTan | kC, kV | kT0 | kT1, 0xFF};
    // The rounds build on each other: each changes the mesh as the one before left it, so their
    // order matters.
    const struct
    {
        const char* name;
        void (*change)(Mesh& mesh, GfxDevice& otherDevice);
    } rounds[] = {
        {"first upload", [](Mesh&, GfxDevice&) {}},
        {"resized, not uploaded",
         [](Mesh& mesh, GfxDevice&) { mesh.ResizeVertices(9, kV | kC, 0, Formats().f, kSingleStreamChannelMasks); }},
        {"same channels in two streams, uploaded in place",
         [](Mesh& mesh, GfxDevice&)
         {
             // This ends with the three vertices and the channels of the first upload, but in two
             // streams. Neither the vertex count nor the channel mask can tell the two layouts
             // apart, so a kept assembly must not be reused on those alone.
             mesh.ResizeVertices(4, kV | kN | kT0, 0, Formats().f, kSingleStreamChannelMasks);
             mesh.ResizeVertices(3, kV | kN | kT0, 0, Formats().f, kTwoStreamChannelMasks);
             mesh.SetChannelsDirty(kV | kN | kT0, true);
             mesh.CreateMesh();
         }},
        {"another device", [](Mesh&, GfxDevice& otherDevice) { SetGfxDevice(&otherDevice); }},
    };
    DrawStreamsDevice otherDevice;
    for (const auto& round : rounds)
    {
        SCOPED_TRACE(round.name);
        round.change(mesh, otherDevice);
        MeshRenderingNodeData node;
        node.Fill(mesh, nullptr, 7);
        for (uint32_t wanted : masks)
        {
            SCOPED_TRACE(wanted);
            DrawStreams fresh;
            // The reference result is built directly from the node's two records, without going
            // through GetDrawStreams.
            const bool freshDraws =
                AssembleMeshStreams(*node.meshData, *node.renderingData, nullptr, nullptr, wanted, false, fresh);
            // The first pass may have to assemble and the second can copy; both must agree with
            // the reference, also when the draw is refused.
            for (int draw = 0; draw < 2; ++draw)
            {
                DrawStreams streams;
                EXPECT_EQ(GetDrawStreams(node, wanted, streams), freshDraws);
                EXPECT_EQ(streams.indexBuffer, fresh.indexBuffer);
                ASSERT_EQ(streams.streamCount, fresh.streamCount);
                for (int s = 0; s < fresh.streamCount; ++s)
                    EXPECT_EQ(std::memcmp(&streams.streams[s], &fresh.streams[s], sizeof(VertexStreamBinding)), 0)
                        << s;
                // Equal layouts must lead to the very same declaration object, since the pointers
                // are compared.
                EXPECT_EQ(streams.declaration, fresh.declaration);
            }
        }
        node.Release(); // the next change then edits the mesh's record in place
    }
    // otherDevice is local to this test, so it must stop being current before it is destroyed.
    SetGfxDevice(&m_Device);
}

TEST_F(MeshDrawStreamsTest, MeshBuffersUploadFirstAndAppendOnlyStreams)
{
    Mesh& colors = MakeMesh(3, kC, kSingleStreamChannelMasks);
    struct Case
    {
        const char* name;
        bool readable;
        bool keepVertices;
        bool uploads;
    };
    const Case cases[] = {
        {"readable", true, false, true},
        {"unreadable, vertices kept", false, true, true},
        {"unreadable: uploaded at load or never", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The mesh starts out dirty, so GetMeshBuffers has to upload it before it can give
        // streams.
        Mesh& mesh = MakeMesh(3, kV, kSingleStreamChannelMasks, false);
        mesh.SetIsReadable(c.readable);
        mesh.SetKeepVertices(c.keepVertices);
        MeshBuffers buffers;
        EXPECT_EQ(mesh.GetMeshBuffers(buffers, kV | kC), c.uploads);
        EXPECT_EQ(mesh.IsDirty(), !c.uploads);
        // The two streams are the mesh's positions and the white default for the missing colour.
        // If the upload is refused the mesh stays dirty and the list stays empty.
        EXPECT_EQ(buffers.streamCount, c.uploads ? 2 : 0);
    }

    Mesh& mesh = MakeMesh(3, kV | kN, kSingleStreamChannelMasks);
    MeshBuffers buffers;
    ASSERT_TRUE(mesh.GetMeshBuffers(buffers, kV | kC, &colors));
    EXPECT_EQ(buffers.streamCount, 2) << "the additional mesh gives the colour, no default stream";
    EXPECT_EQ(buffers.streams[1].buffer, MeshStream(colors, 0));
    EXPECT_EQ(Declared(buffers, kVertexChannelColor).stream, 1);

    // Appending keeps the index buffer and declaration already there and adds no default stream.
    IndexBuffer* const earlierIndices = buffers.indexBuffer;
    VertexDeclaration* const earlierDeclaration = buffers.declaration;
    Mesh& positions = MakeMesh(4, kV, kSingleStreamChannelMasks);
    // The last argument asks to append. The wanted tangent is missing from this mesh, yet no
    // default stream is added, so the count goes from 2 to 3 and not to 4.
    ASSERT_TRUE(positions.GetMeshBuffers(buffers, kV | kTan, nullptr, true));
    EXPECT_EQ(buffers.streamCount, 3);
    EXPECT_EQ(buffers.streams[2].buffer, MeshStream(positions, 0));
    EXPECT_EQ(buffers.indexBuffer, earlierIndices);
    EXPECT_EQ(buffers.declaration, earlierDeclaration);
}

// ConvertUnsupportedFormats turns half and signed byte channels into 32-bit floats unless the
// matching capability is set. A normal stored with four bytes comes out with three components,
// while a tangent keeps its fourth.
TEST_F(MeshDrawStreamsTest, UnsupportedVertexFormatsBecomeFloatsAtLoad)
{
    struct Case
    {
        const char* name;
        int channel;
        ChannelFormat stored;
        bool halfSupported;
        bool bytesSupported;
        ChannelFormat expected;
    };
    const Case cases[] = {
        {"half normal", kVertexChannelNormal, {kChannelFormatFloat16, 3}, false, false, {kChannelFormatFloat32, 3}},
        {"half normal, halves supported", kVertexChannelNormal, {kChannelFormatFloat16, 3}, true, false,
         {kChannelFormatFloat16, 3}},
        {"byte normal gets 3 components", kVertexChannelNormal, {kChannelFormatSNorm8, 4}, false, false,
         {kChannelFormatFloat32, 3}},
        {"byte normal, bytes supported", kVertexChannelNormal, {kChannelFormatSNorm8, 4}, false, true,
         {kChannelFormatSNorm8, 4}},
        {"half uv", kVertexChannelTexCoord0, {kChannelFormatFloat16, 2}, false, false, {kChannelFormatFloat32, 2}},
        {"byte tangent keeps 4", kVertexChannelTangent, {kChannelFormatSNorm8, 4}, false, false,
         {kChannelFormatFloat32, 4}},
        {"colour bytes stay", kVertexChannelColor, {kChannelFormatUNorm8, 4}, false, false, {kChannelFormatUNorm8, 4}},
    };
    // 0.5 and -1 in each stored format.
    const uint8_t halfValues[4] = {0x00, 0x38, 0x00, 0xBC};
    // Signed bytes are divided by 127, so 64 reads back as about 0.504 rather than exactly 0.5,
    // and -127 as -1.
    const int8_t byteValues[4] = {64, -127, 0, 0};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().hasHalfVertexAttributes = c.halfSupported;
        GetGraphicsCaps().hasVertexFormat3 = c.bytesSupported;
        Mesh& mesh = *Make<Mesh>();
        // A channel's mask bit is one shifted by its index, so the mesh holds positions and the
        // channel under test.
        const uint32_t channels = kV | (1u << c.channel);
        mesh.ResizeVertices(2, channels, 0, Formats().Set(c.channel, c.stored.format, c.stored.dimension).f,
                            kSingleStreamChannelMasks);
        SharedMeshData& data = mesh.GetWritableMeshData();
        for (uint32_t v = 0; v < 2; ++v)
        {
            uint8_t* at = data.m_VertexData.GetChannelPointer(c.channel, v).data;
            // Both branches write the first two components, two bytes each for halves and one each
            // for signed bytes. The colour case writes nothing, as its values are not compared.
            if (c.stored.format == kChannelFormatFloat16)
                std::memcpy(at, halfValues, 4);
            else if (c.stored.format == kChannelFormatSNorm8)
                std::memcpy(at, byteValues, 2);
        }
        // The upload clears the dirty state first, so that a mesh found dirty below was made so by
        // the conversion.
        mesh.CreateMesh();
        mesh.ConvertUnsupportedFormats();

        const VertexData& converted = mesh.GetSharedMeshData().m_VertexData;
        const ChannelInfo& info = converted.GetChannel(c.channel);
        EXPECT_EQ(info.format, c.expected.format);
        EXPECT_EQ(info.dimension, c.expected.dimension);
        EXPECT_EQ(converted.GetVertexCount(), 2u);
        EXPECT_EQ(converted.GetChannelMask(), channels);
        // A converted mesh has to be uploaded again; one whose format was kept must not be.
        EXPECT_EQ(mesh.IsDirty(), info.format != c.stored.format);
        if (info.format == kChannelFormatFloat32 && c.stored.format != kChannelFormatFloat32)
        {
            float values[2];
            // Reads the second vertex, so a wrong stride after the conversion would show as well.
            std::memcpy(values, converted.GetChannelPointer(c.channel, 1).data, sizeof(values));
            EXPECT_FLOAT_EQ(values[0], c.stored.format == kChannelFormatFloat16 ? 0.5f : 64.0f / 127.0f);
            EXPECT_FLOAT_EQ(values[1], -1.0f);
        }
    }
}
