/*
 * Drives a recording device through immediate-mode calls and checks the vertices, draws and buffer
 * writes that result. A test makes a device with chosen capabilities, begins a primitive type,
 * sends vertices and ends, or has ImmediateShape do all of that, and then reads the records. Two
 * paths are covered: one writes vertex buffers and draws from them, the other hands chunks to a
 * CPU dynamic VBO. Both split their input into batches of at most 768 vertices.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/Tests/RecordingBatchDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// The index counts vertices, not bytes, and is not range-checked, so callers make sure the bytes
// hold that vertex. Copying avoids reading a record through a pointer into a plain byte array.
ImmediateVertexRecord VertexAt(const std::vector<uint8_t>& bytes, size_t index)
{
    ImmediateVertexRecord vertex;
    std::memcpy(&vertex, bytes.data() + index * sizeof(vertex), sizeof(vertex));
    return vertex;
}

// Immediate mode as a device of the given capabilities has it: the flags are
// read when the device is made.
class ImmediateModeTest : public ::testing::Test
{
protected:
    // The saved flags go back as soon as the device exists, so no teardown is needed. Replacing
    // the device also drops its records, which lets each row of a table start from empty lists.
    void MakeDevice(bool useDynamicVBO, bool altVertexSlots = false)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.immediateModeFlag = useDynamicVBO;
        caps.altVertexSlots = altVertexSlots;
        m_Device = std::make_unique<RecordingBatchDevice>();
        caps.immediateModeFlag = m_SavedFlag;
        caps.altVertexSlots = m_SavedSlots;
    }
    // The vertices of draw i of the buffer path, as written at the end of the batch.
    std::vector<uint8_t> WrittenBefore(size_t draw)
    {
        // Counts only writes to the buffer that the draw used, because the right-hand side of &&
        // runs only on a match. For draw 1 the first matching write is skipped and the second
        // returned. This relies on the earlier draws having used the same buffer, with one write
        // each. Without a match the result is empty.
        size_t seen = 0;
        for (const auto& write : m_Device->endWrites)
            if (write.buffer == m_Device->draws[draw].vertexBuffer && seen++ == draw)
                return write.data;
        return {};
    }
    // The x coordinate is the vertex's number counted from 1, so a position read back tells which
    // vertex it was.
    void Vertices(int count)
    {
        for (int i = 1; i <= count; ++i)
            m_Device->ImmediateVertex(static_cast<float>(i), 0.0f, 0.0f);
    }

    std::unique_ptr<RecordingBatchDevice> m_Device;
    const bool m_SavedFlag = GetGraphicsCaps().immediateModeFlag;
    const bool m_SavedSlots = GetGraphicsCaps().altVertexSlots;
};
} // namespace

TEST_F(ImmediateModeTest, AStripLongerThanABatchGoesOnWithoutAGap)
{
    MakeDevice(false);
    m_Device->ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
    Vertices(769);
    m_Device->ImmediateEnd();
    ASSERT_EQ(m_Device->draws.size(), 2u);
    EXPECT_EQ(m_Device->draws[0].ranges[0].vertexCount, 768);
    // One vertex more than a batch holds. The second batch repeats the last two vertices, 767 and
    // 768, before 769; without them the triangles across the split would be missing.
    EXPECT_EQ(m_Device->draws[1].ranges[0].vertexCount, 3);
    const std::vector<uint8_t> second = WrittenBefore(1);
    ASSERT_EQ(second.size(), 3 * sizeof(ImmediateVertexRecord));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(VertexAt(second, i).position[0], 767.0f + i);
}

TEST_F(ImmediateModeTest, BatchesFlushAtTheirCapacityAndEndDrawsOnlyWholePrimitives)
{
    const struct
    {
        GfxPrimitiveType type;
        int vertices;
        // One entry for each expected draw; an empty list means that no draw is issued.
        std::vector<int> drawnVertexCounts;
    } cases[] = {
        {kPrimitiveTriangles, 769, {768}}, // 256 triangles, 1 vertex left over
        {kPrimitiveTriangles, 2, {}},      // no triangle: nothing drawn
        {kPrimitiveLines, 5, {5}},         {kPrimitiveLineStrip, 1, {}}, {kPrimitivePoints, 1, {1}},
    };
    for (const auto& c : cases)
    {
        MakeDevice(false);
        m_Device->ImmediateBegin(c.type, nullptr);
        Vertices(c.vertices);
        m_Device->ImmediateEnd();
        std::vector<int> drawn;
        for (const auto& draw : m_Device->draws)
            drawn.push_back(draw.ranges[0].vertexCount);
        EXPECT_EQ(drawn, c.drawnVertexCounts) << c.type << " x " << c.vertices;
        // The batch was closed either way: vertices until the next begin are ignored.
        const size_t writes = m_Device->endWrites.size();
        m_Device->ImmediateVertex(1, 2, 3);
        m_Device->ImmediateEnd();
        EXPECT_EQ(m_Device->endWrites.size(), writes);
        m_Device->ImmediateBegin(c.type, nullptr);
        // Begun and ended writes stay paired, so after N ended writes this new begin is number N +
        // 1. A batch left open earlier would break the count.
        EXPECT_EQ(m_Device->beginWrites, static_cast<int>(writes) + 1);
    }
}

TEST_F(ImmediateModeTest, TexCoordUnitsOutsideZeroToThreeChangeNothing)
{
    MakeDevice(false);
    // The first value is the smallest 32-bit integer, written as a subtraction because 2147483648
    // does not fit an int. The valid unit 3 comes last: texture coordinates persist from vertex to
    // vertex, so an earlier place would alter the records after it.
    const int32_t units[] = {-2147483647 - 1, -1, 4, 5, 2147483647, 3};
    m_Device->ImmediateBegin(kPrimitivePoints, nullptr);
    for (int32_t unit : units)
    {
        m_Device->ImmediateTexCoord(unit, 7.0f, 8.0f, 9.0f);
        m_Device->ImmediateVertex(0, 0, 0);
    }
    m_Device->ImmediateEnd();
    const std::vector<uint8_t> written = WrittenBefore(0);
    ImmediateVertexRecord untouched;
    // Zeroing the whole record, including any padding, makes the memcmp below meaningful. Colour
    // is the exception to zero: it starts as 1 in every component.
    std::memset(&untouched, 0, sizeof(untouched));
    std::fill(std::begin(untouched.color), std::end(untouched.color), 1.0f);
    // Stops before the last unit, the valid one, which is checked separately.
    for (size_t i = 0; i + 1 < std::size(units); ++i)
        EXPECT_EQ(std::memcmp(written.data() + i * sizeof(untouched), &untouched, sizeof(untouched)), 0)
            << "unit " << units[i];
    EXPECT_EQ(VertexAt(written, std::size(units) - 1).texCoords[3][1], 8.0f);
}

TEST_F(ImmediateModeTest, CubeIsSixQuadsDrawnAsTrianglesThroughTheQuadIndexBuffer)
{
    MakeDevice(false);
    const float parameters[] = {1.0f, 2.0f, 3.0f, 0.5f};
    m_Device->ImmediateShape(kImmediateShapeCube, parameters);
    ASSERT_EQ(m_Device->draws.size(), 1u);
    const RecordingBatchDevice::Draw& draw = m_Device->draws[0];
    ASSERT_NE(draw.indexBuffer, nullptr);
    EXPECT_EQ(draw.ranges[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(draw.ranges[0].indexCount, 36); // 12 triangles
    // Four vertices for each of the six faces; the indices reuse two of them for the second
    // triangle.
    EXPECT_EQ(draw.ranges[0].vertexCount, 24);
    EXPECT_EQ(draw.stride, 88u);
    // The quad index buffer: 1152 indices, quad k as (a+1, a+2, a), (a+2, a+3, a).
    const std::vector<uint8_t>& upload = m_Device->bufferUploads.back();
    // 1152 two-byte indices serve 192 quads, which is 768 vertices, a full batch. The last quad, k
    // = 191, has a = 764 and ends at vertex 767.
    ASSERT_EQ(upload.size(), 2304u);
    std::vector<uint16_t> indices(1152);
    std::memcpy(indices.data(), upload.data(), upload.size());
    for (uint16_t k : {0, 1, 191})
    {
        const uint16_t a = static_cast<uint16_t>(4 * k);
        const std::vector<uint16_t> expected = {static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2), a,
                                                static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3), a};
        EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6 * k, indices.begin() + 6 * k + 6), expected);
    }
    const std::vector<uint8_t> written = WrittenBefore(0);
    for (size_t i = 0; i < 24; ++i)
    {
        const ImmediateVertexRecord v = VertexAt(written, i);
        // Exact comparison works because the centre and the 0.5 offset, and so every corner, are
        // exactly representable as floats.
        EXPECT_TRUE(std::fabs(v.position[0] - 1.0f) == 0.5f && std::fabs(v.position[1] - 2.0f) == 0.5f &&
                    std::fabs(v.position[2] - 3.0f) == 0.5f)
            << i;
        // A face normal along an axis would sum to 1 or -1, so a sum of 0 shows that the cube
        // supplies none.
        EXPECT_EQ(v.normal[0] + v.normal[1] + v.normal[2], 0.0f);
    }
    // Every face winds like the dodecahedron's: clockwise seen from outside.
    for (size_t face = 0; face < 6; ++face)
    {
        // The first three corners of the face, relative to the cube's centre. The order 0, 1, 2
        // winds the same way as the indexed triangle 1, 2, 0.
        float p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int axis = 0; axis < 3; ++axis)
                p[k][axis] = VertexAt(written, 4 * face + k).position[axis] - parameters[axis];
        const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        // n is the cross product of two edges. A negative dot product with a corner means that it
        // points towards the centre, which is the clockwise case.
        EXPECT_LT(n[0] * p[0][0] + n[1] * p[0][1] + n[2] * p[0][2], 0.0f) << "face " << face;
    }
}

TEST_F(ImmediateModeTest, DodecahedronFacesLieAtTheGivenDistance)
{
    MakeDevice(false);
    const float size = 2.0f;
    const float parameters[] = {1.0f, -1.0f, 0.5f, size};
    m_Device->ImmediateShape(kImmediateShapeDodecahedron, parameters);
    ASSERT_EQ(m_Device->draws.size(), 1u);
    EXPECT_EQ(m_Device->draws[0].ranges[0].topology, kPrimitiveTriangles);
    // 12 faces of 3 triangles each make 36 triangles, or 108 vertices.
    ASSERT_EQ(m_Device->draws[0].ranges[0].vertexCount, 108);
    const std::vector<uint8_t> written = WrittenBefore(0);
    for (size_t t = 0; t < 36; ++t)
    {
        float p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int axis = 0; axis < 3; ++axis)
                p[k][axis] = VertexAt(written, 3 * t + k).position[axis] - parameters[axis];
        // Each corner lies on the sphere around the solid, further out than the face planes, whose
        // distance is the size parameter.
        for (const auto& corner : p)
            EXPECT_NEAR(std::sqrt(corner[0] * corner[0] + corner[1] * corner[1] + corner[2] * corner[2]),
                        size * kDodecahedronCircumToInradius, 1e-4f);
        // The face plane's distance from the centre, and its normal pointing out
        // for clockwise front faces.
        const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const float distance = (n[0] * p[0][0] + n[1] * p[0][1] + n[2] * p[0][2]) / length;
        // Dividing by the normal's length gives a signed distance, so one check covers two things:
        // the magnitude 2 is the plane's distance, and the minus sign is the clockwise winding.
        EXPECT_NEAR(distance, -size, 1e-4f) << "triangle " << t;
    }
}

TEST_F(ImmediateModeTest, AnUnknownShapeIsLoggedAndDrawsNothing)
{
    MakeDevice(false);
    LogCapture log;
    const float parameters[] = {0, 0, 0, 1};
    m_Device->ImmediateShape(2, parameters);
    EXPECT_TRUE(log.Contains("Unknown ImmediateShape", kConsoleError));
    EXPECT_TRUE(m_Device->draws.empty());
    // The shape is rejected before a batch is opened, so no write is begun that would need ending.
    EXPECT_EQ(m_Device->beginWrites, 0);
}

TEST_F(ImmediateModeTest, TheDynamicVBOPathReleasesEveryChunkAndDrawsWholePrimitives)
{
    const struct
    {
        GfxPrimitiveType type;
        int vertices;
        // The vertex count of each released chunk. Two vertices of a triangle list are released
        // but not drawn, as a chunk that was requested has to be given back either way. A strip of
        // 770 leaves 2 after the first 768, and the 2 repeated vertices make 4.
        std::vector<uint32_t> released;
        size_t draws;
    } cases[] = {
        {kPrimitiveQuads, 4, {4}, 1},
        {kPrimitiveTriangles, 2, {2}, 0},
        {kPrimitiveTriangleStrip, 770, {768, 4}, 2},
    };
    for (const auto& c : cases)
    {
        MakeDevice(true);
        m_Device->ImmediateBegin(c.type, nullptr);
        Vertices(c.vertices);
        m_Device->ImmediateEnd();
        const CpuDynamicVBO& vbo = *m_Device->cpuVBO;
        std::vector<uint32_t> released;
        for (const auto& release : vbo.releases)
            released.push_back(release.vertices);
        EXPECT_EQ(released, c.released) << c.type;
        EXPECT_EQ(vbo.draws.size(), c.draws) << c.type;
        EXPECT_EQ(vbo.requests[0].stride, 88u);
        EXPECT_EQ(vbo.requests[0].maxVertices, 768u);
        // No index space is requested even for quads: the chunk is asked for with the primitive
        // type itself as its render mode.
        EXPECT_EQ(vbo.requests[0].maxIndices, 0u);
        EXPECT_EQ(vbo.requests[0].renderMode, c.type);
        // The device's own draw list stays empty, which shows that the buffer path was not used as
        // well.
        EXPECT_TRUE(m_Device->draws.empty());
    }
}

TEST_F(ImmediateModeTest, DefaultBindingsFollowTheInputNumberingOfTheDevice)
{
    const struct
    {
        bool alternative;
        // The default numbering is not in channel order: channel 1 feeds input 2, channel 2 feeds
        // input 1, and input 3 is left out. The alternative one runs straight from 12 to 18.
        int8_t inputs[7][2]; // {input, channel}
    } cases[] = {
        {false, {{0, 0}, {2, 1}, {1, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}}},
        {true, {{12, 0}, {13, 1}, {14, 2}, {15, 3}, {16, 4}, {17, 5}, {18, 6}}},
    };
    for (const auto& c : cases)
    {
        MakeDevice(false, c.alternative);
        m_Device->ImmediateBegin(kPrimitivePoints, nullptr);
        Vertices(1);
        m_Device->ImmediateEnd();
        const ShaderChannelBindings& channels = m_Device->draws[0].channels;
        // Bits 0 to 6, one for each of the seven channels.
        EXPECT_EQ(channels.channelMask, 0x7Fu);
        for (const auto& pair : c.inputs)
            EXPECT_EQ(channels.channelForInput[pair[0]], pair[1]) << "input " << int(pair[0]);
        // The declaration covers the seven channels of the 88-byte layout.
        const VertexChannelsDesc& desc = m_Device->declarationRequests.back();
        // Two channels of 12 bytes come before channel 2, hence 24. Channel 6 starts at 76, and
        // its 12 bytes end at the stride of 88.
        EXPECT_EQ(desc.channels[2].offset, 24);
        EXPECT_EQ(desc.channels[6].offset, 76);
        // A dimension of 0 marks a channel that the layout does not use.
        EXPECT_EQ(desc.channels[7].dimension, 0);
    }
}
