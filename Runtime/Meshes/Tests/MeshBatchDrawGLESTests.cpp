// Mesh nodes drawn through the batch callback on the GL device (Mesa): a
// frame drawn as one dynamic batch shows the same pixels as the frame drawn
// one node at a time.

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/Tests/MeshGLESTest.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"

#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <vector>

using namespace meshes_test;

namespace mesh_batch_gles_test
{
class MeshBatchDrawGLES : public MeshGLESTest
{
protected:
    void SetUp() override
    {
        SetUpWithColorProgram();
    }
    void TearDown() override
    {
        for (MeshRenderingNodeData& data : m_NodeData)
            data.Release();
        MeshGLESTest::TearDown();
    }

    // A coloured square of half the display's side with its lower left
    // corner at (x, y) in clip space.
    Mesh& MakeSquare(float x, float y, const uint8_t rgba[4])
    {
        const float corners[4][3] = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}};
        return MakeQuadMesh(corners, kV | kC, rgba);
    }
    void AddNode(const Mesh& mesh)
    {
        MeshRenderingNodeData& data = m_NodeData.emplace_back();
        data.Fill(mesh, nullptr, 1);
        RenderNode node{};
        node.worldMatrix.SetIdentity();
        node.customData = &data;
        node.drawFlags = 3;
        node.drawCallback = &DrawMeshNode;
        node.batchDrawCallback = &DrawMeshNodeBatch;
        m_Queue.GetNodeArray().push_back(node);
        m_Queue.SetNodeCounts(m_Queue.GetNodeCount() + 1, 0);
    }
    // Every fourth pixel of the display after drawing every node.
    std::vector<uint32_t> DrawFrame(bool allowDynamicBatching)
    {
        const float clear[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        std::vector<BatchInstance> instances;
        for (uint32_t i = 0; i < m_Queue.GetNodeCount(); ++i)
            instances.push_back({i, 0});
        BatchDrawRequest request{};
        request.instances = instances.data();
        request.count = static_cast<uint32_t>(instances.size());
        request.allowDynamicBatching = allowDynamicBatching;
        DrawMeshNodeBatch(m_Queue, request, &m_ColorChannels);
        std::vector<uint32_t> pixels;
        for (int32_t y = 2; y < kTestDisplaySize; y += 4)
            for (int32_t x = 2; x < kTestDisplaySize; x += 4)
                pixels.push_back(ReadDisplayPixel(*device, x, y));
        return pixels;
    }

    RenderNodeQueue m_Queue{kMemTempAlloc};
    std::deque<MeshRenderingNodeData> m_NodeData;
};
} // namespace mesh_batch_gles_test

using namespace mesh_batch_gles_test;

TEST_F(MeshBatchDrawGLES, ABatchedFrameEqualsTheFrameDrawnNodeByNode)
{
    const uint8_t colors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    AddNode(MakeSquare(-1, -1, colors[0]));
    AddNode(MakeSquare(0, -1, colors[1]));
    AddNode(MakeSquare(-1, 0, colors[2]));
    // The last square overlaps the others' corner: the order must hold too.
    AddNode(MakeSquare(-0.5f, -0.5f, colors[3]));

    const uint64_t batchesBefore = device->GetFrameStats().draw.dynamicBatches;
    const std::vector<uint32_t> batched = DrawFrame(true);
    EXPECT_EQ(device->GetFrameStats().draw.dynamicBatches, batchesBefore + 1);
    const std::vector<uint32_t> alone = DrawFrame(false);
    EXPECT_EQ(batched, alone);
    // Lower left red, lower right green, upper left blue, yellow in the middle.
    EXPECT_EQ(ReadDisplayPixel(*device, 4, 4), 0xFF0000FFu);
    EXPECT_EQ(ReadDisplayPixel(*device, 60, 4), 0x00FF00FFu);
    EXPECT_EQ(ReadDisplayPixel(*device, 4, 60), 0x0000FFFFu);
    EXPECT_EQ(ReadDisplayPixel(*device, 32, 32), 0xFFFF00FFu);
}
