/*
 * Calls the sprite draw callbacks directly and checks the bytes they leave in vertex and index
 * chunks. The fixture builds geometry and queue nodes by hand; a test then draws one node, or
 * sends the whole queue through DrawBatch. Chunks() gives the recorded chunks, draws and releases,
 * and m_Device the job sizes and handles. Those records grow during a test, so the tests clear the
 * ones they index before each case.
 */
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/Tests/SpriteRendererTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kNormalBit = 1u << kVertexChannelNormal;
constexpr uint32_t kTangentBit = 1u << kVertexChannelTangent;

// Position, colour and the first texture coordinate are bound for every pass; the bits in extra
// add a normal, a tangent or both.
ShaderChannelBindings PassChannels(uint32_t extra)
{
    ShaderChannelBindings channels;
    channels.Bind(kVertexChannelPosition, 0);
    channels.Bind(kVertexChannelColor, 1);
    channels.Bind(kVertexChannelTexCoord0, 2);
    if ((extra & kNormalBit) != 0)
        channels.Bind(kVertexChannelNormal, 3);
    if ((extra & kTangentBit) != 0)
        channels.Bind(kVertexChannelTangent, 4);
    return channels;
}

Matrix4x4f Translation(float x, float y)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // The translation sits in the last column; z stays 0.
    matrix.Get(0, 3) = x;
    matrix.Get(1, 3) = y;
    return matrix;
}

// Copies the bytes out, since a vertex member at an arbitrary byte offset cannot be read through a
// cast pointer without breaking alignment and aliasing rules. T must be trivially copyable and lie
// wholly inside the buffer.
template <class T> T ReadAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Sprite nodes made by hand over geometry the test owns: the nodes hold no
// references and need no cleanup.
class SpriteDrawTest : public SpriteRendererTest
{
protected:
    void TearDown() override
    {
        m_Queue.Cleanup();
        SpriteRendererTest::TearDown();
    }

    // A fan of vertexCount vertices along x, uv = (i, 1).
    const SharedSpriteRenderData& Geometry(uint32_t vertexCount)
    {
        SharedSpriteRenderData& data = m_Geometry.emplace_back();
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            SpriteVertex vertex;
            // x starts again at 0 after 999, while uv.x keeps counting, so uv.x tells the vertices
            // of a large fan apart.
            vertex.pos = Vector3f(float(i % 1000), 1.0f, 0.5f);
            vertex.uv = Vector2f(float(i), 1.0f);
            data.vertices.push_back(vertex);
        }
        // Every triangle starts at vertex 0: four vertices give (0, 1, 2) and (0, 2, 3), so n
        // vertices give 3 * (n - 2) indices. The cast needs a vertex count of at most 65536.
        for (uint32_t i = 1; i + 1 < vertexCount; ++i)
            for (uint32_t v : {0u, i, i + 1})
                data.indices.push_back(static_cast<uint16_t>(v));
        return data;
    }
    uint32_t AddNode(const SharedSpriteRenderData* data, const Matrix4x4f& world, bool flipX = false,
                     bool flipY = false, const ColorRGBA& color = ColorRGBA(1, 1, 1, 1))
    {
        SpriteNodeData& custom = m_NodeData.emplace_back();
        // A null data pointer is allowed and makes a node without geometry.
        custom = SpriteNodeData{const_cast<SharedSpriteRenderData*>(data), uint8_t(flipX), uint8_t(flipY), color};
        RenderNode node{};
        node.worldMatrix = world;
        node.customData = &custom;
        node.drawCallback = &DrawSpriteNode;
        node.batchDrawCallback = &DrawSpriteNodeBatch;
        m_Queue.GetNodeArray().push_back(node);
        // The count is kept apart from the node array, so it has to be raised after each push. The
        // new node's index is then the count minus one.
        m_Queue.SetNodeCounts(m_Queue.GetNodeCount() + 1, 0);
        return m_Queue.GetNodeCount() - 1;
    }
    void DrawBatch(const ShaderChannelBindings& channels)
    {
        std::vector<BatchInstance> instances;
        // Each node becomes one instance, in queue order.
        for (uint32_t i = 0; i < m_Queue.GetNodeCount(); ++i)
            instances.push_back({i, 0});
        BatchDrawRequest request{};
        request.instances = instances.data();
        request.count = static_cast<uint32_t>(instances.size());
        Chunks();
        DrawSpriteNodeBatch(m_Queue, request, &channels);
    }
    // Position comes first in each layout used here, so the start of the vertex is its offset.
    Vector3f PositionOf(const KeptChunks::Chunk& chunk, uint32_t vertex) const
    {
        return ReadAt<Vector3f>(chunk.vertices, size_t(vertex) * chunk.stride);
    }

    // Deques, because appending to them leaves references to existing elements valid. Nodes point
    // into both containers while more entries are added.
    std::deque<SharedSpriteRenderData> m_Geometry;
    std::deque<SpriteNodeData> m_NodeData;
};

TEST_F(SpriteDrawTest, SingleDrawWritesTheMirroredSpriteInThePassLayout)
{
    const SharedSpriteRenderData& quad = Geometry(4);
    struct Case
    {
        uint32_t extra;
        uint32_t stride, channels;
        int32_t normalOffset, tangentOffset; // -1: not written
    };
    // Position, colour and texture coordinate take 12 + 4 + 8 = 24 bytes; a normal adds 12 and a
    // tangent 16, which gives 52 for both. The normal goes between position and colour, the
    // tangent at the end. In the channel mask, a normal adds 2 and a tangent 128 to the basic 13.
    const Case cases[] = {
        {0, 24, 13, -1, -1},
        {kNormalBit, 36, 15, 12, -1},
        {kTangentBit, 40, 141, -1, 24},
        {kNormalBit | kTangentBit, 52, 143, 12, 36},
    };
    const uint32_t node = AddNode(&quad, Translation(5, 0), true, false, ColorRGBA(1, 0.5f, 0, 1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stride);
        const ShaderChannelBindings channels = PassChannels(c.extra);
        // Cleared for each case so that entry 0 is the draw just made.
        Chunks().draws.clear();
        DrawSpriteNode(m_Queue, node, &channels, 0);
        ASSERT_EQ(Chunks().draws.size(), 1u);
        const KeptChunks::Draw& draw = Chunks().draws[0];
        EXPECT_EQ(draw.availableChannels, c.channels);
        // A draw without ranges is a single draw; batched draws carry one.
        EXPECT_TRUE(draw.ranges.empty());
        const KeptChunks::Chunk& chunk = *Chunks().chunks[size_t(draw.chunk)];
        ASSERT_EQ(chunk.stride, c.stride);
        // The chunk is handed back with the counts really written: four vertices and six indices.
        EXPECT_EQ(Chunks().released.back(), std::make_pair(4u, 6u));
        for (uint32_t v = 0; v < 4; ++v)
        {
            // Mirrored in x in local space; the device's matrix places it.
            EXPECT_EQ(PositionOf(chunk, v), Vector3f(-float(v), 1.0f, 0.5f));
            // Colour follows the position at byte 12, or the normal at byte 24, and the texture
            // coordinate follows the four colour bytes.
            const size_t colorOffset = c.normalOffset == -1 ? 12 : 24;
            EXPECT_EQ(ReadAt<ColorRGBA32>(chunk.vertices, v * c.stride + colorOffset), ColorRGBA32(255, 128, 0, 255));
            EXPECT_EQ(ReadAt<Vector2f>(chunk.vertices, v * c.stride + colorOffset + 4), Vector2f(float(v), 1.0f));
            if (c.normalOffset != -1)
                EXPECT_EQ(ReadAt<Vector3f>(chunk.vertices, v * c.stride + size_t(c.normalOffset)), Vector3f(0, 0, -1));
            if (c.tangentOffset != -1)
                EXPECT_EQ(ReadAt<Vector4f>(chunk.vertices, v * c.stride + size_t(c.tangentOffset)),
                          Vector4f(-1, 0, 0, -1));
        }
        // The indices are copied unchanged although the sprite is mirrored, so its triangles turn
        // the other way round.
        EXPECT_EQ(std::vector<uint16_t>(chunk.indices.begin(), chunk.indices.end()),
                  std::vector<uint16_t>(quad.indices.begin(), quad.indices.end()));
    }

    // Nothing is drawn without geometry or without a chunk.
    const ShaderChannelBindings channels = PassChannels(0);
    Chunks().draws.clear();
    DrawSpriteNode(m_Queue, AddNode(nullptr, Translation(0, 0)), &channels, 0);
    // Set only after the draw without geometry, so that draw is skipped for its own reason and not
    // for want of a chunk.
    Chunks().refuse = true;
    DrawSpriteNode(m_Queue, node, &channels, 0);
    EXPECT_TRUE(Chunks().draws.empty());
}

TEST_F(SpriteDrawTest, BatchTransformsSpritesInJobsOfSixtyFourIntoOneDraw)
{
    const SharedSpriteRenderData& quad = Geometry(4);
    for (uint32_t i = 0; i < 65; ++i)
        AddNode(&quad, Translation(float(10 * i), 0), i == 64, false);
    AddNode(nullptr, Translation(0, 0)); // skipped
    // Anything but identity will do. The batch writes vertices already in world space, so it must
    // reset the device's matrix or they would be moved twice.
    m_Device.SetWorldMatrix(Translation(3, 3));
    const ShaderChannelBindings channels = PassChannels(0);
    DrawBatch(channels);

    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_EQ(std::memcmp(&m_Device.GetWorldMatrix(), &identity, sizeof identity), 0);
    // 64 sprites make 64 * 4 = 256 vertices and 64 * 6 = 384 indices, and the 65th goes into a
    // second job. The node without geometry adds to neither.
    EXPECT_EQ(m_Device.jobCounts, (std::vector<std::pair<uint32_t, uint32_t>>{{256, 384}, {4, 6}}));
    ASSERT_EQ(Chunks().draws.size(), 1u);
    const KeptChunks::Draw& draw = Chunks().draws[0];
    ASSERT_EQ(draw.ranges.size(), 1u);
    EXPECT_EQ(draw.ranges[0].vertexCount, 260u);
    EXPECT_EQ(draw.ranges[0].indexCount, 390u);
    EXPECT_EQ(draw.availableChannels, 13u);
    const KeptChunks::Chunk& chunk = *Chunks().chunks[size_t(draw.chunk)];
    // Sprites 63 and 64 lie on either side of the boundary between the two jobs.
    for (uint32_t sprite : {0u, 1u, 63u, 64u})
    {
        SCOPED_TRACE(sprite);
        // Mirroring comes before the translation, so vertex 3 of the last sprite lands at 640 - 3
        // = 637.
        const float flip = sprite == 64 ? -1.0f : 1.0f;
        for (uint32_t v = 0; v < 4; ++v)
            EXPECT_EQ(PositionOf(chunk, sprite * 4 + v), Vector3f(float(10 * sprite) + flip * float(v), 1.0f, 0.5f));
        // Indices count from the start of the whole draw, not of the job: sprite 64 is first in
        // its job, yet its indices start at 256.
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(chunk.indices[sprite * 6 + i], quad.indices[i] + sprite * 4);
    }
}

TEST_F(SpriteDrawTest, BatchSplitsBelowSixteenBitIndicesAndDrawsAnOversizedSpriteAlone)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> sprites;                // vertex counts, in order
        std::vector<std::pair<uint32_t, bool>> draws; // vertices, batched
    };
    // A batch holds at most 32767 vertices. Three sprites of 10000 fit and the fourth would reach
    // 40000, so it opens a new draw. The last case stays at 24576 vertices and is split by the
    // limit of 128 jobs of 64 sprites instead.
    const Case cases[] = {
        {"at the limit", {32767}, {{32767, true}}},
        {"over it together", {16384, 16384}, {{16384, true}, {16384, true}}},
        {"several draws", {10000, 10000, 10000, 10000}, {{30000, true}, {10000, true}}},
        {"alone over it", {4, 32768, 4}, {{4, true}, {32768, false}, {4, true}}},
        {"job limit", std::vector<uint32_t>(128 * 64 + 1, 3), {{128 * 64 * 3, true}, {3, true}}},
    };
    const ShaderChannelBindings channels = PassChannels(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Queue.Cleanup();
        m_Device.scheduledHandles.clear();
        std::map<uint32_t, const SharedSpriteRenderData*> geometry;
        for (uint32_t vertices : c.sprites)
        {
            // Sprites with equal vertex counts share one geometry, so the 8193 nodes of the last
            // case need just one.
            if (geometry.count(vertices) == 0)
                geometry[vertices] = &Geometry(vertices);
            AddNode(geometry[vertices], Translation(0, 0));
        }
        Chunks().draws.clear();
        DrawBatch(channels);
        ASSERT_EQ(Chunks().draws.size(), c.draws.size());
        size_t batched = 0;
        for (size_t d = 0; d < c.draws.size(); ++d)
        {
            const KeptChunks::Draw& draw = Chunks().draws[d];
            EXPECT_EQ(!draw.ranges.empty(), c.draws[d].second);
            // A single draw has no range to read, so its vertices are counted from the chunk's
            // size, at 24 bytes each for a pass without normal or tangent.
            const uint32_t vertices = draw.ranges.empty()
                                          ? uint32_t(Chunks().chunks[size_t(draw.chunk)]->vertices.size() / 24)
                                          : draw.ranges[0].vertexCount;
            EXPECT_EQ(vertices, c.draws[d].first);
            batched += c.draws[d].second ? 1 : 0;
        }
        // A new geometry-job handle for every batched draw.
        ASSERT_EQ(m_Device.scheduledHandles.size(), batched);
        // Only neighbouring handles are compared. The size check before this also shows that a
        // sprite drawn alone schedules no geometry job.
        for (size_t i = 1; i < batched; ++i)
            EXPECT_NE(m_Device.scheduledHandles[i], m_Device.scheduledHandles[i - 1]);
    }
}
} // namespace
