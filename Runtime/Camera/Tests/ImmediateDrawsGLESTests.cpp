// Meshes drawn right away on the GL device (Mesa) with an unlit colour
// program: the sub-mesh chosen, and every one of them, reach the display.

#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Meshes/Tests/MeshGLESTest.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF;

class ImmediateDrawsGLES : public MeshGLESTest
{
protected:
    void SetUp() override
    {
        SetUpWithProgram("#version 300 es\nlayout(location = 0) in vec4 position;\n"
                         "void main() { gl_Position = vec4(position.xy, 0.0, 1.0); }\n",
                         "#version 300 es\nprecision mediump float;\nout vec4 color;\n"
                         "void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n");
        m_Channels.Bind(kVertexChannelPosition, 0);
    }

    // Sub-mesh 0 covers the lower left quarter of the display, sub-mesh 1
    // the upper right one, each as a quad of two triangles.
    Mesh& MakeTwoQuadMesh()
    {
        Mesh& mesh = *Make<Mesh>();
        const Vector3f corners[] = {{-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.SetVertices(corners, 7);
        mesh.SetSubMeshCount(2, false);
        const uint16_t lowerLeft[] = {0, 1, 2, 0, 2, 3};
        const uint16_t upperRight[] = {2, 4, 5, 2, 5, 6};
        mesh.SetIndices(lowerLeft, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh.SetIndices(upperRight, 6, 1, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh.CreateMesh();
        return mesh;
    }
    void ClearRed()
    {
        const float red[4] = {1, 0, 0, 1};
        device->Clear(kGfxClearAll, red, 1.0f, 0);
    }

    ShaderChannelBindings m_Channels;
};
} // namespace

TEST_F(ImmediateDrawsGLES, QuadMeshDrawsTheClampedSubMeshOrEveryOne)
{
    Mesh& mesh = MakeTwoQuadMesh();
    Matrix4x4f identity;
    identity.SetIdentity();
    struct Case
    {
        int32_t subMesh;
        uint32_t lowerLeft;
        uint32_t upperRight;
    };
    for (const Case& c : {Case{0, kGreen, kRed}, Case{7, kRed, kGreen}, Case{-1, kGreen, kGreen}})
    {
        SCOPED_TRACE(c.subMesh);
        ClearRed();
        DrawMeshNowWithMatrix(m_Channels, mesh, identity, c.subMesh, 1);
        EXPECT_EQ(ReadDisplayPixel(*device, 16, 16), c.lowerLeft);
        EXPECT_EQ(ReadDisplayPixel(*device, 48, 48), c.upperRight);
        EXPECT_EQ(ReadDisplayPixel(*device, 48, 16), kRed);
    }
}
