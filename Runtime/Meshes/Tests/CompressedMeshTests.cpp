/*
 * Builds small meshes in memory, compresses them and checks what decompression gives back, within
 * tolerances where bits are lost and exactly where they are not. The round trip runs vertex data
 * through CompressMesh, a serialised copy and DecompressMesh. The layout and damage tests fill the
 * packed vectors by hand instead, starting from a mesh with positions alone. A refused mesh shows
 * as a false return and one logged line. The helpers hand out raw pointers into VertexData, so a
 * channel must exist in the layout before it is written or read.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Meshes/Tests/MeshValueRoundTrip.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace meshes_test;

namespace
{
// The cast holds for channels stored as 32-bit floats. Byte colours are read through
// GetChannelPointer directly.
float* CompressedTestChannel(VertexData& data, int channel, uint32_t vertex)
{
    const StridedPointer p = data.GetChannelPointer(channel, vertex);
    return reinterpret_cast<float*>(p.data);
}

// Three vertices with every channel kind, as a mesh stores them.
void MakeCompressedTestVertices(VertexData& data)
{
    // The second uv channel gets three floats where the first has two, so the packed data has to
    // record a size for each channel.
    Formats formats;
    formats.Set(kVertexChannelTexCoord0 + 1, kChannelFormatFloat32, 3);
    data.Resize(3, kV | kN | kC | kT0 | kT1 | kTan, 0, kTwoStreamChannelMasks, formats.f);
    const float positions[3][3] = {{-1, 0, 2}, {3, 1, 0}, {0, -2, 1}};
    // Normal 1 has a negative z, tangent 1 a negative w and tangent 2 a negative z. A lost sign
    // would be far outside the 0.02 tolerance used later.
    const float normals[3][3] = {{0, 0, 1}, {0.6f, 0, -0.8f}, {0, 1, 0}};
    const float tangents[3][4] = {{1, 0, 0, 1}, {0, 0.6f, 0.8f, -1}, {0, 0, -1, 1}};
    const uint8_t colors[3][4] = {{255, 0, 0, 255}, {0, 128, 0, 255}, {10, 20, 30, 40}};
    for (uint32_t v = 0; v < 3; ++v)
    {
        std::memcpy(CompressedTestChannel(data, kVertexChannelPosition, v), positions[v], 12);
        std::memcpy(CompressedTestChannel(data, kVertexChannelNormal, v), normals[v], 12);
        std::memcpy(CompressedTestChannel(data, kVertexChannelTangent, v), tangents[v], 16);
        std::memcpy(data.GetChannelPointer(kVertexChannelColor, v).data, colors[v], 4);
        float* uv0 = CompressedTestChannel(data, kVertexChannelTexCoord0, v);
        // Vertex 2 gets uv0 (0.5, 0.5) and uv1 (2, 2, -2), so uv1 also covers negative values and
        // a constant component.
        uv0[0] = 0.25f * float(v);
        uv0[1] = 1.0f - 0.25f * float(v);
        float* uv1 = CompressedTestChannel(data, kVertexChannelTexCoord0 + 1, v);
        uv1[0] = float(v);
        uv1[1] = 2.0f;
        uv1[2] = -float(v);
    }
}

// The vertex count comes from expected, so actual needs at least as many; the round trip asserts
// the count first. Values are read as floats, which is why byte colours are compared separately.
void ExpectChannelNear(VertexData& actual, VertexData& expected, int channel, int dimension, float tolerance)
{
    for (uint32_t v = 0; v < expected.GetVertexCount(); ++v)
        for (int c = 0; c < dimension; ++c)
            EXPECT_NEAR(CompressedTestChannel(actual, channel, v)[c], CompressedTestChannel(expected, channel, v)[c],
                        tolerance)
                << "channel " << channel << " vertex " << v << " component " << c;
}

// A compressed mesh of n vertices, for hand-made variants.
CompressedMesh MakeCompressedPositions(uint32_t n)
{
    std::vector<float> positions(size_t(n) * 3);
    // With n = 3 the values run from 0 to 8 and vertex 1 is (3, 4, 5).
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = float(i);
    CompressedMesh compressed;
    compressed.m_Vertices.PackFloats(positions.data(), 3, 12, int(n), 16, false);
    return compressed;
}
} // namespace

TEST(CompressedMesh, CompressionLevelsHaveRowsOneToThree)
{
    MeshCompressionSettings row{};
    EXPECT_FALSE(GetMeshCompressionSettings(0, row));
    EXPECT_FALSE(GetMeshCompressionSettings(4, row));
    ASSERT_TRUE(GetMeshCompressionSettings(1, row));
    EXPECT_EQ(row.positions, 20);
    EXPECT_EQ(row.textureCoordinates, 16);
    // The same row is filled again, so level 3 must replace the values of level 1: positions drop
    // from 20 bits to 10 and uvs from 16 to 8.
    ASSERT_TRUE(GetMeshCompressionSettings(3, row));
    EXPECT_EQ(row.positions, 10);
    EXPECT_EQ(row.normals, 6);
    EXPECT_EQ(row.textureCoordinates, 8);
    EXPECT_EQ(row.colors, 4);
}

TEST(CompressedMesh, RoundTripsEveryChannelIndicesAndSkinLossily)
{
    VertexData source;
    MakeCompressedTestVertices(source);
    const uint16_t indices[] = {0, 1, 2, 2, 1, 0};
    BoneInfluence skin[3];
    skin[0] = {{1, 0, 0, 0}, {4, 0, 0, 0}};
    skin[1] = {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}};
    skin[2] = {{0.25f, 0.25f, 0.25f, 0.25f}, {3, 2, 1, 0}};
    // The view points at the local arrays, so they have to live until CompressMesh returns. The
    // index size is in bytes, 12 for six indices.
    MeshPayloadView view{&source, reinterpret_cast<const uint8_t*>(indices), sizeof(indices), skin, 3};
    MeshCompressionSettings settings{};
    ASSERT_TRUE(GetMeshCompressionSettings(1, settings));
    CompressedMesh compressed;
    CompressMesh(compressed, view, settings);
    // uv: 2 floats (nibble 0x5); uv2: 3 floats (0x6).
    EXPECT_EQ(compressed.m_UVInfo, 0x65u);
    EXPECT_EQ(compressed.m_UV.m_NumItems, 3u * 2 + 3u * 3);
    // One sign item for a normal and two for a tangent make 3 and 6 for three vertices.
    EXPECT_EQ(compressed.m_NormalSigns.m_NumItems, 3u);
    EXPECT_EQ(compressed.m_TangentSigns.m_NumItems, 6u);

    // Both byte orders are tried, and each pass reads into a new mesh so that nothing left from
    // the first pass can stand in for a field the second fails to read.
    for (uint32_t flags : {0u, uint32_t(kTransferSwapEndianness)})
    {
        CompressedMesh read;
        RoundTripMeshValue(compressed, read, flags);
        DecompressedMesh out;
        ASSERT_TRUE(DecompressMesh(read, kTwoStreamChannelMasks, out));
        VertexData& data = out.vertexData;
        ASSERT_EQ(data.GetVertexCount(), 3u);
        EXPECT_EQ(data.GetChannelMask(), kV | kN | kC | kT0 | kT1 | kTan);
        EXPECT_EQ(data.GetChannel(kVertexChannelTexCoord0 + 1).dimension, 3);
        EXPECT_EQ(data.GetChannel(kVertexChannelColor).format, kChannelFormatUNorm8);
        // Level 1 packs positions in 20 bits. The widest axis is x, from -1 to 3, so the tolerance
        // is about one step of 4 / 2^20.
        ExpectChannelNear(data, source, kVertexChannelPosition, 3, 4.0f / (1 << 20));
        ExpectChannelNear(data, source, kVertexChannelNormal, 3, 0.02f);
        ExpectChannelNear(data, source, kVertexChannelTangent, 4, 0.02f);
        ExpectChannelNear(data, source, kVertexChannelTexCoord0, 2, 1e-4f);
        ExpectChannelNear(data, source, kVertexChannelTexCoord0 + 1, 3, 1e-3f);
        for (uint32_t v = 0; v < 3; ++v)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(data.GetChannelPointer(kVertexChannelColor, v).data[c],
                            source.GetChannelPointer(kVertexChannelColor, v).data[c], 1);

        // Indices must come back bit for bit, since a changed index would name another vertex.
        ASSERT_EQ(out.indexBuffer.size(), sizeof(indices));
        EXPECT_EQ(std::memcmp(out.indexBuffer.data(), indices, sizeof(indices)), 0);
        ASSERT_EQ(out.skin.size(), 3u);
        EXPECT_EQ(out.skin[0].weight[0], 1.0f);
        EXPECT_EQ(out.skin[0].boneIndex[0], 4);
        // Weights are stored in 31sts and rounded down: 0.5 * 31 = 15.5 gives 15, and the last
        // influence takes the rest, 31 - 15 = 16.
        EXPECT_EQ(out.skin[1].weight[0], 15.0f / 31);
        EXPECT_EQ(out.skin[1].weight[1], 16.0f / 31);
        EXPECT_EQ(out.skin[1].boneIndex[1], 2);
        EXPECT_EQ(out.skin[1].weight[2], 0.0f);
        EXPECT_EQ(out.skin[1].weight[3], 0.0f);
        // 0.25 * 31 = 7.75 gives 7 three times, which leaves 31 - 21 = 10 for the fourth.
        EXPECT_EQ(out.skin[2].weight[2], 7.0f / 31);
        EXPECT_EQ(out.skin[2].weight[3], 10.0f / 31);
        EXPECT_EQ(out.skin[2].boneIndex[3], 0);
        EXPECT_EQ(out.skin[2].boneIndex[0], 3);
    }
}

// A vertex stores weights until they add up to 31 or three are stored. After three, the fourth
// weight is implied as the rest, but its bone index is still stored. The last nonzero influence
// takes the remainder, so 0.97 and 0.03 give 30 and 1 although 0.03 * 31 is below 1. Weights that
// are all zero count as full weight on the first bone.
TEST(CompressedMesh, SkinWeightsPackInThirtyFirsts)
{
    struct Case
    {
        BoneInfluence influence;
        std::vector<uint32_t> weights;
        std::vector<uint32_t> bones;
    };
    const Case cases[] = {
        {{{0.5f, 0.5f, 0, 0}, {5, 6, 7, 8}}, {15, 16}, {5, 6}},
        {{{0.25f, 0.25f, 0.25f, 0.25f}, {5, 6, 7, 8}}, {7, 7, 7}, {5, 6, 7, 8}},
        {{{0, 0, 0, 0}, {5, 6, 7, 8}}, {31}, {5}},
        {{{1, 0, 0, 0}, {5, 6, 7, 8}}, {31}, {5}},
        {{{0.97f, 0.03f, 0, 0}, {5, 6, 7, 8}}, {30, 1}, {5, 6}},
        {{{0.99f, 0.01f, 0, 0.001f}, {5, 6, 7, 8}}, {30, 0, 0}, {5, 6, 7, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weights.size() * 10 + c.weights[0]);
        VertexData one;
        one.Resize(1, kV, 0, kSingleStreamChannelMasks, Formats().f);
        CompressedMesh compressed;
        CompressMesh(compressed, MeshPayloadView{&one, nullptr, 0, &c.influence, 1}, {20, 8, 16, 8});
        // UnpackInts writes through a bare pointer, so the buffers are sized from m_NumItems
        // first.
        std::vector<uint32_t> weights(compressed.m_Weights.m_NumItems);
        std::vector<uint32_t> bones(compressed.m_BoneIndices.m_NumItems);
        ASSERT_TRUE(compressed.m_Weights.UnpackInts(weights.data()));
        ASSERT_TRUE(compressed.m_BoneIndices.UnpackInts(bones.data()));
        EXPECT_EQ(weights, c.weights);
        EXPECT_EQ(bones, c.bones);

        DecompressedMesh out;
        ASSERT_TRUE(DecompressMesh(compressed, kSingleStreamChannelMasks, out));
        ASSERT_EQ(out.skin.size(), 1u);
        float total = 0;
        for (float w : out.skin[0].weight)
            total += w;
        EXPECT_NEAR(total, 1.0f, 1e-6f) << "decoded weights always sum to 31/31";
    }
}

TEST(CompressedMesh, TextureCoordinateBitsFollowTheirRange)
{
    struct Case
    {
        float range;
        uint8_t bits;
    };
    // Level 3 gives 8 bits to a range of 1. A range of 4 adds two bits and 0.25 takes two away,
    // which keeps the step at about 1/256: 4/1024 and 0.25/64.
    for (const Case& c : {Case{4.0f, 10}, Case{0.25f, 6}, Case{1.0f, 8}})
    {
        VertexData data;
        data.Resize(2, kV | kT0, 0, kSingleStreamChannelMasks, Formats().f);
        // Only u of vertex 1 is set, so the range equals c.range as long as Resize leaves the
        // other uv values at zero.
        CompressedTestChannel(data, kVertexChannelTexCoord0, 1)[0] = c.range;
        CompressedMesh compressed;
        MeshCompressionSettings level3{};
        ASSERT_TRUE(GetMeshCompressionSettings(3, level3));
        CompressMesh(compressed, MeshPayloadView{&data, nullptr, 0, nullptr, 0}, level3);
        EXPECT_EQ(compressed.m_UV.m_BitSize, c.bits) << c.range;
    }
}

// The test leaves m_UVInfo unset, so the decoder has to find the channels from the item count: for
// three vertices, 12 items mean two 2-float channels, 6 mean one and 0 none.
TEST(CompressedMesh, OlderTextureCoordinateLayoutAndColourStorage)
{
    struct Case
    {
        uint32_t uvItemsPerVertex;
        float colorStart;
        float colorRange;
        uint32_t channels;
        uint8_t colorFormat;
    };
    // The colours span 0 to 1, -0.1 to 0.9, 0.5 to 1.25 and 0.2 to 0.7. The two spans that leave 0
    // to 1 must stay floats, because bytes would clip them.
    const Case cases[] = {
        {4, 0.0f, 1.0f, kV | kT0 | kT1 | kC, kChannelFormatUNorm8},
        {2, -0.1f, 1.0f, kV | kT0 | kC, kChannelFormatFloat32},
        {2, 0.5f, 0.75f, kV | kT0 | kC, kChannelFormatFloat32},
        {0, 0.2f, 0.5f, kV | kC, kChannelFormatUNorm8},
    };
    const uint32_t n = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uvItemsPerVertex * 10 + int(c.colorStart * 10));
        CompressedMesh compressed = MakeCompressedPositions(n);
        std::vector<float> uvs(n * c.uvItemsPerVertex);
        for (size_t i = 0; i < uvs.size(); ++i)
            uvs[i] = float(i) / 16.0f;
        if (!uvs.empty())
            compressed.m_UV.PackFloats(uvs.data(), 1, 4, int(uvs.size()), 16, false);
        std::vector<float> colors(n * 4);
        // Red and blue get the start value, green and alpha the start plus the range.
        for (size_t i = 0; i < colors.size(); ++i)
            colors[i] = c.colorStart + c.colorRange * float(i % 2);
        compressed.m_FloatColors.PackFloats(colors.data(), 4, 16, int(n), 8, false);

        DecompressedMesh out;
        ASSERT_TRUE(DecompressMesh(compressed, kSingleStreamChannelMasks, out));
        EXPECT_EQ(out.vertexData.GetChannelMask(), c.channels);
        EXPECT_EQ(out.vertexData.GetChannel(kVertexChannelColor).format, c.colorFormat);
        for (uint32_t v = 0; v < n && c.uvItemsPerVertex != 0; ++v)
        {
            EXPECT_NEAR(CompressedTestChannel(out.vertexData, kVertexChannelTexCoord0, v)[1], uvs[v * 2 + 1], 1e-4f);
            if (c.uvItemsPerVertex == 4)
            {
                // The second channel follows uv0 of all vertices: with n = 3 it begins at item 6,
                // and vertex 1 reads item 8.
                EXPECT_NEAR(CompressedTestChannel(out.vertexData, kVertexChannelTexCoord0 + 1, v)[0],
                            uvs[2 * n + v * 2], 1e-4f);
            }
        }
        if (c.colorFormat == kChannelFormatFloat32)
        {
            // Red is the lowest value packed, so it decodes to the start of the range and allows a
            // tight tolerance.
            EXPECT_NEAR(CompressedTestChannel(out.vertexData, kVertexChannelColor, 0)[0], c.colorStart, 1e-6f);
        }
        else
        {
            // Green is the highest value. The first case gives 1.0 * 255 + 0.5 = 255.5, cut to
            // 255.
            EXPECT_EQ(out.vertexData.GetChannelPointer(kVertexChannelColor, 0).data[1],
                      uint8_t(std::min(1.0f, c.colorStart + c.colorRange) * 255.0f + 0.5f));
        }
    }
}

TEST(CompressedMesh, InconsistentOrDamagedDataIsRefused)
{
    const uint32_t n = 3;
    // Each entry is applied to its own valid mesh of three vertices, which has nine position
    // items. The first leaves 7, which is no whole number of vertices.
    const std::function<void(CompressedMesh&)> damages[] = {
        [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 7; },
        [](CompressedMesh& c) {
            // Two normals for three vertices.
            const float xy[4] = {0, 0, 0, 0};
            c.m_Normals.PackFloats(xy, 2, 8, 2, 8, false);
        },
        [](CompressedMesh& c) {
            const float xy[6] = {0, 0.5f, 0, 0, 0, 0};
            c.m_Tangents.PackFloats(xy, 2, 8, 3, 8, false);
            // One sign for a tangent instead of two: 3 items where 6 are wanted.
            const uint32_t signs[3] = {1, 1, 1};
            c.m_TangentSigns.PackInts(signs, 3);
        },
        [](CompressedMesh& c) {
            // Three components a colour make 9 items, where four a colour need 12.
            const float rgb[9] = {};
            c.m_FloatColors.PackFloats(rgb, 3, 12, 3, 8, false);
        },
        [](CompressedMesh& c) { c.m_Vertices.m_BitSize = 33; },
        [](CompressedMesh& c) { c.m_Vertices.m_Data.resize(2); },
        [](CompressedMesh& c) {
            const float uv[5] = {0, 1, 0, 1, 0};
            c.m_UV.PackFloats(uv, 1, 4, 5, 8, false);
            c.m_UVInfo = 0x5; // one 2-float channel: 6 items wanted
        },
        [](CompressedMesh& c) {
            // Index 3 is one past the last vertex.
            const uint16_t triangles[3] = {0, 1, 3};
            c.m_Triangles.PackInts(triangles, 3);
        },
        [](CompressedMesh& c) {
            // A weight of 31 completes a vertex, so two weights leave the third vertex with none.
            const uint32_t weights[2] = {31, 31};
            const uint32_t bones[3] = {0, 0, 0};
            c.m_Weights.PackInts(weights, 2);
            c.m_BoneIndices.PackInts(bones, 3);
        },
        [](CompressedMesh& c) {
            // Vertices 0 and 1 are complete with 31 each. Vertex 2 adds up to 30, which implies a
            // fourth weight of 1 and so a sixth bone index.
            const uint32_t weights[5] = {31, 31, 10, 10, 10};
            const uint32_t bones[5] = {0, 0, 0, 0, 0};
            c.m_Weights.PackInts(weights, 5);
            c.m_BoneIndices.PackInts(bones, 5); // the implied fourth bone is missing
        },
        [](CompressedMesh& c) {
            // Zero-bit vectors cost no bytes: counts past what a mesh can hold are refused.
            const std::vector<float> origin(3 * 65537, 0.0f);
            c.m_Vertices.PackFloats(origin.data(), 3, 12, 65537, 16, false);
        },
        [](CompressedMesh& c) {
            // Three vertices can store at most 3 * 3 = 9 weights.
            const std::vector<uint32_t> weights(10, 0);
            c.m_Weights.PackInts(weights.data(), 10);
        },
    };
    int index = 0;
    for (const auto& damage : damages)
    {
        SCOPED_TRACE(index++);
        CompressedMesh compressed = MakeCompressedPositions(n);
        damage(compressed);
        // The capture starts after the damage is done, so the single line counted comes from
        // decompression.
        LogCapture log;
        DecompressedMesh out;
        EXPECT_FALSE(DecompressMesh(compressed, kSingleStreamChannelMasks, out));
        const std::vector<LogCapture::Line> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find("Corrupt compressed mesh"), std::string::npos);
    }
}
