// A mesh drawn on the GL device (Mesa) through the streams its render node
// assembles: the colour comes from an additional-streams mesh when one is
// given, else from the device's white default stream.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/Tests/MeshGLESTest.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace meshes_test;

namespace
{
// Packed with red in the highest byte and alpha in the lowest, as ReadDisplayPixel returns them.
constexpr uint32_t kMeshGLRed = 0xFF0000FF, kMeshGLGreen = 0x00FF00FF, kMeshGLWhite = 0xFFFFFFFF;

class MeshDrawStreamsGLES : public MeshGLESTest
{
protected:
    void SetUp() override
    {
        // The capabilities are global, so the value the test overwrites is kept and put back in
        // TearDown.
        m_SavedAutoChannels = GetGraphicsCaps().autoVertexChannels;
        SetUpWithColorProgram();
    }
    void TearDown() override
    {
        // The node holds references to the meshes' records and gives them up before the base class
        // tears down.
        m_Node.Release();
        MeshGLESTest::TearDown();
        GetGraphicsCaps().autoVertexChannels = m_SavedAutoChannels;
    }

    // The lower left quarter of the display as two triangles.
    Mesh& MakeQuarterMesh()
    {
        const float corners[4][3] = {{-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}};
        // The mesh has positions and normals but no colour, so a drawn colour has to come from
        // another stream.
        return MakeQuadMesh(corners, kV | kN);
    }
    Mesh& MakeColorMesh(const uint8_t rgba[4])
    {
        Mesh& mesh = *Make<Mesh>();
        // Four vertices match the quarter mesh's four corners: vertex v takes its position from
        // one mesh and its colour from the other.
        mesh.ResizeVertices(4, kC, 0, Formats().f, kSingleStreamChannelMasks);
        SharedMeshData& data = mesh.GetWritableMeshData();
        for (uint32_t v = 0; v < 4; ++v)
            std::memcpy(data.m_VertexData.GetChannelPointer(kVertexChannelColor, v).data, rgba, 4);
        mesh.CreateMesh();
        return mesh;
    }
    // The number of streams bound.
    int32_t DrawNode(const Mesh& mesh, const Mesh* additional)
    {
        // The node is reused for each case, so it drops the last case's references before it is
        // filled again.
        m_Node.Release();
        m_Node.Fill(mesh, additional, 1);
        DrawStreams streams;
        DrawRange range;
        EXPECT_TRUE(GetDrawStreamsAndRange(m_Node, kV | kC, 0, streams, range));
        // Red is the colour of neither case, so a pixel that stays red was not drawn on.
        const float clear[4] = {1, 0, 0, 1};
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        device->DrawBuffers(streams.indexBuffer, streams.streams, streams.streamCount, &range, 1, streams.declaration,
                            m_ColorChannels);
        return streams.streamCount;
    }

    MeshRenderingNodeData m_Node;
    uint32_t m_SavedAutoChannels = 0;
};
} // namespace

TEST_F(MeshDrawStreamsGLES, ColourComesFromTheAdditionalMeshOrTheWhiteDefaultStream)
{
    GetGraphicsCaps().autoVertexChannels = kN | kC | kTan;
    Mesh& mesh = MakeQuarterMesh();
    const uint8_t green[4] = {0, 255, 0, 255};
    Mesh& colors = MakeColorMesh(green);
    struct Case
    {
        const Mesh* additional;
        uint32_t inside;
    };
    for (const Case& c : {Case{nullptr, kMeshGLWhite}, Case{&colors, kMeshGLGreen}})
    {
        SCOPED_TRACE(c.additional != nullptr ? "additional mesh" : "default stream");
        EXPECT_EQ(DrawNode(mesh, c.additional), 2) << "the colour has a stream of its own";
        // The mesh ends at the middle of the display, near pixel 32: the first two points lie
        // inside it and (40, 40) lies outside.
        EXPECT_EQ(ReadDisplayPixel(*device, 8, 8), c.inside);
        EXPECT_EQ(ReadDisplayPixel(*device, 24, 24), c.inside);
        EXPECT_EQ(ReadDisplayPixel(*device, 40, 40), kMeshGLRed);
    }
}
