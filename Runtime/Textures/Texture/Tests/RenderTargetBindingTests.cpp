/*
 * Covers two groups of functions: binding render targets from buffer references, and passing
 * vertex and triangle arrays to a mesh. The first tests give render texture or back buffer
 * surfaces to the argument check and to SetRenderTargetsFromScript, then read the set-ups recorded
 * by the fixture's device. The mesh tests start from a known three-vertex mesh, write or read a
 * channel chosen by number, format and dimension, and look at the vertex data or the output bytes.
 * The channel numbers used are 0 for positions, 1 normals, 2 colours, texture coordinates from 3
 * and 7 tangents.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/Tests/MeshObjectTest.h"
#include "Runtime/Textures/Texture/RenderTargetBinding.h"
#include "Runtime/Textures/Texture/Tests/RenderTextureTestSupport.h"

#include <string>
#include <vector>

namespace
{
using RenderTargetBindingTest = RenderTextureFixture<>;

TEST_F(RenderTargetBindingTest, ArgumentsAreCheckedInOrder)
{
    RenderTexture& texture = Make();
    const RenderBufferRef rtColor = GetRenderTextureColorBuffer(&texture);
    const RenderBufferRef rtDepth = GetRenderTextureDepthBuffer(&texture);
    // The screen's own surfaces go with a first member of 0; bad has no surface at all.
    const RenderBufferRef screenColor{0, device.GetBackBufferColorSurface()};
    const RenderBufferRef screenDepth{0, device.GetBackBufferDepthSurface()};
    const RenderBufferRef bad{0, nullptr};
    // Some entries break more than one rule, and the expected message fixes which check comes
    // first. With bad for both colour and depth, the depth is reported; a colour array that mixes
    // texture and screen is reported as mixed, not as a mismatch with the depth. The same colour
    // buffer given twice is accepted.
    struct Case
    {
        std::vector<RenderBufferRef> colors;
        const RenderBufferRef* depth;
        const char* message; // null: accepted
    };
    const Case cases[] = {
        {{}, &rtDepth, "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."},
        {{rtColor}, nullptr, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {{bad}, &bad, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {{rtColor, bad}, &rtDepth, "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {{rtColor, screenColor},
         &rtDepth,
         "Graphics.SetRenderTarget called with the color RenderBuffer array having both from-RT and from-Screen "
         "RenderBuffers."},
        {{screenColor},
         &rtDepth,
         "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from "
         "RenderTexture"},
        {{rtColor},
         &screenDepth,
         "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from "
         "RenderTexture"},
        {{rtColor, rtColor}, &rtDepth, nullptr},
        {{screenColor}, &screenDepth, nullptr},
    };
    for (const Case& c : cases)
    {
        // An empty vector is passed as a null pointer, so its entry covers both halves of the
        // message.
        const char* message = CheckSetRenderTargetArguments(int32_t(c.colors.size()),
                                                            c.colors.empty() ? nullptr : c.colors.data(), c.depth);
        // A null message means accepted and is compared as an empty string, since std::string
        // cannot be built from null.
        EXPECT_EQ(std::string(message != nullptr ? message : ""), std::string(c.message != nullptr ? c.message : ""));
    }
    EXPECT_TRUE(device.setups.empty());
}

TEST_F(RenderTargetBindingTest, PendingActionsApplyToOneBinding)
{
    RenderTexture& texture = Make();
    const RenderBufferRef color = GetRenderTextureColorBuffer(&texture);
    const RenderBufferRef depth = GetRenderTextureDepthBuffer(&texture);
    // Set by hand on the surfaces: the next binding has to pass them to the device and then clear
    // them.
    color.surface->discardAfterUse = 1;
    depth.surface->loadAction = 2;
    SetRenderTargetsFromScript(1, &color, depth, 0, -1, 0);
    ASSERT_EQ(device.setups.size(), 1u);
    EXPECT_EQ(device.setups[0].color[0], color.surface);
    EXPECT_EQ(device.setups[0].colorDiscard[0], 1);
    EXPECT_EQ(device.setups[0].depthLoadAction, 2);
    EXPECT_EQ(color.surface->discardAfterUse, 0);
    EXPECT_EQ(depth.surface->loadAction, 0);
    EXPECT_EQ(RenderTexture::GetActive(), &texture);

    // Same call again with nothing pending. If the first binding had left the actions on the
    // surfaces, this one would discard the colour a second time.
    SetRenderTargetsFromScript(1, &color, depth, 0, -1, 0);
    EXPECT_EQ(device.setups.back().colorDiscard[0], 0);
    EXPECT_EQ(device.setups.back().depthLoadAction, 0);
}

TEST_F(RenderTargetBindingTest, TheScreenIsBoundWithoutALiveRenderTexture)
{
    RenderTexture& texture = Make();
    RenderTexture& second = Make();
    const RenderBufferRef colors[2] = {GetRenderTextureColorBuffer(&texture), GetRenderTextureColorBuffer(&second)};
    const RenderBufferRef depth = GetRenderTextureDepthBuffer(&texture);
    // The last three arguments are mip level, cube face and depth slice, in that order: of 3, 2
    // and 1, the 3 reaches the device as 0.
    SetRenderTargetsFromScript(2, colors, depth, 3, 2, 1);
    EXPECT_EQ(device.setups.back().colorCount, 2);
    EXPECT_EQ(device.setups.back().color[1], colors[1].surface);
    EXPECT_EQ(device.setups.back().cubemapFace, 2);
    EXPECT_EQ(device.setups.back().depthSlice, 1);
    EXPECT_EQ(device.setups.back().mipLevel, 0); // no mips to bind

    const RenderBufferRef screen[1] = {{0, device.GetBackBufferColorSurface()}};
    SetRenderTargetsFromScript(1, screen, {0, device.GetBackBufferDepthSurface()}, 0, -1, 0);
    EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(device.setups.back().colorCount, 1);

    GetGraphicsCaps().hasRenderTextures = false;
    // The texture's colour buffer is still passed in, but without render texture support the back
    // buffer's is bound in its place.
    SetRenderTargetsFromScript(1, colors, depth, 0, -1, 0);
    EXPECT_EQ(device.setups.back().color[0], device.GetBackBufferColorSurface());
}

class MeshArrayBindingTest : public MeshObjectTest
{
protected:
    // Three vertices with texture coordinates 0 and 32-bit colours.
    Mesh& MakeMesh()
    {
        Mesh& mesh = *Make<Mesh>();
        const Vector3f positions[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        const float uv[] = {0.5f, 0.25f, 1, 1, 0, 1};
        // 51 is a fifth of 255, so the first colour reads back as 1, 0, 0.2, 1 in float form.
        const ColorRGBA32 colors[] = {{255, 0, 51, 255}, {0, 0, 0, 0}, {1, 2, 3, 4}};
        // Positions go in first because they give the mesh its three vertices.
        EXPECT_TRUE(mesh.SetVertices(positions, 3));
        EXPECT_TRUE(mesh.SetUv(0, uv, 2, 3));
        EXPECT_TRUE(mesh.SetColors32(colors, 3));
        return mesh;
    }
    // Format and dimension of a channel, {0, 0} when the mesh has none.
    static std::pair<int, int> Channel(const Mesh& mesh, int32_t channel)
    {
        const VertexData& data = mesh.GetSharedMeshData().m_VertexData;
        if (!data.HasChannel(channel))
            return {0, 0};
        return {data.GetChannel(channel).format, data.GetChannel(channel).dimension};
    }
    static std::vector<int32_t> Indices(const Mesh& mesh, uint32_t subMesh)
    {
        dynamic_array<int32_t> out(kMemGeometry);
        mesh.GetIndices(subMesh, out);
        return std::vector<int32_t>(out.begin(), out.end());
    }
};

TEST_F(MeshArrayBindingTest, ChannelSettersAreChosenByChannelFormatAndDimension)
{
    const float floats[3 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const ColorRGBA32 bytes[3] = {};
    const std::pair<int, int> none{0, 0};
    // What MakeMesh leaves in channel 3; cases that must change nothing there expect it back.
    const std::pair<int, int> uv2{kChannelFormatFloat32, 2};
    struct Case
    {
        const char* name;
        int32_t channel, format, dim;
        const void* values;
        int32_t count;
        // Differs from channel only for the unknown channel 8, where the first texture coordinates
        // are looked at instead.
        int32_t checkedChannel;
        std::pair<int, int> expected; // the checked channel afterwards
    };
    const Case cases[] = {
        {"normals", 1, 0, 3, floats, 3, 1, {kChannelFormatFloat32, 3}},
        {"8-bit colours", 2, 1, 4, bytes, 3, 2, {kChannelFormatUNorm8, 4}},
        {"float colours", 2, 0, 4, floats, 3, 2, {kChannelFormatFloat32, 4}},
        {"uv2 in three floats", 4, 0, 3, floats, 3, 4, {kChannelFormatFloat32, 3}},
        {"uv4 in four floats", 6, 0, 4, floats, 3, 6, {kChannelFormatFloat32, 4}},
        {"uv of dimension 1 changes nothing", 3, 0, 1, floats, 3, 3, uv2},
        {"uv of dimension 5 changes nothing", 3, 0, 5, floats, 3, 3, uv2},
        {"tangents", 7, 0, 4, floats, 3, 7, {kChannelFormatFloat32, 4}},
        {"unknown channel changes nothing", 8, 0, 3, floats, 3, 3, uv2},
        {"null uv removes the channel", 3, 0, 2, nullptr, 3, 3, none},
        {"null colours remove the channel", 2, 1, 4, nullptr, 3, 2, none},
        {"wrong count is refused", 1, 0, 3, floats, 2, 1, none},
    };
    for (const Case& c : cases)
    {
        // A new mesh for each case, since the setters would otherwise build on one another's
        // channels.
        Mesh& mesh = MakeMesh();
        SetMeshChannelArray(mesh, c.channel, c.format, c.dim, c.values, c.count);
        EXPECT_EQ(Channel(mesh, c.checkedChannel), c.expected) << c.name;
        EXPECT_EQ(mesh.GetVertexCount(), 3u) << c.name;
    }

    // Positions keep the channel but take the new values; a null array with a
    // new count resizes the mesh.
    Mesh& mesh = MakeMesh();
    // Starts at the fourth value, so vertex 0 becomes 4, 5, 6; the nine floats read end exactly at
    // the last of the twelve.
    SetMeshChannelArray(mesh, 0, 0, 3, floats + 3, 3);
    Vector3f positions[3];
    mesh.GetVertices(positions);
    EXPECT_EQ(positions[0], Vector3f(4, 5, 6));
    SetMeshChannelArray(mesh, 0, 0, 3, nullptr, 5);
    EXPECT_EQ(mesh.GetVertexCount(), 5u);
}

TEST_F(MeshArrayBindingTest, ChannelsAreReadInTheElementFormOfTheArray)
{
    Mesh& mesh = MakeMesh();
    struct Case
    {
        int32_t channel, format, dim;
        // Bytes for one vertex, for example 12 for three floats. 0 means the form is not
        // supported, and no read is tried.
        int32_t elementSize;
        std::vector<float> firstFloats; // of the first element, for float forms
    };
    const Case cases[] = {
        {0, 0, 3, 12, {1, 2, 3}},
        {0, 0, 2, 8, {1, 2}},
        {0, 0, 4, 16, {1, 2, 3, 0}},
        {3, 0, 2, 8, {0.5f, 0.25f}},
        {3, 0, 1, 0, {}},
        {3, 0, 5, 0, {}},
        {1, 0, 3, 12, {0, 0, 0}}, // no normals: zeros
        {2, 0, 4, 16, {1, 0, 0.2f, 1}},
        {2, 0, 1, 16, {1, 0, 0.2f, 1}}, // colours ignore the dimension
        {2, 1, 0, 4, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " format " << c.format << " dim " << c.dim);
        // The buffer below is sized from the expected value, so a mismatch has to stop the test
        // before anything is written.
        ASSERT_EQ(MeshChannelArrayElementSize(c.channel, c.format, c.dim), c.elementSize);
        if (c.elementSize == 0)
            continue;
        // Room for three vertices plus one guard byte: for 12-byte elements that is 37 bytes, and
        // the last must still be 0xAB afterwards.
        std::vector<uint8_t> out(size_t(c.elementSize) * 3 + 1, 0xAB);
        GetMeshChannelElements(mesh, c.channel, c.format, c.dim, out.data());
        EXPECT_EQ(out.back(), 0xAB); // nothing past the vertex count
        for (size_t i = 0; i < c.firstFloats.size(); ++i)
        {
            float value;
            std::memcpy(&value, out.data() + i * sizeof(float), sizeof(float));
            EXPECT_FLOAT_EQ(value, c.firstFloats[i]) << i;
        }
    }
    ColorRGBA32 colors[3];
    GetMeshChannelElements(mesh, 2, 1, 0, colors);
    // The last vertex is compared, so the copy must have stepped through all the elements.
    EXPECT_EQ(colors[2], ColorRGBA32(1, 2, 3, 4));
}

TEST_F(MeshArrayBindingTest, TrianglesGoToTheSubMeshOrReplaceAllSubMeshes)
{
    const int32_t triangle[] = {2, 1, 0};
    struct Case
    {
        // -1 replaces all sub meshes by one; 0 or more picks one and leaves the count at 3.
        int32_t subMesh;
        uint32_t subMeshesAfter;
        uint32_t changed;
    };
    const Case cases[] = {{-1, 1, 0}, {0, 3, 0}, {2, 3, 2}};
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh();
        mesh.SetSubMeshCount(3, false);
        SetMeshTrianglesArray(mesh, c.subMesh, triangle, 3, true);
        ASSERT_EQ(mesh.GetSubMeshCount(), c.subMeshesAfter) << c.subMesh;
        EXPECT_EQ(Indices(mesh, c.changed), std::vector<int32_t>({2, 1, 0})) << c.subMesh;
    }

    // Only the first count elements are taken; a bad count changes nothing.
    Mesh& mesh = MakeMesh();
    const int32_t six[] = {0, 1, 2, 2, 1, 0};
    SetMeshTrianglesArray(mesh, -1, six, 3, false);
    EXPECT_EQ(Indices(mesh, 0), std::vector<int32_t>({0, 1, 2}));
    // 4 is not a multiple of 3, so the earlier triangle stays.
    SetMeshTrianglesArray(mesh, 0, six, 4, false);
    EXPECT_EQ(Indices(mesh, 0), std::vector<int32_t>({0, 1, 2}));
}
} // namespace
