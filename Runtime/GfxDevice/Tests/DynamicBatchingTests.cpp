/*
 * Checks dynamic batching from its free functions up to whole batches on a device. TestMesh builds
 * vertices whose values follow from their index, so expected output can be computed after any
 * transform or offset. The first tests cover the limits, the channel mask, index copying and
 * vertex transforms. The device tests then go through BeginDynamicBatching, DynamicBatchMesh and
 * EndDynamicBatching and read the chunk requests, releases and draws from the recorded CPU vertex
 * buffer. The last test appends sprite geometry through moving cursors.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/Tests/RecordingBatchDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>

namespace
{
// A single-stream mesh in the default layout of the mask: vertex i at
// (i, 2i, 3i), normal +y, colour bytes (i, 1, 2, 3), uv (i, -i), tangent +x.
struct TestMesh
{
    // info.vertexData points into this vector. A copied TestMesh would therefore still point at
    // the bytes of the original.
    std::vector<uint8_t> bytes;
    DynamicBatchMeshInfo info;

    // First lays out the channels of the mask in channel order without gaps, then fills in the
    // vertices. Mask 0x8B, for example, puts position at 0, normal at 12, uv0 at 24 and tangent at
    // 32, with a stride of 48.
    TestMesh(uint32_t vertexCount, uint32_t channelMask)
    {
        uint32_t offset = 0;
        for (int32_t channel = 0; channel < kVertexChannelCount; ++channel)
        {
            if (((channelMask >> channel) & 1u) == 0)
                continue;
            const bool color = channel == kVertexChannelColor;
            // Tangent and colour have four components. Of the rest, channels from 3 up are texture
            // coordinates with two, and position and normal have three.
            const uint8_t dimension = channel == kVertexChannelTangent || color ? 4 : (channel >= 3 ? 2 : 3);
            info.channels.channels[channel] = {0, static_cast<uint8_t>(offset),
                                               color ? kChannelFormatUNorm8 : kChannelFormatFloat32, dimension};
            offset += GetDefaultChannelSize(channel);
        }
        info.streamStrides[0] = offset;
        info.channelMask = channelMask;
        info.vertexCount = vertexCount;
        bytes.resize(static_cast<size_t>(offset) * vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            const float f = static_cast<float>(i);
            // Write skips channels outside the mask, so all of them can be written here without
            // asking.
            Write(i, kVertexChannelPosition, {f, 2 * f, 3 * f});
            Write(i, kVertexChannelNormal, {0, 1, 0});
            Write(i, kVertexChannelTangent, {1, 0, 0, 1});
            for (int32_t uv = kVertexChannelTexCoord0; uv <= kVertexChannelTexCoord3; ++uv)
                Write(i, uv, {f, -f});
            // Colour is stored as bytes and can't go through Write, which copies floats. It needs
            // its own check, because At does not test whether the channel exists.
            if (info.HasChannel(kVertexChannelColor))
            {
                const uint8_t color[4] = {static_cast<uint8_t>(i), 1, 2, 3};
                std::memcpy(At(i, kVertexChannelColor), color, 4);
            }
        }
        // Set once the vector has its final size, since a resize can move the bytes.
        info.vertexData = bytes.data();
    }
    uint8_t* At(uint32_t vertex, int32_t channel)
    {
        // Uses the offset currently in info, so changing a channel's offset there redirects later
        // reads and writes. The transform test moves its channels this way.
        return bytes.data() + vertex * info.streamStrides[0] + info.channels.channels[channel].offset;
    }
    void Write(uint32_t vertex, int32_t channel, std::initializer_list<float> values)
    {
        if (info.HasChannel(channel))
            std::memcpy(At(vertex, channel), values.begin(), values.size() * sizeof(float));
    }
};

Vector3f ReadVector(const uint8_t* bytes)
{
    // Copied instead of cast, because the bytes need not be aligned for a Vector3f. It takes 12
    // bytes, so for a tangent it gives x, y and z without w.
    Vector3f v;
    std::memcpy(&v, bytes, sizeof(v));
    return v;
}

std::vector<uint16_t> Sequence(uint16_t count)
{
    std::vector<uint16_t> indices(count);
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}
} // namespace

// The attribute count is the number of vertices times the number of channels in the mask, and 900
// is the most allowed. 300 vertices pass with three channels and fail with four, while 225 * 4 =
// 900 passes again. 301 vertices fail even with a single channel.
TEST(DynamicBatching, CanDynamicBatchMeshFollowsTheVertexAndAttributeLimits)
{
    const struct
    {
        uint32_t vertices;
        uint32_t channelMask;
        bool keepsCopy;
        bool batchable;
        bool expected;
    } cases[] = {
        {301, 0x01, true, true, false},                                 // too many vertices whatever the channels
        {300, 0x07, true, true, true},                                  // 900 attributes
        {300, 0x0F, true, true, false},                                 // 1200 attributes
        {225, 0x0F, true, true, true},  {10, 0x07, false, true, false}, // no CPU copy to transform
        {10, 0x07, true, false, false},                                 // the mesh says no
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanDynamicBatchMesh({c.keepsCopy, c.batchable}, c.channelMask, c.vertices), c.expected)
            << c.vertices << " vertices, mask " << c.channelMask;
}

// Of bits 2 to 6, colour and uv0 to uv3, all between the lowest and the highest one set are filled
// in. 0x25 has bits 2 and 5, so 3 and 4 are added and it becomes 0x3D. Position, normal and
// tangent lie outside this range and open no gap, which is why 0x83 stays as it is.
TEST(DynamicBatching, ChannelMaskIsWidenedOverColourAndTextureCoordinates)
{
    const uint32_t cases[][2] = {
        {0x0B, 0x0B}, // position, normal, uv0
        {0x25, 0x3D}, // colour and uv2 pull in uv0 and uv1
        {0x45, 0x7D}, // colour and uv3
        {0x83, 0x83}, // nothing between 2 and 6
        {0xC9, 0xF9}, // uv0 and uv3 pull in uv1 and uv2
        {0x49, 0x79},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetContiguousBatchChannelMask(c[0]), c[1]) << std::hex << c[0];
}

TEST(DynamicBatching, BatchableLayoutNeedsFloatGeometryAndWordAlignedStreams)
{
    TestMesh mesh(4, 0x07); // 12 + 12 + 4 bytes
    EXPECT_TRUE(HasBatchableChannelLayout(mesh.info));
    DynamicBatchMeshInfo odd = mesh.info;
    // No channel lives in stream 1, yet its stride of 2 is enough to turn the layout down, since
    // it is not a multiple of 4.
    odd.streamStrides[1] = 2;
    EXPECT_FALSE(HasBatchableChannelLayout(odd));
    for (int32_t channel : {kVertexChannelPosition, kVertexChannelNormal})
    {
        // A fresh copy each time, so just one channel is in the wrong format.
        DynamicBatchMeshInfo halfs = mesh.info;
        halfs.channels.channels[channel].format = kChannelFormatFloat16;
        EXPECT_FALSE(HasBatchableChannelLayout(halfs)) << channel;
    }
}

// An index comes out as index - firstVertex + baseVertex. The byte offset of 2 skips the 9, so the
// copy starts at 5, and with first vertex 5 and base 10 this becomes 10.
TEST(DynamicBatching, CopyBatchIndicesShiftsAndJoinsStrips)
{
    const uint16_t source[] = {9, 5, 6, 7, 8};
    const struct
    {
        uint32_t byteOffset, count, firstVertex, baseVertex;
        bool strip;
        std::vector<uint16_t> expected; // after the one index already written (40)
    } cases[] = {
        {2, 3, 0, 0, false, {5, 6, 7}},
        {2, 3, 5, 10, false, {10, 11, 12}},
        {2, 4, 5, 10, true, {40, 10, 10, 11, 12, 13}}, // two degenerates, even strip
        {2, 3, 5, 10, true, {40, 10, 10, 11, 12, 12}}, // odd strip repeats its last index
        {2, 3, 0, 0, true, {5, 6, 7, 7}},              // the first strip has nothing to join
        {0, 0, 0, 10, true, {}},
        {2, 4, 5, 0, false, {0, 1, 2, 3}}, // every lane wraps below zero
    };
    for (const auto& c : cases)
    {
        // The 40 stands for the last index of the batch so far. Joining a strip reads it from just
        // before the destination, so a caller has to pass a pointer with a written index in front
        // of it.
        uint16_t destination[16] = {40};
        const uint32_t written =
            CopyBatchIndices(destination + 1, source, c.byteOffset, c.count, c.firstVertex, c.baseVertex, c.strip);
        // A joined strip writes the previous index and its own first index before its data: 40,
        // 10, then 10, 11, 12, 13. An odd strip also repeats its last index, so the total stays
        // even and the next strip keeps its winding. With base 0 no join is written, although the
        // 40 is there too.
        EXPECT_EQ(std::vector<uint16_t>(destination + 1, destination + 1 + written), c.expected)
            << c.count << " indices at base " << c.baseVertex;
    }
    // Lanes carry nothing into their neighbours.
    const uint16_t high[] = {0x7FFF, 0xFFFF, 0x8000, 1, 0xFFFE};
    uint16_t out[5];
    // Adding 1 turns 0xFFFF into 0. If that overflow reached the next index, 0x8000 would come out
    // as 0x8002 instead of 0x8001.
    ASSERT_EQ(CopyBatchIndices(out, high, 0, 5, 0, 1, false), 5u);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 5), (std::vector<uint16_t>{0x8000, 0, 0x8001, 2, 0xFFFF}));
}

// Transforms the same vertices from two source layouts and expects the same output from both, laid
// out in channel order whatever the source looks like.
TEST(DynamicBatching, TransformBatchVerticesMatchesThePlainTransformOnEveryPath)
{
    Matrix4x4f matrix;
    const float s = std::sqrt(0.5f);
    // A quarter turn around y followed by a move to (1, 2, 3). The move tells points from
    // directions: positions must take it, normals and tangents must not.
    matrix.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.0f, s, 0.0f, s), Vector3f(1, 1, 1));
    const uint32_t mask = 0x8B; // position, normal, uv0, tangent
    // The same vertices packed as the kernels take them, and with the normal
    // away from the position, which only the general routine takes.
    TestMesh packed(5, mask);
    TestMesh moved(5, mask);
    const uint8_t offsets[][2] = {
        {kVertexChannelTangent, 12}, {kVertexChannelTexCoord0, 28}, {kVertexChannelNormal, 36}};
    // Gives position, tangent, uv0, normal. The sizes 12, 16, 8 and 12 still add up to a stride of
    // 48, so the new places don't overlap.
    for (const auto& place : offsets)
        moved.info.channels.channels[place[0]].offset = place[1];
    for (uint32_t i = 0; i < 5; ++i)
        for (int32_t channel : {kVertexChannelNormal, kVertexChannelTexCoord0, kVertexChannelTangent})
            std::memcpy(moved.At(i, channel), packed.At(i, channel), packed.info.GetChannelSize(channel));
    const uint32_t stride = GetBatchVertexStride(packed.info, mask);
    ASSERT_EQ(stride, 48u);
    for (const TestMesh* mesh : {&packed, &moved})
    {
        std::vector<uint8_t> out(stride * 3);
        // Starts at vertex 2 and takes 3, the last ones of the five, so both a start other than 0
        // and the end of the mesh are covered. The expected positions use f = 2, 3 and 4.
        ASSERT_EQ(TransformBatchVertices(out.data(), matrix, mesh->info, 2, 3, mask, 0), 3u);
        for (uint32_t v = 0; v < 3; ++v)
        {
            const uint8_t* vertex = out.data() + v * stride;
            const float f = 2.0f + static_cast<float>(v);
            const Vector3f expected[] = {matrix.MultiplyPoint3(Vector3f(f, 2 * f, 3 * f)),
                                         matrix.MultiplyVector3(Vector3f(0, 1, 0)), Vector3f(f, -f, 0),
                                         matrix.MultiplyVector3(Vector3f(1, 0, 0))};
            const size_t places[] = {0, 12, 24, 32};
            for (size_t k = 0; k < 4; ++k)
            {
                Vector3f value = ReadVector(vertex + places[k]);
                // ReadVector takes 12 bytes but a uv has 8, so z holds the first float of the
                // tangent behind it.
                if (k == 2)
                    value.z = 0; // uv has two components
                EXPECT_NEAR(value.x, expected[k].x, 1e-4f) << "vertex " << v << " item " << k;
                EXPECT_NEAR(value.y, expected[k].y, 1e-4f) << "vertex " << v << " item " << k;
                EXPECT_NEAR(value.z, expected[k].z, 1e-4f) << "vertex " << v << " item " << k;
            }
            float w;
            // The tangent's fourth component, at 32 + 12, has to pass through without being
            // transformed.
            std::memcpy(&w, vertex + 44, 4);
            EXPECT_EQ(w, 1.0f);
        }
    }
}

// Plain scaling would turn the normal (n, n, 0) into (4n, n, 0), whose product with the stretched
// plane direction (4, -1, 0) is 15n. Dividing by the scale gives (n/4, n, 0) and a product of 0.
// That vector is shorter than 1, so it must also be normalized.
TEST(DynamicBatching, NonUniformScaleKeepsNormalsUnitAndPerpendicular)
{
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(4, 1, 1));
    TestMesh mesh(1, 0x03);
    // A normal of the plane x + y = 0, stretched along x by the matrix.
    const float n = std::sqrt(0.5f);
    mesh.Write(0, kVertexChannelNormal, {n, n, 0});
    uint8_t out[24];
    ASSERT_EQ(TransformBatchVertices(out, matrix, mesh.info, 0, 1, 0x03, kBatchTransformNonUniformScale), 1u);
    const Vector3f normal = ReadVector(out + 12);
    const Vector3f alongPlane = matrix.MultiplyVector3(Vector3f(1, -1, 0));
    EXPECT_NEAR(normal.x * alongPlane.x + normal.y * alongPlane.y + normal.z * alongPlane.z, 0.0f, 1e-5f);
    EXPECT_NEAR(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z, 1.0f, 1e-5f);
}

// The batch asks for more than the mesh has. The output must still have the full stride of 52
// bytes, with normal (0, 0, 1), white colour, uv 0 and a tangent along x. The identity matrix lets
// these values show unchanged.
TEST(DynamicBatching, ChannelsTheMeshLacksGetDefaults)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    TestMesh mesh(1, 0x01); // position only
    const uint32_t mask = 0x8F;
    const uint32_t stride = GetBatchVertexStride(mesh.info, mask);
    ASSERT_EQ(stride, 12u + 12u + 4u + 8u + 16u);
    std::vector<uint8_t> out(stride);
    ASSERT_EQ(TransformBatchVertices(out.data(), matrix, mesh.info, 0, 1, mask, 0), 1u);
    const Vector3f normal = ReadVector(&out[12]);
    EXPECT_EQ(normal.z, 1.0f);
    EXPECT_EQ(std::vector<uint8_t>(&out[24], &out[28]), std::vector<uint8_t>(4, 0xFF));
    EXPECT_EQ(std::vector<uint8_t>(&out[28], &out[36]), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(ReadVector(&out[36]).x, 1.0f);
}

// Vertices 2 to 4 go one past a mesh of four, and an empty range has nothing to do. Both return 0,
// so a caller can tell from the count that nothing was written.
TEST(DynamicBatching, TransformBatchVerticesRefusesRangesBeyondTheMesh)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    TestMesh mesh(4, 0x01);
    uint8_t out[12 * 4];
    EXPECT_EQ(TransformBatchVertices(out, matrix, mesh.info, 2, 3, 0x01, 0), 0u);
    EXPECT_EQ(TransformBatchVertices(out, matrix, mesh.info, 0, 0, 0x01, 0), 0u);
}

// Runs whole batches on a recording device. The CPU vertex buffer belongs to the device and must
// have been created before VBO() is called, because that dereferences it without a check.
class DynamicBatchDeviceTest : public ::testing::Test
{
protected:
    // Opens a batch, adds the same position-only mesh once per index list and closes it. The
    // vertex room is exact. The index room has kStripJoinIndices extra per mesh for any topology,
    // which the quad test has to include in the count it expects.
    void BatchMeshes(GfxPrimitiveType topology, const std::vector<std::vector<uint16_t>>& meshIndices,
                     uint32_t verticesPerMesh)
    {
        TestMesh mesh(verticesPerMesh, 0x01);
        Matrix4x4f identity;
        identity.SetIdentity();
        size_t indexTotal = 0;
        for (const auto& indices : meshIndices)
            indexTotal += indices.size() + kStripJoinIndices;
        m_Device.BeginDynamicBatching(ShaderChannelBindings(), 0x01, 12, nullptr, verticesPerMesh * meshIndices.size(),
                                      indexTotal, topology);
        for (const auto& indices : meshIndices)
            m_Device.DynamicBatchMesh(identity, mesh.info, 0, verticesPerMesh, indices.data(),
                                      static_cast<uint32_t>(indices.size()), 0);
        m_Device.EndDynamicBatching(0);
    }
    const CpuDynamicVBO& VBO() { return *m_Device.cpuVBO; }

    RecordingBatchDevice m_Device;
};

// The first strip is padded to four indices. The join then repeats its last index 2 and the next
// strip's first index 4, which is its vertex 0 after the four vertices of the first mesh. The
// repeated indices form triangles without area, so they draw nothing.
TEST_F(DynamicBatchDeviceTest, StripsJoinWithDegenerateIndicesAndKeepTheirWinding)
{
    BatchMeshes(kPrimitiveTriangleStrip, {Sequence(3), Sequence(4)}, 4);
    ASSERT_EQ(VBO().draws.size(), 1u);
    // 3 + 1 extra after the odd strip + 2 degenerate + 4.
    const std::vector<uint16_t> expected = {0, 1, 2, 2, 2, 4, 4, 5, 6, 7};
    EXPECT_EQ(VBO().draws[0].indices, expected);
    EXPECT_EQ(VBO().requests[0].renderMode, kPrimitiveTriangleStrip);
}

// A quad a, b, c, d becomes the triangles a, b, c and a, c, d. Eight indices are two quads, so
// twelve indices and four triangles come out.
TEST_F(DynamicBatchDeviceTest, QuadsBecomeTriangles)
{
    BatchMeshes(kPrimitiveQuads, {Sequence(8)}, 8);
    ASSERT_EQ(VBO().draws.size(), 1u);
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(VBO().draws[0].indices, expected);
    // The chunk is asked for as triangles, with room for the expanded indices.
    EXPECT_EQ(VBO().requests[0].renderMode, kPrimitiveTriangles);
    EXPECT_EQ(VBO().requests[0].maxIndices, (8u + kStripJoinIndices) / 4 * 6);
    // Counts the triangles after the expansion, not the quads that went in.
    EXPECT_EQ(m_Device.GetFrameStats().draw.dynamicBatchedTriangles, 4);
}

TEST_F(DynamicBatchDeviceTest, EndAddsTheBatchToTheFrameStatistics)
{
    Matrix4x4f moved;
    // A world matrix other than identity is set first, so that the check for identity after the
    // batch proves something.
    m_Device.SetWorldMatrix(moved.SetTranslate(Vector3f(5, 5, 5)));
    BatchMeshes(kPrimitiveTriangles, {Sequence(3), Sequence(6), Sequence(3)}, 6);
    const GfxDeviceStats::DrawCounters& stats = m_Device.GetFrameStats().draw;
    EXPECT_EQ(stats.dynamicBatches, 1);
    EXPECT_EQ(stats.dynamicBatchedDrawCalls, 3);
    EXPECT_EQ(stats.dynamicBatchedTriangles, 4);
    // The vertices of a mesh are counted by the range it passes, not by the indices that use them:
    // 3 * 6 = 18, although two of the meshes use just three each. The 3 + 6 + 3 = 12 indices make
    // 4 triangles.
    EXPECT_EQ(stats.dynamicBatchedVertices, 18);
    EXPECT_GE(stats.dynamicBatchingTime, 0);
    // Drawn in world space: the world matrix is identity again.
    EXPECT_EQ(m_Device.GetWorldMatrix().GetPosition().x, 0.0f);
    ASSERT_EQ(VBO().releases.size(), 1u);
    EXPECT_EQ(VBO().releases[0].vertices, 18u);
    EXPECT_EQ(VBO().releases[0].indices, 12u);
    // The second mesh's indices follow the first mesh's vertices.
    EXPECT_EQ(VBO().draws[0].indices[3], 6);
    // Vertex 7 of the batch is vertex 1 of the second mesh, and the test mesh puts that at y = 2.
    EXPECT_EQ(ReadVector(&VBO().draws[0].vertices[12 * 7]).y, 2.0f);
}

// DynamicBatchMesh and EndDynamicBatching may be called without an open batch and then do nothing.
// Callers therefore need no check of their own after a Begin whose chunk was refused.
TEST_F(DynamicBatchDeviceTest, NothingHappensWithoutAnOpenBatch)
{
    TestMesh mesh(3, 0x01);
    const uint16_t indices[] = {0, 1, 2};
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device.DynamicBatchMesh(identity, mesh.info, 0, 3, indices, 3, 0);
    m_Device.EndDynamicBatching(0);
    EXPECT_EQ(m_Device.GetFrameStats().draw.dynamicBatches, 0);

    // A refused chunk leaves the batch closed.
    m_Device.GetDynamicVBO();
    // The buffer has to exist before its switch can be set, which is why it is asked for ahead of
    // the first Begin.
    m_Device.cpuVBO->refuseChunks = true;
    m_Device.BeginDynamicBatching(ShaderChannelBindings(), 0x01, 12, nullptr, 3, 3, kPrimitiveTriangles);
    EXPECT_FALSE(m_Device.IsDynamicBatchOpen());
    m_Device.EndDynamicBatching(0);
    EXPECT_TRUE(VBO().draws.empty());
}

// The batch has room for 6 vertices and 6 indices of 16 bytes per vertex, and the first mesh takes
// 4 of each. The later ones are refused one by one, and a refusal must not use up room or close
// the batch.
TEST_F(DynamicBatchDeviceTest, AMeshThatDoesNotFitIsLeftOutWithAnError)
{
    TestMesh mesh(4, 0x05); // position and byte colour: 16 bytes
    TestMesh wider(4, 0x05);
    // Changes the described format while the bytes stay as they are. With 2 vertices and 2 indices
    // this mesh would fill the batch exactly, so its width is the one reason to refuse it.
    wider.info.channels.channels[kVertexChannelColor].format = kChannelFormatFloat32;
    const std::vector<uint16_t> indices = Sequence(4);
    Matrix4x4f identity;
    identity.SetIdentity();
    LogCapture log;
    m_Device.BeginDynamicBatching(ShaderChannelBindings(), 0x05, 16, nullptr, 6, 6, kPrimitiveTriangles);
    const struct
    {
        const DynamicBatchMeshInfo& mesh;
        uint32_t vertices, indexCount;
    } refused[] = {
        {mesh.info, 4, 4},  // fits
        {mesh.info, 4, 3},  // 8 vertices > 6
        {mesh.info, 2, 4},  // 8 indices > 6
        {wider.info, 2, 2}, // float colour: wider than the batch's vertices
    };
    for (const auto& c : refused)
        m_Device.DynamicBatchMesh(identity, c.mesh, 0, c.vertices, indices.data(), c.indexCount, 0);
    m_Device.EndDynamicBatching(0);
    EXPECT_EQ(log.Count("does not fit the open batch"), 3);
    // The refused meshes left no trace: what is released is the first mesh's 4 vertices and 4
    // indices, and one draw call is counted.
    EXPECT_EQ(VBO().releases.back().vertices, 4u);
    EXPECT_EQ(VBO().releases.back().indices, 4u);
    EXPECT_EQ(m_Device.GetFrameStats().draw.dynamicBatchedDrawCalls, 1);
}

// Each source vertex is five floats. Without flags the output is position, colour and uv, 12 + 4 +
// 8 = 24 bytes. Flag 0x2 puts 12 more bytes ahead of the colour, and 0x80 gives 52 bytes with the
// colour at the same place, whether or not 0x2 is set too.
TEST(DynamicBatching, SpriteGeometryIsAppendedInTheLayoutTheFlagsAskFor)
{
    // Two sprite vertices: position then uv.
    const float source[2][5] = {{1, 2, 3, 0.25f, 0.5f}, {4, 5, 6, 0.75f, 1.0f}};
    const uint16_t indices[] = {0, 1, 1};
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(10, 0, 0));
    const struct
    {
        uint32_t flags;
        uint32_t size;
        uint32_t colorOffset;
    } cases[] = {{0, 24, 12}, {0x2, 36, 24}, {0x80, 52, 24}, {0x82, 52, 24}};
    for (const auto& c : cases)
    {
        // Large enough for two vertices of the widest layout, with 16 bytes to spare.
        std::vector<uint8_t> vertices(2 * 52 + 16, 0);
        uint16_t out[4] = {};
        SpriteBatchCursors cursors;
        cursors.vertices = vertices.data();
        cursors.indices = out;
        cursors.matrix = &matrix;
        cursors.color = 0x11223344;
        AppendSpriteBatchGeometry(cursors, c.flags, source, 2, indices, 3, 7);
        // The cursors are moved past what was written, here two vertices and three indices, so a
        // following sprite can be appended with the same cursors.
        EXPECT_EQ(cursors.vertices - vertices.data(), static_cast<std::ptrdiff_t>(2 * c.size)) << c.flags;
        EXPECT_EQ(cursors.indices - out, 3);
        // The base of 7 is added to each index, which turns 0, 1, 1 into 7, 8, 8.
        EXPECT_EQ(std::vector<uint16_t>(out, out + 3), (std::vector<uint16_t>{7, 8, 8}));
        // Looks at the second vertex, whose x of 4 is moved by 10. Reading it at c.size also
        // proves the stride.
        EXPECT_EQ(ReadVector(&vertices[c.size]).x, 14.0f) << c.flags;
        uint32_t color;
        std::memcpy(&color, &vertices[c.size + c.colorOffset], 4);
        EXPECT_EQ(color, 0x11223344u) << c.flags;
        float uv;
        // The colour takes 4 bytes and u another 4, so this reads v of the second vertex, which is
        // 1.
        std::memcpy(&uv, &vertices[c.size + c.colorOffset + 8], 4);
        EXPECT_EQ(uv, 1.0f) << c.flags;
    }
}
