// The GL device on Mesa draws what was written into its vertex and index
// buffers, mapped or staged, and fills channels a dynamic chunk lacks with
// the default vertex data.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// Packed as ReadDisplayPixel returns them, with red in the highest byte and alpha in the lowest.
constexpr uint32_t kBufferDrawRed = 0xFF0000FF, kBufferDrawGreen = 0x00FF00FF, kBufferDrawWhite = 0xFFFFFFFF;
// The same red as floats, so a pixel no draw has touched reads as kBufferDrawRed.
const float kBufferDrawClear[4] = {1, 0, 0, 1};

// Position (2 floats) then colour (4 bytes).
struct ColoredVertex
{
    // Two floats put the colour at offset 8 and make the vertex 12 bytes long.
    float x, y;
    uint8_t rgba[4];
};

// Gives each test a fresh device with a program that passes vertex colours through, and a layout
// the test may change before drawing.
class GLESBufferDraw : public testing::Test, protected TestDeviceGLESOwner
{
protected:
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override
    {
        // Saved before anything can fail, because TearDown runs even when SetUp stops at an
        // assertion and would otherwise restore a wrong value.
        m_SavedAutoChannels = GetGraphicsCaps().autoVertexChannels;
        ASSERT_TRUE(MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
        device->SetViewport(RectInt{0, 0, kTestDisplaySize, kTestDisplaySize});
        RasterStateDesc raster;
        // Without culling, the winding of the test triangles doesn't matter.
        raster.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(raster));
        UseVertexColorProgram();
        // Position from stream 0, colour from stream 1 unless the test moves it.
        layout.channels[0] = {0, 0, 0, 2};
        // Stream 1, offset 0, then format and component count: four bytes of colour.
        layout.channels[2] = {1, 0, 2, 4};
        // Channel 0 feeds shader location 0 and channel 2 feeds location 1, matching the layout
        // qualifiers in the vertex shader.
        channels.Bind(0, 0);
        channels.Bind(2, 1);
    }
    void TearDown() override
    {
        // Still 0 if set-up stopped before the program was built. The delete needs the device's
        // api, so it comes before the device is destroyed.
        if (m_Program != 0)
            device->GetApi().DeleteProgram(m_Program);
        DestroyTestDevice();
        GetGraphicsCaps().autoVertexChannels = m_SavedAutoChannels;
    }

    // Draws its 2D positions in their vertex colour.
    void UseVertexColorProgram()
    {
        // Positions are used directly as clip coordinates, so -1 to 0 covers half of the display
        // and no matrices are needed.
        m_Program = UseTestProgram(*device,
                                   "#version 300 es\nlayout(location = 0) in vec2 position;\n"
                                   "layout(location = 1) in vec4 color;\nout vec4 vertexColor;\n"
                                   "void main() { vertexColor = color; gl_Position = vec4(position, 0.0, 1.0); }\n",
                                   "#version 300 es\nprecision mediump float;\nin vec4 vertexColor;\n"
                                   "out vec4 color;\nvoid main() { color = vertexColor; }\n");
        ASSERT_NE(m_Program, 0u);
    }

    LogCapture log; // keeps the start-up's console lines off the test output
    VertexChannelsDesc layout;
    ShaderChannelBindings channels;
    uint32_t m_Program = 0;
    uint32_t m_SavedAutoChannels = 0;
};
} // namespace

TEST_F(GLESBufferDraw, DataWrittenMappedOrStagedDraws)
{
    // The lower left quarter as two triangles, green; the vertex data starts
    // 4 vertices in, behind vertices that would cover the whole display.
    const ColoredVertex quarter[] = {
        {-1, -1, {0, 255, 0, 255}}, {0, -1, {0, 255, 0, 255}}, {0, 0, {0, 255, 0, 255}}, {-1, 0, {0, 255, 0, 255}}};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    struct Case
    {
        bool mapping;
        int32_t mode;
    };
    const Case cases[] = {{true, 1}, {true, 2}, {false, 0}, {false, 1}, {false, 2}};
    // Colour now comes from the same stream as the position, behind its two floats.
    layout.channels[2] = {0, 8, 2, 4};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mapping ? "mapped" : "staged") + " mode " + std::to_string(c.mode));
        // Selects whether a buffer write maps GL memory or goes through a staging copy. Both must
        // give the same picture, so it is set before the buffers are made.
        GetGLCaps().hasMapBufferRange = c.mapping;
        VertexBuffer* vertices = device->CreateVertexBuffer();
        IndexBuffer* indexBuffer = device->CreateIndexBuffer();
        // Blue vertices over the whole display. If the base vertex or the write offset were
        // ignored, the draw would turn the checked pixels blue. The last four entries are zero and
        // get overwritten below.
        const ColoredVertex everywhere[8] = {
            {-1, -1, {0, 0, 255, 255}}, {1, -1, {0, 0, 255, 255}}, {1, 1, {0, 0, 255, 255}}, {-1, 1, {0, 0, 255, 255}}};
        device->UpdateBuffer(vertices, c.mode, 0, sizeof(everywhere), everywhere, 0);
        // No data: this sets the size only, and the indices are written afterwards.
        device->UpdateBuffer(indexBuffer, c.mode, 0, sizeof(indices), nullptr, 0);

        // The write starts at 4 * 12 = 48 bytes and fills the other 48 of the buffer's 96, leaving
        // the blue vertices in front untouched.
        void* vertexAt = device->BeginBufferWrite(vertices, 4 * sizeof(ColoredVertex), 0);
        ASSERT_NE(vertexAt, nullptr);
        std::memcpy(vertexAt, quarter, sizeof(quarter));
        // The number of bytes really written is given here; the pointer must not be used after
        // this call.
        device->EndBufferWrite(vertices, sizeof(quarter));
        void* indexAt = device->BeginBufferWrite(indexBuffer, 0, sizeof(indices));
        ASSERT_NE(indexAt, nullptr);
        std::memcpy(indexAt, indices, sizeof(indices));
        device->EndBufferWrite(indexBuffer, sizeof(indices));

        device->Clear(kGfxClearAll, kBufferDrawClear, 1.0f, 0);
        VertexStreamBinding stream;
        stream.buffer = vertices;
        stream.stride = sizeof(ColoredVertex);
        DrawRange range;
        range.indexCount = 6;
        // Added to each index, so indices 0 to 3 fetch vertices 4 to 7.
        range.baseVertex = 4;
        range.vertexCount = 4;
        device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), channels);
        // Two points inside the lower left quarter, then one to its right and one diagonally
        // opposite, which must keep the clear colour.
        EXPECT_EQ(ReadDisplayPixel(*device, 8, 8), kBufferDrawGreen);
        EXPECT_EQ(ReadDisplayPixel(*device, 24, 24), kBufferDrawGreen);
        EXPECT_EQ(ReadDisplayPixel(*device, 40, 8), kBufferDrawRed);
        EXPECT_EQ(ReadDisplayPixel(*device, 56, 56), kBufferDrawRed);

        device->DeleteBuffer(vertices);
        device->DeleteBuffer(indexBuffer);
    }
}

TEST_F(GLESBufferDraw, AChunkWithoutColorsDrawsInTheDefaultColor)
{
    // Allows channel 2 to be filled in when a chunk doesn't supply it. TearDown restores the mask.
    GetGraphicsCaps().autoVertexChannels |= 1u << 2;
    const float lowerLeft[] = {-1, -1, 0, -1, 0, 0, -1, 0};
    const uint16_t twoTriangles[] = {0, 1, 2, 0, 2, 3};
    DynamicVBO& vbo = device->GetDynamicVBO();
    device->AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
    device->Clear(kGfxClearAll, kBufferDrawClear, 1.0f, 0);
    DynamicVBOChunkHandle chunk;
    // A stride of 8 bytes holds the two position floats and nothing else, for four vertices and
    // six indices.
    ASSERT_TRUE(vbo.GetChunk(8, 4, 6, kPrimitiveTriangles, &chunk));
    std::memcpy(chunk.vbPtr, lowerLeft, sizeof(lowerLeft));
    std::memcpy(chunk.ibPtr, twoTriangles, sizeof(twoTriangles));
    // The chunk is released with the counts really used, and only then drawn; its pointers are for
    // writing before this point.
    vbo.ReleaseChunk(chunk, 4, 6);
    // The mask names channel 0 alone, while the bindings still ask for channel 2, so its colour
    // has to come from the default vertex data, which is white.
    vbo.DrawChunk(chunk, channels, 1u << 0, device->GetVertexDeclaration(layout), nullptr, 0);

    EXPECT_EQ(ReadDisplayPixel(*device, 8, 8), kBufferDrawWhite);
    EXPECT_EQ(ReadDisplayPixel(*device, 24, 24), kBufferDrawWhite);
    EXPECT_EQ(ReadDisplayPixel(*device, 40, 40), kBufferDrawRed);
}

namespace
{
// GL storage made since the counting started (glBufferData calls).
int g_BufferStorageCalls = 0;
// The entry that was there before, so that the counting replacement can pass each call on and the
// buffers really get storage.
decltype(&::glBufferData) g_RealBufferData = nullptr;
} // namespace

TEST_F(GLESBufferDraw, SteadyFramesOfChunksMakeNoNewGLStorage)
{
    GLApi& api = device->GetApi();
    // Has to be read before the next statement replaces it, or the replacement would call itself
    // without end.
    g_RealBufferData = api.glBufferData;
    api.glBufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum usage)
    {
        ++g_BufferStorageCalls;
        g_RealBufferData(target, size, data, usage);
    };
    const uint16_t twoTriangles[] = {0, 1, 2, 0, 2, 3};
    // A large chunk between two small ones, so the reuse must cope with different sizes within a
    // frame.
    const uint32_t vertexCounts[] = {4, 100, 4};
    DynamicVBO& vbo = device->GetDynamicVBO();
    // Frames as the player runs them; the chunks the GPU still reads are
    // swapped for returned ones rather than given new storage.
    for (int frame = 0; frame < 8; ++frame)
    {
        // The first three frames may still create storage. Counting restarts here, so the five
        // frames left, with 15 chunks, must make none.
        if (frame == 3)
            g_BufferStorageCalls = 0;
        device->AdvanceDynamicVBOFrame(DynamicVBO::NextFrame());
        device->BeginFrame();
        for (uint32_t count : vertexCounts)
        {
            DynamicVBOChunkHandle chunk;
            ASSERT_TRUE(vbo.GetChunk(sizeof(ColoredVertex), count, 6, kPrimitiveTriangles, &chunk));
            // Zeroed vertices give triangles without area: only the storage is tested, not the
            // picture.
            std::memset(chunk.vbPtr, 0, sizeof(ColoredVertex) * count);
            std::memcpy(chunk.ibPtr, twoTriangles, sizeof(twoTriangles));
            vbo.ReleaseChunk(chunk, count, 6);
            vbo.DrawChunk(chunk, channels, (1u << 0) | (1u << 2), device->GetVertexDeclaration(layout), nullptr, 0);
        }
        device->EndFrame();
        // Waits until the GPU has finished the frame, so the result doesn't depend on how fast it
        // runs.
        api.glFinish();
    }
    // The real entry goes back before the check, so tearing down the device no longer runs through
    // the counter.
    api.glBufferData = g_RealBufferData;
    EXPECT_EQ(g_BufferStorageCalls, 0);
}

TEST_F(GLESBufferDraw, PoseBuffersExistOnlyWithTransformFeedback)
{
    ASSERT_TRUE(GetGraphicsCaps().hasTransformFeedback) << "Mesa's ES 3 context captures vertices";
    GpuSkinPoseBuffer* pose = device->CreateGpuSkinPoseBuffer();
    ASSERT_NE(pose, nullptr);
    Matrix4x4f bones[3];
    for (Matrix4x4f& bone : bones)
        bone.SetIdentity();
    device->UpdateSkinPoseBuffer(pose, bones, 3);
    // Capacity is not the bone count: three bones leave a buffer with room for eight.
    EXPECT_EQ(ToGLES(pose)->GetBoneCapacity(), 8);
    device->DeleteGpuSkinPoseBuffer(pose);
    device->UpdateSkinPoseBuffer(nullptr, bones, 3); // nothing to update

    GetGraphicsCaps().hasTransformFeedback = false;
    // Without the capability there is no pose buffer, so callers must be ready for null.
    EXPECT_EQ(device->CreateGpuSkinPoseBuffer(), nullptr);
    // TearDown doesn't restore this global flag, so the test does it here.
    GetGraphicsCaps().hasTransformFeedback = true;
}
